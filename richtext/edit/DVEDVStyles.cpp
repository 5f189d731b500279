// Style changes of the selection: the selected text takes a text style and
// the selected paragraphs a paragraph style, fixed, answered by the
// application's handler or made from a style template. Each change is one
// undo step; one that changes nothing leaves no step and reports nothing.
#include <algorithm>
#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <utility>

#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVEDVPrivate.h"
#include "richtext/model/DVLabelItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// Whether UTF-16 text survives the way to the code page and back.
bool FitsCodePage(unsigned codePage, std::string_view utf16Bytes) {
    // Empty text has nothing to lose, so it counts as fitting without a call to the converters.
    if (utf16Bytes.empty()) return true;
    return ConvertToUnicodeText(codePage, ConvertFromUnicodeText(codePage, utf16Bytes)) == utf16Bytes;
}

// The style of the sheet equal to sample in every property, else sample
// appended (not a standard style) and announced as a reader's would be.
template <class TInfos, class TInfo, class TProps>
int32_t FindOrAddStyle(TDVEditDVData& d, TInfos& infos, int32_t like, const TInfo& sample, TProps props) {
    // An equal style already in the sheet is reused, so applying the same change to many items
    // adds at most one style.
    const int found = infos.FindEqualStyle(like, sample, props);
    if (found >= 0) return found;
    auto& added = infos.Add();
    added.Assign(sample);
    // Cleared after the copy, so the added style is not a standard one whatever Assign brought
    // over from the sample.
    added.SetStandard(false);
    d.DoAddStyle(&added);
    return added.Index();
}

// A place in item coordinates.
struct TItemPos {
    int Item = -1;
    // Offsets in text count from 1 and stand before a character: offset 3 lies between the second
    // and the third.
    int Offs = 0;
};

// Puts a member back when the scope ends.
template <class T>
class TRestore {
public:
    // The initialiser list saves the old value before the body overwrites the member, so the order
    // of these two steps matters.
    TRestore(T& ref, T value) : ref_(ref), saved_(ref) { ref_ = std::move(value); }
    ~TRestore() { ref_ = saved_; }
    // A copy would put the old value back a second time, possibly after a later change to the
    // member.
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& ref_;
    T saved_;
};

}  // namespace

// ---------------------------------------------------------------------------
// Conversions of one style number

int32_t TDVEditDVData::ConvertTextStyleNo(int kind, int32_t value, int32_t styleNo, int32_t paraNo,
                                          bool appliedToText, bool wholeParagraphs) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return styleNo;
    TFontInfos& fonts = style->TextStyles();
    const bool valid = styleNo >= 0 && styleNo < fonts.Count();
    const bool styleProtected = valid && (fonts.Items(styleNo).Protection & dvprStyleProtect) != 0;
    // The old number is the answer until a case below replaces it, so a refusal simply leaves the
    // switch.
    int32_t result = styleNo;
    switch (kind) {
        case dvsopTextStyle:
            // Protection holds back text only. When the current style is being converted,
            // appliedToText is false and a protected style gives way to the requested one.
            if (!(appliedToText && styleProtected)) result = value;
            break;
        case dvsopTextConversion:
            // The handler receives the answer already set to the old number, so one that assigns
            // nothing keeps the style.
            if (HasOnStyleConversion()) DoOnStyleConversion(styleNo, value, appliedToText, result);
            break;
        case dvsopTextTemplate: {
            TDVStyleTemplateCollection& templates = style->StyleTemplates();
            // A negative value passes this test on purpose of the reset below; only an index past
            // the last template is refused. Unlike a fixed style, a template leaves a protected
            // style alone for the current style too.
            if (!valid || styleProtected || value >= templates.Count()) break;
            TFontInfo copy;
            // The template works on a copy. Changing the sheet's own style would restyle all other
            // text that uses it.
            copy.Assign(fonts.Items(styleNo));
            const TCustomDVParaInfo* para =
                style->ParaStyles().Count() > 0 ? &style->ParaStyles().Items(ValidParaStyleNo(paraNo)) : nullptr;
            if (value < 0) templates.ResetTextStyle(copy, para);
            else templates.Items(value).ApplyToTextStyle(copy, para, !wholeParagraphs);
            result = FindOrAddStyle(*this, fonts, styleNo, copy, kDVAllFontInfoProperties);
            break;
        }
        default: break;
    }
    // An answer that names no style keeps the old one.
    return result >= 0 && result < fonts.Count() ? result : styleNo;
}

// The paragraph counterpart of ConvertTextStyleNo. It returns a number that exists in the sheet,
// or paraNo unchanged. A fixed style or a handler's answer comes back without a look at
// protection, which ApplyParaStyleOperation weighs afterwards in changesRange.
int32_t TDVEditDVData::ConvertParaStyleNo(int kind, int32_t value, int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return paraNo;
    TParaInfos& paras = style->ParaStyles();
    const bool valid = paraNo >= 0 && paraNo < paras.Count();
    int32_t result = paraNo;
    switch (kind) {
        case dvsopParaStyle: result = value; break;
        case dvsopParaConversion:
            if (HasOnParaStyleConversion()) DoOnParaStyleConversion(paraNo, value, false, result);
            break;
        case dvsopParaTemplate: {
            TDVStyleTemplateCollection& templates = style->StyleTemplates();
            // Protection is tested before the template is applied, so no new style enters the
            // sheet for a paragraph that would refuse it.
            if (!valid || (paras.Items(paraNo).Options & dvpaoStyleProtect) != 0 || value >= templates.Count()) break;
            TParaInfo copy;
            copy.Assign(paras.Items(paraNo));
            if (value < 0) templates.ResetParaStyle(copy);
            else templates.Items(value).ApplyToParaStyle(copy, true);
            result = FindOrAddStyle(*this, paras, paraNo, copy, kDVAllParaInfoProperties);
            break;
        }
        default: break;
    }
    // With 4 paragraph styles, an answer of -1 or 4 names none of them and the paragraph keeps its
    // number.
    return result >= 0 && result < paras.Count() ? result : paraNo;
}

