// Controls placed inside rich-text documents. The document model sees only
// the abstract TDocControl (no widget headers); TWidgetDocControl puts a
// platform control behind it.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/rtl/PropStream.h"

namespace platform {

class TBitmap;
class TControl;
class TWinControl;

// A control held by a document item.
class TDocControl {
public:
    virtual ~TDocControl() = default;

    virtual std::string ClassName() const = 0;
    virtual int Left() const = 0;
    virtual int Top() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual void SetLeft(int value) = 0;
    virtual void SetTop(int value) = 0;
    virtual void SetWidth(int value) = 0;
    virtual void SetHeight(int value) = 0;
    // The layout keeps the wanted top here until it places the control.
    virtual intptr_t Tag() const = 0;
    virtual void SetTag(intptr_t value) = 0;
    virtual bool Visible() const = 0;
    virtual void SetVisible(bool value) = 0;
    // The view that shows the document (opaque to the model); nullptr
    // detaches the control.
    virtual void SetParentView(void* view) = 0;
    virtual void* ParentView() const = 0;
    // A windowed control that can take the keyboard focus.
    virtual bool IsWindowed() const = 0;
    virtual bool CanFocus() const = 0;
    virtual void SetFocus() = 0;
    // A new bitmap of the control's size with its image at (0, 0); nullptr
    // when there is nothing to draw.
    virtual std::unique_ptr<TBitmap> DrawImage() const = 0;
    // The published properties that make the control's component image (a
    // property stream); nullptr when the control has none.
    virtual TPropObject* Properties() { return nullptr; }
    // Whether control (a window control, as the toolkit knows it) is the
    // one behind this document control.
    virtual bool Wraps(const TControl* control) const { (void)control; return false; }
};

// The classes documents may create controls of by name.
using TDocControlFactory = std::function<std::unique_ptr<TDocControl>()>;
// The registry, kept here so that documents create controls by name
// without depending on the widgets behind them.
inline std::map<std::string, TDocControlFactory>& DocControlClasses() {
    static std::map<std::string, TDocControlFactory> classes;
    return classes;
}
// Registers (or replaces) the class name; an empty factory removes it.
inline void RegisterDocControlClass(const std::string& name, TDocControlFactory factory) {
    if (factory) DocControlClasses()[name] = std::move(factory);
    else DocControlClasses().erase(name);
}
// A new control of the class (no owner, no parent); nullptr for a name no
// class is registered under.
inline std::unique_ptr<TDocControl> CreateDocControl(const std::string& name) {
    const auto it = DocControlClasses().find(name);
    return it != DocControlClasses().end() ? it->second() : nullptr;
}
// TButton, TEdit, TLabel, TMemo and TPanel; called once at start-up.
void RegisterStandardDocControls();

// Sets the control's top from the wanted top kept in its Tag, bounded to
// -10000 .. 10000.
inline void UpdateControlTop(TDocControl& control) {
    intptr_t top = control.Tag();
    if (top < -10000) top = -10000;
    if (top > 10000) top = 10000;
    control.SetTop(static_cast<int>(top));
}

// A platform control (owned) as a document control. The parent view is a
// TWinControl*; the control's widget moves into that view's client area.
class TWidgetDocControl : public TDocControl {
public:
    // className is what DVF records name the control by ("TButton", ...).
    TWidgetDocControl(std::unique_ptr<TControl> control, std::string className);
    ~TWidgetDocControl() override;

    TControl& Control() const { return *control_; }
    bool Wraps(const TControl* control) const override { return control != nullptr && control == control_.get(); }

    std::string ClassName() const override;
    int Left() const override;
    int Top() const override;
    int Width() const override;
    int Height() const override;
    void SetLeft(int value) override;
    void SetTop(int value) override;
    void SetWidth(int value) override;
    void SetHeight(int value) override;
    intptr_t Tag() const override;
    void SetTag(intptr_t value) override;
    bool Visible() const override;
    void SetVisible(bool value) override;
    void SetParentView(void* view) override;
    void* ParentView() const override { return view_; }
    bool IsWindowed() const override;
    bool CanFocus() const override;
    void SetFocus() override;
    std::unique_ptr<TBitmap> DrawImage() const override;
    // Left, Top, Width, Height, Caption (Text for edits and memos), Enabled,
    // Visible.
    TPropObject* Properties() override;

private:
    std::unique_ptr<TPropObject> props_;
    std::unique_ptr<TControl> control_;
    std::string className_;
    TWinControl* view_ = nullptr;
};

}  // namespace platform
