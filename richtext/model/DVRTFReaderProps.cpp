// RTF import: reading, the reader's events and the placing of items.
#include "richtext/model/DVRTFReaderProps.h"

#include <algorithm>
#include <climits>
#include <cmath>

#include "platform/rtl/CodePages.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVDocParams.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItem.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVMarker.h"
#include "richtext/model/DVNote.h"
#include "richtext/model/DVSeqItem.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// Turns the events of an RTF reader into items of a document. Read prepares the options and
// callbacks, runs the parse, and ends it through FinishReading even on failure. The handlers build
// items for text, pictures, sequences, notes and tables and pass them to InsertItem, which adds
// markers, page breaks and bookmarks. Notes, headers and table cells redirect the shared target_.
// In the main data the first item goes in at once, and later ones wait in pending_ until
// FlushMain, so indexes past the first item must be resolved through that list.
TDVRTFTableBuilderFactory& TableBuilderFactory() {
    static TDVRTFTableBuilderFactory factory;
    return factory;
}

// Stops the parse when the document refuses an item.
struct InsertRefused {};

// Saturates instead of wrapping, so an oversized picture dimension becomes INT_MAX rather than a
// negative number.
int ClampToInt(int64_t v) { return static_cast<int>(std::clamp<int64_t>(v, INT_MIN, INT_MAX)); }

}  // namespace

// Replaces the factory for later reads. While none is registered, PrepareReader attaches no table
// handler.
void RegisterRTFTableBuilder(TDVRTFTableBuilderFactory factory) { TableBuilderFactory() = std::move(factory); }
bool HasRTFTableBuilder() { return static_cast<bool>(TableBuilderFactory()); }

// Items bound for the main data after its first one: they go in together
// when reading ends, so that an insertion in the middle of a long document
// moves its tail once, not once per item.
struct TDVRTFReaderProperties::MainPending {
    std::vector<TDVItemEntry> Items;
    // Holds null for an item without a bookmark, so that both vectors keep the same length.
    std::vector<std::unique_ptr<TDVCPInfo>> Checkpoints;  // parallel to Items
};

TDVRTFReaderProperties::TDVRTFReaderProperties() { oldStyleMap_.fill(-1); }
TDVRTFReaderProperties::~TDVRTFReaderProperties() = default;

// Throws on a negative number and leaves the old value in place. The published property checks the
// range first, so it does not reach this error.
void TDVRTFReaderProperties::SetTextStyleNo(int32_t value) {
    if (value < 0) throw EDocViewError("Value must not be negative");
    textStyleNo_ = value;
}

void TDVRTFReaderProperties::SetParaStyleNo(int32_t value) {
    if (value < 0) throw EDocViewError("Value must not be negative");
    paraStyleNo_ = value;
}

// Copies options only. HeaderData, FooterData, OnCreatePicture and the state of a running read
// stay as they are in this object.
void TDVRTFReaderProperties::Assign(const TDVRTFReaderProperties& s) {
    UnicodeMode = s.UnicodeMode;
    TextStyleMode = s.TextStyleMode;
    ParaStyleMode = s.ParaStyleMode;
    IgnorePictures = s.IgnorePictures;
    IgnoreNotes = s.IgnoreNotes;
    IgnoreSequences = s.IgnoreSequences;
    IgnoreTables = s.IgnoreTables;
    IgnoreBookmarks = s.IgnoreBookmarks;
    UseHypertextStyles = s.UseHypertextStyles;
    textStyleNo_ = s.textStyleNo_;
    paraStyleNo_ = s.paraStyleNo_;
    SkipHiddenText = s.SkipHiddenText;
    AutoHideTableGridLines = s.AutoHideTableGridLines;
    LineBreaksAsParagraphs = s.LineBreaksAsParagraphs;
    ReadDocParameters = s.ReadDocParameters;
    UseSingleCellPadding = s.UseSingleCellPadding;
    ExtractMetafileBitmaps = s.ExtractMetafileBitmaps;
    ConvertHighlight = s.ConvertHighlight;
    StoreImagesFileNames = s.StoreImagesFileNames;
    BasePathLinks = s.BasePathLinks;
    BasePath = s.BasePath;
}

// The default does nothing, so text and doDefault go back to the reader as they came.
void TDVRTFReaderProperties::TranslateKeyword(TDVRTFReader&, const std::string&, int, bool, std::string&, bool&) {}

// ---------------------------------------------------------------------------
// Reading

uint8_t TDVRTFReaderProperties::ReadFromStream(platform::TStream& stream, TCustomDVData* data) {
    // Reading without an insertion point appends: the start index is the current item count. The
    // index of the first item is not handed on here. Null data passes 0, and Read answers with an
    // error code.
    int first = -1;
    return Read(stream, data, false, data ? data->ItemListCount() : 0, first);
}

uint8_t TDVRTFReaderProperties::InsertFromStream(platform::TStream& stream, TCustomDVData* data, int& index) {
    // The same variable is start index and result. This works because Read takes the start by
    // value before it sets the result to -1; after the call, -1 means that nothing went into the
    // main data.
    return Read(stream, data, true, index, index);
}

// Ends the read whatever happens inside it.
class TDVRTFReaderProperties::Session {
public:
    explicit Session(TDVRTFReaderProperties& p) : p_(p) {}
    // Runs during unwinding too, where an escaping exception would end the program, so whatever
    // FinishReading throws is swallowed.
    ~Session() {
        try {
            p_.FinishReading();
        } catch (...) {
        }
    }

private:
    TDVRTFReaderProperties& p_;
};

uint8_t TDVRTFReaderProperties::Read(platform::TStream& stream, TCustomDVData* data, bool insertMode, int index,
                                     int& firstIndex) {
    firstIndex = -1;
    if (data == nullptr) return rtf_err_Assertion;
    TDVRTFReader reader;
    mainData_ = target_ = data;
    insertMode_ = insertMode;
    insIndex_ = std::clamp(index, 0, data->ItemListCount());
    firstInserted_ = -1;
    uint8_t code = rtf_err_OK;
    {
        // The inner block closes the session before the result is returned, so the waiting items
        // are in the document by then. The reader is declared outside it and is therefore still
        // alive while FinishReading uses reader_.
        Session session(*this);
        PrepareReader(reader);
        code = reader.ReadFromStream(stream);
        // A refusal by the document takes precedence over the code the reader returned.
        if (refused_) code = rtf_err_InsertRefused;
    }
    firstIndex = firstInserted_;
    // The reader is a local of this method, so the pointer would dangle after it.
    reader_ = nullptr;
    return code;
}

