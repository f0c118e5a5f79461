// The chart pack: a chart with a left and a bottom axis, drawn with QPainter, holding bar, fast
// line and point series. The charts it draws have no title, legend, visible axes, zoom, bevel,
// walls or margins: the plot fills the whole chart, and points are not clipped to it.
//
// A chart keeps its state without a widget, so the logic and the tests can use it alone; made on
// a parent widget it shows itself there and repaints after every change. Colours are Windows
// colour values, 0x00BBGGRR (red in the lowest byte).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class QImage;
class QPainter;
class QWidget;

using TColor = std::uint32_t;

// The colour to add a point in when it takes its series' own colour.
constexpr TColor clSeriesColor = 0x20000000;

class TChart;
class TChartWidget;

class TChartAxis {
  public:
    double Minimum() const { return minimum_; }
    double Maximum() const { return maximum_; }
    void SetMinimum(double value);
    void SetMaximum(double value);
    // An automatic axis spans the values of the chart's points (its Minimum and Maximum while
    // there are none); a fixed one spans Minimum to Maximum.
    bool Automatic() const { return automatic_; }
    void SetAutomatic(bool on);

  private:
    friend class TChart;
    explicit TChartAxis(TChart* chart) : chart_(chart) {}
    TChart* chart_;
    double minimum_ = 0;
    double maximum_ = 0;
    bool automatic_ = true;
};

enum TGradientDirection { gdTopBottom, gdBottomTop, gdLeftRight, gdRightLeft };

// The chart's background gradient, from StartColor at the side the direction starts from.
class TChartGradient {
  public:
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    TColor StartColor() const { return start_; }
    void SetStartColor(TColor color);
    TColor EndColor() const { return end_; }
    void SetEndColor(TColor color);
    TGradientDirection Direction() const { return direction_; }
    void SetDirection(TGradientDirection direction);

  private:
    friend class TChart;
    explicit TChartGradient(TChart* chart) : chart_(chart) {}
    TChart* chart_;
    bool visible_ = false;
    TColor start_ = 0xFFFFFF;
    TColor end_ = 0xFFFF00;
    TGradientDirection direction_ = gdTopBottom;
};

struct TChartValue {
    double X = 0;
    double Y = 0;
    TColor Color = clSeriesColor;
};

class TChartSeries {
  public:
    virtual ~TChartSeries();
    TChartSeries(const TChartSeries&) = delete;
    TChartSeries& operator=(const TChartSeries&) = delete;

    TChart* ParentChart() const { return chart_; }
    const std::string& Name() const { return name_; }
    void SetName(const std::string& name) { name_ = name; }

    TColor SeriesColor() const { return color_; }
    void SetSeriesColor(TColor color);
    // Each point may carry its own colour; points added in clSeriesColor take the series'.
    bool ColorEachPoint() const { return colorEachPoint_; }
    void SetColorEachPoint(bool on);
    bool Active() const { return active_; }
    void SetActive(bool on);

    // Removes every point; the room they took stays for the next ones.
    void Clear();
    // Adds a point and returns its index. Labels are kept but not drawn.
    std::int32_t AddXY(double x, double y, std::string_view label = {},
                       TColor color = clSeriesColor);
    std::int32_t Count() const { return static_cast<std::int32_t>(values_.size()); }
    const TChartValue& Value(std::int32_t index) const { return values_[index]; }
    double XValue(std::int32_t index) const { return values_[index].X; }
    double YValue(std::int32_t index) const { return values_[index].Y; }
    const std::string& Label(std::int32_t index) const { return labels_[index]; }
    // The colour point index is drawn in.
    TColor ValueColor(std::int32_t index) const;
    // The points a series keeps room for without allocating.
    std::size_t Capacity() const { return values_.capacity(); }

  protected:
    explicit TChartSeries(TChart* chart);
    void Changed();

  private:
    friend class TChart;
    TChart* chart_;
    std::string name_;
    TColor color_ = 0x0000FF;
    bool colorEachPoint_ = false;
    bool active_ = true;
    std::vector<TChartValue> values_;
    std::vector<std::string> labels_;
};

enum TBarStyle { bsRectangle, bsPyramid, bsInvPyramid };

// Bars from the zero line to each point's value, standing on whole pixels, added from left to
// right. A pyramid has its base on the side of the bar's lower end on screen and its tip at the
// upper end; an inverted pyramid the other way. In a 3D chart the bars are solids as deep as the
// chart's depth, seen from the front, the right and above, their tips half the depth back.
class TBarSeries : public TChartSeries {
  public:
    explicit TBarSeries(TChart* chart) : TChartSeries(chart) {}
    TBarStyle BarStyle() const { return barStyle_; }
    void SetBarStyle(TBarStyle style);
    // Width of a bar as a percentage of the room one point has; at least one pixel.
    std::int32_t BarWidthPercent() const { return barWidthPercent_; }
    void SetBarWidthPercent(std::int32_t percent);
    // The outline of the bars. Bars are drawn without one; the setting is kept for the forms.
    bool BarPenVisible() const { return barPenVisible_; }
    void SetBarPenVisible(bool on);

  private:
    TBarStyle barStyle_ = bsRectangle;
    std::int32_t barWidthPercent_ = 70;
    bool barPenVisible_ = true;
};

// A polyline through the points in the order they were added, in the series colour.
class TFastLineSeries : public TChartSeries {
  public:
    explicit TFastLineSeries(TChart* chart) : TChartSeries(chart) {}
    std::int32_t LineWidth() const { return lineWidth_; }
    void SetLineWidth(std::int32_t width);

