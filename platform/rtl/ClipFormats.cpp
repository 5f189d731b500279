/*
 * Keeps one process-wide list of format names in which a name's position plus the first registered
 * value is its identifier. Both functions take the same lock, and entries are only ever appended,
 * so an identifier once given stays valid.
 */
#include "platform/rtl/ClipFormats.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <vector>

namespace platform {

namespace {

struct Registry {
    std::mutex lock;
    std::vector<std::string> names;  // index i holds format kFirstRegisteredClipFormat + i
};

Registry& TheRegistry() {
    static Registry registry;
    return registry;
}

// The casts matter because tolower is undefined for negative char values other than EOF.
bool SameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

}  // namespace

TClipFormat RegisterClipFormat(std::string_view name) {
    if (name.empty()) return 0;
    Registry& r = TheRegistry();
    // Held across both search and append, so two threads registering the same new name cannot each
    // add it.
    std::lock_guard<std::mutex> guard(r.lock);
    for (size_t i = 0; i < r.names.size(); ++i)
        if (SameName(r.names[i], name)) return static_cast<TClipFormat>(kFirstRegisteredClipFormat + i);
    // 0x10000 - 0xC000 leaves 16384 identifiers; one more would wrap past 16 bits.
    constexpr size_t kMaxFormats = 0x10000 - kFirstRegisteredClipFormat;
    if (r.names.size() >= kMaxFormats) return 0;
    r.names.emplace_back(name);
    return static_cast<TClipFormat>(kFirstRegisteredClipFormat + r.names.size() - 1);
}

std::optional<std::string> ClipFormatName(TClipFormat format) {
    if (format < kFirstRegisteredClipFormat) return std::nullopt;
    Registry& r = TheRegistry();
    std::lock_guard<std::mutex> guard(r.lock);
    size_t i = format - kFirstRegisteredClipFormat;
    if (i >= r.names.size()) return std::nullopt;
    return r.names[i];
}

}  // namespace platform
