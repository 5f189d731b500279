// The HTML body with a CSS style sheet: paragraph and text styles as class
// attributes (or inline style attributes), one span for each run of text in
// one style, tables as blocks, lists as nested ul and ol elements with CSS
// list items, then the notes sections.
#include <string>

#include "platform/gfx/Graphics.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/CDVDataHTMLImpl.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

using namespace htmlbody;

namespace {

// Declarations may begin with blanks, which would show at the start of a style attribute. Text of
// nothing but blanks becomes empty, so that tests for empty declarations work.
std::string TrimLeft(std::string s) {
    const size_t from = s.find_first_not_of(' ');
    return from == std::string::npos ? std::string() : s.substr(from);
}

// Answers an empty string rather than nullptr, so callers can append it or look at its first
// character without a test.
const char* PageBreakDecl(const TCustomDVItemInfo* item) {
    return (item->ItemOptions & dvioPageBreakBefore) ? "page-break-before: always;" : "";
}

// Under inline CSS the paragraph style's declarations, then the page break.
std::string InlineParaText(TDVStyle& style, const TCustomDVItemInfo* item, THTMLWriteOptions options,
                           bool ignoreLeftIndents) {
    // Both parts end up in one text with a single blank between them. Without inline CSS only the
    // page break can be in it, and the text is empty when there is none.
    std::string text;
    if (options & dvhtmlInlineCSS)
        text = TrimLeft(style.ParaStyles().Items(item->ParaNo).CSSText(nullptr, ignoreLeftIndents, false, false));
    const std::string pb = PageBreakDecl(item);
    if (!pb.empty()) text += text.empty() ? pb : " " + pb;
    return text;
}

// Text style 0 is written as the style of the body when it can be.
bool BodyStyleFlag(TDVStyle& style, THTMLWriteOptions options) {
    if (style.TextStyles().Count() == 0 || (options & dvhtmlNoDefaultStyles)) return false;
    const TFontInfo& s0 = style.TextStyles().Items(0);
    return !s0.Jump && s0.BackColor == platform::clNone;
}

// Writes the items of a document body one by one, keeping the paragraph,
// list item, list and span left open by the items before.
class TCSSBodyWriter {
public:
    // The paths, stream, current colour and image counter are held by reference and must outlive
    // the writer. The number of items is taken here, so the document must not gain or lose items
    // until WriteEnd. An empty checkpoint prefix is replaced by the default name.
    TCSSBodyWriter(TCustomDVData& data, TDVStyle& style, TStream& stream, const std::string& path,
                   const std::string& imagesPrefix, const std::string& checkpointPrefix, THTMLWriteOptions options,
                   TColor color, TColor& currentColor, int& imageCounter, TDVHTMLImageCache* cache)
        : d(data), style(&style), stream(stream), path(path), imagesPrefix(imagesPrefix),
          prefix(checkpointPrefix.empty() ? std::string("DocViewCheckpoint") : checkpointPrefix), options(options),
          color(color), currentColor(currentColor), imageCounter(imageCounter), cache(cache),
          bodyStyle(BodyStyleFlag(style, options)), emptyEnd(HtmlEmptyTagEnd(options)),
          count(data.ItemListCount()) {
        TCustomDVData::CSSParaTag(paraTag);
    }

    // To be called for every item in rising order, since what is closed and opened depends on the
    // item before, and then WriteEnd once.
    void WriteItem(int i) {
        TCustomDVItemInfo* item = d.GetItem(i);
        if (!(item->ItemOptions & dvioSameAsPrev)) StartParagraph(i, item);
        WriteContent(i, item);
    }

    void WriteEnd() {
        // The order is fixed by the nesting: the span is inside the list item, and the list item
        // inside the list that CloseList ends.
        if (listItemOpen) {
            CloseSpan();
            Write(stream, "</li>\r\n" + ParagraphCode(d, count, false, true));
            listItemOpen = false;
        }
        CloseList();
        CloseOpen(count);
        d.HTMLWriteCheckpoint(stream, d.NotAddedCP(), options, false, prefix, counter);
    }

private:
    TCustomDVData& d;
    TDVStyle* style;
    TStream& stream;
    const std::string& path;
    const std::string& imagesPrefix;
    const std::string prefix;
    const THTMLWriteOptions options;
    const TColor color;
    // The background behind the item being written: the paragraph's own colour or the page's. The
    // caller sees its last value.
    TColor& currentColor;
    int& imageCounter;
    TDVHTMLImageCache* const cache;
    const bool bodyStyle;
    const std::string emptyEnd;
    const int count;
    std::string paraTag;