// Clears what an earlier read left behind and attaches handlers for the enabled features. Read
// must have set mainData_ and target_ before, since the style comes from the target. The handlers
// capture this object, which has to outlive the reader.
void TDVRTFReaderProperties::PrepareReader(TDVRTFReader& reader) {
    reader_ = &reader;
    // An inch has 1440 twips; at 96 pixels per inch a twip is 96 / 1440 pixels, so 15 twips make
    // one pixel.
    pixelsPerTwip_ = GetScreenPixelsPerInchY() / 1440.0;
    style_ = target_->GetDVStyle();
    reader.PixelsPerInch = GetScreenPixelsPerInchY();
    reader.ConvertHighlight = static_cast<TDVRTFHighlightConvert>(ConvertHighlight);
    reader.BasePath = BasePath;
    reader.ExtractMetafileBitmaps = ExtractMetafileBitmaps;
    reader.DefCodePage = style_ ? static_cast<int>(style_->DefCodePage) : 0;
    // Tabs come one by one when they become tab items.
    reader.TabAsSeparateChar = style_ != nullptr && style_->SpacesInTab <= 0;
    hfMode_ = rtf_hf_MainText;
    lastMarkerData_ = nullptr;
    lastMarkerIndex_ = -1;
    lastMarkerFromTable_ = false;
    lastMarkerLevelsSet_.clear();
    listKeys_.clear();
    overrideMap_.clear();
    overridesMade_ = false;
    oldStyleMap_.fill(-1);
    firstCreatedList_ = -1;
    addedText_ = addedPara_ = addedList_ = 0;
    textIndex_.clear();
    paraIndex_.clear();
    closestText_.clear();
    closestPara_.clear();
    textIndexed_ = paraIndexed_ = 0;
    linkInstruction_.clear();
    linkIs_ = false;
    pending_ = std::make_unique<MainPending>();
    notes_.clear();
    pendingRefData_ = nullptr;
    pendingRefIndex_ = -1;

    using R = TDVRTFReader;
    using P = TDVRTFPosition;
    reader.OnNewSeq = nullptr;
    if (!IgnoreSequences)
        reader.OnNewSeq = [this](R&, P pos, const std::string& n, TDVRTFSeqType t, bool reset, int start) {
            DoNewSeq(pos, n, t, reset, start);
        };
    if (!IgnoreNotes) reader.OnNote = [this](R&, TDVRTFNoteEventType what, P pos) { DoNote(what, pos); };
    reader.OnNewText = [this](R&, const std::string& text, P pos) { DoNewText(text, pos); };
    // With dvruNoUnicode this event stays unattached, and DoNewText is the one text handler.
    if (UnicodeMode == dvruMixed || UnicodeMode == dvruOnlyUnicode)
        reader.OnNewUnicodeText = [this](R&, const std::u16string& text, P pos) { DoNewUnicodeText(text, pos); };
    if (!IgnorePictures) {
        reader.OnNewPicture = [this](R&, TDVRTFPicture* pic, std::unique_ptr<platform::TGraphic>& g, P pos,
                                     const std::string& fileName,
                                     bool& inserted) { DoNewPicture(pic, g, pos, fileName, inserted); };
        reader.OnImportPicture = [this](R&, const std::string& location, std::unique_ptr<platform::TGraphic>& g,
                                        bool& invalid) { DoImportPicture(location, g, invalid); };
    }
    if (mainData_->HasOnProgress())
        reader.OnProgress = [this](R&, TDVRTFProgressStage stage, uint8_t percent) { DoProgress(stage, percent); };
    reader.OnTranslateKeyword = [this](R& r, const std::string& kw, int param, bool fParam, std::string& text,
                                       bool& doDefault) { TranslateKeyword(r, kw, param, fParam, text, doDefault); };
    reader.OnRequiredPageBreak = [this](R&) { DoRequiredPageBreak(); };
    reader.OnEndParsing = [this](R&) { DoEndParsing(); };
    // Each read gets its own builder, so no table state carries over. A factory may also return
    // null, and then the table event stays unattached.
    tables_.reset();
    if (!IgnoreTables && HasRTFTableBuilder()) {
        tables_ = TableBuilderFactory()();
        if (tables_) reader.OnTable = [this](R&, TDVRTFTableEventKind kind, bool& processed) { DoTable(kind, processed); };
    }
    reader.OnUpdateMarker = [this](R&) { DoUpdateMarker(); };
    // Both are emptied before parsing, so old content does not survive when the input has no
    // header or footer of its own.
    if (HeaderData != nullptr || FooterData != nullptr) {
        if (HeaderData) HeaderData->Clear();
        if (FooterData) FooterData->Clear();
        reader.OnHeaderFooter = [this](R&, TDVRTFHeaderFooterType t, bool starting, bool& supported) {
            DoHeaderFooter(t, starting, supported);
        };
    }
    if (!IgnoreBookmarks) reader.OnBookmarkStart = [this](R&, const std::string& name) { DoBookmarkStart(name); };

    // FinishReading does not clear an unused page break or bookmark, so without these resets one
    // would land on the first item of the next read.
    pageBreakPending_ = false;
    pageBreakData_ = nullptr;
    tableParaStyle_ = -1;
    refused_ = false;
    insertedCount_ = 0;
    pendingBookmark_.clear();
}

// The order matters. The marker update and the table builder may still need the current target and
// the waiting items, so they come first; then the main data becomes the target again, the items
// are flushed, and only after that the working lists go. Each of the first two steps has its own
// guard, so a failure in one does not skip the other or the flush.
void TDVRTFReaderProperties::FinishReading() {
    // What the handlers left behind must not stop the items already made
    // from reaching the document.
    try {
        if (reader_ != nullptr && !refused_) DoUpdateMarker();
    } catch (...) {
    }
    try {
        if (tables_) tables_->Finish(*this);
    } catch (...) {
    }
    tables_.reset();
    notes_.clear();
    pendingRefData_ = nullptr;
    pendingRefIndex_ = -1;
    // Input that breaks off inside a note or a cell leaves target_ there, so it is set back by
    // hand.
    target_ = mainData_;
    FlushMain();
    pending_.reset();
    overrideMap_.clear();
    textIndex_.clear();
    paraIndex_.clear();
    closestText_.clear();
    closestPara_.clear();
}

