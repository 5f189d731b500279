// The smallest shared pieces of the rich-text engine: an owning object list,
// integer and colour lists, the engine's memory stream, its exception class,
// the random source behind list and template identifiers, and the four
// clipboard formats the engine registers at start.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace richtext {

// ---------------------------------------------------------------------------
// Errors

// The engine's exception; raised with one of the fixed messages below.
class EDocViewError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Index errors of the engine's lists (the message names the index).
class EListError : public platform::Exception {
public:
    using platform::Exception::Exception;
};

// Fixed messages of EDocViewError.
namespace dverr {
inline constexpr const char* InvalidDVFFormat = "Invalid DVF format";
inline constexpr const char* InvalidCaretPosition =
    "Invalid caret position. Please contact the developer, if you can reproduce this problem";
inline constexpr const char* InvalidRowCol = "Invalid row or column index";
inline constexpr const char* UndoEmpty = "Undo buffer is empty";
inline constexpr const char* PropertyNotValidHere = "This property is not valid here";
inline constexpr const char* ItemTypeRegistered =
    "Can't register DocView item type - this StyleNo is already registered";
inline constexpr const char* InternalPrintingError = "Internal printing error";
inline constexpr const char* CircularReferences = "Circular references are not allowed";
inline constexpr const char* ItemIndexOutOfBounds = "Item index is out of bounds";
inline constexpr const char* WrongItemInfo = "Can't get or set this kind of information for this item";
inline constexpr const char* NoMemory = "No memory";
inline constexpr const char* InvalidPageNumber = "Invalid page number is specified for printing";
inline constexpr const char* PrintStyleNotAssigned = "Style of printable TDocView component is not assigned";
}  // namespace dverr

[[noreturn]] void ListIndexError(int64_t index);

// ---------------------------------------------------------------------------
// TDVList: a list that owns its entries. Entries may be null.

template <class T>
class TDVList {
public:
    TDVList() = default;
    TDVList(const TDVList&) = delete;
    TDVList& operator=(const TDVList&) = delete;
    TDVList(TDVList&&) noexcept = default;
    TDVList& operator=(TDVList&&) noexcept = default;
    virtual ~TDVList() { Clear(); }

    int Count() const { return static_cast<int>(items_.size()); }
    bool Empty() const { return items_.empty(); }

    T* Items(int index) const { return items_[CheckIndex(index)].get(); }
    T* operator[](int index) const { return Items(index); }
    T* First() const { return Items(0); }
    T* Last() const { return Items(Count() - 1); }

    int Add(std::unique_ptr<T> item) {
        items_.push_back(std::move(item));
        return Count() - 1;
    }
    void Insert(int index, std::unique_ptr<T> item) {
        if (index < 0 || index > Count()) ListIndexError(index);
        items_.insert(items_.begin() + index, std::move(item));
    }
    // Replaces the entry at index; the old object is freed.
    void Put(int index, std::unique_ptr<T> item) { items_[CheckIndex(index)] = std::move(item); }

    // Frees every object in index order, then empties the list.
    virtual void Clear() {
        for (auto& p : items_) p.reset();
        items_.clear();
    }
    // Frees the object at index, then removes the entry.
    void Delete(int index) {
        CheckIndex(index);
        items_[static_cast<size_t>(index)].reset();
        items_.erase(items_.begin() + index);
    }
    // Removes the entry without freeing its object; the caller takes it over.
    std::unique_ptr<T> DeleteAsPointer(int index) {
        std::unique_ptr<T> item = std::move(items_[CheckIndex(index)]);
        items_.erase(items_.begin() + index);
        return item;
    }
    int IndexOf(const T* item) const {
        for (size_t i = 0; i < items_.size(); ++i)
            if (items_[i].get() == item) return static_cast<int>(i);
        return -1;
    }
    void Move(int from, int to) {
        CheckIndex(from);
        CheckIndex(to);
        auto item = std::move(items_[static_cast<size_t>(from)]);
        items_.erase(items_.begin() + from);
        items_.insert(items_.begin() + to, std::move(item));
    }
    void Exchange(int a, int b) { std::swap(items_[CheckIndex(a)], items_[CheckIndex(b)]); }

    // Binary search in a list the caller keeps sorted; compare(item, data)
    // answers negative, 0 or positive. The index of an entry comparing 0, or -1.
    template <class D, class Cmp>
    int Find(const D& data, Cmp compare) const {
        int lo = 0, hi = Count() - 1;
        while (lo <= hi) {
            int mid = lo + (hi - lo) / 2;
            int c = compare(items_[static_cast<size_t>(mid)].get(), data);
            if (c == 0) return mid;
            if (c < 0) lo = mid + 1; else hi = mid - 1;
        }
        return -1;
    }

    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }

protected:
    size_t CheckIndex(int index) const {
        if (index < 0 || index >= Count()) ListIndexError(index);
        return static_cast<size_t>(index);
    }

private:
    std::vector<std::unique_ptr<T>> items_;
};

// ---------------------------------------------------------------------------
// TDVIntegerList: a list of 32-bit signed integers.

class TDVIntegerList {
public:
    TDVIntegerList() = default;
    virtual ~TDVIntegerList() = default;
    TDVIntegerList(const TDVIntegerList& source) = default;  // CreateCopy
    TDVIntegerList& operator=(const TDVIntegerList& source) = default;

    // count copies of value (none for a count of 0 or less).
    static TDVIntegerList CreateFilled(int count, int32_t value);
    static TDVIntegerList CreateCopy(const TDVIntegerList& source) { return source; }

