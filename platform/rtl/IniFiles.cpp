/*
 * Looks up and changes values in a text file of sections and keys. Nothing is cached: each lookup
 * or write reads the file anew, splits it into lines and walks them with the same two line
 * parsers, so changes by other programs are seen at the next call. Integer and boolean access is
 * built on the string methods, and a write replaces the whole file at once.
 */
#include "platform/rtl/IniFiles.h"

#include <algorithm>
#include <cctype>

#include "platform/rtl/Classes.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"

namespace platform {

namespace {

bool SameText(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    // The casts matter because tolower is undefined for negative char values, which bytes above
    // 127 can be.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
    return true;
}

// "[name]" gives the section name; anything else nothing.
bool SectionName(const std::string& line, std::string& name) {
    const std::string t = Trim(line);
    if (t.size() < 2 || t.front() != '[') return false;
    const auto close = t.find(']');
    if (close == std::string::npos) return false;
    // "[ Main ] text" gives "Main": what follows the first closing bracket is ignored.
    name = Trim(std::string_view(t).substr(1, close - 1));
    return true;
}

bool KeyValue(const std::string& line, std::string& key, std::string& value) {
    // The first equals sign divides the line, so "a=b=c" gives key "a" and value "b=c".
    const auto eq = line.find('=');
    if (eq == std::string::npos) return false;
    key = Trim(std::string_view(line).substr(0, eq));
    // A line such as "; a=b" is a comment although it contains an equals sign.
    if (key.empty() || key[0] == ';') return false;
    value = Trim(std::string_view(line).substr(eq + 1));
    // Blanks inside the quotes survive, since trimming came first; a value that is a single quote
    // character stays as it is.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    return true;
}

std::vector<std::string> ReadLines(const std::string& path) {
    std::string bytes;
    // A file that is missing, unreadable or too large gives no lines.
    if (!ReadWholeFile(path, bytes, nullptr, TIniFile::kMaxFileSize)) return {};
    return SplitLines(bytes);
}

}  // namespace

TIniFile::TIniFile(std::string path) : path_(std::move(path)) {}

std::string TIniFile::ReadString(const std::string& section, const std::string& key, const std::string& def) const {
    bool inSection = false;
    std::string name, k, v;
    for (const auto& line : ReadLines(path_)) {
        if (SectionName(line, name)) {
            if (inSection) break;  // the first section of that name answers
            inSection = SameText(name, section);
            continue;
        }
        if (inSection && KeyValue(line, k, v) && SameText(k, key)) return v;
    }
    return def;
}

int TIniFile::ReadInteger(const std::string& section, const std::string& key, int def) const {
    std::string v = ReadString(section, key, "");
    // "0x1F" gives 31. The whole text must be digits, so "0x1G" gives def, and values up to
    // 0xFFFFFFFF are taken as 32-bit patterns, which makes that one -1.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        try {
            size_t used = 0;
            const long long n = std::stoll(v.substr(2), &used, 16);
            if (used == v.size() - 2 && n >= INT32_MIN && n <= UINT32_MAX) return static_cast<int>(n);
        } catch (const std::exception&) {
        }
        return def;
    }
    const auto n = TryStrToInt(v);
    return n ? *n : def;
}

bool TIniFile::ReadBool(const std::string& section, const std::string& key, bool def) const {
    // Every number other than 0 counts as true.
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const std::string& section) const {
    std::string name;
    for (const auto& line : ReadLines(path_))
        if (SectionName(line, name) && SameText(name, section)) return true;
    return false;
}

std::vector<std::string> TIniFile::ReadSection(const std::string& section) const {
    std::vector<std::string> keys;
    bool inSection = false;
    std::string name, k, v;
    for (const auto& line : ReadLines(path_)) {
        if (SectionName(line, name)) {
            if (inSection) break;
            inSection = SameText(name, section);
            continue;
        }
        // Keys keep their spelling and order in the file, and repeated keys are listed again.
        if (inSection && KeyValue(line, k, v)) keys.push_back(k);
    }
    return keys;
}

bool TIniFile::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    std::vector<std::string> lines = ReadLines(path_);
    std::string name, k, v;
    int sectionAt = -1;
    // The line where a new key would go; -2 means that an existing key was replaced and nothing is
    // inserted.
    int insertAt = -1;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (SectionName(lines[i], name)) {
            if (sectionAt >= 0) break;
            if (SameText(name, section)) {
                sectionAt = static_cast<int>(i);
                insertAt = static_cast<int>(i) + 1;
            }
            continue;
        }
        if (sectionAt < 0) continue;
        if (KeyValue(lines[i], k, v) && SameText(k, key)) {
            // The key keeps the spelling it has in the file, not the caller's.
            lines[i] = k + "=" + value;
            insertAt = -2;
            break;
        }
        // Blank lines do not move the place: for "[A]", "x=1", "", "[B]" a new key of A goes to
        // index 2, before the blank line.
        if (!Trim(lines[i]).empty()) insertAt = static_cast<int>(i) + 1;
    }
    if (sectionAt < 0) {
        // A blank line sets the new section apart from the text before it.
        if (!lines.empty() && !Trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + section + "]");
        lines.push_back(key + "=" + value);
    } else if (insertAt >= 0) {
        lines.insert(lines.begin() + insertAt, key + "=" + value);
    }
    std::string text;
    // All lines are written with CR LF, whatever endings the file had.
    for (const auto& l : lines) text += l + "\r\n";
    return AtomicReplaceFile(path_, text);
}

bool TIniFile::WriteInteger(const std::string& section, const std::string& key, int value) {
    return WriteString(section, key, std::to_string(value));
}

}  // namespace platform
