// The SYMBOL and SEQ fields of the RTF reader, and the arguments of field
// instructions.
#include <climits>
#include <string>

#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVRTFImpl.h"

namespace richtext {

using namespace dvrtf;

namespace {

// A number without sign, with an optional fraction, up to 10^9.
bool ParseNumber(std::string_view s, double& value) {
    if (s.empty()) return false;
    // scale stays 0 in the whole part and afterwards is the weight of the next digit: "12.5" gives
    // 1, 12, then 12 + 5 * 0.1. A second point finds scale above 0 and fails, like a sign or a
    // letter; value is then left untouched.
    double v = 0, scale = 0;
    for (char c : s) {
        if (c >= '0' && c <= '9') {
            if (scale > 0) { v += (c - '0') * scale; scale /= 10; }
            else v = v * 10 + (c - '0');
            if (v > 1e9) return false;
        } else if (c == '.' && scale == 0) {
            scale = 0.1;
        } else {
            return false;
        }
    }
    value = v;
    return true;
}

}  // namespace

// Returns the first word or quoted text after start that is not a switch: for "SEQ Figure \*
// roman" and start 3 it gives "Figure". The result is empty when nothing but spaces and switches
// is left.
std::string GetFieldArgument(std::string_view text, size_t start) {
    size_t i = start;
    const size_t n = text.size();
    while (i < n) {
        while (i < n && text[i] == ' ') ++i;
        if (i >= n) return {};
        if (text[i] == '\\') {  // a switch
            while (i < n && text[i] != ' ') ++i;
            continue;
        }
        if (text[i] == '"') {
            const size_t from = i + 1;
            // A quote closes the argument only before a space or at the end of the text, so inner
            // quotes are kept: "a"b" yields a"b.
            for (size_t k = from; k < n; ++k)
                if (text[k] == '"' && (k + 1 == n || text[k + 1] == ' ')) return std::string(text.substr(from, k - from));
            return std::string(text.substr(from));  // no closing quote: the rest of the text
        }
        size_t e = i;
        while (e < n && text[e] != ' ') ++e;
        return std::string(text.substr(i, e - i));
    }
    return {};
}

// The instruction trimmed, without a leading backslash.
std::string TDVRTFReader::Impl::FieldText() const {
    std::string text = TrimSpaces(r.RTFState.FieldInstruction.Str());
    if (!text.empty() && text[0] == '\\') text.erase(0, 1);
    return text;
}

// Needs a code, a font and a size, as in SYMBOL 183 \f "Symbol" \s 10; if one of them is missing
// or malformed it returns before any state has changed.
void TDVRTFReader::Impl::FieldSymbol() {
    const std::string text = FieldText();
    // UpperAscii keeps the length, so offsets found in upper also fit text. The font name is cut
    // from text to keep its case.
    const std::string upper = UpperAscii(text);
    if (upper.rfind("SYMBOL", 0) != 0) return;
    size_t i = 6;
    while (i < text.size() && text[i] == ' ') ++i;
    size_t e = i;
    while (e < text.size() && text[e] != ' ') ++e;
    double code = 0, size = 0;
    if (!ParseNumber(std::string_view(text).substr(i, e - i), code)) return;
    const size_t f = upper.find("\\F", e);
    if (f == std::string::npos) return;
    const size_t q1 = text.find('"', f + 2);
    if (q1 == std::string::npos) return;
    size_t q2 = text.find('"', q1 + 1);
    if (q2 == std::string::npos) q2 = text.size();
    const std::string fontName = text.substr(q1 + 1, q2 - q1 - 1);
    const size_t s = upper.find("\\S", e);
    if (s == std::string::npos) return;
    size_t si = s + 2;
    while (si < text.size() && text[si] == ' ') ++si;
    size_t se = si;
    while (se < text.size() && text[se] != ' ') ++se;
    if (!ParseNumber(std::string_view(text).substr(si, se - si), size)) return;
    // The code must fit one nonzero byte; 65.5 is refused because it differs from its integer
    // part.
    if (code < 1 || code > 255 || code != static_cast<int>(code)) return;
    TDVRTFCharProperties& cp = Char();
    // Text read before the field has to go out first, or it would take the symbol's font and size.
    FlushOnly(true);
    const std::string oldName = cp.FontName;
    const int oldSize = cp.Size;
    cp.FontName = fontName;
    cp.Size = DVNearest(size);
    pending += static_cast<char>(static_cast<uint8_t>(code));
    // cp is the reader's live state, so the old font and size come back on both ways out;
    // otherwise the text after the field would inherit them.
    try {
        Flush(false, rtf_ts_ContinuePara);
    } catch (...) {
        cp.FontName = oldName;
        cp.Size = oldSize;
        throw;
    }
    cp.FontName = oldName;
    cp.Size = oldSize;
}

void TDVRTFReader::Impl::FieldSeq() {
    if (!r.OnNewSeq) return;
    const std::string text = FieldText();
    if (UpperAscii(text).rfind("SEQ", 0) != 0) return;
    const std::string name = GetFieldArgument(text, 3);
    TDVRTFSeqType type = rtf_seqDecimal;
    // The order matters: index k becomes type k + 1, so "\* ROMAN" at index 3 gives 4. The search
    // runs in text, not in an upper-case copy, because case alone tells the pairs apart.
    static const char* kFormats[] = {"\\* alphabetic", "\\* ALPHABETIC", "\\* roman", "\\* ROMAN"};
    for (int k = 0; k < 4; ++k) {
        if (text.find(kFormats[k]) != std::string::npos) {
            type = static_cast<TDVRTFSeqType>(k + 1);
            break;
        }
    }
    bool reset = false;
    int startFrom = 0;
    const size_t rs = text.find("\\r ");
    if (rs != std::string::npos) {
        size_t d = rs + 3;
        int64_t v = 0;
        size_t digits = 0;
        // Ten digits at most keep v far inside 64 bits; 9999999999 is then clamped to INT_MAX.
        // Without a digit after "\r " there is no reset.
        while (d < text.size() && text[d] >= '0' && text[d] <= '9' && digits < 10) {
            v = v * 10 + (text[d] - '0');
            ++d;
            ++digits;
        }
        if (digits > 0) {
            reset = true;
            startFrom = ClampInt(v, 0, INT_MAX);
        }
    }
    Para().Finalize();
    try {
        r.OnNewSeq(r, position, name, type, reset, startFrom);
    } catch (...) {
        throw RTFError{rtf_err_EventException};
    }
    // What follows continues the paragraph that now holds the sequence item, and the result text
    // stored in the field is skipped because the item takes its place.
    position = rtf_ts_ContinuePara;
    St().SkipFieldResult = true;
}

}  // namespace richtext
