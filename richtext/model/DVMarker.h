// List markers: the item that starts a paragraph of a list, showing its
// level's bullet, picture or number; the document's marker list in document
// order with the numbering that runs over it, and its binary form.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "richtext/model/DVItem.h"
#include "richtext/model/DVStyle.h"

namespace richtext {

class TDVMarkerList;

// Turns list styles off for markers (no level) and for the writers.
extern bool DVListStylesOff;

// The level of a list with the level bounded to the list's last level;
// nullptr for a list number outside the list styles, a negative level, or a
// list without levels.
TDVListLevel* GetListLevel(TDVStyle& style, int32_t listNo, int32_t level);

// The text of a list format string: "%s" takes the argument after the one
// the previous placeholder took, "%n:s" argument n, "%%" a percent sign; an
// index past the arguments gives an empty text; anything else is copied as
// it stands.
std::string FormatListString(std::string_view format, const std::vector<std::string>& args);
// The counter as a number of the level's type ("" for types without numbers).
std::string MarkerNumberText(int32_t value, TDVListType type);
// The Unicode value written in HTML for a character of the Wingdings font.
int WingdingsCharToUnicode(uint8_t code);
// HTML save option: list paragraphs as paragraphs with their marker as text.
inline constexpr uint16_t dvsoHtmlListsAsParagraphs = 1 << 9;

// The RTF words of a level's marker font, through the tables of the save
// context: "\f" (when the font is in the font table), "\b", "\i", "\ul",
// "\strike", "\fs" (half-points, clamped), "\lang" (a charset other than
// the default and text style 0's, with a language), "\cf" (unless the
// default colour).
std::string RTFListLevelFontCodes(const TDVListLevel& lvl, const TDVRTFSaveInfo& info, int charsetOfStyle0);
// The level a marker writes as "\ilvl" and in its list override: its level
// as the list bounds it, and at most 8.
int RTFListLevelIndex(const TDVListLevel& lvl);

// A Symbol-font bullet as plain text ("*", "<=>", ...); the text itself otherwise.
std::string SymbolBulletToPlain(std::string_view text);

class TDVMarkerItemInfo : public TDVRectItemInfo {
public:
    explicit TDVMarkerItemInfo(TDVDocumentHooks* data = nullptr);
    TDVMarkerItemInfo(TDVDocumentHooks* data, int32_t listNo, int32_t level, int32_t startFrom, bool reset);
    ~TDVMarkerItemInfo() override;
    DV_ITEM_CLASS(TDVMarkerItemInfo)

    int32_t MeasuredWidth = 0;
    int32_t MeasuredHeight = 0;
    int32_t MeasuredDescent = 0;
    int32_t MeasuredOverhang = 0;
    int32_t IndexInList = -1;
    int32_t ListNo = -1;
    int32_t Level = 0;
    int32_t Counter = 1;
    bool Reset = false;
    int32_t StartFrom = 1;
    std::string DisplayString;
    bool NoHTMLImageSize = false;

    // The level for ListNo and Level; nullptr when there is none.
    TDVListLevel* GetLevelInfo(TDVStyle& style) const;
    bool HasLevel(TDVStyle& style) const { return GetLevelInfo(style) != nullptr; }
    // The index in list (-1 for no list), searched when the remembered one is stale.
    int GetIndexInList(TDVMarkerList* list);
    // The marker list holding this marker (nullptr: none). A marker is in at
    // most one list and leaves it when destroyed.
    TDVMarkerList* RegisteredList() const { return list_; }
    // Recomputes DisplayString from the counters of this marker and its parents.
    void CalcDisplayString(TDVStyle& style, TDVMarkerList& list, int index);

