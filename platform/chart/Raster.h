// The chart's own drawing into a frame of opaque 32-bit pixels (0xFFRRGGBB): convex polygons
// and one-pixel lines, with their edges smoothed by coverage. Charts are redrawn from scratch ten
// times a second, so this does in one pass per shape what a general painter does in several.
// Coordinates are in pixels; pixel (x, y) covers the square from (x, y) to (x + 1, y + 1).
#pragma once

#include <cstdint>

namespace chart_raster {

struct Point {
    double x = 0, y = 0;
};

class Frame {
  public:
    Frame(std::uint32_t* bits, std::int32_t stridePixels, std::int32_t width, std::int32_t height)
        : bits_(bits), stride_(stridePixels), width_(width), height_(height) {}

    // A convex polygon of up to 8 corners, filled with rgb (0x00RRGGBB). Rows are sampled at
    // their centres; the partly covered pixels at each end of a row are blended.
    void FillConvex(const Point* corners, int count, std::uint32_t rgb);

    // A solid seen from the front, for solids drawn nearest first. Its outline is a convex
    // polygon; the split line divides it into leftRgb (left of the line) and rightRgb, and
    // the lid, when given, lies over both in lidRgb. It is drawn column by column (sampled at
    // the columns' centres) and paints only the rows that nearer solids left open:
    // coverTop/coverBottom hold, per column, the rows they painted (none where top >
    // bottom), and the solid adds its own. The ends of each column's run are blended where they
    // only partly cover a pixel.
    struct SolidFaces {
        const Point* hull = nullptr;
        int hullCount = 0;
        Point split[2];
        std::uint32_t leftRgb = 0, rightRgb = 0;
        const Point* lid = nullptr;
        int lidCount = 0;
        std::uint32_t lidRgb = 0;
    };
    void Solid(const SolidFaces& faces, std::int32_t* coverTop, std::int32_t* coverBottom);

    // A picture of premultiplied 0xAARRGGBB pixels over the frame, its top-left corner at
    // (x, y); what falls outside the frame is left out.
    void Copy(const std::uint32_t* picture, std::int32_t stridePixels, std::int32_t width,
              std::int32_t height, std::int32_t x, std::int32_t y);

    // A polyline one pixel wide through centres of pixels: (x, y) is the centre of pixel
    // (floor(x), floor(y)) when x and y are whole numbers plus one half.
    void Polyline(const Point* points, int count, std::uint32_t rgb);

  private:
    // Blends rgb over pixel (x, y) with coverage 0 to 256.
    void Blend(std::int32_t x, std::int32_t y, std::uint32_t rgb, std::int32_t coverage);
    // Blends rgb over a pixel known to lie in the frame.
    static void BlendPixel(std::uint32_t& pixel, std::uint32_t rgb, std::uint32_t coverage);
    // Row y from left to right; the row lies in the frame and 0 <= left < right <= width.
    void Span(std::int32_t y, double left, double right, std::uint32_t rgb);
    // Rows first to last of a convex polygon's left and right edges, into left and right;
    // false when it has no rows there.
    bool Outline(const Point* corners, int count, std::int32_t& first, std::int32_t& last,
                 double* left, double* right) const;
    void Segment(Point from, Point to, std::uint32_t rgb, bool last);

    std::uint32_t* bits_;
    std::int32_t stride_;
    std::int32_t width_;
    std::int32_t height_;
};

}  // namespace chart_raster
