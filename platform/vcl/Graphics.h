// Colours, fonts, pictures and the drawing surface of the form layer. Colours are Windows colour
// values, 0x00BBGGRR (red in the lowest byte). Pictures load GIF, JPEG, BMP, ICO and PNG files;
// a file that cannot be decoded, or that ends before its picture does, raises EInvalidGraphic
// naming the file.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

class QImage;
class QPainter;

using TColor = std::uint32_t;

constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) {
    return static_cast<int>(c & 0xFF);
}
constexpr int GetGValue(TColor c) {
    return static_cast<int>((c >> 8) & 0xFF);
}
constexpr int GetBValue(TColor c) {
    return static_cast<int>((c >> 16) & 0xFF);
}

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
// System colours, resolved by ColorToRGB.
constexpr TColor clWindow = 0x80000005;
constexpr TColor clWindowText = 0x80000008;
constexpr TColor clBtnFace = 0x8000000F;
constexpr TColor clHighlight = 0x8000000D;
constexpr TColor clHighlightText = 0x8000000E;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

// The plain RGB value of a colour, system colours resolved.
TColor ColorToRGB(TColor color);

class EInvalidGraphic : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };
using TFontStyles = unsigned;

// A font as the forms give it: a family, a height in pixels (negative: the character height, as
// the forms write it; positive: the cell height), styles and a colour.
class TFont {
  public:
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);
    std::int32_t Height() const { return height_; }
    void SetHeight(std::int32_t height);
    // Size in points at 96 pixels per inch.
    std::int32_t Size() const;
    void SetSize(std::int32_t points);
    TFontStyles Style() const { return style_; }
    void SetStyle(TFontStyles style);
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    void Assign(const TFont& other);

    // Told after every change.
    std::function<void()> OnChange;

  private:
    void Changed();
    std::string name_ = "宋体";
    std::int32_t height_ = -12;
    TFontStyles style_ = 0;
    TColor color_ = clWindowText;
};

enum class TBrushStyle { bsSolid, bsClear };
struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
};
struct TPen {
    TColor Color = clBlack;
    std::int32_t Width = 1;
};

struct TRect {
    std::int32_t Left = 0, Top = 0, Right = 0, Bottom = 0;
    std::int32_t Width() const { return Right - Left; }
    std::int32_t Height() const { return Bottom - Top; }
    bool operator==(const TRect&) const = default;
};
inline TRect Rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) {
    return TRect{l, t, r, b};
}
struct TPoint {
    std::int32_t X = 0, Y = 0;
    bool operator==(const TPoint&) const = default;
};

class TBitmap;

// A drawing surface. While a widget paints, its canvas draws on the widget; otherwise drawing
// does nothing and TextWidth measures with the font alone.
class TCanvas {
  public:
    TCanvas();
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TBrush Brush;
    TPen Pen;
    TFont Font;

    void FillRect(const TRect& rect);
    // Outlined with the pen and filled with the brush; right and bottom edges exclusive.
    void Rectangle(std::int32_t left, std::int32_t top, std::int32_t right, std::int32_t bottom);
    // Text with its top-left corner at (x, y), on the brush colour unless the brush is clear.
    void TextOut(std::int32_t x, std::int32_t y, const std::string& text);
    void Draw(std::int32_t x, std::int32_t y, const TBitmap& bitmap);
    std::int32_t TextWidth(const std::string& text) const;
    std::int32_t TextHeight(const std::string& text) const;

    // The painter of the paint in progress, or none.
    void BeginPaint(QPainter* painter);
    void EndPaint();
    QPainter* Painter() const { return painter_; }

  private:
    QPainter* painter_ = nullptr;
};

// An image in memory. Transparent: drawn without its transparent colour, which is the colour of
// its bottom-left pixel (pictures with an alpha channel keep it as well).
class TBitmap {
  public:
    TBitmap();
    ~TBitmap();
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);

    std::int32_t Width() const;
    std::int32_t Height() const;
    bool Empty() const;
    void SetSize(std::int32_t width, std::int32_t height);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on) { transparent_ = on; }
    TColor TransparentColor() const;

    // GIF (its first frame), JPEG, BMP, ICO or PNG; EInvalidGraphic naming the file on failure,
    // also when the file ends before the picture does.
    void LoadFromFile(const std::string& fileName);
    void LoadFromResource(const std::string& resourcePath);
    void Assign(const TBitmap& other);
    void Clear();

    const QImage& Image() const;
    void SetImage(const QImage& image);
    // The image as it is drawn: with its transparent colour cleared when Transparent is set.
    QImage DrawnImage() const;

  private:
    std::unique_ptr<QImage> image_;
    bool transparent_ = false;
};

// The picture of an image component: empty or one bitmap.
class TPicture {
  public:
    TPicture();
    ~TPicture();
    TPicture(const TPicture&) = delete;
    TPicture& operator=(const TPicture&) = delete;

    // The format follows the extension (GIF, JPG/JPEG, BMP, ICO, PNG). EMF and WMF are not
    // supported here and, like a file that cannot be decoded, raise EInvalidGraphic.
    void LoadFromFile(const std::string& fileName);
    void Assign(const TPicture* other);
    void Clear();
    bool Empty() const;
    std::int32_t Width() const;
    std::int32_t Height() const;
    TBitmap& Bitmap() { return bitmap_; }
    const TBitmap& Bitmap() const { return bitmap_; }
    void SetBitmap(const TBitmap& bitmap);

    // Told after every change of the picture.
    std::function<void()> OnChange;

  private:
    void Changed();
    TBitmap bitmap_;
};
