// Standard controls: label, button, edit box, memo and list box.
#pragma once

#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/ui/Controls.h"

namespace platform {

enum class TTextLayout { tlTop, tlCenter, tlBottom };
enum class TScrollStyle { ssNone, ssHorizontal, ssVertical, ssBoth };

// Static text. With AutoSize (the default) and no word wrap the label takes
// the size of its caption.
class TLabel : public TControl {
public:
    explicit TLabel(TWinControl* parent);
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    TTextLayout Layout() const { return layout_; }
    void SetLayout(TTextLayout l);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool w);
    bool AutoSize() const { return autoSize_; }
    void SetAutoSize(bool a);

private:
    void TextChanged() override;
    void ApplyAlignment();
    TAlignment alignment_ = TAlignment::taLeftJustify;
    TTextLayout layout_ = TTextLayout::tlTop;
    bool wordWrap_ = false;
    bool autoSize_ = true;
};

// A push button. Click() sets the form's modal result (when ModalResult is
// not mrNone) and then fires OnClick. Enter answers the Default button and
// Esc the Cancel button of the form.
class TButton : public TWinControl {
public:
    explicit TButton(TWinControl* parent);
    TModalResult ModalResult() const { return modalResult_; }
    void SetModalResult(TModalResult r) { modalResult_ = r; }
    bool Default() const { return default_; }
    void SetDefault(bool d);
    bool Cancel() const { return cancel_; }
    void SetCancel(bool c) { cancel_ = c; }
    void Click() override;
    // Presses the button as a user's mouse does: the toolkit's own button is
    // clicked and its signal runs Click(). A disabled button does nothing.
    void Press();
    bool WantsDialogKey(uint16_t key) const override { return key == VK_RETURN; }
    bool HandlesKeysItself() const override { return true; }

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override;

private:
    void TextChanged() override;
    TModalResult modalResult_ = TModalResult::mrNone;
    bool default_ = false;
    bool cancel_ = false;
};

// A one-line edit box; Text() is the typed text (UTF-8).
class TEdit : public TWinControl {
public:
    explicit TEdit(TWinControl* parent);
    int MaxLength() const { return maxLength_; }
    void SetMaxLength(int n);  // 0: no limit
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r);
    // The programs keep every text in the ANSI code page.
    bool HoldsAnsiText() const override { return true; }
    bool RefusesTyping() const override { return readOnly_; }
    // Fires on every change of the text, typed or set.
    TNotifyEvent OnChange;

protected:
    void KeyPress(char& key) override;

private:
    void TextChanged() override;
    int maxLength_ = 0;
    bool readOnly_ = false;
    bool updating_ = false;
};

// Multi-line text. Text() joins the lines with CR LF (no line break after the last).
class TMemo : public TWinControl {
public:
    explicit TMemo(TWinControl* parent);
    TStringList Lines() const;
    void SetLines(const TStringList& lines);
    void Clear() { SetText({}); }
    void Append(const std::string& line);
    bool ReadOnly() const { return readOnly_; }
    void SetReadOnly(bool r);
    bool WordWrap() const { return wordWrap_; }
    void SetWordWrap(bool w);
    TScrollStyle ScrollBars() const { return scrollBars_; }
    void SetScrollBars(TScrollStyle s);
    // Where the lines stand between the memo's edges.
    TAlignment Alignment() const { return alignment_; }
    void SetAlignment(TAlignment a);
    bool WantsDialogKey(uint16_t key) const override { return key == VK_RETURN; }
    bool HoldsAnsiText() const override { return true; }
    bool RefusesTyping() const override { return readOnly_; }
    TNotifyEvent OnChange;

protected:
    void KeyPress(char& key) override;

private:
    void TextChanged() override;
    bool readOnly_ = false;
    bool wordWrap_ = true;
    bool updating_ = false;
    TScrollStyle scrollBars_ = TScrollStyle::ssNone;
    TAlignment alignment_ = TAlignment::taLeftJustify;
};

// A list of strings, each with an object pointer that the list does not own.
// Setting ItemIndex from code fires nothing; a user's choice (or ClickItem)
// fires OnClick, a double click (or DblClick) OnDblClick.
class TListBox : public TWinControl {
public:
    explicit TListBox(TWinControl* parent);
    int Count() const { return static_cast<int>(items_.size()); }
    const std::string& Items(int index) const;
    // Replaces the string only; the item keeps its object.
    void SetItem(int index, const std::string& text);
    void* Objects(int index) const;
    void SetObject(int index, void* object);
    int Add(const std::string& text, void* object = nullptr);
    void Insert(int index, const std::string& text, void* object = nullptr);
    void Delete(int index);
    void Clear();
    int IndexOf(const std::string& text) const;

    int ItemIndex() const { return itemIndex_; }
    void SetItemIndex(int index);
    // Selects an item as a mouse click would: ItemIndex, then OnClick.
    void ClickItem(int index);

protected:
    void KeyDown(uint16_t& key, TShiftState shift) override;

private:
    struct Item {
        std::string text;
        void* object = nullptr;
    };
    void CheckIndex(int index) const;
    std::vector<Item> items_;
    int itemIndex_ = -1;
    bool updating_ = false;
};

}  // namespace platform
