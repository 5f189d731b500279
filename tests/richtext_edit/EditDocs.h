// An editor's document in a view on a form: text styles 0 and 1 (8-bit,
// Arial 10 and 16), 2 and 3 (Unicode, Arial 10 and 16); paragraph styles 0,
// 1 (indented) and 2 (style-protected); one numbered list. Dump() writes the
// document's structure, Layout() its draw items. Shared by the tests and the
// fuzz target.
#pragma once

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/ui/DocControls.h"
#include "platform/ui/Forms.h"
#include "platform/ui/StdCtrls.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DocView.h"

namespace edittest {

using namespace richtext;

// An item with integer and string properties changeable by name.
class TPropItem : public TDVRectItemInfo, public TDVPropertyObject {
public:
    using TDVRectItemInfo::TDVRectItemInfo;
    DV_ITEM_CLASS(TPropItem)
    int32_t Width = 30, Height = 10;
    std::string Caption = "box";
    // Both only count calls and no code here resets them, so a test can compare the two totals to
    // see that each change was announced before and after.
    int Changing = 0, Changed = 0;
    int GetMinWidth(const TDVResolutionInfo*, TCanvas*, TDVDocumentHooks*) override { return Width; }
    int GetImageWidth(TDVStyle&) const override { return Width; }
    int GetImageHeight(TDVStyle&) const override { return Height; }
    // The name picks the field by exact spelling. Any other name returns false and leaves value as
    // the caller set it.
    bool ReadIntProperty(const std::string& name, int32_t& value) const override {
        if (name == "Width") value = Width;
        else if (name == "Height") value = Height;
        else return false;
        return true;
    }
    // Only stores the number. GetMinWidth, GetImageWidth and GetImageHeight read the fields when
    // they are called, so a new size shows up the next time the layout asks for it.
    bool WriteIntProperty(const std::string& name, int32_t value) override {
        if (name == "Width") Width = value;
        else if (name == "Height") Height = value;
        else return false;
        return true;
    }
    bool ReadStrProperty(const std::string& name, std::string& value) const override {
        if (name != "Caption") return false;
        value = Caption;
        return true;
    }
    bool WriteStrProperty(const std::string& name, const std::string& value) override {
        if (name != "Caption") return false;
        Caption = value;
        return true;
    }
    void BeforePropertyChange() override { ++Changing; }
    void AfterPropertyChange() override { ++Changed; }
};

// Writes each UTF-16 code unit as two bytes, low byte first, so the result is twice as long as the
// input: U+0416 becomes the bytes 16 04. ShownText reads the pairs back in the same order, so the
// two must change together.
inline std::string Wide(std::u16string_view text) {
    std::string s;
    for (char16_t c : text) {
        s += static_cast<char>(c & 0xFF);
        s += static_cast<char>(c >> 8);
    }
    return s;
}

struct EditDoc {
    // The order of these three members matters. They are destroyed from the last to the first, so
    // the view goes while the form it was created on and the style it points to still exist.
    TDVStyle style;
    platform::TForm form;
    std::unique_ptr<TDocView> view;