// Answers for one style number while an operation runs. A document nested in another passes the
// question outward, because the running operation is held in conversion_ of the outermost data.
// The request replaces the stored value, while the kind and the whole-paragraph setting come from
// conversion_.
int32_t TDVEditDVData::DoStyleConversion(int32_t styleNo, int32_t paraNo, int32_t request) {
    TDVDocumentHooks* outer = GetOutermostData();
    if (outer != nullptr && outer != this) return outer->DoStyleConversion(styleNo, paraNo, request);
    const int kind = conversion_.Kind;
    // A paragraph operation may be the one installed, or none at all; text styles then stay as
    // they are.
    if (kind != dvsopTextStyle && kind != dvsopTextConversion && kind != dvsopTextTemplate) return styleNo;
    return ConvertTextStyleNo(kind, request, styleNo, paraNo, true, conversion_.WholeParagraphs);
}

// ---------------------------------------------------------------------------
// The Unicode twin of an 8-bit style

int32_t TDVEditDVData::UnicodeTwinStyle(int32_t styleNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return styleNo;
    TFontInfos& fonts = style->TextStyles();
    // A Unicode style is its own twin, and a number outside the sheet has none; both come back
    // unchanged.
    if (styleNo < 0 || styleNo >= fonts.Count() || fonts.Items(styleNo).Unicode) return styleNo;
    TFontInfo sample;
    sample.Assign(fonts.Items(styleNo));
    // The sample differs from the original in this one property and is then matched on all of
    // them, so a second request for the same twin finds the first one.
    sample.Unicode = true;
    return FindOrAddStyle(*this, fonts, styleNo, sample, kDVAllFontInfoProperties);
}

// Finds or makes the 8-bit style that looks like styleNo but uses the given charset. The sheet's
// own charset search goes first, and a style is added only when neither that search nor the full
// comparison finds one.
int32_t TDVEditDVData::CharsetTwinStyle(int32_t styleNo, uint8_t charset) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return styleNo;
    TFontInfos& fonts = style->TextStyles();
    if (styleNo < 0 || styleNo >= fonts.Count()) return styleNo;
    const int found = fonts.FindStyleWithCharset(styleNo, charset);
    if (found >= 0) return found;
    TFontInfo sample;
    sample.Assign(fonts.Items(styleNo));
    sample.Unicode = false;
    sample.Charset = charset;
    return FindOrAddStyle(*this, fonts, styleNo, sample, kDVAllFontInfoProperties);
}

// Picks the style in which the UTF-16 text can be stored. The number passed in comes back
// untouched when it already serves, so an unresolved number such as the paragraph default is not
// replaced by the one it resolves to. Only text that the code page would damage leads to the
// Unicode twin.
int32_t TDVEditDVData::TextStyleForUnicode(int32_t styleNo, int32_t paraNo, std::string_view utf16Bytes) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return styleNo;
    const int32_t resolved = ResolveStyleNo(styleNo, ValidParaStyleNo(paraNo));
    if (resolved < 0 || resolved >= style->TextStyles().Count() || style->TextStyles().Items(resolved).Unicode)
        return styleNo;
    if (FitsCodePage(GetStyleCodePage(resolved), utf16Bytes)) return styleNo;
    return UnicodeTwinStyle(resolved);
}

// Switches the current text style to its Unicode twin when the coming text needs it, and tells
// whether it did. On false neither CurTextStyleNo nor its listeners are touched.
bool TDVEditDVData::AdoptUnicodeTwinFor(int32_t paraNo, std::string_view utf16Bytes) {
    const int32_t cur = ValidTextStyleNo(CurTextStyleNo, paraNo);
    const int32_t styleNo = TextStyleForUnicode(cur, paraNo, utf16Bytes);
    if (styleNo == cur) return false;
    CurTextStyleNo = styleNo;
    CurTextStyleChanged();
    return true;
}

// ---------------------------------------------------------------------------
// Items

bool TDVEditDVData::ConvertItemOwnTextStyle(int itemNo) {
    TCustomDVItemInfo* item = GetItem(itemNo);
    const int32_t own = item->GetAssociatedTextStyleNo();
    // A negative number means that the item has no text style of its own to convert.
    if (own < 0) return false;
    if (auto* label = dynamic_cast<TDVLabelItemInfo*>(item); label != nullptr && label->ProtectTextStyleNo)
        return false;
    const int32_t resolved = ResolveStyleNo(own, item->ParaNo);
    const int32_t styleNo = ConvertTextStyleNo(conversion_.Kind, conversion_.Value, resolved, item->ParaNo, true,
                                               conversion_.WholeParagraphs);
    // Both forms of the old number count as no change: if the item stores 7 and that resolves to
    // 3, neither an answer of 3 nor one of 7 is recorded.
    if (styleNo == resolved || styleNo == own) return false;
    Do_AssociatedTextStyleNo(itemNo, styleNo);
    return true;
}

