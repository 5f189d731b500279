// Pieces both HTML bodies use: checkpoint anchors, hyperlink tags, item
// hints, the HTML of text items, items that write themselves, the host's
// paragraph code and the notes sections after the body.
#include <algorithm>
#include <cctype>
#include <string>

#include "platform/rtl/CodePage.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/CDVDataHTMLImpl.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace htmlbody {

namespace {
// Compares byte by byte without case, so "Symbol" and "SYMBOL" match. The cast to unsigned char is
// needed because tolower is undefined for negative values, which bytes from 0x80 up would be where
// char is signed.
bool SameNameNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
}  // namespace

// Takes any number, the -1 of ItemTextStyleNo included, so a caller needs only the null check. The
// pointer leads into the style sheet itself and is not the caller's to free.
TFontInfo* TextStyleOf(TDVStyle& style, int32_t styleNo) {
    if (styleNo < 0 || styleNo >= style.TextStyles().Count()) return nullptr;
    return &style.TextStyles().Items(styleNo);
}

int32_t ItemTextStyleNo(TCustomDVData& data, int itemNo) {
    TCustomDVItemInfo* item = data.GetItem(itemNo);
    // The stored number goes through ResolveStyleNo together with the paragraph, so code that
    // needs the governing style must not index the sheet with item->StyleNo directly.
    if (item->StyleNo >= 0) return data.ResolveStyleNo(item->StyleNo, item->ParaNo);
    return item->GetAssociatedTextStyleNo();
}

bool IsNotHTML(const TCustomDVFontInfo* style) {
    // A style with both flags counts as HTML and gives false, as does a null style, so an item
    // without a text style is never held back by this test.
    return style != nullptr && (style->Options & dvteoRTFCode) != 0 && (style->Options & dvteoHTMLCode) == 0;
}

std::string ItemHintAttr(TCustomDVData& data, int itemNo, THTMLWriteOptions options) {
    std::string hint;
    if (!data.GetItem(itemNo)->ReadStrAttribute(1, hint) || hint.empty()) return {};
    // The hint is text: "&", "<" and ">" escaped first; its double quotes
    // become apostrophes, so nothing in it ends the attribute.
    std::string text;
    // One pass over the source characters, so the ampersand that starts an added entity is not
    // escaped again: "a<b" becomes "a&lt;b" and not "a&amp;lt;b".
    for (char c : hint) {
        switch (c) {
            case '&': text += "&amp;"; break;
            case '<': text += "&lt;"; break;
            case '>': text += "&gt;"; break;
            default: text += c;
        }
    }
    std::string attr = FormatHintAttribute(1, text);
    // The finished attribute is converted as a whole; the markup around the hint is ASCII. Without
    // a style sheet code page 0 is passed.
    if (options & dvhtmlUTF8) {
        TDVStyle* style = data.GetDVStyle();
        attr = ConvertTextToUTF8(style != nullptr ? style->DefCodePage : 0, attr);
    }
    return attr;
}

std::string ParagraphCode(TCustomDVData& data, int itemNo, bool paraStart, bool css) {
    std::string code;
    // The data object is passed along as an argument because the call climbs to the outermost
    // document, and itemNo means something only together with the document that holds the item.
    data.GetParagraphHTMLCode(&data, itemNo, paraStart, css, code);
    return code;
}

std::string SavedItemText(const std::string& text, THTMLWriteOptions options) {
    if (!(options & dvhtmlUTF8)) return text;
    // Clearing the lowest bit of the size drops an odd last byte, so the conversion sees whole
    // two-byte units: 7 bytes are read as 6, which is 3 characters.
    return platform::Utf16ToUtf8(CopyBytesToWideString(std::string_view(text).substr(0, text.size() & ~size_t{1})));
}

void WriteItemSelf(TCustomDVData& data, TStream& stream, int itemNo, const std::string& path,
                   const std::string& imagesPrefix, int& imageCounter, TColor backColor, THTMLWriteOptions options,
                   bool css, TDVHTMLImageCache* imageCache) {
    TCustomDVItemInfo* item = data.GetItem(itemNo);
    std::string text;
    // A true answer replaces the item's own HTML altogether. When the supplied text is empty
    // nothing is written, and the image counter stays as it was.
    if (data.DoSaveItemToFile(TDVSaveFormat::dvsfHTML, item, text)) {
        Write(stream, SavedItemText(text, options));
        return;
    }
    TDVHTMLSaveInfo info;
    info.Path = path;
    info.ImagesPrefix = imagesPrefix;
    info.ImageCounter = imageCounter;
    info.SaveOptions = options;
    info.CSS = css;
    info.BackColor = backColor;
    info.ImageCache = imageCache;
    item->WriteHTML(stream, &data, itemNo, data.GetItemRawText(itemNo), info);
    // The counter travels by value inside info, so it has to be copied back. Without this the next
    // item would start numbering its images from the same value again.
    imageCounter = info.ImageCounter;
}

}  // namespace htmlbody

