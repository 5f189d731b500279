/*
 * Builds and maintains a table inside a document: the table item owns a list of rows, each row
 * owns its cells, and a cell is a formatted document of its own that reaches the table through its
 * row. What a cell cannot answer alone, such as its colour, origin, options or marker list, is
 * passed up these links to the document holding the table. A slot of the grid may be null, in
 * which case the cell covering it is looked for above and to the left. When a table or a cell goes
 * to an undo list its items are told while the links still stand, and on the way back the links
 * are mended before the items hear of it. Counts are checked before rows or cells are created, so
 * an oversized table is refused by an exception.
 */
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableImport.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/rtl/SysUtils.h"
#include "richtext/edit/DVEDVData.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/edit/DVUndo.h"

namespace richtext {

namespace {
// Kept for each thread, so tables read on different threads do not count into each other's depth.
thread_local int gOuterTableDepth = 0;
}  // namespace

// Works as a scope: the constructor saves the thread's depth and replaces it, and the destructor
// puts the saved one back. Such objects therefore have to end in the reverse order of their
// making. The depth given is brought into 0 to kDVTableMaxNesting.
TDVTableReadNesting::TDVTableReadNesting(int outerDepth) : saved_(gOuterTableDepth) {
    gOuterTableDepth = std::clamp(outerDepth, 0, kDVTableMaxNesting);
}
TDVTableReadNesting::~TDVTableReadNesting() { gOuterTableDepth = saved_; }
int TDVTableReadNesting::OuterDepth() { return gOuterTableDepth; }

namespace {

// Negative lengths count as 0 and huge ones are cut, so the sums built on the result stay small.
int32_t ClampLength(int64_t v) {
    return static_cast<int32_t>(std::clamp<int64_t>(v, 0, kDVTableMaxLength));
}

// Position encoding of the cell enumeration: the next slot (row-major) + 1.
void* EncodePosition(int64_t slot) { return reinterpret_cast<void*>(static_cast<intptr_t>(slot + 1)); }
// Null decodes to -1, which GetSubData refuses. Because slot 0 is stored as 1, null is free to
// mark the end of the enumeration.
int64_t DecodePosition(void* p) { return static_cast<int64_t>(reinterpret_cast<intptr_t>(p)) - 1; }

}  // namespace

// Negative counts raise InvalidRowCol and too many rows or cells raise NoMemory; no rows or no
// columns is allowed. With a limit of 1000 cells and 300 columns, for example, the quotient is 3,
// so 4 rows are refused, as 1200 cells would be.
void CheckTableSize(int64_t rowCount, int64_t colCount) {
    if (rowCount < 0 || colCount < 0) throw EDocViewError(dverr::InvalidRowCol);
    // Divided rather than multiplied: counts read from files may be huge.
    if (rowCount > kDVTableMaxRows || (colCount > 0 && rowCount > kDVTableMaxCells / colCount))
        throw EDocViewError(dverr::NoMemory);
}

// ---------------------------------------------------------------------------
// Cells

TDVTableCellData::TDVTableCellData(TDVTableRow* row) : TDVItemFormattedData(row) {
    for (int bit = 0; bit < 40; ++bit) ClearState(bit);
    // A new cell holds one empty text item, the case that GetMinContentWidth measures by the
    // paragraph's indents alone.
    AddTextItemRaw("", 0, TDVTag{}, 0);
}

TDVTableCellData::~TDVTableCellData() = default;

// The static cast rests on cells being given a table row, or null, as their list; a list of
// another kind would break it.
TDVTableRow* TDVTableCellData::Row() const { return static_cast<TDVTableRow*>(DataList()); }

// Fetches ahead in stages that build on one another: stage 0 the row object, stage 1 its array of
// cells, any later stage the fields of up to cols cells. A stage reads what the one before it
// brought in, so they are meant to be called in this order, with other work in between.
void TDVTableRow::Prefetch(int stage, int cols) const {
    if (stage == 0) {
        __builtin_prefetch(this);
        return;
    }
    // An empty row has no first element whose address could be taken.
    if (Empty()) return;
    if (stage == 1) {
        __builtin_prefetch(&*begin());
        return;
    }
    const int n = std::min(Count(), cols);
    for (int c = 0; c < n; ++c)
        if (const TDVTableCellData* cell = GetCell(c)) {
            __builtin_prefetch(&cell->BestHeight);
            __builtin_prefetch(&cell->ColSpan);
        }
}

// These are hints to the processor and change no state; leaving one out costs time but not
// correctness.
void TDVTableCellData::Prefetch() const {
    __builtin_prefetch(this);
    __builtin_prefetch(&Color);  // beside the link to the row
    __builtin_prefetch(&undoOwner_);
    PrefetchItems(0);
}

namespace {
// The getters return references, so a cell without texts needs a string that outlives the call.
const std::string kNoText;
}

const std::string& TDVTableCellData::GetBackgroundImageFileName() const {
    return texts_ != nullptr ? texts_->BackgroundImageFileName : kNoText;
}

void TDVTableCellData::SetBackgroundImageFileName(const std::string& value) {
    if (texts_ == nullptr) {
        // An empty value is no reason to allocate. Once made, the object stays, even when both of
        // its texts become empty again.
        if (value.empty()) return;
        texts_ = std::make_unique<TTexts>();
    }
    texts_->BackgroundImageFileName = value;
}

const std::string& TDVTableCellData::GetHint() const { return texts_ != nullptr ? texts_->Hint : kNoText; }

// Shares one object with the image file name, so setting either text leaves the other as it was.
void TDVTableCellData::SetHint(const std::string& value) {
    if (texts_ == nullptr) {
        if (value.empty()) return;
        texts_ = std::make_unique<TTexts>();
    }
    texts_->Hint = value;
}

// Null while the cell lies in an undo list, has no row, or its row has no list. Callers need an
// answer for that case: the paddings and the area sizes become 0 and the colour clNone.
TDVTableItemInfo* TDVTableCellData::GetTable() const {
    if (undoOwner_ != nullptr) return nullptr;
    TDVTableRow* row = Row();
    if (row == nullptr || row->Rows() == nullptr) return nullptr;
    return row->Rows()->Table;
}

// Unlike GetTable, this still finds a document for a cell in an undo list, namely the owner given
// to MovingToUndoList. GetOptions and DoControlAction go through it for that reason.
TCustomDVData* TDVTableCellData::Holder() const {
    if (undoOwner_ != nullptr) return undoOwner_;
    TDVTableRow* row = Row();
    return row != nullptr ? row->GetOwnerDVData() : nullptr;
}

// A cell in an undo list lies inside no document, so the climb outwards ends here even though
// Holder still answers.
TCustomDVData* TDVTableCellData::GetEnclosingData() {
    return undoOwner_ != nullptr ? nullptr : TDVItemFormattedData::GetEnclosingData();
}

TCustomDVData* TDVTableCellData::GetOuterEnclosingData() {
    return undoOwner_ != nullptr ? nullptr : TDVItemFormattedData::GetOuterEnclosingData();
}

int TDVTableCellData::CellHPadding() const {
    TDVTableItemInfo* t = GetTable();
    return t != nullptr ? ClampLength(t->CellHPadding) : 0;
}

int TDVTableCellData::CellVPadding() const {
    TDVTableItemInfo* t = GetTable();
    return t != nullptr ? ClampLength(t->CellVPadding) : 0;
}

TBackgroundStyle TDVTableCellData::GetBackgroundStyle() const {
    return background_ != nullptr ? background_->Style : TBackgroundStyle::bsNoBitmap;
}

void TDVTableCellData::SetBackgroundStyle(TBackgroundStyle style) {
    if (background_ == nullptr) {
        // A cell without a background already has this style, so nothing is allocated and no
        // change is reported.
        if (style == TBackgroundStyle::bsNoBitmap) return;
        background_ = std::make_unique<TDVBackground>();
    }
    background_->Style = style;
    // The object exists only while it has a style or an image, so null keeps meaning no
    // background. With an image it survives bsNoBitmap, and the picture is still there when a
    // style is set again.
    if (background_->Style == TBackgroundStyle::bsNoBitmap && background_->GetImage() == nullptr) background_.reset();
    if (TDVTableItemInfo* t = GetTable()) t->Changed();
}

platform::TGraphic* TDVTableCellData::GetBackgroundImage() const {
    return background_ != nullptr ? background_->GetImage() : nullptr;
}

void TDVTableCellData::SetBackgroundImage(const platform::TGraphic* graphic) {
    if (background_ == nullptr) {
        if (graphic == nullptr) return;
        background_ = std::make_unique<TDVBackground>();
    }
    background_->AssignImage(graphic);
    // A cell that still has a style keeps the object without an image, ready for the next one.
    if (background_->Style == TBackgroundStyle::bsNoBitmap && background_->GetImage() == nullptr) background_.reset();
    if (TDVTableItemInfo* t = GetTable()) t->Changed();
}

// While the table's in-place editor is open in this cell, the content is the editor's document; a
// null answer from the table means the cell holds its own.
TCustomDVData* TDVTableCellData::GetEditingData() {
    TDVTableItemInfo* t = GetTable();
    if (t != nullptr && t->InplaceEditor() != nullptr)
        if (TCustomDVData* data = t->EditedCellContent(this)) return data;
    return this;
}

// GetHeight, GetMinContentWidth and GetVShift measure through this, so they follow the text in an
// open editor instead of the cell's own layout.
TCustomDVFormattedData& TDVTableCellData::Content() {
    TCustomDVData* editing = GetEditingData();
    // Mostly no editor is open in the cell: nothing to ask of the type.
    if (editing == this) return *this;
    auto* data = dynamic_cast<TCustomDVFormattedData*>(editing);
    return data != nullptr ? *data : *this;
}

// BestHeight is a lower bound, unless useBest makes it the answer. With BestHeight 40 and content
// 55 high the result is 55, or 40 with useBest; a BestHeight of 0 counts as not set and leaves the
// content to decide.
int TDVTableCellData::GetHeight(bool useBest) {
    const int best = ClampLength(BestHeight);
    if (useBest && BestHeight != 0) return best;
    // An editor's document has the cell's padding above and below it.
    TCustomDVFormattedData& content = Content();
    // An editor document 60 high with a vertical padding of 5 counts as 50, which makes it
    // comparable with the cell's own document.
    const int64_t height = &content == this ? content.DocumentHeight
                                            : int64_t{content.DocumentHeight} - 2 * int64_t{CellVPadding()};
    return static_cast<int>(std::max<int64_t>(height, best));
}

int TDVTableCellData::GetMinContentWidth(TDVStyle& style, const TDVResolutionInfo* r, bool device) {
    TCustomDVFormattedData& content = Content();
    if (&content != this) {
        const int w = content.GetDocumentMinWidth(0, device ? r : nullptr, nullptr);
        // A layout that reports no width still gets 10, so that a column with content does not
        // collapse.
        return w <= 0 ? 10 : w;
    }
    const int count = ItemListCount();
    if (count == 0) return 0;
    // An empty cell needs room only for its paragraph's indents and may be narrower than 10.
    // Indents of 20 and 10 with a first indent of -5 give 25; a negative sum gives 0.
    if (count == 1 && GetItem(0)->StyleNo >= 0 && GetItemRawText(0).empty()) {
        const TParaInfo& p = style.ParaStyles().Items(GetItem(0)->ParaNo);
        const int64_t sum = int64_t{p.LeftIndent} + p.RightIndent + p.FirstIndent;
        int32_t w = static_cast<int32_t>(std::clamp<int64_t>(sum, 0, INT32_MAX));
        // The indents are screen units, so they are converted only when a device width is asked
        // for and its resolution is known.
        if (device && r != nullptr) w = ScreenToDeviceX(w, *r);
        return std::max(0, w);
    }
    const int w = GetDocumentMinWidth(0, device ? r : nullptr, nullptr);
    return w <= 0 ? 10 : w;
}

// The cell's own setting wins, then the row's. A row left at the default means middle, whereas a
// cell without a row is placed at the top.
TDVCellVAlign TDVTableCellData::GetEffectiveVAlign() const {
    if (VAlign != TDVCellVAlign::dvcVDefault) return VAlign;
    TDVTableRow* row = Row();
    const TDVCellVAlign v = row != nullptr ? row->VAlign : TDVCellVAlign::dvcTop;
    return v == TDVCellVAlign::dvcVDefault ? TDVCellVAlign::dvcMiddle : v;
}

// The shift comes on top of the padding, which callers add themselves. In a cell 100 high with a
// document of 40 and a padding of 5, middle gives 30 - 5 = 25, so the text runs from 30 to 70;
// bottom gives 100 - 40 - 10 = 50, so it runs from 55 to 95.
int TDVTableCellData::GetVShift() {
    const int64_t h = Height, d = Content().DocumentHeight, pad = CellVPadding();
    switch (GetEffectiveVAlign()) {
    case TDVCellVAlign::dvcMiddle: return SatCoord((h - d) / 2 - pad);
    case TDVCellVAlign::dvcBottom: return SatCoord(h - d - 2 * pad);
    default: return 0;
    }
}

// Copies the look of a cell, not its items, spans or place. The background and the texts are
// duplicated, so the two cells share no object, and a source without them clears those of this
// cell. The best sizes are taken only with divideSizes.
void TDVTableCellData::AssignAttributes(const TDVTableCellData& source, bool divideSizes, int rowDivisor,
                                        int colDivisor) {
    if (&source == this) return;
    Color = source.Color;
    BorderColor = source.BorderColor;
    BorderLightColor = source.BorderLightColor;
    VisibleBorders.AssignRecord(source.VisibleBorders);
    VAlign = source.VAlign;
    if (source.background_ != nullptr) {
        if (background_ == nullptr) background_ = std::make_unique<TDVBackground>();
        background_->Style = source.background_->Style;
        background_->AssignImage(source.background_->GetImage());
    } else {
        background_.reset();
    }
    if (source.texts_ != nullptr) texts_ = std::make_unique<TTexts>(*source.texts_);
    else texts_.reset();
    if (divideSizes) {
        // A divisor of 0 means undivided. The remainder is dropped: a best width of 100 over 3
        // columns gives 33 for each.
        BestWidth = colDivisor != 0 ? static_cast<int32_t>(int64_t{source.BestWidth} / colDivisor) : source.BestWidth;
        BestHeight =
            rowDivisor != 0 ? static_cast<int32_t>(int64_t{source.BestHeight} / rowDivisor) : source.BestHeight;
    }
}

void TDVTableCellData::AssignGeometry(const TDVTableCellData& source) {
    Left = source.Left;
    Top = source.Top;
    Width = source.Width;
    Height = source.Height;
}

// One protected item refuses the whole cell: a text item whose style has dvprDeleteProtect, or a
// non-text item marked Unremovable.
bool TDVTableCellData::CanDeleteContent() {
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return true;
    for (int i = 0; i < ItemListCount(); ++i) {
        TCustomDVItemInfo* item = GetItem(i);
        if (item->StyleNo >= 0) {
            const int32_t s = item->ResolveStyleNo(*style);
            // A style number outside the sheet has no protection to look up, so its item does not
            // stand in the way.
            if (s >= 0 && s < style->TextStyles().Count() &&
                (style->TextStyles().Items(s).Protection &
                 (1u << static_cast<int>(TDVProtectOption::dvprDeleteProtect))) != 0)
                return false;
        } else if (auto* nt = dynamic_cast<TDVNonTextItemInfo*>(item); nt != nullptr && nt->Unremovable) {
            return false;
        }
    }
    return true;
}

// A result of 0 means that no digest is available, and a computed 0 is turned into 1 to keep it
// apart. Item addresses are part of the mix, so digests can be compared only within one run of the
// program.
uint64_t TDVTableCellData::ContentDigest() const {
    // The item objects, their style and paragraph numbers and their texts,
    // mixed as FNV-1a mixes bytes, a word at a time.
    uint64_t h = 1469598103934665603ull;
    const auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
        // A multiplication carries differences only towards the higher bits; the shift brings them
        // back down.
        h ^= h >> 29;
    };
    const int count = ItemListCount();
    mix(static_cast<uint64_t>(count));
    for (int i = 0; i < count; ++i) {
        const TCustomDVItemInfo* item = GetItem(i);
        // The contents of a nested table can change while its item stays the same, which a digest
        // over the items would not show.
        if (item->StyleNo == dvsTable) return 0;
        mix(reinterpret_cast<uintptr_t>(item));
        // ParaNo passes through uint32_t so that the sign of a negative number does not spread
        // over the half that holds StyleNo.
        mix(static_cast<uint64_t>(static_cast<uint32_t>(item->StyleNo)) << 32 |
            static_cast<uint32_t>(item->ParaNo));
        const std::string& text = GetItemRawText(i);
        mix(text.size());
        mix(std::hash<std::string_view>{}(text));
    }
    return h == 0 ? 1 : h;
}

