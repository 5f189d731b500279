// Writes that never leave a file the user keeps half-written.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// Replaces the file's contents as a whole: writes a temporary file beside it,
// flushes it to disk and renames it over the target. On failure the old file
// is left as it was, the temporary file is removed and false is returned with
// a reason in *error (when given).
bool AtomicReplaceFile(const std::string& path, std::string_view bytes, std::string* error = nullptr);

// Appends bytes to the file with one write on a file opened in append mode, so
// that lines written by several processes at once never interleave. A missing
// file is created, unless mustExist is set: then the append fails and nothing
// is created (a file that vanished is not brought back without its header).
// False with a reason on failure.
bool AppendToFile(const std::string& path, std::string_view bytes, std::string* error = nullptr,
                  bool mustExist = false);

// Reads a whole file; false with a reason when it cannot be read or is larger
// than maxBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes, std::string* error = nullptr,
                   size_t maxBytes = static_cast<size_t>(1) << 31);

}  // namespace platform