using namespace htmlbody;

void TCustomDVData::GetParagraphHTMLCode(TCustomDVData* data, int itemNo, bool paraStart, bool css,
                                         std::string& text) {
    // Nested documents hand the request up, with data still naming the document that asked. At the
    // outermost one the text is cleared, so the default is no code and a stale value of the caller
    // does not survive.
    TCustomDVData* root = GetOutermostData();
    if (root != this) {
        root->GetParagraphHTMLCode(data, itemNo, paraStart, css, text);
        return;
    }
    text.clear();
}

void TCustomDVData::HTMLWriteCheckpoint(TStream& stream, const TDVCPInfo* cp, THTMLWriteOptions options,
                                        bool lineEndFirst, const std::string& prefix, int32_t& counter) {
    // Without a checkpoint nothing is written, not even the leading line end, and the counter does
    // not move.
    if (cp == nullptr) return;
    std::string line = lineEndFirst ? "\r\n" : "";
    if ((options & dvhtmlCheckpointNames) && !cp->Name.empty()) {
        std::string name = cp->Name;
        if (options & dvhtmlUTF8) {
            TDVStyle* style = GetDVStyle();
            // Conversion comes before escaping here, so DVHtmlEscapeAttr works on the bytes that
            // reach the page.
            name = ConvertTextToUTF8(style != nullptr ? style->DefCodePage : 0, name);
        }
        line += "<a name=\"" + DVHtmlEscapeAttr(name) + "\"></a>";
    } else {
        // Bare as HTML allows it; quoted (and escaped) under XHTML or when
        // the prefix needs it.
        line += "<a name=" + HtmlStrAttr(prefix + std::to_string(counter), options) + "></a>";
    }
    line += "\r\n";
    Write(stream, line);
    // Named checkpoints advance the counter too, so a generated name tells the checkpoint's place
    // among all those written: after two named ones starting from 0, an unnamed one gets the
    // prefix followed by 2. The test keeps the signed counter from overflowing.
    if (counter < INT32_MAX) ++counter;
}

void TCustomDVData::HTMLOpenJump(int itemNo, const std::string& attribute, THTMLWriteOptions options,
                                 std::string& result) {
    result.clear();
    TCustomDVItemInfo* item = GetItem(itemNo);
    std::string target, attrs;
    // Added in 64 bits and clamped afterwards, since the sum of two large int values could
    // overflow: item jump 3 in a document whose first number is 10 asks for jump 13.
    const int64_t jumpNo = int64_t{item->JumpID} + GetFirstJumpNo();
    WriteHyperlink(static_cast<int>(std::clamp<int64_t>(jumpNo, INT32_MIN, INT32_MAX)), this, itemNo,
                   TDVSaveFormat::dvsfHTML, target, attrs);
    // An empty result tells the caller that no tag was opened. Attributes alone are enough to open
    // one, which then has no href.
    if (target.empty() && attrs.empty()) return;
    // The attribute text is the host's markup; the target is a value and
    // is escaped (its scheme, whatever it is, is kept).
    if (!attrs.empty()) attrs.insert(0, " ");
    const std::string caller = attribute.empty() ? std::string() : " " + attribute;
    if (!target.empty()) result = "<a" + caller + " href=\"" + DVHtmlEscapeAttr(target) + "\"" + attrs + ">";
    else result = "<a" + caller + attrs + ">";
    // The whole tag is converted, the caller's attribute and the host's markup included, so both
    // are read as text in the default code page.
    if (options & dvhtmlUTF8) {
        TDVStyle* style = GetDVStyle();
        result = ConvertTextToUTF8(style != nullptr ? style->DefCodePage : 0, result);
    }
}

