// "\u" characters and the character keywords of the RTF reader: the
// character of a keyword outside the ANSI page, and the fallback characters
// that stand in for a "\u" character.
#include <string>

#include "platform/rtl/CodePages.h"
#include "richtext/model/DVRTFImpl.h"

namespace richtext {

using namespace dvrtf;

namespace {

// The character a character keyword stands for, or 0 when its byte is all it gives.
char16_t KeywordUnicode(const TDVRTFKeywordInfo& info) {
    if (info.Kind == rtf_kind_TypoChar) return static_cast<char16_t>(info.DefaultParam);
    switch (info.Action & 0xFF) {
    case 149: return 0x2022;  // "bullet"
    case 160: return 0x00A0;  // "~"
    default: return 0;
    }
}

}  // namespace

// A character that stands in for a "\u" character: list-level text keeps
// it in its 8-bit form only; elsewhere it is dropped.
void TDVRTFReader::Impl::SkipFallbackChar(uint8_t c) {
    if (St().Destination == rtf_dest_LevelText)
        if (TDVRTFListLevel97* level = CurLevel()) level->Text += static_cast<char>(c);
}

// A character keyword gives a byte of the ANSI page. Outside that page
// (or in a run that already holds "\u" characters) a byte above ASCII
// would be read in the font's page as another character, so the
// keyword's own character goes the way of "\u" characters instead.
void TDVRTFReader::Impl::OutputKeywordChar(const TDVRTFKeywordInfo& info) {
    const auto byte = static_cast<uint8_t>(info.Action);
    const char16_t unit = KeywordUnicode(info);
    if (byte < 0x80 || unit == 0 || St().Destination != rtf_dest_Normal ||
        (r.CurrentCodePage() == 1252 && pendingUnicode.empty())) {
        OutputChar(byte);
        return;
    }
    SyncTableLevel(true);
    if (r.OnNewUnicodeText) {
        pendingUnicode.emplace_back(pending.size(), unit);
        return;
    }
    const unsigned cp = r.CurrentCodePage();
    const auto bytes = platform::WideCharToMultiByte(cp, 0, std::u16string(1, unit), '\0');
    if (bytes && !bytes->empty() && ToWide(cp, *bytes) == std::u16string(1, unit)) {
        for (char b : *bytes) OutputText(static_cast<uint8_t>(b), false);
    } else {
        OutputText('?', false);  // the page has no such character
    }
}

void TDVRTFReader::Impl::UnicodeChar(int32_t param) {
    TDVRTFReaderState& st = St();
    int64_t n = param;
    if (n < 0) n += 65536;
    if (n < 32 && n != 9) return;  // control codes: the fallback stays
    if (n > 0xFFFF) return;
    const char16_t unit = static_cast<char16_t>(n);
    if (st.Destination == rtf_dest_Normal) {
        if (r.OnNewUnicodeText) {
            SyncTableLevel(true);
            pendingUnicode.emplace_back(pending.size(), unit);
            ucSkipLeft = st.UCSkip;
            return;
        }
        const unsigned cp = r.CurrentCodePage();
        const auto bytes = platform::WideCharToMultiByte(cp, 0, std::u16string(1, unit), '\0');
        if (!bytes || bytes->empty() || ToWide(cp, *bytes) != std::u16string(1, unit)) return;
        for (char b : *bytes)
            if (static_cast<uint8_t>(b) < 32 && b != 9) return;
        for (char b : *bytes) OutputText(static_cast<uint8_t>(b), true);
        ucSkipLeft = st.UCSkip;
    } else if (st.Destination == rtf_dest_LevelText) {
        TDVRTFListLevel97* level = CurLevel();
        // before the length byte a character would be read as the
        // length: the fallback stays, as in the 8-bit text
        if (!level || level->Text.empty()) return;
        if (level->TextW.empty()) {
            level->TextW += static_cast<char16_t>(static_cast<uint8_t>(level->Text[0]));  // the length
            level->TextW += ToWide(r.CurrentCodePage(), std::string_view(level->Text).substr(1));
        }
        level->TextW += unit;
        ucSkipLeft = st.UCSkip;
    }
    // names, instructions and other texts keep the fallback
}

}  // namespace richtext