// Moves the waiting items into the document right behind the first one. With firstInserted_ at 4
// and three items waiting, they take indexes 5, 6 and 7. Does nothing when no first item went in,
// because then none can be waiting.
void TDVRTFReaderProperties::FlushMain() {
    if (!pending_ || pending_->Items.empty() || mainData_ == nullptr) return;
    TCustomDVData& d = *mainData_;
    const int at = std::clamp(firstInserted_ + 1, 0, d.ItemListCount());
    // Moved to locals first, so pending_ is already empty while the calls on the new items run.
    std::vector<TDVItemEntry> items = std::move(pending_->Items);
    std::vector<std::unique_ptr<TDVCPInfo>> cps = std::move(pending_->Checkpoints);
    pending_->Items.clear();
    pending_->Checkpoints.clear();
    const int n = static_cast<int>(items.size());
    TDVItemList& list = d.Items();
    list.insert(list.begin() + at, std::make_move_iterator(items.begin()), std::make_move_iterator(items.end()));
    // While waiting, the items only had their Inserting call. Inserted, checkpoints and
    // registration need a real index in the document, so they are made up here, in document order
    // and after the whole range is in place.
    for (int i = 0; i < n; ++i) {
        TCustomDVItemInfo* item = list[static_cast<size_t>(at + i)].Item.get();
        item->Inserted(&d, at + i);
        if (cps[static_cast<size_t>(i)]) d.AddItemCheckpoint(at + i, std::move(cps[static_cast<size_t>(i)]));
        if (auto* m = dynamic_cast<TDVMarkerItemInfo*>(item)) d.RegisterMarker(at + i, m);
        if (auto* q = dynamic_cast<TDVSeqItemInfo*>(item)) d.RegisterSeqItem(at + i, q);
        // What the item holds (a table's cells, a note's text) counts after it.
        d.RegisterNumberedItems(at + i);
    }
}

void TDVRTFReaderProperties::SetTarget(TCustomDVData* data) {
    // Null means back to the main data. A target without a style of its own leaves the previous
    // style_ in force.
    target_ = data != nullptr ? data : mainData_;
    if (TDVStyle* s = target_->GetDVStyle()) style_ = s;
}

// ---------------------------------------------------------------------------
// Placing items

int TDVRTFReaderProperties::TargetCount() const {
    // For the main data this is the index the next item will take, not the size of the document:
    // items behind the insertion point are not counted. If the first item landed at 4 and two are
    // waiting, the result is 4 + 1 + 2 = 7.
    if (target_ == mainData_) {
        if (firstInserted_ < 0) return insIndex_;
        return firstInserted_ + 1 + static_cast<int>(pending_ ? pending_->Items.size() : 0);
    }
    return target_->ItemListCount();
}

TCustomDVItemInfo* TDVRTFReaderProperties::TargetItem(int index) const {
    // Accepts the indexes TargetCount works with and gives null outside them, so asking for the
    // item before an empty target is allowed.
    if (index < 0) return nullptr;
    if (target_ == mainData_) {
        // Until the flush, the document still has its old tail at these indexes, so they must be
        // read from pending_. With the first item at 4, index 6 is waiting item 6 - 4 - 1 = 1.
        if (firstInserted_ >= 0 && index > firstInserted_) {
            const size_t k = static_cast<size_t>(index - firstInserted_ - 1);
            return pending_ && k < pending_->Items.size() ? pending_->Items[k].Item.get() : nullptr;
        }
        return index < mainData_->ItemListCount() ? mainData_->GetItem(index) : nullptr;
    }
    return index < target_->ItemListCount() ? target_->GetItem(index) : nullptr;
}

// A new paragraph takes the current paragraph style; anything else takes the number of the item
// before it, so that one paragraph does not mix styles. With no item before it, the number is 0.
int32_t TDVRTFReaderProperties::GetItemParaNo(TDVRTFPosition position) {
    if (Pos(position) == rtf_ts_NewPara) return GetCurrentParaStyleNo();
    TCustomDVItemInfo* prev = TargetItem(TargetCount() - 1);
    return prev != nullptr ? prev->ParaNo : 0;
}

// Puts a list marker in front of a new paragraph, called by InsertItem before the paragraph's
// first item. A reference to the list table takes precedence; otherwise an old-style marker with a
// level above 0 is used. Whenever no list style results, it returns without inserting, and the
// caller sees this from the unchanged item count.
void TDVRTFReaderProperties::InsertMarker(TDVRTFPosition position) {
    if (!InsertMarkers || ParaStyleMode != dvrsAddIfNeeded || position != rtf_ts_NewPara || style_ == nullptr) return;
    if (tables_ && tables_->UnpackingTable()) return;
    const TDVRTFParaProperties& pp = reader_->RTFState.ParaProps;
    int listNo = -1, level = 0, startFrom = 1;
    bool reset = false, fromTable = false;
    if (pp.InList) {
        // An override the table lacks gives no list style.
        if (pp.ListOverrideIndex < 0 || pp.ListOverrideIndex >= reader_->ListOverrideTable.Count()) return;
        listNo = ListStyleForOverride(pp.ListOverrideIndex);
        if (listNo < 0) return;
        const TDVListInfo& list = style_->ListStyles().Items(listNo);
        // Input may name a level the list style lacks: level 8 in a list of three levels becomes
        // 2, and a list without levels gives 0.
        level = std::clamp(pp.ListLevel, 0, std::max(list.Levels.Count() - 1, 0));
        const TDVRTFListOverride97& ov = *reader_->ListOverrideTable.Items(pp.ListOverrideIndex);
        // TDVRTFListOverride97 has a data member Count that hides the list's Count() method, so
        // the number of levels is reached through the base class.
        const auto& levels = static_cast<const TDVList<TDVRTFListOverrideLevel97>&>(ov);
        // Numbering restarts only if the override asks for it at this level; otherwise reset stays
        // false and startFrom stays 1.
        if (level < levels.Count() && levels.Items(level)->OverrideStart) {
            reset = true;
            startFrom = ov.Items(level)->StartAt;
        }
        fromTable = true;
    } else if (pp.Marker && pp.Marker->Level > 0) {
        listNo = OldStyleListNo(*pp.Marker);
        if (listNo < 0) return;
    } else {
        return;
    }
    auto marker = std::make_unique<TDVMarkerItemInfo>(target_, listNo, level, startFrom, reset);
    marker->ParaNo = GetCurrentParaStyleNo();
    lastMarkerFromTable_ = fromTable;
    // Goes back into InsertItem, which sees the marker's style number and does not ask for another
    // marker.
    InsertItem("", std::move(marker), rtf_ts_NewPara);
}

