// The draw item: the layout's record of one laid-out piece of an item (a
// text item wrapped over three lines gives three; a picture gives one). The
// model creates plain ones for items that print; the layout extends them.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace richtext {

struct TDVResolutionInfo;
// The footnotes whose references stand on one printed page. The layout's
// printing side defines it; the model only hands it on.
class TDVFootnoteRefList;

class TDVDrawLineInfo {
public:
    TDVDrawLineInfo() = default;
    // SetData, then SetSize, through the virtual slots.
    TDVDrawLineInfo(int32_t left, int32_t top, int32_t width, int32_t height, int32_t itemNo, bool fromNewLine);
    virtual ~TDVDrawLineInfo() = default;
    TDVDrawLineInfo(const TDVDrawLineInfo&) = delete;
    TDVDrawLineInfo& operator=(const TDVDrawLineInfo&) = delete;

    int32_t ExtraWidth = 0;
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t ItemNo = 0;
    int32_t Offs = 0;
    int32_t Length = 0;
    int32_t SpaceBelow = 0;
    int32_t SpaceAbove = 0;
    // The layout's y where the piece's paragraph begins: the end of the
    // line before it plus that paragraph's space after. Every piece of a
    // paragraph holds the same value, so a partial reformat can restart at
    // any paragraph and tell how far the ones below it moved.
    int32_t ParaStartY = 0;
    // On the first piece of a paragraph: the paragraph's minimal width as
    // its last layout measured it (the formatted document keeps the widths
    // it holds to answer the widest); -1 on every other piece.
    int32_t ParaMinWidth = -1;
    bool FromNewLine = false;

    virtual void SetData(int32_t left, int32_t top, int32_t itemNo, bool fromNewLine);
    virtual void SetSize(int32_t width, int32_t height);

    // Splitting over pages; a plain piece is never split.
    // InitSplit: whether the piece can be split over pages; it also starts
    // the split (the first part holds the whole piece).
    virtual bool InitSplit(const TDVResolutionInfo& /*r*/) { return false; }
    // Whether a first part fits into room (device pixels). separatorCounted:
    // the page's note separator is already taken from the room.
    virtual bool CanSplitFirst(int32_t /*room*/, const TDVResolutionInfo& /*r*/, bool /*firstOnPage*/,
                               bool /*separatorCounted*/, bool /*countFootnotes*/) {
        return false;
    }
    // Places the next parts into room; true while the piece needs yet
    // another page. Footnotes met in the placed part join the page's list
    // and, with countFootnotes, are taken from freeHeight.
    virtual bool SplitAt(int32_t /*room*/, const TDVResolutionInfo& /*r*/, bool /*firstOnPage*/,
                         std::unique_ptr<TDVFootnoteRefList>& /*footnotes*/, int32_t& /*freeHeight*/,
                         bool /*countFootnotes*/) {
        return false;
    }
    // The size a printing piece carries from its own print layout (a table
    // laid out for the printer); false when the item's converted size holds.
    virtual bool GetPrintSize(int32_t& /*width*/, int32_t& /*height*/) const { return false; }
};

// A tab's piece. Which stop a tab reaches depends on the line it stands in,
// and a document is laid out more than once over the same items (the window,
// the printer), so the leader of the reached stop is kept here, with each
// layout's own line, and painting and printing take it from here.
class TDVTabDrawLineInfo : public TDVDrawLineInfo {
public:
    using TDVDrawLineInfo::TDVDrawLineInfo;
    std::string Leader;
};

}  // namespace richtext

#include <climits>
#include <cstdint>
#include <memory>
#include <new>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include "richtext/model/DVGapBuffer.h"

namespace richtext {

class TDVItemList;

// The draw items of a formatted document, owned, in an array with a gap
// where the layout last changed them. A partial reformat opens a hole over
// the draw items it replaces: the hole's slots hold null and are refilled in
// order from HoleStart, so that a paragraph that keeps its number of draw
// items moves nothing. An index outside the list raises EListError.
//
// What follows a changed paragraph moves lazily: ShiftFrom records a step
// (a y offset for Top and ParaStartY, an offset for ItemNo) for every draw
// item from an index on. The step is written into a draw item when the draw
// item is handed out (Items, At, operator[]) and into every one between the
// step's start and it, so that no handed-out draw item shows a stale top or
// number; TopOf, ParaStartYOf and ItemNoOf answer with the step applied and
// write nothing, for reads far from the edit (a search, the last draw item).
//
// A partial reformat frees the draw items of the paragraphs it lays out and
// makes as many again right after. The memory of freed draw items is kept
// (destroyed, a few of each dynamic type, up to kMaxSpares) and Make builds
// a new draw item of the same type in it; Clear gives it all back.
class TDVDrawLines {
public:
    TDVDrawLines() = default;
    ~TDVDrawLines();
    TDVDrawLines(const TDVDrawLines&) = delete;
    TDVDrawLines& operator=(const TDVDrawLines&) = delete;

