#include "platform/chart/Chart.h"

#include <QImage>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPointer>
#include <QWidget>

#include <algorithm>
#include <cmath>

namespace {

// Room every series keeps for its points, so that clearing and refilling allocates nothing.
constexpr std::size_t kReservedPoints = 1024;

QColor ToQColor(TColor c) {
    return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

QColor Shaded(TColor c, int percent) {
    return QColor((c & 0xFF) * percent / 100, ((c >> 8) & 0xFF) * percent / 100,
                  ((c >> 16) & 0xFF) * percent / 100);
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

void TFastLineSeries::SetLineWidth(std::int32_t width) {
    lineWidth_ = std::max(width, 1);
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

QPointF Centre(double x, double y) {
    return QPointF(x + 0.5, y + 0.5);
}

// One bar as a solid of the given depth. The faces seen from the front, the right and above:
// the side and the top in darker shades, the front in the bar's colour.
void DrawBar(QPainter& p, TBarStyle style, double left, double right, double zero, double value,
             double depth, TColor color, bool outline) {
    const double top = std::min(zero, value);
    const double bottom = std::max(zero, value) + 1;  // the bar covers its last row
    const QColor front = ToQColor(color);
    const QColor side = Shaded(color, 62);
    const QColor lid = Shaded(color, 80);
    p.setPen(outline ? QPen(Qt::black, 0) : QPen(Qt::NoPen));

    if (style == bsRectangle) {
        if (depth > 0) {
            const QPointF right_face[4] = {{right, top},
                                           {right + depth, top - depth},
                                           {right + depth, bottom - depth},
                                           {right, bottom}};
            p.setBrush(side);
            p.drawPolygon(right_face, 4);
            const QPointF top_face[4] = {{left, top},
                                         {left + depth, top - depth},
                                         {right + depth, top - depth},
                                         {right, top}};
            p.setBrush(lid);
            p.drawPolygon(top_face, 4);
        }
        p.setBrush(front);
        p.drawRect(QRectF(left, top, right - left, bottom - top));
        return;
    }

    // A pyramid: its base plate on one end of the bar, its tip over the centre of the base.
    const bool base_below = style == bsPyramid;
    const double base_y = base_below ? bottom : top;
    const double tip_y = base_below ? top : bottom;
    const double half = depth / 2;
    const QPointF fl(left, base_y), fr(right, base_y);
    const QPointF br(right + depth, base_y - depth), bl(left + depth, base_y - depth);
    const QPointF tip((left + right) / 2 + half, tip_y - half);
    if (depth > 0) {
        const QPointF right_face[3] = {fr, br, tip};
        p.setBrush(side);
        p.drawPolygon(right_face, 3);
        if (tip_y >= base_y) {
            // The tip points down: the base plate is the top of the solid.
            const QPointF plate[4] = {fl, fr, br, bl};
            p.setBrush(lid);
            p.drawPolygon(plate, 4);
        }
    }
    const QPointF front_face[3] = {fl, fr, tip};
    p.setBrush(front);
    p.drawPolygon(front_face, 3);
}

}  // namespace

void TChart::Draw(QPainter& p) const {
    if (width_ <= 0 || height_ <= 0) return;
    const std::int32_t depth = Depth3D();

    // The background changes seldom: it is drawn once and kept.
    Painting& cache = *painting_;
    Painting::Key key{width_,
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
        cache.background = QImage(width_, height_, QImage::Format_ARGB32_Premultiplied);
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
    p.drawImage(0, 0, cache.background);

    double xl, xh, yl, yh;
    AxisRange(bottomAxis_, true, xl, xh);
    AxisRange(leftAxis_, false, yl, yh);
    const double xspan = std::max(width_ - depth - 1, 0);
    const double yspan = std::max(height_ - 1 - depth, 0);
    const Mapping m{xl, xh == xl ? 0 : xspan / (xh - xl), yl, yh == yl ? 0 : yspan / (yh - yl),
                    double(height_ - 1)};

    p.save();
    p.setRenderHint(QPainter::Antialiasing);

    // Bars, the series added first nearest the viewer; each series left to right.
    for (auto it = series_.rbegin(); it != series_.rend(); ++it) {
        const auto* bars = dynamic_cast<const TBarSeries*>(it->get());
        if (!bars || !bars->Active() || bars->Count() == 0) continue;
        const double room = (xspan + 1) / bars->Count();
        const double width = std::max(1.0, room * bars->BarWidthPercent() / 100.0);
        const double zero = m.Y(0);
        for (std::int32_t i = 0; i < bars->Count(); ++i) {
            const TChartValue& v = bars->Value(i);
            const double centre = m.X(v.X) + 0.5;
            DrawBar(p, bars->BarStyle(), centre - width / 2, centre + width / 2, zero, m.Y(v.Y),
                    depth, bars->ValueColor(i), bars->BarPenVisible());
        }
    }

    // Lines, on pixel centres so that level runs stay one pixel thick.
    for (const auto& s : series_) {
        const auto* line = dynamic_cast<const TFastLineSeries*>(s.get());
        if (!line || !line->Active() || line->Count() < 1) continue;
        p.setPen(QPen(ToQColor(line->SeriesColor()), line->LineWidth(), Qt::SolidLine, Qt::RoundCap,
                      Qt::RoundJoin));
        QPointF previous = Centre(m.X(line->XValue(0)), m.Y(line->YValue(0)));
        if (line->Count() == 1) p.drawPoint(previous);
        for (std::int32_t i = 1; i < line->Count(); ++i) {
            const QPointF next = Centre(m.X(line->XValue(i)), m.Y(line->YValue(i)));
            p.drawLine(previous, next);
            previous = next;
        }
    }

    // Points, over everything.
    for (const auto& s : series_) {
        const auto* points = dynamic_cast<const TPointSeries*>(s.get());
        if (!points || !points->Active()) continue;
        const TSeriesPointer& ptr = points->Pointer();
        const double h = ptr.HorizSize(), v = ptr.VertSize();
        p.setPen(QPen(ToQColor(ptr.PenColor()), 1));
        for (std::int32_t i = 0; i < points->Count(); ++i) {
            const TColor fill =
                ptr.BrushColor() == clSeriesColor ? points->ValueColor(i) : ptr.BrushColor();
            p.setBrush(ToQColor(fill));
            const QPointF c =
                Centre(std::round(m.X(points->XValue(i))), std::round(m.Y(points->YValue(i))));
            const QRectF r(c.x() - h, c.y() - v, 2 * h, 2 * v);
            if (ptr.Style() == psCircle) {
                p.drawEllipse(r);
            } else {
                p.drawRect(r);
            }
        }
    }
    p.restore();
}

QImage TChart::Render() const {
    QImage image(std::max(width_, 1), std::max(height_, 1), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    Draw(p);
    return image;
}

void TChartWidget::paintEvent(QPaintEvent*) {
    chart_->painting_->updatePending = false;
    QPainter p(this);
    chart_->Draw(p);
}