    void CopyItemFields(const TCustomDVItemInfo& source) override;
    bool GetBoolProperty(int code) const override;
    bool GetStyledBoolProperty(int code, TDVStyle& style) const override;
    int GetImageWidth(TDVStyle& style) const override;
    int GetImageHeight(TDVStyle& style) const override;
    int GetWidth(TDVStyle&) const override { return MeasuredWidth; }
    int GetHeight(TDVStyle&) const override { return MeasuredHeight; }
    int GetBorderExtra() const override { return MeasuredOverhang; }
    int GetMinWidth(const TDVResolutionInfo* r, TCanvas* canvas, TDVDocumentHooks* data) override;
    bool MinWidthMeasures() const override { return true; }
    void AdjustToDocWidth(TCanvas& canvas, TDVStyle& style, int docWidth, const TDVResolutionInfo* r,
                          TDVDrawLineInfo* printDrawItem, bool force, bool printing, int& descent,
                          int& height) override;
    void MovingToUndoList(int itemNo, TDVDocumentHooks* data) override;
    void MovingFromUndoList(int itemNo, TDVDocumentHooks* data) override;
    // Entering a document (added, inserted or handed over): it becomes the
    // marker's own document.
    void Inserting(TDVDocumentHooks* data, std::string& text, bool safe) override;
    void MarkUsedStyles(TDVUsedStyles& used) override;
    void RenumberStyles(TDVUsedStyles& used) override;
    bool WriteIntAttribute(int number, int32_t value) override;
    bool ReadIntAttribute(int number, int32_t& value) const override;
    int GetDVFExtraPropertyCount() const override;
    void SaveDVFExtraProperties(TStream& stream) const override;
    // "list Level StartFrom Reset": the list as its number, or its quoted
    // name when the document saves style names.
    std::string GetDVFHeaderTail(TDVDocumentHooks* data) const override;
    // A list name no list style has gives list 0.
    bool ReadDVFHeaderTail(std::string_view rest, TDVDocumentHooks* data) override;
    void Paint(int x, int y, TCanvas& canvas, uint32_t state, TDVStyle& style,
               const TDVDrawLineInfo* drawItem) override;
    bool PrintToBitmap(platform::TBitmap& bitmap, bool preview, TDVDocumentHooks* data,
                       const TDVDrawLineInfo* drawItem, int part, TDVColorMode colorMode) override;
    void Print(TCanvas& canvas, int x, int y, int x2, bool preview, bool correction, const TDVResolutionInfo& r,
               TDVStyle& style, const TDVDrawLineInfo* drawItem, TDVColorMode colorMode,
               TDVDocumentHooks* data) override;
    void GetPlainText(std::string& text, TDVDocumentHooks* data, int itemNo, int lineWidthChars,
                      bool unicode) const override;
    // True when this marker restarts numbering and so needs a list override
    // of its own in RTF.
    bool NeedsListOverride(TDVStyle& style) const;
    // A restart asks the tables for a list override of its own.
    void FillRTFTables(TDVRTFSaveInfo& info, TDVDocumentHooks* data) override;
    // Picture levels as a picture, image-list levels as the picture of their
    // image; other levels through WriteRTFListText with the level font's
    // words and the override number from the writer's tables (nothing when
    // the tables hold no overrides for the list).
    void WriteRTF(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                  TDVRTFSaveInfo& info) override;
    // "{\listtext\pard\plain<fontCodes> <text>\tab}\ls<overrideNo>\ilvl<level> "
    // with the level as RTFListLevelIndex gives it.
    void WriteRTFListText(TStream& stream, TDVStyle& style, const std::string& fontCodes, int overrideNo,
                          uint32_t rtfOptions) const;
    // HTML lists: closes the levels of this marker's list from `from` down to
    // to + 1 (innermost first), opens those from from + 1 up to `to`
    // (outermost first), then a line end when the two differ.
    void HTMLChangeListLevel(TStream& stream, int32_t from, int32_t to, bool css, TDVStyle& style) const;
    // The levels between the marker of the open list (nullptr: none) and this one.
    void HTMLOpenOrCloseListLevels(TStream& stream, const TDVMarkerItemInfo* prev, bool css,
                                   TDVStyle& style) const;
    // What follows a CSS list item's attributes: " style=" with the item's
    // declarations in double quotes, or empty. Picture levels save their
    // picture through the document (as WriteHTML does) for list-style-image.
    std::string HTMLListItemCSS(TDVDocumentHooks* data, int itemNo, TDVHTMLSaveInfo& info);
    // Written only when lists are written as paragraphs (save option bit 9).
    void WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string& text,
                   TDVHTMLSaveInfo& info) override;

    // Measuring: the width before (B) and after (A) the marker position and
    // the content size; all 0 without a level.
    struct TMeasure {
        int Before = 0, After = 0, Width = 0, Height = 0, Descent = 0;
    };
    // Image-list levels ask data (the marker's own document when nullptr)
    // for their image list.
    TMeasure Measure(TCanvas* canvas, TDVStyle& style, const TDVResolutionInfo* r,
                     TDVDocumentHooks* data = nullptr) const;