void TDVTableCellData::ClearDrawLines() {
    TDVItemFormattedData::ClearDrawLines();
    // The memo describes the layout that has just been dropped; -1 is a width no real layout has,
    // so it cannot match.
    LayoutMemo.Width = -1;
}

void TDVTableCellData::ItemsMovingToUndoList() {
    for (int i = 0; i < ItemListCount(); ++i) GetItem(i)->MovingToUndoList(i, this);
}

void TDVTableCellData::ItemsMovingFromUndoList() {
    for (int i = 0; i < ItemListCount(); ++i) GetItem(i)->MovingFromUndoList(i, this);
}

// The items are told first, while the cell still reaches its table and document through the row.
// Only then does the owner take the place of that link.
void TDVTableCellData::MovingToUndoList(TCustomDVData* owner) {
    ItemsMovingToUndoList();
    undoOwner_ = owner;
    SetDataList(nullptr);
}

// The row is not restored here: InsertCellObject or PutCell sets it. The owner is cleared before
// the items are told, so that they can look up through the table again.
void TDVTableCellData::MovingFromUndoList() {
    undoOwner_ = nullptr;
    // The table may have changed while the cell was away, so the layout it took along is not used
    // again.
    ForgetLayout();
    ItemsMovingFromUndoList();
}

TDVOptions TDVTableCellData::GetOptions() {
    TCustomDVData* h = Holder();
    // The comparison with this keeps the call from recursing without end, should the holder be the
    // cell itself.
    const TDVOptions o = h != nullptr && h != this ? h->GetOptions() : 0;
    return o & ~TDVOptions{dvoClientTextWidth};
}

