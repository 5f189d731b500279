// Inside of TDVRTFReader, shared by the reader's units (never included
// outside the DVRTF* sources): the parser's state between two bytes and the
// members that read text, groups, destinations, properties, pictures and
// fields, with the small helpers they share.
#pragma once

#include <algorithm>
#include <climits>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/rtl/CodePages.h"
#include "richtext/model/DVRTF.h"

namespace richtext {

namespace dvrtf {

// An internal failure, carried up to ReadFromStream as its code.
struct RTFError {
    TDVRTFErrorCode code;
};

inline int ClampInt(int64_t v, int64_t lo, int64_t hi) { return static_cast<int>(std::clamp(v, lo, hi)); }
inline int Negate(int v) { return v == INT_MIN ? INT_MAX : -v; }

// a / b rounded to the nearest integer, halves to the even neighbour (b > 0).
inline int64_t RoundDiv(int64_t a, int64_t b) {
    int64_t q = a / b, r = a % b;
    if (r < 0) { r += b; --q; }
    const int64_t twice = 2 * r;
    if (twice > b || (twice == b && (q & 1) != 0)) ++q;
    return q;
}

inline void SetStyle(platform::TFontStyles& styles, platform::TFontStyle style, bool on) {
    if (on) styles.Include(style); else styles.Exclude(style);
}

inline int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

inline bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

inline std::string UpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

inline std::string TrimSpaces(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

inline std::u16string ToWide(unsigned codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    if (auto w = platform::MultiByteToWideChar(codePage, 0, bytes)) return *w;
    if (auto w = platform::MultiByteToWideChar(platform::CP_ACP, 0, bytes)) return *w;
    return std::u16string(bytes.begin(), bytes.end());
}

// The parts of the list and list-override tables, each in the last one of
// the part before it.
enum class TListPart : uint8_t { None, List, Level, Override, OverrideLevel };

inline constexpr int kReadBufferSize = 4096;
inline constexpr size_t kHexBlockSize = 65536;
inline constexpr int64_t kProgressThreshold = 20480;

}  // namespace dvrtf

struct TDVRTFReader::Impl {
    explicit Impl(TDVRTFReader& reader) : r(reader) {}

    TDVRTFReader& r;
    platform::TStream* stream = nullptr;
    int64_t streamStart = 0, streamSize = 0;
    std::vector<uint8_t> buffer;
    size_t bufferLen = 0, bufferPos = 0;
    bool hasPushback = false;
    uint8_t pushback = 0;
    bool progress = false;
    int lastPercent = -1;
    std::string pending;
    // "\u" characters in the pending text: byte offset and code unit.
    std::vector<std::pair<size_t, char16_t>> pendingUnicode;
    int groupLevel = 0;
    std::vector<std::unique_ptr<TDVRTFReaderState>> stack;
    std::unique_ptr<TDVRTFPicture> picture;
    std::unique_ptr<TDVRTFObject> object;
    // The group levels that created them: closing that group frees them.
    int pictureLevel = 0, objectLevel = 0;
    std::unique_ptr<TDVRTFMarkerProperties> pnMarker;
    int pnSectLevel = 0;
    TDVRTFPosition position = rtf_ts_NewPara;
    bool force = false;
    // A paragraph ended by "\par" is the last thing read, and a "\pard"
    // came after it: a "\cell" now closes one more, empty paragraph.
    // ("\par\cell" alone closes only the paragraph before.)
    bool parBreak = false, pardAfterPar = false;
    int64_t binCount = 0;
    bool binDrop = false;
    bool optionalDest = false;
    bool shpPictInserted = false;
    bool objectInserted = false;
    uint8_t hexByte = 0;
    bool hexHalf = false;
    int ucSkipLeft = 0;
    std::vector<int> noteTableLevels;  // table levels outside the open notes
    // Where body text went on before a header, footer or note began, with
    // the group level that began it.
    struct TBodyPosition {
        int level;
        TDVRTFPosition position;
    };
    std::vector<TBodyPosition> bodyPositions;
    std::vector<uint8_t> hexBlock;

    TDVRTFReaderState& St() { return r.RTFState; }
    TDVRTFParaProperties& Para() { return r.RTFState.ParaProps; }
    TDVRTFCharProperties& Char() { return r.RTFState.CharProps; }

    // Called for every byte of the document: kept inline wherever it is used.
    [[gnu::always_inline]] int GetChar() {
        if (hasPushback) {
            hasPushback = false;
            return pushback;
        }
        if (bufferPos >= bufferLen && !Refill()) return -1;
        return buffer[bufferPos++];
    }

    void PushBack(int c) {
        hasPushback = true;
        pushback = static_cast<uint8_t>(c);
    }

    // ----- the parser (DVRTF.cpp)
    void Reset();
    bool Refill();
    void FireUpdateMarker();
    bool FireTable(TDVRTFTableEventKind kind);
    void SyncTableLevel(bool closeAllowed);
    void Flush(bool isBreak, TDVRTFPosition brk);
    void FlushOnly(bool sync);
    void OutputText(uint8_t c, bool sync);
    void OutputChar(uint8_t c);
    void PushState();
    void PopState();
    uint8_t ReadHexPair();
    void ParseKeyword();
    void TranslateKeyword(const std::string& keyword, int32_t param, bool hasParam);
    TDVRTFErrorCode Parse();
    TDVRTFErrorCode Finish();

    // ----- "\u" and character keywords (DVRTFUnicode.cpp)
    void SkipFallbackChar(uint8_t c);
    void OutputKeywordChar(const TDVRTFKeywordInfo& info);
    void UnicodeChar(int32_t param);

    // ----- destinations (DVRTFDestinations.cpp)
    TDVRTFListLevel97* CurLevel();
    // The list-table part that a destination needs or adds.
    bool HasListPart(dvrtf::TListPart part);
    void AddListPart(dvrtf::TListPart part);
    void ChangeDestination(int id, int param);
    // The step of ChangeDestination that starts pictures and objects.
    bool StartPictureOrObject(int id, TDVRTFDestination& d);
    void EndDestination(TDVRTFDestination dest, const TDVRTFAppendText& enclosingInstruction);

    // ----- fields (DVRTFFields.cpp)
    std::string FieldText() const;
    void FieldSymbol();
    void FieldSeq();

    // ----- properties (DVRTFProperties.cpp)
    bool ColorAt(int index, TColor& color) const;
    TDVRTFCellProperties& CurCell();
    TDVRTFTab& CurTab();
    TDVRTFBorderSide* CurBorderSide();
    TDVRTFCustomMarkerProperties* CurMarker();
    void ApplyMarkerProperty(int action, int p);
    void ApplyListLevelProperty(int action, int p);
    void ApplyPictureProperty(int action, int p);
    void SetHidden(bool hidden);
    void ApplyProperty(int action, int32_t p);
    void ApplyStateProperty(int action, int32_t p);
    bool ApplyCharStateProperty(int action, int32_t p);
    bool ApplyParaStateProperty(int action, int32_t p);
    bool ApplySectionStateProperty(int action, int32_t p);
    bool ApplyTableStateProperty(int action, int32_t p);

    // ----- pictures and objects (DVRTFPictures.cpp)
    void HexSweep(int c, TDVMemoryStream& data);
    void EndPicture();
    std::unique_ptr<platform::TGraphic> LoadFieldPicture(const std::string& name, bool& invalid);
    void FieldIncludePicture(const TDVRTFAppendText& enclosingInstruction);
};

}  // namespace richtext
