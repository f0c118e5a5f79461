// The Qt side of the form layer: the widget classes that the forms' .ui files use for the
// components, each with the component's events as signals whose first argument is the component
// (the sender), so a form connects them to its handlers by name. A widget paints and takes input;
// the component bound to it (platform/vcl/Controls.h) holds the state.
//
// A component takes from its widget: the geometry, toolTip (its hint), cursor, font (a point size
// counts at 96 pixels per inch) and visibility, and these dynamic properties (stdset="0" in the
// .ui file) where the form gives them: fontHeight (the font's height in pixels, negative as the
// forms write it), fontColor and color (QColor), showHint; labels and panels caption; labels,
// images transparent and autoSize; images picture (a resource pixmap), stretch, center; panels
// bevelOuter; buttons modalResult; progress bars smooth, step; grids colCount, rowCount,
// fixedCols, fixedRows, defaultRowHeight, defaultColWidth, rowSelect, fixedColor; timers interval
// (and the widget's enabled state); image lists images (resource paths), imageWidth,
// imageHeight, bkColor; forms minWidth, maxWidth, minHeight, maxHeight.
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QMetaType>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTabWidget>
#include <QWidget>

#include "platform/vcl/Controls.h"

Q_DECLARE_METATYPE(TMouseButton)
Q_DECLARE_METATYPE(TShiftState)
Q_DECLARE_METATYPE(TRect)

// What TControl keeps of its widget.
struct TControlWidget {
    QPointer<QWidget> widget;
};

// The component bound to a widget, or none.
TControl* ControlOf(const QWidget* widget);
// Sends a widget's mouse input to a component that is not bound to it (a form's surface).
void RouteMouseInput(TControl* control, QWidget* widget);

// A widget painted by its component: images, labels, panels.
class VclControlWidget : public QWidget {
    Q_OBJECT
  public:
    explicit VclControlWidget(QWidget* parent = nullptr);

  signals:
    void OnClick(TObject* Sender);
    void OnDblClick(TObject* Sender);
    void OnMouseDown(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);
    void OnMouseMove(TObject* Sender, TShiftState Shift, int X, int Y);
    void OnMouseUp(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

class VclImage : public VclControlWidget {
    Q_OBJECT
  public:
    using VclControlWidget::VclControlWidget;
};

class VclLabel : public VclControlWidget {
    Q_OBJECT
  public:
    using VclControlWidget::VclControlWidget;
};

class VclPanel : public VclControlWidget {
    Q_OBJECT
  public:
    using VclControlWidget::VclControlWidget;
};

// The string grid's widget: painted by its TStringGridControl, with a scroll bar of its own.
class VclStringGrid : public VclControlWidget {
    Q_OBJECT
  public:
    explicit VclStringGrid(QWidget* parent = nullptr);
    QScrollBar* ScrollBar() const { return scrollBar_; }

  signals:
    void OnDrawCell(TObject* Sender, int ACol, int ARow, TRect Rect, unsigned State);
    void OnSelectCell(TObject* Sender, int ACol, int ARow, bool& CanSelect);

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

  private:
    QScrollBar* scrollBar_;
};

// A non-visual component held in a form: it is never shown.
class VclComponent : public QWidget {
    Q_OBJECT
  public:
    explicit VclComponent(QWidget* parent = nullptr);
};

class VclTimer : public VclComponent {
    Q_OBJECT
  public:
    using VclComponent::VclComponent;
  signals:
    void OnTimer(TObject* Sender);
};

class VclImageList : public VclComponent {
    Q_OBJECT
  public:
    using VclComponent::VclComponent;
};

class VclButton : public QPushButton {
    Q_OBJECT
  public:
    explicit VclButton(QWidget* parent = nullptr);
  signals:
    void OnClick(TObject* Sender);
};

class VclEdit : public QLineEdit {
    Q_OBJECT
  public:
    explicit VclEdit(QWidget* parent = nullptr);
  signals:
    void OnChange(TObject* Sender);
};

class VclCheckBox : public QCheckBox {
    Q_OBJECT
  public:
    explicit VclCheckBox(QWidget* parent = nullptr);
  signals:
    void OnClick(TObject* Sender);
};

class VclComboBox : public QComboBox {
    Q_OBJECT
  public:
    explicit VclComboBox(QWidget* parent = nullptr);
  signals:
    void OnChange(TObject* Sender);
};

class VclGroupBox : public QGroupBox {
    Q_OBJECT
  public:
    explicit VclGroupBox(QWidget* parent = nullptr);
};

class VclProgressBar : public QProgressBar {
    Q_OBJECT
  public:
    explicit VclProgressBar(QWidget* parent = nullptr);
};

class VclTrackBar : public QSlider {
    Q_OBJECT
  public:
    explicit VclTrackBar(QWidget* parent = nullptr);
  signals:
    void OnChange(TObject* Sender);
};

class VclPageControl : public QTabWidget {
    Q_OBJECT
  public:
    explicit VclPageControl(QWidget* parent = nullptr);
  signals:
    void OnChange(TObject* Sender);
};

// Conversions between the two sides.
QColor ToQColor(TColor color);
TColor FromQColor(const QColor& color);
Qt::CursorShape ToQtCursor(TCursor cursor);
TCursor FromQtCursor(Qt::CursorShape shape);
// The font a TFont stands for (its height in pixels, not scaled for the screen).
QFont ToQFont(const TFont& font);
void FromQFont(const QFont& qfont, TFont& font);