void TDVTableCellData::DoItemAction(TDVItemAction action, TCustomDVItemInfo* item, std::string& text) {
    // Items handed back from the cell's editor are no news to the document.
    if ((Flags & dvdfItemsHandedOver) != 0) return;
    // Goes through GetTable and not Holder, so a cell lying in an undo list reports nothing.
    TDVTableItemInfo* t = GetTable();
    TCustomDVData* h = t != nullptr ? t->HoldingData() : nullptr;
    if (h != nullptr && h != this) h->DoItemAction(action, item, text);
}

TColor TDVTableCellData::GetColor() {
    TDVTableItemInfo* t = GetTable();
    if (t == nullptr) return platform::clNone;
    // clNone means not set. The table then answers with its own colour, that of its paragraph or
    // that of the document, in this order.
    return Color != platform::clNone ? Color : t->GetTableColor(true);
}

// Climbs recursively: a holder that is itself a cell of an outer table adds its own origin in the
// same way. With a holder at 10, the table at 20 in it, Left 100 and a padding of 3, x is 133.
// Without a holding document both results are 0.
void TDVTableCellData::GetOrigin(int& x, int& y) {
    x = y = 0;
    TDVTableItemInfo* t = GetTable();
    auto* h = t != nullptr ? dynamic_cast<TCustomDVFormattedData*>(t->HoldingData()) : nullptr;
    if (h == nullptr) return;
    int hx = 0, hy = 0;
    h->GetOrigin(hx, hy);
    int tx = 0, ty = 0;
    const int itemNo = h->IndexOfItem(t);
    // A table that is not among the holder's items adds no position of its own.
    if (itemNo >= 0) h->ItemDocumentPosition(itemNo, tx, ty);
    x = SatCoord(int64_t{hx} + tx + Left + CellHPadding());
    y = SatCoord(int64_t{hy} + ty + Top + CellVPadding() + GetVShift());
}