void TCustomDVData::HTMLTextOfItem(const std::string&, int itemNo, std::string& result, THTMLWriteOptions options,
                                   bool symbol) {
    TCustomDVItemInfo* item = GetItem(itemNo);
    const std::string& raw = GetItemRawText(itemNo);
    std::string saved = raw;
    // The handler gets a copy that starts as the item's raw text. Its changes count only when it
    // answers true; otherwise the code below goes on from raw.
    if (DoSaveItemToFile(TDVSaveFormat::dvsfHTML, item, saved)) {
        result = SavedItemText(saved, options);
        return;
    }
    const int count = ItemListCount();
    // An empty text item that is a whole line by itself becomes a line break, as it would
    // otherwise leave no trace on the page. The end of the list is tested first, so
    // StartsParagraph is not asked about an item past the last.
    if (raw.empty() && StartsNewLine(itemNo) && (itemNo + 1 == count || StartsParagraph(itemNo + 1))) {
        result = "<br" + HtmlEmptyTagEnd(options) + ">";
        return;
    }
    TDVStyle* style = GetDVStyle();
    const int32_t styleNo = ResolveStyleNo(item->StyleNo, item->ParaNo);
    TFontInfo* ts = style != nullptr ? TextStyleOf(*style, styleNo) : nullptr;
    const bool special = ts != nullptr && (ts->Options & dvteoHTMLCode) != 0;
    const bool symbolFont = symbol && ts != nullptr && SameNameNoCase(ts->FontName, "Symbol");
    // The Unicode flag decides how the raw bytes are read, and within either kind the Symbol font
    // is tested before the encoding options.
    if (item->ItemOptions & dvioUnicodeText) {
        if (symbolFont) result = SymbolToHtmlW(raw);
        else if (options & dvhtmlUTF8) result = UnicodeToHtmlUTF8(raw, special);
        else result = UnicodeToHtml(raw, special);
    } else if (symbolFont) {
        result = SymbolToHtml(raw);
    } else if (!special && (options & (dvhtmlXHTML | dvhtmlUTF8)) == dvhtmlXHTML &&
               std::any_of(raw.begin(), raw.end(), [](char c) { return static_cast<uint8_t>(c) >= 0x80; })) {
        // An 8-bit XHTML page may declare no encoding, and an XML reader
        // then reads UTF-8: characters beyond ASCII go out as references.
        result = UnicodeToHtml(ConvertToUnicodeText(GetStyleCodePage(styleNo), raw), false);
    } else {
        // Escaping is done on the item's own bytes and the conversion follows, with the code page
        // of the item's style and not the sheet's default.
        result = HtmlEscapeText(raw, special);
        if (options & dvhtmlUTF8) result = ConvertTextToUTF8(GetStyleCodePage(styleNo), result);
    }
    // Text that is HTML code is left alone here, because its spaces may belong to tags.
    if (!special) HtmlXHTMLSpaces(result, options);
}

void TCustomDVData::HTMLWriteNotes(const std::string& path, const std::string& imagesPrefix,
                                   const TDVItemClass& noteClass, TDVHTMLImageCache* imageCache, int& imageCounter,
                                   TColor color, THTMLWriteOptions options, bool css, TStream& stream) {
    // Only the outermost document writes the notes: the notes of a document
    // are those of its whole tree, so a cell or a note writing them again
    // would repeat them inside itself.
    if (dynamic_cast<TDVNoteData*>(this) != nullptr || GetOutermostData() != this) return;
    if (!(GetStateFlags() & dvstMainDocument)) return;
    TCustomDVData* root = GetOutermostData();
    // The search comes before any output, so a document without notes of this class gets no
    // separating rule either.
    TCustomDVNoteItemInfo* note = FindNote(root, nullptr, noteClass);
    if (note == nullptr) return;
    // Each note is written as a bare body, since it lands inside a page whose head and end are not
    // its own to write.
    const THTMLWriteOptions noteOptions =
        static_cast<THTMLWriteOptions>((options | dvhtmlOnlyBody) & ~(dvhtmlOnlyHead | dvhtmlOnlyEnd));
    const TColor silver = static_cast<TColor>(0xC0C0C0);
    const std::string colorAttr = (css || (options & dvhtmlStyleAttributes))
                                      ? "style= \"color : " + ColorToHtmlCode(silver, false) + "\""
                                      : "color=\"" + ColorToHtmlCode(silver, false) + "\"";
    Write(stream, "<hr " + HtmlFlagAttr("noshade", noteOptions) + " " + colorAttr +
                      " width=\"30%\" align=\"left\" size=\"2\" " + HtmlEmptyTagEnd(noteOptions) + ">\r\n");
    TDVSeqList* list = root->GetSeqList(false);
    TColor noteColor = color;
    for (; note != nullptr; note = FindNote(root, note, noteClass)) {
        const int index = note->GetIndexInList(list);
        // The class is told by the address of its class object, and whatever is not a footnote is
        // named as an endnote. A footnote with index 2 gets the anchor name "footnote2".
        Write(stream, std::string("<a name=\"") + (&noteClass == &TDVFootnoteItemInfo::Class() ? "footnote" : "endnote") +
                          std::to_string(index) + "\"></a>");
        // The anchor is already out at this point, so a link to a note without a document still
        // finds its target.
        if (!note->Document) continue;
        if (css) {
            note->Document->WriteCSSHTML(stream, path, "", imagesPrefix, "", "", "", noteOptions, noteColor,
                                         noteColor, imageCounter, 0, 0, 0, 0, nullptr, imageCache);
        } else {
            note->Document->WriteHTML(stream, path, "", imagesPrefix, noteOptions, color, imageCounter, 0, 0, 0, 0,
                                      nullptr, imageCache);
        }
    }
}

}  // namespace richtext
