// The editor's insertions of items, files and streams, its item property
// changes, the handlers an in-place editor takes from its host, and what
// follows a scroll.
#include <algorithm>
#include <memory>
#include <string>
#include <type_traits>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/Dialogs.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// The step kind of a change of an item's properties.
constexpr uint8_t kUndoKindModifyItem = 13;

// Whether the undo list changed since the mark was taken.
struct TListMark {
    // The number of steps, the last step and its record count are compared together, because a
    // change can join the existing last step and leave the step count as it was.
    int Count = 0;
    const TDVUndoInfos* Last = nullptr;
    size_t Records = 0;
    // An empty list gives a null Last and zero Records, so a mark can be taken before the first
    // step exists.
    explicit TListMark(TDVUndoList& list)
        : Count(list.Count()), Last(list.Last()), Records(list.Last() != nullptr ? list.Last()->Records.size() : 0) {}
    // Takes a fresh mark and compares the three values. With 5 steps and 2 records in the last, a
    // third record in that same step shows as 3 against 2. The old Last is only compared as a
    // pointer here and never followed, so it does not matter if that step has gone since.
    bool Differs(TDVUndoList& list) const {
        const TListMark now(list);
        return now.Count != Count || now.Last != Last || now.Records != Records;
    }
};

}  // namespace

// ---------------------------------------------------------------------------
// Steps

bool TCustomDocViewEdit::RunStep(uint8_t undoType, const std::function<bool()>& op) {
    TDVEditDVData& d = EditData();
    TDVUndoList& list = d.UndoList();
    // The mark has to be taken before the sequence begins, since a new step opened by it would
    // otherwise count as part of the old state.
    const TListMark before(list);
    d.BeginUndoSequence(undoType, true);
    bool ok = false;
    try {
        ok = op();
    } catch (...) {
        // The undo destination is reset and an empty step dropped on the failing path too.
        // Otherwise the exception would leave recording switched on and a step in the list that
        // undoes nothing.
        d.UndoDest = dvudNowhere;
        list.RemoveEmptyLast();
        throw;
    }
    d.UndoDest = dvudNowhere;
    list.RemoveEmptyLast();
    // The result needs both the operation's own success and a trace in the undo list. The empty
    // step is removed before this comparison, so an operation that recorded nothing reports false
    // even when it returned true.
    return ok && before.Differs(list);
}

// ---------------------------------------------------------------------------
// Insertions

bool TCustomDocViewEdit::InsertTextFromFile(const std::string& fileName, bool oem) {
    // While a nested editor is active the whole call goes to it; InplaceEditor returns this editor
    // when there is none. The other insertions begin in the same way.
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertTextFromFile(fileName, oem);
    if (!CanChange()) return false;
    return InsertBracket([&] { return EditData().InsertTextFromFile(fileName, oem, false); });
}

// Inserts the text as one item carrying the tag, in the current paragraph and text styles. Tabs
// become spaces first, and the text is converted only if the chosen style is a Unicode one.
bool TCustomDocViewEdit::InsertStringTag(const std::string& text, const TDVTag& tag) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertStringTag(text, tag);
    if (!CanChange()) return false;
    TDVEditDVData& d = EditData();
    return InsertBracket([&] {
        TDVStyle* style = Style();
        const int32_t para = d.ValidParaStyleNo(d.CurParaStyleNo);
        // The paragraph style is settled first because the valid text style depends on it.
        const int32_t styleNo = d.ValidTextStyleNo(d.CurTextStyleNo, para);
        // A negative SpacesInTab is raised to 0 before the cast, which would otherwise turn it
        // into a huge length. With 4, "a\tb" becomes a, four spaces, b; with 0 the tab just
        // vanishes.
        const std::string spaces(static_cast<size_t>(std::max(0, style->SpacesInTab)), ' ');
        std::string s;
        s.reserve(text.size());
        for (char c : text) {
            if (c == '\t') s += spaces;
            else s += c;
        }
        // Conversion follows the tab expansion, since the loop above looks at single bytes of the
        // unconverted text.
        if (d.IsUnicodeTextStyle(styleNo, para)) s = ConvertToUnicodeText(d.GetStyleCodePage(styleNo), s);
        return d.InsertItemAtCaret(d.MakeTextItem(tag, para, false, false, styleNo), s, false, false);
    });
}

