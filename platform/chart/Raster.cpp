/*
 * Draws straight into a frame of 32-bit pixels, clipping to its edges, mixing partly covered
 * pixels by a weight out of 256 and leaving each pixel it writes opaque. Positions are continuous:
 * pixel k runs from k to k + 1 with its centre at k + 0.5. Flat polygons go row by row, from
 * Outline through FillConvex to Span. Solid goes column by column with two ColumnOutline walkers,
 * and shares with its caller a record of the rows already painted in each column, so solids must
 * come nearest first and the record must live across the calls. Polyline hands its points to
 * Segment in pairs, and Copy lays a picture over what is there.
 */
#include "platform/chart/Raster.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace chart_raster {

namespace {

// floor and ceil for values within +-2^21, without a library call: truncating a positive
// number is taking its floor.
constexpr double kFloorShift = 2097152.0;
// The shift makes the sum positive before the cast, which cuts towards zero: -0.5 becomes
// 2097151.5, then 2097151, and less 2097152 gives -1, where a plain cast would give 0. Pass values
// through Bounded first unless their range is known.
inline std::int32_t Floor(double v) {
    return static_cast<std::int32_t>(v + kFloorShift) - static_cast<std::int32_t>(kFloorShift);
}
inline std::int32_t Ceil(double v) {
    return -Floor(-v);
}
// Positions far outside the frame, brought within the range of int.
inline double Bounded(double v) {
    // One million is well inside the 2^21 that Floor and Ceil can take, so a clamped value may
    // still be moved by half a pixel before rounding.
    return std::clamp(v, -1e6, 1e6);
}

}  // namespace

// The weight c runs from 0 (keep d) to 256 (take rgb); above that, rest would wrap round. The two
// weights add up to 256, so a lane reaches at most 255 * 256 = 65280, which fits in 16 bits, and
// blue cannot carry into red.
inline void Frame::BlendPixel(std::uint32_t& d, std::uint32_t rgb, std::uint32_t c) {
    // Red and blue, then green, mixed two lanes at a time.
    const std::uint32_t rest = 256 - c;
    const std::uint32_t rb = (((rgb & 0xFF00FFu) * c + (d & 0xFF00FFu) * rest) >> 8) & 0xFF00FFu;
    const std::uint32_t g = (((rgb & 0xFF00u) * c + (d & 0xFF00u) * rest) >> 8) & 0xFF00u;
    d = 0xFF000000u | rb | g;
}

inline void Frame::Blend(std::int32_t x, std::int32_t y, std::uint32_t rgb, std::int32_t coverage) {
    // The bounds are tested before the pixel's address is formed, so callers may pass positions
    // outside the frame.
    if (x < 0 || y < 0 || x >= width_ || y >= height_ || coverage <= 0) return;
    std::uint32_t& d = bits_[static_cast<std::ptrdiff_t>(y) * stride_ + x];
    if (coverage >= 256) {
        d = 0xFF000000u | rgb;
    } else {
        BlendPixel(d, rgb, static_cast<std::uint32_t>(coverage));
    }
}

// Needs a row inside the frame and 0 <= left < right <= width, which FillConvex ensures; nothing
// is checked here. From 2.25 to 5.5, pixel 2 gets 0.75 * 256 = 192, pixels 3 and 4 are filled, and
// pixel 5 gets 128.
inline void Frame::Span(std::int32_t y, double left, double right, std::uint32_t rgb) {
    std::uint32_t* row = bits_ + static_cast<std::ptrdiff_t>(y) * stride_;
    const auto first = static_cast<std::int32_t>(left);
    auto last = static_cast<std::int32_t>(right);
    // With right at 5.0 the last pixel touched is 4, with a full tail of 256. Without this step a
    // span ending at the frame's width would address the pixel after the row's end.
    if (last == right) --last;  // right lies on a pixel boundary
    // The whole span lies within one pixel, so its weight is the span's width: 2.25 to 2.75 gives
    // 128.
    if (first >= last) {
        const auto c = static_cast<std::uint32_t>((right - left) * 256);
        if (c > 0) BlendPixel(row[first], rgb, std::min(c, 256u));
        return;
    }
    const auto head = static_cast<std::uint32_t>((first + 1 - left) * 256);
    const auto tail = static_cast<std::uint32_t>((right - last) * 256);
    if (head > 0) BlendPixel(row[first], rgb, std::min(head, 256u));
    for (std::int32_t x = first + 1; x < last; ++x) row[x] = 0xFF000000u | rgb;
    if (tail > 0) BlendPixel(row[last], rgb, std::min(tail, 256u));
}