// Converts one whole item through undoable steps and returns whether anything changed. It opens no
// undo step and lays nothing out; the callers do both. An item that isn't text is asked to convert
// its own text style and whatever it contains.
bool TDVEditDVData::ConvertTextItem(int itemNo) {
    TCustomDVItemInfo* item = GetItem(itemNo);
    if (!IsTextItem(item)) {
        const bool own = ConvertItemOwnTextStyle(itemNo);
        const bool inner = item->ApplyStyleOperation(this, itemNo, conversion_.Kind, conversion_.Value, false);
        // Both results are computed before they are combined. Written as one expression, a change
        // of the item's own style would keep its contents from being converted.
        return own || inner;
    }
    TDVStyle* style = GetDVStyle();
    const int32_t old = ResolveStyleNo(item->StyleNo, item->ParaNo);
    int32_t styleNo = ConvertTextStyleNo(conversion_.Kind, conversion_.Value, old, item->ParaNo, true,
                                         conversion_.WholeParagraphs);
    if (styleNo == old || styleNo == item->StyleNo) return false;
    const bool oldUnicode = IsUnicodeItemText(item->ItemOptions);
    bool newUnicode = style->TextStyles().Items(styleNo).Unicode;
    // Read before the first change, since the conversions below need the text in its old encoding.
    const std::string text = GetItemRawText(itemNo);
    // Characters the new style's code page lacks keep their form in its
    // Unicode twin.
    if (oldUnicode && !newUnicode && !FitsCodePage(GetStyleCodePage(styleNo), text)) {
        styleNo = UnicodeTwinStyle(styleNo);
        newUnicode = true;
        // The twin can be the style the item already has. If Unicode style 5 is the twin of 8-bit
        // style 2, applying 2 to text in style 5 that the page cannot hold leads back to 5, and
        // nothing is recorded.
        if (styleNo == old || styleNo == item->StyleNo) return false;
    }
    // Cleared only here, past every early return, so an item whose style stays keeps its tag.
    if ((GetOptions() & dvoClearTagOnStyleApp) != 0) Do_Tag(itemNo, TDVTag(), false);
    // The text changes while the item is 8-bit, so that every record holds
    // text of the encoding it is replayed in.
    if (!oldUnicode && newUnicode) {
        // The 8-bit bytes are in the old style's code page, so that page decodes them and not the
        // new style's.
        Do_ChangeText(itemNo, ConvertToUnicodeText(GetStyleCodePage(old), text));
        Do_StyleNo(itemNo, styleNo);
    } else if (oldUnicode && !newUnicode) {
        Do_StyleNo(itemNo, styleNo);
        // The reverse case encodes with the new style's code page. FitsCodePage has already shown
        // that the text survives it.
        Do_ChangeText(itemNo, ConvertFromUnicodeText(GetStyleCodePage(styleNo), text));
    } else {
        Do_StyleNo(itemNo, styleNo);
    }
    return true;
}

// ---------------------------------------------------------------------------
// The text conversion

// One conversion of a range's text styles: what it converts to, the range,
// the items it spans once its ends are split off, and the selection's ends
// followed through every change.
struct TDVEditDVData::TTextStyleRange {
    TDVEditDVData& d;
    TDVStyle& style;
    int kind;
    int32_t value;
    bool wholeParagraphs;
    // The tag option, read once when the range is set up, so that pieces split off follow the same
    // rule as items converted whole.
    bool clearTag;
    // Start item and offset, end item and offset of the part to convert. NarrowTextStyleRange
    // settles them before anything changes, and they are not renumbered afterwards.
    int a, ao, b, bo;
    // The items that carry the converted text. Unlike a and b, they follow the splits, and they
    // tell JoinStyledNeighbours where to look.
    int first, last;
    // Start and end of the user's selection, in that order, not of the converted range. Each split
    // or join must correct both, or the selection would end up on other characters.
    std::array<TItemPos, 2> sel;

    // The options that place an item in its line and paragraph. They belong to whichever piece
    // comes first after a split.
    static constexpr uint8_t kLineFlags = dvioSameAsPrev | dvioBR | dvioPageBreakBefore;