    int32_t counter = 0;
    TDVMarkerItemInfo* listMarker = nullptr;
    bool listItemOpen = false;
    // It is -1 when no paragraph is open. List items do not use it but listItemOpen.
    int32_t openPara = -1;     // the paragraph style of the open paragraph
    bool openBlock = false;    // it was opened as a block
    // Also remembers that the wrapper is open: when not empty, CloseOpen writes one more closing
    // div.
    std::string alignDiv;      // the alignment wrapper inside the block
    // It is -1 when no span is open, also while text of style 0 is written in the style of the
    // body.
    int32_t openSpan = -1;     // the text style of the open span
    // Working storage for attributes, filled anew before each use.
    std::string attr;

    void CloseSpan() {
        if (openSpan >= 0) Write(stream, "</span>");
        openSpan = -1;
    }
    void CloseList() {
        if (listMarker != nullptr) listMarker->HTMLChangeListLevel(stream, listMarker->Level, -1, true, *style);
        listMarker = nullptr;
    }
    // Closes from the inside out: the span, then the list item or the paragraph. A centred block
    // ends with two closing div tags, one for the wrapper and one for the block. When nothing is
    // open, nothing is written, so it can be called at any time.
    void CloseOpen(int itemNo) {
        CloseSpan();
        if (listItemOpen) {
            Write(stream, "</li>\r\n" + ParagraphCode(d, itemNo, false, true));
            listItemOpen = false;
        } else if (openPara >= 0) {
            if (openBlock) Write(stream, (alignDiv.empty() ? "" : "</div>") + std::string("</div>\r\n"));
            else Write(stream, "</" + paraTag + ">\r\n");
            Write(stream, ParagraphCode(d, itemNo, false, true));
            openPara = -1;
            openBlock = false;
            alignDiv.clear();
        }
    }
    // Carries a copy of the image counter. Whoever passes it to a call that can save pictures has
    // to copy the counter back afterwards.
    TDVHTMLSaveInfo SaveInfo() {
        TDVHTMLSaveInfo info;
        info.Path = path;
        info.ImagesPrefix = imagesPrefix;
        info.ImageCounter = imageCounter;
        info.SaveOptions = options;
        info.CSS = true;
        info.BackColor = currentColor;
        info.ImageCache = cache;
        return info;
    }

    // Closes what the paragraph before left open and opens the item's
    // paragraph, list item or line break.
    void StartParagraph(int i, TCustomDVItemInfo* item) {
        // CloseOpen writes its own line end, so one is needed here only when nothing is open or
        // when a line break keeps the paragraph open.
        if ((openPara < 0 && !listItemOpen) || (item->ItemOptions & dvioBR)) Write(stream, "\r\n");
        if (item->ItemOptions & dvioBR) {
            Write(stream, "<br" + emptyEnd + ">");
        } else {
            CloseOpen(i);
            const TColor paraColor = style->ParaStyles().Items(item->ParaNo).Background.Color;
            // Set before any list item or content is written, as pictures saved for them take this
            // colour as their background.
            currentColor = paraColor == platform::clNone ? color : paraColor;
            TDVMarkerItemInfo* marker =
                item->StyleNo == dvsListMarker ? dynamic_cast<TDVMarkerItemInfo*>(item) : nullptr;
            TDVListLevel* level = marker != nullptr ? marker->GetLevelInfo(*style) : nullptr;
            if (item->StyleNo == dvsBreak) {
                // A rule ends an open list: it is no list item.
                CloseList();
            } else if (level != nullptr && (options & dvhtmlListsAsParagraphs)) {
                OpenListParagraph(i, marker, level);
            } else if (level != nullptr) {
                OpenListItem(i, marker, level);
            } else {
                OpenParagraph(i, item, marker);
            }
        }
    }

