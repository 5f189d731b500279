// The editor as a drop target: what a drag over it may bring, the drop
// caret and automatic scroll while it passes, the drop in one step, and the
// editor's own side of a drag that starts in it.
#include <algorithm>
#include <memory>
#include <string>

#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "platform/ui/DragDrop.h"
#include "richtext/edit/DVEdit.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableEdit.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/view/LinearPositions.h"

namespace richtext {

using platform::TClipboardFormat;
using platform::TDataObject;

namespace {

TClipboardFormat FileGroupFormat(bool wide) {
    static const TClipboardFormat a = platform::RegisterClipboardFormat(platform::kFileGroupDescriptorName);
    static const TClipboardFormat w = platform::RegisterClipboardFormat(platform::kFileGroupDescriptorWName);
    return wide ? w : a;
}

platform::TShiftState ShiftOfKeys(int keyState) {
    platform::TShiftState shift = 0;
    if (keyState & platform::MK_SHIFT) shift |= platform::ssShift;
    if (keyState & platform::MK_CONTROL) shift |= platform::ssCtrl;
    if (keyState & platform::MK_ALT) shift |= platform::ssAlt;
    if (keyState & platform::MK_LBUTTON) shift |= platform::ssLeft;
    if (keyState & platform::MK_RBUTTON) shift |= platform::ssRight;
    if (keyState & platform::MK_MBUTTON) shift |= platform::ssMiddle;
    return shift;
}

// The caret's linear position (the end of the selection).
int64_t CaretLinear(TCustomDocView& view) {
    int64_t start = 0, length = 0;
    GetLinearSelection(view, start, length);
    return start + length;
}

std::string LowerExtension(const std::string& fileName) {
    const std::string name = platform::ExtractFileName(fileName);
    const size_t dot = name.rfind('.');
    std::string ext = dot == std::string::npos ? std::string() : name.substr(dot);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return ext;
}

// Whether the undo list changed since the mark was taken.
struct TUndoMarkLite {
    int Count = 0;
    const TDVUndoInfos* Last = nullptr;
    size_t Records = 0;
    explicit TUndoMarkLite(TDVUndoList& list)
        : Count(list.Count()), Last(list.Last()), Records(list.Last() != nullptr ? list.Last()->Records.size() : 0) {}
    bool Differs(TDVUndoList& list) const {
        const TUndoMarkLite now(list);
        return now.Count != Count || now.Last != Last || now.Records != Records;
    }
};

// With undo off a move is recorded all the same, in the editor and in the
// editor open on one of its cells (whose limit is the editor's, as is the
// limit of one opening meanwhile), so that a part that fails can be taken
// back; what the move recorded goes once it is done.
class TRecordAnyway {
public:
    explicit TRecordAnyway(TCustomDocViewEdit& host)
        : host_(host), off_(host.UndoLimit() == 0), steps_(host.EditData().UndoList().Count()) {
        if (!off_) return;
        host_.SetUndoLimit(-1);
        if (TCustomDocViewEdit* cell = OpenCell()) cell->SetUndoLimit(-1);
    }
    ~TRecordAnyway() {
        if (!off_) return;
        TDVUndoList& list = host_.EditData().UndoList();
        while (list.Count() > steps_) list.TakeLast();
        host_.SetUndoLimit(0);
        if (TCustomDocViewEdit* cell = OpenCell()) {
            cell->EditData().UndoList().Clear();
            cell->EditData().RedoList().Clear();
            cell->SetUndoLimit(0);
        }
    }
    TRecordAnyway(const TRecordAnyway&) = delete;
    TRecordAnyway& operator=(const TRecordAnyway&) = delete;

private:
    TCustomDocViewEdit* OpenCell() const {
        auto* cell = dynamic_cast<TDVTableInplaceEdit*>(host_.GetChildEditor());
        return cell != nullptr && !cell->Finished() ? cell : nullptr;
    }
    TCustomDocViewEdit& host_;
    const bool off_;
    const int steps_;
};

}  // namespace

// ---------------------------------------------------------------------------
// The window

void TCustomDocViewEdit::CreateWnd() {
    TCustomDocView::CreateWnd();
    RegisterDropTarget();
}

// ---------------------------------------------------------------------------
// The drop target's hooks

bool TCustomDocViewEdit::OleCanAcceptFormat(TClipboardFormat format) {
    return (DragDropFormatOf(format) & AcceptDragDropFormats()) != 0;
}

TCustomDocViewEdit* TCustomDocViewEdit::ChainDragSource(const TDataObject& data) {
    const auto* source = dynamic_cast<const TDVDropSource*>(data.OwnSource());
    TCustomDocView* view = source != nullptr ? source->Control() : nullptr;
    if (view == nullptr || view->Destroying()) return nullptr;
    auto* editor = dynamic_cast<TCustomDocViewEdit*>(view);
    if (editor == nullptr || !editor->dragRange_.Active) return nullptr;
    if (view->DVData().GetOutermostData() != EditData().GetOutermostData() && !LinkedEditor(editor)) return nullptr;
    return editor;
}

namespace {

// The open editor of a cell of a table lying in host's document, when cell is one.
TDVTableInplaceEdit* CellEditorOf(TCustomDocViewEdit* cell, TCustomDocViewEdit* host) {
    auto* e = dynamic_cast<TDVTableInplaceEdit*>(cell);
    if (e == nullptr || host == nullptr || e == host || e->Finished() || e->Destroying()) return nullptr;
    if (e->Table == nullptr || e->Cell == nullptr || e->ParentData != &host->EditData()) return nullptr;
    return e->Table->InplaceEditor() == e ? e : nullptr;
}

}  // namespace

bool TCustomDocViewEdit::LinkedEditor(TCustomDocViewEdit* other) {
    return CellEditorOf(other, this) != nullptr || CellEditorOf(this, other) != nullptr;
}

// A drag begun here, or in a linked editor, may move what it carries here.
bool TCustomDocViewEdit::OleDragStartedHere(const TDataObject& data) {
    TCustomDocViewEdit* source = ChainDragSource(data);
    return source != nullptr && (source == this || LinkedEditor(source));
}

void TCustomDocViewEdit::AcquireDragCaret() {
    EditData().BeginDragCaret();
    ++drop_.CaretRefs;
}

void TCustomDocViewEdit::ReleaseDragCaret() {
    if (drop_.CaretRefs <= 0) return;
    --drop_.CaretRefs;
    EditData().EndDragCaret();
    if (EditData().GetDragDropCaretInfo() == nullptr && HasFocusInChain()) {
        TDVEditDVData& d = InplaceEditor()->EditData();
        if (d.ItemListCount() > 0 && d.HasCaret()) d.ShowCaretAtStop(false, false, false);
    }
}

void TCustomDocViewEdit::OleDragEnter(const TDataObject& data, int keyState, int x, int y, int allowedEffects,
                                      int& effect) {
    // A read-only editor takes drags only with bit 0x0200 of the flags.
    if (Destroying() || Style() == nullptr || (ReadOnly() && (Flags() & 0x0200) == 0)) {
        effect = platform::DROPEFFECT_NONE;
        return;
    }
    // A drag from another editor of this chain takes part here only when
    // the two are linked (a cell's editor and the editor holding its table).
    if (TCustomDocViewEdit* source = ChainDragSource(data);
        source != nullptr && source != this && !LinkedEditor(source)) {
        effect = platform::DROPEFFECT_NONE;
        return;
    }
    AcquireDragCaret();
    // Timer 1 runs from here to the leave or the drop, still until the
    // pointer comes near an edge.
    StartDragScroll(0, 0);
    drop_.Preferred = OleDragStartedHere(data) ? PreferredDropFormat() : 0;
    drop_.Data = &data;
    drop_.X = x;
    drop_.Y = y;
    TCustomDocViewEdit* top = TopLevelEditor();
    if (top->OnOleDragEnter) {
        const platform::TPoint p = top->ScreenToClient(ClientToScreen(platform::TPoint(x, y)));
        auto chosen = static_cast<TDVOleDropEffect>(effect);
        top->OnOleDragEnter(top, data, ShiftOfKeys(keyState), p.X, p.Y,
                            static_cast<TDVOleDropEffects>(allowedEffects & 7), chosen);
        effect = chosen;
    }
}

bool TCustomDocViewEdit::OleCanDropAtPos(int x, int y) {
    drop_.X = x;
    drop_.Y = y;
    // Within 20 pixels of the top or the bottom the view scrolls that way.
    const int h = ClientHeight();
    drop_.ScrollDirection = y < 20 ? -1 : (h - y < 20 ? 1 : 0);
    if (DragScrolling()) StartDragScroll(0, drop_.ScrollDirection * std::max(1, LineStep()));
    TDVEditDVData& d = EditData();
    if (d.GetDragDropCaretInfo() == nullptr) return false;
    d.MoveDragCaret(x, y);
    const TDVDragDropCaretInfo* info = d.GetDragDropCaretInfo();
    if (info == nullptr) return false;
    // A point inside a cell of one of this document's tables: the cell's
    // editor takes the drop.
    if (info->DVData != &d) {
        int row = -1, col = -1;
        return DropCell(row, col) != nullptr;
    }
    if (info->ItemNo < 0 || info->ItemNo >= d.ItemListCount()) return false;
    return !d.IsItemParaReadOnly(info->ItemNo) && d.CanInsertAt(info->ItemNo, info->ItemOffs);
}

void TCustomDocViewEdit::OleDragOver(int keyState, int x, int y, int allowedEffects, int& effect) {
    TCustomDocViewEdit* top = TopLevelEditor();
    if (!top->OnOleDragOver) return;
    const platform::TPoint p = top->ScreenToClient(ClientToScreen(platform::TPoint(x, y)));
    auto chosen = static_cast<TDVOleDropEffect>(effect);
    if (drop_.Data != nullptr)
        top->OnOleDragOver(top, *drop_.Data, ShiftOfKeys(keyState), p.X, p.Y,
                           static_cast<TDVOleDropEffects>(allowedEffects & 7), chosen);
    effect = chosen;
}

void TCustomDocViewEdit::DragScrolled() {
    if (EditData().GetDragDropCaretInfo() != nullptr) EditData().MoveDragCaret(drop_.X, drop_.Y);
}

void TCustomDocViewEdit::OleDragLeave() {
    drop_.Data = nullptr;
    StopDragScroll();
    drop_.ScrollDirection = 0;
    ReleaseDragCaret();
    TCustomDocViewEdit* top = TopLevelEditor();
    if (top->OnOleDragLeave) top->OnOleDragLeave(top);
}

// ---------------------------------------------------------------------------
// Preferred and accepted formats

TClipboardFormat TCustomDocViewEdit::PreferredDropFormat() {
    const TDVDragDropFormats accepted = AcceptDragDropFormats();
    if (accepted & dvddDVF) return DVFClipboardFormat();
    if (accepted & dvddRTF) return RTFClipboardFormat();
    if (const platform::TGraphic* picture = GetSelectedImage()) {
        if (dynamic_cast<const platform::TBitmap*>(picture) != nullptr && (accepted & dvddBitmap))
            return platform::CF_BITMAP;
        if (dynamic_cast<const platform::TMetafile*>(picture) != nullptr && (accepted & dvddMetafile))
            return platform::CF_ENHMETAFILE;
    }
    if (accepted & dvddUnicodeText) return platform::CF_UNICODETEXT;
    if (accepted & dvddText) return platform::CF_TEXT;
    return 0;
}

bool TCustomDocViewEdit::Accepts(const TDataObject& data, TClipboardFormat format, TDVDragDropFormats member) {
    return (AcceptDragDropFormats() & member) != 0 && data.HasFormat(format);
}

// ---------------------------------------------------------------------------
// The drop bracket

void TCustomDocViewEdit::OpenDropBracket() {
    if (drop_.Open) return;
    TDVEditDVData& d = EditData();
    d.BeginUndoSequence(TDVEditDVData::kUndoKindInsert, true);
    d.SetUndoGroupMode(true);
    drop_.Open = true;
}

void TCustomDocViewEdit::CloseDropBracket() {
    if (!drop_.Open) return;
    drop_.Open = false;
    TDVEditDVData& d = EditData();
    d.SetUndoGroupMode(false);
    d.UndoDest = dvudNowhere;
    d.UndoList().RemoveEmptyLast();
    for (TCustomDocViewEdit* e = this;;) {
        e->Invalidate();
        auto* child = dynamic_cast<TCustomDocViewEdit*>(e->GetChildEditor());
        if (child == nullptr || child == e) break;
        e = child;
    }
}

// ---------------------------------------------------------------------------
// Handlers

bool TCustomDocViewEdit::DropDVF(const TDataObject& data) {
    if (!Accepts(data, DVFClipboardFormat(), dvddDVF)) return false;
    std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(data, DVFClipboardFormat());
    if (!stream || stream->Size() == 0) return false;
    const TDVTableReadNesting nesting(TableDepth());
    return InsertDVFFromStream(*stream);
}

bool TCustomDocViewEdit::DropRTF(const TDataObject& data) {
    if (!Accepts(data, RTFClipboardFormat(), dvddRTF)) return false;
    std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(data, RTFClipboardFormat());
    if (!stream || stream->Size() == 0) return false;
    return InsertRTFPasting(*stream, RTFReadProperties() != nullptr ? RTFReadProperties()->BasePath : std::string(),
                            false);
}

bool TCustomDocViewEdit::DropText(const TDataObject& data) {
    if (!Accepts(data, platform::CF_TEXT, dvddText)) return false;
    std::optional<std::string> text = GetDataAsString(data, platform::CF_TEXT);
    return text && !text->empty() && InsertText(*text);
}

bool TCustomDocViewEdit::DropUnicodeText(const TDataObject& data) {
    if (!Accepts(data, platform::CF_UNICODETEXT, dvddUnicodeText)) return false;
    std::optional<std::u16string> text = GetUnicodeText(data);
    return text && !text->empty() && InsertTextW(*text);
}

bool TCustomDocViewEdit::DropBitmap(const TDataObject& data) {
    if ((AcceptDragDropFormats() & dvddBitmap) == 0) return false;
    if (!data.HasFormat(platform::CF_BITMAP) && !data.HasFormat(platform::CF_DIB)) return false;
    std::unique_ptr<platform::TBitmap> bitmap = GetBitmap(data, drop_.Preferred != platform::CF_BITMAP);
    return bitmap && InsertGraphic(std::move(bitmap));
}

bool TCustomDocViewEdit::DropMetafile(const TDataObject& data) {
    if (!Accepts(data, platform::CF_ENHMETAFILE, dvddMetafile)) return false;
    std::unique_ptr<platform::TMetafile> metafile = GetMetafile(data);
    return metafile && InsertGraphic(std::move(metafile));
}

bool TCustomDocViewEdit::DropURL(const TDataObject& data) {
    if (!Accepts(data, URLClipboardFormat(), dvddURL)) return false;
    std::optional<std::string> url = GetDataAsString(data, URLClipboardFormat());
    if (!url || url->empty()) return false;
    std::string title = *url;
    for (bool wide : {true, false}) {
        if (!data.HasFormat(FileGroupFormat(wide))) continue;
        std::optional<std::vector<uint8_t>> block = GetDataMedium(data, FileGroupFormat(wide));
        if (!block) continue;
        std::string name = FileGroupDescriptorName(*block, wide);
        if (name.empty()) continue;
        // The shortcut's extension with its dot goes ("Sitio.url").
        const std::u16string chars = platform::Utf8ToUtf16(name);
        if (chars.size() >= 5) title = platform::Utf16ToUtf8(chars.substr(0, chars.size() - 4));
        break;
    }
    if (!OnReadHyperlink) return InsertText(*url);
    TDVEditDVData& d = EditData();
    const int32_t para = d.ValidParaStyleNo(d.CurParaStyleNo);
    int32_t styleNo = d.ValidTextStyleNo(d.CurTextStyleNo, para);
    TDVTag tag;
    OnReadHyperlink(this, *url, title, TDVLoadFormat::dvlfURL, styleNo, tag);
    // A style the sheet does not have is not taken; one taken for a title
    // that does not go in is given back.
    const int32_t before = CurTextStyleNo();
    if (styleNo >= 0 && Style() != nullptr && styleNo < Style()->TextStyles().Count()) SetCurTextStyleNo(styleNo);
    bool inserted = false;
    try {
        inserted = InsertStringTag(title, tag);
    } catch (...) {
        SetCurTextStyleNo(before);
        throw;
    }
    if (!inserted) SetCurTextStyleNo(before);
    return inserted;
}

bool TCustomDocViewEdit::InsertDroppedFile(const std::string& fileName) {
    if (!OpenableFile(fileName)) return false;
    if (std::unique_ptr<platform::TGraphic> graphic = LoadPictureFile(fileName))
        return InsertGraphic(std::move(graphic));
    const std::string ext = LowerExtension(fileName);
    try {
        if (ext == ".rtf") {
            // Read as a paste: the application's header and footer documents
            // and the document's parameters are no business of a dropped file.
            platform::TFileStream file(fileName, platform::TFileMode::fmOpenRead);
            return InsertRTFPasting(file, platform::ExtractFilePath(fileName), false);
        }
        if (ext == ".dvf") {
            const TDVTableReadNesting nesting(TableDepth());
            return InsertDVFFromFile(fileName);
        }
        if (ext == ".txt") return InsertTextFromFile(fileName);
    } catch (const std::exception&) {
    }
    return false;
}

bool TCustomDocViewEdit::DropFiles(const TDataObject& data) {
    if (!Accepts(data, platform::CF_HDROP, dvddFiles)) return false;
    std::optional<std::vector<std::string>> files = GetFileNames(data);
    if (!files || files->empty()) return false;
    TCustomDocViewEdit* top = TopLevelEditor();
    TDVDropFileAction action = TDVDropFileAction::dvdfNone;
    bool doDefault = true;
    if (top->OnDropFiles) top->OnDropFiles(top, *files, action, doDefault);
    if (!doDefault) return action != TDVDropFileAction::dvdfNone;
    bool any = false;
    for (const std::string& file : *files)
        if (InsertDroppedFile(file)) any = true;
    return any;
}

// ---------------------------------------------------------------------------
// The drop

int TCustomDocViewEdit::OleDrop(const TDataObject& data, bool move, int keyState, int x, int y, int allowedEffects,
                                int effect) {
    // Every path closes the drop: bracket, timer and caret record.
    struct TDropEnd {
        TCustomDocViewEdit& e;
        ~TDropEnd() {
            e.CloseDropBracket();
            e.StopDragScroll();
            e.drop_.ScrollDirection = 0;
            e.ReleaseDragCaret();
            e.drop_.Preferred = 0;
            e.drop_.Data = nullptr;
            e.drop_.Dropping = false;
        }
    } end{*this};
    if (Destroying() || Style() == nullptr || (ReadOnly() && (Flags() & 0x0200) == 0)) return platform::DROPEFFECT_NONE;
    if (!OleCanDropAtPos(x, y)) return platform::DROPEFFECT_NONE;
    drop_.Dropping = true;
    TDVEditDVData& d = EditData();
    const TDVDragDropCaretInfo* info = d.GetDragDropCaretInfo();
    const int dropItemNo = info->ItemNo, dropOffs = info->ItemOffs;

    TCustomDocViewEdit* top = TopLevelEditor();
    if (top->OnOleDrop) {
        const platform::TPoint p = top->ScreenToClient(ClientToScreen(platform::TPoint(x, y)));
        TDVOleDropEffect chosen = move ? dvdeMove : dvdeCopy;
        bool doDefault = true;
        top->OnOleDrop(top, data, ShiftOfKeys(keyState), p.X, p.Y, static_cast<TDVOleDropEffects>(allowedEffects & 7),
                       chosen, doDefault);
        if (!doDefault) return chosen;
    }
    // A drag of this editor's own (or of a linked one) writes its data from
    // the selection when first asked: it is asked here, before the selection
    // collapses or a cell's editor opening or closing takes it.
    if (const TClipboardFormat own = drop_.Preferred; own != 0 && OleDragStartedHere(data)) {
        if (own == platform::CF_BITMAP || own == platform::CF_ENHMETAFILE) (void)data.Picture(own);
        else (void)data.Bytes(own);
    }
    // A move from a linked editor: the dragged range goes from there.
    TCustomDocViewEdit* linked = nullptr;
    if (move && !dragRange_.Active)
        if (TCustomDocViewEdit* source = ChainDragSource(data); source != nullptr && LinkedEditor(source))
            linked = source;
    if (info->DVData != &d) {
        int row = -1, col = -1;
        TDVTableItemInfo* table = DropCell(row, col);
        if (table == nullptr) return platform::DROPEFFECT_NONE;
        if (linked != nullptr) {
            // A range of one of this document's cells moved into another
            // cell (of the same table or another one lying here).
            TDVTableInplaceEdit* source = CellEditorOf(linked, this);
            if (source == nullptr) return platform::DROPEFFECT_NONE;
            std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(data, DVFClipboardFormat());
            if (!stream || stream->Size() == 0) return platform::DROPEFFECT_NONE;
            return MoveBetweenCells(*stream, *source, *table, row, col, dropItemNo, dropOffs);
        }
        if (move && dragRange_.Active) {
            // A range of this document moved into one of its cells: not one
            // taking in the table itself.
            if (DragRangeHolds(table->ItemNoInHolder())) {
                dragRange_.MoveDone = true;
                return platform::DROPEFFECT_NONE;
            }
            std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(data, DVFClipboardFormat());
            if (!stream || stream->Size() == 0) return platform::DROPEFFECT_NONE;
            TDVTableInplaceEdit* editor = table->EditCell(row, col, dropItemNo, dropOffs, true);
            if (editor == nullptr || editor->Cell != table->GetCell(row, col)) return platform::DROPEFFECT_NONE;
            int itemNo = -1, offs = 0;
            editor->EditData().GetCaretPosition(itemNo, offs);
            return MoveWithCell(*stream, *editor, true, itemNo, offs);
        }
        return DropIntoCell(data, *table, row, col, dropItemNo, dropOffs, effect);
    }
    if (move && dragRange_.Active) return DropMove(data, dropItemNo, dropOffs);
    if (linked != nullptr) {
        std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(data, DVFClipboardFormat());
        if (!stream || stream->Size() == 0) return platform::DROPEFFECT_NONE;
        // Out of one of this document's cells, or from the host into the
        // cell this editor edits.
        if (TDVTableInplaceEdit* cell = CellEditorOf(linked, this))
            return MoveWithCell(*stream, *cell, false, dropItemNo, dropOffs);
        TDVTableInplaceEdit* self = CellEditorOf(this, linked);
        if (self == nullptr || linked->DragRangeHolds(self->Table->ItemNoInHolder())) {
            linked->dragRange_.MoveDone = true;
            return platform::DROPEFFECT_NONE;
        }
        return linked->MoveWithCell(*stream, *self, true, dropItemNo, dropOffs);
    }

    // An editor open on a cell of this document would take the content:
    // it closes first (its steps are a step of their own).
    if (!CloseCellEditorForDrop()) return platform::DROPEFFECT_NONE;
    // The selection collapses at the drop caret, where the content goes.
    d.SetCaretAt(dropItemNo, dropOffs, true);
    const int64_t from = CaretLinear(*this);
    const TUndoMarkLite before(d.UndoList());
    OpenDropBracket();
    bool inserted = false;
    try {
        inserted = InsertDropped(data, drop_.Preferred);
    } catch (const std::exception&) {
        // What a handler raised ends the drop; what went in stays.
    }
    CloseDropBracket();
    if (!inserted && !before.Differs(d.UndoList())) return platform::DROPEFFECT_NONE;
    // The whole inserted range is selected.
    const int64_t to = CaretLinear(*this);
    if (to > from) SetLinearSelection(*this, from, to - from);
    DoChange(true);
    return effect;
}

bool TCustomDocViewEdit::InsertDropped(const TDataObject& data, TClipboardFormat preferred) {
    TDVEditDVData& d = EditData();
    bool inserted = false;
    {
        if (preferred != 0) {
            if (preferred == platform::CF_TEXT) inserted = DropText(data);
            else if (preferred == platform::CF_BITMAP) inserted = DropBitmap(data);
            else if (preferred == platform::CF_UNICODETEXT) inserted = DropUnicodeText(data);
            else if (preferred == platform::CF_ENHMETAFILE) inserted = DropMetafile(data);
            else if (preferred == RTFClipboardFormat()) inserted = DropRTF(data);
            else if (preferred == DVFClipboardFormat()) inserted = DropDVF(data);
        } else {
            inserted = DropDVF(data) || DropRTF(data) || DropURL(data);
            if (!inserted) {
                const int32_t para = d.ValidParaStyleNo(d.CurParaStyleNo);
                const bool unicode = d.IsUnicodeTextStyle(d.ValidTextStyleNo(d.CurTextStyleNo, para), para);
                inserted = unicode ? (DropUnicodeText(data) || DropText(data))
                                   : (DropText(data) || DropUnicodeText(data));
            }
            if (!inserted) inserted = DropBitmap(data) || DropMetafile(data) || DropFiles(data);
        }
    }
    return inserted;
}

TDVTableItemInfo* TCustomDocViewEdit::DropCell(int& row, int& col) {
    row = col = -1;
    TDVEditDVData& d = EditData();
    const TDVDragDropCaretInfo* info = d.GetDragDropCaretInfo();
    if (info == nullptr) return nullptr;
    // Only a cell of a table lying in this document (deeper cells are
    // reached through their own cell's editor).
    auto* cell = dynamic_cast<TDVTableCellData*>(info->DVData);
    TDVTableItemInfo* table = cell != nullptr ? cell->GetTable() : nullptr;
    if (table == nullptr || table->HoldingData() != &d || (table->Options & dvtoEditing) == 0) return nullptr;
    const int itemNo = table->ItemNoInHolder();
    if (itemNo < 0 || d.IsItemParaReadOnly(itemNo) || !table->GetCellPosition(cell, row, col)) return nullptr;
    if (info->ItemNo < 0 || info->ItemNo >= cell->ItemListCount() || !cell->CanInsertAt(info->ItemNo, info->ItemOffs))
        return nullptr;
    return table;
}

int TCustomDocViewEdit::DropIntoCell(const TDataObject& data, TDVTableItemInfo& table, int row, int col, int itemNo,
                                     int offs, int effect) {
    // An editor open on a cell of another table is given up first (freed
    // after the drop): it may run this drag, a copy out of its cell, and
    // the target's editor opening would free it at once.
    if (auto* open = dynamic_cast<TDVTableInplaceEdit*>(GetChildEditor());
        open != nullptr && open->Table != &table && !CloseCellEditorForDrop())
        return platform::DROPEFFECT_NONE;
    TDVTableInplaceEdit* editor = table.EditCell(row, col, itemNo, offs, true);
    if (editor == nullptr || editor->Cell != table.GetCell(row, col)) return platform::DROPEFFECT_NONE;
    // What the editor did before is a step of its own; the drop is the next.
    table.HandOverEditorUndo();
    TDVEditDVData& cd = editor->EditData();
    const int steps = cd.UndoList().Count();
    const int64_t from = CaretLinear(*editor);
    const TDVDragDropFormats accepted = editor->AcceptDragDropFormats();
    editor->SetAcceptDragDropFormats(AcceptDragDropFormats());
    bool inserted = false;
    try {
        inserted = editor->InsertDropped(data, drop_.Preferred);
    } catch (const std::exception&) {
        // What a handler raised ends the drop; what went in stays.
    }
    editor->SetAcceptDragDropFormats(accepted);
    const bool changed = cd.UndoList().Count() != steps;
    if (changed) {
        const int64_t to = CaretLinear(*editor);
        if (to > from) SetLinearSelection(*editor, from, to - from);
    }
    // The cell's steps of the drop go over as one step here.
    table.HandOverEditorUndo();
    if (!inserted && !changed) return platform::DROPEFFECT_NONE;
    DoChange(true);
    return effect;
}

int TCustomDocViewEdit::DropMove(const TDataObject& data, int dropItemNo, int dropOffs) {
    TDVEditDVData& d = EditData();
    TDragRange& r = dragRange_;
    // Where the dragged range and the drop point lie, in characters.
    SelectRange(r.StartNo, r.StartOffs, r.EndNo, r.EndOffs);
    int64_t start = 0, length = 0;
    GetLinearSelection(*this, start, length);
    if (length < 0) {
        start += length;
        length = -length;
    }
    const int64_t end = start + length;
    int64_t at = 0;
    if (!ItemToLinear(&d, &d, &d, at, dropOffs, dropItemNo)) return platform::DROPEFFECT_NONE;
    at = std::max<int64_t>(at - LinearSeparator(), 0);
    // A drop inside the range (a table it covers too) changes nothing.
    bool inside = at >= start && at <= end;
    for (int i = std::max(r.StartNo, 0); !inside && i <= r.EndNo && i < d.ItemListCount(); ++i)
        if (d.GetItem(i)->StyleNo < 0 && i == dropItemNo && i != r.StartNo && i != r.EndNo) inside = true;
    if (inside || length == 0) {
        r.MoveDone = true;
        return platform::DROPEFFECT_NONE;
    }
    std::unique_ptr<platform::TMemoryStream> stream = GetDataAsStream(data, DVFClipboardFormat());
    if (!stream || stream->Size() == 0) return platform::DROPEFFECT_NONE;
    // Deleting the range shifts a drop point after it.
    const int64_t target = at > end ? at - length : at;
    const bool ok = RunMove([&] {
        const TDVTableReadNesting nesting(TableDepth());
        return InsertBracket([&] {
            int64_t linear = target;
            int offs = 0, itemNo = -1;
            TCustomDVData* found = nullptr;
            if (!LinearToItem(&d, &d, linear, offs, itemNo, found) || found != &d) return false;
            d.SetCaretAt(itemNo, offs, true);
            return d.InsertDVFAtCaret(*stream);
        });
    });
    r.MoveDone = true;
    if (!ok) {
        // The range went but did not arrive: it is selected as it was.
        SelectRange(r.StartNo, r.StartOffs, r.EndNo, r.EndOffs);
        return platform::DROPEFFECT_NONE;
    }
    const int64_t to = CaretLinear(*this);
    if (to > target) SetLinearSelection(*this, target, to - target);
    return platform::DROPEFFECT_MOVE;
}

bool TCustomDocViewEdit::RunMove(const std::function<bool()>& parts) {
    TDVEditDVData& d = EditData();
    const TRecordAnyway recordAnyway(*this);
    const TDVUndoInfos* earlier = d.UndoList().Last();
    OpenDropBracket();
    // The move's own step (not one it joined, nor an earlier one left when
    // the list had no room).
    const TDVUndoInfos* step = d.UndoList().Last() != earlier ? d.UndoList().Last() : nullptr;
    bool ok = false;
    try {
        ok = parts();
    } catch (const std::exception&) {
        // What a handler raised ends the move.
    }
    // The editor open on a cell hands its part over into the step as it
    // closes (a handler raising then changes nothing of that).
    if (!ok) CloseCellEditorForDrop();
    CloseDropBracket();
    if (ok) return true;
    if (step != nullptr && d.UndoList().Last() == step) {
        const int redoSteps = d.RedoList().Count();
        d.UndoList().Undo(d);
        while (d.RedoList().Count() > redoSteps) d.RedoList().TakeLast();
        DoChange(false);
    }
    return false;
}

void TCustomDocViewEdit::SelectInCellAgain(TDVTableItemInfo& table, int row, int col, const TDragRange& range) {
    try {
        if (TDVTableInplaceEdit* editor = table.EditCell(row, col, -1, 0, true); editor != nullptr)
            editor->SelectRange(range.StartNo, range.StartOffs, range.EndNo, range.EndOffs);
    } catch (const std::exception&) {
        // A handler of the editor closed before raised: the cell stays closed.
    }
}

bool TCustomDocViewEdit::DragRangeHolds(int itemNo) const {
    const TDragRange& r = dragRange_;
    if (!r.Active || itemNo < r.StartNo || itemNo > r.EndNo) return false;
    // A range ending right before the item, or starting right after it,
    // leaves it out.
    if (itemNo == r.EndNo && r.EndOffs <= 0 && r.EndNo != r.StartNo) return false;
    if (itemNo == r.StartNo && r.StartOffs >= 1 && r.EndNo != r.StartNo) return false;
    return true;
}

bool TCustomDocViewEdit::DeleteDraggedRange(const TDragRange& range) {
    TDVEditDVData& d = EditData();
    SelectRange(range.StartNo, range.StartOffs, range.EndNo, range.EndOffs);
    if (!d.HasSelection() || !CanChange()) return false;
    bool ok = false;
    RunAndReport([&] { ok = d.DeleteSelection(); });
    return ok;
}

bool TCustomDocViewEdit::CloseCellEditorForDrop() {
    auto* cell = dynamic_cast<TDVTableInplaceEdit*>(GetChildEditor());
    if (cell == nullptr || cell->Table == nullptr || cell->Finished()) return true;
    try {
        cell->Table->CloseInplaceEditor();
    } catch (const std::exception&) {
        return false;
    }
    return InplaceEditor() == this;
}

bool TCustomDocViewEdit::InsertMovedAt(platform::TMemoryStream& stream, int itemNo, int offs) {
    TDVEditDVData& d = EditData();
    if (itemNo < 0 || itemNo >= d.ItemListCount() || !CanChange()) return false;
    d.SetCaretAt(itemNo, offs, true);
    const int64_t from = CaretLinear(*this);
    bool ok = false;
    {
        const TDVTableReadNesting nesting(TableDepth());
        ok = InsertBracket([&] { return d.InsertDVFAtCaret(stream); });
    }
    const int64_t to = CaretLinear(*this);
    if (ok && to > from) SetLinearSelection(*this, from, to - from);
    return ok;
}

int TCustomDocViewEdit::MoveWithCell(platform::TMemoryStream& stream, TDVTableInplaceEdit& cell, bool intoCell,
                                     int dropItemNo, int dropOffs) {
    TDVTableItemInfo* table = cell.Table;
    TCustomDocViewEdit& from = intoCell ? static_cast<TCustomDocViewEdit&>(*this) : cell;
    TCustomDocViewEdit& to = intoCell ? static_cast<TCustomDocViewEdit&>(cell) : *this;
    const TDragRange range = from.dragRange_;
    from.dragRange_.MoveDone = true;
    if (table == nullptr || !range.Active) return platform::DROPEFFECT_NONE;
    const int row = cell.Row, col = cell.Col;
    // What was done in the cell before is a step of its own.
    table->HandOverEditorUndo();
    const bool moved = RunMove([&] {
        // The cell's part first, while its editor is surely open; each part
        // leaves the other document's positions as they were (the table is
        // one item of this one).
        if (intoCell) {
            if (!to.InsertMovedAt(stream, dropItemNo, dropOffs)) return false;
            table->HandOverEditorUndo();
            return from.DeleteDraggedRange(range);
        }
        if (!from.DeleteDraggedRange(range)) return false;
        table->HandOverEditorUndo();
        // The cell's editor closes: the host's caret goes to the drop.
        if (table->InplaceEditor() == &cell) table->CloseInplaceEditor();
        return to.InsertMovedAt(stream, dropItemNo, dropOffs);
    });
    if (!moved) {
        if (intoCell) SelectRange(range.StartNo, range.StartOffs, range.EndNo, range.EndOffs);
        else SelectInCellAgain(*table, row, col, range);
        return platform::DROPEFFECT_NONE;
    }
    DoChange(true);
    return platform::DROPEFFECT_MOVE;
}

int TCustomDocViewEdit::MoveBetweenCells(platform::TMemoryStream& stream, TDVTableInplaceEdit& source,
                                         TDVTableItemInfo& table, int row, int col, int dropItemNo, int dropOffs) {
    TCustomDocViewEdit& from = source;
    TDVTableItemInfo* fromTable = source.Table;
    const int fromRow = source.Row, fromCol = source.Col;
    const TDragRange range = from.dragRange_;
    from.dragRange_.MoveDone = true;
    TDVTableCellData* target = table.GetCell(row, col);
    if (fromTable == nullptr || !range.Active || target == nullptr || target == source.Cell)
        return platform::DROPEFFECT_NONE;
    // What was done in the source's cell before is a step of its own.
    fromTable->HandOverEditorUndo();
    const bool moved = RunMove([&] {
        // The range leaves its cell while the source's editor is open, and
        // its steps are handed over before the target's editor, opening,
        // closes it. Each cell's positions are its own: the drop point stays.
        if (!from.DeleteDraggedRange(range)) return false;
        fromTable->HandOverEditorUndo();
        // The source's editor runs the drag: another table's editor opening
        // would free it at once, so it is given up here (and freed after the
        // drag). Its table is laid out again at once, so that the source
        // cell shows what is left of it and the target's editor is placed
        // where its table now lies.
        if (&table != fromTable) fromTable->CloseInplaceEditor();
        TDVTableInplaceEdit* editor = table.EditCell(row, col, dropItemNo, dropOffs, true);
        if (editor == nullptr || editor->Cell != target) return false;
        TCustomDocViewEdit& to = *editor;
        int itemNo = -1, offs = 0;
        to.EditData().GetCaretPosition(itemNo, offs);
        if (!to.InsertMovedAt(stream, itemNo, offs)) return false;
        table.HandOverEditorUndo();
        return true;
    });
    if (!moved) {
        SelectInCellAgain(*fromTable, fromRow, fromCol, range);
        return platform::DROPEFFECT_NONE;
    }
    DoChange(true);
    return platform::DROPEFFECT_MOVE;
}

// ---------------------------------------------------------------------------
// A drag from this editor

int TCustomDocViewEdit::DragSourceStarting() {
    dragRange_ = TDragRange();
    int effects = platform::DROPEFFECT_COPY;
    TDVEditDVData& d = EditData();
    if (!d.HasSelection(false, false)) return effects;
    d.DoGetSelBounds(dragRange_.StartNo, dragRange_.StartOffs, dragRange_.EndNo, dragRange_.EndOffs, true);
    dragRange_.Active = dragRange_.StartNo >= 0 && dragRange_.EndNo >= 0;
    // A move when the selection may go.
    if (dragRange_.Active && (!ReadOnly() || (Flags() & 0x0200) != 0) && d.CanDeleteSelection())
        effects |= platform::DROPEFFECT_MOVE;
    return effects;
}

void TCustomDocViewEdit::DragSourceEnded(int effect) {
    const TDragRange range = dragRange_;
    dragRange_ = TDragRange();
    // A move into another control: the dragged range goes here.
    if (effect == platform::DROPEFFECT_MOVE && range.Active && !range.MoveDone) {
        SelectRange(range.StartNo, range.StartOffs, range.EndNo, range.EndOffs);
        DeleteSelection();
    }
}

}  // namespace richtext
