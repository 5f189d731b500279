// The classic HTML body: paragraphs as p or div tags with attributes, text
// styles as font tags against text style 0, lists as nested ul and ol
// elements, then the notes sections.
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

// The result starts with a blank, so it can be appended to a tag name or to other attributes, and
// is empty when there is no break. Without dvhtmlStyleAttributes the break is lost, since no other
// attribute is used for it.
std::string PageBreakAttr(const TCustomDVItemInfo* item, THTMLWriteOptions options) {
    if ((options & dvhtmlStyleAttributes) && (item->ItemOptions & dvioPageBreakBefore))
        return " style=\"page-break-before: always;\"";
    return {};
}

// Font tags of text style styleNo, against text style 0 when base is given.
std::string FontTags(TDVStyle& style, int32_t styleNo, bool open, bool withBase, THTMLWriteOptions options) {
    platform::TFont font, base;
    style.TextStyles().Items(styleNo).AssignTo(font);
    if (withBase) style.TextStyles().Items(0).AssignTo(base);
    std::string tags;
    if (open) HtmlOpenFontTagsForFont(font, withBase ? &base : nullptr, true, tags, options);
    else HtmlCloseFontTagsForFont(font, withBase ? &base : nullptr, true, tags);
    // Closing tags have no attributes. Only the opening ones can hold a font name, so only they
    // are converted.
    if (open && (options & dvhtmlUTF8)) tags = ConvertTextToUTF8(0, tags);
    return tags;
}

}  // namespace

void TCustomDVData::HTMLParaCloseTag(std::string& result) { result = HTMLParagraphAsP ? "</p>" : "</div>"; }

// Builds the whole opening tag in result, replacing what was there. Without a style object it has
// no alignment or direction, but still the page break. An alignment without a case here gets no
// align attribute and is left to the browser.
void TCustomDVData::HTMLParaOpenTag(int32_t paraNo, int itemNo, THTMLWriteOptions options, std::string& result) {
    TDVStyle* style = GetDVStyle();
    result = HTMLParagraphAsP ? "<p" : "<div";
    if (style != nullptr) {
        const TParaInfo& para = style->ParaStyles().Items(paraNo);
        switch (para.Alignment) {
            case TDVAlignment::dvaRight: result += " align=" + HtmlStrAttr("right", options); break;
            case TDVAlignment::dvaCenter: result += " align=" + HtmlStrAttr("center", options); break;
            case TDVAlignment::dvaJustify: result += " align=" + HtmlStrAttr("justify", options); break;
            default: break;
        }
        if (para.BiDiMode == TDVBiDiMode::dvbdLeftToRight) result += " dir=" + HtmlStrAttr("LTR", options);
        else if (para.BiDiMode == TDVBiDiMode::dvbdRightToLeft) result += " dir=" + HtmlStrAttr("RTL", options);
    }
    result += PageBreakAttr(GetItem(itemNo), options) + ">";
}

