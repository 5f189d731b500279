// Settings files with the private-profile lookup rules: sections and keys are
// found case-insensitively, the first occurrence wins, blanks around names
// and values are dropped, a value in matching quotes loses them, and a missing
// file, section or key gives the caller's default.
#pragma once

#include <string>
#include <vector>

namespace platform {

class TIniFile {
public:
    explicit TIniFile(std::string path);

    const std::string& FileName() const { return path_; }
    std::string ReadString(const std::string& section, const std::string& key, const std::string& def) const;
    int ReadInteger(const std::string& section, const std::string& key, int def) const;
    bool ReadBool(const std::string& section, const std::string& key, bool def) const;
    bool SectionExists(const std::string& section) const;
    std::vector<std::string> ReadSection(const std::string& section) const;  // key names

    // Writes a value, creating the file, section or key as needed; the file is
    // rewritten through a temporary file. False when it cannot be written.
    bool WriteString(const std::string& section, const std::string& key, const std::string& value);
    bool WriteInteger(const std::string& section, const std::string& key, int value);

    // Settings files larger than this are treated as empty.
    static constexpr size_t kMaxFileSize = 16u << 20;

private:
    std::string path_;
};

}  // namespace platform
