#include "platform/rtl/CodePages.h"

#include "platform/rtl/CodePage.h"

#include <QChar>
#include <QString>

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstdint>
#include <cstring>
#include <iconv.h>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace platform {

namespace {

constexpr char16_t kUndefined = 0xFFFF;
constexpr char16_t kReplacement = 0xFFFD;

// ---------------------------------------------------------------------------
// Single-byte pages: a forward table of 256 code units and a reverse table
// over the whole BMP, built once per page on first use.

class TSingleByteCodec {
public:
    explicit TSingleByteCodec(const char16_t* generated) {
        for (int b = 0; b < 256; ++b) {
            char16_t u = generated[b];
            if (u == kUndefined) u = (b >= 0x80 && b <= 0x9F) ? static_cast<char16_t>(b) : kReplacement;
            forward_[b] = u;
        }
        Init();
    }
    // Windows-1252 comes from the ANSI page's own mapping.
    struct FromCp1252 {};
    explicit TSingleByteCodec(FromCp1252) {
        for (int b = 0; b < 256; ++b)
            forward_[b] = static_cast<char16_t>(Cp1252ToUnicode(static_cast<unsigned char>(b)));
        Init();
    }

    char16_t Decode(unsigned char b) const { return forward_[b]; }
    // The byte for a code unit, or -1 when the page has none.
    int Encode(char16_t u) const {
        const unsigned char b = reverse_[u];
        return (b != 0 || u == 0) ? b : -1;
    }

private:
    void Init() {
        reverse_.fill(0);
        for (int b = 255; b >= 1; --b)
            if (forward_[b] != kReplacement) reverse_[forward_[b]] = static_cast<unsigned char>(b);
    }