// Finds, for each row from first to last, where the polygon's sides cross the row's centre line.
// Both arrays are indexed by frame row and need room for the frame's height; only first to last
// are written. Returns false, with the arrays untouched, for fewer than three corners or when no
// row centre in the frame is met.
bool Frame::Outline(const Point* corners, int count, std::int32_t& first, std::int32_t& last,
                    double* left, double* right) const {
    if (count < 3) return false;
    double top = corners[0].y, bottom = corners[0].y;
    for (int i = 1; i < count; ++i) {
        top = std::min(top, corners[i].y);
        bottom = std::max(bottom, corners[i].y);
    }
    // A row counts when its centre lies between top and bottom: with top 1.2 and bottom 3.4 the
    // rows are ceil(0.7) = 1 to floor(2.9) = 2.
    first = std::max(Ceil(Bounded(top - 0.5)), 0);
    last = std::min(Floor(Bounded(bottom - 0.5)), height_ - 1);
    if (first > last) return false;
    // Start values that any real crossing replaces; a row no edge reaches keeps left beyond right
    // and is dropped by the caller's r > l test.
    std::fill(left + first, left + last + 1, 1e300);
    std::fill(right + first, right + last + 1, -1e300);
    // Edge by edge down the rows whose centres it spans; a level edge is met through its
    // neighbours.
    for (int i = 0; i < count; ++i) {
        const Point& a = corners[i];
        const Point& b = corners[(i + 1) % count];
        if (a.y == b.y) continue;
        const Point& upper = a.y < b.y ? a : b;
        const Point& lower = a.y < b.y ? b : a;
        const double slope = (lower.x - upper.x) / (lower.y - upper.y);
        const auto from = std::max(Ceil(Bounded(upper.y - 0.5)), first);
        const auto to = std::min(Floor(Bounded(lower.y - 0.5)), last);
        // The crossing at the first row's centre rather than at the corner; from there each row
        // down adds one slope. Clipping has already moved from to a row inside the frame, so rows
        // above it cost nothing.
        double x = upper.x + (from + 0.5 - upper.y) * slope;
        for (std::int32_t row = from; row <= to; ++row, x += slope) {
            left[row] = std::min(left[row], x);
            right[row] = std::max(right[row], x);
        }
    }
    return true;
}

// Keeping one left and one right per row is enough only because the polygon is convex. Sides are
// smoothed through Span, while top and bottom edges fall on whole rows. A frame of more than 2048
// rows is left unchanged, since the arrays could not hold it.
void Frame::FillConvex(const Point* corners, int count, std::uint32_t rgb) {
    // Rows of the frame's own height at most; the polygon's outline is kept on the stack.
    constexpr std::int32_t kMaxRows = 2048;
    if (height_ > kMaxRows) return;
    double left[kMaxRows], right[kMaxRows];
    std::int32_t first, last;
    if (!Outline(corners, count, first, last, left, right)) return;
    const double maxX = width_;
    for (std::int32_t row = first; row <= last; ++row) {
        const double l = std::max(left[row], 0.0), r = std::min(right[row], maxX);
        if (r > l) Span(row, l, r, rgb);
    }
}