    int32_t StyleFor(int i) const {
        const TCustomDVItemInfo* item = d.GetItem(i);
        return d.ConvertTextStyleNo(kind, value, d.ResolveStyleNo(item->StyleNo, item->ParaNo), item->ParaNo, true,
                                    wholeParagraphs);
    }
    std::string BytesOf(int i, int from, int length) const {
        const size_t bpc = IsUnicodeItemText(d.GetItem(i)->ItemOptions) ? 2 : 1;
        // Offsets count characters from 1, substr counts bytes from 0. In UTF-16 text, from 3 with
        // length 2 takes 4 bytes starting at byte 4.
        return d.GetItemRawText(i).substr(static_cast<size_t>(from - 1) * bpc, static_cast<size_t>(length) * bpc);
    }
    // The characters of item i taken into a piece of style styleNo: in
    // that style's encoding, or its Unicode twin's when the page lacks one.
    std::string PieceText(int i, std::string text, int32_t& styleNo) const {
        const bool oldUnicode = IsUnicodeItemText(d.GetItem(i)->ItemOptions);
        bool newUnicode = style.TextStyles().Items(styleNo).Unicode;
        if (oldUnicode && !newUnicode && !FitsCodePage(d.GetStyleCodePage(styleNo), text)) {
            // styleNo is changed for the caller too. The twin may be the very style the item has,
            // which is why the split methods compare again after this call.
            styleNo = d.UnicodeTwinStyle(styleNo);
            newUnicode = true;
        }
        if (oldUnicode == newUnicode) return text;
        const TCustomDVItemInfo* item = d.GetItem(i);
        // Decoding uses the page of the item's old style, encoding the page of the new one.
        return newUnicode
                   ? ConvertToUnicodeText(d.GetStyleCodePage(d.ResolveStyleNo(item->StyleNo, item->ParaNo)), text)
                   : ConvertFromUnicodeText(d.GetStyleCodePage(styleNo), text);
    }
    void ContinueLine(int i) const {
        bool fr = false;
        // An item that began a line still does so after a piece is inserted before it. Without
        // this step the remainder would break away from its own first characters.
        if (!d.GetItem(i)->GetContinuesPara()) d.Do_NewLine(i, true, fr, -1);
    }
    // An item with this protection is converted whole even when only part of it is selected.
    bool SplitProtected(int i) const { return d.ItemHasProtection(i, TDVProtectOption::dvprStyleSplitProtect); }
};

// Runs one text style operation on the selection, on whole paragraphs, or at the caret. The result
// tells whether the document changed; a change of the current style alone is reported through
// CurTextStyleChanged and still returns false.
bool TDVEditDVData::ApplyTextStyleOperation(int kind, int32_t value, bool wholeParagraphs) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || ItemListCount() == 0) return false;
    // Installed for the whole call and put back on every way out, exceptions included.
    // ConvertTextItem reads it, and so does DoStyleConversion when a nested document asks.
    TRestore<TStyleConversion> installed(conversion_, TStyleConversion{kind, value, wholeParagraphs});

    // A table with selected cells converts them itself.
    if (PartialSelectedItem != nullptr) {
        const int i = FindItemOrOwner(PartialSelectedItem, 0);
        return i >= 0 && GetItem(i)->ApplyStyleOperation(this, i, kind, value, true);
    }

    // The current text style.
    const int caretItem = HasCaret() ? CaretItemNo() : -1;
    // The caret's paragraph decides what a paragraph-default text style resolves to; without a
    // caret the current paragraph style does.
    const int32_t curPara = caretItem >= 0 ? GetItem(caretItem)->ParaNo : ValidParaStyleNo(CurParaStyleNo);
    const int32_t cur = ResolveStyleNo(ValidTextStyleNo(CurTextStyleNo, curPara), curPara);
    // The style in use before the change is remembered, unless its protection says it is not one
    // to switch back to automatically.
    if (cur >= 0 && cur < style->TextStyles().Count() &&
        (style->TextStyles().Items(cur).Protection & dvprDoNotAutoSwitch) == 0)
        LastTextStyleNo = cur;
    const int32_t newCur = ConvertTextStyleNo(kind, value, cur, curPara, false, wholeParagraphs);
    // Compared with the stored number, not with the resolved one, so replacing an unresolved
    // number by a concrete one counts as a change.
    const bool curChanged = newCur != CurTextStyleNo;
    CurTextStyleNo = newCur;

    int a = -1, ao = 0, b = -1, bo = 0;
    GetSelBounds(a, ao, b, bo, true);
    const bool selected = a >= 0 && (a != b || ao != bo);
    if (!selected && !wholeParagraphs) return ApplyTextStyleAtCaret(caretItem, newCur, curChanged);

    // The selection, its anchor remembered, and the range that converts.
    if (!selected) {
        // Whole paragraphs without a selection: the caret serves as an empty range, which
        // NarrowTextStyleRange widens to its paragraph.
        a = b = caretItem;
        ao = bo = CaretOffsInItem();
        if (a < 0) return false;
    }
    bool anchorAtStart = true;
    {
        int ra = -1, rao = 0, rb = -1, rbo = 0;
        // Asked again without ordering the ends. If the user dragged back from item 4 to item 2,
        // the first end is now item 4 while a is 2, so the anchor is at the end.
        GetSelBounds(ra, rao, rb, rbo, false);
        anchorAtStart = !selected || (ra == a && rao == ao);
    }
    // The last member takes the selection before it is narrowed or widened, so converting whole
    // paragraphs does not enlarge what the user has selected.
    TTextStyleRange s{*this, *style, kind, value, wholeParagraphs, (GetOptions() & dvoClearTagOnStyleApp) != 0,
                      a, ao, b, bo, a, b, {TItemPos{a, ao}, TItemPos{b, bo}}};
    // This must come before BeginEditRange, which needs the final first and last items.
    NarrowTextStyleRange(s);

    const TEditRange range = BeginEditRange(s.a, s.b);
    const bool opened = BeginUndoSequence(kUndoKindTextStyle, true);
    bool changed = false;
    try {
        changed = ConvertTextStyleRange(s);
        // Joining waits until every item has its final style, and stays inside the same undo step.
        if (changed) JoinStyledNeighbours(s);
    } catch (...) {
        EndTextStyleStep(false, opened);
        throw;
    }
    EndTextStyleStep(changed, opened);
    if (!changed) {
        // No text took the style, yet the current one may have changed and its listeners still
        // need to know.
        if (curChanged) CurTextStyleChanged();
        return false;
    }

    ReformatStyled(range, false);
    // The same characters selected, the anchor at the same end; the caret
    // at the other, showing without adopting the styles it stands in.
    const TItemPos anchor = anchorAtStart ? s.sel[0] : s.sel[1], moving = anchorAtStart ? s.sel[1] : s.sel[0];
    if (selected) {
        SetCaretAt(moving.Item, moving.Offs, false);
        StoreSelectionBounds(anchor.Item, anchor.Offs, moving.Item, moving.Offs);
    } else {
        SetCaretAt(moving.Item, moving.Offs, true);
    }
    // Set again, so that the style computed above is current whatever the layout and the caret
    // placement did to it.
    CurTextStyleNo = newCur;
    Invalidate();
    CurTextStyleChanged();
    // Reported last, when layout, caret, selection and current style agree again.
    Change(true);
    return true;
}

