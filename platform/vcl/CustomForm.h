// A form (a window of the program) as a component: its caption, its outer size as the forms give
// it (with the frame of a Windows window: 4 pixels each side and a 30-pixel caption on top; the
// menu bar lies inside the client area), its size limits and its resize event. A size change,
// whether made by code, by new limits or by the user, runs OnResize at once with the new size.
#pragma once

#include <cstdint>
#include <exception>
#include <string>

#include "platform/vcl/Controls.h"

// Shows an error that reached a handler in the standard error box, as the form layer does for an
// error a handler raises and nothing catches; the handler's remaining steps are skipped.
void HandleException(const std::exception& error);

// What a form's close event does with the form: caNone keeps it open, caHide hides it.
enum TCloseAction { caNone, caHide, caFree, caMinimize };

constexpr std::int32_t kFormFrameWidth = 8;    // left and right borders
constexpr std::int32_t kFormFrameHeight = 34;  // caption and top and bottom borders

class TForm : public TControl {
  public:
    TForm();

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The title the window system shows: the caption, or the application's title while this
    // form is the application's main form and minimised.
    void ApplyWindowTitle();
    // The window reports whether it is minimised now.
    void WindowMinimized(bool minimized);

    // Every change of size is kept within the limits; a change of the limits brings the size
    // within them.
    void SetBounds(std::int32_t left, std::int32_t top, std::int32_t width,
                   std::int32_t height) override;
    TSizeConstraints& Constraints() { return constraints_; }
    std::int32_t ClientWidth() const override { return width_ - kFormFrameWidth; }
    std::int32_t ClientHeight() const override { return height_ - kFormFrameHeight; }

    // The pixels per inch the form is shown with.
    std::int32_t PixelsPerInch() const;
    void SetPixelsPerInch(std::int32_t ppi) { pixelsPerInch_ = ppi; }
    bool DoubleBuffered() const { return doubleBuffered_; }
    void SetDoubleBuffered(bool on) { doubleBuffered_ = on; }
    // The form's canvas, for measuring text in the form's font.
    TCanvas& Canvas();

    TNotifyEvent OnResize;

    // The window reports a size the user or the window system gave it (outer size).
    void WindowResized(std::int32_t width, std::int32_t height);

  protected:
    void ApplyBounds() override;
    void ApplyFont() override;
    void Bound() override;
    // Runs OnResize; the form window runs its signal too.
    virtual void Resize();

  private:
    void ApplyConstraints();
    std::string caption_;
    bool minimized_ = false;
    TSizeConstraints constraints_;
    std::int32_t pixelsPerInch_ = 0;
    bool doubleBuffered_ = false;
    TCanvas canvas_;
};