namespace {

// A convex polygon's extent down the columns, for columns visited from left to right: its
// outline as two chains from the leftmost corner to the rightmost, each walked once.
class ColumnOutline {
  public:
    ColumnOutline(const Point* corners, int n) {
        // The limit of eight corners keeps each chain within its arrays. A refused outline stays
        // invalid with left above right, so a loop over its columns runs zero times.
        if (n < 3 || n > 8) return;
        int l = 0, r = 0;
        for (int i = 1; i < n; ++i) {
            if (corners[i].x < corners[l].x) l = i;
            if (corners[i].x > corners[r].x) r = i;
        }
        left = corners[l].x;
        right = corners[r].x;
        if (!(right > left)) return;  // no width: no column meets it
        // The first chain follows the corners backwards from the leftmost, the second forwards;
        // both end at the rightmost. Which one is the upper depends on the winding, so At sorts
        // the two results.
        for (int forward = 0; forward < 2; ++forward) {
            Chain& c = chains_[forward];
            for (int i = l;;) {
                c.xs[c.count] = corners[i].x;
                c.ys[c.count] = corners[i].y;
                ++c.count;
                if (i == r) break;
                i = forward ? (i + 1 == n ? 0 : i + 1) : (i == 0 ? n - 1 : i - 1);
            }
            for (int k = 0; k + 1 < c.count; ++k) {
                const double dx = c.xs[k + 1] - c.xs[k];
                const double dy = c.ys[k + 1] - c.ys[k];
                // A vertical edge has no slope to divide out; it gets 0, and the walk steps past
                // it as soon as x is beyond it.
                c.slopes[k] = dx > 0 && dy != 0 ? dy / dx : 0;
            }
        }
        valid_ = true;
    }
    // The stretch from top to bottom that the polygon covers at x, no left of the last x
    // asked; false where it covers none.
    bool At(double x, double& top, double& bottom) {
        if (!valid_ || x < left || x > right) return false;
        const double a = chains_[0].At(x), b = chains_[1].At(x);
        top = std::min(a, b);
        bottom = std::max(a, b);
        return bottom > top;
    }
    double left = 1e300, right = -1e300;

  private:
    struct Chain {
        double xs[9], ys[9], slopes[8];  // filled by the constructor, as far as count
        int count = 0;
        int at = 0;
        // The index at only moves forward, which is why x must not decrease between calls. It
        // stops at the chain's last edge, so at + 1 remains a valid corner.
        double At(double x) {
            while (at + 2 < count && xs[at + 1] < x) ++at;
            return ys[at] + (x - xs[at]) * slopes[at];
        }
    };
    Chain chains_[2];
    bool valid_ = false;
};

}  // namespace