// The same sum as in GetOrigin, but it climbs by GetOutermostOrigin, so nested tables are counted
// from the outermost document.
void TDVTableCellData::GetOutermostOrigin(int& x, int& y) {
    x = y = 0;
    TDVTableItemInfo* t = GetTable();
    auto* h = t != nullptr ? dynamic_cast<TCustomDVFormattedData*>(t->HoldingData()) : nullptr;
    if (h == nullptr) return;
    int hx = 0, hy = 0;
    h->GetOutermostOrigin(hx, hy);
    int tx = 0, ty = 0;
    const int itemNo = h->IndexOfItem(t);
    if (itemNo >= 0) h->ItemDocumentPosition(itemNo, tx, ty);
    x = SatCoord(int64_t{hx} + tx + Left + CellHPadding());
    y = SatCoord(int64_t{hy} + ty + Top + CellVPadding() + GetVShift());
}

void TDVTableCellData::PaintToBuffer(int itemNo, platform::TRect& r, bool& useBitmap,
                                     std::unique_ptr<platform::TBitmap>& bitmap, TColor& color, bool computeRect) {
    // The inherited answer comes first and stands at the early returns below. A selection then
    // overrides it, and the table's picture is considered only when neither a selection nor a
    // bitmap has settled the matter.
    TDVItemFormattedData::PaintToBuffer(itemNo, r, useBitmap, bitmap, color, computeRect);
    if (itemNo < 0 || itemNo >= ItemListCount()) return;
    TDVTableItemInfo* t = GetTable();
    // A selected cell (its table in the document's selection, or one of the
    // table's selected cells) lies on the selection colour, unless its
    // paragraph has a colour of its own.
    if (TDVStyle* style = GetDVStyle(); style != nullptr && t != nullptr &&
                                        style->ParaStyles()[GetItem(itemNo)->ParaNo].Background.Color == platform::clNone) {
        int row = -1, col = -1;
        // The order of the tests matters: GetCellPosition fills in the row and column that
        // IsCellSelected needs, and it runs only when the table has selected cells at all.
        const bool selected = HasState(kSelectedAsWhole) ||
                              ((t->State & TDVTableItemInfo::kStateCellsSelected) != 0 &&
                               t->GetCellPosition(this, row, col) && t->IsCellSelected(row, col));
        const TColor selColor = HasFocusInChain() ? style->SelColor : style->InactiveSelColor;
        if (selected && selColor != platform::clNone) {
            // The selection is a plain colour, so a bitmap prepared by the inherited call is no
            // longer to be used.
            useBitmap = false;
            color = selColor;
            return;
        }
    }
    if (useBitmap) return;
    // A colour of the cell's own (or of its paragraph) hides the table's picture.
    if (t == nullptr || Color != platform::clNone || color != GetColor()) return;
    TDVBackground* tb = t->Background();
    if (tb == nullptr || !tb->HasImage()) return;
    int64_t left = r.Left, top = r.Top, right = r.Right, bottom = r.Bottom;
    // The caller does not know the rectangle yet, so it is worked out from the item's first draw
    // item, moved inwards by the item's spacing. An item that is not laid out keeps the plain
    // colour.
    if (computeRect) {
        const int d = ItemToFirstDrawItem(itemNo);
        TDVStyle* style = GetDVStyle();
        if (d < 0 || style == nullptr) return;
        TCustomDVItemInfo* item = GetItem(itemNo);
        const TDVDrawLineInfo& di = *DrawLines.Items(d);
        left = int64_t{di.Left} + item->GetHSpacing();
        top = int64_t{di.Top} + item->GetVSpacing();
        right = left + std::max(0, item->GetImageWidth(*style));
        bottom = top + std::max(0, item->GetImageHeight(*style));
    }
    // Only the part inside the cell's area is buffered.
    const int64_t visLeft = std::max<int64_t>(left, 0), visTop = std::max<int64_t>(top, 0);
    // An item reaching from -10 to 50 in an area 40 wide is buffered from 0 to 40.
    const int64_t visRight = std::min<int64_t>(right, GetAreaWidth());
    const int64_t visBottom = std::min<int64_t>(bottom, GetAreaHeight());
    const int64_t w = visRight - visLeft, h = visBottom - visTop;
    // When nothing is visible or the buffer would be too large, the plain colour stays. The sides
    // are tested before the product is formed, so the product stays within 64 bits.
    if (w <= 0 || h <= 0 || w > platform::kMaxImageDimension || h > platform::kMaxImageDimension ||
        w * h > platform::kMaxImagePixels)
        return;
    r = platform::TRect(SatCoord(visLeft), SatCoord(visTop), SatCoord(visRight), SatCoord(visBottom));
    // A bitmap passed in by the caller is used again and only resized.
    if (!bitmap) bitmap = std::make_unique<platform::TBitmap>();
    bitmap->SetSize(static_cast<int>(w), static_cast<int>(h));
    // The table's corner in the buffer: the cell's document starts at the
    // cell's place plus the padding and the vertical shift.
    const int64_t tableX = -(int64_t{Left} + CellHPadding()) - visLeft;
    // With Top 40, a padding of 5, no shift and visTop 10, the table begins at -55 in the buffer,
    // so the picture continues the one around the item without a seam.
    const int64_t tableY = -(int64_t{Top} + CellVPadding() + GetVShift()) - visTop;
    const TDVTableItemFormattingInfo& f = t->FormattingInfo();
    const platform::TRect tableRect(SatCoord(tableX), SatCoord(tableY), SatCoord(tableX + f.TableWidth),
                                    SatCoord(tableY + f.TableHeight));
    tb->DrawItemBackground(bitmap->Canvas(), tableRect, platform::TRect(0, 0, static_cast<int>(w), static_cast<int>(h)),
                           false, color, TDVResolutionInfo{});
    // Set only after the drawing, so none of the returns above promises a buffer that was not
    // filled.
    useBitmap = true;
}

