#include "platform/chart/Chart.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/chart/Raster.h"

namespace {

// Room every series keeps for its points, so that clearing and refilling allocates nothing.
constexpr std::size_t kReservedPoints = 1024;

QColor ToQColor(TColor c) {
    return QColor(static_cast<int>(c & 0xFF), static_cast<int>((c >> 8) & 0xFF),
                  static_cast<int>((c >> 16) & 0xFF));
}

}  // namespace

// The widget that shows a chart: it paints the chart and passes the pointer's moves on.
class TChartWidget : public QWidget {
  public:
    TChartWidget(TChart* chart, QWidget* parent) : QWidget(parent), chart_(chart) {
        setMouseTracking(true);
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

  protected:
    void paintEvent(QPaintEvent*) override;
    // A size given to the widget by its parent's layout is the chart's size too.
    void resizeEvent(QResizeEvent* event) override {
        chart_->width_ = event->size().width();
        chart_->height_ = event->size().height();
        QWidget::resizeEvent(event);
    }
    void mouseMoveEvent(QMouseEvent* event) override {
        if (chart_->OnMouseMove) {
            const QPoint p = event->position().toPoint();
            chart_->OnMouseMove(p.x(), p.y());
        }
    }

  private:
    TChart* chart_;
};

struct TChart::Painting {
    QPointer<TChartWidget> widget;
    bool updatePending = false;
    QImage backImage;
    // The frame each redraw is drawn into, and room for a line's points.
    QImage frame;
    std::vector<chart_raster::Point> points = std::vector<chart_raster::Point>(1024);
    // Point marks as drawn once, by their look.
    struct Mark {
        TSeriesPointerStyle style;
        std::int32_t horiz, vert;
        TColor pen, fill;
        QImage image;  // premultiplied, the mark's centre on pixel (centreX, centreY)
        std::int32_t centreX, centreY;
    };
    std::vector<Mark> marks;
    const Mark& MarkFor(const TSeriesPointer& pointer, TColor fill) {
        for (const Mark& m : marks) {
            if (m.style == pointer.Style() && m.horiz == pointer.HorizSize() &&
                m.vert == pointer.VertSize() && m.pen == pointer.PenColor() && m.fill == fill) {
                return m;
            }
        }
        if (marks.size() >= 8) marks.erase(marks.begin());
        const std::int32_t h = pointer.HorizSize(), v = pointer.VertSize();
        Mark m{pointer.Style(),
               h,
               v,
               pointer.PenColor(),
               fill,
               QImage(2 * h + 3, 2 * v + 3, QImage::Format_ARGB32_Premultiplied),
               h + 1,
               v + 1};
        m.image.fill(Qt::transparent);
        QPainter painter(&m.image);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(ToQColor(m.pen), 1));
        painter.setBrush(ToQColor(fill));
        const QRectF r(m.centreX + 0.5 - h, m.centreY + 0.5 - v, 2.0 * h, 2.0 * v);
        if (m.style == psCircle) {
            painter.drawEllipse(r);
        } else {
            painter.drawRect(r);
        }
        painter.end();
        marks.push_back(std::move(m));
        return marks.back();
    }
    // The rows of each column that nearer bars have painted.
    std::vector<std::int32_t> coverTop = std::vector<std::int32_t>(1024);
    std::vector<std::int32_t> coverBottom = std::vector<std::int32_t>(1024);
    // The background (colour, gradient or back colour, picture) as last drawn, and what it was
    // drawn from.
    QImage background;
    struct Key {
        std::int32_t width = -1, height = -1, depth = -1;
        TColor color = 0, backColor = 0, start = 0, end = 0;
        bool gradient = false;
        TGradientDirection direction = gdTopBottom;
        qint64 image = 0;
        bool operator==(const Key&) const = default;
    } key;
};

// --- axes, gradient, series -------------------------------------------------------------------

void TChartAxis::SetMinimum(double value) {
    minimum_ = value;
    chart_->Invalidate();
}

void TChartAxis::SetMaximum(double value) {
    maximum_ = value;
    chart_->Invalidate();
}

void TChartAxis::SetAutomatic(bool on) {
    automatic_ = on;
    chart_->Invalidate();
}

void TChartGradient::SetVisible(bool on) {
    visible_ = on;
    chart_->Invalidate();
}

void TChartGradient::SetStartColor(TColor color) {
    start_ = color;
    chart_->Invalidate();
}

void TChartGradient::SetEndColor(TColor color) {
    end_ = color;
    chart_->Invalidate();
}