// The step a text style conversion opened: dropped again when it changed
// nothing.
void TDVEditDVData::EndTextStyleStep(bool changed, bool opened) {
    // Only the call that opened the step closes it. Inside an enclosing operation opened is false,
    // and recording goes on there.
    if (opened) {
        if (!changed) UndoList().RemoveEmptyLastUnlessGrouped();
        UndoDest = dvudNowhere;
    }
}

// The range laid out again after a style conversion, the reformatting flag
// set for the time.
void TDVEditDVData::ReformatStyled(const TEditRange& range, bool fullReformat) {
    // While this is set UpdateResizer returns at once, so the item resizer is not rebuilt in the
    // middle of the layout. An exception clears the flag as well; left set, it would keep the
    // resizer from updating.
    StyleReformatting = true;
    try {
        ReformatAfterEdit(range, fullReformat);
    } catch (...) {
        StyleReformatting = false;
        throw;
    }
    StyleReformatting = false;
}

// Only the caret: an empty text item shows the new style at once;
// otherwise only the current style changes.
bool TDVEditDVData::ApplyTextStyleAtCaret(int caretItem, int32_t newCur, bool curChanged) {
    // Text with characters in it is not restyled by a bare caret; the new style then waits in
    // CurTextStyleNo.
    if (caretItem < 0 || !IsTextItem(GetItem(caretItem)) || ItemLength(caretItem) > 0) {
        if (curChanged) CurTextStyleChanged();
        return false;
    }
    const TEditRange range = BeginEditRange(caretItem, caretItem);
    const bool opened = BeginUndoSequence(kUndoKindTextStyle, true);
    bool changed = false;
    try {
        changed = ConvertTextItem(caretItem);
    } catch (...) {
        EndTextStyleStep(false, opened);
        throw;
    }
    EndTextStyleStep(changed, opened);
    if (changed) {
        ReformatStyled(range, false);
        // An empty text item has one place for the caret, offset 1.
        SetCaretAt(caretItem, 1);
        CurTextStyleNo = newCur;
    }
    // One report covers both reasons, so listeners are not called twice for one operation.
    if (curChanged || changed) CurTextStyleChanged();
    if (changed) Change(true);
    return changed;
}

// Whole paragraphs when asked; ends that take nothing of their items leave
// those items out.
void TDVEditDVData::NarrowTextStyleRange(TTextStyleRange& s) {
    // References into s, so that the adjustments below reach the caller's range.
    int& a = s.a;
    int& ao = s.ao;
    int& b = s.b;
    int& bo = s.bo;
    if (s.wholeParagraphs) {
        a = GetFirstParaItem(a);
        ao = ItemStartOffset(a);
        b = GetLastItemOfPara(b);
        bo = ItemEndOffset(b);
    }
    // A selection from item 2 to offset 1 of item 3 takes nothing of item 3, so it ends at the end
    // of item 2. The test b > a keeps at least one item in the range.
    if (b > a && bo <= ItemStartOffset(b)) {
        --b;
        bo = ItemEndOffset(b);
    }
    // Tested after the end has moved, so the start cannot pass it. A range within one item is left
    // as it is.
    if (a < b && ao >= ItemEndOffset(a)) {
        ++a;
        ao = ItemStartOffset(a);
    }
    s.first = a;
    s.last = b;
}