int TDVTableCellData::GetAreaWidth() {
    if (GetTable() == nullptr) return 0;
    // Padding wider than the cell gives 0 instead of a negative area: 30 wide with a padding of 20
    // would be -10.
    return SatCoord(std::max<int64_t>(0, int64_t{Width} - 2 * int64_t{CellHPadding()}));
}

int TDVTableCellData::GetAreaHeight() {
    if (GetTable() == nullptr) return 0;
    return SatCoord(std::max<int64_t>(0, int64_t{Height} - 2 * int64_t{CellVPadding()}));
}

// A cell has no scrolling of its own. The offset is the negated place of its content, so that code
// which subtracts a scroll offset lands on the cell: DrawX 50, a padding of 2 and Left 30 give
// -82.
int TDVTableCellData::GetHorzScrollOffset() {
    TDVTableItemInfo* t = GetTable();
    if (t == nullptr) return 0;
    return SatCoord(-(int64_t{t->DrawX} + CellHPadding() + Left));
}

int TDVTableCellData::GetVertScrollOffset() {
    TDVTableItemInfo* t = GetTable();
    if (t == nullptr) return 0;
    return SatCoord(-(int64_t{t->DrawY} + CellVPadding() + Top + GetVShift()));
}

std::string TDVTableCellData::DoItemHint(TDVDocumentHooks*, int itemNo, const std::string&) {
    TDVTableItemInfo* t = GetTable();
    TCustomDVData* h = t != nullptr ? t->HoldingData() : nullptr;
    // The holder is given the cell's hint to start from, and an empty answer falls back to that
    // hint.
    std::string answer = h != nullptr && h != this ? h->DoItemHint(this, itemNo, GetHint()) : GetHint();
    return answer.empty() ? GetHint() : answer;
}

TDVMarkerList* TDVTableCellData::GetMarkerList(bool allowCreate) {
    TDVTableItemInfo* t = GetTable();
    // MovingToUndoList clears kStateAttached but leaves the rows' DVData in place, so testing the
    // holder for null is not enough to know that the table is in the document.
    if (t == nullptr || (t->State & TDVTableItemInfo::kStateAttached) == 0) return nullptr;
    TCustomDVData* h = t->HoldingData();
    return h != nullptr && h != this ? h->GetMarkerList(allowCreate) : nullptr;
}

void TDVTableCellData::GetParentItemPosition(TCustomDVData*& data, int& itemNo) {
    // Set first, so that each early return reports no parent; a real parent is given only with
    // both values together.
    data = nullptr;
    itemNo = -1;
    TDVTableItemInfo* t = GetTable();
    if (t == nullptr || (t->State & TDVTableItemInfo::kStateAttached) == 0) return;
    TCustomDVData* h = t->HoldingData();
    if (h == nullptr || h == this) return;
    const int index = h->IndexOfItem(t);
    if (index < 0) return;
    data = h;
    itemNo = index;
}

TDVSeqList* TDVTableCellData::GetSeqList(bool allowCreate) {
    TDVTableItemInfo* t = GetTable();
    if (t == nullptr || (t->State & TDVTableItemInfo::kStateAttached) == 0) return nullptr;
    TCustomDVData* h = t->HoldingData();
    return h != nullptr && h != this ? h->GetSeqList(allowCreate) : nullptr;
}

// Uses Holder, so controls of a cell lying in an undo list are still reported to the owner of that
// list.
void TDVTableCellData::DoControlAction(TDVControlAction action, int itemNo, TCustomDVItemInfo* item,
                                       platform::TDocControl* control) {
    TCustomDVData* h = Holder();
    if (h != nullptr && h != this) h->DoControlAction(action, itemNo, item, control);
}

// ---------------------------------------------------------------------------
// Rows

TDVTableRow::TDVTableRow(int colCount, TDVTableRows* rows) : rows_(rows) {
    // The link to the row list is already set here, which AddCell needs: CheckRoom asks the list
    // for its row count.
    for (int i = 0; i < colCount; ++i) AddCell();
}

// The cells go while the row is still whole: a cell's document, as it
// empties, may ask through its row for the holding document (a note in a
// cell renumbering its series asks for the style sheet).
TDVTableRow::~TDVTableRow() { TDVDataList::Clear(); }

TCustomDVData* TDVTableRow::GetOwnerDVData() { return rows_ != nullptr ? rows_->DVData : nullptr; }

// Tests the grid as it would be with one more column: 4 rows of 9 cells are checked as 4 x 10.
// While a new row is being filled it is not in the list yet, so at least one row is counted.
void TDVTableRow::CheckRoom() const {
    CheckTableSize(rows_ != nullptr ? std::max(rows_->Count(), 1) : 1, int64_t{Count()} + 1);
}

TDVTableCellData* TDVTableRow::AddCell() {
    CheckRoom();
    auto cell = std::make_unique<TDVTableCellData>(this);
    TDVTableCellData* p = cell.get();
    Add(std::move(cell));
    return p;
}

TDVTableCellData* TDVTableRow::InsertCell(int index) {
    CheckRoom();
    // An index equal to the count is allowed and appends. The tests come before the cell is made,
    // so a refusal leaves the row unchanged.
    if (index < 0 || index > Count()) throw EDocViewError(dverr::InvalidRowCol);
    auto cell = std::make_unique<TDVTableCellData>(this);
    TDVTableCellData* p = cell.get();
    Insert(index, std::move(cell));
    return p;
}

// A null entry keeps its column number without a cell of its own; GetMainCell finds the cell that
// covers such a slot.
void TDVTableRow::InsertEmpty(int index) {
    CheckRoom();
    if (index < 0 || index > Count()) throw EDocViewError(dverr::InvalidRowCol);
    Insert(index, nullptr);
}

void TDVTableRow::InsertCellObject(int index, std::unique_ptr<TDVTableCellData> cell) {
    CheckRoom();
    if (index < 0 || index > Count()) throw EDocViewError(dverr::InvalidRowCol);
    // Linked before it is inserted, so a cell found in the row already leads back to it. A call
    // refused above destroys the cell, since the row was handed its ownership.
    if (cell != nullptr) cell->SetDataList(this);
    Insert(index, std::move(cell));
}

// Replaces an entry without changing the count, so the index must name an existing slot and no
// room is checked.
void TDVTableRow::PutCell(int index, std::unique_ptr<TDVTableCellData> cell) {
    if (index < 0 || index >= Count()) throw EDocViewError(dverr::InvalidRowCol);
    if (cell != nullptr) cell->SetDataList(this);
    Put(index, std::move(cell));
}