  private:
    std::int32_t lineWidth_ = 1;
};

enum TSeriesPointerStyle { psRectangle, psCircle };

// The mark a point series draws at each point: half its width and height in pixels, outline and
// fill colours.
class TSeriesPointer {
  public:
    TSeriesPointerStyle Style() const { return style_; }
    void SetStyle(TSeriesPointerStyle style);
    std::int32_t HorizSize() const { return horizSize_; }
    void SetHorizSize(std::int32_t size);
    std::int32_t VertSize() const { return vertSize_; }
    void SetVertSize(std::int32_t size);
    TColor PenColor() const { return penColor_; }
    void SetPenColor(TColor color);
    // The fill; clSeriesColor fills with the point's colour.
    TColor BrushColor() const { return brushColor_; }
    void SetBrushColor(TColor color);
    bool Draw3D() const { return draw3D_; }
    void SetDraw3D(bool on);

  private:
    friend class TPointSeries;
    explicit TSeriesPointer(TChartSeries* series) : series_(series) {}
    void Changed();
    TChartSeries* series_;
    TSeriesPointerStyle style_ = psRectangle;
    std::int32_t horizSize_ = 4;
    std::int32_t vertSize_ = 4;
    TColor penColor_ = 0x000000;
    TColor brushColor_ = clSeriesColor;
    bool draw3D_ = true;
};

class TPointSeries : public TChartSeries {
  public:
    explicit TPointSeries(TChart* chart) : TChartSeries(chart), pointer_(this) {}
    TSeriesPointer& Pointer() { return pointer_; }
    const TSeriesPointer& Pointer() const { return pointer_; }

  private:
    TSeriesPointer pointer_;
};

class TChart {
  public:
    // Without a parent the chart keeps its state and draws only where told to (Draw).
    explicit TChart(QWidget* parent = nullptr);
    ~TChart();
    TChart(const TChart&) = delete;
    TChart& operator=(const TChart&) = delete;

    const std::string& Name() const { return name_; }
    void SetName(const std::string& name);

    std::int32_t Left() const { return left_; }
    std::int32_t Top() const { return top_; }
    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width, std::int32_t height);

    TChartAxis& LeftAxis() { return leftAxis_; }
    TChartAxis& BottomAxis() { return bottomAxis_; }
    const TChartAxis& LeftAxis() const { return leftAxis_; }
    const TChartAxis& BottomAxis() const { return bottomAxis_; }

    // Depth of the 3D view as a percentage of the chart's smaller side.
    std::int32_t Chart3DPercent() const { return chart3DPercent_; }
    void SetChart3DPercent(std::int32_t percent);
    bool View3D() const { return view3D_; }
    void SetView3D(bool on);

    // The chart's own colour, under everything; the back colour fills the plot when no gradient
    // is shown.
    TColor Color() const { return color_; }
    void SetColor(TColor color);
    TColor BackColor() const { return backColor_; }
    void SetBackColor(TColor color);
    TChartGradient& Gradient() { return gradient_; }
    const TChartGradient& Gradient() const { return gradient_; }

    // A picture stretched over the whole chart, above the gradient and below the series.
    void SetBackImage(const QImage& image);
    // Loads the picture from a file (GIF, JPEG, BMP, ICO or PNG); false, and the picture kept,
    // when the file cannot be read.
    bool LoadBackImage(const std::string& fileName);
    void ClearBackImage();
    bool HasBackImage() const;
    const QImage& BackImage() const;

    // Series, owned by the chart, in the order they were added.
    TBarSeries* AddBarSeries();
    TFastLineSeries* AddFastLineSeries();
    TPointSeries* AddPointSeries();
    std::int32_t SeriesCount() const { return static_cast<std::int32_t>(series_.size()); }
    TChartSeries* Series(std::int32_t index) const { return series_[index].get(); }

    // Depth of the 3D view in pixels (0 when the view is flat).
    std::int32_t Depth3D() const;
    // Where a value is drawn on the front plane, in chart pixels.
    double CalcXPos(double x) const;
    double CalcYPos(double y) const;

    // Draws the whole chart with its top-left corner at the painter's origin: the background,
    // the bars (of the series added first nearest the viewer), then the lines, then the
    // points. Each redraw is drawn whole into a frame of the chart's own, then copied.
    void Draw(QPainter& painter) const;
    // The chart drawn into a new image of its size.
    QImage Render() const;

    // The widget that shows the chart, or none.
    QWidget* Widget() const;
    // Asks the widget to paint again; called by every change.
    void Invalidate();

    // The pointer moved over the chart's widget, at (X, Y) in chart pixels.
    std::function<void(std::int32_t X, std::int32_t Y)> OnMouseMove;

  private:
    friend class TChartWidget;
    void AxisRange(const TChartAxis& axis, bool horizontal, double& low, double& high) const;
    template <typename S>
    S* Add();

    struct Painting;
    std::unique_ptr<Painting> painting_;
    std::string name_;
    std::int32_t left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    TChartAxis leftAxis_{this};
    TChartAxis bottomAxis_{this};
    std::int32_t chart3DPercent_ = 15;
    bool view3D_ = true;
    TColor color_ = 0xFFFFFF;
    TColor backColor_ = 0xFFFFFF;
    TChartGradient gradient_{this};
    std::vector<std::unique_ptr<TChartSeries>> series_;
};