// Places an item at the end of the target. It adds a marker for a new paragraph, turns the
// position into item options, applies a waiting page break and bookmark, and then chooses the
// route: direct insertion for the first main item, pending_ for later ones, or the nested
// document's own insertion. It takes ownership of the item, which is lost if it cannot be placed.
void TDVRTFReaderProperties::InsertItem(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item,
                                        TDVRTFPosition position) {
    if (!item || refused_) return;
    position = Pos(position);
    const bool isMarker = item->StyleNo == dvsListMarker;
    if (position == rtf_ts_NewPara && !isMarker && item->StyleNo != dvsTable) {
        // InsertMarker may decline, so the count tells whether a marker went in. If it did, the
        // marker opens the paragraph and this item has to continue it.
        const int before = TargetCount();
        InsertMarker(position);
        if (refused_) return;
        if (TargetCount() > before) position = rtf_ts_ContinuePara;
    }
    // With neither flag set, an item starts a new paragraph, so both are cleared before at most
    // one is set.
    item->ItemOptions &= static_cast<uint8_t>(~(dvioSameAsPrev | dvioBR));
    if (position == rtf_ts_ContinuePara) item->ItemOptions |= dvioSameAsPrev;
    else if (position == rtf_ts_NewLine) item->ItemOptions |= dvioBR;
    // The first item of a document, and one after a full-width item, starts a paragraph.
    const int count = TargetCount();
    TCustomDVItemInfo* prev = TargetItem(count - 1);
    if (count == 0 || prev == nullptr || prev->GetBoolProperty(0))
        item->ItemOptions &= static_cast<uint8_t>(~(dvioSameAsPrev | dvioBR));
    // The break waits for an item of the data in which it was requested. In a list paragraph the
    // nested call for the marker uses it up first, so it lands on the marker and not on the text.
    if (pageBreakPending_ && pageBreakData_ == target_) {
        // A page can only break before a paragraph.
        item->ItemOptions &= static_cast<uint8_t>(~(dvioSameAsPrev | dvioBR));
        item->ItemOptions |= dvioPageBreakBefore;
        pageBreakPending_ = false;
    }
    std::unique_ptr<TDVCPInfo> cp;
    // The bookmark goes to the next item placed, whichever kind it is, and a marker inserted above
    // has already taken it.
    if (!pendingBookmark_.empty()) {
        cp = std::make_unique<TDVCPInfo>();
        cp->Name = std::move(pendingBookmark_);
        pendingBookmark_.clear();
    }
    // The item is moved away below, but its address is still needed to find where it landed and to
    // read its style number.
    TCustomDVItemInfo* raw = item.get();
    int landed = -1;
    if (target_ == mainData_) {
        if (firstInserted_ < 0) {
            // The data's own insertion: it may refuse.
            const int at = insIndex_;
            if (!mainData_->InsertItemAt(at, text, std::move(item))) {
                // Set before the throw: it keeps InsertItem and the marker update in FinishReading
                // from adding anything after the refusal.
                refused_ = true;
                throw InsertRefused{};
            }
            landed = std::clamp(at, 0, mainData_->ItemListCount() - 1);
            // The document may have put the item at another index than the one asked for, so it is
            // then searched by address.
            if (mainData_->GetItem(landed) != raw) landed = mainData_->IndexOfItem(raw);
            firstInserted_ = landed;
            if (cp) mainData_->AddItemCheckpoint(landed, std::move(cp));
        } else {
            // A copy is passed because the item may adjust its text while it is being inserted;
            // what is stored is the result.
            std::string t = text;
            raw->Inserting(mainData_, t, false);
            // Has to be read before the push, when TargetCount still equals the index this item is
            // going to have.
            landed = TargetCount();
            pending_->Items.push_back(TDVItemEntry{std::move(t), std::move(item)});
            pending_->Checkpoints.push_back(std::move(cp));
        }
        ++insIndex_;
    } else {
        const int at = target_->ItemListCount();
        // A refusal in a nested document drops just this item, and the read goes on.
        if (!target_->InsertItemAt(at, text, std::move(item))) return;
        landed = at;
        if (cp) target_->AddItemCheckpoint(landed, std::move(cp));
        if (tables_ && tables_->OwnsTarget(target_)) tables_->ItemInserted(target_, landed);
    }
    ++insertedCount_;
    if (isMarker) {
        lastMarkerData_ = target_;
        lastMarkerIndex_ = landed;
    }
    // A note reference counts as pending only while it is the latest item placed. Any other item
    // clears it, so that DoNote does not turn an earlier reference into a note.
    if (raw->StyleNo == dvsNoteReference) {
        pendingRefData_ = target_;
        pendingRefIndex_ = landed;
    } else {
        pendingRefData_ = nullptr;
        pendingRefIndex_ = -1;
    }
}

// ---------------------------------------------------------------------------
// Text

bool TDVRTFReaderProperties::CurrentHyperlink(std::string& target, std::string& hint) {
    const std::string_view instr = reader_->RTFState.FieldInstruction.View();
    if (instr.empty()) return false;
    // A field's result can arrive in many runs with the same instruction, so the last parse is
    // kept and reused, including the answer that it is no link. PrepareReader clears this memory.
    if (instr != linkInstruction_) {
        linkInstruction_.assign(instr);
        linkIs_ = ParseHyperlinkField(linkInstruction_, linkTarget_, linkHint_);
    }
    if (!linkIs_) return false;
    target = linkTarget_;
    hint = linkHint_;
    return true;
}

void TDVRTFReaderProperties::DoNewText(const std::string& text, TDVRTFPosition position) {
    InsertText(text, false, position);
}

void TDVRTFReaderProperties::DoNewUnicodeText(const std::u16string& text, TDVRTFPosition position) {
    InsertText(CopyWideStringToBytes(text), true, position);
}

// Shared by both text events. Unicode text comes as the bytes of its UTF-16 units, marked by
// unicodeText. The method picks the style, brings the text into the encoding that style needs, and
// creates a text item, or a tab item for a lone tab. Hidden text is dropped first if the options
// say so.
void TDVRTFReaderProperties::InsertText(std::string text, bool unicodeText, TDVRTFPosition position) {
    if (SkipHiddenText && reader_->RTFState.CharProps.Hidden) return;
    position = Pos(position);
    // Whether the text is a link's is part of its style's description.
    std::string target, hint;
    const bool link = CurrentHyperlink(target, hint);
    const bool wantUnicode = unicodeText || UnicodeMode == dvruOnlyUnicode;
    int32_t styleNo = GetCurrentTextStyleNo(wantUnicode, false);
    const int spaces = style_ ? style_->SpacesInTab : 8;
    // A setting of 0 or less asks for real tab items. A Unicode tab is two bytes, 09 00, so the
    // literal is given its length; otherwise it would end at the zero byte.
    if (spaces <= 0 && (unicodeText ? text == std::string("\t\0", 2) : text == "\t")) {
        auto tab = std::make_unique<TDVTabItemInfo>(target_);
        tab->StyleNo = dvsTab;
        tab->TextStyleNo = styleNo;
        tab->ParaNo = GetItemParaNo(position);
        InsertItem("", std::move(tab), position);
        return;
    }
    // A style number outside the table counts as a non-Unicode style.
    bool styleUnicode = false;
    if (style_ && styleNo >= 0 && styleNo < style_->TextStyles().Count())
        styleUnicode = style_->TextStyles().Items(styleNo).Unicode;
    const unsigned cp = reader_->CurrentCodePage();
    // Text and style must agree on the encoding. Going to Unicode, the bytes are read in the
    // reader's current code page; going back, they are written in the code page of the chosen
    // style's charset, which may be a different one.
    if (styleUnicode && !unicodeText) {
        text = ConvertToUnicodeText(cp, text);
        unicodeText = true;
    } else if (!styleUnicode && unicodeText) {
        unsigned styleCp = cp;
        if (style_ && styleNo >= 0 && styleNo < style_->TextStyles().Count())
            styleCp = CharsetToStyleCodePage(style_->TextStyles().Items(styleNo).Charset, style_->DefCodePage);
        text = ConvertFromUnicodeText(styleCp, text);
        unicodeText = false;
    }
    // Comes after the conversion, when unicodeText describes the final form and so selects the
    // matching replacement.
    if (spaces > 0 && text.find('\t') != std::string::npos)
        text = unicodeText ? ReplaceTabsW(text, spaces) : ReplaceTabs(text, spaces);
    std::unique_ptr<TCustomDVItemInfo> item = GetTextItemClass().Create(target_);
    item->StyleNo = styleNo;
    item->ParaNo = GetItemParaNo(position);
    if (unicodeText) item->ItemOptions |= dvioUnicodeText;
    if (link) {
        // DoReadHyperlink works on a copy of the style number, which is taken over only if it
        // names an existing text style.
        int32_t s = item->StyleNo;
        TDVTag tag;
        target_->DoReadHyperlink(target, "", TDVLoadFormat::dvlfRTF, s, tag);
        if (style_ && s >= 0 && s < style_->TextStyles().Count()) item->StyleNo = s;
        item->Tag = tag;
        item->Hint = hint;
    }
    InsertItem(text, std::move(item), position);
}

