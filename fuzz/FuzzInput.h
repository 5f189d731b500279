// The bytes of a fuzz input read as choices; zeros once it is used up.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

struct FuzzInput {
    const uint8_t* p;
    size_t left;

    uint8_t Byte() {
        if (left == 0) return 0;
        --left;
        return *p++;
    }
    int32_t Int() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v |= uint32_t{Byte()} << (8 * i);
        return static_cast<int32_t>(v);
    }
    std::string Bytes(size_t n) {
        n = std::min(n, left);
        std::string s(reinterpret_cast<const char*>(p), n);
        p += n;
        left -= n;
        return s;
    }
    // A number in 0..n-1 (0 when n is at most 1).
    int Below(int n) {
        if (n <= 1) return 0;
        const uint32_t v = uint32_t{Byte()} | uint32_t{Byte()} << 8;
        return static_cast<int>(v % static_cast<uint32_t>(n));
    }
    bool Chance(int percent) { return Below(100) < percent; }
};

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

// A first run on fixed bytes, so that what the toolkit keeps for the whole
// program is made before inputs are watched for leaks.
inline void RunOnceToWarmUp(size_t size) {
    std::string warm;
    for (size_t i = 0; i < size; ++i) warm += static_cast<char>(i * 37 + 11);
    LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(warm.data()), warm.size());
}