// The characters before offs n of item i become an item of the new style
// before it, taking its place in the line and its checkpoint.
bool TDVEditDVData::SplitStyleHead(TTextStyleRange& s, int i, int n) {
    int32_t styleNo = s.StyleFor(i);
    TCustomDVItemInfo* item = GetItem(i);
    // Tested before the text is copied and any record made: an item whose style would not change
    // is not split.
    if (styleNo == ResolveStyleNo(item->StyleNo, item->ParaNo)) return false;
    std::string text = s.PieceText(i, s.BytesOf(i, 1, n - 1), styleNo);
    if (styleNo == ResolveStyleNo(item->StyleNo, item->ParaNo)) return false;
    auto piece = MakeTextItem(s.clearTag ? TDVTag() : item->Tag, item->ParaNo, false, false, styleNo);
    // The piece now comes first, so it takes over a paragraph start, line break or page break from
    // the item.
    piece->ItemOptions |= static_cast<uint8_t>(item->ItemOptions & TTextStyleRange::kLineFlags);
    // A checkpoint marks the beginning of the item, which moves to the piece. It is copied first,
    // then removed from the item by an undoable step.
    if (item->Checkpoint) {
        piece->Checkpoint = item->Checkpoint->MakeCopy();
        Do_DeleteCP(i);
    }
    // Done before the insertion, while the item still has number i.
    Do_DeleteSubstring(i, 1, n - 1);
    bool fr = false;
    Do_InsertItem(i, text, std::move(piece), false, fr);
    s.ContinueLine(i + 1);
    // With n = 4 the piece holds 3 characters. Offset 6 becomes offset 3 of the remainder, while
    // offset 4 stays in item i, where it is now the end of the piece.
    for (TItemPos& p : s.sel) {
        if (p.Item > i) ++p.Item;
        else if (p.Item == i && p.Offs > n) p = {i + 1, p.Offs - n + 1};
    }
    return true;
}

// The characters from offs n of item i to its end become an item of the
// new style after it.
bool TDVEditDVData::SplitStyleTail(TTextStyleRange& s, int i, int n) {
    int32_t styleNo = s.StyleFor(i);
    TCustomDVItemInfo* item = GetItem(i);
    if (styleNo == ResolveStyleNo(item->StyleNo, item->ParaNo)) return false;
    std::string text = s.PieceText(i, s.BytesOf(i, n, ItemLength(i) - n + 1), styleNo);
    // PieceText may have exchanged the style for its Unicode twin, so the item can turn out to
    // have the right style after all.
    if (styleNo == ResolveStyleNo(item->StyleNo, item->ParaNo)) return false;
    auto piece = MakeTextItem(s.clearTag ? TDVTag() : item->Tag, item->ParaNo, false, true, styleNo);
    // A length of -1 deletes to the end of the item.
    Do_DeleteSubstring(i, n, -1);
    bool fr = false;
    Do_InsertItem(i + 1, text, std::move(piece), false, fr);
    // An offset equal to n moves to the piece, unlike in SplitStyleHead, because the converted
    // text begins there: with n = 3, offset 3 becomes offset 1 and offset 5 becomes offset 3 of
    // item i + 1.
    for (TItemPos& p : s.sel) {
        if (p.Item > i) ++p.Item;
        else if (p.Item == i && p.Offs >= n) p = {i + 1, p.Offs - n + 1};
    }
    return true;
}

// Offsets st..e strictly inside item i: the item keeps them and converts;
// copies of it take the head (with its line place) and the tail.
bool TDVEditDVData::SplitStyleMiddle(TTextStyleRange& s, int i, int st, int e) {
    TCustomDVItemInfo* item = GetItem(i);
    if (s.StyleFor(i) == ResolveStyleNo(item->StyleNo, item->ParaNo)) return false;
    // The copies keep the old style and tag, since only the middle converts. The tail drops the
    // line flags and simply continues the paragraph; with them it would repeat the item's break.
    auto copyOf = [&](bool head) {
        std::unique_ptr<TCustomDVItemInfo> c = item->ItemClass().Create(this);
        c->CopyItemFields(*item);
        c->StyleNo = item->StyleNo;
        c->ItemState = 0;
        c->Tag = item->Tag;
        if (!head)
            c->ItemOptions =
                static_cast<uint8_t>((c->ItemOptions & ~TTextStyleRange::kLineFlags) | dvioSameAsPrev);
        return c;
    };
    auto head = copyOf(true), tail = copyOf(false);
    // Both texts are taken before the item is cut. For "abcdefg" with st 3 and e 6, the head is
    // "ab", the tail "fg", and the item keeps "cde".
    std::string headText = s.BytesOf(i, 1, st - 1), tailText = s.BytesOf(i, e, ItemLength(i) - e + 1);
    if (item->Checkpoint) {
        head->Checkpoint = item->Checkpoint->MakeCopy();
        Do_DeleteCP(i);
    }
    // The tail goes first: deleting the head would shift the characters and make e point to the
    // wrong place.
    Do_DeleteSubstring(i, e, -1);
    Do_DeleteSubstring(i, 1, st - 1);
    bool fr = false;
    // Inserted behind the item before the head goes in front of it, so i still names the item for
    // both calls.
    Do_InsertItem(i + 1, tailText, std::move(tail), false, fr);
    Do_InsertItem(i, headText, std::move(head), false, fr);
    s.ContinueLine(i + 1);
    // In the same example offset 3 becomes offset 1 of the middle, offset 6 its end at offset 4,
    // and offset 7 offset 2 of the tail. Offsets below st stay in the head, which now has number
    // i.
    for (TItemPos& p : s.sel) {
        if (p.Item > i) p.Item += 2;
        else if (p.Item == i && p.Offs > e) p = {i + 2, p.Offs - e + 1};
        else if (p.Item == i && p.Offs >= st) p = {i + 1, p.Offs - st + 1};
    }
    ConvertTextItem(i + 1);
    // The split alone has changed the document, so the result is true whatever the conversion of
    // the middle returned.
    return true;
}

