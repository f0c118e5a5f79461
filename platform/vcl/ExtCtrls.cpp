/*
 * Backs a picture, a timer and a panel with Qt objects. Binding to a widget reads the starting
 * state from its properties, and a property that is absent leaves the field's default. After that
 * the fields are what counts: the picture and panel setters store a value and ask for a repaint,
 * and Paint draws from the fields alone. The timer's setters go through Restart instead, which
 * brings the QTimer into line with them.
 */
#include "platform/vcl/ExtCtrls.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPixmap>
#include <QTimer>

#include "platform/vcl/VclWidgets.h"

// --- TImage ---

TImage::TImage(QWidget* widget) : TControl(nullptr) {
    // Connected before Bind, so the handler is in place when Bound fills the picture.
    picture_.OnChange = [this] { PictureChanged(); };
    if (widget != nullptr) Bind(widget);
}

void TImage::Bound() {
    QWidget* w = Widget();
    const QVariant picture = w->property("picture");
    QImage image;
    // The property may hold a pixmap, an image or a file name. Another type, or a file that does
    // not load, leaves the image null and the picture as it was.
    if (picture.canConvert<QPixmap>() && picture.typeId() == QMetaType::QPixmap) {
        image = picture.value<QPixmap>().toImage();
    } else if (picture.typeId() == QMetaType::QImage) {
        image = picture.value<QImage>();
    } else if (picture.typeId() == QMetaType::QString) {
        image = QImage(picture.toString());
    }
    const QVariant transparent = w->property("transparent");
    if (transparent.isValid()) transparent_ = transparent.toBool();
    const QVariant stretch = w->property("stretch");
    if (stretch.isValid()) stretch_ = stretch.toBool();
    const QVariant center = w->property("center");
    if (center.isValid()) center_ = center.toBool();
    const QVariant autoSize = w->property("autoSize");
    if (autoSize.isValid()) autoSize_ = autoSize.toBool();
    // The picture is set after the flags, since PictureChanged depends on autoSize_.
    if (!image.isNull()) {
        TBitmap b;
        b.SetImage(image);
        picture_.SetBitmap(b);
    }
}

void TImage::PictureChanged() {
    // An empty picture keeps the present size instead of shrinking the control to nothing.
    if (autoSize_ && !picture_.Empty()) {
        SetBounds(left_, top_, picture_.Width(), picture_.Height());
    }
    Invalidate();
}

void TImage::SetTransparent(bool on) {
    transparent_ = on;
    Invalidate();
}
void TImage::SetStretch(bool on) {
    stretch_ = on;
    Invalidate();
}
void TImage::SetCenter(bool on) {
    center_ = on;
    Invalidate();
}
void TImage::SetAutoSize(bool on) {
    autoSize_ = on;
    // Switching it on takes the picture's size at once; switching it off leaves the size as it is.
    PictureChanged();
}

void TImage::Paint(QPainter* painter) {
    if (picture_.Empty()) return;
    TBitmap drawn = picture_.Bitmap();
    // The component's own setting is put on the bitmap just before drawing, whatever the bitmap
    // carried.
    drawn.SetTransparent(transparent_);
    const QImage image = drawn.DrawnImage();
    // Stretching fills the whole control and returns, so centring has no effect with it.
    if (stretch_) {
        painter->setRenderHint(QPainter::SmoothPixmapTransform);
        painter->drawImage(QRect(0, 0, width_, height_), image);
        return;
    }
    int x = 0, y = 0;
    if (center_) {
        // For a control 100 wide, a picture 40 wide starts at 30 and one 140 wide at -20, so the
        // overhang is split between both sides.
        x = (width_ - image.width()) / 2;
        y = (height_ - image.height()) / 2;
    }
    painter->drawImage(x, y, image);
}

// --- TTimer ---

struct TTimerClock {
    // Becomes null by itself when the widget is destroyed; the timer does not own it.
    QPointer<QWidget> holder;
    std::unique_ptr<QTimer> timer;
};

