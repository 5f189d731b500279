// Inserting one item at the caret, and the small operations that make and
// insert text items for the editing operations.
#include <memory>
#include <string>
#include <utility>

#include "richtext/edit/DVEDVData.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

// ---------------------------------------------------------------------------
// Text items

int32_t TDVEditDVData::ValidParaStyleNo(int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || paraNo < 0 || paraNo >= style->ParaStyles().Count()) return 0;
    return paraNo;
}

int32_t TDVEditDVData::ValidTextStyleNo(int32_t styleNo, int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return styleNo < 0 ? 0 : styleNo;
    const int count = style->TextStyles().Count();
    if (styleNo == dvsDefStyle || (styleNo >= 0 && styleNo < count)) return styleNo;
    const int32_t def = style->ParaStyles().Count() > 0
                            ? style->ParaStyles().Items(ValidParaStyleNo(paraNo)).DefStyleNo
                            : -1;
    return def >= 0 && def < count ? def : 0;
}

bool TDVEditDVData::IsUnicodeTextStyle(int32_t styleNo, int32_t paraNo) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return false;
    const int32_t resolved = ResolveStyleNo(styleNo, ValidParaStyleNo(paraNo));
    return resolved >= 0 && resolved < style->TextStyles().Count() && style->TextStyles().Items(resolved).Unicode;
}

namespace {

void SetTextItemFlags(TCustomDVItemInfo& item, bool br, bool continuesPara, bool unicode) {
    item.ItemOptions = unicode ? dvioUnicodeText : 0;
    if (continuesPara) item.SetContinuesPara(true);
    else if (br) item.SetLineBreakBefore(true);
}

}  // namespace

std::unique_ptr<TCustomDVItemInfo> TDVEditDVData::MakeTextItem(const TDVTag& tag, int32_t paraNo, bool br,
                                                               bool continuesPara, int32_t styleNo) {
    std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(this);
    item->StyleNo = styleNo;
    item->ParaNo = paraNo;
    SetTextItemFlags(*item, br, continuesPara, IsUnicodeTextStyle(styleNo, paraNo));
    item->Tag = tag;
    return item;
}

std::unique_ptr<TCustomDVItemInfo> TDVEditDVData::MakeTextItemCopy(const TDVTag& tag, const TCustomDVItemInfo& source,
                                                                   bool br, bool continuesPara) {
    std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(this);
    item->CopyItemFields(source);
    item->StyleNo = source.StyleNo;
    item->ItemState = 0;
    SetTextItemFlags(*item, br, continuesPara, IsUnicodeTextStyle(item->StyleNo, item->ParaNo));
    item->Tag = tag;
    return item;
}

TCustomDVItemInfo* TDVEditDVData::InsertNewTextItem(int itemNo, std::string text, bool br, bool continuesPara,
                                                    int32_t styleNo, int32_t paraNo, const TDVTag& tag,
                                                    bool& fullReformat) {
    std::unique_ptr<TCustomDVItemInfo> item = MakeTextItem(tag, paraNo, br, continuesPara, styleNo);
    TCustomDVItemInfo* raw = item.get();
    Do_InsertItem(itemNo, text, std::move(item), false, fullReformat);
    return raw;
}

TCustomDVItemInfo* TDVEditDVData::InsertTextItemCopy(int itemNo, std::string text, bool br, bool continuesPara,
                                                     const TCustomDVItemInfo& source, const TDVTag& tag,
                                                     bool& fullReformat) {
    std::unique_ptr<TCustomDVItemInfo> item = MakeTextItemCopy(tag, source, br, continuesPara);
    // The text comes in the source's encoding; a copy whose style disagrees
    // with the source's option bit takes the style's.
    const bool fromUnicode = IsUnicodeItemText(source.ItemOptions);
    const bool toUnicode = IsUnicodeItemText(item->ItemOptions);
    if (fromUnicode != toUnicode) {
        const unsigned cp = GetStyleCodePage(ResolveStyleNo(item->StyleNo, ValidParaStyleNo(item->ParaNo)));
        text = toUnicode ? ConvertToUnicodeText(cp, text) : ConvertFromUnicodeText(cp, text);
    }
    TCustomDVItemInfo* raw = item.get();
    Do_InsertItem(itemNo, text, std::move(item), false, fullReformat);
    return raw;
}

TCustomDVItemInfo* TDVEditDVData::InsertEmptyTextItem(int itemNo, bool br, bool continuesPara, int32_t styleNo,
                                                      int32_t paraNo, const TDVTag& tag, bool& fullReformat) {
    return InsertNewTextItem(itemNo, std::string(), br, continuesPara, styleNo, paraNo, tag, fullReformat);
}

}  // namespace richtext