    int HoleStart = -1;
    int HoleCount = 0;

    int Count() const { return static_cast<int>(items_.size()); }
    // A new draw item of type T built from args, in the memory of a freed
    // one of exactly that type when one is kept.
    template <class T, class... Args>
    std::unique_ptr<T> Make(Args&&... args) {
        static_assert(std::is_base_of_v<TDVDrawLineInfo, T>);
        void* mem = TakeSpare(typeid(T));
        if (mem == nullptr) return std::make_unique<T>(std::forward<Args>(args)...);
        try {
            return std::unique_ptr<T>(::new (mem) T(std::forward<Args>(args)...));
        } catch (...) {
            ::operator delete(mem);
            throw;
        }
    }
    // How many freed draw items' memory is kept for Make.
    int SpareCount() const { return extra_ ? static_cast<int>(extra_->spares.size()) : 0; }
    static constexpr size_t kMaxSpares = 256;

    // The draw item at index; null only inside an open hole.
    TDVDrawLineInfo* Items(int index) const;
    // The same without the index check, for loops over a range already checked.
    TDVDrawLineInfo* At(int index) const {
        if (index >= pendFrom_) Settle(index);
        return items_[static_cast<size_t>(index)].get();
    }
    TDVDrawLineInfo* operator[](int index) const { return Items(index); }
    // The fields the pending step changes, read without writing it (checked index).
    int32_t TopOf(int index) const;
    int32_t ParaStartYOf(int index) const;
    int32_t ItemNoOf(int index) const;
    int32_t LeftOf(int index) const;
    // Moves every draw item from index on by dy (Top, ParaStartY) and
    // dItemNo (ItemNo). Costs the distance to the previous step's start.
    void ShiftFrom(int index, int32_t dy, int32_t dItemNo);
    // Without a hole, a plain insertion at index (0..Count). With a hole,
    // only index HoleStart is accepted: the slot is filled and the hole
    // shrinks from its start.
    void Insert(int index, std::unique_ptr<TDVDrawLineInfo> item);
    void Add(std::unique_ptr<TDVDrawLineInfo> item) { Insert(Count(), std::move(item)); }
    // Frees the draw item at index. Without a hole the slot goes; with a
    // hole only HoleStart - 1 is accepted and its slot joins the hole.
    void Delete(int index);
    // Frees the draw items first..last and makes their slots the hole;
    // last = first - 1 (or less) opens an empty hole at first.
    void OpenHole(int first, int last);
    // Removes the slots the hole still has; HoleStart keeps its value.
    void CloseHole();
    // Removes the slots first..last, freeing what they hold.
    void DeleteRange(int first, int last);
    // Frees every draw item and forgets any hole.
    void Clear();
    // The draw items that hold controls (the layout marks them), in order;
    // the numbers follow insertions and deletions.
    void MarkControl(int index);
    const std::vector<int>& ControlDrawItems() const;
    // The text draw item index shows, in its item's encoding.
    std::string GetSubString(int index, const TDVItemList& items) const;
    // Len characters of that text from the piece's character start (from 1).
    std::string GetSubStringPart(int index, const TDVItemList& items, int start, int len) const;

private:
    static constexpr int kNoStep = INT32_MAX;
    struct TSpare {
        const std::type_info* type;
        void* mem;
    };
    // Destroys the draw item in slot; its memory is kept while there is room.
    void Recycle(std::unique_ptr<TDVDrawLineInfo>& slot);
    void* TakeSpare(const std::type_info& type);
    void FreeSpares();
    void CheckIndex(int index, int count) const;
    // Writes the pending step into the draw items up to index.
    void Settle(int index) const;
    void ForgetStepPastEnd() const;
    void UnmarkRange(int first, int last, int shift);
    TDVGapBuffer<std::unique_ptr<TDVDrawLineInfo>> items_;
    // The pending step: draw items from pendFrom_ on are still to move.
    mutable int pendFrom_ = kNoStep;
    mutable int32_t pendDy_ = 0, pendDItemNo_ = 0;
    // The control marks and the kept memory, made at the first use: most
    // documents hold no control and delete no single draw item.
    struct TExtra {
        std::vector<int> controls;
        std::vector<TSpare> spares;
    };
    std::unique_ptr<TExtra> extra_;
    TExtra& Extra() {
        if (!extra_) extra_ = std::make_unique<TExtra>();
        return *extra_;
    }
    bool HasControls() const { return extra_ && !extra_->controls.empty(); }
};

}  // namespace richtext