    // A factory given by a test must make a TDVEditDVData or a class derived from it, because D()
    // casts the view's data without a check. Without a factory a plain TDVEditDVData is made.
    explicit EditDoc(int width = 400, TDVDataFactory factory = nullptr) {
        while (style.TextStyles().Count() < 4) style.TextStyles().Add();
        // The style number tells both size and encoding: odd numbers are the larger font, and 2
        // and up are Unicode. Text() and the random series rely on this, so a new style in between
        // would break them.
        for (int i = 0; i < 4; ++i) {
            TFontInfo& f = style.TextStyles().Items(i);
            f.FontName = "Arial";
            f.Size = (i % 2) ? 16 : 10;
            f.Unicode = i >= 2;
        }
        while (style.ParaStyles().Count() < 3) style.ParaStyles().Add();
        style.ParaStyles().Items(1).LeftIndent = 24;
        style.ParaStyles().Items(2).Options |= dvpaoStyleProtect;
        TDVListInfo& list = style.ListStyles().Add();
        TDVListLevel& level = list.Levels.Add();
        level.ListType = TDVListType::dvlstDecimal;
        level.FormatString = "%0:s.";
        // The view is aligned to fill the form below, so this width is what decides where lines
        // wrap in a test.
        form.SetBounds(0, 0, width, 300);
        if (!factory)
            factory = [](TCustomDocView* v) -> std::unique_ptr<TDocViewDVData> {
                return std::make_unique<TDVEditDVData>(v);
            };
        view = std::make_unique<TDocView>(&form, factory);
        view->SetAlign(platform::TAlign::alClient);
        view->SetStyle(&style);
    }
    // The body of a destructor runs before the members are destroyed, so the form is hidden while
    // the view and the style are still whole.
    ~EditDoc() { form.Hide(); }

    TDVEditDVData& D() { return static_cast<TDVEditDVData&>(view->DVData()); }
    TDVUndoList& Undo() { return D().UndoList(); }
    TDVRedoList& Redo() { return D().RedoList(); }

    // Items appended as a document is built (nothing recorded).
    TCustomDVItemInfo* Text(const std::string& s, int styleNo = 0, int paraNo = 0, uint8_t options = 0) {
        auto item = std::make_unique<TDVTextItemInfo>(&D());
        item->StyleNo = styleNo;
        item->ParaNo = paraNo;
        // The encoding flag comes from the style, not from the caller. The bytes in s must already
        // match it: two per character for styles 2 and 3, one for 0 and 1.
        item->ItemOptions = options | (style.TextStyles().Items(styleNo).Unicode ? dvioUnicodeText : 0);
        // Taken before the move, which leaves item empty. The document owns the item from then on,
        // so the pointer holds only as long as the document keeps it.
        TCustomDVItemInfo* raw = item.get();
        D().InsertItemAt(D().ItemListCount(), s, std::move(item));
        return raw;
    }
    // Needs style 2 or 3. With 0 or 1, Text() would leave the Unicode flag out and the byte pairs
    // would count as single characters.
    TCustomDVItemInfo* UText(std::u16string_view s, int styleNo = 2, int paraNo = 0, uint8_t options = 0) {
        return Text(Wide(s), styleNo, paraNo, options);
    }
    // By default the picture continues the paragraph before it, so pass other options when it has
    // to open one. It takes no paragraph number; a caller that needs one sets ParaNo on the
    // result.
    TCustomDVItemInfo* Picture(int w = 40, int h = 20, uint8_t options = dvioSameAsPrev) {
        auto item = std::make_unique<TDVGraphicItemInfo>(&D(), std::make_unique<platform::TBitmap>(w, h), 0);
        item->StyleNo = dvsPicture;
        item->ItemOptions = options;
        TCustomDVItemInfo* raw = item.get();
        D().InsertItemAt(D().ItemListCount(), "picture", std::move(item));
        return raw;
    }
    // An edit box of w x h as a control item continuing the paragraph, at
    // the end or before item at.
    TDVControlItemInfo* EditBox(int w = 80, int h = 22, int at = -1) {
        // Ownership passes along a chain: the control wrapper takes the edit box, the item takes
        // the wrapper, and the document takes the item.
        auto edit = std::make_unique<platform::TEdit>(view.get());
        edit->SetBounds(0, 0, w, h);
        auto item = std::make_unique<TDVControlItemInfo>(
            &D(), std::make_unique<platform::TWidgetDocControl>(std::move(edit), "TEdit"), 0);
        item->StyleNo = dvsComponent;
        item->ItemOptions = dvioSameAsPrev;
        TDVControlItemInfo* raw = item.get();
        // Any negative position means the end, which is the current item count. Otherwise the item
        // now at that index moves behind the new one.
        D().InsertItemAt(at < 0 ? D().ItemListCount() : at, "edit", std::move(item));
        return raw;
    }
    TCustomDVItemInfo* Break() {
        auto item = std::make_unique<TDVBreakItemInfo>(&D());
        item->StyleNo = dvsBreak;
        TCustomDVItemInfo* raw = item.get();
        D().InsertItemAt(D().ItemListCount(), "", std::move(item));
        return raw;
    }
    // Meant to come first in its paragraph. The texts added after it need options that keep them
    // there, such as dvioSameAsPrev.
    TCustomDVItemInfo* Marker(int paraNo = 0) {
        auto item = std::make_unique<TDVMarkerItemInfo>(&D(), 0, 0, 1, false);
        item->StyleNo = dvsListMarker;
        item->ParaNo = paraNo;
        TCustomDVItemInfo* raw = item.get();
        D().InsertItemAt(D().ItemListCount(), "", std::move(item));
        return raw;
    }
    // Returns the concrete class, so that a test can read Width, Caption and the two change
    // counters without a cast.
    TPropItem* Prop(uint8_t options = dvioSameAsPrev) {
        auto item = std::make_unique<TPropItem>(&D());
        item->StyleNo = dvsHotspot - 100;  // a class of its own
        item->ItemOptions = options;
        TPropItem* raw = item.get();
        D().InsertItemAt(D().ItemListCount(), "prop", std::move(item));
        return raw;
    }
    void Format() { D().Format(); }
    std::string RawText(int i) { return D().GetItemRawText(i); }