// ---------------------------------------------------------------------------
// Pictures

void TDVRTFReaderProperties::DoNewPicture(TDVRTFPicture* picture, std::unique_ptr<platform::TGraphic>& graphic,
                                          TDVRTFPosition position, const std::string& fileName, bool& inserted) {
    // Makes an item for a picture, either through OnCreatePicture or as a plain or hot graphic.
    // The inserted flag is set only at the end, so on the early returns the reader's value stays.
    std::string target, hint;
    const bool link = CurrentHyperlink(target, hint);
    std::unique_ptr<TCustomDVItemInfo> made;
    if (OnCreatePicture) {
        made = OnCreatePicture(*this, picture, graphic, position, link);
        if (!made) return;
        if (link) {
            int32_t s = made->StyleNo;
            target_->DoReadHyperlink(target, "", TDVLoadFormat::dvlfRTF, s, made->Tag);
        }
    } else {
        if (!graphic) {
            // A failed picture is normally shown by the style's invalid-picture image. One marked
            // ShpPict is left out instead, and so is a picture when no such image is available.
            if (picture != nullptr && picture->ShpPict) return;
            if (style_ == nullptr || style_->InvalidPicture().Graphic() == nullptr) return;
            graphic = style_->InvalidPicture().Graphic()->Clone();
            if (!graphic) return;
        }
        // Read here because the graphic moves into the item below.
        const int natW = graphic->Width(), natH = graphic->Height();
        std::unique_ptr<TDVGraphicItemInfo> g;
        if (link) {
            g = std::make_unique<TDVHotGraphicItemInfo>(target_, std::move(graphic), 0);
            g->StyleNo = dvsHotPicture;
            // The copy keeps the item's style number at dvsHotPicture whatever the call does to s;
            // only the tag is wanted.
            int32_t s = g->StyleNo;
            target_->DoReadHyperlink(target, "", TDVLoadFormat::dvlfRTF, s, g->Tag);
        } else {
            g = std::make_unique<TDVGraphicItemInfo>(target_, std::move(graphic), 0);
            g->StyleNo = dvsPicture;
        }
        if (picture != nullptr) {
            // Missing scales count as 100 percent and missing sizes as the graphic's own. The
            // 64-bit product cannot overflow before it is clamped, and adding 50 rounds to
            // nearest: 33 at 50 percent gives (1650 + 50) / 100 = 17.
            const int64_t sx = picture->ScaleX > 0 ? picture->ScaleX : 100;
            const int64_t sy = picture->ScaleY > 0 ? picture->ScaleY : 100;
            const int64_t w = picture->ShowWidth > 0 ? picture->ShowWidth : natW;
            const int64_t h = picture->ShowHeight > 0 ? picture->ShowHeight : natH;
            const bool metafile = picture->PicType == 0 || picture->PicType == 5;
            // A picture shown unscaled at its natural size gets no explicit size, except for a
            // metafile, where it is set in any case.
            if (metafile || sx != 100 || w != natW) g->ImageWidth = ClampToInt((w * sx + 50) / 100);
            if (metafile || sy != 100 || h != natH) g->ImageHeight = ClampToInt((h * sy + 50) / 100);
        }
        if (StoreImagesFileNames && !fileName.empty()) g->ImageFileName = fileName;
        made = std::move(g);
    }
    made->ParaNo = GetItemParaNo(position);
    if (link) made->Hint = hint;
    InsertItem("", std::move(made), position);
    inserted = true;
}

void TDVRTFReaderProperties::DoImportPicture(const std::string& location, std::unique_ptr<platform::TGraphic>& graphic,
                                             bool& invalid) {
    graphic = target_->DoImportPicture(location);
    // The result is judged by the pointer alone: no graphic means the location could not be used.
    invalid = graphic == nullptr;
}

// ---------------------------------------------------------------------------
// Sequences and notes

TCustomDVItemInfo* TDVRTFReaderProperties::ItemOf(TCustomDVData* data, int index, int32_t styleNo) const {
    // Resolves an index like TargetItem, but for a given document, and gives null unless the item
    // has the expected style number. Callers can therefore test a remembered index that may no
    // longer fit.
    if (data == nullptr || index < 0) return nullptr;
    TCustomDVItemInfo* item = nullptr;
    if (data == mainData_ && firstInserted_ >= 0 && index > firstInserted_) {
        const size_t k = static_cast<size_t>(index - firstInserted_ - 1);
        if (pending_ && k < pending_->Items.size()) item = pending_->Items[k].Item.get();
    } else if (index < data->ItemListCount()) {
        item = data->GetItem(index);
    }
    return item != nullptr && item->StyleNo == styleNo ? item : nullptr;
}

