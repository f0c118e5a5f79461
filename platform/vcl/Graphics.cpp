/*
 * Resolves symbolic colours, holds fonts and pictures, and turns canvas calls into QPainter and
 * QImage work. A canvas borrows a painter between BeginPaint and EndPaint; outside that span its
 * drawing methods return at once, while text can still be measured. TBitmap owns the QImage with
 * the pixels, and TPicture wraps one bitmap, adding a check of the extension and a change
 * notification. Changes to a font or picture are stored first and announced through OnChange
 * afterwards, so a handler reads the new state. Loading decodes into a temporary and replaces the
 * held image last, so an exception leaves the previous picture in place.
 */
#include "platform/vcl/Graphics.h"

#include <QFile>
#include <QFileInfo>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <cmath>

#include "platform/vcl/VclWidgets.h"

TColor ColorToRGB(TColor color) {
    switch (color) {
        case clWindow:
            return clWhite;
        case clWindowText:
            return clBlack;
        case clBtnFace:
            return RGB(240, 240, 240);
        case clHighlight:
            return RGB(0, 120, 215);
        case clHighlightText:
            return clWhite;
        // "No colour" comes out as plain white, so a caller that must tell the two apart has to
        // compare with clNone before converting.
        case clNone:
            return clWhite;
        case clDefault:
            return clBlack;
        default:
            // The mask drops the top byte: a system value without a case above, such as
            // 0x80000001, becomes 0x000001.
            return color & 0x00FFFFFF;
    }
}

// --- TFont ---

void TFont::Changed() {
    // The test is needed because calling an empty std::function throws.
    if (OnChange) OnChange();
}
// As in the other setters, OnChange runs even when the value is the one already held, so a handler
// that sets the same font again would call itself.
void TFont::SetName(const std::string& name) {
    name_ = name;
    Changed();
}
void TFont::SetHeight(std::int32_t height) {
    height_ = height;
    Changed();
}
// The sign is dropped, so -12 and 12 both give 9 points. Halves round to the even number by
// default: a height of 14 is 10.5 points and gives 10.
std::int32_t TFont::Size() const {
    return static_cast<std::int32_t>(std::nearbyint(std::abs(height_) * 72.0 / 96.0));
}
void TFont::SetSize(std::int32_t points) {
    // Stored negative, as a character height. 10 points are 13.33 pixels, kept as -13, and Size()
    // turns that into 9.75 and so back into 10.
    height_ = -static_cast<std::int32_t>(std::nearbyint(points * 96.0 / 72.0));
    Changed();
}
void TFont::SetStyle(TFontStyles style) {
    style_ = style;
    Changed();
}
void TFont::SetColor(TColor color) {
    color_ = color;
    Changed();
}
// Copies the values but not OnChange, so this font keeps its own listener, which is told once
// rather than once per value.
void TFont::Assign(const TFont& other) {
    name_ = other.name_;
    height_ = other.height_;
    style_ = other.style_;
    color_ = other.color_;
    Changed();
}

// --- TCanvas ---

namespace {

// QFontMetrics needs a QGuiApplication. With a bare QCoreApplication, or no application object at
// all, the cast gives null and the measuring methods estimate instead.
bool HaveGui() {
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

}  // namespace

TCanvas::TCanvas() = default;
TCanvas::~TCanvas() = default;

// The painter stays the caller's: it must live until EndPaint, which only forgets the pointer.
void TCanvas::BeginPaint(QPainter* painter) {
    painter_ = painter;
}
void TCanvas::EndPaint() {
    painter_ = nullptr;
}

void TCanvas::FillRect(const TRect& r) {
    if (painter_ == nullptr || Brush.Style == TBrushStyle::bsClear) return;
    painter_->fillRect(QRect(r.Left, r.Top, r.Width(), r.Height()), ToQColor(Brush.Color));
}

void TCanvas::Rectangle(std::int32_t left, std::int32_t top, std::int32_t right,
                        std::int32_t bottom) {
    if (painter_ == nullptr) return;
    const QRect r(left, top, right - left, bottom - top);
    if (Brush.Style != TBrushStyle::bsClear) painter_->fillRect(r, ToQColor(Brush.Color));
    painter_->save();
    painter_->setPen(QPen(ToQColor(Pen.Color), Pen.Width));
    painter_->setBrush(Qt::NoBrush);
    // Qt's outline with a one-pixel pen reaches one pixel past the rectangle's width and height.
    // Shrunk by one, Rectangle(0, 0, 10, 10) draws on pixels 0 to 9, the same area the brush
    // fills.
    painter_->drawRect(r.adjusted(0, 0, -1, -1));
    painter_->restore();
}

void TCanvas::TextOut(std::int32_t x, std::int32_t y, const std::string& text) {
    if (painter_ == nullptr) return;
    const QFont font = ToQFont(Font);
    const QFontMetrics fm(font);
    const QString s = QString::fromStdString(text);
    if (Brush.Style != TBrushStyle::bsClear) {
        painter_->fillRect(QRect(x, y, fm.horizontalAdvance(s), fm.height()),
                           ToQColor(Brush.Color));
    }
    painter_->save();
    painter_->setFont(font);
    painter_->setPen(ToQColor(Font.Color()));
    // drawText takes the baseline, so the ascent is added to make y the top of the text.
    painter_->drawText(x, y + fm.ascent(), s);
    painter_->restore();
}

void TCanvas::Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap) {
    if (painter_ == nullptr || bitmap.Empty()) return;
    // DrawnImage works out the transparent pixels anew for each draw, so a changed picture or
    // setting needs no cache to be refreshed.
    painter_->drawImage(x, y, bitmap.DrawnImage());
}