    // The image list of an image-list level (nullptr for other levels, a
    // level without a list or a document that has none for its tag), asked
    // of data or, when that is nullptr, of the document the marker was made for.
    const platform::TCustomImageList* LevelImageList(const TDVListLevel& lvl, TDVDocumentHooks* data) const;
    // The image drawn for an image-list level: ImageIndex, plus Counter - 1
    // for counters; -1 when that is outside the int32 range.
    int LevelImageIndex(const TDVListLevel& lvl) const;

private:
    friend class TDVMarkerList;
    // Saves the picture of a picture or image-list level for HTML (the
    // document's own handler first) and returns its location, empty when
    // nothing was saved; graphic and images receive what the level shows.
    std::string SaveLevelPictureForHTML(const TDVListLevel& lvl, TDVDocumentHooks* data, int itemNo,
                                        TDVHTMLSaveInfo& info, const platform::TGraphic*& graphic,
                                        const platform::TCustomImageList*& images) const;
    void DrawMarker(TCanvas& canvas, int x, int y, TDVStyle& style, TDVColorMode colorMode, bool printing,
                    TDVDocumentHooks* data);

    TDVMarkerList* list_ = nullptr;
    // The document given at construction, or the one the marker last
    // entered (Inserting, MovingFromUndoList); not owned. Painting and measuring, which get no document, ask it for
    // image lists.
    TDVDocumentHooks* data_ = nullptr;
};

// The markers of a document in document order. It does not own them,
// except a list made by LoadBinary, which owns the markers it created. The
// markers remember the list they are in: a marker destroyed while in a list
// removes itself, and a list destroyed first lets its markers go.
class TDVMarkerList {
public:
    TDVMarkerList() = default;
    ~TDVMarkerList();
    TDVMarkerList(const TDVMarkerList&) = delete;
    TDVMarkerList& operator=(const TDVMarkerList&) = delete;

    // A list whose numbering this one continues (nullptr: none).
    TDVMarkerList* PrevMarkerList = nullptr;

    int Count() const { return static_cast<int>(items_.size()); }
    TDVMarkerItemInfo* Items(int index) const;
    TDVMarkerItemInfo* operator[](int index) const { return Items(index); }
    int IndexOf(const TDVMarkerItemInfo* marker) const;
    bool OwnsMarkers() const { return !owned_.empty(); }

    // Inserts after prev (at 0 for nullptr) and stores the index in the
    // marker; a marker in another list leaves that one first.
    void InsertAfter(TDVMarkerItemInfo* marker, TDVMarkerItemInfo* prev);
    void Insert(int index, TDVMarkerItemInfo* marker);
    // Removes the marker and recomputes the markers of its list after it.
    void Remove(TDVMarkerItemInfo* marker, TDVStyle* style);
    // Takes every one of markers that is in this list out in one pass; the
    // rest keep their order. Counters are not recalculated.
    void RemoveMany(const std::vector<TDVMarkerItemInfo*>& markers);
    void Clear();

    // Searches back from index - 1 (then through PrevMarkerList) for a marker
    // of the same list with a smaller level.
    bool FindParentMarker(int index, const TDVMarkerItemInfo* marker, int& parentIndex,
                          TDVMarkerList*& parentList) const;
    // Counters and display texts of the markers of the start marker's list
    // (or of listNo when given) from startIndex on.
    void RecalcCounters(int startIndex, TDVStyle& style);
    void RecalcCountersOfList(int startIndex, int32_t listNo, TDVStyle& style);

    // Binary form: [size] 0, N, N records of 17 bytes, little-endian.
    // count limits the records to the first count markers (-1: all).
    void SaveBinary(TStream& stream, bool withSize, int count = -1) const;
    // Replaces the list by new markers (owned by the list); false on data
    // that is short, inconsistent or oversized (the list is then empty).
    bool LoadBinary(TStream& stream, TDVStyle* style, bool withSize);
    std::string SaveToDVF() const;
    bool LoadFromHex(std::string_view hex, TDVStyle* style);
    bool LoadFromBinaryString(std::string_view bytes, TDVStyle* style);

private:
    // Stores the positions from index from on in the markers.
    void Reindex(int from);

    std::vector<TDVMarkerItemInfo*> items_;
    std::vector<std::unique_ptr<TDVMarkerItemInfo>> owned_;
};

}  // namespace richtext