    // Opens a step as an editing operation does.
    void Step(uint8_t type = 1) { D().BeginUndoSequence(type, true); }
};

// Printable ASCII stays as it is, and every other byte becomes a backslash and two hex digits, so
// Wide(u"a") gives a\00. The backslash is escaped too, as \5c, which keeps two different texts
// from giving the same output.
inline std::string Hex(const std::string& s) {
    static const char* digits = "0123456789abcdef";
    std::string r;
    // The unsigned type matters: with a signed char, a byte of 128 or more would give a negative
    // index into digits.
    for (unsigned char c : s) {
        if (c >= 32 && c < 127 && c != '\\') r += static_cast<char>(c);
        else {
            r += '\\';
            r += digits[c >> 4];
            r += digits[c & 15];
        }
    }
    return r;
}

// The prefix keeps a string tag "1" (s:1) apart from the integer 1 (i:1).
inline std::string TagText(const TDVTag& t) {
    return t.IsString() ? "s:" + Hex(t.AsString()) : "i:" + std::to_string(t.AsInteger());
}

// A lone dash means no checkpoint. It can't be confused with a checkpoint named "-", whose text
// goes on with a slash and its tag.
inline std::string CheckpointText(const TDVCPInfo* cp) {
    if (cp == nullptr) return "-";
    return Hex(cp->Name) + (cp->RaiseEvent ? "+e" : "") + (cp->Persistent ? "+p" : "") + "/" + TagText(cp->Tag);
}

// The document's structure: what an undo must restore.
inline std::string Dump(TDVEditDVData& d) {
    std::ostringstream o;
    for (int i = 0; i < d.ItemListCount(); ++i) {
        TCustomDVItemInfo* it = d.GetItem(i);
        o << i << ' ' << it->ItemClass().Name << " s" << it->StyleNo << " p" << it->ParaNo << " o"
          << int(it->ItemOptions & kDVItemOptionsStored) << " '" << Hex(d.GetItemRawText(i)) << "' "
          << TagText(it->Tag) << " cp=" << CheckpointText(it->Checkpoint.get());
        // The link must go both ways. A checkpoint that does not point back to its item marks the
        // dump, so a comparison with a sound one fails.
        if (it->Checkpoint && it->Checkpoint->ItemInfo != it) o << "!unlinked";
        // Every attribute number from 0 to 31 is tried, and those the item does not answer for are
        // left out. Both variables are fresh in each round, so no value carries over from the
        // number before.
        for (int n = 0; n < 32; ++n) {
            int32_t v = 0;
            std::string t;
            if (it->ReadIntAttribute(n, v)) o << " x" << n << '=' << v;
            if (it->ReadStrAttribute(n, t)) o << " x" << n << "='" << Hex(t) << "'";
        }
        if (it->GetAssociatedTextStyleNo() >= 0) o << " a" << it->GetAssociatedTextStyleNo();
        if (auto* p = dynamic_cast<TPropItem*>(it)) o << " w" << p->Width << " h" << p->Height << " c" << p->Caption;
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(it)) o << " marker" << m->ListNo << '.' << m->Level;
        o << '\n';
    }
    o << "cps:";
    // Taking a dump is not purely reading, since the checkpoints are renumbered before their chain
    // is walked.
    d.RenumberCheckpoints();
    // Bounds the walk in case the chain loops back on itself. With 3 items it stops after four
    // entries, one more than the items can hold, and the surplus shows in the dump.
    int linked = 0;
    for (TDVCPInfo* cp = d.FirstCP(); cp != nullptr && linked <= d.ItemListCount(); cp = cp->Next, ++linked)
        o << ' ' << d.IndexOfItem(cp->ItemInfo) << '=' << CheckpointText(cp);
    o << "\nend=" << CheckpointText(d.NotAddedCP()) << " count=" << d.CPCount() << '\n';
    // The counters are written as well as the positions, so a marker that is back in place with a
    // wrong number still makes the dumps differ.
    o << "markers:";
    if (TDVMarkerList* list = d.GetMarkerList(false))
        for (int i = 0; i < list->Count(); ++i)
            o << ' ' << d.IndexOfItem(list->Items(i)) << '#' << list->Items(i)->Counter;
    o << '\n';
    return o.str();
}

