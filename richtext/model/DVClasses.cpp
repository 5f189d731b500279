/*
 * Backs the shared integer and colour lists, a growable memory stream, a replaceable random source
 * and the clipboard format identifiers. List calls that take an index check it first and report a
 * bad one through a single throwing helper. The stream keeps capacity, size and position apart:
 * Write and SetSize obtain room through SetCapacity before they change the size, so a refused
 * allocation leaves the contents as they were. The default random source and the format
 * identifiers are function-local statics, made on first need.
 */
#include "richtext/model/DVClasses.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/rtl/ClipFormats.h"

namespace richtext {

void ListIndexError(int64_t index) {
    throw EListError("List index out of bounds (" + std::to_string(index) + ")");
}

// ---------------------------------------------------------------------------
// TDVIntegerList

TDVIntegerList TDVIntegerList::CreateFilled(int count, int32_t value) {
    TDVIntegerList list;
    list.InitWith(value, count);
    return list;
}

void TDVIntegerList::Insert(int index, int32_t value) {
    if (index < 0 || index > Count()) ListIndexError(index);
    items_.insert(items_.begin() + index, value);
}

void TDVIntegerList::Delete(int index) {
    Check(index);
    items_.erase(items_.begin() + index);
}

int TDVIntegerList::IndexOf(int32_t value) const {
    auto it = std::find(items_.begin(), items_.end(), value);
    return it == items_.end() ? -1 : static_cast<int>(it - items_.begin());
}

int TDVIntegerList::AddUnique(int32_t value) {
    int i = IndexOf(value);
    return i >= 0 ? i : Add(value);
}

void TDVIntegerList::InitWith(int32_t value, int count) {
    items_.clear();
    if (count > 0) items_.assign(static_cast<size_t>(count), value);
}

void TDVIntegerList::Sort() {
    // Compared with '<': a difference of two 32-bit values can overflow.
    std::sort(items_.begin(), items_.end());
}

// The base method is not virtual, so this version is chosen only when the call is made on a
// TDVColorList.
int TDVColorList::AddUnique(int32_t color) {
    if (color == kDVclNone) return -1;
    return TDVIntegerList::AddUnique(color);
}

// ---------------------------------------------------------------------------
// TDVMemoryStream

namespace {
constexpr int64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
// Larger blocks are refused before they are asked of the allocator.
constexpr int64_t kMaxCapacity = int64_t{1} << 40;
const char* const kOutOfMemory = "Out of memory while expanding memory stream";
}  // namespace

void TDVMemoryStream::FreeDeleter::operator()(uint8_t* p) const { std::free(p); }

void TDVMemoryStream::SetCapacity(int64_t newCapacity) {
    if (newCapacity > 0 && newCapacity != size_) {
        // The limit is tested before rounding so that adding kGrowthStep - 1 cannot overflow. A
        // request of 300000 then becomes 2 steps, 524288.
        if (newCapacity > kMaxCapacity) throw platform::EStreamError(kOutOfMemory);
        newCapacity = (newCapacity + kGrowthStep - 1) / kGrowthStep * kGrowthStep;
    }
    if (newCapacity == capacity_) return;
    if (newCapacity <= 0) {
        block_.reset();
        capacity_ = 0;
        return;
    }
    if (newCapacity > kMaxCapacity) throw platform::EStreamError(kOutOfMemory);
    void* p = std::realloc(block_.get(), static_cast<size_t>(newCapacity));
    if (!p) throw platform::EStreamError(kOutOfMemory);  // the old block stays
    (void)block_.release();
    // After a successful realloc the old pointer is no longer ours, so release() gives it up
    // first; reset() alone would free it again.
    block_.reset(static_cast<uint8_t*>(p));
    capacity_ = newCapacity;
}

int64_t TDVMemoryStream::Read(void* buffer, int64_t count) {
    if (position_ < 0 || count <= 0 || position_ >= size_) return 0;
    int64_t n = std::min(count, size_ - position_);
    std::memcpy(buffer, block_.get() + position_, static_cast<size_t>(n));
    position_ += n;
    return n;
}

int64_t TDVMemoryStream::Write(const void* buffer, int64_t count) {
    if (position_ < 0 || count <= 0) return 0;
    if (count > kMaxInt64 - position_) throw platform::EWriteError("Memory stream position overflow");
    int64_t end = position_ + count;
    if (end > size_) {
        if (end > capacity_) SetCapacity(end);
        // Bytes between the old end and the write position read as zero.
        if (position_ > size_) std::memset(block_.get() + size_, 0, static_cast<size_t>(position_ - size_));
        // The size moves only after allocation and zero fill. With size 10, position 15 and count
        // 5, bytes 10 to 14 are cleared, the data goes to 15 to 19 and the size becomes 20.
        size_ = end;
    }
    std::memcpy(block_.get() + position_, buffer, static_cast<size_t>(count));
    position_ = end;
    return count;
}

int64_t TDVMemoryStream::Seek(int64_t offset, platform::TSeekOrigin origin) {
    int64_t base = 0;
    switch (origin) {
        case platform::TSeekOrigin::soBeginning: base = 0; break;
        case platform::TSeekOrigin::soCurrent: base = position_; break;
        case platform::TSeekOrigin::soEnd: base = size_; break;
    }
    int64_t result = 0;
    // A negative result is accepted and stored; Read and Write then transfer nothing until the
    // position is moved back.
    if (__builtin_add_overflow(base, offset, &result)) throw platform::EStreamError("Memory stream seek overflow");
    position_ = result;
    return position_;
}

void TDVMemoryStream::SetSize(int64_t newSize) {
    if (newSize < 0) throw platform::EStreamError("Invalid memory stream size");
    int64_t oldSize = size_;
    // Runs while size_ still holds the old value, which SetCapacity compares with the request:
    // asking for the current size trims the block to exactly that, and 0 frees it. If it throws,
    // size and position are untouched.
    SetCapacity(newSize);
    size_ = newSize;
    // Needed even when no memory was added: after shrinking from 100 to 10 bytes the block still
    // holds the old bytes, which growing again would expose.
    if (newSize > oldSize) std::memset(block_.get() + oldSize, 0, static_cast<size_t>(newSize - oldSize));
    if (position_ > newSize) position_ = newSize;
}

void TDVMemoryStream::Clear() {
    block_.reset();
    capacity_ = 0;
    size_ = 0;
    position_ = 0;
}

std::string TDVMemoryStream::AsString() const {
    if (size_ == 0) return {};
    return std::string(reinterpret_cast<const char*>(block_.get()), static_cast<size_t>(size_));
}

void TDVMemoryStream::LoadFromStream(platform::TStream& source) {
    source.SetPosition(0);
    int64_t n = source.Size();
    SetSize(n);
    position_ = 0;
    if (n > 0) source.ReadBuffer(block_.get(), n);
}

void TDVMemoryStream::SaveToStream(platform::TStream& target) const {
    if (size_ > 0) target.WriteBuffer(block_.get(), size_);
}

// ---------------------------------------------------------------------------
// Random source

int32_t TDVLinearRandom::Next(int32_t range) {
    // The state advances even when range is 1 or less, so such calls still shift the later
    // numbers.
    seed_ = seed_ * 0x08088405u + 1u;
    if (range <= 1) return 0;
    // The high half of the 64-bit product is always below range. From seed 0 with range 100, the
    // first state, 1, gives 0 and the second, 134775814, gives 3.
    return static_cast<int32_t>((static_cast<uint64_t>(seed_) * static_cast<uint32_t>(range)) >> 32);
}

namespace {
TDVLinearRandom& DefaultRandom() {
    static TDVLinearRandom source;
    return source;
}
TDVRandomSource* gRandom = nullptr;
}  // namespace

TDVRandomSource& DVRandomSource() { return gRandom ? *gRandom : DefaultRandom(); }

// Ownership is not taken, so the caller must keep source alive while it is installed. The result
// is never null: with nothing installed it is the default's address, which may be passed back
// later.
TDVRandomSource* SetDVRandomSource(TDVRandomSource* source) {
    TDVRandomSource* previous = &DVRandomSource();
    gRandom = source;
    return previous;
}

int32_t DVRandom(int32_t range) { return DVRandomSource().Next(range); }

// ---------------------------------------------------------------------------
// Clipboard formats

namespace {
struct DVClipFormats {
    uint16_t dvf, rtf, url, html;
};

const DVClipFormats& Formats() {
    // Braced initialisers run left to right, which fixes the registration order. The static makes
    // it happen once, even if another static initialiser asks for a format before
    // gFormatsRegistered is set.
    static const DVClipFormats formats{
        platform::RegisterClipFormat(kDVClipboardFormatNameDVF),
        platform::RegisterClipFormat(kDVClipboardFormatNameRTF),
        platform::RegisterClipFormat(kDVClipboardFormatNameURL),
        platform::RegisterClipFormat(kDVClipboardFormatNameHTML)};
    return formats;
}

// Registered when the engine starts.
[[maybe_unused]] const bool gFormatsRegistered = (Formats(), true);
}  // namespace

void RegisterDVClipboardFormats() { (void)Formats(); }
uint16_t DVClipboardFormatDVF() { return Formats().dvf; }
uint16_t DVClipboardFormatRTF() { return Formats().rtf; }
uint16_t DVClipboardFormatURL() { return Formats().url; }
uint16_t DVClipboardFormatHTML() { return Formats().html; }

}  // namespace richtext