// Paints one solid: the hull is its silhouette, the split line parts the left face from the right
// one, and the lid, which may be null, goes over both. coverTop and coverBottom hold one entry per
// column, the first and last row already filled there; top greater than bottom means none yet, and
// callers must start them that way. Only upper and lower edges are smoothed; a column is drawn
// when its centre lies in the hull.
void Frame::Solid(const SolidFaces& faces, std::int32_t* coverTop, std::int32_t* coverBottom) {
    if (faces.hullCount < 3) return;
    ColumnOutline hull(faces.hull, faces.hullCount);
    ColumnOutline lid(faces.lid, faces.lid ? faces.lidCount : 0);
    const Point s0 = faces.split[0], s1 = faces.split[1];
    // Above the split line lies its left side when the line rises to the right.
    const bool rising = (s1.x - s0.x) * (s1.y - s0.y) < 0;
    const double splitSlope = s0.x == s1.x ? 0 : (s1.y - s0.y) / (s1.x - s0.x);
    const std::uint32_t aboveRgb = rising ? faces.leftRgb : faces.rightRgb;
    const std::uint32_t belowRgb = rising ? faces.rightRgb : faces.leftRgb;

    const auto first = std::max(Ceil(Bounded(hull.left - 0.5)), 0);
    const auto last = std::min(Floor(Bounded(hull.right - 0.5)), width_ - 1);
    for (std::int32_t column = first; column <= last; ++column) {
        const double xc = column + 0.5;
        double top, bottom;
        if (!hull.At(xc, top, bottom)) continue;
        top = Bounded(top);
        bottom = Bounded(bottom);
        const std::int32_t topRow = Floor(top);
        const std::int32_t bottomRow = Floor(bottom);
        std::int32_t& ct = coverTop[column];
        std::int32_t& cb = coverBottom[column];
        const bool open = ct > cb;
        // Hidden whole behind nearer solids.
        if (!open && topRow >= ct && bottomRow <= cb) continue;

        // Rows before splitRow take aboveRgb, the others belowRgb; the lid's rows lidRgb.
        std::uint32_t rgbBefore = aboveRgb, rgbAfter = belowRgb;
        std::int32_t splitRow;
        if (s0.x == s1.x) {
            // A vertical split puts the whole column on one side. The frame's height as split row
            // means no row reaches rgbAfter.
            splitRow = height_;
            rgbBefore = xc < s0.x ? faces.leftRgb : faces.rightRgb;
        } else if (s0.y == s1.y) {
            splitRow = height_;
            rgbBefore = faces.leftRgb;
        } else {
            const double ys = s0.y + (xc - s0.x) * splitSlope;
            // The first row whose centre is at or below the line: at 7.2 it is ceil(6.7) = 7,
            // whose centre is 7.5.
            splitRow = Ceil(Bounded(std::clamp(ys, -1.0, 1e6) - 0.5));
        }
        // An empty range, so the tests and loops on the lid's rows find nothing when the column
        // has no lid.
        std::int32_t lidFrom = 1, lidTo = 0;
        double lidTop, lidBottom;
        if (faces.lid && lid.At(xc, lidTop, lidBottom)) {
            lidFrom = Ceil(Bounded(lidTop - 0.5));
            lidTo = Floor(Bounded(lidBottom - 0.5));
        }
        const auto colour = [&](std::int32_t row) {
            if (row >= lidFrom && row <= lidTo) return faces.lidRgb;
            return row < splitRow ? rgbBefore : rgbAfter;
        };

        std::uint32_t* pixels = bits_ + column;
        const auto at = [&](std::int32_t row) -> std::uint32_t& {
            return pixels[static_cast<std::ptrdiff_t>(row) * stride_];
        };
        // Rows a to b in the faces' colours.
        const auto paint = [&](std::int32_t a, std::int32_t b) {
            // An a beyond b paints nothing, so callers can pass empty ranges. The rows must
            // already be clipped to the frame.
            for (std::int32_t row = a; row <= std::min(b, splitRow - 1); ++row) {
                at(row) = 0xFF000000u | rgbBefore;
            }
            for (std::int32_t row = std::max(a, splitRow); row <= b; ++row) {
                at(row) = 0xFF000000u | rgbAfter;
            }
            for (std::int32_t row = std::max(a, lidFrom); row <= std::min(b, lidTo); ++row) {
                at(row) = 0xFF000000u | faces.lidRgb;
            }
        };

        const auto covered = [&](std::int32_t row) { return !open && row >= ct && row <= cb; };

        // Whole rows outside what nearer solids painted.
        const std::int32_t fullTop = top > topRow ? topRow + 1 : topRow;
        const std::int32_t fullBottom = bottomRow - 1;
        const std::int32_t from = std::max(fullTop, 0);
        const std::int32_t to = std::min(fullBottom, height_ - 1);
        if (open) {
            paint(from, to);
        } else {
            // Only the parts above and below the covered run are painted, so nearer solids stay in
            // front.
            paint(from, std::min(to, ct - 1));
            paint(std::max(from, cb + 1), to);
        }
        // The partly covered rows at either end.
        const auto blend = [&](std::int32_t row, double coverage) {
            if (row < 0 || row >= height_ || covered(row) || coverage <= 0) return;
            BlendPixel(at(row), colour(row), static_cast<std::uint32_t>(coverage * 256));
        };
        if (topRow == bottomRow) {
            blend(topRow, bottom - top);
        } else {
            blend(topRow, fullTop - top);
            blend(bottomRow, bottom - bottomRow);
        }
        // Only full rows are recorded; a partly covered end row stays open, so a solid behind can
        // still mix into it. The record is a single run per column, widened to take in both the
        // old rows and the new.
        if (fullTop <= fullBottom) {
            ct = open ? fullTop : std::min(ct, fullTop);
            cb = open ? fullBottom : std::max(cb, fullBottom);
        }
    }
}