    int Count() const { return static_cast<int>(items_.size()); }
    int Add(int32_t value) {
        items_.push_back(value);
        return Count() - 1;
    }
    void Insert(int index, int32_t value);
    int32_t Get(int index) const { return items_[Check(index)]; }
    void Put(int index, int32_t value) { items_[Check(index)] = value; }
    int32_t operator[](int index) const { return Get(index); }
    void Delete(int index);
    void Clear() { items_.clear(); }
    // Room for count entries in all, allocated at once.
    void Reserve(int count) {
        if (count > 0) items_.reserve(static_cast<size_t>(count));
    }
    int IndexOf(int32_t value) const;
    // The index of the first entry equal to value; appended when there is none.
    int AddUnique(int32_t value);
    void Assign(const TDVIntegerList& source) { items_ = source.items_; }
    // Clears, then adds value count times.
    void InitWith(int32_t value, int count);
    // Ascending by value.
    void Sort();

    const std::vector<int32_t>& Values() const { return items_; }
    bool operator==(const TDVIntegerList& o) const { return items_ == o.items_; }

protected:
    size_t Check(int index) const {
        if (index < 0 || index >= Count()) ListIndexError(index);
        return static_cast<size_t>(index);
    }
    std::vector<int32_t> items_;
};

// The toolkit's "no colour" value, tested before any conversion.
inline constexpr int32_t kDVclNone = 0x1FFFFFFF;

// TDVColorList: a list of colour values.
class TDVColorList : public TDVIntegerList {
public:
    // As the integer list's, except that clNone is never added (then -1).
    int AddUnique(int32_t color);
};

// ---------------------------------------------------------------------------
// TDVMemoryStream: a memory stream that grows in 256 KB steps. Positions and
// sizes are 64-bit; bytes that come into being by writing past the end or by
// growing the size read as zero.

class TDVMemoryStream : public platform::TStream {
public:
    static constexpr int64_t kGrowthStep = 262144;

    TDVMemoryStream() = default;
    TDVMemoryStream(const TDVMemoryStream&) = delete;
    TDVMemoryStream& operator=(const TDVMemoryStream&) = delete;
    ~TDVMemoryStream() override { Clear(); }

    // Copies min(count, size - position) bytes; 0 when position or count is
    // negative or nothing is left.
    int64_t Read(void* buffer, int64_t count) override;
    // Writes count bytes at the position and grows the size as needed; 0
    // without writing when position or count is negative or count is 0.
    int64_t Write(const void* buffer, int64_t count) override;
    // No range check, but an offset that overflows raises EStreamError.
    int64_t Seek(int64_t offset, platform::TSeekOrigin origin) override;
    int64_t Size() override { return size_; }
    // A negative size raises EStreamError; a size below the position moves it
    // to the new end.
    void SetSize(int64_t newSize) override;
    // Frees the block: capacity, size and position 0.
    void Clear();

    int64_t Capacity() const { return capacity_; }
    uint8_t* Memory() { return block_.get(); }
    const uint8_t* Memory() const { return block_.get(); }
    std::string AsString() const;

    void LoadFromStream(platform::TStream& source);
    void SaveToStream(platform::TStream& target) const;

private:
    struct FreeDeleter {
        void operator()(uint8_t* p) const;
    };
    // Rounds a request to the growth step (a request equal to the size stays
    // exact) and reallocates; raises EStreamError and keeps the old block when
    // memory cannot be had.
    void SetCapacity(int64_t newCapacity);

    std::unique_ptr<uint8_t, FreeDeleter> block_;
    int64_t capacity_ = 0;
    int64_t size_ = 0;
    int64_t position_ = 0;
};

// ---------------------------------------------------------------------------
// Random source for list identifiers and style-template ids. The default is a
// linear congruential generator with a fixed seed, so runs are repeatable;
// tests install their own.

class TDVRandomSource {
public:
    virtual ~TDVRandomSource() = default;
    // A number in 0 .. range-1 (0 when range is 1 or less).
    virtual int32_t Next(int32_t range) = 0;
};

class TDVLinearRandom : public TDVRandomSource {
public:
    explicit TDVLinearRandom(uint32_t seed = 0) : seed_(seed) {}
    int32_t Next(int32_t range) override;
    void SetSeed(uint32_t seed) { seed_ = seed; }

private:
    uint32_t seed_;
};

// The installed source.
TDVRandomSource& DVRandomSource();
// Installs a source (nullptr restores the default) and returns the previous one.
TDVRandomSource* SetDVRandomSource(TDVRandomSource* source);
// A number in 0 .. range-1 from the installed source.
int32_t DVRandom(int32_t range);

// ---------------------------------------------------------------------------
// Clipboard formats, registered once per process when the engine starts, in
// the order DVF, RTF, URL, HTML.

inline constexpr const char* kDVClipboardFormatNameDVF = "DocView Format";
inline constexpr const char* kDVClipboardFormatNameRTF = "Rich Text Format";
inline constexpr const char* kDVClipboardFormatNameURL = "UniformResourceLocator";
inline constexpr const char* kDVClipboardFormatNameHTML = "HTML Format";

// Registers the four formats (again a no-op) and answers their identifiers.
void RegisterDVClipboardFormats();
uint16_t DVClipboardFormatDVF();
uint16_t DVClipboardFormatRTF();
uint16_t DVClipboardFormatURL();
uint16_t DVClipboardFormatHTML();

}  // namespace richtext