void TCustomDVData::WriteHTMLBody(TStream& stream, const std::string& path, const std::string& imagesPrefix,
                                  THTMLWriteOptions options, TColor color, int& imageCounter,
                                  TDVHTMLImageCache*& imageCache) {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return;
    TBodyImageCache cache(imageCache);
    // When set, the font tags of text style 0 enclose the whole body. That is why items in style 0
    // write no tags below and the other styles state theirs against style 0. With
    // dvhtmlSkipDefaultTextStyle the text of style 0 comes out without any font tags.
    const bool fontTags0 = !(options & dvhtmlSkipDefaultTextStyle) && style->TextStyles().Count() > 0;
    if (fontTags0) Write(stream, FontTags(*style, 0, true, false, options) + "\r\n");

    // One counter serves all checkpoints of the body, including the one after the last item.
    int32_t counter = 0;
    // The marker of the latest list item, whose level tells which list elements are open. It is
    // nullptr outside lists.
    const TDVMarkerItemInfo* listMarker = nullptr;
    bool listItemOpen = false, paraOpen = false;
    const std::string emptyEnd = HtmlEmptyTagEnd(options);
    std::string tag;
    auto closeList = [&]() {
        // Going from the marker's level to -1 leaves every list level, the outermost being 0.
        if (listMarker != nullptr) listMarker->HTMLChangeListLevel(stream, listMarker->Level, -1, false, *style);
        listMarker = nullptr;
    };
    // Ends the list item or the paragraph before itemNo, of which at most one is open. The list
    // elements themselves stay open, so that the next marker can continue the same list.
    auto closeOpen = [&](int itemNo) {
        if (listItemOpen) {
            Write(stream, "</li>\r\n" + ParagraphCode(*this, itemNo, false, false));
            listItemOpen = false;
        }
        if (paraOpen) {
            HTMLParaCloseTag(tag);
            Write(stream, tag + "\r\n" + ParagraphCode(*this, itemNo, false, false));
            paraOpen = false;
        }
    };

    const int count = ItemListCount();
    for (int i = 0; i < count; ++i) {
        TCustomDVItemInfo* item = GetItem(i);
        // An item with dvioSameAsPrev continues the line of the one before it and goes straight to
        // its content.
        if (!(item->ItemOptions & dvioSameAsPrev)) {
            // A line break inside a paragraph closes nothing.
            if (item->ItemOptions & dvioBR) {
                Write(stream, "<br" + emptyEnd + ">\r\n");
            } else {
                closeOpen(i);
                TDVMarkerItemInfo* marker =
                    item->StyleNo == dvsListMarker ? dynamic_cast<TDVMarkerItemInfo*>(item) : nullptr;
                // A marker without level information is handled as the start of an ordinary
                // paragraph.
                const TDVListLevel* level = marker != nullptr ? marker->GetLevelInfo(*style) : nullptr;
                if (item->StyleNo == dvsBreak) {
                    // A rule ends an open list: it is no list item.
                    closeList();
                } else if (level != nullptr && !(options & dvhtmlListsAsParagraphs)) {
                    // Compares the new marker with the previous one to open or close levels
                    // between them, so listMarker may be replaced only after this call.
                    marker->HTMLOpenOrCloseListLevels(stream, listMarker, false, *style);
                    Write(stream, ParagraphCode(*this, i, true, false));
                    listMarker = marker;
                    listItemOpen = true;
                    // The number is written out, because the browser's own count would not follow
                    // a list that is interrupted or starts elsewhere: a marker with Counter 5 gets
                    // value 5.
                    if (level->HasNumbering())
                        Write(stream, "<li value=" + HtmlIntAttr(marker->Counter, options) +
                                          PageBreakAttr(marker, options) + ">");
                    else
                        Write(stream, "<li" + PageBreakAttr(marker, options) + ">");
                } else {
                    closeList();
                    Write(stream, ParagraphCode(*this, i, true, false));
                    HTMLParaOpenTag(item->ParaNo, i, options, tag);
                    Write(stream, tag);
                    paraOpen = true;
                }
            }
        }

        // The item's content.
        HTMLWriteCheckpoint(stream, item->Checkpoint.get(), options, true, "DocViewCheckpoint", counter);
        std::string jump;
        if (item->GetStyledBoolProperty(2, *style)) HTMLOpenJump(i, "", options, jump);
        Write(stream, jump);
        // Three cases follow. Text has a StyleNo of zero or more. A negative StyleNo with an
        // associated text style is written inside that style's font tags. A negative one without
        // it writes itself bare.
        const int32_t assoc = item->StyleNo < 0 ? item->GetAssociatedTextStyleNo() : -1;
        if (item->StyleNo < 0 && assoc < 0) {
            WriteItemSelf(*this, stream, i, path, imagesPrefix, imageCounter, color, options, false, cache.Get());
            if (item->StyleNo == dvsBreak) Write(stream, "\r\n");
        } else {
            const int32_t styleNo = ItemTextStyleNo(*this, i);
            TFontInfo* ts = TextStyleOf(*style, styleNo);
            // Leaves out the item's content, but not its checkpoint or link tags, which are
            // written outside this test.
            if (!IsNotHTML(ts)) {
                const std::string hint = jump.empty() ? ItemHintAttr(*this, i, options) : std::string();
                if (!hint.empty()) Write(stream, "<span " + hint + ">");
                const bool ownTags = styleNo != 0 && ts != nullptr;
                if (ownTags) Write(stream, FontTags(*style, styleNo, true, true, options));
                if (item->StyleNo >= 0) {
                    std::string text;
                    HTMLTextOfItem(path, i, text, options, false);
                    Write(stream, text);
                } else {
                    WriteItemSelf(*this, stream, i, path, imagesPrefix, imageCounter, color, options, false,
                                  cache.Get());
                }
                // Closed in the reverse order of opening: font tags, hint span, then the link.
                if (ownTags) Write(stream, FontTags(*style, styleNo, false, true, options));
                if (!hint.empty()) Write(stream, "</span>");
            }
        }
        if (!jump.empty()) Write(stream, "</a>");
    }

    // The list item must end before closeList ends the list around it. closeOpen would do it too
    // late, and clearing the flag stops it from closing the item twice.
    if (listItemOpen) {
        Write(stream, "</li>\r\n" + ParagraphCode(*this, count, false, false));
        listItemOpen = false;
    }
    closeList();
    closeOpen(count);
    // Ends the font tags opened at the start, before the notes, which therefore stand outside
    // them.
    if (fontTags0) Write(stream, FontTags(*style, 0, false, false, options) + "\r\n");
    HTMLWriteCheckpoint(stream, NotAddedCP(), options, false, "DocViewCheckpoint", counter);
    HTMLWriteNotes(path, imagesPrefix, TDVFootnoteItemInfo::Class(), cache.Get(), imageCounter, color, options,
                   false, stream);
    HTMLWriteNotes(path, imagesPrefix, TDVEndnoteItemInfo::Class(), cache.Get(), imageCounter, color, options,
                   false, stream);
}

}  // namespace richtext
