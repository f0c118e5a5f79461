// The data side of menu items: caption, check mark, enabled and visible state, tag, picture index
// and click event, with a change notice. The window binds each item to its menu action; the
// logic only reads and writes the data here. A submenu holds its items without owning them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// What changed, for the widget that shows the item.
enum class TMenuChangeKind { Caption, Checked, Enabled, Visible, ImageIndex, Items };

class TMenuItem {
  public:
    TMenuItem() = default;
    explicit TMenuItem(std::string caption) : caption_(std::move(caption)) {}
    TMenuItem(const TMenuItem&) = delete;
    TMenuItem& operator=(const TMenuItem&) = delete;
    ~TMenuItem();

    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    void SetChecked(bool on);
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool on);
    bool Visible() const { return visible_; }
    void SetVisible(bool on);
    std::int32_t ImageIndex() const { return imageIndex_; }  // -1: no picture
    void SetImageIndex(std::int32_t index);
    std::int32_t Tag = 0;

    // Submenu items, in menu order.
    void Add(TMenuItem* item);
    void Remove(TMenuItem* item);
    std::int32_t Count() const { return static_cast<std::int32_t>(items_.size()); }
    TMenuItem* Items(std::int32_t index) const { return items_.at(index); }
    TMenuItem* Parent() const { return parent_; }

    // Runs OnClick with this item as the sender, as a user's choice of the item does; a disabled
    // item does nothing.
    void Click();

    std::function<void(TMenuItem* Sender)> OnClick;
    // Told after every change of caption, check mark, state, picture or submenu.
    std::function<void(TMenuItem&, TMenuChangeKind)> OnChange;

  private:
    void Notify(TMenuChangeKind kind);

    std::string caption_;
    bool checked_ = false;
    bool enabled_ = true;
    bool visible_ = true;
    std::int32_t imageIndex_ = -1;
    std::vector<TMenuItem*> items_;
    TMenuItem* parent_ = nullptr;
};