// Exchanges an item at the same index and keeps its text. The index must be valid, since it is not
// checked here. An item still waiting in pending_ needs no registration; one already in the
// document has its sequence entry and checkpoint carried over.
void TDVRTFReaderProperties::ReplaceItem(TCustomDVData* data, int index, std::unique_ptr<TCustomDVItemInfo> item) {
    std::unique_ptr<TCustomDVItemInfo> old;
    if (data == mainData_ && firstInserted_ >= 0 && index > firstInserted_) {
        // Not in the document yet: registered when it goes in.
        TDVItemEntry& e = pending_->Items[static_cast<size_t>(index - firstInserted_ - 1)];
        std::string text = e.Text;
        item->Inserting(mainData_, text, false);
        old = std::move(e.Item);
        e.Item = std::move(item);
        return;
    }
    TDVItemEntry& e = data->Items()[static_cast<size_t>(index)];
    // Done while the old item is still alive and in the list; the new one is registered after it
    // has taken the place.
    if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(e.Item.get())) data->UnregisterSeqItem(seq);
    old = std::move(e.Item);
    // The checkpoint stays at its place: the new item holds it.
    if (old->Checkpoint) {
        item->Checkpoint = std::move(old->Checkpoint);
        item->Checkpoint->ItemInfo = item.get();
    }
    std::string text = e.Text;
    item->Inserting(data, text, false);
    TCustomDVItemInfo* raw = item.get();
    e.Item = std::move(item);
    raw->Inserted(data, index);
    if (auto* seq = dynamic_cast<TDVSeqItemInfo*>(raw)) data->RegisterSeqItem(index, seq);
}

void TDVRTFReaderProperties::DoNewSeq(TDVRTFPosition position, const std::string& name, TDVRTFSeqType type,
                                      bool reset, int startFrom) {
    std::string seqName = name;
    // The names the notes number themselves with are kept for them.
    if (SameSeqName(seqName, "@footnote@") || SameSeqName(seqName, "@endnote@")) seqName.insert(0, "_");
    // Sequence types past the last one known here are treated as upper roman.
    const auto numbering = static_cast<TDVSeqType>(std::min<int>(type, static_cast<int>(TDVSeqType::dvseqUpperRoman)));
    auto item = std::make_unique<TDVSeqItemInfo>(target_, std::move(seqName), numbering,
                                                 GetCurrentTextStyleNo(UnicodeMode == dvruOnlyUnicode, false),
                                                 startFrom, reset);
    item->ParaNo = GetItemParaNo(position);
    InsertItem("", std::move(item), position);
}

// Does not return the item: InsertItem records its place in pendingRefData_ and pendingRefIndex_,
// where DoNote looks for it.
void TDVRTFReaderProperties::InsertNoteReference(TDVRTFPosition position) {
    auto ref = std::make_unique<TDVNoteReferenceItemInfo>(
        target_, GetCurrentTextStyleNo(UnicodeMode == dvruOnlyUnicode, false));
    ref->ParaNo = GetItemParaNo(position);
    InsertItem("", std::move(ref), position);
}

// Follows a note through its events. The character event places a reference, the start event
// replaces it by a footnote and makes the footnote's document the target, the endnote event
// changes the footnote into an endnote, and the end event returns to the outer document. Nested
// notes are kept on the notes_ stack, with the innermost at the back.
void TDVRTFReaderProperties::DoNote(TDVRTFNoteEventType what, TDVRTFPosition position) {
    switch (what) {
    case rtf_ne_Character: InsertNoteReference(position); break;
    case rtf_ne_Start: {
        // A note can start without a reference directly before it in the same target; one is then
        // made at this point.
        if (pendingRefData_ != target_ || ItemOf(target_, pendingRefIndex_, dvsNoteReference) == nullptr)
            InsertNoteReference(position);
        TCustomDVItemInfo* ref = ItemOf(target_, pendingRefIndex_, dvsNoteReference);
        if (pendingRefData_ != target_ || ref == nullptr) return;  // refused
        auto note = std::make_unique<TDVFootnoteItemInfo>(target_, ref->GetAssociatedTextStyleNo(), 0, false);
        note->ParaNo = ref->ParaNo;
        note->ItemOptions = ref->ItemOptions;
        // The note item owns this document, and moving the item into the list does not move the
        // document, so the pointer stays valid.
        TDVNoteData* doc = note->Document.get();
        const int index = pendingRefIndex_;
        ReplaceItem(target_, index, std::move(note));
        // Records the outer target, so it must come before SetTarget changes it.
        notes_.push_back(NoteRecord{target_, index, doc});
        pendingRefData_ = nullptr;
        pendingRefIndex_ = -1;
        SetTarget(doc);
        break;
    }
    case rtf_ne_EndNote: {
        // Has an effect only while the note's own document is the target, not inside a table cell
        // of the note.
        if (notes_.empty() || notes_.back().Document != target_) return;
        NoteRecord& rec = notes_.back();
        auto* foot = dynamic_cast<TDVFootnoteItemInfo*>(ItemOf(rec.Outer, rec.Index, dvsFootnote));
        if (foot == nullptr || foot->Document.get() != rec.Document) return;
        auto note = std::make_unique<TDVEndnoteItemInfo>(rec.Outer, foot->TextStyleNo, foot->StartFrom, foot->Reset);
        note->ParaNo = foot->ParaNo;
        note->ItemOptions = foot->ItemOptions;
        // The endnote takes the document over: it stays the target.
        note->Document = std::move(foot->Document);
        // ReplaceItem destroys the footnote, so the document must refer to its new owner before
        // that.
        note->Document->SetOwnerItem(note.get());
        ReplaceItem(rec.Outer, rec.Index, std::move(note));
        pendingRefData_ = nullptr;
        pendingRefIndex_ = -1;
        break;
    }
    case rtf_ne_End: {
        pendingRefData_ = nullptr;
        pendingRefIndex_ = -1;
        if (notes_.empty()) return;
        // Copied, because the entry is removed from the stack before its outer target is used.
        const NoteRecord rec = notes_.back();
        // Tables opened inside the note end with it.
        for (int guard = 0; target_ != rec.Document && tables_ && tables_->OwnsTarget(target_) && guard < 1 << 20;
             ++guard) {
            TCustomDVData* before = target_;
            bool processed = false;
            tables_->TableEvent(*this, dvf_tbl_TableForcedEnd, processed);
            // Stops when the builder did not handle the event or the target stayed the same;
            // another round would change nothing.
            if (!processed || target_ == before) break;
        }
        notes_.pop_back();
        SetTarget(rec.Outer);
        break;
    }
    }
}

// ---------------------------------------------------------------------------
// Bookmarks, page breaks, headers and footers

void TDVRTFReaderProperties::DoBookmarkStart(const std::string& name) {
    // Just remembered here; InsertItem attaches the name to the next item. Another bookmark before
    // that item replaces the name.
    pendingBookmark_ = name;
}

void TDVRTFReaderProperties::DoRequiredPageBreak() {
    // The target is kept with the request, so that a break asked for in one document is not
    // applied in another.
    pageBreakPending_ = true;
    pageBreakData_ = target_;
}

bool TDVRTFReaderProperties::TakePageBreak(const TCustomDVData* data) {
    // Hands the break over once: a request for this data is cleared and reported, while one for
    // other data stays pending.
    if (!pageBreakPending_ || pageBreakData_ != data) return false;
    pageBreakPending_ = false;
    pageBreakData_ = nullptr;
    return true;
}

