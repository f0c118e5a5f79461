// The common controls: the progress bar, the track bar and the page control with its pages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

class TProgressBar : public TControl {
  public:
    explicit TProgressBar(QWidget* widget = nullptr);
    std::int32_t Min() const { return min_; }
    std::int32_t Max() const { return max_; }
    void SetMin(std::int32_t v);
    void SetMax(std::int32_t v);
    // Kept within Min to Max.
    std::int32_t Position() const { return position_; }
    void SetPosition(std::int32_t v);
    std::int32_t Step() const { return step_; }
    void SetStep(std::int32_t v) { step_ = v; }
    void StepIt() { SetPosition(position_ + step_); }
    bool Smooth() const { return smooth_; }
    void SetSmooth(bool on) { smooth_ = on; }

  protected:
    void Bound() override;

  private:
    void Push();
    std::int32_t min_ = 0, max_ = 100, position_ = 0, step_ = 10;
    bool smooth_ = false;
};

class TTrackBar : public TControl {
  public:
    explicit TTrackBar(QWidget* widget = nullptr);
    std::int32_t Min() const { return min_; }
    std::int32_t Max() const { return max_; }
    void SetMin(std::int32_t v);
    void SetMax(std::int32_t v);
    std::int32_t Position() const { return position_; }
    void SetPosition(std::int32_t v);
    // After the user moved the thumb.
    TNotifyEvent OnChange;

  protected:
    void Bound() override;

  private:
    void Push();
    std::int32_t min_ = 0, max_ = 10, position_ = 0;
};

class TPageControl;

class TTabSheet : public TControl {
  public:
    explicit TTabSheet(QWidget* widget = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TPageControl* PageControl() const { return pageControl_; }
    // The page's place among the pages, or -1 when it belongs to none.
    std::int32_t PageIndex() const;

  protected:
    void Bound() override;

  private:
    friend class TPageControl;
    std::string caption_;
    TPageControl* pageControl_ = nullptr;
};

class TPageControl : public TControl {
  public:
    explicit TPageControl(QWidget* widget = nullptr);
    // Pages in tab order; the page control does not own them.
    void AddPage(TTabSheet* page);
    std::int32_t PageCount() const { return static_cast<std::int32_t>(pages_.size()); }
    TTabSheet* Pages(std::int32_t index) const {
        return pages_.at(static_cast<std::size_t>(index));
    }
    TTabSheet* ActivePage() const;
    void SetActivePage(TTabSheet* page);
    std::int32_t ActivePageIndex() const { return active_; }
    void SetActivePageIndex(std::int32_t index);
    // After the user chose another page.
    TNotifyEvent OnChange;

  protected:
    void Bound() override;

  private:
    friend class TTabSheet;
    std::vector<TTabSheet*> pages_;
    std::int32_t active_ = -1;
};
