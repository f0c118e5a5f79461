/*
 * Builds the widget classes that .ui files name and converts colours, cursors and fonts between Qt
 * and the component side. A VclControlWidget holds no picture of its own: each paint event asks
 * the bound component to draw, and an unbound widget stays blank. The conversions are not exact
 * inverses, since several values on one side can share one on the other.
 */
#include "platform/vcl/VclWidgets.h"

#include <QPaintEvent>
#include <QPainter>
#include <cmath>
#include <cstdlib>

VclControlWidget::VclControlWidget(QWidget* parent) : QWidget(parent) {
    // Without tracking, Qt sends moves only while a button is held.
    setMouseTracking(true);
}

void VclControlWidget::paintEvent(QPaintEvent*) {
    TControl* control = ControlOf(this);
    if (control == nullptr) return;
    QPainter painter(this);
    control->Paint(&painter);
}

VclComponent::VclComponent(QWidget* parent) : QWidget(parent) {
    // An explicit hide keeps the widget hidden when its parent is shown; the attribute keeps it
    // off the screen should something show it after all.
    setVisible(false);
    setAttribute(Qt::WA_DontShowOnScreen);
}

VclButton::VclButton(QWidget* parent) : QPushButton(parent) {}
VclEdit::VclEdit(QWidget* parent) : QLineEdit(parent) {}
VclCheckBox::VclCheckBox(QWidget* parent) : QCheckBox(parent) {}
VclComboBox::VclComboBox(QWidget* parent) : QComboBox(parent) {}
VclGroupBox::VclGroupBox(QWidget* parent) : QGroupBox(parent) {}
VclProgressBar::VclProgressBar(QWidget* parent) : QProgressBar(parent) {}
// QSlider is vertical unless told otherwise.
VclTrackBar::VclTrackBar(QWidget* parent) : QSlider(Qt::Horizontal, parent) {}
VclPageControl::VclPageControl(QWidget* parent) : QTabWidget(parent) {}

QColor ToQColor(TColor color) {
    const TColor c = ColorToRGB(color);
    return QColor(GetRValue(c), GetGValue(c), GetBValue(c));
}

TColor FromQColor(const QColor& color) {
    return RGB(color.red(), color.green(), color.blue());
}

Qt::CursorShape ToQtCursor(TCursor cursor) {
    switch (cursor) {
        case crArrow:
            return Qt::ArrowCursor;
        case crCross:
            return Qt::CrossCursor;
        case crIBeam:
            return Qt::IBeamCursor;
        case crSizeWE:
            return Qt::SizeHorCursor;
        case crHourGlass:
            return Qt::WaitCursor;
        case crNo:
            return Qt::ForbiddenCursor;
        case crHandPoint:
            return Qt::PointingHandCursor;
        default:
            // Unlisted cursors, crDefault among them, become the arrow, and FromQtCursor turns an
            // arrow into crDefault, so crArrow does not survive a round trip.
            return Qt::ArrowCursor;
    }
}

TCursor FromQtCursor(Qt::CursorShape shape) {
    switch (shape) {
        case Qt::CrossCursor:
            return crCross;
        case Qt::IBeamCursor:
            return crIBeam;
        case Qt::SizeHorCursor:
            return crSizeWE;
        case Qt::WaitCursor:
            return crHourGlass;
        case Qt::ForbiddenCursor:
            return crNo;
        case Qt::PointingHandCursor:
            return crHandPoint;
        default:
            return crDefault;
    }
}

QFont ToQFont(const TFont& font) {
    QFont f(QString::fromStdString(font.Name()));
    // A negative height is the character height; a positive one the cell height, of which the
    // character takes about seven eighths.
    const int h = font.Height();
    // Adding 4 before dividing by 8 rounds to the nearest: a cell height of 16 gives 116 / 8 = 14,
    // while -13 gives 13. Height 0 comes out as 0 and is raised to 1, because Qt needs a pixel
    // size above zero.
    f.setPixelSize(std::max(1, h < 0 ? -h : (h * 7 + 4) / 8));
    f.setBold((font.Style() & fsBold) != 0);
    f.setItalic((font.Style() & fsItalic) != 0);
    f.setUnderline((font.Style() & fsUnderline) != 0);
    f.setStrikeOut((font.Style() & fsStrikeOut) != 0);
    return f;
}

void FromQFont(const QFont& qfont, TFont& font) {
    font.SetName(qfont.family().toStdString());
    // pixelSize is -1 for a font set in points. 8 points become 10.67, rounded to 11 and stored as
    // -11, which ToQFont reads back as 11 pixels.
    if (qfont.pixelSize() > 0) {
        font.SetHeight(-qfont.pixelSize());
    } else {
        // Forms give point sizes at 96 pixels per inch.
        font.SetHeight(-static_cast<int>(std::nearbyint(qfont.pointSizeF() * 96.0 / 72.0)));
    }
    TFontStyles style = 0;
    if (qfont.bold()) style |= fsBold;
    if (qfont.italic()) style |= fsItalic;
    if (qfont.underline()) style |= fsUnderline;
    if (qfont.strikeOut()) style |= fsStrikeOut;
    font.SetStyle(style);
}
