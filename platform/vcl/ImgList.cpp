/*
 * Keeps pictures at one common size and hands them out by index, the order in which they were
 * added. Add scales what does not fit, and lookups go through Image, whose null for a bad index
 * makes GetBitmap return false and Draw do nothing.
 */
#include "platform/vcl/ImgList.h"

#include <QImage>
#include <QPainter>
#include <QStringList>
#include <QVariant>
#include <QWidget>

#include "platform/vcl/VclWidgets.h"

TImageList::TImageList(QWidget* holder) {
    if (holder == nullptr) return;
    // The size has to be known before the pictures are loaded below, because Add scales each one
    // to it.
    const QVariant w = holder->property("imageWidth");
    const QVariant h = holder->property("imageHeight");
    if (w.isValid()) width_ = w.toInt();
    if (h.isValid()) height_ = h.toInt();
    const QVariant bk = holder->property("bkColor");
    if (bk.isValid()) bkColor_ = FromQColor(bk.value<QColor>());
    for (const QString& path : holder->property("images").toStringList()) {
        TBitmap b;
        b.LoadFromResource(path.toStdString());
        Add(b);
    }
}

void TImageList::SetSize(std::int32_t width, std::int32_t height) {
    width_ = width;
    height_ = height;
    // The held pictures have the old size, so they are dropped, and indexes given out earlier no
    // longer refer to them.
    images_.clear();
}

std::int32_t TImageList::Add(const TBitmap& bitmap) {
    TBitmap b = bitmap;
    // An empty bitmap is stored as it is and still takes an index. Proportions are not kept: 32 by
    // 16 becomes 16 by 16 in a default list.
    if (!b.Empty() && (b.Width() != width_ || b.Height() != height_)) {
        b.SetImage(
            b.Image().scaled(width_, height_, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
    }
    images_.push_back(b);
    return Count() - 1;
}

// The pointer leads into the vector, so it must not be kept across Add, Clear or SetSize.
const TBitmap* TImageList::Image(std::int32_t index) const {
    if (index < 0 || index >= Count()) return nullptr;
    return &images_[static_cast<std::size_t>(index)];
}

bool TImageList::GetBitmap(std::int32_t index, TBitmap* bitmap) const {
    const TBitmap* source = Image(index);
    if (source == nullptr || bitmap == nullptr) return false;
    QImage out(width_, height_, QImage::Format_ARGB32);
    if (bkColor_ == clNone) {
        out.fill(Qt::transparent);
    } else {
        out.fill(ToQColor(bkColor_));
    }
    {
        // The inner scope ends the painter before the image it paints on is converted and passed
        // on.
        QPainter p(&out);
        p.drawImage(0, 0, source->DrawnImage());
    }
    if (bkColor_ != clNone) out = out.convertToFormat(QImage::Format_RGB32);
    bitmap->SetImage(out);
    return true;
}

void TImageList::Draw(TCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t index) const {
    if (const TBitmap* b = Image(index)) canvas.Draw(x, y, *b);
}