// Inserts a tab as an item of its own kind, not as a character. If no such item can be created,
// the bracket's operation reports failure and nothing is handed to the caret insertion.
bool TCustomDocViewEdit::InsertTab() {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertTab();
    if (!CanChange()) return false;
    TDVEditDVData& d = EditData();
    return InsertBracket([&] {
        const int32_t para = d.ValidParaStyleNo(d.CurParaStyleNo);
        std::unique_ptr<TCustomDVItemInfo> item = CreateItemByStyleNo(dvsTab, &d);
        if (!item) return false;
        item->ParaNo = para;
        // The item's own style number is taken up by dvsTab, so the text style in force at the
        // caret is kept beside it as the associated style.
        item->SetAssociatedTextStyleNo(d.ValidTextStyleNo(d.CurTextStyleNo, para));
        std::string none;
        return d.InsertItemAtCaret(std::move(item), none, true, false);
    });
}

// Takes ownership of the graphic whatever the outcome. A null graphic is refused before CanChange
// is asked.
bool TCustomDocViewEdit::InsertGraphic(std::unique_ptr<platform::TGraphic> graphic, const std::string& itemName,
                                       uint8_t vAlign) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this)
        return inner->InsertGraphic(std::move(graphic), itemName, vAlign);
    if (!graphic || !CanChange()) return false;
    TDVEditDVData& d = EditData();
    return InsertBracket([&] {
        // The graphic is moved out of the captured parameter, so this operation can run only once;
        // a second run would build an item around a null graphic.
        auto item = std::make_unique<TDVGraphicItemInfo>(&d, std::move(graphic), vAlign);
        std::string name = itemName;
        return d.InsertItemAtCaret(std::move(item), name, true, false);
    });
}

// Reads from the stream's current position and does not rewind it, so the caller positions the
// stream.
bool TCustomDocViewEdit::InsertDVFFromStream(platform::TStream& stream) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertDVFFromStream(stream);
    if (!CanChange()) return false;
    return InsertBracket([&] { return EditData().InsertDVFAtCaret(stream); });
}

bool TCustomDocViewEdit::InsertRTFFromStream(platform::TStream& stream) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertRTFFromStream(stream);
    if (!CanChange()) return false;
    return InsertBracket([&] { return EditData().InsertRTFAtCaret(stream); });
}

namespace {

// Turns a failure to open into null, so that the callers can beep and return false instead of
// letting the exception through.
std::unique_ptr<platform::TFileStream> OpenForReading(const std::string& fileName) {
    try {
        return std::make_unique<platform::TFileStream>(fileName, platform::TFileMode::fmOpenRead);
    } catch (const std::exception&) {
        return nullptr;
    }
}

}  // namespace

// Opens the file here and leaves the rest to InsertDVFFromStream, which also asks whether the
// editor may change. A missing file therefore beeps before that question comes up.
bool TCustomDocViewEdit::InsertDVFFromFile(const std::string& fileName) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertDVFFromFile(fileName);
    std::unique_ptr<platform::TFileStream> file = OpenForReading(fileName);
    if (!file) {
        EditData().Beep();
        return false;
    }
    return InsertDVFFromStream(*file);
}

bool TCustomDocViewEdit::InsertRTFFromFile(const std::string& fileName) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this) return inner->InsertRTFFromFile(fileName);
    std::unique_ptr<platform::TFileStream> file = OpenForReading(fileName);
    if (!file) {
        EditData().Beep();
        return false;
    }
    // Relative links of the file are read against its folder.
    TDVRTFReaderProperties* props = RTFReadProperties();
    // The reader properties outlive this call, so the folder is set only for this read and the
    // former one put back both after a normal return and after an exception. Without that, later
    // reads would resolve relative links against this file's folder.
    const std::string saved = props->BasePath;
    props->BasePath = platform::ExtractFilePath(fileName);
    bool ok = false;
    try {
        ok = InsertRTFFromStream(*file);
    } catch (...) {
        props->BasePath = saved;
        throw;
    }
    props->BasePath = saved;
    return ok;
}

// ---------------------------------------------------------------------------
// Item properties and page breaks