void TChartGradient::SetDirection(TGradientDirection direction) {
    direction_ = direction;
    chart_->Invalidate();
}

TChartSeries::TChartSeries(TChart* chart) : chart_(chart) {
    values_.reserve(kReservedPoints);
    labels_.reserve(kReservedPoints);
}

TChartSeries::~TChartSeries() = default;

void TChartSeries::Changed() {
    chart_->Invalidate();
}

void TChartSeries::SetSeriesColor(TColor color) {
    color_ = color;
    Changed();
}

void TChartSeries::SetColorEachPoint(bool on) {
    colorEachPoint_ = on;
    Changed();
}

void TChartSeries::SetActive(bool on) {
    active_ = on;
    Changed();
}

void TChartSeries::Clear() {
    values_.clear();
    labels_.clear();
    Changed();
}

std::int32_t TChartSeries::AddXY(double x, double y, std::string_view label, TColor color) {
    values_.push_back(TChartValue{x, y, color});
    labels_.emplace_back(label);
    Changed();
    return Count() - 1;
}

TColor TChartSeries::ValueColor(std::int32_t index) const {
    const TColor c = values_[index].Color;
    return c == clSeriesColor ? color_ : c;
}

void TBarSeries::SetBarStyle(TBarStyle style) {
    barStyle_ = style;
    Changed();
}

void TBarSeries::SetBarWidthPercent(std::int32_t percent) {
    barWidthPercent_ = std::clamp(percent, 1, 100);
    Changed();
}

void TBarSeries::SetBarPenVisible(bool on) {
    barPenVisible_ = on;
    Changed();
}

void TSeriesPointer::Changed() {
    series_->ParentChart()->Invalidate();
}

void TSeriesPointer::SetStyle(TSeriesPointerStyle style) {
    style_ = style;
    Changed();
}

void TSeriesPointer::SetHorizSize(std::int32_t size) {
    horizSize_ = std::max(size, 0);
    Changed();
}

void TSeriesPointer::SetVertSize(std::int32_t size) {
    vertSize_ = std::max(size, 0);
    Changed();
}

void TSeriesPointer::SetPenColor(TColor color) {
    penColor_ = color;
    Changed();
}

void TSeriesPointer::SetBrushColor(TColor color) {
    brushColor_ = color;
    Changed();
}

void TSeriesPointer::SetDraw3D(bool on) {
    draw3D_ = on;
    Changed();
}

// --- the chart --------------------------------------------------------------------------------

TChart::TChart(QWidget* parent) : painting_(std::make_unique<Painting>()) {
    if (parent) {
        painting_->widget = new TChartWidget(this, parent);
        painting_->widget->show();
    }
}

TChart::~TChart() {
    delete painting_->widget.data();
}

void TChart::SetName(const std::string& name) {
    name_ = name;
    if (painting_->widget) painting_->widget->setObjectName(QString::fromStdString(name));
}

void TChart::SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                       std::int32_t height) {
    left_ = left;
    top_ = top;
    width_ = std::max(width, 0);
    height_ = std::max(height, 0);
    if (painting_->widget) painting_->widget->setGeometry(left_, top_, width_, height_);
    Invalidate();
}

void TChart::SetChart3DPercent(std::int32_t percent) {
    chart3DPercent_ = std::clamp(percent, 0, 100);
    Invalidate();
}

void TChart::SetView3D(bool on) {
    view3D_ = on;
    Invalidate();
}

void TChart::SetColor(TColor color) {
    color_ = color;
    Invalidate();
}

void TChart::SetBackColor(TColor color) {
    backColor_ = color;
    Invalidate();
}

void TChart::SetBackImage(const QImage& image) {
    painting_->backImage = image;
    Invalidate();
}

bool TChart::LoadBackImage(const std::string& fileName) {
    QImage image;
    if (!image.load(QString::fromStdString(fileName))) return false;
    SetBackImage(image);
    return true;
}

void TChart::ClearBackImage() {
    SetBackImage(QImage());
}

bool TChart::HasBackImage() const {
    return !painting_->backImage.isNull();
}

const QImage& TChart::BackImage() const {
    return painting_->backImage;
}

template <typename S>
S* TChart::Add() {
    series_.push_back(std::make_unique<S>(this));
    Invalidate();
    return static_cast<S*>(series_.back().get());
}