    // A list level written as a paragraph with the level's indents.
    void OpenListParagraph(int i, TDVMarkerItemInfo* marker, TDVListLevel* level) {
        // No list has to be closed here: with dvhtmlListsAsParagraphs no item goes through
        // OpenListItem, so listMarker stays nullptr.
        Write(stream, ParagraphCode(d, i, true, true));
        // Paragraph style 0 gets no class unless the default styles were left out of the sheet.
        // The indents in the style attribute take precedence over those of the class.
        if ((marker->ParaNo != 0 || (options & dvhtmlNoDefaultStyles)) &&
            !(options & dvhtmlInlineCSS)) {
            // The class, and one style attribute: the page break, then the level's indents.
            Write(stream, "<" + paraTag + " class=" +
                              HtmlStrAttr("dvps" + std::to_string(marker->ParaNo), options) +
                              " style=\"" + PageBreakDecl(marker) +
                              (PageBreakDecl(marker)[0] != 0 ? " " : "") + level->GetIndentCSS() +
                              "\">");
        } else {
            // The paragraph's left indents are left out of the declarations, because the level's
            // indents follow in the same attribute.
            const std::string text = InlineParaText(*style, marker, options, true);
            Write(stream, "<" + paraTag + " style=\"" + DVHtmlEscapeAttr(text) +
                              (text.empty() ? "" : " ") + level->GetIndentCSS() + "\">");
        }
        openPara = marker->ParaNo;
    }

    void OpenListItem(int i, TDVMarkerItemInfo* marker, TDVListLevel* level) {
        // Needs the previous marker to see which levels to open or close, so listMarker is
        // replaced after it.
        marker->HTMLOpenOrCloseListLevels(stream, listMarker, true, *style);
        Write(stream, ParagraphCode(d, i, true, true));
        listMarker = marker;
        listItemOpen = true;
        std::string li = level->HasNumbering()
                             ? "<li value=" + HtmlIntAttr(marker->Counter, options)
                             : std::string("<li");
        // Left indents are ignored here too: in a list the position comes from the list's levels.
        d.CSSParaStyleAttr(i, options, true, attr);
        TDVHTMLSaveInfo info = SaveInfo();
        std::string itemCSS = marker->HTMLListItemCSS(&d, i, info);
        // A marker can save a picture of its own, so the counter is taken back for the next one.
        imageCounter = info.ImageCounter;
        // One style attribute: the paragraph's declarations
        // (inline CSS, or a page break) and then the list item's.
        const std::string styleStart = "style=\"";
        // An element may have just one style attribute, so two are merged. With attr ending in
        // style="page-break-before: always;" and itemCSS being style="margin-left: 24px;" after
        // one blank, attr loses its last quote, itemCSS its first eight characters, and a blank
        // joins the rest. The second part brings the closing quote. This relies on
        // CSSParaStyleAttr putting style last. If attr has an empty style value, no blank is
        // added.
        const size_t at = attr.find(styleStart);
        if (at != std::string::npos && itemCSS.size() > styleStart.size() + 1) {
            std::string inner = attr.substr(0, attr.size() - 1);
            const std::string more = itemCSS.substr(styleStart.size() + 1);
            attr = inner + (inner.size() > at + styleStart.size() ? " " : "") + more;
            itemCSS.clear();
        }
        if (!attr.empty()) li += " " + attr;
        li += itemCSS + ">";
        Write(stream, li);
    }

    // A paragraph outside lists: a block where the item asks for one.
    void OpenParagraph(int i, TCustomDVItemInfo* item, TDVMarkerItemInfo* marker) {
        CloseList();
        Write(stream, ParagraphCode(d, i, true, true));
        d.CSSParaStyleAttr(i, options, false, attr);
        // Block content such as a table would end a p element early, so it is put in a div
        // whatever CSSHTMLParagraphAsDiv says. A list marker without a level stays an ordinary
        // paragraph.
        if (marker == nullptr && item->GetBoolProperty(11)) {
            d.CSSAlignDiv(i, options, alignDiv);
            Write(stream, "<div" + (attr.empty() ? "" : " " + attr) + ">" + alignDiv);
            openBlock = true;
        } else {
            Write(stream, "<" + paraTag + (attr.empty() ? "" : " " + attr) + ">");
        }
        openPara = item->ParaNo;
    }

