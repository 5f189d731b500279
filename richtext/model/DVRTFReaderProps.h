// RTF import into a document: the options of the import, and the builder
// that turns the RTF reader's events into items of a document (text, tabs,
// line breaks, pictures, list markers, checkpoints, page breaks) and into the
// text, paragraph and list styles those items use. Tables are built by a
// table layer that registers itself through TDVRTFTableBuilder; until one
// is registered, cell text flows as paragraphs.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"
#include "platform/rtl/PropStream.h"
#include "richtext/model/DVRTF.h"

namespace richtext {

class TCustomDVData;
class TCustomDVItemInfo;
class TCustomDVInfo;
class TDVStyle;
class TFontInfo;
class TParaInfo;
class TDVListInfo;
class TDVRTFReaderProperties;

enum TDVReaderUnicode : uint8_t { dvruMixed, dvruNoUnicode, dvruOnlyUnicode };
enum TDVReaderStyleMode : uint8_t { dvrsUseSpecified, dvrsUseClosest, dvrsAddIfNeeded };
enum TDVRTFHighlight : uint8_t { rtfhlIgnore, rtfhlFixedColors, rtfhlColorTable };

// Styles one read adds at most; beyond, text takes style 0 and paragraphs
// lose their list markers. The text itself is always kept.
inline constexpr int kRTFImportMaxNewTextStyles = 10000;
inline constexpr int kRTFImportMaxNewParaStyles = 10000;
inline constexpr int kRTFImportMaxNewListStyles = 1000;

// The table layer's side of the import. One builder is made per read; the
// import hands it every table event (unless IgnoreTables), tells it when an
// item goes into a document it owns, asks whether it is unpacking a table
// (no list markers then) and lets it close what is still open at the end.
class TDVRTFTableBuilder {
public:
    virtual ~TDVRTFTableBuilder() = default;
    // A table event of the reader; the builder moves the import's target
    // with SetTarget. processed false tells the reader the event was refused.
    virtual void TableEvent(TDVRTFReaderProperties& props, TDVRTFTableEventKind kind, bool& processed) = 0;
    // Whether data is one of the builder's cells.
    virtual bool OwnsTarget(const TCustomDVData* data) const = 0;
    // An item was added to data (a document the builder owns) at itemNo.
    virtual void ItemInserted(TCustomDVData* data, int itemNo) = 0;
    virtual bool UnpackingTable() const { return false; }
    // Closes the tables still open; the target goes back to where they began.
    virtual void Finish(TDVRTFReaderProperties& props) = 0;
};
using TDVRTFTableBuilderFactory = std::function<std::unique_ptr<TDVRTFTableBuilder>()>;
// The table layer registers its builder at start; an empty factory removes it.
void RegisterRTFTableBuilder(TDVRTFTableBuilderFactory factory);
bool HasRTFTableBuilder();

// A style filter: false refuses the style (text or paragraph) for imported text.
using TDVRTFStyleFilter = std::function<bool(const TCustomDVInfo& style)>;
// Makes a picture item itself: the item (nullptr: nothing inserted) and
// whether the graphic may be freed.
using TDVRTFCreatePictureEvent =
    std::function<std::unique_ptr<TCustomDVItemInfo>(TDVRTFReaderProperties& sender, TDVRTFPicture* picture,
                                                     std::unique_ptr<platform::TGraphic>& graphic,
                                                     TDVRTFPosition position, bool hyperlink)>;

class TDVRTFReaderProperties : public platform::TPropObject {
public:
    TDVRTFReaderProperties();
    ~TDVRTFReaderProperties() override;
    TDVRTFReaderProperties(const TDVRTFReaderProperties&) = delete;
    TDVRTFReaderProperties& operator=(const TDVRTFReaderProperties&) = delete;

    // Published
    TDVReaderUnicode UnicodeMode = dvruNoUnicode;
    TDVReaderStyleMode TextStyleMode = dvrsUseClosest;
    TDVReaderStyleMode ParaStyleMode = dvrsUseClosest;
    bool IgnorePictures = false;
    bool IgnoreNotes = false;
    bool IgnoreSequences = false;
    bool IgnoreTables = false;
    bool IgnoreBookmarks = false;
    bool UseHypertextStyles = false;
    bool SkipHiddenText = true;
    bool AutoHideTableGridLines = false;
    bool LineBreaksAsParagraphs = false;
    bool ReadDocParameters = false;
    bool UseSingleCellPadding = false;
    bool ExtractMetafileBitmaps = true;
    TDVRTFHighlight ConvertHighlight = rtfhlColorTable;
    bool StoreImagesFileNames = false;
    bool BasePathLinks = true;
    int32_t TextStyleNo() const { return textStyleNo_; }
    int32_t ParaStyleNo() const { return paraStyleNo_; }
    // Raise EDocViewError "Value must not be negative" (the old value stays).
    void SetTextStyleNo(int32_t value);
    void SetParaStyleNo(int32_t value);