// Puts a null where the cell was, so the other cells keep their column numbers. The cell returned
// belongs to the caller and has no row until it is inserted again.
std::unique_ptr<TDVTableCellData> TDVTableRow::TakeCell(int index) {
    std::unique_ptr<TDVTableCellData> cell(static_cast<TDVTableCellData*>(DeleteAsPointer(index).release()));
    Insert(index, nullptr);
    if (cell != nullptr) cell->SetDataList(nullptr);
    return cell;
}

int TDVTableRow::GetBestHeight() const {
    int best = 0;
    for (int i = 0; i < Count(); ++i) {
        TDVTableCellData* c = GetCell(i);
        // A cell spanning several rows is left out, because its height is spread over all of them
        // and says nothing about this one.
        if (c != nullptr && c->RowSpan < 2) best = std::max(best, ClampLength(c->BestHeight));
    }
    return best;
}

int TDVTableRow::GetHeight(bool useBest) const {
    int h = 0;
    for (int i = 0; i < Count(); ++i) {
        TDVTableCellData* c = GetCell(i);
        if (c != nullptr && c->RowSpan < 2) h = std::max(h, c->GetHeight(useBest));
    }
    // A row without a measurable cell, for example one whose slots are all null, still gets a
    // height of 10.
    return h == 0 ? 10 : h;
}

// Tells whether a cell of this row reaches below the range. A RowSpan of 3 in row 2 ends at row 4,
// so it lies outside a range of 3 rows from row 1, which ends at row 3. A row above the range
// answers false at once.
bool TDVTableRow::HasCellsOutside(int rowIndex, int firstRow, int rowCount) const {
    if (firstRow > rowIndex) return false;
    const int64_t last = int64_t{firstRow} + rowCount - 1;
    for (int i = 0; i < Count(); ++i) {
        TDVTableCellData* c = GetCell(i);
        if (c != nullptr && int64_t{rowIndex} + c->RowSpan - 1 > last) return true;
    }
    return false;
}

// ---------------------------------------------------------------------------
// Row lists

TDVTableRows::TDVTableRows(int rowCount, int colCount, TCustomDVData* data, TDVTableItemInfo* table)
    : DVData(data), Table(table) {
    Reset(rowCount, colCount);
}

// The rows go while the list is still whole, for the same reason.
TDVTableRows::~TDVTableRows() { Clear(); }

void TDVTableRows::Reset(int rowCount, int colCount) {
    // Tested before Clear, so a refused size leaves the old rows in place.
    CheckTableSize(rowCount, colCount);
    Clear();
    for (int r = 0; r < rowCount; ++r) AddRow(colCount);
}

bool TDVTableRows::IsEmpty() const { return Count() == 0 || Items(0)->Count() == 0; }

TDVTableRow* TDVTableRows::AddRow(int colCount) {
    CheckTableSize(int64_t{Count()} + 1, colCount);
    auto row = std::make_unique<TDVTableRow>(colCount, this);
    TDVTableRow* p = row.get();
    Add(std::move(row));
    return p;
}

TDVTableRow* TDVTableRows::InsertRow(int index, int colCount) {
    CheckTableSize(int64_t{Count()} + 1, colCount);
    if (index < 0 || index > Count()) throw EDocViewError(dverr::InvalidRowCol);
    auto row = std::make_unique<TDVTableRow>(colCount, this);
    TDVTableRow* p = row.get();
    Insert(index, std::move(row));
    return p;
}

void TDVTableRows::InsertRowObject(int index, std::unique_ptr<TDVTableRow> row) {
    // The row joins the grid: it counts at the grid's width or its own.
    CheckTableSize(int64_t{Count()} + 1,
                   std::max(row != nullptr ? row->Count() : 0, Count() > 0 ? Items(0)->Count() : 0));
    if (index < 0 || index > Count()) throw EDocViewError(dverr::InvalidRowCol);
    if (row != nullptr) row->SetRows(this);
    Insert(index, std::move(row));
}

// A negative width takes precedence over positive ones, within a row and between rows. A row of
// 50, -30, 40 and -20 counts as -50. Between rows without negatives the largest sum wins;
// otherwise the negative sum furthest from 0 does. Cells with no best width add nothing, and the
// range is cut to the rows and cells that exist.
int64_t TDVTableRows::GetRangeBestWidth(int firstRow, int firstCol, int rowCount, int colCount) const {
    int64_t best = 0;
    bool negative = false;
    const int lastRow = static_cast<int>(std::min<int64_t>(int64_t{firstRow} + rowCount, Count()));
    for (int r = std::max(0, firstRow); r < lastRow; ++r) {
        TDVTableRow* row = Items(r);
        const int lastCol = static_cast<int>(std::min<int64_t>(int64_t{firstCol} + colCount, row->Count()));
        int64_t sum = 0;
        bool rowNegative = false;
        for (int c = std::max(0, firstCol); c < lastCol; ++c) {
            TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr || cell->BestWidth == 0) continue;
            if (cell->BestWidth < 0) {
                // The first negative width drops the positive sum gathered so far, so the two
                // kinds are not added together.
                if (!rowNegative) sum = 0;
                rowNegative = true;
                sum += cell->BestWidth;
            } else if (!rowNegative) {
                sum += cell->BestWidth;
            }
        }
        if (rowNegative) {
            // The first negative row replaces the best outright, however large a positive sum it
            // held; after it only negative rows are compared.
            best = negative ? std::min(best, sum) : sum;
            negative = true;
        } else if (!negative) {
            best = std::max(best, sum);
        }
    }
    return best;
}

// Walks up from the slot and, in each row, left to the nearest cell, then tests whether that
// cell's spans reach the slot. With a cell at (1, 1) of RowSpan 2 and ColSpan 3, slot (2, 3) is
// found in row 1, as 1 + 3 > 3 and 1 + 2 > 2. When no cell reaches it, the result is null and both
// numbers are -1.
TDVTableCellData* TDVTableRows::GetMainCell(int row, int col, int& mainRow, int& mainCol) const {
    mainRow = mainCol = -1;
    if (row < 0 || row >= Count() || col < 0) return nullptr;
    for (int r = row; r >= 0; --r) {
        TDVTableRow* rowObj = Items(r);
        if (rowObj == nullptr) continue;
        // A row shorter than the column asked for is searched from its last cell.
        for (int c = std::min(col, rowObj->Count() - 1); c >= 0; --c) {
            TDVTableCellData* cell = rowObj->GetCell(c);
            if (cell == nullptr) continue;
            // A cell in the slot itself is the answer whatever its spans say.
            if (r == row && c == col) {
                mainRow = r;
                mainCol = c;
                return cell;
            }
            if (int64_t{c} + cell->ColSpan > col && int64_t{r} + cell->RowSpan > row) {
                mainRow = r;
                mainCol = c;
                return cell;
            }
            break;  // the nearest cell to the left does not reach: try the row above
        }
    }
    return nullptr;
}

