#include "client/base64.h"

namespace quorva {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineChars = 64;

int Value(unsigned char c) {
    if (c >= 'A' && c <= 'Z') return c - 'A';
    if (c >= 'a' && c <= 'z') return c - 'a' + 26;
    if (c >= '0' && c <= '9') return c - '0' + 52;
    if (c == '+') return 62;
    if (c == '/') return 63;
    return -1;
}

bool IsBlank(unsigned char c) { return c == '\r' || c == '\n' || c == ' ' || c == '\t'; }

}  // namespace

std::string EncodeBase64(const uint8_t* bytes, size_t count) {
    if (count == 0) return {};
    size_t chars = (count + 2) / 3 * 4;
    size_t lines = (chars + kLineChars - 1) / kLineChars;
    std::string out;
    out.reserve(chars + lines * 2 + 1);
    size_t onLine = 0;
    auto put = [&](char c) {
        out.push_back(c);
        if (++onLine == kLineChars) {
            out += "\r\n";
            onLine = 0;
        }
    };
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t v = (uint32_t(bytes[i]) << 16) | (uint32_t(bytes[i + 1]) << 8) | bytes[i + 2];
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(kAlphabet[(v >> 6) & 63]);
        put(kAlphabet[v & 63]);
    }
    if (size_t rest = count - i; rest > 0) {
        uint32_t v = uint32_t(bytes[i]) << 16;
        if (rest == 2) v |= uint32_t(bytes[i + 1]) << 8;
        put(kAlphabet[v >> 18]);
        put(kAlphabet[(v >> 12) & 63]);
        put(rest == 2 ? kAlphabet[(v >> 6) & 63] : '=');
        put('=');
    }
    if (onLine != 0) out += "\r\n";
    out.push_back('\0');
    return out;
}

bool DecodeBase64(std::string_view text, std::string& out) {
    // Trailing NULs (the encoder's terminator) end the text.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\0') --end;
    std::string bytes;
    bytes.reserve(end / 4 * 3);
    uint32_t group = 0;
    int inGroup = 0;
    int padding = 0;
    for (size_t i = 0; i < end; ++i) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        if (IsBlank(c)) continue;
        if (c == '=') {
            // Padding fills the third and/or fourth place of the last group.
            if (inGroup < 2) return false;
            ++padding;
            group <<= 6;
            if (++inGroup == 4) {
                bytes.push_back(char(group >> 16));
                if (padding == 1) bytes.push_back(char(group >> 8));
                group = 0;
                inGroup = 0;
            }
            continue;
        }
        int v = Value(c);
        if (v < 0 || padding > 0) return false;
        group = (group << 6) | uint32_t(v);
        if (++inGroup == 4) {
            bytes.push_back(char(group >> 16));
            bytes.push_back(char(group >> 8));
            bytes.push_back(char(group));
            group = 0;
            inGroup = 0;
        }
    }
    if (inGroup != 0) return false;
    out += bytes;
    return true;
}

bool DecodeBase64(std::string_view text, platform::TStream& stream) {
    std::string bytes;
    if (!DecodeBase64(text, bytes)) return false;
    stream.WriteString(bytes);
    return true;
}

}  // namespace quorva