    // Not published
    std::string BasePath;
    TDVRTFCreatePictureEvent OnCreatePicture;
    TDVRTFStyleFilter StyleFilter;
    TCustomDVData* HeaderData = nullptr;
    TCustomDVData* FooterData = nullptr;
    bool InsertMarkers = true;

    // Every published property and BasePath.
    void Assign(const TDVRTFReaderProperties& source);

    // Appends the RTF of stream to data; the reader's result code, or
    // rtf_err_InsertRefused when data refused the first item.
    uint8_t ReadFromStream(platform::TStream& stream, TCustomDVData* data);
    // Inserts at index; index returns the first inserted item (-1: none).
    uint8_t InsertFromStream(platform::TStream& stream, TCustomDVData* data, int& index);

    // --- What a table builder uses during a read ---
    TDVRTFReader* Reader() const { return reader_; }
    TCustomDVData* MainData() const { return mainData_; }
    TCustomDVData* Target() const { return target_; }
    void SetTarget(TCustomDVData* data);
    // The paragraph position of item position in the current target.
    int32_t GetItemParaNo(TDVRTFPosition position);
    // Inserts into the current target; false when the main data refused.
    void InsertItem(const std::string& text, std::unique_ptr<TCustomDVItemInfo> item, TDVRTFPosition position);
    // A page break waiting for the next item of data: taken (answers whether
    // there was one) or put back for another document.
    bool TakePageBreak(const TCustomDVData* data);
    void SetPageBreak(TCustomDVData* data);
    // Updates the list level of the last list marker from the current
    // paragraph, as at a paragraph's end.
    void UpdateMarker() { DoUpdateMarker(); }

    // --- Style choice (public for the table layer and tests) ---
    int32_t GetCurrentTextStyleNo(bool unicode, bool protectStyle);
    int32_t GetCurrentParaStyleNo();
    // The paragraph style of tables and of the blank cells that fill their
    // rows: paragraph style 0 without indents, found or added once per read
    // (the closest one in dvrsUseClosest, ParaStyleNo in dvrsUseSpecified).
    int32_t GetTableParaStyleNo();
    // Styles added by the current (or last) read.
    int AddedTextStyles() const { return addedText_; }
    int AddedParaStyles() const { return addedPara_; }
    int AddedListStyles() const { return addedList_; }

    // A hyperlink field instruction: target, hint; false when it is none.
    bool ParseHyperlinkField(const std::string& instruction, std::string& target, std::string& hint) const;
    std::string MakeAbsoluteLink(const std::string& link) const;

    const platform::TPropClass& PropClass() const override;
    static const platform::TPropClass& Class();

protected:
    // Keyword hook of the reader: does nothing here.
    virtual void TranslateKeyword(TDVRTFReader& reader, const std::string& keyword, int param, bool fParam,
                                  std::string& text, bool& doDefault);

private:
    struct TextDesc;
    struct ParaDesc;
    struct MainPending;
    class Session;

    uint8_t Read(platform::TStream& stream, TCustomDVData* data, bool insertMode, int index, int& firstIndex);
    void PrepareReader(TDVRTFReader& reader);
    void FinishReading();

    // Handlers
    void DoNewText(const std::string& text, TDVRTFPosition position);
    void DoNewUnicodeText(const std::u16string& text, TDVRTFPosition position);
    void DoNewPicture(TDVRTFPicture* picture, std::unique_ptr<platform::TGraphic>& graphic, TDVRTFPosition position,
                      const std::string& fileName, bool& inserted);
    void DoImportPicture(const std::string& location, std::unique_ptr<platform::TGraphic>& graphic, bool& invalid);
    // SEQ fields become sequence items; a note's body goes into the note's own
    // document, which is the target while the note lasts.
    void DoNewSeq(TDVRTFPosition position, const std::string& name, TDVRTFSeqType type, bool reset, int startFrom);
    void DoNote(TDVRTFNoteEventType what, TDVRTFPosition position);
    void DoBookmarkStart(const std::string& name);
    void DoRequiredPageBreak();
    void DoHeaderFooter(TDVRTFHeaderFooterType hfType, bool starting, bool& supported);
    void DoEndParsing();
    void DoUpdateMarker();
    void DoProgress(TDVRTFProgressStage stage, uint8_t percent);
    void DoTable(TDVRTFTableEventKind kind, bool& processed);