// ---------------------------------------------------------------------------
// Formatting record

TDVTableItemFormattingInfo::TDVTableItemFormattingInfo(bool withPageList) : WithPageList(withPageList) {}

void TDVTableItemFormattingInfo::Clear() {
    CoverMap.clear();
    ColWidths.Clear();
    ColStarts.Clear();
    RowHeights.Clear();
    RowStarts.Clear();
    ColMinMax.clear();
    ColMinCount.clear();
    HasRowSpans = false;
    // -1 marks these widths as not worked out yet, which 0 could not do without being taken for a
    // width.
    MinWidthWithBest = -1;
    DocWidth = -1;
}

void TDVTableItemFormattingInfo::ResetCounts() { Clear(); }

// ---------------------------------------------------------------------------
// The table

TDVTableItemInfo::TDVTableItemInfo(TDVDocumentHooks* data) : TDVFullLineItemInfo(data) {
    InitTable(1, 1, data);
    ItemOptions |= 64;
}

TDVTableItemInfo::TDVTableItemInfo(int rowCount, int colCount, TDVDocumentHooks* data)
    : TDVFullLineItemInfo(data) {
    InitTable(rowCount, colCount, data);
}

std::unique_ptr<TDVTableItemInfo> TDVTableItemInfo::CreateWithSize(int rowCount, int colCount,
                                                                   TDVDocumentHooks* data) {
    // Refuses a bad size before the item is allocated; InitTable checks again for tables made
    // through the constructors.
    CheckTableSize(rowCount, colCount);
    return std::make_unique<TDVTableItemInfo>(rowCount, colCount, data);
}

void TDVTableItemInfo::InitTable(int rowCount, int colCount, TDVDocumentHooks* data) {
    CheckTableSize(rowCount, colCount);
    formatting_ = std::make_unique<TDVTableItemFormattingInfo>(false);
    StyleNo = dvsTable;
    // The list starts empty and is filled by Reset once rows_ points to it, so a cell that asks
    // its table while being made finds a valid list. Hooks that are not a document give a null
    // DVData, which AttachTo fills in later.
    rows_ = std::make_unique<TDVTableRows>(0, 0, dynamic_cast<TCustomDVData*>(data), this);
    rows_->Reset(rowCount, colCount);
    State |= kStateLayOutAgain;
}

TDVTableItemInfo::~TDVTableItemInfo() {
    // The editor goes first, while the cell it shows still exists.
    DropInplaceEditor();
    // A drag still under way leaves no guide and no capture behind.
    EndResizeDrag();
    ReleaseMouse();
    formatting_->Clear();
    // The rows go before the formatting record and the background, because a cell may still ask
    // its table while it empties.
    rows_.reset();
    formatting_.reset();
    background_.reset();
}

// Null is a valid answer and means that the slot has no cell of its own; only numbers outside the
// grid raise an exception.
TDVTableCellData* TDVTableItemInfo::GetCell(int row, int col) const {
    if (row < 0 || row >= rows_->Count()) throw EDocViewError(dverr::InvalidRowCol);
    TDVTableRow* r = rows_->Items(row);
    if (col < 0 || col >= r->Count()) throw EDocViewError(dverr::InvalidRowCol);
    return r->GetCell(col);
}

// The first row stands for the whole grid. Walks over the slots therefore still compare the column
// with the count of the row they are in.
int TDVTableItemInfo::ColCount() const { return rows_->Count() == 0 ? 0 : rows_->Items(0)->Count(); }

int TDVTableItemInfo::RowCount() const { return rows_->Count(); }

// Asks the table, then its paragraph, then the document, and takes clNone as not set at each step.
// Without useDocumentColor the last step is left out, so a caller can tell a colour of the table's
// own from an inherited one.
TColor TDVTableItemInfo::GetTableColor(bool useDocumentColor) {
    if (Color != platform::clNone) return Color;
    TCustomDVData* h = HoldingData();
    if (h != nullptr) {
        if (TDVStyle* style = h->GetDVStyle()) {
            const TColor c = style->ParaStyles().Items(ParaNo).Background.Color;
            if (c != platform::clNone) return c;
        }
        if (useDocumentColor) return h->GetColor();
    }
    return platform::clNone;
}

TBackgroundStyle TDVTableItemInfo::GetBackgroundStyle() const {
    return background_ != nullptr ? background_->Style : TBackgroundStyle::bsNoBitmap;
}

void TDVTableItemInfo::SetBackgroundStyle(TBackgroundStyle style) {
    if (background_ == nullptr) {
        if (style == TBackgroundStyle::bsNoBitmap) return;
        background_ = std::make_unique<TDVBackground>();
    }
    background_->Style = style;
    // As in a cell, null stands for no background, so the object is dropped once both the style
    // and the image are gone.
    if (background_->Style == TBackgroundStyle::bsNoBitmap && background_->GetImage() == nullptr) background_.reset();
    Changed();
}

platform::TGraphic* TDVTableItemInfo::GetBackgroundImage() const {
    return background_ != nullptr ? background_->GetImage() : nullptr;
}

void TDVTableItemInfo::SetBackgroundImage(const platform::TGraphic* graphic) {
    if (background_ == nullptr) {
        if (graphic == nullptr) return;
        background_ = std::make_unique<TDVBackground>();
    }
    background_->AssignImage(graphic);
    if (background_->Style == TBackgroundStyle::bsNoBitmap && background_->GetImage() == nullptr) background_.reset();
    Changed();
}

void TDVTableItemInfo::AttachTo(TCustomDVData& data) {
    rows_->DVData = &data;
    State |= kStateAttached;
    // Cleared before the test, because the table may come from a document in an editor into one
    // that is not.
    State &= static_cast<uint16_t>(~kStateInEditor);
    if (auto* top = dynamic_cast<TCustomDVFormattedData*>(data.GetTopData()); top != nullptr && top->IsEditor())
        State |= kStateInEditor;
}

// Only the items are told. The cells keep their rows, since the table moves as a whole, unlike a
// single cell in TDVTableCellData::MovingToUndoList.
void TDVTableItemInfo::CellItemsMoving(bool toUndoList) {
    for (int r = 0; r < rows_->Count(); ++r) {
        TDVTableRow* row = rows_->Items(r);
        for (int c = 0; c < row->Count(); ++c)
            if (TDVTableCellData* cell = row->GetCell(c)) {
                if (toUndoList) cell->ItemsMovingToUndoList();
                else cell->ItemsMovingFromUndoList();
            }
    }
}