TBarSeries* TChart::AddBarSeries() {
    return Add<TBarSeries>();
}
TFastLineSeries* TChart::AddFastLineSeries() {
    return Add<TFastLineSeries>();
}
TPointSeries* TChart::AddPointSeries() {
    return Add<TPointSeries>();
}

QWidget* TChart::Widget() const {
    return painting_->widget.data();
}

void TChart::Invalidate() {
    if (painting_->widget && !painting_->updatePending) {
        painting_->updatePending = true;
        painting_->widget->update();
    }
}

std::int32_t TChart::Depth3D() const {
    if (!view3D_) return 0;
    const double side = std::min(width_, height_);
    return static_cast<std::int32_t>(std::nearbyint(side * chart3DPercent_ / 100.0));
}

void TChart::AxisRange(const TChartAxis& axis, bool horizontal, double& low, double& high) const {
    low = axis.Minimum();
    high = axis.Maximum();
    if (!axis.Automatic()) return;
    bool any = false;
    for (const auto& s : series_) {
        if (!s->Active()) continue;
        for (const TChartValue& v : s->values_) {
            const double value = horizontal ? v.X : v.Y;
            if (!any) {
                low = high = value;
                any = true;
            } else {
                low = std::min(low, value);
                high = std::max(high, value);
            }
        }
    }
}

// Values map onto pixel centres of the front plane: the axis minimum onto its first column
// (last row), the maximum onto its last column (first row).
double TChart::CalcXPos(double x) const {
    double low, high;
    AxisRange(bottomAxis_, true, low, high);
    const double span = std::max(width_ - Depth3D() - 1, 0);
    if (high == low) return 0;
    return (x - low) / (high - low) * span;
}

double TChart::CalcYPos(double y) const {
    double low, high;
    AxisRange(leftAxis_, false, low, high);
    const std::int32_t depth = Depth3D();
    const double bottom = height_ - 1;
    const double span = std::max(height_ - 1 - depth, 0);
    if (high == low) return bottom;
    return bottom - (y - low) / (high - low) * span;
}

namespace {

struct Mapping {
    double xLow, xScale, yLow, yScale, bottom;
    double X(double x) const { return (x - xLow) * xScale; }
    double Y(double y) const { return bottom - (y - yLow) * yScale; }
};

using chart_raster::Point;

std::uint32_t ToRgb(TColor c) {
    return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF);
}

// The colour moved percent of the way towards white.
std::uint32_t LitRgb(TColor c, std::uint32_t percent) {
    const auto lit = [percent](std::uint32_t v) { return v + (255 - v) * percent / 100; };
    return (lit(c & 0xFF) << 16) | (lit((c >> 8) & 0xFF) << 8) | lit((c >> 16) & 0xFF);
}

std::uint32_t ShadedRgb(TColor c, std::uint32_t percent) {
    const std::uint32_t r = (c & 0xFF) * percent / 100;
    const std::uint32_t g = ((c >> 8) & 0xFF) * percent / 100;
    const std::uint32_t b = ((c >> 16) & 0xFF) * percent / 100;
    return (r << 16) | (g << 8) | b;
}

