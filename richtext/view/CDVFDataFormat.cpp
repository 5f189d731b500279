// Line formatting: items become draw items at their places.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

#include "platform/rtl/CharProps.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/CDVFDataImpl.h"
#include "richtext/view/DVFontCache.h"

namespace richtext {

namespace {

// U+00AD takes part in line breaking: where a line ends after it, the width of a hyphen is added
// to that line.
constexpr char16_t kSoftHyphen = 0x00AD;

// The index counts characters from 0 over the whole item, not over the run being placed. An index
// outside the text answers false, so callers may ask about the character after the end.
bool IsSpaceAt(const TDVRunText& t, int index) {
    if (index < 0) return false;
    if (t.unicode) return static_cast<size_t>(index) < t.units.size() && t.units[static_cast<size_t>(index)] == u' ';
    return static_cast<size_t>(index) < t.bytes.size() && t.bytes[static_cast<size_t>(index)] == ' ';
}

}  // namespace

// Holds the running state of one layout. The resolution, the font cache and the starting baseline
// are set by FormatDocument before the first FormatItem call.
TDVFormatter::TDVFormatter(TCustomDVFormattedData& data, TDVStyle& sheet, platform::TCanvas& c)
    : d(data), style(sheet), canvas(c) {}

TParaInfo& TDVFormatter::ParaOf(int itemNo) { return style.ParaStyles().Items(d.GetItem(itemNo)->ParaNo); }

// The paragraph's own direction wins, then the document's. The document is asked once per
// formatter (docBiDi is negative until then), and a value beyond dvbdRightToLeft leaves the
// direction unspecified.
TDVBiDiMode TDVFormatter::ParaBiDi(int32_t paraNo) {
    TDVBiDiMode mode = style.ParaStyles().Items(paraNo).BiDiMode;
    if (mode != TDVBiDiMode::dvbdUnspecified) return mode;
    if (docBiDi < 0) docBiDi = d.GetBiDiMode();
    if (docBiDi <= static_cast<int>(TDVBiDiMode::dvbdRightToLeft)) mode = static_cast<TDVBiDiMode>(docBiDi);
    return mode;
}

// For a text item the text style's direction comes first; other items, and text without a
// direction of its own, follow the paragraph.
TDVBiDiMode TDVFormatter::ItemBiDi(int itemNo) {
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    if (item->StyleNo >= 0) {
        const TDVBiDiMode mode = style.TextStyles().Items(item->StyleNo).BiDiMode;
        if (mode != TDVBiDiMode::dvbdUnspecified) return mode;
    }
    return ParaBiDi(item->ParaNo);
}

TDVOptions TDVFormatter::Options() {
    if (!optionsKnown) {
        options = d.GetOptions();
        optionsKnown = true;
    }
    return options;
}

int64_t TDVFormatter::ConvX(int64_t v) const {
    // From screen to device pixels, cut towards zero: 10 pixels at 96 become 10 * 600 / 96 = 62 at
    // 600. Without both resolutions the value stays as it is. The product is taken in 64 bits, so
    // a coordinate of 32 bits cannot overflow it.
    return res.ScreenX > 0 && res.DeviceX > 0 ? v * res.DeviceX / res.ScreenX : v;
}
int64_t TDVFormatter::ConvY(int64_t v) const {
    return res.ScreenY > 0 && res.DeviceY > 0 ? v * res.DeviceY / res.ScreenY : v;
}

bool TDVFormatter::WrapAllowed(int itemNo) {
    // Both the document and the paragraph must allow wrapping.
    return wordWrap && !(ParaOf(itemNo).Options & dvpaoNoWrap);
}

TDVDrawLineInfo* TDVFormatter::DI(int index) { return d.DrawLines.Items(index); }

void TDVFormatter::InsertDrawItem(std::unique_ptr<TDVDrawLineInfo> item) {
    // lineStart has to take the index before drawItemNo moves on. FinishLine and RaiseLine work on
    // the pieces from lineStart up to drawItemNo, so a line's first piece must carry FromNewLine
    // when it comes here.
    if (item->FromNewLine) lineStart = drawItemNo;
    item->ParaStartY = SatCoord(paraStartY);
    d.DrawLines.Insert(drawItemNo, std::move(item));
    ++drawItemNo;
    lineEmpty = false;
}

void TDVFormatter::DeleteDrawItem(int index) {
    // The hyperlink areas of the piece go with it.
    d.Jumps.DropDrawItem(index);
    // Both calls need the piece while it still exists and has its number, so they precede the
    // deletion.
    d.ForgetParaWidth(d.DrawLines.Items(index));
    d.DrawLines.Delete(index);
    --drawItemNo;
}

void TDVFormatter::CanvasTouched() {
    // An item laid out on the canvas may leave its own font selected there
    // (a table lays out its cells on it, each in its own fonts): the next
    // text selects its style again, in the cache as here.
    lastTextStyleNo = -1;
    if (cache != nullptr) cache->CanvasTouched();
}

void TDVFormatter::SelectTextStyle(int styleNo, TDVBiDiMode biDi) {
    // Selecting is skipped while the same style is current. Code that lets another font onto the
    // canvas therefore sets lastTextStyleNo to -1, or the next text would be measured in the wrong
    // font.
    if (lastTextStyleNo == styleNo && fontItem != nullptr) return;
    fontItem = &cache->GetItem(styleNo, biDi);
    tm = fontItem->TextMetric;
    styleShift = fontItem->VerticalShift;
    lastTextStyleNo = styleNo;
    const int spacing = fontItem->FontInfo != nullptr ? fontItem->FontInfo->CharSpacing : 0;
    // On a device of another resolution the spacing between characters is scaled too, so that
    // measured widths stay in proportion to the screen's.
    if (spacing != 0 && (res.ScreenX != res.DeviceX) && biDi == TDVBiDiMode::dvbdUnspecified)
        fontItem->Canvas->SetTextCharacterExtra(static_cast<int>(SatCoord(ConvX(spacing))));
}

// The indents of a line in screen pixels.
void TDVFormatter::GetItemIndents(int itemNo, bool firstLine, int64_t& left, int64_t& paraLeft, int64_t& right) {
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    TParaInfo& para = style.ParaStyles().Items(item->ParaNo);
    const bool rtl = ParaBiDi(item->ParaNo) == TDVBiDiMode::dvbdRightToLeft;
    // -2 means not looked up yet, as FormatItem sets it at the start of each paragraph, and -1
    // means no marker. The lookup is thus made once per paragraph, not for every line.
    if (markerItemNo == -2) {
        const int first = d.GetFirstParaItem(itemNo);
        markerItemNo = d.GetItem(first)->StyleNo == dvsListMarker ? first : -1;
    }
    const TDVListLevel* level = nullptr;
    if (markerItemNo >= 0) {
        int listNo = -1, levelNo = -1;
        if (markerItemNo == 0 && d.GetContinuedListLevel(listNo, levelNo)) {
            // A page continued from the one before: its list level is given.
            if (listNo >= 0 && listNo < style.ListStyles().Count()) {
                auto& levels = style.ListStyles().Items(listNo).Levels;
                if (levelNo >= 0 && levelNo < levels.Count()) level = &levels.Items(levelNo);
            }
        }
        if (level == nullptr) {
            level = static_cast<TDVMarkerItemInfo*>(d.GetItem(markerItemNo))->GetLevelInfo(style);
        }
    }
    if (level != nullptr) {
        // The line that holds the marker begins at the marker's indent, the later ones at the
        // level's left indent. In a right-to-left paragraph the list's indent moves to the right
        // side, and the left side keeps the paragraph's own.
        const int64_t markerLeft = itemNo == markerItemNo && firstLine ? level->MarkerIndent : level->LeftIndent;
        if (rtl) {
            right = markerLeft;
            left = para.LeftIndent;
        } else {
            left = markerLeft;
            right = para.RightIndent;
        }
        paraLeft = rtl ? para.LeftIndent : level->LeftIndent;
        return;
    }
    left = para.LeftIndent;
    // The first-line indent is left out after a line break inside a paragraph, and for an item
    // that takes the full width.
    if (firstLine && !item->GetLineBreakBefore() && !item->GetBoolProperty(0)) left += para.FirstIndent;
    right = para.RightIndent;
    paraLeft = para.LeftIndent;
}

// Makes room when a piece rises higher above the baseline than the line so far. With an ascent of
// 12 and 20 needed, the baseline goes down by 8, and where the line height is not exact the pieces
// already placed go down with it.
void TDVFormatter::RaiseLine(int64_t needed) {
    if (needed <= lineAscent) return;
    const int64_t diff = needed - lineAscent;
    if (spacingType(curItemNo) != TDVLineSpacingType::dvlsLineHeightExact)
        for (int i = lineStart; i < drawItemNo; ++i) DI(i)->Top = SatCoord(int64_t{DI(i)->Top} + diff);
    baseline += diff;
    lineAscent = needed;
}

TDVLineSpacingType TDVFormatter::spacingType(int itemNo) {
    TParaInfo& p = ParaOf(itemNo);
    // A spacing of zero or less is read as plain percent spacing, so the code that places pieces
    // does not apply a fixed height that was never set.
    return p.LineSpacing > 0 ? p.LineSpacingType : TDVLineSpacingType::dvlsPercent;
}

// Gives a right or centre tab its final width once the text after it is known. It runs before the
// next tab, before a line is finished and at the document's end.
void TDVFormatter::FinishTab() {
    if (pendingTabDrawItemNo < 0) return;
    const int tabNo = pendingTabDrawItemNo;
    // Cleared first, so that one tab is widened once however often this is called.
    pendingTabDrawItemNo = -1;
    if (tabNo >= drawItemNo) return;
    // A stop beyond the end of the line counts as the line's end.
    const int64_t stop = std::min<int64_t>(pendingTabPos, lineLeft + lineRight);
    TDVDrawLineInfo* t = DI(tabNo);
    TDVDrawLineInfo* l = DI(drawItemNo - 1);
    // For a right tab the text's end goes to the stop, for a centre tab its middle. Text from 100
    // to 140 and a centre stop at 200 give (400 - 100 - 140) / 2 = 80, so the text then runs from
    // 180 to 220. Text that already reaches past the stop is not moved.
    int64_t grow = pendingTabAlign == 1 ? stop - (int64_t{l->Left} + l->Width)
                                        : (2 * stop - t->Left - t->Width - (int64_t{l->Left} + l->Width)) / 2;
    if (grow <= 0) return;
    t->Width = SatCoord(int64_t{t->Width} + grow);
    // The pieces after the tab move as one block, and x follows, so that what comes next is placed
    // behind them.
    for (int i = tabNo + 1; i < drawItemNo; ++i) DI(i)->Left = SatCoord(int64_t{DI(i)->Left} + grow);
    x += grow;
}

// Completes the line from lineStart to the last piece: places pictures that depend on the line's
// height, works out the line spacing, and aligns or justifies. The result is the height to add
// below the line, which the caller puts into the baseline.
int64_t TDVFormatter::FinishLine(bool lastLineOfPara) {
    if (skipFinish) {
        skipFinish = false;
        return 0;
    }
    if (drawItemNo == 0 || lineStart < 0 || lineStart >= drawItemNo) return 0;
    TDVDrawLineInfo* lastDi = DI(drawItemNo - 1);
    TCustomDVItemInfo* lastItem = d.GetItem(lastDi->ItemNo);
    // FormatFullWidthItem has already aligned an item as wide as the text.
    if (lastItem->GetBoolProperty(0)) return 0;
    const int first = lineStart, last = drawItemNo - 1;
    TParaInfo& para = style.ParaStyles().Items(lastItem->ParaNo);
    TDVAlignment align = para.Alignment;
    // Justifying serves paragraphs without a direction; with one set, the line is laid out as
    // left-aligned.
    if (align == TDVAlignment::dvaJustify && ParaBiDi(lastItem->ParaNo) != TDVBiDiMode::dvbdUnspecified)
        align = TDVAlignment::dvaLeft;
    int64_t shift = 0;
    if (align == TDVAlignment::dvaLeft || (align == TDVAlignment::dvaJustify && lastLineOfPara)) {
        shift = 0;
    } else {
        // lineRight is a width, so lineLeft + lineRight is the line's right end. A line from 20
        // with width 400 whose text ends at 300 has 120 left: a right-aligned line moves by 120, a
        // centred one by 60.
        shift = lineLeft + lineRight - (int64_t{lastDi->Left} + lastDi->Width);
        if (align == TDVAlignment::dvaCenter) shift = std::max<int64_t>(0, shift / 2);
    }
    const TDVLineSpacingType lst = para.LineSpacingType;
    const bool fixed = lst == TDVLineSpacingType::dvlsLineHeightExact || lst == TDVLineSpacingType::dvlsLineHeightAtLeast;
    // Pictures aligned to the line's top, bottom or middle.
    int64_t extraE = 0;
    if (hasLineRelativeItems) {
        int64_t top = INT64_MAX, bottom = INT64_MIN;
        // With a fixed line height the pictures are placed against the fixed box, otherwise
        // against the extent of the other pieces in the line.
        if (fixed && para.LineSpacing > 0) {
            top = baseline - fixedAscent;
            bottom = baseline + fixedDescent;
        }
        auto lineRel = [&](int i) {
            TCustomDVItemInfo* it = d.GetItem(DI(i)->ItemNo);
            auto* r = dynamic_cast<TDVRectItemInfo*>(it);
            return r != nullptr && r->VAlign >= 2;
        };
        if (!(lst == TDVLineSpacingType::dvlsLineHeightExact && para.LineSpacing > 0))
            for (int i = first; i <= last; ++i)
                if (!lineRel(i)) {
                    top = std::min<int64_t>(top, DI(i)->Top);
                    bottom = std::max<int64_t>(bottom, int64_t{DI(i)->Top} + DI(i)->Height);
                }
        // A line holding nothing but such pictures has no extent to refer to, so the baseline
        // stands in for it.
        if (top == INT64_MAX) top = bottom = baseline;
        const int64_t oldBottom = bottom;
        int64_t overshoot = 0;
        for (int i = first; i <= last; ++i) {
            if (!lineRel(i)) continue;
            TDVDrawLineInfo* di = DI(i);
            const uint8_t va = static_cast<TDVRectItemInfo*>(d.GetItem(di->ItemNo))->VAlign;
            // Halved downwards, so that a line placed lower gets the same
            // position moved (a line may begin above the document's top).
            const int64_t twice = top + bottom - di->Height;
            // 2 is the top of the line, 3 the bottom, anything higher the middle. The correction
            // rounds down for negative sums too: -5 gives -3 and -4 gives -2.
            int64_t t = va == 2 ? top : (va == 3 ? bottom - di->Height : (twice - (twice < 0 ? 1 : 0)) / 2);
            di->Top = SatCoord(t);
            overshoot = std::max(overshoot, top - t);
            bottom = std::max<int64_t>(bottom, t + di->Height);
        }
        // A picture taller than the line can stick out above it. With the line from 100 to 120, a
        // bottom-aligned picture of height 40 starts at 80, so the whole line and its baseline go
        // down by 20 to keep clear of the line before.
        if (overshoot > 0 && lst != TDVLineSpacingType::dvlsLineHeightExact) {
            for (int i = first; i <= last; ++i) DI(i)->Top = SatCoord(int64_t{DI(i)->Top} + overshoot);
            baseline += overshoot;
            bottom += overshoot;
        }
        // What the pictures added below the line. The move by the overshoot is taken off again,
        // because the baseline already includes it.
        extraE = std::max<int64_t>(0, bottom - oldBottom - (overshoot > 0 ? overshoot : 0));
        hasLineRelativeItems = false;
    }
    int64_t spaceBelow = 0, spaceAbove = 0;
    switch (lst) {
        case TDVLineSpacingType::dvlsPercent:
            // The percentage applies to the extent of the text pieces, so a picture in the line
            // does not enlarge the spacing. Text 20 high gets 10 more at 150 percent and 4 less at
            // 80. Values under 50 are ignored.
            if (para.LineSpacing != 100 && para.LineSpacing >= 50) {
                int64_t top = INT64_MAX, bottom = INT64_MIN;
                for (int i = first; i <= last; ++i)
                    if (d.GetItem(DI(i)->ItemNo)->StyleNo >= 0) {
                        top = std::min<int64_t>(top, DI(i)->Top);
                        bottom = std::max<int64_t>(bottom, int64_t{DI(i)->Top} + DI(i)->Height);
                    }
                if (top != INT64_MAX) spaceBelow = (bottom - top) * (int64_t{para.LineSpacing} - 100) / 100;
            }
            break;
        case TDVLineSpacingType::dvlsSpaceBetween:
            if (para.LineSpacing >= 0) spaceBelow = ConvY(para.LineSpacing);
            break;
        default:
            if (para.LineSpacing >= 0) {
                int64_t top = INT64_MAX, bottom = INT64_MIN;
                for (int i = first; i <= last; ++i) {
                    top = std::min<int64_t>(top, DI(i)->Top);
                    bottom = std::max<int64_t>(bottom, int64_t{DI(i)->Top} + DI(i)->Height);
                }
                // The difference between the fixed box and what the line really holds, above and
                // below the baseline. A fixed ascent of 24 over content reaching 16 up leaves 8.
                // For an exact height it may be negative, for a minimum height it may not.
                spaceAbove = fixedAscent - (baseline - top);
                spaceBelow = fixedDescent - (bottom - baseline);
                if (lst == TDVLineSpacingType::dvlsLineHeightAtLeast) {
                    spaceAbove = std::max<int64_t>(0, spaceAbove);
                    spaceBelow = std::max<int64_t>(0, spaceBelow);
                }
            }
            break;
    }
    spaceBelow = SatCoord(spaceBelow);
    spaceAbove = SatCoord(spaceAbove);
    if (spaceAbove != 0 || spaceBelow != 0)
        for (int i = first; i <= last; ++i) {
            if (spaceAbove != 0) DI(i)->SpaceAbove = static_cast<int32_t>(spaceAbove);
            if (spaceBelow != 0) DI(i)->SpaceBelow = static_cast<int32_t>(spaceBelow);
        }
    // A fixed height adds nothing here, since fixedDescent is already in lineDescent.
    int64_t result = fixed ? 0 : SatCoord(spaceBelow + extraE);
    if (align == TDVAlignment::dvaJustify && !lastLineOfPara && last > first) {
        // Text before the last tab keeps its place, or it would no longer stand at its stop.
        int startAfter = first;  // the counted range starts after the line's last tab, or its first piece
        for (int i = first; i <= last; ++i)
            if (d.GetItem(DI(i)->ItemNo)->StyleNo == dvsTab) startAfter = i;
        int count = 0;
        // FormatJustifiedTextItem cuts the text so that a space begins a piece. Counting the
        // pieces that begin with one therefore counts the gaps that can be widened.
        for (int i = startAfter + 1; i <= last; ++i) {
            TDVDrawLineInfo* di = DI(i);
            TCustomDVItemInfo* it = d.GetItem(di->ItemNo);
            if (it->StyleNo >= 0 && di->Length > 0 &&
                IsItemTextSpaceAt(d.GetItemRawText(di->ItemNo), di->Offs, it->ItemOptions))
                ++count;
        }
        int64_t slack = std::max<int64_t>(0, shift);
        if (count > 0) {
            for (int i = startAfter + 1; i <= last; ++i) {
                TDVDrawLineInfo* di = DI(i);
                TCustomDVItemInfo* it = d.GetItem(di->ItemNo);
                if (it->StyleNo >= 0 && di->Length > 0 &&
                    IsItemTextSpaceAt(d.GetItemRawText(di->ItemNo), di->Offs, it->ItemOptions)) {
                    // Dividing what is left by the gaps left uses up the rounding: 10 pixels over
                    // 3 gaps become 3, 3 and 4, and the line ends exactly at its right edge.
                    const int64_t share = slack / count;
                    di->ExtraWidth = SatCoord(share);
                    di->Width = SatCoord(int64_t{di->Width} + share);
                    slack -= share;
                    --count;
                }
                // Rebuilt from the piece before, because widening one piece moves everything
                // behind it.
                di->Left = SatCoord(int64_t{DI(i - 1)->Left} + DI(i - 1)->Width);
            }
        }
    } else if (shift != 0) {
        for (int i = first; i <= last; ++i) DI(i)->Left = SatCoord(int64_t{DI(i)->Left} + shift);
    }
    // Comes last, when the left edges and widths of the line's pieces are settled.
    ReorderLine(first, last);
    return result;
}

// Ends the current line and prepares the next one for curItemNo: the space at the wrap, the soft
// hyphen, pending tabs, alignment, then the new line's indents and width. It inserts nothing; the
// caller adds the returned height to the baseline and places the first piece.
int64_t TDVFormatter::StartNextLine(bool trim) {
    // At a wrap the space at the end of the old line is dropped, unless one was already swallowed
    // there. A piece that begins its line is left alone, and so is the first text behind a list
    // marker.
    if (trim && !skipNextSpace && drawItemNo > 0 && lineStart < drawItemNo) {
        TDVDrawLineInfo* prev = DI(drawItemNo - 1);
        TCustomDVItemInfo* prevItem = d.GetItem(prev->ItemNo);
        if (prevItem->StyleNo >= 0 && prev->Length >= 1 && !prev->FromNewLine &&
            !(drawItemNo >= 2 && d.GetItem(DI(drawItemNo - 2)->ItemNo)->StyleNo == dvsListMarker &&
              DI(drawItemNo - 2)->ItemNo != prev->ItemNo) &&
            IsItemTextSpaceAt(d.GetItemRawText(prev->ItemNo), prev->Offs + prev->Length - 1, prevItem->ItemOptions)) {
            TDVDrawLineInfo* before = drawItemNo - 2 >= lineStart ? DI(drawItemNo - 2) : nullptr;
            // A piece that is just the space can go, as long as another piece of the same item
            // stands before it in the line. Otherwise it is shortened and stays, so the item keeps
            // a draw item.
            if (prev->Length == 1 && before != nullptr && before->ItemNo == prev->ItemNo) {
                DeleteDrawItem(drawItemNo - 1);
            } else {
                --prev->Length;
                const int32_t ts = prevItem->ResolveStyleNo(style);
                TDVFontInfoCacheItem& fi = cache->GetItem(ts, ItemBiDi(prev->ItemNo));
                const std::string part =
                    ItemTextCopy(d.GetItemRawText(prev->ItemNo), prev->Offs, prev->Length, prevItem->ItemOptions);
                // Measured again without the space, because alignment works with the piece's right
                // end. Measuring may select another font, hence the reset that follows.
                prev->Width = SatCoord(GetItemTextWidth(part, *fi.Canvas, prevItem->ItemOptions));
                lastTextStyleNo = -1;
            }
            // Tells FormatText that this wrap has had its space, so that it does not skip a second
            // one at the start of the new line.
            skipNextSpace = true;
        }
    }
    // A line wrapped after a soft hyphen shows the hyphen (a paragraph or a
    // line break ends the line without one, as the document's end does).
    if (!newPara && drawItemNo > 0 && lineStart < drawItemNo) {
        TDVDrawLineInfo* prev = DI(drawItemNo - 1);
        TCustomDVItemInfo* prevItem = d.GetItem(prev->ItemNo);
        if (prevItem->StyleNo >= 0 && (prevItem->ItemOptions & dvioUnicodeText) && prev->Length >= 1 &&
            !((stateFlags & dvstPrinterMeasuring) && (DVVisibleSpecialCharacters & dvscSoftHyphen))) {
            const std::string& raw = d.GetItemRawText(prev->ItemNo);
            // Offs counts from 1 and the text has two bytes per character. A piece with Offs 1 and
            // Length 4 ends at index 3, which is byte 6, and the soft hyphen is stored there as AD
            // 00.
            const size_t at = static_cast<size_t>(prev->Offs + prev->Length - 2) * 2;
            if (at + 1 < raw.size() && static_cast<uint8_t>(raw[at]) == 0xAD && raw[at + 1] == 0) {
                const int32_t ts = prevItem->ResolveStyleNo(style);
                prev->Width = SatCoord(int64_t{prev->Width} +
                                       cache->GetItem(ts, ItemBiDi(prev->ItemNo)).HyphenWidth);
                lastTextStyleNo = -1;
            }
        }
    }
    // A tab still waiting must get its width before FinishLine reads where the line ends.
    FinishTab();
    // newPara describes the line about to begin; if it is set, the one ending here was the last of
    // its paragraph and is not justified.
    int64_t extra = FinishLine(newPara);
    TCustomDVItemInfo* item = d.GetItem(curItemNo);
    int64_t left, paraLeft, right;
    GetItemIndents(curItemNo, newPara, left, paraLeft, right);
    paraLeftIndent = ConvX(paraLeft);
    paraRightIndent = ConvX(right);
    const int64_t lineLeftIndent = ConvX(left);
    if (newPara && item->StartsParagraph()) {
        // The distances are gathered in lineDescent, which the next line's first piece adds to the
        // baseline. With baseline 100, descent 4 and 6 after the old paragraph, the new one starts
        // at 110; 10 before it then makes lineDescent 20. The start is taken between the two, so
        // that the space before belongs to the new paragraph.
        if (curItemNo > 0) lineDescent += ConvY(ParaOf(curItemNo - 1).SpaceAfter);
        paraStartY = baseline + extra + lineDescent;
        lineDescent += ConvY(ParaOf(curItemNo).SpaceBefore);
    }
    // A paragraph that does not wrap is aligned within the width of the whole text.
    const int64_t width = WrapAllowed(curItemNo) ? d.WrapWidth : d.TextWidth;
    // From here on lineRight is the room between the indents, a width counted from lineLeft, not a
    // coordinate.
    lineRight = SatCoord(width - (paraRightIndent + lineLeftIndent));
    lineLeft = SatCoord(leftMargin + lineLeftIndent);
    lineCharCount = 0;
    hasLineRelativeItems = false;
    SetFixedLineHeight(curItemNo);
    lineEmpty = true;
    return extra;
}

void TDVFormatter::SetFixedLineHeight(int itemNo) {
    // Set for every line, so that no line reads the height of another paragraph.
    TParaInfo& para = ParaOf(itemNo);
    fixedAscent = fixedDescent = 0;
    if ((para.LineSpacingType == TDVLineSpacingType::dvlsLineHeightAtLeast ||
         para.LineSpacingType == TDVLineSpacingType::dvlsLineHeightExact) &&
        para.LineSpacing > 0) {
        const int64_t h = SatCoord(ConvY(para.LineSpacing));
        // Four fifths of the height stand above the baseline: 30 gives 24 and 6. The descent is
        // the remainder, so rounding cannot make the two parts differ from the whole.
        fixedAscent = static_cast<int64_t>(std::nearbyint(static_cast<double>(h) * 0.8));
        fixedDescent = h - fixedAscent;
    }
}

// The characters of the run from `from` that fit into avail.
int TDVFormatter::TextFit(const TDVRunText& t, int from, int remaining, int64_t avail, bool wrap) {
    int limit = remaining;
    if (maxLength > 0 && wrap && remaining > maxLength - charCount) limit = std::max(0, maxLength - charCount);
    if (!wrap) return limit;
    const int64_t base = from > 0 ? t.ext[static_cast<size_t>(from - 1)] : 0;
    int count = 0;
    while (count < limit && int64_t{t.ext[static_cast<size_t>(from + count)]} - base <= avail) ++count;
    if (t.unicode && count > 0 && count < remaining) {
        // A line that ends after a soft hyphen shows a hyphen, which must fit too.
        const size_t last = static_cast<size_t>(t.from + from + count - 1);
        if (t.units[last] == kSoftHyphen) {
            const int64_t w = int64_t{t.ext[static_cast<size_t>(from + count - 1)]} - base;
            // The search for a break may also choose the character after the fitting ones. If that
            // is a soft hyphen, one character is given up, because there is no room measured for
            // the hyphen it would show.
            if (w + (fontItem != nullptr ? fontItem->HyphenWidth : 0) > avail) --count;
        } else if (last + 1 < t.units.size() && t.units[last + 1] == kSoftHyphen) {
            --count;
        }
    }
    if (t.unicode && DVComplexScripts && count > 0 && count < remaining) {
        // Never cut inside a character cluster.
        const int at = platform::ClusterStartAtOrBefore(t.units, t.from + from + count);
        // Moves back to the start of the cluster, which can bring the count down to zero.
        count = std::max(0, at - t.from - from);
    }
    return count;
}

// The width of characters inside the run, as the difference of two running totals: with 10, 18,
// 26, two characters from 1 are 26 - 10 = 16. `from` counts from the start of the run, not of the
// item.
int64_t TDVFormatter::RunWidth(const TDVRunText& t, int from, int count) const {
    if (count <= 0) return 0;
    const int64_t base = from > 0 ? t.ext[static_cast<size_t>(from - 1)] : 0;
    return t.ext[static_cast<size_t>(from + count - 1)] - base;
}

// Adds one draw item for `length` characters from `offs`, which counts from 1. The caller has
// selected the style, so tm and styleShift describe it, and for a new line it has called
// StartNextLine, whose result is `extra`.
void TDVFormatter::PlaceTextPiece(int itemNo, int offs, int length, int64_t width, bool fromNewLine, int64_t extra,
                                  int startOffs) {
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    auto di = d.DrawLines.Make<TDVDrawLineInfo>();
    di->ItemNo = itemNo;
    di->Offs = offs;
    di->Length = length;
    di->Width = SatCoord(width);
    di->Height = SatCoord(tm.tmHeight);
    // A raised style needs more room above the baseline and as much less below it.
    const int64_t asc = int64_t{tm.tmAscent} + styleShift;
    const TDVLineSpacingType lst = spacingType(itemNo);
    if (fromNewLine) {
        di->FromNewLine = true;
        x = 0;
        baseline += extra;
        lineAscent = asc;
        if (lst == TDVLineSpacingType::dvlsLineHeightExact) lineAscent = fixedAscent;
        else if (lst == TDVLineSpacingType::dvlsLineHeightAtLeast) lineAscent = std::max(asc, fixedAscent);
        // lineDescent still belongs to the line before, including any paragraph spacing, and must
        // be used before it is replaced below. From baseline 100 with extra 2, descent 5 and
        // ascent 15 the new baseline is 122 and the piece's top 107.
        baseline += lineDescent + lineAscent;
        baseline = SatCoord(baseline);
    } else {
        RaiseLine(asc);
    }
    di->Top = SatCoord(baseline - asc);
    di->Left = SatCoord(x + lineLeft);
    const int64_t desc = int64_t{tm.tmDescent} - styleShift;
    lineDescent = fromNewLine ? desc : std::max(lineDescent, desc);
    if (lst == TDVLineSpacingType::dvlsLineHeightExact) lineDescent = fixedDescent;
    else if (lst == TDVLineSpacingType::dvlsLineHeightAtLeast) lineDescent = std::max(lineDescent, fixedDescent);
    charCount += length;
    if (recordFirst) {
        // The item remembers its first piece. A document that shares its item list must not write
        // there, as the number belongs to the layout of the list's owner.
        if (!d.IsItemListShared()) item->DrawItemNo = drawItemNo;
        recordFirst = false;
    }
    const int index = drawItemNo;
    // Copied out now, since the draw item is handed over on the next line.
    const int32_t w = di->Width, h = di->Height;
    InsertDrawItem(std::move(di));
    if (fontItem != nullptr && fontItem->FontInfo != nullptr && fontItem->FontInfo->Jump && collectJumps) {
        auto j = std::make_unique<TDVJumpInfo>();
        j->DVData = &d;
        j->Width = w;
        j->Height = h;
        // FormatText raises the count after the chunk at offset 0. Later chunks of the same item,
        // as justified text has them, therefore take the number before, and the whole link shares
        // one. The areas get their positions in FormatDocument, when the lines no longer move.
        j->Id = startOffs == 0 ? d.JumpCount : d.JumpCount - 1;
        j->DrawItemNo = index;
        j->Cursor = fontItem->FontInfo->JumpCursor;
        d.Jumps.push_back(std::move(j));
    }
    x = SatCoord(x + width);
    newPara = false;
}

// Breaks `length` characters from startOffs into lines and places a piece for each. Justified text
// arrives here in several chunks, other text in one. Lines are broken while placing, so the text
// measured once serves all of them.
void TDVFormatter::FormatText(int itemNo, TDVRunText& t, int startOffs, int length) {
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    curItemNo = itemNo;
    // The first chunk alone may open a paragraph or follow a line break; later ones continue on
    // the line they find.
    if (!item->GetContinuesPara() && startOffs == 0) {
        newPara = true;
        skipNextSpace = false;
    }
    recordFirst = startOffs == 0;
    const int32_t ts = item->ResolveStyleNo(style);
    const TDVBiDiMode biDi = ItemBiDi(itemNo);
    SelectTextStyle(ts, biDi);
    const bool isJump = fontItem->FontInfo != nullptr && fontItem->FontInfo->Jump;
    // An empty text still gets a draw item, with the height of its font. If it is a hyperlink, the
    // area just made for it is taken back and no number is used up.
    if (length == 0) {
        int64_t extra = 0;
        const bool nl = newPara;
        if (nl) extra = StartNextLine(false);
        PlaceTextPiece(itemNo, startOffs + 1, 0, 0, nl, extra, startOffs);
        if (isJump) {
            item->JumpID = -3;
            if (collectJumps && !d.Jumps.empty() && d.Jumps.back()->DrawItemNo == drawItemNo - 1) d.Jumps.pop_back();
        }
        return;
    }
    const bool wrap = WrapAllowed(itemNo);
    const bool skipSpaces = (stateFlags & dvstSkipSpaceAtWrap) != 0;
    bool newLine = newPara;
    int placed = 0;
    // Measured once: the partial extents of the whole run.
    TDVRunText& run = t;
    // TextFit uses this to turn positions in the run into positions in the item's text.
    run.from = startOffs;
    MeasureRun(run, startOffs, length);
    const bool afterMarkerItem =
        startOffs == 0 && itemNo > 0 && d.GetItem(itemNo - 1)->StyleNo == dvsListMarker && !newPara;
    // A pass either places at least one character or asks for a new line. On a fresh line
    // something is placed even if it is too wide, so the loop ends however narrow the line is.
    while (placed < length) {
        int64_t extra = 0;
        bool fresh = lineEmpty;
        if (newLine) {
            extra = StartNextLine(!newPara);
            x = 0;
            fresh = true;
            // A wrapped line does not begin with the space it was broken at. The last character of
            // the run is kept, so that there is something left to place.
            if (skipSpaces && !skipNextSpace && !newPara && length - placed > 1 && IsSpaceAt(run, startOffs + placed))
                ++placed;
        }
        const bool afterMarker = afterMarkerItem && placed == 0;
        const int remaining = length - placed;
        const int64_t avail = std::max<int64_t>(0, lineRight - x);
        const bool canFit = maxLength <= 0 || charCount < maxLength || !wrap;
        int fit = canFit ? TextFit(run, placed, remaining, avail, wrap) : 0;
        if (fit == 0) {
            // Nothing fits, but the line holds nothing yet or just its list marker, so moving on
            // would gain nothing: one character is forced in, or a whole cluster for complex
            // scripts.
            if (fresh || afterMarker) {
                fit = 1;
                if (run.unicode && DVComplexScripts)
                    fit = std::max(1, platform::NextClusterBoundary(run.units, startOffs + placed) -
                                          (startOffs + placed));
                fit = std::min(fit, remaining);
            } else {
                x = 0;
                newLine = true;
                continue;
            }
        }
        int breakAt = -1;  // index in the run of the character after which the line ends
        if (fit < remaining && !DVNoWordBreaking) {
            const int s = startOffs + placed;
            if (!run.unicode) {
                int hi = fit;  // the fitting characters and the one after them
                // A last character that does not fit is left out of the search; if it is a space,
                // the test after this block deals with it.
                if (placed + fit == length - 1) hi = fit - 1;
                // The last space within reach ends the line. In "one two three" with 9 characters
                // fitting, the search runs down from index 9 and stops at 7, so the next line
                // begins with "three".
                for (int k = hi; k >= 0; --k)
                    if (run.bytes[static_cast<size_t>(s + k)] == ' ') {
                        breakAt = s + k;
                        break;
                    }
            } else {
                const bool lastChar = placed + fit == length - 1;
                const char16_t* p = FindUnicodeLineBreak(run.units.data() + s, remaining, fit, lastChar);
                if (p != nullptr) breakAt = static_cast<int>(p - run.units.data());
                if (breakAt >= s + fit + 1) breakAt = -1;
            }
            // A space directly after the fitting characters ends the line as well, because it will
            // be swallowed and needs no room. There must be more text behind it, in this run or in
            // a following item of the paragraph.
            if (breakAt < 0 && skipSpaces && IsSpaceAt(run, s + fit) &&
                (placed + fit + 1 < length || (itemNo + 1 < d.ItemListCount() && d.GetItem(itemNo + 1)->GetContinuesPara())))
                breakAt = s + fit;
        }
        int pieceLen;
        bool consume = false;
        const int s = startOffs + placed;
        if (breakAt < 0) {
            // There is no place to break: if the line already holds something, the rest moves to
            // the next line as a whole. On a fresh line the word is cut where the room ends.
            if (fit < remaining && !(fresh || afterMarker)) {
                x = 0;
                newLine = true;
                continue;
            }
            pieceLen = fit;
        } else if (skipSpaces && breakAt > s && IsSpaceAt(run, breakAt)) {
            pieceLen = breakAt - s;
            // The space is passed over without being part of a piece. If it was the last
            // character, skipNextSpace carries this on, so that the following item does not lose a
            // space too.
            consume = true;
        } else {
            pieceLen = breakAt - s + 1;
        }
        // The draw item counts characters from 1 in the item, RunWidth from 0 in the run, hence
        // the two different offsets.
        PlaceTextPiece(itemNo, s + 1, pieceLen, RunWidth(run, s - startOffs, pieceLen), newLine, extra, startOffs);
        placed += pieceLen;
        skipNextSpace = false;
        if (consume) {
            ++placed;
            skipNextSpace = placed >= length;
        }
        // If the loop goes on, text is left over, and that belongs on another line.
        newLine = true;
    }
    // The link's number is given out with the first chunk; the chunks after it use the same one.
    if (isJump && startOffs == 0) {
        item->JumpID = d.JumpCount;
        ++d.JumpCount;
    }
}

void TDVFormatter::MeasureRun(TDVRunText& t, int startOffs, int length) {
    // Partial extents of the run, relative to its start: ext[k] is the width
    // of its first k + 1 characters.
    t.ext.assign(static_cast<size_t>(length), 0);
    platform::TSize size;
    int fit = 0;
    const size_t unit = t.unicode ? 2 : 1;
    const std::string_view view =
        std::string_view(t.display).substr(static_cast<size_t>(startOffs) * unit, static_cast<size_t>(length) * unit);
    // With no limit on the width the whole run is measured, and the fitting count is of no
    // interest; TextFit works it out from the extents for each line.
    GetTextFitBuf(*fontItem->Canvas, view, length, size, t.unicode ? dvioUnicodeText : 0, t.ext.data(), fit,
                  std::numeric_limits<int>::max());
}

// Fills `t` with the text in the form it is drawn in, which may differ from the stored one by
// capitals or visible special characters.
void TDVFormatter::PrepareRunText(int itemNo, TDVRunText& t) {
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    const std::string& stored = d.GetItemRawText(itemNo);
    t.unicode = (item->ItemOptions & dvioUnicodeText) != 0;
    t.from = 0;
    if (stored.empty()) {
        // An empty item (as every new cell begins with) has nothing to prepare.
        t.display.clear();
        t.bytes = t.display;
        t.units.clear();
        return;
    }
    const int32_t ts = item->ResolveStyleNo(style);
    TFontInfo& fi = style.TextStyles().Items(ts);
    const bool showSpecial = (Options() & dvoShowSpecialCharacters) != 0;
    PrepareDisplayText(stored, item->ItemOptions, (fi.StyleEx & dvfsAllCaps) != 0, d.GetStyleCodePage(ts), false,
                       t.display, false, showSpecial && (DVVisibleSpecialCharacters & dvscSoftHyphen) != 0);
    // The drawn form keeps the stored length; anything else is measured as stored.
    if (t.display.size() != stored.size()) t.display = stored;
    t.bytes = t.display;
    t.units.clear();
    // The units come from the stored text, so spaces and soft hyphens are found there even where
    // the drawn form shows something else.
    if (t.unicode) CopyBytesToWideString(stored, t.units);
    t.from = 0;
}

// Cuts the text before its spaces, so that FinishLine can widen each gap by itself: "one two
// three" becomes "one", " two", " " and " three". A piece thus has at most one space, at its
// front.
void TDVFormatter::FormatJustifiedTextItem(int itemNo, TDVRunText& t) {
    const int length = ItemTextLength(t.display, t.unicode ? dvioUnicodeText : 0);
    if (length == 0) {
        FormatText(itemNo, t, 0, 0);
        return;
    }
    auto space = [&](int i) {
        return t.unicode ? t.units[static_cast<size_t>(i)] == u' ' : t.bytes[static_cast<size_t>(i)] == ' ';
    };
    int start = 0;
    while (start < length) {
        int end = start;
        if (space(end)) ++end;
        while (end < length && !space(end)) ++end;
        FormatText(itemNo, t, start, end - start);
        start = end;
    }
}

void TDVFormatter::FormatNonText(int itemNo) {
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    curItemNo = itemNo;
    if (!item->GetContinuesPara()) {
        // Set for a new paragraph and for a line break inside one; items that continue a line
        // leave it as it was.
        newPara = true;
        skipNextSpace = false;
    }
    if (item->StyleNo == dvsBreak || item->GetBoolProperty(0)) FormatFullWidthItem(itemNo, item);
    else FormatRectItem(itemNo, item);
}

// The size of the item's draw item: its own when laid out for the
// printer, else the item's size scaled to the canvas; saturated.
void TDVFormatter::NonTextBoxSize(TCustomDVItemInfo* item, TDVDrawLineInfo& di, int64_t& w, int64_t& h) {
    const bool printing = (stateFlags & dvstPrinting) != 0;
    auto* nonText = dynamic_cast<TDVNonTextItemInfo*>(item);
    int32_t printW = 0, printH = 0;
    const bool ownSize = printing && di.GetPrintSize(printW, printH);
    w = ownSize ? std::clamp<int64_t>(printW, 0, kDVCoordLimit)
        : nonText != nullptr ? std::clamp<int64_t>(ConvX(nonText->GetWidth(style)), 0, kDVCoordLimit)
                             : 0;
    h = ownSize ? std::clamp<int64_t>(printH, 0, kDVCoordLimit)
        : nonText != nullptr ? std::clamp<int64_t>(ConvY(nonText->GetHeight(style)), 0, kDVCoordLimit)
                             : 0;
}

// A break or an item as wide as the text: a line of its own.
void TDVFormatter::FormatFullWidthItem(int itemNo, TCustomDVItemInfo* item) {
    const bool printing = (stateFlags & dvstPrinting) != 0;
    // This item does not use StartNextLine, so the line before is completed here: tabs first, then
    // alignment, which needs their final widths.
    FinishTab();
    baseline += FinishLine(true);
    if (itemNo > 0) lineDescent += ConvY(ParaOf(itemNo - 1).SpaceAfter);
    // Taken after the old paragraph's space and before the new one's, as StartNextLine does.
    if (item->StartsParagraph()) paraStartY = baseline + lineDescent;
    lineDescent += ConvY(ParaOf(itemNo).SpaceBefore);
    SetFixedLineHeight(itemNo);
    // The line starts afresh: nothing of the line before is carried over.
    x = 0;
    lineLeft = leftMargin + ConvX(ParaOf(itemNo).LeftIndent);
    paraLeftIndent = ConvX(ParaOf(itemNo).LeftIndent);
    paraRightIndent = ConvX(ParaOf(itemNo).RightIndent);
    std::unique_ptr<TDVDrawLineInfo> di;
    if (item->StyleNo == dvsBreak) {
        // The break spans the whole width: its line is never shifted.
        lineLeft = leftMargin;
        lineRight = d.WrapWidth;
        lineDescent += ConvY(style.ParaStyles().Items(0).SpaceBefore);
        // The break is 11 pixels high on screen with its baseline in the middle. Placed at 100 it
        // has baseline 106 and descent 5, so the next line starts at 111, right below it.
        const int64_t five = ConvY(5);
        di = d.DrawLines.Make<TDVDrawLineInfo>();
        di->Left = SatCoord(leftMargin);
        di->Top = SatCoord(baseline + lineDescent);
        di->Width = SatCoord(d.WrapWidth);
        di->Height = SatCoord(2 * five + 1);
        baseline = SatCoord(baseline + lineDescent + five + 1);
        lineAscent = lineDescent = five;
    } else {
        TParaInfo& para = ParaOf(itemNo);
        lineRight = SatCoord(d.WrapWidth - ConvX(int64_t{para.LeftIndent} + para.RightIndent));
        int64_t left = leftMargin + ConvX(para.LeftIndent);
        // The printing piece has to exist before AdjustToDocWidth, which receives it, and
        // NonTextBoxSize reads its size afterwards.
        di = printing ? item->CreatePrintingDrawItem(&d, res) : d.DrawLines.Make<TDVDrawLineInfo>();
        int descent = 0, height = 0;
        item->AdjustToDocWidth(canvas, style, static_cast<int>(lineRight), &res, printing ? di.get() : nullptr,
                               noCaching, printing, descent, height);
        CanvasTouched();
        // Printing: an item laid out for the printer (a table) carries
        // its own size; its screen size scaled up would leave the text
        // after it overlapping it or standing off.
        int64_t w = 0, h = 0;
        NonTextBoxSize(item, *di, w, h);
        // The alignment is applied here because FinishLine leaves items of full width alone. An
        // item wider than the line is not moved beyond the left edge.
        const TDVAlignment a = para.Alignment;
        if (a == TDVAlignment::dvaRight) left += lineRight - w;
        else if (a == TDVAlignment::dvaCenter) left += (lineRight - w) / 2;
        left = std::max<int64_t>(0, left);
        di->Left = SatCoord(left);
        di->Top = SatCoord(baseline + lineDescent);
        di->Width = SatCoord(w);
        di->Height = SatCoord(h);
        // The baseline lies on the item's lower edge, so the descent is zero and the next line
        // begins directly below.
        baseline = SatCoord(baseline + lineDescent + h);
        lineAscent = h;
        lineDescent = 0;
    }
    di->ItemNo = itemNo;
    di->FromNewLine = true;
    if (!d.IsItemListShared()) item->DrawItemNo = drawItemNo;
    const int32_t l = di->Left, t = di->Top;
    InsertDrawItem(std::move(di));
    // The item numbers the links inside it, starting from the current count, and returns the count
    // to go on from.
    if (collectJumps) d.JumpCount = item->BuildJumps(l, t, d.JumpCount);
    newPara = false;
    skipFinish = false;
}

void TDVFormatter::FormatRectItem(int itemNo, TCustomDVItemInfo* item) {
    const bool printing = (stateFlags & dvstPrinting) != 0;
    // A rectangle item: picture, control, bullet, hotspot, tab, marker...
    // Printing: the item's own printing piece (a tall picture prints in
    // parts); one measured on the printing canvas carries its own size.
    // A tab's piece keeps the leader of the stop it reaches on this layout's
    // line (a tab has no printing piece of its own).
    const bool isTab = item->StyleNo == dvsTab;
    std::unique_ptr<TDVDrawLineInfo> di;
    if (isTab) di = d.DrawLines.Make<TDVTabDrawLineInfo>();
    else if (printing) di = item->CreatePrintingDrawItem(&d, res);
    if (!di) di = d.DrawLines.Make<TDVDrawLineInfo>();
    int descent = 0, height = 0;
    item->AdjustToDocWidth(canvas, style, static_cast<int>(SatCoord(d.WrapWidth)), &res, printing ? di.get() : nullptr,
                           noCaching, printing, descent, height);
    CanvasTouched();
    int64_t w = 0, h = 0;
    NonTextBoxSize(item, *di, w, h);
    const int64_t desc = std::clamp<int64_t>(descent, -kDVCoordLimit, kDVCoordLimit);
    // A tab is as tall as a line of its text style (its item has no height
    // of its own): its draw item is hit, selected and carries the caret, and
    // its leader stands on the line's baseline, on paper as on screen (the
    // height is measured on the canvas being formatted for).
    if (isTab) h = std::clamp<int64_t>(height, 0, kDVCoordLimit);
    TDVTabStop stop;
    if (isTab) {
        // A tab before this one must be widened first, since that changes x, from which the next
        // stop is looked up.
        FinishTab();
        TDVTabResolution tr;
        tr.Res = res;
        tr.LeftMargin = SatCoord(leftMargin);
        stop = style.FindNextTabStop(item->ParaNo, SatCoord(x + lineLeft), SatCoord(paraRightIndent),
                                     SatCoord(paraLeftIndent), nullptr, tr);
        // This width serves the test for wrapping; InsertRectItem works out the final one from the
        // stop.
        w = std::max<int64_t>(0, int64_t{stop.Position} - (x + lineLeft));
        if (int64_t{stop.Position} <= lineLeft + lineRight) {
            if (stop.Align == TDVTabAlign::dvtaRight) w = 0;
            else if (stop.Align == TDVTabAlign::dvtaCenter)
                w = std::max<int64_t>(0, w - (lineRight + lineLeft - stop.Position));
        }
    }
    auto* rect = dynamic_cast<TDVRectItemInfo*>(item);
    int64_t shift = 0;
    const int32_t assoc = item->GetAssociatedTextStyleNo();
    if (assoc >= 0 && assoc != dvsDefStyle) {
        shift = cache->GetItem(assoc).VerticalShift;
        // Asking the cache for another style may have changed the selected font, so the next text
        // has to select its own again.
        lastTextStyleNo = -1;
    } else if (rect != nullptr && rect->VShift != 0) {
        // The shift is either in pixels or a percentage of the height: 25 on a picture 40 high
        // raises it by 10.
        shift = rect->VShiftAbs ? ConvY(rect->VShift) : h * rect->VShift / 100;
        shift = std::clamp<int64_t>(shift, -kDVCoordLimit, kDVCoordLimit);
    }
    const bool afterMarker = itemNo > 0 && d.GetItem(itemNo - 1)->StyleNo == dvsListMarker;
    const bool wrap = WrapAllowed(itemNo);
    // Besides a new paragraph and the start of the document, an item moves to a new line if it
    // does not fit. It stays if the line is still empty or if it follows its list marker, where a
    // new line would not help.
    const bool newLine = newPara || lineStart < 0 ||
                         ((x + w > lineRight || (maxLength > 0 && charCount >= maxLength)) && wrap && !afterMarker &&
                          !lineEmpty);
    const uint8_t va = rect != nullptr ? rect->VAlign : 0;
    const bool lineRel = va >= 2;
    // The part above the baseline: half of the item when it is centred there, otherwise all but
    // its descent. Items placed against the line count as zero, because FinishLine positions them
    // once the line's height is known.
    const int64_t part = lineRel ? 0 : (va == 1 ? h / 2 : h - desc);
    const TDVLineSpacingType lst = spacingType(itemNo);
    if (newLine) {
        const int64_t extra = StartNextLine(item->GetContinuesPara());
        di->FromNewLine = true;
        x = 0;
        baseline += extra;
        if (isTab) {  // the stop is measured from the new line's start
            TDVTabResolution tr;
            tr.Res = res;
            tr.LeftMargin = SatCoord(leftMargin);
            stop = style.FindNextTabStop(item->ParaNo, SatCoord(lineLeft), SatCoord(paraRightIndent),
                                         SatCoord(paraLeftIndent), nullptr, tr);
        }
        // As for text, the old lineDescent goes into the baseline before the new line's own value
        // replaces it.
        lineAscent = part + shift;
        if (lst == TDVLineSpacingType::dvlsLineHeightExact) lineAscent = fixedAscent;
        else if (lst == TDVLineSpacingType::dvlsLineHeightAtLeast) lineAscent = std::max(lineAscent, fixedAscent);
        baseline = SatCoord(baseline + lineDescent + lineAscent);
        lineDescent = lineRel ? 0 : h - part - shift;
    } else {
        RaiseLine(part + shift);
        if (!lineRel) lineDescent = std::max(lineDescent, h - part - shift);
    }
    // Set after StartNextLine, which clears the flag along with the line before.
    if (lineRel) hasLineRelativeItems = true;
    di->Top = SatCoord(baseline - part - shift);
    ++charCount;
    if (lst == TDVLineSpacingType::dvlsLineHeightExact) lineDescent = fixedDescent;
    else if (lst == TDVLineSpacingType::dvlsLineHeightAtLeast) lineDescent = std::max(lineDescent, fixedDescent);
    InsertRectItem(itemNo, item, std::move(di), w, h, isTab ? &stop : nullptr);
}

// Places a rectangle item's draw item at the line's end (a tab gets the
// width to its stop) and numbers its hyperlink.
void TDVFormatter::InsertRectItem(int itemNo, TCustomDVItemInfo* item, std::unique_ptr<TDVDrawLineInfo> di, int64_t w,
                                  int64_t h, const TDVTabStop* tabStop) {
    const int64_t left = x + lineLeft;
    if (tabStop != nullptr) {
        const TDVTabStop& stop = *tabStop;
        // A tab whose stop lies left of it (a new line past its stop) gets width 0.
        w = std::max<int64_t>(0, int64_t{stop.Position} - left);
        if (stop.Align == TDVTabAlign::dvtaRight) {
            w = 0;
            pendingTabAlign = 1;
        } else if (stop.Align == TDVTabAlign::dvtaCenter) {
            // Text centred on the stop can reach no further than the line's end, nor further than
            // that to the left. From 100 with the stop at 200 and the line ending at 250, the tab
            // keeps at least 100 - 50 = 50; FinishTab adds the rest.
            w = std::max<int64_t>(0, w - (lineRight + lineLeft - stop.Position));
            pendingTabAlign = 2;
        }
        if (stop.Align != TDVTabAlign::dvtaLeft) {
            // drawItemNo is the index this tab is about to get, so it must be noted before the
            // insertion below.
            pendingTabDrawItemNo = drawItemNo;
            pendingTabPos = stop.Position;
        }
        // The tab fills its width with its stop's leader (none at a default
        // stop). The stop depends on this layout's line, so the leader goes
        // with the piece; the item, which a printed copy shares, keeps only
        // what the document's own layout found (what it exports).
        if (auto* piece = dynamic_cast<TDVTabDrawLineInfo*>(di.get())) piece->Leader = stop.Leader;
        if (!d.IsItemListShared())
            if (auto* tab = dynamic_cast<TDVTabItemInfo*>(item)) tab->Leader = stop.Leader;
    }
    di->Left = SatCoord(left);
    di->Width = SatCoord(w);
    di->Height = SatCoord(h);
    di->ItemNo = itemNo;
    x = SatCoord(x + w);
    if (!d.IsItemListShared()) item->DrawItemNo = drawItemNo;
    const int index = drawItemNo;
    // Read now, because the draw item is given away on the next line.
    const int32_t dl = di->Left, dt = di->Top, dw = di->Width, dh = di->Height;
    InsertDrawItem(std::move(di));
    // A control is placed in the window after each layout: its draw item is remembered.
    if (dynamic_cast<TDVControlItemInfo*>(item) != nullptr) d.DrawLines.MarkControl(index);
    if (collectJumps) d.JumpCount = item->BuildJumps(dl, dt, d.JumpCount);
    // The item is a hyperlink as a whole, so a single area covers it.
    if (item->GetStyledBoolProperty(2, style)) {
        if (collectJumps) {
            auto j = std::make_unique<TDVJumpInfo>();
            j->DVData = &d;
            j->Width = dw;
            j->Height = dh;
            j->Id = d.JumpCount;
            j->DrawItemNo = index;
            j->Cursor = item->GetHypertextCursor(style);
            d.Jumps.push_back(std::move(j));
        }
        item->JumpID = d.JumpCount;
        ++d.JumpCount;
    }
    newPara = false;
}

void TDVFormatter::FormatItem(int itemNo) {
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    // A new paragraph may have another marker or none, so the lookup in GetItemIndents starts
    // over.
    if (item->StartsParagraph()) markerItemNo = -2;
    if (item->StyleNo < 0) {
        if (dynamic_cast<TDVControlItemInfo*>(item) != nullptr) ++d.ControlItemCount;
        FormatNonText(itemNo);
        return;
    }
    // The run's buffers are kept on the thread between items and layouts,
    // so that laying out a paragraph again allocates none of them; a layout
    // started while one is placing a run (none is expected) takes its own.
    static thread_local TDVRunText kept;
    static thread_local bool keptInUse = false;
    TDVRunText own;
    TDVRunText& t = keptInUse ? own : kept;
    // Frees the kept buffers on every way out, also when placing the text raises; otherwise later
    // items on this thread would go on using buffers of their own.
    struct TRelease {
        bool* flag;
        ~TRelease() {
            if (flag) *flag = false;
        }
    } release{&t == &kept ? &keptInUse : nullptr};
    if (&t == &kept) keptInUse = true;
    PrepareRunText(itemNo, t);
    // Justified text goes through the variant that cuts at spaces, other text is placed in one
    // run.
    if (ParaOf(itemNo).Alignment == TDVAlignment::dvaJustify) FormatJustifiedTextItem(itemNo, t);
    else FormatText(itemNo, t, 0, ItemTextLength(t.display, t.unicode ? dvioUnicodeText : 0));
    if (&t == &kept) {
        // A very long item does not keep its room.
        constexpr size_t kKept = size_t{1} << 16;
        if (kept.display.capacity() > kKept) std::string().swap(kept.display);
        if (kept.units.capacity() > kKept) std::u16string().swap(kept.units);
        if (kept.ext.capacity() > kKept) std::vector<int>().swap(kept.ext);
    }
}

// ---------------------------------------------------------------------------

void TCustomDVFormattedData::Format(bool noCaching) {
    // A full layout even if the widths are unchanged. With keepPosition off, neither the scroll
    // position nor the selection is restored.
    FormatDocument(false, true, false, 0, GetFormatCanvas(), false, noCaching, false);
}

std::unique_ptr<TDVFontInfoCache> TCustomDVFormattedData::AcquireFontInfoCache(platform::TCanvas* canvas,
                                                                               TDVStyle* style,
                                                                               TDVFontInfoCache*& cache) {
    // The document's own cache is used if there is one. Otherwise a temporary one is made and
    // returned, and the caller must hold it for as long as it uses `cache`, which points into it.
    CreateFontInfoCache(canvas);
    cache = GetFontInfoCache(canvas, this);
    std::unique_ptr<TDVFontInfoCache> own;
    if (cache == nullptr) {
        own = std::make_unique<TDVFontInfoCacheLowResource>(this, canvas, canvas, style, false);
        cache = own.get();
    }
    return own;
}

namespace {

// Counted per thread. A table cell laid out within another layout raises the nesting but keeps the
// outer number.
thread_local int layoutNesting = 0;
thread_local uint64_t layoutPass = 0, layoutPassesRun = 0;

// Marks the layouts on this thread, the outermost one giving the number.
struct TLayoutPassScope {
    TLayoutPassScope() {
        if (layoutNesting++ == 0) layoutPass = ++layoutPassesRun;
    }
    ~TLayoutPassScope() {
        if (--layoutNesting == 0) layoutPass = 0;
    }
    TLayoutPassScope(const TLayoutPassScope&) = delete;
    TLayoutPassScope& operator=(const TLayoutPassScope&) = delete;
};

}  // namespace

// Zero when no layout is running on this thread. Nested layouts see the number of the outermost
// one, so data made within one pass can be told from older data.
uint64_t TCustomDVFormattedData::LayoutPass() { return layoutPass; }

void TCustomDVFormattedData::FormatDocument(bool keepPosition, bool force, bool noScroll, int depth,
                                            platform::TCanvas* canvas, bool onlyTail, bool noCaching, bool flag2) {
    // The guard is up while SetDocumentSize runs below. A layout that the change of size sets off
    // in this document is swallowed here, and the guard goes down with it.
    if (FormattingGuard) {
        FormattingGuard = false;
        return;
    }
    // The layout may repeat itself once when its own result changes the area's size; a third round
    // is refused, so two sizes cannot alternate forever.
    if (depth > 1) return;
    TDVStyle* style = GetDVStyle();
    if (style == nullptr || HasState(dvfsFormatting)) return;
    const int count = ItemListCount();
    // The items up to the end are laid out already, so there is no tail to add.
    if (onlyTail && LastFormattedItemNo >= count - 1) return;
    std::unique_ptr<platform::TCanvas> ownCanvas;
    if (canvas == nullptr) canvas = GetFormatCanvas();
    if (canvas == nullptr) {
        ownCanvas = std::make_unique<platform::TCanvas>();
        canvas = ownCanvas.get();
    }
    if (depth == 0) SetState(dvfsFormatting);
    const TLayoutPassScope pass;
    try {
        TDVSelectionRange sel;
        int keptItem = -1;
        int64_t keptDelta = 0;
        const int scrollAtStart = GetVertScrollOffset();
        if (keepPosition) {
            sel = ReadSelectionRange(false);
            if (!noScroll && !onlyTail && DrawLines.Count() > 0) {
                const int di = FindDrawItemAtY(scrollAtStart, 0);
                if (di >= 0 && di < DrawLines.Count()) {
                    // Remembers the item at the top of the view and how far it is scrolled into.
                    // At scroll 500 with the piece at 480 the distance is 20; if the item later
                    // lies at 700, the view goes to 720.
                    keptItem = DrawLines.Items(di)->ItemNo;
                    keptDelta = int64_t{scrollAtStart} - DrawLines.Items(di)->Top;
                }
            }
        }
        TDVFormatter f(*this, *style, *canvas);
        FillResolutionInfo(canvas, f.res);
        const int64_t lm = f.ConvX(GetLeftMargin()), rm = f.ConvX(GetRightMargin());
        const int64_t tmg = f.ConvY(GetTopMargin()), bmg = f.ConvY(GetBottomMargin());
        f.leftMargin = lm;
        const int firstItem = onlyTail ? LastFormattedItemNo + 1 : 0;
        // Each paragraph's minimal width, kept on the layout afterwards.
        TParaWidths paraWidths;
        int64_t minWidth = 0;
        const bool known = !onlyTail && KnownMinWidth(minWidth);
        if (!known) minWidth = MeasureParaWidths(firstItem, count - 1, f.res, canvas, paraWidths);
        // The old widths are kept for the comparison below: without force, and with the position
        // kept, a layout at unchanged widths is skipped.
        const int32_t oldText = TextWidth, oldWrap = WrapWidth;
        LayoutWidthsFor(minWidth, f.res, TextWidth, WrapWidth);
        // The widths a layout appended to keeps (a tail after a layout that
        // kept its own), else those of a whole document.
        const bool keepWidths = !known && (!onlyTail || firstItem == 0 || paraWidthsKept_);
        if (force || !keepPosition || oldText != TextWidth || oldWrap != WrapWidth) {
            if (!onlyTail) {
                ClearDrawLines();
                ControlItemCount = 0;
                f.baseline = tmg;
                f.paraStartY = tmg;
            } else {
                int64_t after = 0;
                if (LastFormattedItemNo >= 0) after = f.ConvY(f.ParaOf(LastFormattedItemNo).SpaceAfter);
                // Takes off what the layout before added at its end, the bottom margin and the
                // last paragraph's space, so the new lines continue right below the last one.
                f.baseline = int64_t{DocumentHeight} - bmg - after;
            }
            f.drawItemNo = DrawLines.Count();
            f.lineStart = f.drawItemNo > 0 ? f.drawItemNo - 1 : -1;
            f.maxLength = GetMaxLength();
            f.wordWrap = GetWordWrap();
            f.stateFlags = GetStateFlags();
            // A printed page has no links to click: a print layout leaves
            // the areas (and the shared items' numbers) to the screen's.
            f.collectJumps = (f.stateFlags & dvstCollectJumps) != 0 && (f.stateFlags & dvstPrinting) == 0;
            f.noCaching = noCaching;
            std::unique_ptr<TDVFontInfoCache> ownCache = AcquireFontInfoCache(canvas, style, f.cache);
            for (int i = firstItem; i < count; ++i) f.FormatItem(i);
            TDVFontInfoCache* released = f.cache;
            ReleaseFontInfoCache(released);
            // No further item will close the last line, so it is finished here as the last one of
            // its paragraph.
            f.FinishTab();
            const int64_t extra = f.FinishLine(true);
            paraWidthsKept_ = keepWidths;
            if (!paraWidths.empty()) StoreParaWidths(paraWidths, FindFirstDrawItemOfItem(paraWidths.front().first));
            int64_t h = f.baseline + f.lineDescent + extra + bmg;
            if (count > 0) h += f.ConvY(f.ParaOf(count - 1).SpaceAfter);
            DocumentHeight = SatCoord(h);
            UpdateVScrollBar();
            const int vshift = GetVAlignShift();
            // The link areas are placed now, because alignment, tabs and taller items moved the
            // pieces after the areas were recorded. Areas whose draw item no longer exists are
            // passed over.
            for (auto& j : Jumps) {
                // A jump of a nested document (a table's cell) numbers a draw item of that document.
                TCustomDVFormattedData* owner = j->DVData != nullptr ? j->DVData : this;
                if (j->DrawItemNo < 0 || j->DrawItemNo >= owner->DrawLines.Count()) continue;
                const TDVDrawLineInfo* di = owner->DrawLines.Items(j->DrawItemNo);
                int ox = 0, oy = 0;
                if (j->DVData != nullptr) j->DVData->GetOrigin(ox, oy);
                j->Left = SatCoord(int64_t{di->Left} + ox);
                j->Top = SatCoord(int64_t{di->Top} + oy - vshift);
                j->Width = di->Width;
                j->Height = di->Height;
            }
        }
        const int areaW = GetAreaWidth(), areaH = GetAreaHeight();
        FormattingGuard = true;
        SetDocumentSize(SatCoord(int64_t{TextWidth} + lm + rm), DocumentHeight);
        FormattingGuard = false;
        // Setting the size may show or hide a scroll bar, for example, which changes the room for
        // the text. The layout is then done again; dvfsFormatting has to be cleared for it, or the
        // repeated call would return at once.
        if (areaW != GetAreaWidth() || areaH != GetAreaHeight()) {
            ClearState(dvfsFormatting);
            FormatDocument(keepPosition, force, false, depth + 1, canvas, false, noCaching, flag2);
            if (depth == 0) SetState(dvfsFormatting);
        }
        // Scrolling and restoring the selection happen once, in the outer call, when the final
        // layout stands.
        if (depth == 0) {
            if (keepPosition && !noScroll) {
                const int di = keptItem >= 0 ? FindFirstDrawItemOfItem(keptItem) : -1;
                ScrollToY(di >= 0 ? SatCoord(int64_t{DrawLines.Items(di)->Top} + keptDelta) : 0);
            }
            AdjustChildControls();
            if (onlyTail) ScrollToY((GetOptions() & dvoScrollToEnd) ? DocumentHeight : scrollAtStart);
            // The selection was read by items before the layout and is now turned back into draw
            // items, whose numbers may have changed.
            if (keepPosition && sel.StartItemNo >= 0)
                StoreSelectionBounds(sel.StartItemNo, sel.StartOffs, sel.EndItemNo, sel.EndOffs);
            // A selection whose pieces the new layout no longer has (a
            // shortened text laid out in full) is dropped, never read past
            // the end of the draw items.
            const int n = DrawLines.Count();
            if (FirstDrawItemNo < -1 || FirstDrawItemNo >= n || LastDrawItemNo < -1 || LastDrawItemNo >= n ||
                (FirstDrawItemNo < 0) != (LastDrawItemNo < 0)) {
                FirstDrawItemNo = LastDrawItemNo = -1;
                FirstDrawItemOffs = LastDrawItemOffs = 0;
            }
        }
    } catch (...) {
        // Nothing half-made is claimed: the layout is dropped.
        DrawLines.Clear();
        DropParaWidths();
        Jumps.clear();
        LastFormattedItemNo = -1;
        DocumentHeight = SatCoord(int64_t{GetTopMargin()} + GetBottomMargin());
        if (depth == 0) ClearState(dvfsFormatting);
        FormattingGuard = false;
        throw;
    }
    if (depth == 0) {
        // The state is cleared before the notification, so that a handler may start a layout of
        // its own.
        ClearState(dvfsFormatting);
        // A later call with onlyTail continues after this item.
        LastFormattedItemNo = count - 1;
        NotifyFormatted(0, count - 1, false);
        RestartCaretTimer();
    }
}

// Adjusts one line to a new width of one of its pieces without a new layout. Just horizontal
// positions change; the line is not broken again, and its height stays.
void TCustomDVFormattedData::ResizeDrawItem(int drawItemNo, int newWidth) {
    TDVDrawLineInfo* di = DrawLines.Items(drawItemNo);
    const int64_t delta = int64_t{newWidth} - di->Width;
    di->Width = SatCoord(newWidth);
    int first = 0, last = 0;
    GetLineDrawItemRange(drawItemNo, first, last);
    TDVStyle* style = GetDVStyle();
    const TDVAlignment a =
        style != nullptr ? style->ParaStyles().Items(GetItem(di->ItemNo)->ParaNo).Alignment : TDVAlignment::dvaLeft;
    auto move = [&](int i, int64_t by) { DrawLines.Items(i)->Left = SatCoord(int64_t{DrawLines.Items(i)->Left} + by); };
    switch (a) {
        case TDVAlignment::dvaRight:
            // The right edge stays where it is, so the piece and those before it move left by the
            // growth.
            for (int i = first; i <= drawItemNo; ++i) move(i, -delta);
            break;
        case TDVAlignment::dvaJustify: {
            // The widened gaps give back what the piece needs, so that the line's right end can
            // stay. When the piece shrinks, `left` is negative and no gap changes.
            int64_t left = delta;
            std::vector<int> spaced;
            for (int i = first; i <= last; ++i) {
                const TDVDrawLineInfo* p = DrawLines.Items(i);
                TCustomDVItemInfo* it = GetItem(p->ItemNo);
                if (it->StyleNo >= 0 && p->Length > 0 && p->ExtraWidth > 0 &&
                    IsItemTextSpaceAt(GetItemRawText(p->ItemNo), p->Offs, it->ItemOptions))
                    spaced.push_back(i);
            }
            for (size_t k = 0; k < spaced.size() && left > 0; ++k) {
                TDVDrawLineInfo* p = DrawLines.Items(spaced[k]);
                // The share is rounded up over the gaps left, and no gap gives more than it got:
                // 10 over 3 gaps takes 4, 3 and 3. What the gaps cannot cover pushes the line's
                // end outwards.
                const int64_t share = std::min<int64_t>(p->ExtraWidth, (left + static_cast<int64_t>(spaced.size() - k) - 1) /
                                                                           static_cast<int64_t>(spaced.size() - k));
                p->ExtraWidth = SatCoord(p->ExtraWidth - share);
                p->Width = SatCoord(p->Width - share);
                left -= share;
                for (int i = spaced[k] + 1; i <= last; ++i) move(i, -share);
            }
            // The pieces behind the resized one make room for it. Together with the moves above,
            // pieces behind both it and the gaps end up where they were if the gaps covered the
            // growth.
            for (int i = drawItemNo + 1; i <= last; ++i) move(i, delta);
            break;
        }
        default:
            for (int i = drawItemNo + 1; i <= last; ++i) move(i, delta);
            break;
    }
}

}  // namespace richtext