void TDVTableItemInfo::Inserted(TDVDocumentHooks* data, int itemNo) {
    TDVFullLineItemInfo::Inserted(data, itemNo);
    // Hooks that are not a document leave the table unattached, and its cells then find no marker
    // or sequence list.
    if (auto* d = dynamic_cast<TCustomDVData*>(data)) AttachTo(*d);
    Changed();
}

void TDVTableItemInfo::MovingToUndoList(int itemNo, TDVDocumentHooks* data) {
    // The holding document's own deletions close the editor first. One still
    // open here gives the items back; its steps cannot be handed over inside
    // the step under way, and without them the steps of the editor around
    // would replay over a cell that is no longer as they left it: both
    // editors' lists go, all but the groups being filled or replayed now.
    if (TDVTableInplaceEdit* editor = inplaceEditor_) {
        editor->EditData().UndoList().Clear();
        editor->EditData().RedoList().Clear();
        DropInplaceEditor();
        if (auto* holder = dynamic_cast<TDVEditDVData*>(data)) {
            for (TDVUndoList* list : {static_cast<TDVUndoList*>(&holder->UndoList()),
                                      static_cast<TDVUndoList*>(&holder->RedoList())}) {
                // The last group is the one in use, so it is taken out before the list is cleared
                // and put back afterwards.
                std::unique_ptr<TDVUndoInfos> open = list->TakeLast();
                list->Clear();
                if (open) list->AddInfos(std::move(open));
            }
        }
    }
    TDVFullLineItemInfo::MovingToUndoList(itemNo, data);
    {
        // The cells' items go with the table, as a deleted paragraph's do:
        // their notes and list markers leave the numbering, all at once
        // (those of tables nested in them too), and then hear it.
        std::optional<TDVNumberingHold> hold;
        if (auto* holder = dynamic_cast<TCustomDVData*>(data)) {
            // Made only when there is a document to hold. It lives until the end of the block, so
            // the numbering waits until the items of all cells have been told.
            hold.emplace(*holder);
            holder->ReleaseNumberedIn(this);
        }
        CellItemsMoving(true);
    }
    // A drag under way ends: the document no longer shows the table.
    EndResizeDrag();
    ReleaseMouse();
    // A table that comes back later starts without a drag, a cell selection under way or a
    // remembered hit from before.
    ResizeDrag.Index = -1;
    SelectingCells = false;
    HitRow = HitCol = -1;
    // A table moving with its cell (the cell's row deleted, or the table
    // around it) stays attached to the cell, which is the one cut off from
    // the document; coming back, its notes and markers join the numbering
    // with those of the table around it, in one pass.
    if (dynamic_cast<TDVTableCellData*>(data) == nullptr)
        State &= static_cast<uint16_t>(~(kStateAttached | kStateInEditor));
}

void TDVTableItemInfo::MovingFromUndoList(int itemNo, TDVDocumentHooks* data) {
    TDVFullLineItemInfo::MovingFromUndoList(itemNo, data);
    if (auto* d = dynamic_cast<TCustomDVData*>(data)) {
        // In the document again (a table nested in a cell that comes back
        // is told nothing else) before the cells' items find their places.
        AttachTo(*d);
        // Holds the numbering until the items of all cells are back, so it is brought up to date
        // in one go.
        const TDVNumberingHold hold(*d);
        CellItemsMoving(false);
    }
    Changed();
}

// Code 0 starts at the first slot; another code goes on from position, which receives the next
// slot or null after the last. Slots count row by row: with 3 columns, slot 4 is row 1, column 1.
// Null slots and those beyond a short row are passed over.
TDVDocumentHooks* TDVTableItemInfo::GetSubData(void*& position, int code) {
    int64_t slot = code == 0 ? 0 : DecodePosition(position);
    position = nullptr;
    const int64_t cols = ColCount();
    if (cols == 0 || slot < 0) return nullptr;
    const int64_t total = int64_t{RowCount()} * cols;
    for (; slot < total; ++slot) {
        TDVTableRow* row = rows_->Items(static_cast<int>(slot / cols));
        const int c = static_cast<int>(slot % cols);
        if (c >= row->Count()) continue;
        if (TDVTableCellData* cell = row->GetCell(c)) {
            // A position is given even when only null slots follow. The next call then returns
            // null, so a caller has to test the result as well as the position.
            if (slot + 1 < total) position = EncodePosition(slot + 1);
            return cell;
        }
    }
    return nullptr;
}

// The cells before sub's own, in the reverse of GetSubData's order, from
// sub's place rather than from the first cell.
bool TDVTableItemInfo::VisitSubDataBefore(const TDVDocumentHooks* sub,
                                          const std::function<bool(TDVDocumentHooks*)>& visit) {
    int row = -1, col = -1;
    const auto* cell = dynamic_cast<const TDVTableCellData*>(sub);
    // A document that is not a cell of this table is left to the inherited search.
    if (cell == nullptr || !GetCellPosition(cell, row, col)) return TDVFullLineItemInfo::VisitSubDataBefore(sub, visit);
    const int64_t cols = ColCount();
    if (cols == 0) return false;
    // With 3 columns and sub at row 1, column 1, the slots 3, 2, 1 and 0 are visited; the first
    // visit that answers true ends the walk.
    for (int64_t slot = int64_t{row} * cols + col - 1; slot >= 0; --slot) {
        TDVTableRow* r = rows_->Items(static_cast<int>(slot / cols));
        const int c = static_cast<int>(slot % cols);
        if (c >= r->Count()) continue;
        if (TDVTableCellData* before = r->GetCell(c); before != nullptr && visit(before)) return true;
    }
    return false;
}

void TDVTableItemInfo::MarkUsedStyles(TDVUsedStyles& used) {
    TDVFullLineItemInfo::MarkUsedStyles(used);
    for (TCustomDVData* cell : SubDocumentsOf(this, nullptr)) cell->MarkItemsStyles(used);
}

// Has to reach the same cells as MarkUsedStyles: items that were marked but not renumbered would
// keep numbers of the old style list.
void TDVTableItemInfo::RenumberStyles(TDVUsedStyles& used) {
    TDVFullLineItemInfo::RenumberStyles(used);
    for (TCustomDVData* cell : SubDocumentsOf(this, nullptr)) cell->RenumberItemsStyles(used);
}

// The class is registered under dvsTable, the number InitTable writes into StyleNo; the two have
// to agree for a table's number to lead back to its class.
void RegisterTableItemType() {
    RegisterItemType(dvsTable, TDVTableItemInfo::Class());
    RegisterRTFTableImport();
}

}  // namespace richtext