std::int32_t TCanvas::TextWidth(const std::string& text) const {
    const QString s = QString::fromStdString(text);
    if (HaveGui()) return QFontMetrics(ToQFont(Font)).horizontalAdvance(s);
    // Without a window system: half the height for a narrow character, the height for a wide one.
    const int h = std::abs(Font.Height());
    int width = 0;
    // With a height of -12, two Latin letters and one Chinese character measure 6 + 6 + 12 = 24.
    for (QChar c : s) width += c.unicode() < 0x2E80 ? h / 2 : h;
    return width;
}

std::int32_t TCanvas::TextHeight(const std::string&) const {
    if (HaveGui()) return QFontMetrics(ToQFont(Font)).height();
    return std::abs(Font.Height()) + 2;
}

// --- TBitmap ---

TBitmap::TBitmap() : image_(std::make_unique<QImage>()) {}
// Defined here because destroying the unique_ptr needs the complete QImage, which the header only
// declares.
TBitmap::~TBitmap() = default;
// Each bitmap has its own QImage object, and Qt shares the pixels between copies until one is
// written to. image_ itself is dereferenced unchecked throughout; an empty bitmap is a null
// QImage, not a null pointer.
TBitmap::TBitmap(const TBitmap& other)
    : image_(std::make_unique<QImage>(*other.image_)), transparent_(other.transparent_) {}
TBitmap& TBitmap::operator=(const TBitmap& other) {
    if (this != &other) {
        *image_ = *other.image_;
        transparent_ = other.transparent_;
    }
    return *this;
}

std::int32_t TBitmap::Width() const {
    return image_->width();
}
std::int32_t TBitmap::Height() const {
    return image_->height();
}
bool TBitmap::Empty() const {
    return image_->isNull();
}

// Keeps the old picture at the top left, cropped or extended with white. A width or height of zero
// or less leaves the bitmap empty.
void TBitmap::SetSize(std::int32_t width, std::int32_t height) {
    QImage resized(std::max(width, 0), std::max(height, 0), QImage::Format_ARGB32);
    resized.fill(Qt::white);
    if (!image_->isNull()) {
        // The painter lives only in this block, so it has finished with the new image before that
        // is handed over.
        QPainter p(&resized);
        p.drawImage(0, 0, *image_);
    }
    *image_ = resized;
}

TColor TBitmap::TransparentColor() const {
    if (image_->isNull()) return clNone;
    return FromQColor(image_->pixelColor(0, image_->height() - 1));
}

namespace {

// A picture file that notes a read after its last byte. Qt's JPEG and GIF readers give what they
// decoded of a file that ends too soon and report no error (the JPEG one only warns). The JPEG,
// PNG and GIF readers ask for bytes past the end only when the file ended before the picture
// did, so such a read tells a file cut short; bytes after a picture's end are never asked for.
// Unbuffered, each read of a reader reaches the file as it was asked.
class EndWatchingFile : public QFile {
  public:
    using QFile::QFile;
    bool ReadPastEnd() const { return readPastEnd_; }