// The convex hull of up to 5 points (monotone chain), corners in order; returns their count.
int ConvexHull(const Point* in, int n, Point* out) {
    Point p[5];
    std::copy(in, in + n, p);
    for (int i = 1; i < n; ++i) {
        for (int j = i;
             j > 0 && (p[j].x < p[j - 1].x || (p[j].x == p[j - 1].x && p[j].y < p[j - 1].y)); --j) {
            std::swap(p[j], p[j - 1]);
        }
    }
    const auto cross = [](const Point& o, const Point& a, const Point& b) {
        return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
    };
    Point h[10];
    int k = 0;
    for (int i = 0; i < n; ++i) {
        while (k >= 2 && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    for (int i = n - 2, lower = k + 1; i >= 0; --i) {
        while (k >= lower && cross(h[k - 2], h[k - 1], p[i]) <= 0) --k;
        h[k++] = p[i];
    }
    const int count = std::min(k - 1, 6);
    std::copy(h, h + count, out);
    return count;
}

// One bar as a solid of the given depth, seen from the front, the right and above: the side
// and the top in darker shades, the front in the bar's colour. The bar covers the rows from
// its upper end to its lower end inclusive. Bars are drawn nearest first (Frame::Solid).
void DrawBar(chart_raster::Frame& f, TBarStyle style, double left, double right, double zero,
             double value, double depth, TColor color, std::int32_t* coverTop,
             std::int32_t* coverBottom) {
    const double top = std::min(zero, value);
    const double bottom = std::max(zero, value) + 1;
    chart_raster::Frame::SolidFaces faces;
    // Lit from the front left: the front a little lighter than the bar's colour, the right side
    // in it, the top darker. Narrow bars show mostly their sides, so the sides keep the colour.
    faces.leftRgb = depth > 0 ? LitRgb(color, 30) : ToRgb(color);
    faces.rightRgb = ToRgb(color);
    faces.lidRgb = ShadedRgb(color, 78);
    const double d = depth;

    if (style == bsRectangle) {
        // The front, the right side beyond x = right, and the top face as the lid.
        const Point hull[6] = {{left, bottom},       {right, bottom},     {right + d, bottom - d},
                               {right + d, top - d}, {left + d, top - d}, {left, top}};
        const Point lid[4] = {{left, top}, {left + d, top - d}, {right + d, top - d}, {right, top}};
        faces.hull = hull;
        faces.hullCount = 6;
        faces.split[0] = {right, bottom};
        faces.split[1] = {right, top};
        if (d > 0) {
            faces.lid = lid;
            faces.lidCount = 4;
        }
        f.Solid(faces, coverTop, coverBottom);
        return;
    }

    // A pyramid: its base plate on one end of the bar, its tip over the centre of the base. The
    // front and the right side are split along the edge they share; when the tip points down
    // the base plate is the top of the solid.
    const bool baseBelow = style == bsPyramid;
    const double baseY = baseBelow ? bottom : top;
    const double tipY = baseBelow ? top : bottom;
    const Point fl{left, baseY}, fr{right, baseY};
    const Point br{right + d, baseY - d}, bl{left + d, baseY - d};
    // The tip stands half the depth back, on a whole pixel so that columns meet it.
    const double half = std::floor(d / 2);
    const Point tip{(left + right) / 2 + half, tipY - half};
    const bool tipDown = tipY >= baseY;
    const Point corners[5] = {fl, fr, br, bl, tip};
    Point hull[6];
    const Point plate[4] = {fl, fr, br, bl};
    faces.hull = hull;
    faces.hullCount = ConvexHull(corners, 5, hull);
    faces.split[0] = fr;
    faces.split[1] = tip;
    if (tipDown && d > 0) {
        faces.lid = plate;
        faces.lidCount = 4;
    }
    f.Solid(faces, coverTop, coverBottom);
}

}  // namespace

void TChart::Draw(QPainter& p) const {
    if (width_ <= 0 || height_ <= 0) return;
    const std::int32_t depth = Depth3D();
    Painting& cache = *painting_;

    // The background changes seldom: it is drawn once and kept.
    const Painting::Key key{width_,
                            height_,
                            depth,
                            color_,
                            backColor_,
                            gradient_.StartColor(),
                            gradient_.EndColor(),
                            gradient_.Visible(),
                            gradient_.Direction(),
                            cache.backImage.cacheKey()};
    if (!(key == cache.key) || cache.background.isNull()) {
        cache.background = QImage(width_, height_, QImage::Format_RGB32);
        cache.frame = QImage(width_, height_, QImage::Format_RGB32);
        QPainter bp(&cache.background);
        bp.fillRect(QRect(0, 0, width_, height_), ToQColor(color_));
        if (gradient_.Visible()) {
            QPointF from, to;
            switch (gradient_.Direction()) {
                case gdTopBottom:
                    from = {0, 0}, to = {0, double(height_)};
                    break;
                case gdBottomTop:
                    from = {0, double(height_)}, to = {0, 0};
                    break;
                case gdLeftRight:
                    from = {0, 0}, to = {double(width_), 0};
                    break;
                case gdRightLeft:
                    from = {double(width_), 0}, to = {0, 0};
                    break;
            }
            QLinearGradient g(from, to);
            g.setColorAt(0, ToQColor(gradient_.StartColor()));
            g.setColorAt(1, ToQColor(gradient_.EndColor()));
            bp.fillRect(QRect(0, 0, width_, height_), g);
        } else {
            bp.fillRect(QRect(0, depth, width_ - depth, height_ - depth), ToQColor(backColor_));
        }
        if (!cache.backImage.isNull()) {
            bp.setRenderHint(QPainter::SmoothPixmapTransform);
            bp.drawImage(QRect(0, 0, width_, height_), cache.backImage);
        }
        cache.key = key;
    }

    // Each redraw starts from the background in a frame of its own, drawn there in one pass.
    QImage& frame = cache.frame;
    const auto rowBytes = static_cast<std::size_t>(width_) * 4;
    for (std::int32_t y = 0; y < height_; ++y) {
        std::memcpy(frame.scanLine(y), cache.background.constScanLine(y), rowBytes);
    }
    chart_raster::Frame f(reinterpret_cast<std::uint32_t*>(frame.bits()),
                          static_cast<std::int32_t>(frame.bytesPerLine() / 4), width_, height_);

    double xl, xh, yl, yh;
    AxisRange(bottomAxis_, true, xl, xh);
    AxisRange(leftAxis_, false, yl, yh);
    const double xspan = std::max(width_ - depth - 1, 0);
    const double yspan = std::max(height_ - 1 - depth, 0);
    const Mapping m{xl, xh == xl ? 0 : xspan / (xh - xl), yl, yh == yl ? 0 : yspan / (yh - yl),
                    double(height_ - 1)};

    // Bars, nearest first: the series added first, and in each series the last point (the
    // rightmost, points being added from left to right), so that each pixel is painted once.
    cache.coverTop.assign(static_cast<std::size_t>(width_), 1);  // nothing painted yet
    cache.coverBottom.assign(static_cast<std::size_t>(width_), 0);
    for (const auto& s : series_) {
        const auto* bars = dynamic_cast<const TBarSeries*>(s.get());
        if (!bars || !bars->Active() || bars->Count() == 0) continue;
        const double room = (xspan + 1) / bars->Count();
        // Bars stand on whole pixels, so that evenly spaced bars look even.
        const auto width = std::max<std::int32_t>(
            1, static_cast<std::int32_t>(std::lround(room * bars->BarWidthPercent() / 100.0)));
        const std::int32_t halfWidth = width / 2;  // whole pixels left of the point
        const double zero = m.Y(0);
        for (std::int32_t i = bars->Count() - 1; i >= 0; --i) {
            const TChartValue& v = bars->Value(i);
            const double left = std::round(m.X(v.X)) - halfWidth;
            DrawBar(f, bars->BarStyle(), left, left + width, zero, m.Y(v.Y), depth,
                    bars->ValueColor(i), cache.coverTop.data(), cache.coverBottom.data());
        }
    }

    // Lines through pixel centres, so that level runs stay one pixel thick.
    for (const auto& s : series_) {
        const auto* line = dynamic_cast<const TFastLineSeries*>(s.get());
        if (!line || !line->Active() || line->Count() < 1) continue;
        auto& points = cache.points;
        points.resize(static_cast<std::size_t>(line->Count()));
        for (std::int32_t i = 0; i < line->Count(); ++i) {
            points[i] = Point{m.X(line->XValue(i)) + 0.5, m.Y(line->YValue(i)) + 0.5};
        }
        f.Polyline(points.data(), line->Count(), ToRgb(line->SeriesColor()));
    }

    // Points, over everything: each mark drawn once into a small picture, then copied to
    // every point.
    for (const auto& s : series_) {
        const auto* points = dynamic_cast<const TPointSeries*>(s.get());
        if (!points || !points->Active()) continue;
        const TSeriesPointer& ptr = points->Pointer();
        for (std::int32_t i = 0; i < points->Count(); ++i) {
            const TColor fill =
                ptr.BrushColor() == clSeriesColor ? points->ValueColor(i) : ptr.BrushColor();
            const Painting::Mark& mark = cache.MarkFor(ptr, fill);
            const auto x = static_cast<std::int32_t>(
                std::lround(std::clamp(m.X(points->XValue(i)), -1e6, 1e6)));
            const auto y = static_cast<std::int32_t>(
                std::lround(std::clamp(m.Y(points->YValue(i)), -1e6, 1e6)));
            f.Copy(reinterpret_cast<const std::uint32_t*>(mark.image.constBits()),
                   static_cast<std::int32_t>(mark.image.bytesPerLine() / 4), mark.image.width(),
                   mark.image.height(), x - mark.centreX, y - mark.centreY);
        }
    }

    p.drawImage(0, 0, frame);
}

QImage TChart::Render() const {
    QImage image(std::max(width_, 1), std::max(height_, 1), QImage::Format_RGB32);
    image.fill(Qt::black);
    QPainter p(&image);
    Draw(p);
    return image;
}

void TChartWidget::paintEvent(QPaintEvent*) {
    chart_->painting_->updatePending = false;
    QPainter p(this);
    chart_->Draw(p);
}