    void WriteContent(int i, TCustomDVItemInfo* item) {
        // The item's content.
        d.HTMLWriteCheckpoint(stream, item->Checkpoint.get(), options, false, prefix, counter);
        const bool hyperlink = item->GetStyledBoolProperty(2, *style);
        const int32_t assoc = item->StyleNo < 0 ? item->GetAssociatedTextStyleNo() : -1;
        // An item with no text style stands outside any span. The item before it has already
        // closed its own, because the styles differ.
        if (item->StyleNo < 0 && assoc < 0) {
            std::string jump;
            if (hyperlink) d.HTMLOpenJump(i, "", options, jump);
            Write(stream, jump);
            WriteItemSelf(d, stream, i, path, imagesPrefix, imageCounter, currentColor, options, true,
                          cache);
            if (!jump.empty()) Write(stream, "</a>");
            return;
        }
        const int32_t s = ItemTextStyleNo(d, i);
        TFontInfo* ts = TextStyleOf(*style, s);
        // The checkpoint is already written, so links to this place work although the text is left
        // out.
        if (IsNotHTML(ts)) return;
        std::string jump;
        if (hyperlink) {
            // The link tag itself carries the text style, so a link needs no span inside or around
            // it.
            d.CSSTextStyleAttr(s, options, attr);
            d.HTMLOpenJump(i, attr, options, jump);
        }
        std::string hint;
        // An empty jump means that no link was made, and the item is then written like ordinary
        // text.
        if (!jump.empty()) {
            CloseSpan();
            Write(stream, jump);
        } else {
            // Neighbouring items in one style share a span, which is opened only when the style
            // changes.
            if (openSpan != s) {
                CloseSpan();
                // Text of style 0 takes its look from the body rule. Under inline CSS there is no
                // such rule for it, so it gets a span like the others. openSpan is set only when a
                // tag was really written.
                if (!(s == 0 && bodyStyle && !(options & dvhtmlInlineCSS))) {
                    d.CSSTextStyleAttr(s, options, attr);
                    Write(stream, "<span " + attr + ">");
                    openSpan = s;
                }
            }
            hint = ItemHintAttr(d, i, options);
            if (!hint.empty()) Write(stream, "<span " + hint + ">");
        }
        if (item->StyleNo >= 0) {
            std::string text;
            d.HTMLTextOfItem(path, i, text, options, true);
            Write(stream, text);
        } else {
            WriteItemSelf(d, stream, i, path, imagesPrefix, imageCounter, currentColor, options, true,
                          cache);
        }
        if (!hint.empty()) Write(stream, "</span>");
        if (!jump.empty()) {
            Write(stream, "</a>");
            return;
        }
        // Looks ahead to decide whether the span can go on. With styles 2, 2 and 3 on one line the
        // first item leaves it open and the second closes it. It also ends before a new paragraph
        // or line break, so that it never crosses the paragraph's tags. Text in a hyperlink style
        // is not joined with its neighbour. The test for the last item comes first, as there is no
        // item after it to look at.
        if (openSpan >= 0) {
            bool close = i + 1 == count || (ts != nullptr && ts->Jump);
            if (!close) {
                const TCustomDVItemInfo* next = d.GetItem(i + 1);
                int32_t nextStyle = ItemTextStyleNo(d, i + 1);
                // Both values are negative, so the next item differs from any open span's style
                // and the span is closed before it.
                if (next->StyleNo < 0 && nextStyle < 0) nextStyle = next->StyleNo;
                close = nextStyle != s || !(next->ItemOptions & dvioSameAsPrev);
            }
            if (close) CloseSpan();
        }
    }
};

}  // namespace

void TCustomDVData::CSSParaTag(std::string& result) { result = CSSHTMLParagraphAsDiv ? "div" : "p"; }