    void InsertText(std::string text, bool unicodeText, TDVRTFPosition position);
    TDVRTFPosition Pos(TDVRTFPosition p) const {
        return LineBreaksAsParagraphs && p == rtf_ts_NewLine ? rtf_ts_NewPara : p;
    }
    // The item at index of data when it is still of styleNo (main data:
    // entries still waiting to go in count).
    TCustomDVItemInfo* ItemOf(TCustomDVData* data, int index, int32_t styleNo) const;
    // Puts item in place of the one at index of data; a sequence item that
    // leaves is taken out of the sequence list first.
    void ReplaceItem(TCustomDVData* data, int index, std::unique_ptr<TCustomDVItemInfo> item);
    void InsertNoteReference(TDVRTFPosition position);
    // Items of the target: the main data's entries still waiting to go in count.
    int TargetCount() const;
    TCustomDVItemInfo* TargetItem(int index) const;
    void InsertMarker(TDVRTFPosition position);
    void FlushMain();
    bool CurrentHyperlink(std::string& target, std::string& hint);

    // Styles
    void BuildTextDesc(bool unicode, bool protectStyle, TextDesc& d) const;
    int FindTextStyle(const TextDesc& d);
    int FindClosestTextStyle(const TextDesc& d);
    int AddTextStyle(const TextDesc& d);
    void BuildParaDesc(ParaDesc& d) const;
    int FindParaStyle(const ParaDesc& d);
    int FindClosestParaStyle(const ParaDesc& d);
    void ParaDescOf(const TParaInfo& s, bool compareTabs, ParaDesc& d) const;
    int AddParaStyle(const ParaDesc& d);
    bool Usable(const TCustomDVInfo& style) const { return !StyleFilter || StyleFilter(style); }
    void NotifyAddStyle(TCustomDVInfo& style);
    TDVStyle* Style() const { return style_; }
    int Px(int64_t twips) const;

    // Lists
    int ListStyleForOverride(int overrideIndex);
    void MakeOverrideStyles();
    int FindListStyle(const TDVRTFList97& list, const std::vector<int>& taken);
    int AddListStyle(const TDVRTFList97& list);
    int OldStyleListNo(const TDVRTFMarkerProperties& marker);

    int32_t textStyleNo_ = 0, paraStyleNo_ = 0;

    // Working state of one read
    TDVRTFReader* reader_ = nullptr;
    TCustomDVData* mainData_ = nullptr;
    TCustomDVData* target_ = nullptr;
    TDVStyle* style_ = nullptr;
    bool insertMode_ = false;
    int insIndex_ = 0;        // where the main data's next item goes
    int firstInserted_ = -1;  // main-data index of the first item inserted
    int insertedCount_ = 0;
    bool refused_ = false;
    double pixelsPerTwip_ = 96.0 / 1440;
    std::string pendingBookmark_;
    TCustomDVData* pageBreakData_ = nullptr;
    bool pageBreakPending_ = false;
    int tableParaStyle_ = -1;  // found or added by this read
    TDVRTFHeaderFooterType hfMode_ = rtf_hf_MainText;
    // Open notes, innermost last: where the note item is and the document
    // that was the target before it.
    struct NoteRecord {
        TCustomDVData* Outer = nullptr;
        int Index = -1;
        TCustomDVData* Document = nullptr;
    };
    std::vector<NoteRecord> notes_;
    // The last note reference inserted: in which document, at which index.
    TCustomDVData* pendingRefData_ = nullptr;
    int pendingRefIndex_ = -1;
    // The last list marker inserted: in which document, at which index.
    TCustomDVData* lastMarkerData_ = nullptr;
    int lastMarkerIndex_ = -1;
    bool lastMarkerFromTable_ = false;
    std::vector<int> lastMarkerLevelsSet_;  // list levels whose indents a paragraph set
    std::vector<std::string> listKeys_;
    // RTF override index -> list style (-2 not made yet, -1 none).
    std::vector<int> overrideMap_;
    bool overridesMade_ = false;
    std::array<int, 11> oldStyleMap_{};
    int firstCreatedList_ = -1;
    int addedText_ = 0, addedPara_ = 0, addedList_ = 0;
    std::unique_ptr<MainPending> pending_;
    std::unique_ptr<TDVRTFTableBuilder> tables_;

    // Look-up indexes of one read: description key -> first style.
    std::unordered_map<std::string, int> textIndex_, paraIndex_, closestText_, closestPara_;
    int textIndexed_ = 0, paraIndexed_ = 0;
    std::string linkInstruction_;
    bool linkIs_ = false;
    std::string linkTarget_, linkHint_;
};

}  // namespace richtext
