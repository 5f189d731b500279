/*
 * Converts bytes to line-broken base64 text and back. Encoding cuts the input into chunks of one
 * line each, lets EncodeGroups write the digits and adds the line end itself. Decoding looks up
 * each character's class in a table built at compile time, gathers four places into a 24-bit group
 * and writes up to three bytes per group. The stream overload runs the string one first, so both
 * accept the same text.
 */
#include "client/base64.h"

namespace quorva {

namespace {

constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
constexpr size_t kLineChars = 64;
// 64 characters hold 16 groups, so a line carries 48 bytes. Being a multiple of 3, it lets padding
// appear only in the last line.
constexpr size_t kLineBytes = kLineChars / 4 * 3;

// Decoding classes of every byte: 0..63 a digit, then padding, blanks, others.
constexpr uint8_t kPad = 64, kBlank = 65, kBad = 66;

struct TDecodeTable {
    uint8_t v[256];
    constexpr TDecodeTable() : v() {
        // Everything starts as bad and the later assignments carve out the accepted characters, so
        // this loop must stay first.
        for (auto& x : v) x = kBad;
        for (int i = 0; i < 64; ++i) v[static_cast<unsigned char>(kAlphabet[i])] = static_cast<uint8_t>(i);
        v[static_cast<unsigned char>('=')] = kPad;
        for (char c : {'\r', '\n', ' ', '\t'}) v[static_cast<unsigned char>(c)] = kBlank;
    }
};
constexpr TDecodeTable kDecode;

char* EncodeGroups(const uint8_t* in, size_t count, char* out) {
    size_t i = 0;
    for (; i + 3 <= count; i += 3) {
        uint32_t v = (uint32_t(in[i]) << 16) | (uint32_t(in[i + 1]) << 8) | in[i + 2];
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = kAlphabet[(v >> 6) & 63];
        *out++ = kAlphabet[v & 63];
    }
    // One or two bytes are left over. The single byte 0x4D gives the digits 19 and 16, then two
    // pads: "TQ==".
    if (size_t rest = count - i; rest > 0) {
        uint32_t v = uint32_t(in[i]) << 16;
        if (rest == 2) v |= uint32_t(in[i + 1]) << 8;
        *out++ = kAlphabet[v >> 18];
        *out++ = kAlphabet[(v >> 12) & 63];
        *out++ = rest == 2 ? kAlphabet[(v >> 6) & 63] : '=';
        *out++ = '=';
    }
    return out;
}

}  // namespace

std::string EncodeBase64(const uint8_t* bytes, size_t count) {
    if (count == 0) return {};
    size_t chars = (count + 2) / 3 * 4;
    size_t lines = (chars + kLineChars - 1) / kLineChars;
    // For 50 bytes: 68 digits and pads, 2 lines, so 68 + 4 + 1 = 73 characters.
    std::string out(chars + lines * 2 + 1, '\0');
    char* p = out.data();
    for (size_t done = 0; done < count; done += kLineBytes) {
        size_t n = count - done < kLineBytes ? count - done : kLineBytes;
        p = EncodeGroups(bytes + done, n, p);
        *p++ = '\r';
        *p++ = '\n';
    }
    // The last character stays the terminating NUL.
    return out;
}

bool DecodeBase64(std::string_view text, std::string& out) {
    // Trailing NULs (the encoder's terminator) end the text.
    size_t end = text.size();
    while (end > 0 && text[end - 1] == '\0') --end;
    const auto* in = reinterpret_cast<const unsigned char*>(text.data());
    const size_t start = out.size();
    // An upper bound: three bytes per four characters, blanks and padding counted too. Bytes are
    // written only when a group is complete, so o cannot pass the end.
    out.resize(start + end / 4 * 3);
    char* o = out.data() + start;
    uint32_t group = 0;
    int inGroup = 0;
    int padding = 0;
    bool ok = true;
    for (size_t i = 0; i < end && ok; ++i) {
        uint8_t v = kDecode.v[in[i]];
        if (v < 64) {
            ok = padding == 0;  // nothing but padding may follow padding
            group = (group << 6) | v;
        } else if (v == kPad) {
            // Padding fills the third and/or fourth place of the last group.
            ok = inGroup >= 2;
            // The count is not reset after a group, so once padding was seen only blanks may
            // follow: a digit fails above, and another pad finds inGroup at 0.
            ++padding;
            group <<= 6;
        } else {
            ok = v == kBlank;
            continue;
        }
        if (++inGroup == 4) {
            *o++ = char(group >> 16);
            if (padding < 2) *o++ = char(group >> 8);
            if (padding < 1) *o++ = char(group);
            group = 0;
            inGroup = 0;
        }
    }
    // A text that stops inside a group is refused as well; the string then goes back to its old
    // length, its earlier content untouched.
    if (!ok || inGroup != 0) {
        out.resize(start);
        return false;
    }
    out.resize(static_cast<size_t>(o - out.data()));
    return true;
}

bool DecodeBase64(std::string_view text, platform::TStream& stream) {
    std::string bytes;
    if (!DecodeBase64(text, bytes)) return false;
    stream.WriteString(bytes);
    return true;
}

}  // namespace quorva
