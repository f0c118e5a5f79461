// Pictures, timers and panels.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/vcl/Controls.h"

// A picture painted at its top-left corner (or stretched, or centred). With Transparent the
// picture's transparent colour lets the parent show through.
class TImage : public TControl {
  public:
    explicit TImage(QWidget* widget = nullptr);
    TPicture* Picture() { return &picture_; }
    const TPicture* Picture() const { return &picture_; }
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    bool Stretch() const { return stretch_; }
    void SetStretch(bool on);
    bool Center() const { return center_; }
    void SetCenter(bool on);
    // The component takes the picture's size whenever the picture changes.
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);

    void Paint(QPainter* painter) override;

  protected:
    void Bound() override;

  private:
    void PictureChanged();
    TPicture picture_;
    bool transparent_ = false;
    bool stretch_ = false;
    bool center_ = false;
    bool autoSize_ = false;
};

struct TTimerClock;

// Runs OnTimer every Interval milliseconds while Enabled, on the window thread, once the
// message loop runs. Without an application object it keeps its settings only.
class TTimer : public TObject {
  public:
    TTimer();
    // Takes Interval and Enabled from a form's timer ("interval", "enabled") and runs its
    // OnTimer signal as well.
    explicit TTimer(QWidget* holder);
    ~TTimer() override;
    TTimer(const TTimer&) = delete;
    TTimer& operator=(const TTimer&) = delete;

    std::uint32_t Interval() const { return interval_; }
    void SetInterval(std::uint32_t ms);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    const std::string& Name() const { return name_; }

    TNotifyEvent OnTimer;
    // Runs the timer's event once, as a tick does.
    void Timer();

  private:
    void Restart();
    std::unique_ptr<TTimerClock> clock_;
    std::string name_;
    std::uint32_t interval_ = 1000;
    bool enabled_ = true;
};

enum class TBevelCut { bvNone, bvLowered, bvRaised };

// A rectangle of Color with an optional bevel and a centred caption.
class TPanel : public TControl {
  public:
    explicit TPanel(QWidget* widget = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    TBevelCut BevelOuter() const { return bevelOuter_; }
    void SetBevelOuter(TBevelCut b);

    void Paint(QPainter* painter) override;

  protected:
    void Bound() override;

  private:
    std::string caption_;
    TBevelCut bevelOuter_ = TBevelCut::bvRaised;
};