// Requests a break for the given data instead of the current target and replaces a request already
// pending.
void TDVRTFReaderProperties::SetPageBreak(TCustomDVData* data) {
    pageBreakPending_ = true;
    pageBreakData_ = data;
}

void TDVRTFReaderProperties::DoHeaderFooter(TDVRTFHeaderFooterType hfType, bool starting, bool& supported) {
    supported = false;
    if (starting) {
        // Only from the main text: a header inside a note, a cell or another
        // header is left out, and the text around it stays where it is.
        if (target_ != mainData_ || hfMode_ != rtf_hf_MainText || !notes_.empty()) return;
        TCustomDVData* data = hfType == rtf_hf_Header ? HeaderData : hfType == rtf_hf_Footer ? FooterData : nullptr;
        if (data == nullptr) return;
        // Cleared for each header or footer accepted, so if the input has several of one type, the
        // last one stays.
        data->Clear();
        hfMode_ = hfType;
        SetTarget(data);
        supported = true;
    } else if (hfMode_ != rtf_hf_MainText && hfType == hfMode_) {
        hfMode_ = rtf_hf_MainText;
        SetTarget(mainData_);
    }
}

void TDVRTFReaderProperties::DoEndParsing() {
    // Inserting into an existing document must not change its page setup.
    if (!ReadDocParameters || insertMode_) return;
    TDVDocParameters* dp = mainData_->GetDocParameters();
    if (dp == nullptr) return;
    const TDVRTFDocProperties& d = reader_->RTFState.DocProps;
    const int64_t w = d.PaperWidth, h = d.PaperHeight;
    // Without a usable paper size, both the page size and the margins of the document stay as they
    // are.
    if (w > 0 && h > 0) {
        dp->PageWidth = dp->TwipsToUnits(static_cast<int32_t>(w));
        dp->PageHeight = dp->TwipsToUnits(static_cast<int32_t>(h));
        // The margins are taken all together or not at all, and must leave room on the page: on a
        // width of 12240, 1800 + 1800 fits, but 7000 + 6000 does not. The sums are made in 64 bits
        // so that huge values cannot wrap.
        const bool marginsOk = d.LeftMargin >= 0 && d.RightMargin >= 0 && d.TopMargin >= 0 && d.BottomMargin >= 0 &&
                               int64_t{d.LeftMargin} + d.RightMargin < w && int64_t{d.TopMargin} + d.BottomMargin < h;
        if (marginsOk) {
            dp->LeftMargin = dp->TwipsToUnits(d.LeftMargin);
            dp->RightMargin = dp->TwipsToUnits(d.RightMargin);
            dp->TopMargin = dp->TwipsToUnits(d.TopMargin);
            dp->BottomMargin = dp->TwipsToUnits(d.BottomMargin);
        }
    }
    dp->Orientation = d.Landscape ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    // A zoom outside 10 to 500 percent is ignored and the document keeps its own.
    if (d.ViewScale >= 10 && d.ViewScale <= 500) dp->ZoomPercent = d.ViewScale;
    dp->ZoomMode = d.ViewZoomKind == 1   ? TDVZoomMode::dvzmFullPage
                   : d.ViewZoomKind == 2 ? TDVZoomMode::dvzmPageWidth
                                         : TDVZoomMode::dvzmCustom;
    dp->MirrorMargins = d.MirrorMargins;
    const TDVRTFSectionProperties& sp = reader_->RTFState.SectProps;
    if (sp.HeaderY > 0) dp->HeaderY = dp->TwipsToUnits(sp.HeaderY);
    if (sp.FooterY > 0) dp->FooterY = dp->TwipsToUnits(sp.FooterY);
}

void TDVRTFReaderProperties::DoProgress(TDVRTFProgressStage stage, uint8_t percent) {
    // The ending stage reports 100 whatever percentage came with it.
    mainData_->DoProgress(stage == dvprtfprEnding ? 100 : percent);
}

void TDVRTFReaderProperties::DoTable(TDVRTFTableEventKind kind, bool& processed) {
    if (!tables_) return;
    // Inside a note only tables opened in the note are continued or ended.
    if (kind != dvf_tbl_TableStart && !notes_.empty() && target_ == notes_.back().Document) return;
    tables_->TableEvent(*this, kind, processed);
}

// ---------------------------------------------------------------------------
// Hyperlinks

bool TDVRTFReaderProperties::ParseHyperlinkField(const std::string& instruction, std::string& target,
                                                 std::string& hint) const {
    // Splits a HYPERLINK instruction into target and hint, and returns false for other fields. A
    // first argument of a%20b.htm with the \l value top becomes a%20b.htm#top, is decoded to a
    // b.htm#top, and is then joined with BasePath if BasePathLinks is set.
    size_t b = instruction.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return false;
    size_t e = instruction.find_last_not_of(" \t\r\n");
    std::string s = instruction.substr(b, e - b + 1);
    if (!s.empty() && s[0] == '\\') s.erase(0, 1);
    static const std::string kw = "HYPERLINK";
    if (s.size() < kw.size()) return false;
    for (size_t i = 0; i < kw.size(); ++i)
        if (std::toupper(static_cast<unsigned char>(s[i])) != kw[i]) return false;
    const std::string rest = s.substr(kw.size());
    target = GetFieldArgument(rest, 0);
    // Backslashes in the argument are doubled as escapes; each pair becomes one.
    ReplaceAll(target, "\\\\", "\\");
    hint.clear();
    std::string location;
    // Finds the \o hint and the \l location, each needing a space after its letter. After a value,
    // i jumps to its end, so a backslash inside a quoted hint is not taken for another switch. A
    // value without a closing quote runs to the end of the text.
    for (size_t i = 0; i + 2 < rest.size(); ++i) {
        if (rest[i] != '\\' || (rest[i + 1] != 'o' && rest[i + 1] != 'l') || rest[i + 2] != ' ') continue;
        const char sw = rest[i + 1];
        size_t k = i + 3;
        std::string value;
        if (k < rest.size() && rest[k] == '"') {
            const size_t q = rest.find('"', k + 1);
            value = rest.substr(k + 1, q == std::string::npos ? std::string::npos : q - k - 1);
            i = q == std::string::npos ? rest.size() : q;
        } else {
            const size_t sp = rest.find(' ', k);
            value = rest.substr(k, sp == std::string::npos ? std::string::npos : sp - k);
            i = sp == std::string::npos ? rest.size() : sp;
        }
        if (sw == 'o') hint = value;
        else location = value;
    }
    // A switch value read as the first argument is no target.
    if (!location.empty() && target == location) target.clear();
    if (!hint.empty() && target == hint) target.clear();
    // For a link within the document the target is empty at this point, and the result is just the
    // location with one leading #.
    if (!location.empty()) target += (location[0] == '#' ? "" : "#") + location;
    // Percent escapes; line breaks and NUL stay encoded.
    std::string decoded;
    decoded.reserve(target.size());
    for (size_t i = 0; i < target.size(); ++i) {
        // Needs two hex digits after the sign, so %41 becomes A, while an incomplete escape such
        // as %4 at the end is copied as it stands.
        if (target[i] == '%' && i + 2 < target.size() + 0 && HexDigitValue(target[i + 1]) >= 0 &&
            HexDigitValue(target[i + 2]) >= 0) {
            const int v = HexDigitValue(target[i + 1]) * 16 + HexDigitValue(target[i + 2]);
            if (v != 0 && v != 10 && v != 13) {
                decoded += static_cast<char>(v);
                i += 2;
                continue;
            }
        }
        decoded += target[i];
    }
    target = std::move(decoded);
    if (BasePathLinks) target = MakeAbsoluteLink(target);
    return true;
}