// Replaces result with one attribute, without a blank before it. Text style 3 gives the class
// dvts3, or its declarations under inline CSS. The class names have to match those in the style
// sheet of the page.
void TCustomDVData::CSSTextStyleAttr(int32_t styleNo, THTMLWriteOptions options, std::string& result) {
    TDVStyle* style = GetDVStyle();
    if ((options & dvhtmlInlineCSS) && style != nullptr) {
        const std::string decl = TrimLeft(
            style->TextStyles().Items(styleNo).CSSText(nullptr, (options & dvhtmlUTF8) != 0, true,
                                                       GetStyleCodePage(styleNo)));
        result = "style=\"" + DVHtmlEscapeAttr(decl) + "\"";
    } else {
        result = "class=" + HtmlStrAttr("dvts" + std::to_string(styleNo), options);
    }
}

// Any style attribute comes last in result, which OpenListItem needs for its merging. Inline CSS
// always gives an attribute, even with no declarations. Otherwise paragraph style 4 with a page
// break gives the class dvps4 and then the style, and paragraph style 0 without one gives an empty
// result, which callers test before adding a blank.
void TCustomDVData::CSSParaStyleAttr(int itemNo, THTMLWriteOptions options, bool ignoreLeftIndents,
                                     std::string& result) {
    TDVStyle* style = GetDVStyle();
    const TCustomDVItemInfo* item = GetItem(itemNo);
    if ((options & dvhtmlInlineCSS) && style != nullptr) {
        result = "style=\"" + DVHtmlEscapeAttr(InlineParaText(*style, item, options, ignoreLeftIndents)) + "\"";
        return;
    }
    const std::string pb = PageBreakDecl(item);
    const std::string pbStyle = pb.empty() ? std::string() : "style=\"" + pb + "\"";
    if (item->ParaNo > 0 || (options & dvhtmlNoDefaultStyles)) {
        result = "class=" + HtmlStrAttr("dvps" + std::to_string(item->ParaNo), options);
        if (!pbStyle.empty()) result += " " + pbStyle;
    } else {
        result = pbStyle;
    }
}

// Gives only the opening tag, and the caller keeps it so that CloseOpen knows to close it. Left
// and justified blocks need no wrapper. An empty result means there is none.
void TCustomDVData::CSSAlignDiv(int itemNo, THTMLWriteOptions options, std::string& result) {
    result.clear();
    TDVStyle* style = GetDVStyle();
    if ((options & dvhtmlXHTML) || style == nullptr) return;
    switch (style->ParaStyles().Items(GetItem(itemNo)->ParaNo).Alignment) {
        case TDVAlignment::dvaRight: result = "<div align=right>"; break;
        case TDVAlignment::dvaCenter: result = "<div align=center>"; break;
        default: break;
    }
}

void TCustomDVData::WriteCSSHTMLBody(TStream& stream, const std::string& path, const std::string& imagesPrefix,
                                     const std::string& checkpointPrefix, THTMLWriteOptions options, TColor color,
                                     TColor& currentColor, int& imageCounter, TDVHTMLImageCache*& imageCache) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return;
    TBodyImageCache cache(imageCache);
    const int count = ItemListCount();
    {
        // The writer must finish with WriteEnd before the notes, or they would land inside the
        // last paragraph or list.
        TCSSBodyWriter body(*this, *style, stream, path, imagesPrefix, checkpointPrefix, options, color,
                            currentColor, imageCounter, cache.Get());
        for (int i = 0; i < count; ++i) body.WriteItem(i);
        body.WriteEnd();
    }
    // Footnotes come before endnotes. Both get the page's colour and not currentColor, which still
    // holds that of the last paragraph.
    HTMLWriteNotes(path, imagesPrefix, TDVFootnoteItemInfo::Class(), cache.Get(), imageCounter, color, options,
                   true, stream);
    HTMLWriteNotes(path, imagesPrefix, TDVEndnoteItemInfo::Class(), cache.Get(), imageCounter, color, options,
                   true, stream);
}

}  // namespace richtext