TTimer::TTimer() : clock_(std::make_unique<TTimerClock>()) {}

TTimer::TTimer(QWidget* holder) : TTimer() {
    clock_->holder = holder;
    if (holder == nullptr) return;
    name_ = holder->objectName().toStdString();
    const QVariant interval = holder->property("interval");
    if (interval.isValid()) interval_ = interval.toUInt();
    enabled_ = !holder->testAttribute(Qt::WA_Disabled);
    Restart();
}

// Defaulted here, where TTimerClock is a complete type, as unique_ptr needs to delete it. The
// QTimer goes with it, and so does the connection that captures this.
TTimer::~TTimer() = default;

void TTimer::SetInterval(std::uint32_t ms) {
    interval_ = ms;
    Restart();
}

void TTimer::SetEnabled(bool on) {
    enabled_ = on;
    Restart();
}

void TTimer::Restart() {
    // An interval of 0 stops the timer, whereas a QTimer started with 0 would fire on every pass
    // of the event loop.
    if (!enabled_ || interval_ == 0) {
        if (clock_->timer) clock_->timer->stop();
        return;
    }
    if (QCoreApplication::instance() == nullptr) return;
    if (!clock_->timer) {
        clock_->timer = std::make_unique<QTimer>();
        QObject::connect(clock_->timer.get(), &QTimer::timeout, [this] { Timer(); });
    }
    // Starting a running QTimer begins its interval afresh, so setting even an unchanged value
    // delays the next tick by a full interval.
    clock_->timer->start(static_cast<int>(interval_));
}

void TTimer::Timer() {
    if (OnTimer) OnTimer(this);
    // The holder is looked up after OnTimer has run: if that handler deleted the widget, the
    // pointer is null and no signal is sent.
    if (auto* t = qobject_cast<VclTimer*>(clock_->holder.data())) emit t->OnTimer(this);
}

// --- TPanel ---

TPanel::TPanel(QWidget* widget) : TControl(nullptr) {
    if (widget != nullptr) Bind(widget);
}

void TPanel::Bound() {
    QWidget* w = Widget();
    const QVariant caption = w->property("caption");
    if (caption.isValid()) caption_ = caption.toString().toStdString();
    const QVariant bevel = w->property("bevelOuter");
    if (bevel.isValid()) bevelOuter_ = static_cast<TBevelCut>(bevel.toInt());
}

void TPanel::SetCaption(const std::string& caption) {
    caption_ = caption;
    Invalidate();
}

void TPanel::SetBevelOuter(TBevelCut b) {
    bevelOuter_ = b;
    Invalidate();
}

void TPanel::Paint(QPainter* painter) {
    const QRect r(0, 0, width_, height_);
    painter->fillRect(r, ToQColor(color_));
    if (bevelOuter_ != TBevelCut::bvNone) {
        const QColor light(255, 255, 255), dark(160, 160, 160);
        // Raised puts the light colour on the top and left edges and the dark one on the others;
        // lowered swaps them. The bottom and right lines come last and take the corners they share
        // with the first two.
        const bool raised = bevelOuter_ == TBevelCut::bvRaised;
        painter->setPen(raised ? light : dark);
        painter->drawLine(0, 0, width_ - 1, 0);
        painter->drawLine(0, 0, 0, height_ - 1);
        painter->setPen(raised ? dark : light);
        painter->drawLine(0, height_ - 1, width_ - 1, height_ - 1);
        painter->drawLine(width_ - 1, 0, width_ - 1, height_ - 1);
    }
    // Drawn last, so the caption lies over the fill and the bevel.
    if (!caption_.empty()) {
        painter->setFont(ToQFont(font_));
        painter->setPen(ToQColor(font_.Color()));
        painter->drawText(r, Qt::AlignCenter, QString::fromStdString(caption_));
    }
}