template <class T>
bool TCustomDocViewEdit::SetItemExtraProperty(int itemNo, int prop, const T& value, bool autoReformat) {
    if (TCustomDocViewEdit* inner = InplaceEditor(); inner != this)
        return inner->SetItemExtraProperty(itemNo, prop, value, autoReformat);
    TDVEditDVData& d = EditData();
    // Item numbers come straight from the caller, so one outside 0 to ItemListCount - 1 is refused
    // before any item is fetched.
    if (itemNo < 0 || itemNo >= d.ItemListCount()) return false;
    T old{};
    bool read = false;
    // The type of the value picks the string or the integer attributes at compile time. The read
    // also serves as the test whether the item knows the property at all.
    if constexpr (std::is_same_v<T, std::string>) read = d.GetItem(itemNo)->ReadStrAttribute(prop, old);
    else read = d.GetItem(itemNo)->ReadIntAttribute(prop, old);
    // An unknown property or an unchanged value ends here, before CanChange is asked, and so
    // leaves no undo step.
    if (!read || old == value) return false;
    if (!CanChange()) return false;
    // The operation has no result of its own and returns true; whether anything changed is judged
    // by RunStep from the undo list.
    const bool changed = RunStep(kUndoKindModifyItem, [&] {
        if constexpr (std::is_same_v<T, std::string>) d.Do_ExtraStrProperty(itemNo, prop, value);
        else d.Do_ExtraIntProperty(itemNo, prop, value);
        return true;
    });
    // With autoReformat off, neither the layout nor the change notification is done here. A caller
    // that sets several properties can then do both once at the end.
    if (autoReformat) {
        Reformat();
        DoChange(true);
    }
    return changed;
}

bool TCustomDocViewEdit::SetItemExtraIntProperty(int itemNo, int prop, int32_t value, bool autoReformat) {
    return SetItemExtraProperty(itemNo, prop, value, autoReformat);
}

bool TCustomDocViewEdit::SetItemExtraStrProperty(int itemNo, int prop, const std::string& value, bool autoReformat) {
    return SetItemExtraProperty(itemNo, prop, value, autoReformat);
}

// Clears the page break of the paragraph that holds the caret, as one undoable step. A nested
// editor gets no delegation here: the command beeps and fails while one is open.
bool TCustomDocViewEdit::RemoveCurrentPageBreak() {
    TDVEditDVData& d = EditData();
    if (GetChildEditor() != nullptr) {
        platform::Beep();
        return false;
    }
    const int itemNo = d.CaretItemNo();
    if (itemNo < 0 || itemNo >= d.ItemListCount() || !CanChange()) return false;
    // The break is cleared on the paragraph's first item, wherever in the paragraph the caret
    // stands. With the caret in item 7 of a paragraph that starts at item 5, item 5 is the one
    // changed.
    const int first = d.GetFirstParaItem(itemNo);
    const bool changed = RunStep(TDVEditDVData::kUndoKindPageBreak, [&] {
        d.Do_PageBreak(first, false);
        return true;
    });
    // When no undo record was made there was no break to clear, so the document is neither
    // reported as changed nor repainted.
    if (!changed) return false;
    DoChange(true);
    Invalidate();
    return true;
}

// ---------------------------------------------------------------------------
// Handlers and scrolling

void TCustomDocViewEdit::AssignProperties(const TCustomDocView& source) {
    TCustomDocView::AssignProperties(source);
    const auto* e = dynamic_cast<const TCustomDocViewEdit*>(&source);
    // A source that is a plain view has no editing handlers, so only the base properties are taken
    // and this editor's own handlers stay.
    if (e == nullptr) return;
    // Handlers are replaced, not merged: one that is unset in the source becomes unset here as
    // well.
    OnChange = e->OnChange;
    OnChanging = e->OnChanging;
    OnCaretMove = e->OnCaretMove;
    OnCaretGetOut = e->OnCaretGetOut;
    OnCurTextStyleChanged = e->OnCurTextStyleChanged;
    OnCurParaStyleChanged = e->OnCurParaStyleChanged;
    OnStyleConversion = e->OnStyleConversion;
    OnParaStyleConversion = e->OnParaStyleConversion;
    OnPaste = e->OnPaste;
    OnItemResize = e->OnItemResize;
    OnItemTextEdit = e->OnItemTextEdit;
    OnDrawCustomCaret = e->OnDrawCustomCaret;
    OnMeasureCustomCaret = e->OnMeasureCustomCaret;
}

void TCustomDocViewEdit::DoVScrolled() {
    TCustomDocView::DoVScrolled();
    // The base class has already handled the scroll; during destruction the document data and the
    // caret are left alone.
    if (Destroying()) return;
    TDVEditDVData& d = EditData();
    // The caret's place on the screen depends on the scroll position, so it is shown again at its
    // stop.
    if (d.HasCaret()) d.ShowCaretAtStop(false, false, true);
    // The pointer stands still while the content moves under it, so a mouse move is generated to
    // bring what depends on the item beneath it up to date.
    GenerateMouseMove();
}

// The horizontal counterpart of DoVScrolled, with the same order: base class, destruction check,
// caret, pointer.
void TCustomDocViewEdit::DoHScrolled() {
    TCustomDocView::DoHScrolled();
    if (Destroying()) return;
    TDVEditDVData& d = EditData();
    if (d.HasCaret()) d.ShowCaretAtStop(false, false, true);
    GenerateMouseMove();
}

}  // namespace richtext
