// A list of equally sized small pictures, drawn by index (file-type icons, menu pictures).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Graphics.h"

class QWidget;

class TImageList {
  public:
    TImageList() = default;
    // Takes the pictures of a form's image list: its "images" (resource paths, in order),
    // "imageWidth", "imageHeight" and "bkColor".
    explicit TImageList(QWidget* holder);

    std::int32_t Width() const { return width_; }
    std::int32_t Height() const { return height_; }
    void SetSize(std::int32_t width, std::int32_t height);
    // The colour behind the pictures' transparent parts when a picture is taken out of the list.
    TColor BkColor() const { return bkColor_; }
    void SetBkColor(TColor color) { bkColor_ = color; }
    std::int32_t Count() const { return static_cast<std::int32_t>(images_.size()); }
    // Adds a picture, scaled to the list's size; returns its index.
    std::int32_t Add(const TBitmap& bitmap);
    void Clear() { images_.clear(); }
    // The picture at index on the background colour; false for an index outside the list.
    bool GetBitmap(std::int32_t index, TBitmap* bitmap) const;
    // The picture as the list holds it (with its transparent parts), or null.
    const TBitmap* Image(std::int32_t index) const;
    void Draw(TCanvas& canvas, std::int32_t x, std::int32_t y, std::int32_t index) const;

  private:
    std::int32_t width_ = 16, height_ = 16;
    TColor bkColor_ = clNone;
    std::vector<TBitmap> images_;
};