// The range's items converted, its ends split off where they take part of
// an item; true when anything changed.
bool TDVEditDVData::ConvertTextStyleRange(TTextStyleRange& s) {
    const int a = s.a, ao = s.ao, b = s.b, bo = s.bo;
    bool changed = false;
    if (a == b) {
        const bool whole = ao <= ItemStartOffset(a) && bo >= ItemEndOffset(a);
        // Three cases convert without a split: an item that isn't text, one taken whole, and one
        // protected against splitting.
        if (!IsTextItem(GetItem(a)) || whole || s.SplitProtected(a)) {
            changed = ConvertTextItem(a);
        } else if (ao <= ItemStartOffset(a)) {
            changed = SplitStyleHead(s, a, bo);
        } else if (bo >= ItemEndOffset(a)) {
            changed = SplitStyleTail(s, a, ao);
            // The new piece follows the item, so the converted text is now item a + 1.
            s.first = s.last = a + 1;
        } else {
            changed = SplitStyleMiddle(s, a, ao, bo);
            s.first = s.last = a + 1;
        }
        return changed;
    }
    // The last item first: the numbers before it stay.
    bool lastDone = false;
    if (IsTextItem(GetItem(b)) && bo < ItemEndOffset(b) && !s.SplitProtected(b)) {
        changed = SplitStyleHead(s, b, bo);
        // Set even if the head was not split off: its style then needs no change, and the loop
        // below must not convert the whole item, unselected end included.
        lastDone = true;
    }
    if (IsTextItem(GetItem(a)) && ao > ItemStartOffset(a) && !s.SplitProtected(a)) {
        if (SplitStyleTail(s, a, ao)) {
            changed = true;
            // The piece inserted behind item a moves the last item up by one.
            ++s.last;
        }
        // The unselected beginning stays in item a, so the loop starts behind it, whether or not a
        // piece was split off.
        s.first = a + 1;
    }
    for (int i = s.first; i <= s.last; ++i) {
        if (i == s.last && lastDone) continue;
        if (ConvertTextItem(i)) changed = true;
    }
    return changed;
}

// Neighbours that can now be one item are joined.
void TDVEditDVData::JoinStyledNeighbours(TTextStyleRange& s) {
    // One item before the range is included, since the converted text may now match its left
    // neighbour.
    const int lo = std::max(s.first - 1, 0);
    // Each step looks at items i and i + 1, hence the limit of count - 2. Going downwards, a join
    // renumbers only items already dealt with.
    for (int i = std::min(s.last, ItemListCount() - 2); i >= lo; --i) {
        if (!CanMergeItems(i, false)) continue;
        // Taken before the join, after which item i is already longer. If it had 4 characters,
        // offset 3 of item i + 1 becomes offset 7 of item i.
        const int length = ItemLength(i);
        Do_Concate(i);
        GetItem(i)->ClearLiveSpellingResult();
        for (TItemPos& p : s.sel) {
            if (p.Item == i + 1) p = {i, p.Offs + length};
            else if (p.Item > i + 1) --p.Item;
        }
    }
}

// ---------------------------------------------------------------------------
// The paragraph conversion

bool TDVEditDVData::ApplyParaStyleOperation(int kind, int32_t value) {
    // Runs one paragraph operation on every paragraph that the selection or the caret touches and
    // returns whether anything changed. It opens no undo step; RunParaOperation puts one around
    // it.
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || ItemListCount() == 0 || DrawLines.Count() == 0) return false;
    TRestore<TStyleConversion> installed(conversion_, TStyleConversion{kind, value, false});

    if (PartialSelectedItem != nullptr) {
        const int i = FindItemOrOwner(PartialSelectedItem, 0);
        return i >= 0 && GetItem(i)->ApplyStyleOperation(this, i, kind, value, true);
    }

    // The draw items of the selection, else of the caret.
    const bool selected = HasSelection(false, false);
    int fd = -1, fo = 0, ld = -1, lo = 0;
    if (selected) {
        const TDVDrawItemSelection s = GetDrawItemSelectionBounds(true);
        fd = s.StartNo;
        fo = s.StartOffs;
        ld = s.EndNo;
        lo = s.EndOffs;
    } else if (HasCaret()) {
        fd = ld = CaretDrawItemNo;
    } else {
        return false;
    }
    int first = DrawLines.Items(fd)->ItemNo, last = DrawLines.Items(ld)->ItemNo;
    // Two ranges are kept. first and last widen to whole paragraphs for the paragraph styles,
    // while selFirst and selLast shrink to the items really selected, whose inner documents take
    // the operation.
    int selFirst = first, selLast = last;
    if (selected) {
        if (fo >= DrawItemEndOffset(fd) && selFirst < selLast) ++selFirst;
        if (lo <= DrawItemStartOffset(ld) && selLast > selFirst) --selLast;
    }
    // Kept as item and offset because the new layout can renumber the draw items.
    int caretItem = -1, caretOffs = 0;
    if (HasCaret()) {
        caretItem = CaretItemNo();
        caretOffs = CaretOffsInItem();
    }
    int sa = -1, sao = 0, sb = -1, sbo = 0;
    // The ends are not put in order, so storing them again later keeps the anchor on its side.
    GetSelBounds(sa, sao, sb, sbo, false);

    first = GetFirstParaItem(first);
    last = GetLastItemOfPara(last);

    // Do_Para keeps a style-protected paragraph (and records the exact old
    // numbers, so that undo gives back any mix): whether it changes a range.
    TParaInfos& paras = style->ParaStyles();
    auto changesRange = [&](int from, int to, int32_t paraNo) {
        for (int i = from; i <= to; ++i) {
            const TCustomDVItemInfo* item = GetItem(i);
            if (item->ParaNo == paraNo) continue;
            const bool prot = item->ParaNo >= 0 && item->ParaNo < paras.Count() &&
                              (paras.Items(item->ParaNo).Options & dvpaoStyleProtect) != 0;
            // A protected item still counts when it continues a paragraph whose previous item
            // already has the new number: that paragraph is mixed, and the change evens it out.
            if (!prot || (i >= 1 && !item->StartsParagraph() && GetItem(i - 1)->ParaNo == paraNo)) return true;
        }
        return false;
    };
    const TEditRange range = BeginEditRange(first, last);
    bool changed = false, full = false, fr = false;
    if (kind == dvsopParaStyle) {
        // Nothing is recorded for paragraphs that already have the style, so the caller finds an
        // empty step to drop.
        if (changesRange(first, last, value)) {
            Do_Para(first, last, fr, value);
            full = fr;
            changed = true;
        }
    } else {
        // Each paragraph is asked once, by its first item, and takes the
        // answer whole.
        for (int p = first; p <= last;) {
            const int pe = GetLastItemOfPara(p);
            const int32_t answer = ConvertParaStyleNo(kind, value, GetItem(p)->ParaNo);
            if (changesRange(p, pe, answer)) {
                Do_Para(p, pe, fr, answer);
                // One paragraph that needs the full layout is enough; a later one that doesn't
                // must not reset this.
                full = full || fr;
                changed = true;
            }
            p = pe + 1;
        }
    }
    // Items with documents of their own take the operation to them.
    for (int i = selFirst; i <= selLast; ++i)
        if (!IsTextItem(GetItem(i)) && GetItem(i)->ApplyStyleOperation(this, i, kind, value, false)) changed = true;
    if (!changed) return false;

    ReformatStyled(range, full);
    if (caretItem >= 0) SetCaretAt(caretItem, caretOffs, true);
    if (sa >= 0) StoreSelectionBounds(sa, sao, sb, sbo);
    Invalidate();
    Change(true);
    return true;
}

