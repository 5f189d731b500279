// Line formatting: the direction of a line's pieces, and their order in a
// line of a paragraph read right to left or left to right.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/rtl/CharProps.h"
#include "richtext/model/DVUni.h"
#include "richtext/view/CDVFData.h"
#include "richtext/view/CDVFDataImpl.h"

namespace richtext {

// The text a piece shows, as UTF-16 (8-bit text through its style's code page).
std::u16string TDVFormatter::PieceText(const TDVDrawLineInfo& di) {
    const std::string& raw = d.GetItemRawText(di.ItemNo);
    TCustomDVItemInfo* item = d.GetItem(di.ItemNo);
    const std::string part = ItemTextCopy(raw, di.Offs, di.Length, item->ItemOptions);
    if (item->ItemOptions & dvioUnicodeText) return CopyBytesToWideString(part);
    // Only 8-bit text needs a text style here, for its code page. ClassifyTextDirection returns
    // before asking for the text of an item with a negative StyleNo.
    const int32_t ts = item->ResolveStyleNo(style);
    return CopyBytesToWideString(ConvertToUnicodeText(d.GetStyleCodePage(ts), part));
}

// Finds the direction at each end of a piece. Both ends start from a default, the text style's own
// mode if it has one and otherwise paraMode, and only a strongly directed character replaces it.
// The strong flags let ReorderLine tell a real direction from that default.
void TDVFormatter::ClassifyTextDirection(const TDVDrawLineInfo& di, TDVBiDiMode paraMode, TDVBiDiMode& first,
                                         TDVBiDiMode& last, bool& firstStrong, bool& lastStrong) {
    TCustomDVItemInfo* item = d.GetItem(di.ItemNo);
    TDVBiDiMode def = paraMode;
    firstStrong = lastStrong = false;
    if (item->StyleNo >= 0) {
        const TDVBiDiMode own = style.TextStyles().Items(item->ResolveStyleNo(style)).BiDiMode;
        if (own != TDVBiDiMode::dvbdUnspecified) def = own;
    }
    first = last = def;
    if (item->StyleNo < 0 || di.Length <= 0) return;  // an empty piece keeps the default
    const std::u16string text = PieceText(di);
    if (text.empty()) return;
    auto conv = [](platform::TCharDirection c, TDVBiDiMode& out, bool& strong) {
        if (c == platform::TCharDirection::cdLeftToRight) out = TDVBiDiMode::dvbdLeftToRight, strong = true;
        else if (c == platform::TCharDirection::cdRightToLeft) out = TDVBiDiMode::dvbdRightToLeft, strong = true;
    };
    conv(platform::GetCharDirectionAt(text, 0), first, firstStrong);
    // A low surrogate is only the second half of a character, so the index steps back to where the
    // pair starts: three units ending in a pair give index 1, not 2.
    int lastIndex = static_cast<int>(text.size()) - 1;
    if (lastIndex > 0 && text[static_cast<size_t>(lastIndex)] >= 0xDC00 &&
        text[static_cast<size_t>(lastIndex)] <= 0xDFFF)
        --lastIndex;
    conv(platform::GetCharDirectionAt(text, lastIndex), last, lastStrong);
}

// Takes the pieces in text order and changes only their Left; their indexes in the draw list stay
// as they are.
void TDVFormatter::ReorderLine(int first, int lastIndex) {
    if (first > lastIndex) return;
    const int itemNo = DI(first)->ItemNo;
    TCustomDVItemInfo* item = d.GetItem(itemNo);
    const TDVBiDiMode mode = ParaBiDi(item->ParaNo);
    if (mode == TDVBiDiMode::dvbdUnspecified) return;
    const bool rtl = mode == TDVBiDiMode::dvbdRightToLeft;
    // Only the line that opens a paragraph is shifted, and before the single-piece return below,
    // so a line of one piece moves too. A first indent of 20 takes a Left of 50 to 30.
    if (rtl && DI(first)->FromNewLine && item->StartsParagraph() && (item->StyleNo < 0 || DI(first)->Offs <= 1)) {
        int64_t shift;
        if (item->StyleNo == dvsListMarker)
            shift = -ConvX(static_cast<TDVNonTextItemInfo*>(item)->GetBorderExtra());
        else
            shift = ConvX(style.ParaStyles().Items(item->ParaNo).FirstIndent);
        for (int i = first; i <= lastIndex; ++i) DI(i)->Left = SatCoord(int64_t{DI(i)->Left} - shift);
    }
    if (first == lastIndex) return;
    std::vector<int> order;
    order.reserve(static_cast<size_t>(lastIndex - first + 1));
    // The place in the visual order where the next piece goes. Pieces against the paragraph's
    // direction gather there: left to right, L0 R1 R2 L3 becomes 0 2 1 3; right to left, R0 L1 L2
    // R3 becomes 3 1 2 0.
    size_t p = 0;
    TDVBiDiMode prev = mode;
    for (int i = first; i <= lastIndex; ++i) {
        TDVBiDiMode a, b;
        bool aStrong, bStrong;
        ClassifyTextDirection(*DI(i), mode, a, b, aStrong, bStrong);
        // A piece takes the direction of its first strong character; one that
        // starts neutral takes its last one's, else follows its neighbour.
        TDVBiDiMode dir = aStrong ? a : (bStrong ? b : (a == prev ? a : mode));
        // The next piece is compared with the end of this one, not its start.
        prev = b;
        if (dir == TDVBiDiMode::dvbdRightToLeft) {
            if (rtl) p = 0;
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(p), i);
        } else {
            if (!rtl) p = order.size();
            order.insert(order.begin() + static_cast<std::ptrdiff_t>(p), i);
            ++p;
        }
    }
    // Spaces between neighbours in text order, read before the loop below overwrites Left. Lefts
    // of 0 and 12 with a first width of 10 give 2.
    std::vector<int64_t> gap(static_cast<size_t>(lastIndex - first + 1), 0);
    for (int i = first + 1; i <= lastIndex; ++i)
        gap[static_cast<size_t>(i - first)] = int64_t{DI(i)->Left} - (int64_t{DI(i - 1)->Left} + DI(i - 1)->Width);
    int64_t xx = DI(first)->Left;
    for (size_t k = 0; k < order.size(); ++k) {
        TDVDrawLineInfo* di = DI(order[k]);
        if (k > 0) xx += gap[static_cast<size_t>(order[k] - first)];
        di->Left = SatCoord(xx);
        xx += di->Width;
    }
}

}  // namespace richtext