// The draw items: what a fresh full format gives for the same document.
inline std::string Layout(TCustomDVFormattedData& d) {
    std::ostringstream o;
    // A line such as 0:1+3@5,5 20x16 reads as item 0 from offset 1, 3 long, at 5,5 and 20 by 16 in
    // size.
    for (int i = 0; i < d.DrawLines.Count(); ++i) {
        const TDVDrawLineInfo* di = d.DrawLines.Items(i);
        o << di->ItemNo << ':' << di->Offs << '+' << di->Length << '@' << di->Left << ',' << di->Top << ' '
          << di->Width << 'x' << di->Height << '\n';
    }
    o << "h=" << d.DocumentHeight << '\n';
    return o.str();
}

// A text item's text for a test to read: UTF-16 beyond ASCII as {code},
// 8-bit text as Hex.
inline std::string ShownText(TCustomDVData& d, int itemNo) {
    const std::string raw = d.GetItemRawText(itemNo);
    if (!(d.GetItem(itemNo)->ItemOptions & dvioUnicodeText)) return Hex(raw);
    std::string r;
    // Joins two bytes into one unit, so 16 04 gives 1046 and is shown as {1046}. A single byte
    // left at the end is passed over.
    for (size_t k = 0; k + 1 < raw.size(); k += 2) {
        const unsigned u = static_cast<unsigned char>(raw[k]) | (static_cast<unsigned char>(raw[k + 1]) << 8);
        r += u < 128 ? std::string(1, static_cast<char>(u)) : "{" + std::to_string(u) + "}";
    }
    return r;
}

// The layout a full format makes of the document as it stands; the caret
// is put back where it was.
inline std::string FullLayout(TDVEditDVData& d) {
    // Read before Format(), which may move the caret. Since Format() also replaces the current
    // draw items, a test that compares them with a full layout must call Layout() first.
    const int item = d.CaretItemNo(), offs = d.CaretOffsInItem();
    d.Format();
    std::string r = Layout(d);
    d.SetCaretAt(item, offs);
    return r;
}

}  // namespace edittest