void Frame::Segment(Point from, Point to, std::uint32_t rgb, bool last) {
    // Work in centre coordinates (pixel k's centre is k), stepping one pixel at a time along the
    // longer axis and sharing each step between the two pixels nearest the line across it. The
    // position across is kept in 1/65536 pixel.
    from.x -= 0.5, from.y -= 0.5, to.x -= 0.5, to.y -= 0.5;
    const double dx = to.x - from.x, dy = to.y - from.y;
    const bool alongX = std::abs(dx) >= std::abs(dy);
    const double start = alongX ? from.x : from.y;
    const double end = alongX ? to.x : to.y;
    const double majorDelta = alongX ? dx : dy;
    const double slope = majorDelta == 0 ? 0 : (alongX ? dy : dx) / majorDelta;
    std::int32_t major = Floor(Bounded(start + 0.5));
    const std::int32_t e = Floor(Bounded(end + 0.5));
    const std::int32_t dir = e >= major ? 1 : -1;
    // Without last the end pixel is left to the next segment, which starts on it; drawing it twice
    // would make the joints of a polyline heavier. A segment of no length takes one step with last
    // and none without.
    std::int32_t steps = (e - major) * dir + (last ? 1 : 0);
    const std::int32_t majorLimit = alongX ? width_ : height_;
    const std::int32_t minorLimit = alongX ? height_ : width_;
    // Steps outside the frame along the longer axis are skipped at once.
    if (dir > 0 && major < 0) {
        const std::int32_t skip = std::min(-major, steps);
        major += skip, steps -= skip;
    } else if (dir < 0 && major >= majorLimit) {
        const std::int32_t skip = std::min(major - majorLimit + 1, steps);
        major -= skip, steps -= skip;
    }
    // Also cuts the run at the far edge; a segment that starts beyond that edge and leads away
    // gets zero or fewer steps and ends here.
    steps = std::min(steps, dir > 0 ? majorLimit - major : major + 1);
    if (steps <= 0) return;

    const double minorStart =
        Bounded((alongX ? from.y : from.x) + (major - start) * slope) * 65536.0;
    auto minor = static_cast<std::int64_t>(std::llround(minorStart));
    const auto step = static_cast<std::int64_t>(std::llround(Bounded(slope * dir) * 65536.0));
    const std::ptrdiff_t majorStride = alongX ? 1 : stride_;
    const std::ptrdiff_t minorStride = alongX ? stride_ : 1;
    const std::uint32_t srcRb = rgb & 0xFF00FFu, srcG = rgb & 0xFF00u;
    const auto blend = [srcRb, srcG](std::uint32_t& d, std::uint32_t c) {
        const std::uint32_t rest = 256 - c;
        const std::uint32_t rb = ((srcRb * c + (d & 0xFF00FFu) * rest) >> 8) & 0xFF00FFu;
        const std::uint32_t g = ((srcG * c + (d & 0xFF00u) * rest) >> 8) & 0xFF00u;
        d = 0xFF000000u | rb | g;
    };
    // The common case, the whole run inside the frame across too, needs no checks per step.
    const std::int64_t minorEnd = minor + step * (steps - 1);
    const std::int64_t lowest = std::min(minor, minorEnd), highest = std::max(minor, minorEnd);
    if (lowest >= 0 && (highest >> 16) + 1 < minorLimit) {
        std::uint32_t* p = bits_ + major * majorStride;
        const std::ptrdiff_t advance = dir * majorStride;
        for (std::int32_t k = 0; k < steps; ++k, p += advance, minor += step) {
            const auto near = static_cast<std::ptrdiff_t>(minor >> 16);
            // The top eight bits of the fraction: at 2.25 near is 2 and farPart is 64, so pixel 2
            // gets 192 and pixel 3 gets 64.
            const auto farPart = static_cast<std::uint32_t>((minor >> 8) & 0xFF);
            std::uint32_t* q = p + near * minorStride;
            blend(q[0], 256 - farPart);
            if (farPart > 0) blend(q[minorStride], farPart);
        }
        return;
    }
    for (std::int32_t k = 0; k < steps; ++k, major += dir, minor += step) {
        const auto near = static_cast<std::int32_t>(minor >> 16);
        const auto farPart = static_cast<std::uint32_t>((minor >> 8) & 0xFF);
        const std::ptrdiff_t base = major * majorStride;
        if (near >= 0 && near < minorLimit) {
            blend(bits_[base + near * minorStride], 256 - farPart);
        }
        // Tested apart from near, because a line just outside the frame still touches its edge: at
        // -0.25 near is -1 and pixel 0 gets 192.
        if (farPart > 0 && near + 1 >= 0 && near + 1 < minorLimit) {
            blend(bits_[base + (near + 1) * minorStride], farPart);
        }
    }
}

