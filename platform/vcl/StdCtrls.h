// The standard controls: labels, buttons, edit boxes, check boxes, combo boxes and group boxes.
// Setting a property from code does not run the user's events, except where noted (a check box's
// OnClick runs on every change of Checked, as the forms expect).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/vcl/Controls.h"

enum class TAlignment { taLeftJustify, taRightJustify, taCenter };

// A text painted on its parent. With AutoSize (the default) its size follows the text; with
// Transparent the parent shows through, otherwise the label fills its rectangle with Color.
class TLabel : public TControl {
  public:
    explicit TLabel(QWidget* widget = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Transparent() const { return transparent_; }
    void SetTransparent(bool on);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool on);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);

    void Paint(QPainter* painter) override;

  protected:
    void Bound() override;
    void ApplyFont() override;

  private:
    void AdjustSize();
    std::string caption_;
    bool transparent_ = false;
    bool autoSize_ = true;
    TAlignment alignment_ = TAlignment::taLeftJustify;
};

class TButton : public TControl {
  public:
    explicit TButton(QWidget* widget = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    // The result a modal form takes when the button is pressed (mrOk, ...); 0 for none.
    std::int32_t ModalResult() const { return modalResult_; }
    void SetModalResult(std::int32_t r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool on);

  protected:
    void Bound() override;

  private:
    std::string caption_;
    std::int32_t modalResult_ = 0;
    bool default_ = false;
};

// A button with a glyph; the glyph is the widget's icon.
class TBitBtn : public TButton {
  public:
    using TButton::TButton;
};

class TEdit : public TControl {
  public:
    explicit TEdit(QWidget* widget = nullptr);
    const std::string& Text() const { return text_; }
    void SetText(const std::string& text);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool on);
    // After every change of the text, by the user or by code.
    TNotifyEvent OnChange;

  protected:
    void Bound() override;

  private:
    std::string text_;
    bool readOnly_ = false;
};

class TCheckBox : public TControl {
  public:
    explicit TCheckBox(QWidget* widget = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);
    bool Checked() const { return checked_; }
    // Runs OnClick when the state changes.
    void SetChecked(bool on);

  protected:
    void Bound() override;

  private:
    std::string caption_;
    bool checked_ = false;
};

// A drop-down list: the user picks an item and cannot type.
class TComboBox : public TControl {
  public:
    explicit TComboBox(QWidget* widget = nullptr);
    const std::vector<std::string>& Items() const { return items_; }
    void SetItems(const std::vector<std::string>& items);
    void AddItem(const std::string& item);
    void Clear();
    // -1: nothing chosen.
    std::int32_t ItemIndex() const { return itemIndex_; }
    void SetItemIndex(std::int32_t index);
    // The chosen item's text, or empty.
    std::string Text() const;
    // After the user chose another item.
    TNotifyEvent OnChange;

  protected:
    void Bound() override;

  private:
    void Push();
    std::vector<std::string> items_;
    std::int32_t itemIndex_ = -1;
};

class TGroupBox : public TControl {
  public:
    explicit TGroupBox(QWidget* widget = nullptr);
    const std::string& Caption() const { return caption_; }
    void SetCaption(const std::string& caption);

  protected:
    void Bound() override;

  private:
    std::string caption_;
};
