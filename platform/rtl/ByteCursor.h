// One way to read binary data: a cursor over a run of bytes that knows how
// many are left. Every read takes its bytes only when they are all there; a
// read that does not fit returns false and leaves the cursor where it was,
// so that a reader turns it into its own error and never reads past the end.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <type_traits>

namespace platform {

class TByteCursor {
public:
    TByteCursor() = default;
    TByteCursor(const uint8_t* data, size_t size) : data_(data), size_(data ? size : 0) {}
    explicit TByteCursor(std::span<const uint8_t> bytes) : TByteCursor(bytes.data(), bytes.size()) {}

    size_t Size() const { return size_; }
    size_t Position() const { return pos_; }
    size_t Left() const { return size_ - pos_; }
    bool AtEnd() const { return pos_ == size_; }
    bool Has(size_t count) const { return count <= Left(); }

    // Moves to an offset within this cursor's bytes (the end included).
    [[nodiscard]] bool Seek(size_t pos) {
        if (pos > size_) return false;
        pos_ = pos;
        return true;
    }
    [[nodiscard]] bool Skip(size_t count) {
        if (!Has(count)) return false;
        pos_ += count;
        return true;
    }

    // Fixed-size integers, little-endian (the order of bitmaps, metafiles and
    // property streams) or big-endian (the order of PNG).
    template <class T>
    [[nodiscard]] bool ReadLE(T& value) {
        return ReadInt(value, false);
    }
    template <class T>
    [[nodiscard]] bool ReadBE(T& value) {
        return ReadInt(value, true);
    }
    [[nodiscard]] bool ReadU8(uint8_t& value) { return ReadLE(value); }

    // count bytes copied out, or looked at where they stand.
    [[nodiscard]] bool ReadBytes(void* out, size_t count);
    [[nodiscard]] bool ReadSpan(size_t count, std::span<const uint8_t>& out);
    [[nodiscard]] bool ReadString(size_t count, std::string& out);

    // A cursor over the next count bytes (a counted block); this cursor
    // moves past them. The sub-cursor cannot reach outside the block.
    [[nodiscard]] bool Sub(size_t count, TByteCursor& sub);

    // The bytes not read yet.
    std::span<const uint8_t> Rest() const { return {data_ + pos_, Left()}; }
    const uint8_t* Current() const { return data_ + pos_; }

private:
    template <class T>
    bool ReadInt(T& value, bool bigEndian) {
        static_assert(std::is_integral_v<T>, "integers only");
        if (!Has(sizeof(T))) return false;
        using U = std::make_unsigned_t<T>;
        U v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) {
            const size_t at = bigEndian ? i : sizeof(T) - 1 - i;
            v = static_cast<U>((sizeof(T) > 1 ? static_cast<U>(v << 8) : U{0}) | data_[pos_ + at]);
        }
        value = static_cast<T>(v);
        pos_ += sizeof(T);
        return true;
    }

    const uint8_t* data_ = nullptr;
    size_t size_ = 0;
    size_t pos_ = 0;
};

}  // namespace platform