// ---------------------------------------------------------------------------
// Entry points

bool TDVEditDVData::ApplyTextStyle(int32_t styleNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || styleNo < 0 || styleNo >= style->TextStyles().Count() || !CanChange()) {
        Beep();
        return false;
    }
    return ApplyTextStyleOperation(dvsopTextStyle, styleNo, false);
}

bool TDVEditDVData::ApplyStyleConversion(int32_t userData) {
    if (GetDVStyle() == nullptr || !HasOnStyleConversion()) return false;
    // The test applies only when something is selected.
    if (HasSelection() && !CanChange()) {
        Beep();
        return false;
    }
    return ApplyTextStyleOperation(dvsopTextConversion, userData, false);
}

// Only an index past the last template is refused. A negative one goes through and resets the
// styles to what they are without a template.
bool TDVEditDVData::ApplyTextStyleTemplate(int templateIndex, bool toWholeParagraphs) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || templateIndex >= style->StyleTemplates().Count() || !CanChange()) {
        Beep();
        return false;
    }
    return ApplyTextStyleOperation(dvsopTextTemplate, templateIndex, toWholeParagraphs);
}

namespace {

// The paragraph entry points: one step around the data's paragraph conversion.
bool RunParaOperation(TDVEditDVData& d, int kind, int32_t value) {
    // The undo step is opened here, whereas the text operation opens its own. On both ways out an
    // empty step is removed and recording stops, but only if this call opened the step; otherwise
    // the enclosing operation still needs both.
    const bool opened = d.BeginUndoSequence(TDVEditDVData::kUndoKindParaStyle, true);
    bool changed = false;
    try {
        changed = d.ApplyParaStyleOperation(kind, value);
    } catch (...) {
        if (opened) {
            d.UndoList().RemoveEmptyLastUnlessGrouped();
            d.UndoDest = dvudNowhere;
        }
        throw;
    }
    if (opened) {
        if (!changed) d.UndoList().RemoveEmptyLastUnlessGrouped();
        d.UndoDest = dvudNowhere;
    }
    return changed;
}

}  // namespace

bool TDVEditDVData::ApplyParaStyle(int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || paraNo < 0 || paraNo >= style->ParaStyles().Count() || !CanChange()) {
        Beep();
        return false;
    }
    return RunParaOperation(*this, dvsopParaStyle, paraNo);
}

// Without a handler there is nothing to ask, so this returns quietly; the beep is kept for a
// document that refuses the change.
bool TDVEditDVData::ApplyParaStyleConversion(int32_t userData) {
    if (GetDVStyle() == nullptr || !HasOnParaStyleConversion()) return false;
    if (!CanChange()) {
        Beep();
        return false;
    }
    return RunParaOperation(*this, dvsopParaConversion, userData);
}

// As with text styles, a negative index is accepted: ConvertParaStyleNo then resets each paragraph
// style instead of applying a template.
bool TDVEditDVData::ApplyParaStyleTemplate(int templateIndex) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || templateIndex >= style->StyleTemplates().Count() || !CanChange()) {
        Beep();
        return false;
    }
    return RunParaOperation(*this, dvsopParaTemplate, templateIndex);
}

}  // namespace richtext
