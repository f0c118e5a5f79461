/*
 * Holds the state and the tree of menu items and reports changes through OnChange. The setters
 * ignore an unchanged value and store a new one before they notify, so a handler reads the new
 * state and may set the same value again without a loop.
 */
#include "platform/vcl/Menus.h"

#include <algorithm>

TMenuItem::~TMenuItem() {
    // Remove also notifies the parent; the item's own submenu items are only detached, not
    // deleted.
    if (parent_ != nullptr) parent_->Remove(this);
    for (TMenuItem* item : items_) item->parent_ = nullptr;
}

void TMenuItem::Notify(TMenuChangeKind kind) {
    if (OnChange) OnChange(*this, kind);
}

void TMenuItem::SetCaption(const std::string& caption) {
    if (caption == caption_) return;
    caption_ = caption;
    Notify(TMenuChangeKind::Caption);
}

void TMenuItem::SetChecked(bool on) {
    if (on == checked_) return;
    checked_ = on;
    Notify(TMenuChangeKind::Checked);
}

void TMenuItem::SetEnabled(bool on) {
    if (on == enabled_) return;
    enabled_ = on;
    Notify(TMenuChangeKind::Enabled);
}

void TMenuItem::SetVisible(bool on) {
    if (on == visible_) return;
    visible_ = on;
    Notify(TMenuChangeKind::Visible);
}

void TMenuItem::SetImageIndex(std::int32_t index) {
    if (index == imageIndex_) return;
    imageIndex_ = index;
    Notify(TMenuChangeKind::ImageIndex);
}

void TMenuItem::Add(TMenuItem* item) {
    if (item == nullptr || item == this) return;
    // Leaving the old parent first keeps an item in one list, once. Adding it again to the same
    // parent moves it to the end and notifies twice.
    if (item->parent_ != nullptr) item->parent_->Remove(item);
    item->parent_ = this;
    items_.push_back(item);
    Notify(TMenuChangeKind::Items);
}

void TMenuItem::Remove(TMenuItem* item) {
    auto it = std::find(items_.begin(), items_.end(), item);
    if (it == items_.end()) return;
    items_.erase(it);
    item->parent_ = nullptr;
    Notify(TMenuChangeKind::Items);
}

void TMenuItem::Click() {
    if (!enabled_) return;
    if (OnClick) OnClick(this);
}