void Frame::Copy(const std::uint32_t* picture, std::int32_t stridePixels, std::int32_t width,
                 std::int32_t height, std::int32_t x, std::int32_t y) {
    // The part of the picture that falls inside the frame, in picture coordinates; a picture
    // wholly outside gives empty loops.
    const std::int32_t fromX = std::max(0, -x), to_x = std::min(width, width_ - x);
    const std::int32_t fromY = std::max(0, -y), to_y = std::min(height, height_ - y);
    for (std::int32_t j = fromY; j < to_y; ++j) {
        const std::uint32_t* src = picture + static_cast<std::ptrdiff_t>(j) * stridePixels;
        std::uint32_t* dst = bits_ + static_cast<std::ptrdiff_t>(y + j) * stride_ + x;
        for (std::int32_t i = fromX; i < to_x; ++i) {
            const std::uint32_t s = src[i];
            const std::uint32_t alpha = s >> 24;
            if (alpha == 0) continue;
            if (alpha == 255) {
                dst[i] = s;
                continue;
            }
            // Premultiplied: the picture plus what shows through it.
            const std::uint32_t rest = 255 - alpha;
            const std::uint32_t d = dst[i];
            const auto channel = [&](int shift) {
                const std::uint32_t under = ((d >> shift) & 0xFF) * rest / 255;
                // The colour in s is already multiplied by its alpha, so it is added as it is: 64
                // at alpha 128 over 200 gives 64 + 200 * 127 / 255 = 163. The limit stops a
                // channel larger than its alpha from spilling into the next one.
                return std::min<std::uint32_t>(((s >> shift) & 0xFF) + under, 255) << shift;
            };
            dst[i] = 0xFF000000u | channel(16) | channel(8) | channel(0);
        }
    }
}

void Frame::Polyline(const Point* points, int count, std::uint32_t rgb) {
    // The loop below needs two points, so a lone one is drawn as a segment onto itself; no points
    // draw nothing.
    if (count == 1) Segment(points[0], points[0], rgb, true);
    for (int i = 0; i + 1 < count; ++i) Segment(points[i], points[i + 1], rgb, i + 2 == count);
}

}  // namespace chart_raster