    std::array<char16_t, 256> forward_{};
    std::array<unsigned char, 65536> reverse_{};
};

const TSingleByteCodec* FindSingleByte(unsigned page) {
    static const auto codecs = [] {
        std::map<unsigned, std::unique_ptr<TSingleByteCodec>> all;
        all.emplace(1252u, std::make_unique<TSingleByteCodec>(TSingleByteCodec::FromCp1252{}));
        for (int i = 0; i < detail::kSingleBytePageCount; ++i)
            all.emplace(detail::kSingleBytePages[i].codePage,
                        std::make_unique<TSingleByteCodec>(detail::kSingleBytePages[i].table));
        return all;
    }();
    const auto it = codecs.find(page);
    return it == codecs.end() ? nullptr : it->second.get();
}

// ---------------------------------------------------------------------------
// Pages through iconv.

const char* IconvName(unsigned page) {
    switch (page) {
        case 932: return "CP932";
        case 936: return "CP936";
        case 949: return "CP949";
        case 950: return "CP950";
        case 1361: return "JOHAB";
        case 850: return "CP850";
        case 10000: return "MACINTOSH";
        default: return nullptr;
    }
}

constexpr const char* kUtf16Name = std::endian::native == std::endian::little ? "UTF-16LE" : "UTF-16BE";

struct TIconvCloser {
    void operator()(void* cd) const { iconv_close(static_cast<iconv_t>(cd)); }
};
using TIconvHandle = std::unique_ptr<void, TIconvCloser>;

// One open descriptor per page and direction and thread; nullptr when the
// C library cannot convert the page.
iconv_t IconvFor(unsigned page, bool toUnicode) {
    thread_local std::map<std::pair<unsigned, bool>, TIconvHandle> handles;
    const auto key = std::make_pair(page, toUnicode);
    auto it = handles.find(key);
    if (it == handles.end()) {
        TIconvHandle h;
        if (const char* name = IconvName(page)) {
            iconv_t cd = toUnicode ? iconv_open(kUtf16Name, name) : iconv_open(name, kUtf16Name);
            if (cd != reinterpret_cast<iconv_t>(-1)) h.reset(cd);
        }
        it = handles.emplace(key, std::move(h)).first;
    }
    iconv_t cd = static_cast<iconv_t>(it->second.get());
    if (cd) iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return cd;
}

// Glyphs that the OEM page shows for its control bytes 0x01-0x1F and 0x7F.
constexpr char16_t kOemGlyphs[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr char16_t kOemGlyph7F = 0x2302;

// The OEM control byte whose glyph is u, or -1. Only the symbols that the page
// has no other byte for are taken back (U+00B6 and U+00A7 keep their own bytes).
int OemControlForGlyph(char16_t u) {
    if (u < 0x2000) return -1;
    if (u == kOemGlyph7F) return 0x7F;
    for (int b = 1; b < 32; ++b)
        if (kOemGlyphs[b] == u) return b;
    return -1;
}

// How the double-byte pages frame their text: which bytes open a pair and
// which may follow such a byte. A byte that opens a pair but is not followed
// by a valid second byte stands alone. Single-byte pages have no lead bytes.
bool IsLeadByte(unsigned page, unsigned char b) {
    switch (page) {
        case 932: return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        case 936:
        case 949:
        case 950: return b >= 0x81 && b <= 0xFE;
        case 1361: return (b >= 0x84 && b <= 0xD3) || (b >= 0xD8 && b <= 0xDE) || (b >= 0xE0 && b <= 0xF9);
        default: return false;
    }
}

bool IsTrailByte(unsigned page, unsigned char b) {
    switch (page) {
        case 932: return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFC);
        case 936: return (b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xFE);
        case 949: return (b >= 0x41 && b <= 0x5A) || (b >= 0x61 && b <= 0x7A) || (b >= 0x81 && b <= 0xFE);
        case 950: return (b >= 0x40 && b <= 0x7E) || (b >= 0xA1 && b <= 0xFE);
        case 1361: return (b >= 0x31 && b <= 0x7E) || (b >= 0x81 && b <= 0xFE);
        default: return false;
    }
}

// Bytes of the sequence that starts at bytes[pos]: 2 for a lead byte with a
// valid second byte after it, else 1. Never more than what is left.
size_t SequenceLength(unsigned page, std::string_view bytes, size_t pos) {
    const auto lead = static_cast<unsigned char>(bytes[pos]);
    if (pos + 1 < bytes.size() && IsLeadByte(page, lead) &&
        IsTrailByte(page, static_cast<unsigned char>(bytes[pos + 1])))
        return 2;
    return 1;
}

// Pairs that the system's pages define and the C library's converters lack.
struct TPairSupplement {
    unsigned page;
    std::uint16_t pair;
    char16_t unit;
};
constexpr TPairSupplement kPairSupplements[] = {
    {949, 0xA2E6, 0x20AC},  // euro sign
    {949, 0xA2E7, 0x00AE},  // registered sign
    {949, 0xA2E8, 0x327E},  // circled Korean postal mark
};

char16_t SupplementFor(unsigned page, std::string_view seq) {
    if (seq.size() != 2) return 0;
    const auto pair = static_cast<std::uint16_t>((static_cast<unsigned char>(seq[0]) << 8) |
                                                 static_cast<unsigned char>(seq[1]));
    for (const TPairSupplement& s : kPairSupplements)
        if (s.page == page && s.pair == pair) return s.unit;
    return 0;
}

// One framed sequence on its own: its characters, or one replacement when
// the converter rejects it.
void DecodeSequence(iconv_t cd, unsigned page, std::string_view seq, std::u16string& out) {
    if (const char16_t unit = SupplementFor(page, seq)) {
        out.push_back(unit);
        return;
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    char16_t buf[4];
    char* in = const_cast<char*>(seq.data());
    size_t inLeft = seq.size();
    char* outp = reinterpret_cast<char*>(buf);
    size_t outLeft = sizeof(buf);
    const size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
    const size_t units = static_cast<size_t>(reinterpret_cast<char16_t*>(outp) - buf);
    if (r == static_cast<size_t>(-1) || inLeft != 0 || units == 0) {
        out.push_back(kReplacement);
    } else {
        out.append(buf, units);
    }
}

// Whole runs go through the converter at once. When it stops at a sequence it
// rejects, the output of that call is dropped and the same bytes are taken
// again one framed sequence at a time up to and past the rejected one, so
// that a rejected sequence becomes one replacement where it stands and the
// characters around it are kept, whatever the converter did consume. The
// position only ever moves forward and never past the input.
std::u16string IconvDecode(iconv_t cd, unsigned page, std::string_view bytes) {
    std::u16string out;
    out.reserve(bytes.size());
    char16_t buf[1024];
    size_t pos = 0;
    while (pos < bytes.size()) {
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
        char* in = const_cast<char*>(bytes.data() + pos);
        size_t inLeft = bytes.size() - pos;
        char* outp = reinterpret_cast<char*>(buf);
        size_t outLeft = sizeof(buf);
        const size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
        const int err = errno;
        const size_t stop = static_cast<size_t>(in - bytes.data());
        if (r != static_cast<size_t>(-1) || err == E2BIG) {
            out.append(buf, static_cast<size_t>(reinterpret_cast<char16_t*>(outp) - buf));
            if (stop == pos && r == static_cast<size_t>(-1)) {
                // No room for even one character: cannot happen with this
                // buffer, but never loop on it.
                DecodeSequence(cd, page, bytes.substr(pos, SequenceLength(page, bytes, pos)), out);
                pos += SequenceLength(page, bytes, pos);
            } else {
                pos = stop;
            }
            continue;
        }
        // EILSEQ or EINVAL somewhere at or before stop.
        while (pos <= stop && pos < bytes.size()) {
            const size_t len = SequenceLength(page, bytes, pos);
            DecodeSequence(cd, page, bytes.substr(pos, len), out);
            pos += len;
        }
    }
    return out;
}

std::string IconvEncode(iconv_t cd, std::u16string_view text, char defaultChar, bool oemGlyphs) {
    std::string out;
    out.reserve(text.size() + text.size() / 2);
    char buf[4096];
    size_t pos = 0;
    while (pos < text.size()) {
        // Convert up to the next OEM glyph (taken back to its control byte here).
        size_t end = text.size();
        if (oemGlyphs) {
            for (size_t k = pos; k < end; ++k)
                if (OemControlForGlyph(text[k]) >= 0) { end = k; break; }
            if (end == pos) {
                out.push_back(static_cast<char>(OemControlForGlyph(text[pos])));
                ++pos;
                continue;
            }
        }
        char* in = reinterpret_cast<char*>(const_cast<char16_t*>(text.data() + pos));
        size_t inLeft = (end - pos) * sizeof(char16_t);
        while (inLeft > 0) {
            char* outp = buf;
            size_t outLeft = sizeof(buf);
            const size_t r = iconv(cd, &in, &inLeft, &outp, &outLeft);
            const int err = errno;
            out.append(buf, static_cast<size_t>(outp - buf));
            if (r == static_cast<size_t>(-1) && err != E2BIG) {
                // A character the page lacks, or a lone surrogate: the default
                // character for each code unit of it.
                size_t units = 1;
                if (inLeft >= 4) {
                    char16_t hi, lo;
                    std::memcpy(&hi, in, 2);
                    std::memcpy(&lo, in + 2, 2);
                    if (hi >= 0xD800 && hi <= 0xDBFF && lo >= 0xDC00 && lo <= 0xDFFF) units = 2;
                }
                out.append(units, defaultChar);
                in += units * 2;
                inLeft -= std::min(inLeft, units * 2);
                iconv(cd, nullptr, nullptr, nullptr, nullptr);
            }
        }
        // Flush any shift state (none of these pages has one, but be exact).
        char* outp = buf;
        size_t outLeft = sizeof(buf);
        iconv(cd, nullptr, nullptr, &outp, &outLeft);
        out.append(buf, static_cast<size_t>(outp - buf));
        pos = end;
    }
    return out;
}

// ---------------------------------------------------------------------------
// Composite check: a base character followed by non-spacing marks.

bool IsNonSpacingMark(char16_t u) {
    return u >= 0x0300 && QChar::category(static_cast<char32_t>(u)) == QChar::Mark_NonSpacing;
}

// The precomposed form of base + mark, or 0 when there is none.
char16_t Compose(char16_t base, char16_t mark) {
    const QChar pair[2] = {QChar(base), QChar(mark)};
    const QString composed = QString(pair, 2).normalized(QString::NormalizationForm_C);
    return composed.size() == 1 ? composed.at(0).unicode() : char16_t{0};
}

// Rewrites text for WC_COMPOSITECHECK: a base and its first mark become the
// precomposed character when canEncode accepts it; marks that remain are
// dropped (WC_DISCARDNS), turned into U+FFFF, which no page has, so that they
// become the default character (WC_DEFAULTCHAR), or kept to be converted on
// their own (WC_SEPCHARS, the default).
template <typename CanEncode>
std::u16string ApplyCompositeCheck(std::u16string_view text, unsigned flags, CanEncode canEncode) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (i + 1 < text.size() && IsNonSpacingMark(text[i + 1]) && !IsNonSpacingMark(c)) {
            const char16_t composed = Compose(c, text[i + 1]);
            size_t j = i + 1;
            if (composed != 0 && canEncode(composed)) {
                out.push_back(composed);
                ++j;
            } else {
                out.push_back(c);
            }
            for (; j < text.size() && IsNonSpacingMark(text[j]); ++j) {
                if (flags & WC_DISCARDNS) continue;
                if (flags & WC_DEFAULTCHAR) out.push_back(kUndefined);
                else out.push_back(text[j]);
            }
            i = j - 1;
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool NeedsCompositeCheck(std::u16string_view text) {
    for (char16_t u : text)
        if (IsNonSpacingMark(u)) return true;
    return false;
}

// The locale table: ANSI code page by primary language.
unsigned AnsiCodePageOfLanguage(unsigned langId) {
    switch (langId & 0x3FF) {
        case 0x11: return 932;
        case 0x12: return 949;
        case 0x04: {
            const unsigned sub = langId >> 10;
            return (sub == 0x02 || sub == 0x04) ? 936 : 950;
        }
        case 0x08: return 1253;
        case 0x1F: return 1254;
        case 0x2A: return 1258;
        case 0x0D: return 1255;
        case 0x01: case 0x20: case 0x29: return 1256;
        case 0x02: case 0x19: case 0x22: case 0x23: case 0x2F: return 1251;
        case 0x1E: return 874;
        case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x1C: case 0x24: return 1250;
        case 0x25: case 0x26: case 0x27: return 1257;
        default: return 1252;
    }
}

}  // namespace

unsigned GetACP() { return kAnsiCodePage; }
unsigned GetOEMCP() { return kOemCodePage; }
unsigned GetMacCP() { return kMacCodePage; }

unsigned ResolveCodePage(unsigned codePage) {
    switch (codePage) {
        case CP_ACP:
        case CP_THREAD_ACP: return GetACP();
        case CP_OEMCP: return GetOEMCP();
        case CP_MACCP: return GetMacCP();
        default: return codePage;
    }
}

bool IsValidCodePage(unsigned codePage) {
    const unsigned page = ResolveCodePage(codePage);
    return FindSingleByte(page) != nullptr || IconvFor(page, true) != nullptr;
}

std::optional<std::u16string> MultiByteToWideChar(unsigned codePage, unsigned flags,
                                                  std::string_view bytes) {
    std::u16string out;
    if (!MultiByteToWideChar(codePage, flags, bytes, out)) return std::nullopt;
    return out;
}

bool MultiByteToWideChar(unsigned codePage, unsigned flags, std::string_view bytes, std::u16string& out) {
    const unsigned page = ResolveCodePage(codePage);
    if (const TSingleByteCodec* codec = FindSingleByte(page)) {
        out.resize(bytes.size());
        for (size_t i = 0; i < bytes.size(); ++i) out[i] = codec->Decode(static_cast<unsigned char>(bytes[i]));
        return true;
    }
    out.clear();
    iconv_t cd = IconvFor(page, true);
    if (!cd) return false;
    out = IconvDecode(cd, page, bytes);
    if (page == kOemCodePage && (flags & MB_USEGLYPHCHARS)) {
        for (char16_t& u : out) {
            if (u > 0 && u < 0x20) u = kOemGlyphs[u];
            else if (u == 0x7F) u = kOemGlyph7F;
        }
    }
    return true;
}

std::optional<std::string> WideCharToMultiByte(unsigned codePage, unsigned flags,
                                               std::u16string_view text, char defaultChar) {
    const unsigned page = ResolveCodePage(codePage);
    const TSingleByteCodec* codec = FindSingleByte(page);
    iconv_t cd = codec ? nullptr : IconvFor(page, false);
    if (!codec && !cd) return std::nullopt;

    std::u16string composed;
    if ((flags & WC_COMPOSITECHECK) && NeedsCompositeCheck(text)) {
        if (codec) {
            composed = ApplyCompositeCheck(text, flags, [codec](char16_t u) { return codec->Encode(u) >= 0; });
        } else {
            composed = ApplyCompositeCheck(text, flags, [page](char16_t u) {
                iconv_t probe = IconvFor(page, false);
                char* in = reinterpret_cast<char*>(&u);
                size_t inLeft = 2;
                char buf[8];
                char* outp = buf;
                size_t outLeft = sizeof(buf);
                return iconv(probe, &in, &inLeft, &outp, &outLeft) != static_cast<size_t>(-1);
            });
            cd = IconvFor(page, false);
        }
        text = composed;
    }

    if (codec) {
        std::string out(text.size(), '\0');
        for (size_t i = 0; i < text.size(); ++i) {
            const int b = codec->Encode(text[i]);
            out[i] = b >= 0 ? static_cast<char>(b) : defaultChar;
        }
        return out;
    }
    return IconvEncode(cd, text, defaultChar, page == kOemCodePage);
}

void CharUpperBuffW(char16_t* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        const char16_t u = text[i];
        if (u < 0x80) {
            if (u >= 'a' && u <= 'z') text[i] = static_cast<char16_t>(u - 0x20);
        } else if (!QChar::isSurrogate(u)) {
            const char32_t up = QChar::toUpper(static_cast<char32_t>(u));
            if (up <= 0xFFFF) text[i] = static_cast<char16_t>(up);
        }
    }
}

std::uint32_t GetKeyboardLayout() {
    constexpr std::uint32_t kSpanishSpain = 0x0C0A;
    return (kSpanishSpain << 16) | kSpanishSpain;
}

std::string GetLocaleInfoA(std::uint32_t locale, unsigned lcType) {
    const unsigned langId = locale & 0xFFFF;
    if (langId == 0) return {};
    char buf[16];
    switch (lcType) {
        case LOCALE_ILANGUAGE:
            std::snprintf(buf, sizeof(buf), "%04x", langId);
            return buf;
        case LOCALE_IDEFAULTANSICODEPAGE:
            std::snprintf(buf, sizeof(buf), "%u", AnsiCodePageOfLanguage(langId));
            return buf;
        default:
            return {};
    }
}

bool IsDoubleBytePage(unsigned codePage) {
    switch (ResolveCodePage(codePage)) {
        case 932:
        case 936:
        case 949:
        case 950:
        case 1361: return true;
        default: return false;
    }
}

bool IsDoubleByteLeadByte(unsigned codePage, unsigned char b) { return IsLeadByte(ResolveCodePage(codePage), b); }

std::size_t CharSequenceLength(unsigned codePage, std::string_view bytes, std::size_t pos) {
    if (pos >= bytes.size()) return 0;
    return SequenceLength(ResolveCodePage(codePage), bytes, pos);
}

}  // namespace platform