// Leaves alone whatever does not depend on BasePath: an anchor, a URL, a path with two leading
// slashes or a drive letter. Other links are put behind BasePath as it is, with no separator
// added: docs/ and a.htm give docs/a.htm, but docs and a.htm give docsa.htm.
std::string TDVRTFReaderProperties::MakeAbsoluteLink(const std::string& link) const {
    if (BasePath.empty() || link.empty() || link[0] == '#') return link;
    if (link.size() >= 2 && link[0] == link[1] && (link[0] == '/' || link[0] == '\\')) return link;
    if (IsUrl(link) || (link.size() >= 2 && link[1] == ':')) return link;
    if (link[0] == '/' || link[0] == '\\') {
        const size_t scheme = BasePath.find("://");
        // Without a scheme there is no host to keep: the link stays.
        if (scheme == std::string::npos) return link;
        // A link from the root replaces everything after the host. The search starts past the
        // three characters of the scheme mark; if nothing follows the host, the position is npos
        // and the whole BasePath is kept.
        const size_t hostEnd = BasePath.find_first_of("/\\?", scheme + 3);
        return BasePath.substr(0, hostEnd) + link;
    }
    return BasePath + link;
}

// ---------------------------------------------------------------------------
// Published properties

namespace {
using T = TDVRTFReaderProperties;

// The member is a template argument, so the lambdas need no capture to reach it.
template <bool T::*F>
void AddBool(platform::TPropClassOf<T>& c, const char* name, bool def) {
    c.Boolean(name, [](const T& o) { return o.*F; }, [](T& o, bool v) { o.*F = v; }, def);
}

// Describes the published options with their names, access functions and defaults. The names of an
// enumeration must follow the order of its values, because the index is cast directly. Setters
// ignore numbers out of range and keep the old value.
platform::TPropClassOf<T> MakeClass() {
    platform::TPropClassOf<T> c("TDVRTFReaderProperties");
    c.Enum("UnicodeMode", {"dvruMixed", "dvruNoUnicode", "dvruOnlyUnicode"},
           [](const T& o) { return static_cast<int>(o.UnicodeMode); },
           [](T& o, int64_t v) { if (v >= 0 && v <= 2) o.UnicodeMode = static_cast<TDVReaderUnicode>(v); },
           static_cast<int64_t>(dvruNoUnicode));
    c.Enum("TextStyleMode", {"dvrsUseSpecified", "dvrsUseClosest", "dvrsAddIfNeeded"},
           [](const T& o) { return static_cast<int>(o.TextStyleMode); },
           [](T& o, int64_t v) { if (v >= 0 && v <= 2) o.TextStyleMode = static_cast<TDVReaderStyleMode>(v); },
           static_cast<int64_t>(dvrsUseClosest));
    c.Enum("ParaStyleMode", {"dvrsUseSpecified", "dvrsUseClosest", "dvrsAddIfNeeded"},
           [](const T& o) { return static_cast<int>(o.ParaStyleMode); },
           [](T& o, int64_t v) { if (v >= 0 && v <= 2) o.ParaStyleMode = static_cast<TDVReaderStyleMode>(v); },
           static_cast<int64_t>(dvrsUseClosest));
    AddBool<&T::IgnorePictures>(c, "IgnorePictures", false);
    AddBool<&T::IgnoreNotes>(c, "IgnoreNotes", false);
    AddBool<&T::IgnoreSequences>(c, "IgnoreSequences", false);
    AddBool<&T::IgnoreTables>(c, "IgnoreTables", false);
    AddBool<&T::IgnoreBookmarks>(c, "IgnoreBookmarks", false);
    AddBool<&T::UseHypertextStyles>(c, "UseHypertextStyles", false);
    // The range is checked before the 64-bit value is narrowed, so a large number cannot turn into
    // a wrong style number.
    c.Integer("TextStyleNo", [](const T& o) { return o.TextStyleNo(); },
              [](T& o, int64_t v) { if (v >= 0 && v <= INT32_MAX) o.SetTextStyleNo(static_cast<int32_t>(v)); }, 0);
    c.Integer("ParaStyleNo", [](const T& o) { return o.ParaStyleNo(); },
              [](T& o, int64_t v) { if (v >= 0 && v <= INT32_MAX) o.SetParaStyleNo(static_cast<int32_t>(v)); }, 0);
    AddBool<&T::SkipHiddenText>(c, "SkipHiddenText", true);
    AddBool<&T::AutoHideTableGridLines>(c, "AutoHideTableGridLines", false);
    AddBool<&T::LineBreaksAsParagraphs>(c, "LineBreaksAsParagraphs", false);
    AddBool<&T::ReadDocParameters>(c, "ReadDocParameters", false);
    AddBool<&T::UseSingleCellPadding>(c, "UseSingleCellPadding", false);
    AddBool<&T::ExtractMetafileBitmaps>(c, "ExtractMetafileBitmaps", true);
    c.Enum("ConvertHighlight", {"rtfhlIgnore", "rtfhlFixedColors", "rtfhlColorTable"},
           [](const T& o) { return static_cast<int>(o.ConvertHighlight); },
           [](T& o, int64_t v) { if (v >= 0 && v <= 2) o.ConvertHighlight = static_cast<TDVRTFHighlight>(v); },
           static_cast<int64_t>(rtfhlColorTable));
    AddBool<&T::StoreImagesFileNames>(c, "StoreImagesFileNames", false);
    AddBool<&T::BasePathLinks>(c, "BasePathLinks", true);
    return c;
}
}  // namespace

const platform::TPropClass& TDVRTFReaderProperties::Class() {
    // Built on the first call and shared by all instances from then on.
    static const platform::TPropClassOf<T> cls = MakeClass();
    return cls;
}

const platform::TPropClass& TDVRTFReaderProperties::PropClass() const { return Class(); }

}  // namespace richtext