  protected:
    qint64 readData(char* data, qint64 maxSize) override {
        const qint64 got = QFile::readData(data, maxSize);
        // A short read alone proves nothing, since readers ask for whole blocks. Of a 5000-byte
        // file read by 4096, the second read gives 904 bytes and is normal; only a third one,
        // giving 0, sets the flag.
        if (got == 0 && maxSize > 0) readPastEnd_ = true;
        return got;
    }

  private:
    bool readPastEnd_ = false;
};

}  // namespace

void TBitmap::LoadFromFile(const std::string& fileName) {
    EndWatchingFile file(QString::fromStdString(fileName));
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        throw EInvalidGraphic("The picture " + fileName +
                              " cannot be read: " + file.errorString().toStdString());
    }
    QImageReader reader(&file);
    // The content picks the decoder, so a PNG file named .jpg still loads.
    reader.setDecideFormatFromContent(true);
    QImage image = reader.read();
    if (image.isNull()) {
        throw EInvalidGraphic("The picture " + fileName +
                              " cannot be read: " + reader.errorString().toStdString());
    }
    // Meaningful only after read(), because the decoder's own reads set the flag.
    if (file.ReadPastEnd()) {
        throw EInvalidGraphic("The picture " + fileName +
                              " cannot be read: the file ends before the picture does");
    }
    *image_ = std::move(image);
}

void TBitmap::LoadFromResource(const std::string& resourcePath) {
    QImage image(QString::fromStdString(resourcePath));
    if (image.isNull()) throw EInvalidGraphic("The picture " + resourcePath + " is not built in");
    *image_ = std::move(image);
}

void TBitmap::Assign(const TBitmap& other) {
    *this = other;
}
// Only the pixels go; the transparent setting stays for the next image.
void TBitmap::Clear() {
    *image_ = QImage();
}

const QImage& TBitmap::Image() const {
    return *image_;
}
void TBitmap::SetImage(const QImage& image) {
    *image_ = image;
}

QImage TBitmap::DrawnImage() const {
    // A picture with an alpha channel already says which pixels are see-through, so it is returned
    // as it is.
    if (!transparent_ || image_->isNull() || image_->hasAlphaChannel()) return *image_;
    QImage out = image_->convertToFormat(QImage::Format_ARGB32);
    const QRgb key = out.pixel(0, out.height() - 1) | 0xFF000000u;
    for (int y = 0; y < out.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(out.scanLine(y));
        for (int x = 0; x < out.width(); ++x) {
            // Alpha is forced to opaque on both sides, so only the colour is compared. If the
            // bottom-left pixel is white, white pixels inside the picture become clear too.
            if ((line[x] | 0xFF000000u) == key) line[x] = 0;
        }
    }
    return out;
}

// --- TPicture ---

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Changed() {
    if (OnChange) OnChange();
}

// The extension only decides whether the file is accepted, in either letter case; the decoder is
// then chosen by content.
void TPicture::LoadFromFile(const std::string& fileName) {
    const QString ext = QFileInfo(QString::fromStdString(fileName)).suffix().toLower();
    static const QStringList known = {"gif", "jpg", "jpeg", "bmp", "ico", "png"};
    if (ext == "emf" || ext == "wmf") {
        throw EInvalidGraphic("The picture " + fileName + " is a metafile, which is not supported");
    }
    if (!known.contains(ext)) {
        throw EInvalidGraphic("Unknown picture file extension (." + ext.toStdString() + ") of " +
                              fileName);
    }
    // If loading throws, bitmap_ is untouched and nobody is notified. On success the new bitmap's
    // transparent setting, off by default, comes along, so set Transparent after loading.
    TBitmap loaded;
    loaded.LoadFromFile(fileName);
    bitmap_ = loaded;
    Changed();
}

void TPicture::Assign(const TPicture* other) {
    if (other == nullptr) {
        Clear();
        return;
    }
    // Assigning a picture to itself changes nothing and so notifies nobody, whereas a null source
    // clears and does notify.
    if (other == this) return;
    bitmap_ = other->bitmap_;
    Changed();
}

void TPicture::Clear() {
    bitmap_.Clear();
    Changed();
}

bool TPicture::Empty() const {
    return bitmap_.Empty();
}
std::int32_t TPicture::Width() const {
    return bitmap_.Width();
}
std::int32_t TPicture::Height() const {
    return bitmap_.Height();
}

// Notifies the owner, which changes made through the reference from Bitmap() do not.
void TPicture::SetBitmap(const TBitmap& bitmap) {
    bitmap_ = bitmap;
    Changed();
}
