/*
 * Handles item text, which is a byte string holding either 8-bit characters of a code page or
 * UTF-16 code units with the low byte first; the options argument tells which. It copies and edits
 * such text by character, converts it between the two forms, maps charsets to code pages and
 * languages, finds line breaks, and builds the form that is drawn. Most measuring first turns the
 * text into code units and then into an x position for each character, with zero-width characters
 * taking no room. The canvas must already have the right font, since its charset decides how 8-bit
 * text is read. The tables are constant; state kept between calls is the soft hyphen switch and
 * one set of measuring buffers per thread.
 */
#include "richtext/model/DVUni.h"

#include "platform/gfx/Graphics.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePages.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <cstdlib>
#include <optional>

namespace richtext {

// Switches the display of soft hyphens for the whole program. PrepareDisplayText shows them when
// both this and its own argument are true.
bool DVAllowSoftHyphenDisplay = true;

namespace {

// Asks for precomposed characters, and for glyph characters in place of control characters.
constexpr unsigned kToUnicodeFlags = platform::MB_PRECOMPOSED | platform::MB_USEGLYPHCHARS;
// With these flags a character the page cannot hold becomes the default character, which the
// callers give as '?'.
constexpr unsigned kFromUnicodeFlags =
    platform::WC_COMPOSITECHECK | platform::WC_SEPCHARS | platform::WC_DISCARDNS | platform::WC_DEFAULTCHAR;

constexpr char16_t kZWSP = 0x200B;  // zero-width space
constexpr char16_t kZWJ = 0x200D;   // zero-width joiner
constexpr char16_t kWJ = 0x2060;    // word joiner
// A soft hyphen is not drawn as stored: PrepareDisplayText turns it into the shown sign below or
// into a zero-width space.
constexpr char16_t kSoftHyphen = 0x00AD;
constexpr char16_t kShownSoftHyphen = 0x00AC;

// The characters that measuring counts as having no width, whatever the font says. The zero-width
// non-joiner U+200C is not among them.
bool IsZeroWidth(char16_t ch) { return ch == kZWSP || ch == kZWJ || ch == kWJ; }

// ---------------------------------------------------------------------------
// Line-break tables.

struct TClassRange {
    // Both ends belong to the range. GetLineBreakClass examines a single candidate, so the ranges
    // must be ascending and must not overlap.
    char16_t lo, hi;
    TDVLineBreakClass cls;
};

// Break action by the class of the earlier character (row) and of the later one (column).
constexpr std::uint8_t kPairTable[20][20] = {
    //   OP CL QU GL NS EX SY IS PR PO NU AL ID IN HY BA BB B2 ZW CM
    {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1},  // OP
    {0, 2, 1, 1, 2, 2, 2, 2, 0, 1, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // CL
    {2, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},  // QU
    {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},  // GL
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // NS
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // EX
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // SY
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // IS
    {1, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 1, 0, 1, 1, 0, 0, 2, 1},  // PR
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // PO
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},  // NU
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},  // AL
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 1, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1},  // ID
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 1, 1, 1, 0, 0, 2, 1},  // IN
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // HY
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 2, 1},  // BA
    {1, 2, 1, 1, 1, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 1},  // BB
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 2, 1},  // B2
    {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1},  // ZW
    {0, 2, 1, 1, 1, 2, 2, 2, 0, 0, 1, 1, 0, 1, 1, 1, 0, 0, 2, 1},  // CM
};

// Classes of U+0000 to U+00FF.
constexpr TDVLineBreakClass kLatin1[256] = {
    lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbBA, lbAL, lbCM, lbAL, lbAL, lbCM, lbCM,  // 00
    lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM,  // 10
    lbAL, lbEX, lbQU, lbAL, lbGL, lbPO, lbAL, lbQU, lbOP, lbCL, lbAL, lbPR, lbIS, lbHY, lbIS, lbSY,  // 20
    lbNU, lbNU, lbNU, lbNU, lbNU, lbNU, lbNU, lbNU, lbNU, lbNU, lbIS, lbIS, lbAL, lbAL, lbAL, lbEX,  // 30
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL,  // 40
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbOP, lbPR, lbCL, lbAL, lbAL,  // 50
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL,  // 60
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbOP, lbBA, lbCL, lbAL, lbCM,  // 70
    lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM,  // 80
    lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM, lbCM,  // 90
    lbGL, lbAL, lbPO, lbPR, lbPR, lbPR, lbAL, lbAL, lbAL, lbAL, lbAL, lbQU, lbAL, lbBA, lbAL, lbAL,  // A0
    lbPO, lbPR, lbAL, lbAL, lbBB, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbQU, lbAL, lbAL, lbAL, lbAL,  // B0
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL,  // C0
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL,  // D0
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL,  // E0
    lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL, lbAL,  // F0
};

// Code units from U+0100 on that are not AL, in ascending order.
constexpr TClassRange kRanges[] = {
    {0x02C8, 0x02C8, lbBB}, {0x02CC, 0x02CC, lbBB}, {0x0300, 0x034F, lbCM}, {0x0360, 0x036F, lbCM},
    {0x0483, 0x0486, lbCM}, {0x0488, 0x0489, lbCM}, {0x0589, 0x0589, lbIS}, {0x058A, 0x058A, lbBA},
    {0x0591, 0x05A1, lbCM}, {0x05A3, 0x05B9, lbCM}, {0x05BB, 0x05BD, lbCM}, {0x05BF, 0x05BF, lbCM},
    {0x05C1, 0x05C2, lbCM}, {0x05C4, 0x05C4, lbCM}, {0x064B, 0x0655, lbCM}, {0x0660, 0x0669, lbNU},
    {0x0670, 0x0670, lbCM}, {0x06D6, 0x06E4, lbCM}, {0x06E7, 0x06E8, lbCM}, {0x06EA, 0x06ED, lbCM},
    {0x06F0, 0x06F9, lbNU}, {0x070F, 0x070F, lbCM}, {0x0711, 0x0711, lbCM}, {0x0730, 0x074A, lbCM},
    {0x07A6, 0x07B0, lbCM}, {0x0901, 0x0903, lbCM}, {0x093C, 0x093C, lbCM}, {0x093E, 0x094D, lbCM},
    {0x0951, 0x0954, lbCM}, {0x0962, 0x0963, lbCM}, {0x0966, 0x096F, lbNU}, {0x0981, 0x0983, lbCM},
    {0x09BC, 0x09BC, lbCM}, {0x09BE, 0x09C4, lbCM}, {0x09C7, 0x09C8, lbCM}, {0x09CB, 0x09CD, lbCM},
    {0x09D7, 0x09D7, lbCM}, {0x09E2, 0x09E3, lbCM}, {0x09E6, 0x09EF, lbNU}, {0x09F2, 0x09F3, lbPR},
    {0x0A02, 0x0A02, lbCM}, {0x0A3C, 0x0A3C, lbCM}, {0x0A3E, 0x0A42, lbCM}, {0x0A47, 0x0A48, lbCM},
    {0x0A4B, 0x0A4D, lbCM}, {0x0A66, 0x0A6F, lbNU}, {0x0A70, 0x0A71, lbCM}, {0x0A81, 0x0A83, lbCM},
    {0x0ABC, 0x0ABC, lbCM}, {0x0ABE, 0x0AC5, lbCM}, {0x0AC7, 0x0AC9, lbCM}, {0x0ACB, 0x0ACD, lbCM},
    {0x0AE6, 0x0AEF, lbNU}, {0x0B01, 0x0B03, lbCM}, {0x0B3C, 0x0B3C, lbCM}, {0x0B3E, 0x0B43, lbCM},
    {0x0B47, 0x0B48, lbCM}, {0x0B4B, 0x0B4D, lbCM}, {0x0B56, 0x0B57, lbCM}, {0x0B66, 0x0B6F, lbNU},
    {0x0B82, 0x0B82, lbCM}, {0x0BBE, 0x0BC2, lbCM}, {0x0BC6, 0x0BC8, lbCM}, {0x0BCA, 0x0BCD, lbCM},
    {0x0BD7, 0x0BD7, lbCM}, {0x0BE7, 0x0BEF, lbNU}, {0x0C01, 0x0C03, lbCM}, {0x0C3E, 0x0C44, lbCM},
    {0x0C46, 0x0C48, lbCM}, {0x0C4A, 0x0C4D, lbCM}, {0x0C55, 0x0C56, lbCM}, {0x0C66, 0x0C6F, lbNU},
    {0x0C82, 0x0C83, lbCM}, {0x0CBE, 0x0CC4, lbCM}, {0x0CC6, 0x0CC8, lbCM}, {0x0CCA, 0x0CCD, lbCM},
    {0x0CD5, 0x0CD6, lbCM}, {0x0CE6, 0x0CEF, lbNU}, {0x0D02, 0x0D03, lbCM}, {0x0D3E, 0x0D43, lbCM},
    {0x0D46, 0x0D48, lbCM}, {0x0D4A, 0x0D4D, lbCM}, {0x0D57, 0x0D57, lbCM}, {0x0D66, 0x0D6F, lbNU},
    {0x0D82, 0x0D83, lbCM}, {0x0DCA, 0x0DCA, lbCM}, {0x0DCF, 0x0DD4, lbCM}, {0x0DD6, 0x0DD6, lbCM},
    {0x0DD8, 0x0DDF, lbCM}, {0x0DF2, 0x0DF3, lbCM}, {0x0E31, 0x0E31, lbCM}, {0x0E34, 0x0E3A, lbCM},
    {0x0E3F, 0x0E3F, lbPR}, {0x0E47, 0x0E4E, lbCM}, {0x0E50, 0x0E59, lbNU}, {0x0E5A, 0x0E5B, lbNS},
    {0x0EB1, 0x0EB1, lbCM}, {0x0EB4, 0x0EB9, lbCM}, {0x0EBB, 0x0EBC, lbCM}, {0x0EC8, 0x0ECD, lbCM},
    {0x0ED0, 0x0ED9, lbNU}, {0x0F0B, 0x0F0B, lbBA}, {0x0F0C, 0x0F0C, lbGL}, {0x0F18, 0x0F19, lbCM},
    {0x0F20, 0x0F29, lbNU}, {0x0F35, 0x0F35, lbCM}, {0x0F37, 0x0F37, lbCM}, {0x0F39, 0x0F39, lbCM},
    {0x0F3A, 0x0F3A, lbOP}, {0x0F3B, 0x0F3B, lbCL}, {0x0F3C, 0x0F3C, lbOP}, {0x0F3D, 0x0F3D, lbCL},
    {0x0F3E, 0x0F3F, lbCM}, {0x0F71, 0x0F84, lbCM}, {0x0F86, 0x0F87, lbCM}, {0x0F90, 0x0F97, lbCM},
    {0x0F99, 0x0FBC, lbCM}, {0x0FC6, 0x0FC6, lbCM}, {0x102C, 0x1032, lbCM}, {0x1036, 0x1039, lbCM},
    {0x1040, 0x1049, lbNU}, {0x1056, 0x1059, lbCM}, {0x1100, 0x1159, lbID}, {0x115F, 0x115F, lbID},
    {0x1160, 0x11A2, lbCM}, {0x11A8, 0x11F9, lbCM}, {0x1361, 0x1361, lbBA}, {0x1369, 0x1371, lbNU},
    {0x1680, 0x1680, lbBA}, {0x169B, 0x169B, lbOP}, {0x169C, 0x169C, lbCL}, {0x1712, 0x1714, lbCM},
    {0x1732, 0x1734, lbCM}, {0x1752, 0x1753, lbCM}, {0x1772, 0x1773, lbCM}, {0x17B4, 0x17D3, lbCM},
    {0x17D4, 0x17D4, lbNS}, {0x17D5, 0x17D5, lbBA}, {0x17D6, 0x17DA, lbNS}, {0x17DB, 0x17DB, lbPR},
    {0x17E0, 0x17E9, lbNU}, {0x1806, 0x1806, lbBB}, {0x180B, 0x180E, lbCM}, {0x1810, 0x1819, lbNU},
    {0x18A9, 0x18A9, lbCM}, {0x2000, 0x2006, lbBA}, {0x2007, 0x2007, lbGL}, {0x2008, 0x200A, lbBA},
    {0x200B, 0x200B, lbZW}, {0x200C, 0x200F, lbCM}, {0x2010, 0x2010, lbBA}, {0x2011, 0x2011, lbGL},
    {0x2012, 0x2013, lbBA}, {0x2014, 0x2014, lbB2}, {0x2018, 0x2019, lbQU}, {0x201A, 0x201A, lbOP},
    {0x201B, 0x201D, lbQU}, {0x201E, 0x201E, lbOP}, {0x201F, 0x201F, lbQU}, {0x2024, 0x2026, lbIN},
    {0x2027, 0x2027, lbBA}, {0x202A, 0x202E, lbCM}, {0x202F, 0x202F, lbGL}, {0x2030, 0x2037, lbPO},
    {0x2039, 0x203A, lbQU}, {0x203C, 0x203C, lbNS}, {0x2044, 0x2044, lbNS}, {0x2045, 0x2045, lbOP},
    {0x2046, 0x2046, lbCL}, {0x205F, 0x205F, lbBA}, {0x2060, 0x2060, lbGL}, {0x206A, 0x206F, lbCM},
    {0x207D, 0x207D, lbOP}, {0x207E, 0x207E, lbCL}, {0x208D, 0x208D, lbOP}, {0x208E, 0x208E, lbCL},
    {0x20A0, 0x20A6, lbPR}, {0x20A7, 0x20A7, lbPO}, {0x20A8, 0x20B1, lbPR}, {0x20D0, 0x20EA, lbCM},
    {0x2103, 0x2103, lbPO}, {0x2109, 0x2109, lbPO}, {0x2116, 0x2116, lbPR}, {0x2126, 0x2126, lbPO},
    {0x2212, 0x2213, lbPR}, {0x2329, 0x2329, lbOP}, {0x232A, 0x232A, lbCL}, {0x23B4, 0x23B4, lbOP},
    {0x23B5, 0x23B5, lbCL}, {0x23B6, 0x23B6, lbQU}, {0x275B, 0x275E, lbQU}, {0x2762, 0x2763, lbEX},
    {0x2768, 0x2768, lbOP}, {0x2769, 0x2769, lbCL}, {0x276A, 0x276A, lbOP}, {0x276B, 0x276B, lbCL},
    {0x276C, 0x276C, lbOP}, {0x276D, 0x276D, lbCL}, {0x276E, 0x276E, lbOP}, {0x276F, 0x276F, lbCL},
    {0x2770, 0x2770, lbOP}, {0x2771, 0x2771, lbCL}, {0x2772, 0x2772, lbOP}, {0x2773, 0x2773, lbCL},
    {0x2774, 0x2774, lbOP}, {0x2775, 0x2775, lbCL}, {0x27E6, 0x27E6, lbOP}, {0x27E7, 0x27E7, lbCL},
    {0x27E8, 0x27E8, lbOP}, {0x27E9, 0x27E9, lbCL}, {0x27EA, 0x27EA, lbOP}, {0x27EB, 0x27EB, lbCL},
    {0x2983, 0x2983, lbOP}, {0x2984, 0x2984, lbCL}, {0x2985, 0x2985, lbOP}, {0x2986, 0x2986, lbCL},
    {0x2987, 0x2987, lbOP}, {0x2988, 0x2988, lbCL}, {0x2989, 0x2989, lbOP}, {0x298A, 0x298A, lbCL},
    {0x298B, 0x298B, lbOP}, {0x298C, 0x298C, lbCL}, {0x298D, 0x298D, lbOP}, {0x298E, 0x298E, lbCL},
    {0x298F, 0x298F, lbOP}, {0x2990, 0x2990, lbCL}, {0x2991, 0x2991, lbOP}, {0x2992, 0x2992, lbCL},
    {0x2993, 0x2993, lbOP}, {0x2994, 0x2994, lbCL}, {0x2995, 0x2995, lbOP}, {0x2996, 0x2996, lbCL},
    {0x2997, 0x2997, lbOP}, {0x2998, 0x2998, lbCL}, {0x29D8, 0x29D8, lbOP}, {0x29D9, 0x29D9, lbCL},
    {0x29DA, 0x29DA, lbOP}, {0x29DB, 0x29DB, lbCL}, {0x29FC, 0x29FC, lbOP}, {0x29FD, 0x29FD, lbCL},
    {0x2E80, 0x2E99, lbID}, {0x2E9B, 0x2EF3, lbID}, {0x2F00, 0x2FD5, lbID}, {0x2FF0, 0x2FFB, lbID},
    {0x3000, 0x3000, lbID}, {0x3001, 0x3002, lbCL}, {0x3003, 0x3004, lbID}, {0x3005, 0x3005, lbNS},
    {0x3006, 0x3007, lbID}, {0x3008, 0x3008, lbOP}, {0x3009, 0x3009, lbCL}, {0x300A, 0x300A, lbOP},
    {0x300B, 0x300B, lbCL}, {0x300C, 0x300C, lbOP}, {0x300D, 0x300D, lbCL}, {0x300E, 0x300E, lbOP},
    {0x300F, 0x300F, lbCL}, {0x3010, 0x3010, lbOP}, {0x3011, 0x3011, lbCL}, {0x3012, 0x3013, lbID},
    {0x3014, 0x3014, lbOP}, {0x3015, 0x3015, lbCL}, {0x3016, 0x3016, lbOP}, {0x3017, 0x3017, lbCL},
    {0x3018, 0x3018, lbOP}, {0x3019, 0x3019, lbCL}, {0x301A, 0x301A, lbOP}, {0x301B, 0x301B, lbCL},
    {0x301C, 0x301C, lbNS}, {0x301D, 0x301D, lbOP}, {0x301E, 0x301F, lbCL}, {0x3020, 0x3029, lbID},
    {0x302A, 0x302F, lbCM}, {0x3030, 0x303A, lbID}, {0x303B, 0x303C, lbNS}, {0x303D, 0x303F, lbID},
    {0x3041, 0x3041, lbNS}, {0x3042, 0x3042, lbID}, {0x3043, 0x3043, lbNS}, {0x3044, 0x3044, lbID},
    {0x3045, 0x3045, lbNS}, {0x3046, 0x3046, lbID}, {0x3047, 0x3047, lbNS}, {0x3048, 0x3048, lbID},
    {0x3049, 0x3049, lbNS}, {0x304A, 0x3062, lbID}, {0x3063, 0x3063, lbNS}, {0x3064, 0x3082, lbID},
    {0x3083, 0x3083, lbNS}, {0x3084, 0x3084, lbID}, {0x3085, 0x3085, lbNS}, {0x3086, 0x3086, lbID},
    {0x3087, 0x3087, lbNS}, {0x3088, 0x308D, lbID}, {0x308E, 0x308E, lbNS}, {0x308F, 0x3094, lbID},
    {0x3095, 0x3096, lbNS}, {0x3099, 0x309A, lbCM}, {0x309B, 0x309E, lbNS}, {0x309F, 0x309F, lbID},
    {0x30A0, 0x30A1, lbNS}, {0x30A2, 0x30A2, lbID}, {0x30A3, 0x30A3, lbNS}, {0x30A4, 0x30A4, lbID},
    {0x30A5, 0x30A5, lbNS}, {0x30A6, 0x30A6, lbID}, {0x30A7, 0x30A7, lbNS}, {0x30A8, 0x30A8, lbID},
    {0x30A9, 0x30A9, lbNS}, {0x30AA, 0x30C2, lbID}, {0x30C3, 0x30C3, lbNS}, {0x30C4, 0x30E2, lbID},
    {0x30E3, 0x30E3, lbNS}, {0x30E4, 0x30E4, lbID}, {0x30E5, 0x30E5, lbNS}, {0x30E6, 0x30E6, lbID},
    {0x30E7, 0x30E7, lbNS}, {0x30E8, 0x30ED, lbID}, {0x30EE, 0x30EE, lbNS}, {0x30EF, 0x30F4, lbID},
    {0x30F5, 0x30F6, lbNS}, {0x30F7, 0x30FA, lbID}, {0x30FB, 0x30FB, lbNS}, {0x30FC, 0x30FC, lbID},
    {0x30FD, 0x30FD, lbNS}, {0x30FE, 0x30FF, lbID}, {0x3105, 0x312C, lbID}, {0x3131, 0x318E, lbID},
    {0x3190, 0x31B7, lbID}, {0x31F0, 0x31FF, lbNS}, {0x3200, 0x321C, lbID}, {0x3220, 0x3243, lbID},
    {0x3251, 0x327B, lbID}, {0x327F, 0x32CB, lbID}, {0x32D0, 0x32FE, lbID}, {0x3300, 0x3376, lbID},
    {0x337B, 0x33DD, lbID}, {0x33E0, 0x33FE, lbID}, {0x3400, 0x4DB5, lbID}, {0x4E00, 0x9FA5, lbID},
    {0xA000, 0xA48C, lbID}, {0xA490, 0xA4C6, lbID}, {0xAC00, 0xD7A3, lbID}, {0xF900, 0xFA2D, lbID},
    {0xFA30, 0xFA6A, lbID}, {0xFB1E, 0xFB1E, lbCM}, {0xFD3E, 0xFD3E, lbOP}, {0xFD3F, 0xFD3F, lbCL},
    {0xFDFC, 0xFDFC, lbPO}, {0xFE00, 0xFE0F, lbCM}, {0xFE20, 0xFE23, lbCM}, {0xFE30, 0xFE34, lbID},
    {0xFE35, 0xFE35, lbOP}, {0xFE36, 0xFE36, lbCL}, {0xFE37, 0xFE37, lbOP}, {0xFE38, 0xFE38, lbCL},
    {0xFE39, 0xFE39, lbOP}, {0xFE3A, 0xFE3A, lbCL}, {0xFE3B, 0xFE3B, lbOP}, {0xFE3C, 0xFE3C, lbCL},
    {0xFE3D, 0xFE3D, lbOP}, {0xFE3E, 0xFE3E, lbCL}, {0xFE3F, 0xFE3F, lbOP}, {0xFE40, 0xFE40, lbCL},
    {0xFE41, 0xFE41, lbOP}, {0xFE42, 0xFE42, lbCL}, {0xFE43, 0xFE43, lbOP}, {0xFE44, 0xFE44, lbCL},
    {0xFE45, 0xFE46, lbID}, {0xFE49, 0xFE4F, lbID}, {0xFE50, 0xFE50, lbCL}, {0xFE51, 0xFE51, lbID},
    {0xFE52, 0xFE52, lbCL}, {0xFE54, 0xFE55, lbNS}, {0xFE56, 0xFE57, lbEX}, {0xFE58, 0xFE58, lbID},
    {0xFE59, 0xFE59, lbOP}, {0xFE5A, 0xFE5A, lbCL}, {0xFE5B, 0xFE5B, lbOP}, {0xFE5C, 0xFE5C, lbCL},
    {0xFE5D, 0xFE5D, lbOP}, {0xFE5E, 0xFE5E, lbCL}, {0xFE5F, 0xFE66, lbID}, {0xFE68, 0xFE68, lbID},
    {0xFE69, 0xFE69, lbPR}, {0xFE6A, 0xFE6A, lbPO}, {0xFE6B, 0xFE6B, lbID}, {0xFEFF, 0xFEFF, lbGL},
    {0xFF01, 0xFF01, lbEX}, {0xFF02, 0xFF03, lbID}, {0xFF04, 0xFF04, lbPR}, {0xFF05, 0xFF05, lbPO},
    {0xFF06, 0xFF07, lbID}, {0xFF08, 0xFF08, lbOP}, {0xFF09, 0xFF09, lbCL}, {0xFF0A, 0xFF0B, lbID},
    {0xFF0C, 0xFF0C, lbCL}, {0xFF0D, 0xFF0D, lbID}, {0xFF0E, 0xFF0E, lbCL}, {0xFF0F, 0xFF19, lbID},
    {0xFF1A, 0xFF1B, lbNS}, {0xFF1C, 0xFF1E, lbID}, {0xFF1F, 0xFF1F, lbEX}, {0xFF20, 0xFF3A, lbID},
    {0xFF3B, 0xFF3B, lbOP}, {0xFF3C, 0xFF3C, lbID}, {0xFF3D, 0xFF3D, lbCL}, {0xFF3E, 0xFF5A, lbID},
    {0xFF5B, 0xFF5B, lbOP}, {0xFF5C, 0xFF5C, lbID}, {0xFF5D, 0xFF5D, lbCL}, {0xFF5E, 0xFF5E, lbID},
    {0xFF5F, 0xFF5F, lbOP}, {0xFF60, 0xFF61, lbCL}, {0xFF62, 0xFF62, lbOP}, {0xFF63, 0xFF64, lbCL},
    {0xFF65, 0xFF65, lbNS}, {0xFF67, 0xFF70, lbNS}, {0xFF9E, 0xFF9F, lbNS}, {0xFFE0, 0xFFE0, lbPO},
    {0xFFE1, 0xFFE1, lbPR}, {0xFFE2, 0xFFE4, lbID}, {0xFFE5, 0xFFE6, lbPR}, {0xFFF9, 0xFFFB, lbCM},
};

// ---------------------------------------------------------------------------
// Byte ranges of item text, 1-based like the string routines they stand for:
// a start before the text counts as its first byte, a range past its end is cut.

std::string CopyBytes(std::string_view s, long long index, long long count) {
    // The count is not shortened when the start is moved up: index -2 with count 3 gives the first
    // three bytes.
    if (index < 1) index = 1;
    const auto size = static_cast<long long>(s.size());
    if (index > size || count <= 0) return {};
    // From "abcde", index 4 and count 9 become count 2 and give "de". Comparing with the remaining
    // length also avoids adding two large numbers.
    count = std::min(count, size - index + 1);
    return std::string(s.substr(static_cast<size_t>(index - 1), static_cast<size_t>(count)));
}

void DeleteBytes(std::string& s, long long index, long long count) {
    const auto size = static_cast<long long>(s.size());
    // Unlike in CopyBytes, a start before the text deletes nothing.
    if (index < 1 || index > size || count <= 0) return;
    count = std::min(count, size - index + 1);
    s.erase(static_cast<size_t>(index - 1), static_cast<size_t>(count));
}

void InsertBytes(std::string_view sub, std::string& s, long long index) {
    const auto size = static_cast<long long>(s.size());
    // Index size + 1 appends, and anything beyond it is treated the same way.
    index = std::clamp(index, 1LL, size + 1);
    s.insert(static_cast<size_t>(index - 1), sub);
}

// Converts by the given page and, if that fails, by the system's ANSI page. The result is empty
// when both fail, and each caller chooses its own substitute.
std::optional<std::u16string> ToWide(unsigned codePage, std::string_view text) {
    auto wide = platform::MultiByteToWideChar(codePage, kToUnicodeFlags, text);
    if (!wide && codePage != platform::CP_ACP)
        wide = platform::MultiByteToWideChar(platform::CP_ACP, kToUnicodeFlags, text);
    return wide;
}

// ToWide into out (its capacity reused); false as ToWide gives nothing.
bool ToWideInto(unsigned codePage, std::string_view text, std::u16string& out) {
    if (platform::MultiByteToWideChar(codePage, kToUnicodeFlags, text, out)) return true;
    // The second attempt is skipped when the page was the ANSI page already, as it would fail
    // again.
    return codePage != platform::CP_ACP && platform::MultiByteToWideChar(platform::CP_ACP, kToUnicodeFlags, text, out);
}

// The 8-bit text upper-cased in its own code page. A letter keeps its byte
// when the page has no capital for it; text that does not convert cleanly
// through the page is left as it is.
std::string UpperCaseAnsi(std::string_view s, unsigned codePage) {
    // In every case the result has as many bytes as s, so byte positions in the stored text also
    // hold for the drawn one.
    std::string out(s);
    const auto wide = ToWide(codePage, s);
    if (!wide) return out;
    std::u16string upper = *wide;
    platform::CharUpperBuffW(upper.data(), upper.size());
    if (upper == *wide) return out;
    // With equal lengths, byte i and code unit i are the same character, so capitals can be put in
    // one by one.
    if (wide->size() == s.size()) {
        // One character per byte.
        const auto back = platform::WideCharToMultiByte(codePage, 0, upper, '\0');
        if (!back || back->size() != s.size()) return out;
        // Bytes of unchanged letters are not rewritten, so a conversion that maps back differently
        // cannot alter them.
        for (size_t i = 0; i < s.size(); ++i)
            if (upper[i] != (*wide)[i] && (*back)[i] != '\0') out[i] = (*back)[i];
        return out;
    }
    // Multi-byte text: only when the page gives the same bytes back.
    const auto same = platform::WideCharToMultiByte(codePage, 0, *wide, '\0');
    if (!same || *same != s) return out;
    // Each capital is tested alone and taken back if the page lacks it, so one such letter does
    // not prevent the others from being raised.
    for (size_t i = 0; i < upper.size(); ++i) {
        if (upper[i] == (*wide)[i]) continue;
        const auto one = platform::WideCharToMultiByte(codePage, 0, std::u16string_view(&upper[i], 1), '\0');
        if (!one || one->find('\0') != std::string::npos) upper[i] = (*wide)[i];
    }
    const auto back = platform::WideCharToMultiByte(codePage, 0, upper, '\0');
    // A result of another length would shift the byte positions, so the unchanged text is returned
    // instead.
    if (back && back->size() == s.size()) out = *back;
    return out;
}

// ---------------------------------------------------------------------------
// Text on a canvas.

// The code units of an item's text as the canvas draws them, and for each
// character of the item (byte of 8-bit text, code unit of Unicode text) the
// number of code units that are complete after it.
struct TCanvasText {
    std::u16string units;
    // The counts never decrease. A two-byte character followed by a one-byte letter gives 0, 1, 2:
    // after the first byte no unit is complete yet.
    std::vector<int> unitsAfter;
};

// Fills r (its buffers reused).
void MakeCanvasText(platform::TCanvas& canvas, std::string_view text, unsigned options, TCanvasText& r) {
    r.unitsAfter.clear();
    if (IsUnicodeItemText(options)) {
        CopyBytesToWideString(text, r.units);
    } else {
        // The page comes from the charset of the font now in the canvas, so the font has to be set
        // before the text is converted.
        const unsigned codePage = CharsetToCodePage(static_cast<std::uint8_t>(canvas.Font().Charset));
        // One question mark per byte keeps the lengths equal, so failed text goes down the simple
        // path below.
        if (!ToWideInto(codePage, text, r.units)) r.units.assign(text.size(), u'?');
        // Equal lengths are taken as one unit per byte; a difference means that some characters
        // take more than one byte.
        if (r.units.size() != text.size()) {
            // Characters of two bytes: find them one by one.
            r.units.clear();
            r.unitsAfter.reserve(text.size());
            size_t i = 0;
            while (i < text.size()) {
                // A lead byte on its own does not convert properly; the replacement character
                // U+FFFD is the sign to try it with the next byte.
                auto one = ToWide(codePage, text.substr(i, 1)).value_or(u"?");
                if (one == u"\uFFFD" && i + 1 < text.size()) {
                    const auto two = ToWide(codePage, text.substr(i, 2));
                    // The pair is accepted when it gives exactly one real character. Otherwise the
                    // first byte stands alone and the next one is examined afresh.
                    if (two && two->size() == 1 && (*two)[0] != 0xFFFD) {
                        // The count before the character is stored for its first byte, so a
                        // position inside the pair has the x of the character's start.
                        r.unitsAfter.push_back(static_cast<int>(r.units.size()));
                        r.units += *two;
                        r.unitsAfter.push_back(static_cast<int>(r.units.size()));
                        i += 2;
                        continue;
                    }
                }
                r.units += one;
                r.unitsAfter.push_back(static_cast<int>(r.units.size()));
                ++i;
            }
            return;
        }
    }
    // Here characters and units correspond one to one, so entry i is i + 1. For Unicode text a
    // surrogate pair counts as two characters.
    r.unitsAfter.resize(r.units.size());
    for (size_t i = 0; i < r.units.size(); ++i) r.unitsAfter[i] = static_cast<int>(i + 1);
}

// The form for callers that keep no buffers between calls.
TCanvasText MakeCanvasText(platform::TCanvas& canvas, std::string_view text, unsigned options) {
    TCanvasText r;
    MakeCanvasText(canvas, text, options, r);
    return r;
}

// The widths of the zero-width characters alone, each measured once.
class TZeroWidths {
public:
    // The widths belong to the font set while measuring, so an object must not outlive a change of
    // the font.
    explicit TZeroWidths(platform::TCanvas& canvas) : canvas_(canvas) {}
    // Any character other than the first two uses the word joiner's slot, so callers have to pass
    // just characters accepted by IsZeroWidth.
    int Of(char16_t ch) {
        int& w = ch == kZWSP ? zwsp_ : ch == kZWJ ? zwj_ : wj_;
        // A negative value means not measured yet; a measured zero is kept and not asked for
        // again.
        if (w < 0) w = canvas_.TextExtent(std::u16string_view(&ch, 1)).cx;
        return w;
    }

private:
    platform::TCanvas& canvas_;
    int zwsp_ = -1, zwj_ = -1, wj_ = -1;
};

// For each character of the item, the x after it (into ext), zero-width
// characters taking no room; the height of the text in height. unitEnd is
// room for the work (both buffers reused).
void CharacterExtents(platform::TCanvas& canvas, const TCanvasText& t, int& height, std::vector<int>& unitEnd,
                      std::vector<int>& ext) {
    // The units' positions, then each one's end without the zero-width
    // characters before it, in place.
    canvas.CharPositions(t.units, unitEnd);
    // With ends 10, 13 and 23 and a zero-width character in the middle, its 3 is removed from
    // there on, and the ends become 10, 10 and 20.
    int removed = 0, prev = 0;
    for (size_t i = 0; i < t.units.size(); ++i) {
        const int p = unitEnd[i];
        if (IsZeroWidth(t.units[i])) removed += p - prev;
        // Must keep the position as measured. unitEnd holds the corrected value after the next
        // line and would give a wrong advance for the following unit.
        prev = p;
        unitEnd[i] = p - removed;
    }
    // Empty text is measured as a space, so that it still has the height of a line.
    height = canvas.TextExtent(t.units.empty() ? std::u16string_view(u" ") : std::u16string_view(t.units)).cy;
    ext.resize(t.unitsAfter.size());
    // The unit that ends at a count n has index n - 1. A count of 0 occurs at the first byte of a
    // two-byte character opening the text and gives x 0.
    for (size_t i = 0; i < ext.size(); ++i) ext[i] = t.unitsAfter[i] > 0 ? unitEnd[t.unitsAfter[i] - 1] : 0;
}

// The form that allocates its own buffers; it returns one x per character of the item.
std::vector<int> CharacterExtents(platform::TCanvas& canvas, const TCanvasText& t, int& height) {
    std::vector<int> unitEnd, ext;
    CharacterExtents(canvas, t, height, unitEnd, ext);
    return ext;
}

// The buffers of GetTextFitBuf, kept between calls on a thread so that
// measuring a run allocates nothing once they are large enough; a run far
// longer than usual does not keep its room.
struct TMeasureScratch {
    TCanvasText text;
    std::vector<int> unitEnd, ext;
    void Trim() {
        // The limit of 65536 counts elements, not bytes, and is applied to each buffer separately.
        constexpr size_t kKept = size_t{1} << 16;
        // Swapping with an empty object gives the memory back, which clear() would not do.
        if (text.units.capacity() > kKept) std::u16string().swap(text.units);
        if (text.unitsAfter.capacity() > kKept) std::vector<int>().swap(text.unitsAfter);
        if (unitEnd.capacity() > kKept) std::vector<int>().swap(unitEnd);
        if (ext.capacity() > kKept) std::vector<int>().swap(ext);
    }
};

// The caret boundaries of the text, or nothing when the placement does not
// match the expected width.
bool PlaceText(platform::TCanvas& canvas, std::string_view text, unsigned options, int expectedWidth,
               std::vector<int>& boundaries, int* glyphs) {
    const TCanvasText t = MakeCanvasText(canvas, text, options);
    int height = 0;
    const std::vector<int> ext = CharacterExtents(canvas, t, height);
    // The last x is the width of the whole text, since it has every zero-width advance removed.
    const int width = ext.empty() ? 0 : ext.back();
    // Set before the check, so the caller gets the number of code units even when the result is
    // false.
    if (glyphs) *glyphs = static_cast<int>(t.units.size());
    // A difference of one pixel is accepted as rounding: 51 passes for an expected 50, and 52 does
    // not.
    if (std::abs(width - expectedWidth) >= 2 || height <= 0) return false;
    // One boundary more than there are characters: boundary 0 is the start at x 0, and boundary i
    // + 1 lies after character i.
    boundaries.assign(ext.size() + 1, 0);
    for (size_t i = 0; i < ext.size(); ++i) boundaries[i + 1] = ext[i];
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Item text

int ItemTextLength(std::string_view text, unsigned options) {
    // An odd last byte of Unicode text is not counted: five bytes are two characters.
    return static_cast<int>(IsUnicodeItemText(options) ? text.size() / 2 : text.size());
}

std::string ItemTextCopy(std::string_view text, int index, int count, unsigned options) {
    // Character i begins at byte 2i - 1 when both count from 1: index 3 with count 2 is bytes 5 to
    // 8. The 2LL makes the product 64 bits wide, so a very large count meaning "to the end" does
    // not overflow.
    if (IsUnicodeItemText(options)) return CopyBytes(text, 2LL * index - 1, 2LL * count);
    return CopyBytes(text, index, count);
}

// Takes the same character indexes as ItemTextCopy; an index below 1 deletes nothing.
void ItemTextDelete(std::string& text, int index, int count, unsigned options) {
    if (IsUnicodeItemText(options)) DeleteBytes(text, 2LL * index - 1, 2LL * count);
    else DeleteBytes(text, index, count);
}

// sub must already be in the same form as text, since its bytes go in unchanged. Index 1 puts it
// at the front, and an index past the end appends it.
void ItemTextInsert(std::string_view sub, std::string& text, int index, unsigned options) {
    if (IsUnicodeItemText(options)) InsertBytes(sub, text, 2LL * index - 1);
    else InsertBytes(sub, text, index);
}

// Index counts characters from 1, and one outside the text gives false. Just U+0020 is a space
// here; a no-break space is not.
bool IsItemTextSpaceAt(std::string_view text, int index, unsigned options) {
    if (index < 1) return false;
    if (IsUnicodeItemText(options)) {
        const size_t lo = 2 * static_cast<size_t>(index) - 2;
        // The low byte comes first, so a space is the byte 0x20 followed by 0. Testing lo + 1
        // against the size keeps a lone last byte from being read as a character.
        return lo + 1 < text.size() && text[lo] == ' ' && text[lo + 1] == '\0';
    }
    return static_cast<size_t>(index) <= text.size() && text[static_cast<size_t>(index) - 1] == ' ';
}

// Searches exactly count units and does not stop at a zero. The result points into text itself.
const char16_t* FindWideChar(const char16_t* text, char16_t ch, int count) {
    for (int i = 0; i < count; ++i)
        if (text[i] == ch) return text + i;
    return nullptr;
}

// ---------------------------------------------------------------------------
// Conversions

std::string ConvertToUnicodeText(unsigned codePage, std::string_view text) {
    if (text.empty()) return {};
    // If neither the page nor the ANSI page converts the text, each byte becomes one question
    // mark, so the length in characters is kept.
    const std::u16string wide = ToWide(codePage, text).value_or(std::u16string(text.size(), u'?'));
    return CopyWideStringToBytes(wide);
}

// Takes text in the stored byte form. An odd last byte is dropped when it is read as code units.
std::string ConvertFromUnicodeText(unsigned codePage, std::string_view unicodeBytes) {
    const std::u16string wide = CopyBytesToWideString(unicodeBytes);
    if (wide.empty()) return {};
    auto bytes = platform::WideCharToMultiByte(codePage, kFromUnicodeFlags, wide, '?');
    if (!bytes && codePage != platform::CP_ACP)
        bytes = platform::WideCharToMultiByte(platform::CP_ACP, kFromUnicodeFlags, wide, '?');
    // When both conversions fail, there is one question mark for each code unit.
    return bytes ? std::move(*bytes) : std::string(wide.size(), '?');
}

std::string ConvertTextToUTF8(unsigned codePage, std::string_view text) {
    if (text.empty()) return {};
    // Goes by way of the stored Unicode form, so the fallbacks of ConvertToUnicodeText apply here
    // too.
    return platform::Utf16ToUtf8(CopyBytesToWideString(ConvertToUnicodeText(codePage, text)));
}

std::u16string CopyBytesToWideString(std::string_view unicodeBytes) {
    std::u16string out;
    CopyBytesToWideString(unicodeBytes, out);
    return out;
}

// Reads the low byte of each unit first, whatever the machine's own byte order, and reuses the
// capacity of out.
void CopyBytesToWideString(std::string_view unicodeBytes, std::u16string& out) {
    out.resize(unicodeBytes.size() / 2);
    // On a little-endian machine the stored bytes already are the units in memory. memcpy is used
    // because the bytes need not be aligned for char16_t.
    if constexpr (std::endian::native == std::endian::little) {
        if (!out.empty()) std::memcpy(out.data(), unicodeBytes.data(), out.size() * 2);
    } else {
        // The bytes 0xAC 0x20 give 0x20AC. Without the casts to unsigned char a byte from 0x80 up
        // would be sign-extended and spoil the upper half.
        for (size_t i = 0; i < out.size(); ++i)
            out[i] = static_cast<char16_t>(static_cast<unsigned char>(unicodeBytes[2 * i]) |
                                           (static_cast<unsigned char>(unicodeBytes[2 * i + 1]) << 8));
    }
}

// The inverse of CopyBytesToWideString: two bytes per unit, low byte first on every machine.
std::string CopyWideStringToBytes(std::u16string_view text) {
    std::string out(text.size() * 2, '\0');
    if constexpr (std::endian::native == std::endian::little) {
        std::memcpy(out.data(), text.data(), out.size());
    } else {
        for (size_t i = 0; i < text.size(); ++i) {
            out[2 * i] = static_cast<char>(text[i] & 0xFF);
            out[2 * i + 1] = static_cast<char>(text[i] >> 8);
        }
    }
    return out;
}

// Swaps in place. 0x1234 becomes 0x123412 in int, and the cast cuts it to 0x3412; doing it twice
// restores the text.
void SwapByteOrder(char16_t* text, int count) {
    for (int i = 0; i < count; ++i) text[i] = static_cast<char16_t>((text[i] << 8) | (text[i] >> 8));
}

// Moves text past a byte order mark and reduces count to match. The caller needs to keep the
// original pointer if it has to free the buffer.
void SkipUnicodeBOM(char16_t*& text, int& count) {
    if (count <= 0 || !text) return;
    if (text[0] == 0xFEFF) {
        ++text;
        --count;
    } else if (text[0] == 0xFFFE) {
        // A mark that reads as 0xFFFE means the units are in the other byte order, so the rest of
        // the caller's buffer is swapped in place.
        ++text;
        --count;
        SwapByteOrder(text, count);
    }
}

// Typed 8-bit text is in the code page of the present keyboard layout, which need not be that of
// the system or of the font.
std::string ConvertKeyboardTextToUnicode(std::string_view text) {
    return ConvertToUnicodeText(GetKeyboardCodePage(), text);
}

bool CanConvertUnicodeToCodePage(unsigned, std::string_view) { return false; }

// ---------------------------------------------------------------------------
// Charsets, code pages and languages

namespace {
struct TCharsetInfo {
    std::uint8_t charset;
    // Zero means that the charset brings no page of its own; CharsetToStyleCodePage then uses the
    // caller's default.
    unsigned codePage;
    std::uint16_t language;
};
// The order matters for LanguageToCharset, which takes the first entry that fits.
constexpr TCharsetInfo kCharsets[] = {
    {0, 1252, 0},         // ANSI
    {1, 0, 0},            // DEFAULT
    {2, 0, 0x0400},       // SYMBOL
    {77, 2, 0x0400},      // MAC: the system's Macintosh page
    {128, 932, 0x0411},   // SHIFTJIS
    {129, 949, 0x0412},   // HANGEUL
    {130, 1361, 0x0812},  // JOHAB
    {134, 936, 0x0804},   // GB2312
    {136, 950, 0x0404},   // CHINESEBIG5
    {161, 1253, 0x0408},  // GREEK
    {162, 1254, 0x041F},  // TURKISH
    {163, 1258, 0x042A},  // VIETNAMESE
    {177, 1255, 0x040D},  // HEBREW
    {178, 1256, 0},       // ARABIC
    {186, 1257, 0},       // BALTIC
    {204, 1251, 0x0419},  // RUSSIAN
    {222, 874, 0x041E},   // THAI
    {238, 1250, 0},       // EASTEUROPE
    {254, 1252, 0x0400},
    {255, 1, 0x0400},     // OEM: the system's OEM page
};

// Gives null for a charset that is not in the table; each caller has its own default for that.
const TCharsetInfo* FindCharset(std::uint8_t charset) {
    for (const TCharsetInfo& c : kCharsets)
        if (c.charset == charset) return &c;
    return nullptr;
}
}  // namespace

// Zero is returned both for an unknown charset and for those listed with page 0. As a page number
// it is CP_ACP, the system's ANSI page.
unsigned CharsetToCodePage(std::uint8_t charset) {
    const TCharsetInfo* c = FindCharset(charset);
    return c ? c->codePage : 0;
}

// Charset 1 therefore gives defCodePage, while charset 204 gives 1251 whatever the default is.
unsigned CharsetToStyleCodePage(std::uint8_t charset, unsigned defCodePage) {
    const unsigned codePage = CharsetToCodePage(charset);
    return codePage != 0 ? codePage : defCodePage;
}

std::uint16_t CharsetToLanguage(std::uint8_t charset) {
    const TCharsetInfo* c = FindCharset(charset);
    // An unknown charset gives 0x0400, the same value as the default charset's neighbours in the
    // table such as symbol; the ANSI charset gives 0.
    return c ? c->language : 0x0400;
}

// Looks for the exact language first and then for one with the same primary language. 0x0C04 is
// not listed, but its primary part 4 first matches 0x0804 and gives charset 134. A language such
// as 0x0409, with no relative in the table, gives 0.
std::uint8_t LanguageToCharset(std::uint16_t language) {
    constexpr std::uint16_t kPrimary = 0x03FF;
    // Several entries have a primary part of 0. Without this test 0x0400 would match the symbol
    // charset.
    if ((language & kPrimary) == 0) return 0;
    for (const TCharsetInfo& c : kCharsets)
        if (c.language == language) return c.charset;
    for (const TCharsetInfo& c : kCharsets)
        if ((c.language & kPrimary) == (language & kPrimary)) return c.charset;
    return 0;
}

std::uint16_t MakeLanguageId(std::uint16_t primary, std::uint16_t sub) {
    // The primary language takes the lower ten bits and the sublanguage those above: 0x19 with 1
    // gives 0x0419.
    return static_cast<std::uint16_t>(primary | (sub << 10));
}

std::uint32_t MakeLocaleId(std::uint16_t language, std::uint16_t sort) {
    // The language fills the lower 16 bits and the sort order starts at bit 16.
    return static_cast<std::uint32_t>(language) | (static_cast<std::uint32_t>(sort) << 16);
}

// Uses the argument as a primary language and adds sublanguage 1 with the default sort order:
// 0x0019 gives 0x0419.
std::uint32_t LanguageToLocale(std::uint16_t language) { return MakeLocaleId(MakeLanguageId(language, 1), 0); }

// The low word of the keyboard layout handle is its language, and the locale data name that
// language's ANSI page as decimal text. The system's page stands in when the text is not a usable
// number.
unsigned GetKeyboardCodePage() {
    const std::string value =
        platform::GetLocaleInfoA(platform::GetKeyboardLayout() & 0xFFFF, platform::LOCALE_IDEFAULTANSICODEPAGE);
    // Nine digits are the most that surely fit into 32 bits, so the loop below cannot overflow.
    if (value.empty() || value.size() > 9) return platform::GetACP();
    unsigned page = 0;
    for (char c : value) {
        if (c < '0' || c > '9') return platform::GetACP();
        page = page * 10 + static_cast<unsigned>(c - '0');
    }
    return page;
}

// The locale data give the language as hexadecimal text: "0419" becomes 0x0419. An empty value
// gives 0.
std::uint16_t GetKeyboardLanguageId() {
    std::string value = platform::GetLocaleInfoA(platform::GetKeyboardLayout() & 0xFFFF, platform::LOCALE_ILANGUAGE);
    // The value ends at its terminating zero.
    value = value.substr(0, value.find('\0'));
    std::uint16_t id = 0;
    // Each digit pushes the earlier ones up by four bits, and the cast keeps the last four digits.
    // A character that is no hexadecimal digit counts as 0.
    for (char c : value) {
        unsigned digit = 0;
        if (c >= '0' && c <= '9') digit = static_cast<unsigned>(c - '0');
        else if (c >= 'a' && c <= 'f') digit = static_cast<unsigned>(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F') digit = static_cast<unsigned>(c - 'A' + 10);
        id = static_cast<std::uint16_t>((id << 4) | digit);
    }
    return id;
}

// ---------------------------------------------------------------------------
// Line breaking

TDVLineBreakClass GetLineBreakClass(char16_t ch) {
    if (ch < 0x100) return kLatin1[ch];
    // upper_bound finds the first range that starts after ch, so the one before it is the sole
    // range that can contain ch.
    const auto it = std::upper_bound(std::begin(kRanges), std::end(kRanges), ch,
                                     [](char16_t c, const TClassRange& r) { return c < r.lo; });
    // ch lies before the first range, as U+0100 does, and is therefore AL.
    if (it == std::begin(kRanges)) return lbAL;
    const TClassRange& r = *(it - 1);
    // U+2015 follows the range of U+2014 but lies past its end, so it is AL. Surrogates are in no
    // range and come out as AL too.
    return ch <= r.hi ? r.cls : lbAL;
}

TDVBreakAction GetLineBreakAction(TDVLineBreakClass before, TDVLineBreakClass after) {
    // The classes serve directly as row and column and the entries as action values, so the order
    // of both enumerations must match the table.
    return static_cast<TDVBreakAction>(kPairTable[before][after]);
}

// Looks leftwards from pos, counted from 0, for the last place where the line may end. The result
// points to the last unit that stays on the line, or is null when there is no such place. For "ab
// cd" with pos 4, no break is allowed between c and d, but there is one after b, and the space is
// returned.
const char16_t* FindUnicodeLineBreak(const char16_t* text, int length, int pos, bool lastChar) {
    if (!text || pos < 0 || pos >= length) return nullptr;
    int after = pos;
    // A space at the very end takes no part in the choice, so the character before it is examined
    // as the later one. With pos 0 or 1 there is no pair left to break between.
    if (lastChar && text[pos] == u' ') {
        if (pos <= 1) return nullptr;
        after = pos - 1;
    }
    TDVLineBreakClass afterClass = GetLineBreakClass(text[after]);
    int i = after - 1;
    for (; i >= 0; --i) {
        // afterClass is kept while spaces are passed, so the characters on both sides of them are
        // compared with each other.
        if (text[i] == u' ') continue;
        const TDVLineBreakClass beforeClass = GetLineBreakClass(text[i]);
        TDVBreakAction action = GetLineBreakAction(beforeClass, afterClass);
        // An indirect break is allowed just across spaces. When the unit right of the earlier
        // character is no space, the two adjoin and must stay together.
        if (action == dvbaIndirect && text[i + 1] != u' ') action = dvbaProhibited;
        if (action != dvbaProhibited) break;
        // The earlier character becomes the later one of the next pair to the left.
        afterClass = beforeClass;
    }
    // The start of the text was reached without a permitted break.
    if (i < 0) return nullptr;
    // The spaces after the break position stay on the line.
    while (i + 1 < after && text[i + 1] == u' ') ++i;
    return text + i;
}

// ---------------------------------------------------------------------------
// The drawn form of text

void PrepareDisplayText(std::string_view text, unsigned options, bool allCaps, unsigned codePage,
                        bool atLineEnd, std::string& result, bool removeZeroWidth, bool showSoftHyphens) {
    // In 8-bit text just the capitals are made; soft hyphens and zero-width characters are not
    // looked for.
    if (!IsUnicodeItemText(options)) {
        if (allCaps) result = UpperCaseAnsi(text, codePage);
        else result.assign(text);
        return;
    }
    if (!allCaps && !removeZeroWidth) {
        // Without a soft hyphen the drawn text is the stored one (in the
        // result's own buffer).
        bool softHyphen = false;
        // Goes in steps of two bytes, so the bytes 0xAD and 0 are compared at unit boundaries and
        // not across two characters.
        for (size_t i = 0; i + 1 < text.size() && !softHyphen; i += 2)
            softHyphen = text[i] == static_cast<char>(kSoftHyphen & 0xFF) && text[i + 1] == '\0';
        if (!softHyphen) {
            result.assign(text);
            return;
        }
    }
    std::u16string units = CopyBytesToWideString(text);
    // Works in place, one unit for one, so the number of units stays as it was.
    if (allCaps) platform::CharUpperBuffW(units.data(), units.size());
    const bool shown = showSoftHyphens && DVAllowSoftHyphenDisplay;
    size_t replaceCount = units.size();
    // At the end of a line whose soft hyphens are otherwise hidden, a soft hyphen in last place is
    // kept, as that is where the word is divided. For a, hyphen, b, hyphen just the first hyphen
    // is replaced.
    if (atLineEnd && !shown && replaceCount > 0) --replaceCount;
    for (size_t i = 0; i < replaceCount; ++i)
        if (units[i] == kSoftHyphen) units[i] = shown ? kShownSoftHyphen : kZWSP;
    // Comes after the replacement, so hidden soft hyphens, by now zero-width spaces, are removed
    // as well.
    if (removeZeroWidth) std::erase_if(units, IsZeroWidth);
    result = CopyWideStringToBytes(units);
    if (text.size() % 2 != 0) result.push_back(text.back());  // an odd last byte goes along as it is
}

// ---------------------------------------------------------------------------
// Measuring and drawing

int GetZWSPWidth(platform::TCanvas& canvas) { return TZeroWidths(canvas).Of(kZWSP); }
// Each call measures anew with its own TZeroWidths, so the width is that of the font set in the
// canvas at the time.
int GetZWJWidth(platform::TCanvas& canvas) { return TZeroWidths(canvas).Of(kZWJ); }
int GetWJWidth(platform::TCanvas& canvas) { return TZeroWidths(canvas).Of(kWJ); }

void GetWideTextExtent(platform::TCanvas& canvas, const char16_t* text, int count, platform::TSize& size) {
    // A negative count is treated as empty text.
    const std::u16string_view units(text, count > 0 ? static_cast<size_t>(count) : 0);
    size = canvas.TextExtent(units);
    TZeroWidths zero(canvas);
    // Takes away the width each zero-width character has when measured alone; TZeroWidths asks the
    // canvas just once for each kind. CharacterExtents instead removes the advance found within
    // the text.
    for (char16_t ch : units)
        if (IsZeroWidth(ch)) size.cx -= zero.Of(ch);
}

// Unicode text is measured without its zero-width characters. 8-bit text is first converted by the
// page of the canvas font.
int GetItemTextWidth(std::string_view text, platform::TCanvas& canvas, unsigned options) {
    if (IsUnicodeItemText(options)) {
        const std::u16string units = CopyBytesToWideString(text);
        platform::TSize size;
        GetWideTextExtent(canvas, units.data(), static_cast<int>(units.size()), size);
        return size.cx;
    }
    return canvas.TextExtent(MakeCanvasText(canvas, text, options).units).cx;
}

// Measures the first count characters and tells how many of them fit into maxWidth. With ends 5,
// 10 and 15 and a maxWidth of 12, fit is 2; a character ending exactly at maxWidth still fits. The
// result is true in every case.
bool GetTextFitBuf(platform::TCanvas& canvas, std::string_view text, int count, platform::TSize& size,
                   unsigned options, int* extents, int& fit, int maxWidth) {
    fit = 0;
    size = {};
    // A count that is negative or longer than the text is cut, so the substring below stays within
    // it.
    count = std::clamp(count, 0, ItemTextLength(text, options));
    const size_t bytes = IsUnicodeItemText(options) ? 2 * static_cast<size_t>(count) : static_cast<size_t>(count);
    // Nothing measured here calls back into this function: one set of
    // buffers per thread serves every call.
    static thread_local TMeasureScratch m;
    MakeCanvasText(canvas, text.substr(0, bytes), options, m.text);
    int height = 0;
    CharacterExtents(canvas, m.text, height, m.unitEnd, m.ext);
    const std::vector<int>& ext = m.ext;
    size.cx = ext.empty() ? 0 : ext.back();
    size.cy = height;
    while (fit < static_cast<int>(ext.size()) && ext[static_cast<size_t>(fit)] <= maxWidth) ++fit;
    // extents needs room for one number per measured character, that is, for count entries after
    // the cut above.
    if (extents) std::copy(ext.begin(), ext.end(), extents);
    // Has to follow the last use of ext, which refers to a buffer that Trim may release.
    m.Trim();
    return true;
}

// The whole text is measured; the size is not handed on.
void GetItemTextFit(platform::TCanvas& canvas, std::string_view text, int maxWidth, unsigned options,
                    int* extents, int& fit) {
    platform::TSize size;
    GetTextFitBuf(canvas, text, ItemTextLength(text, options), size, options, extents, fit, maxWidth);
}

// Fills positions with one x more than there are characters. If the placement cannot be used or
// its width does not agree, all of them are -1 and the result is false.
bool GetCharCaretPositions(platform::TCanvas& canvas, std::string_view text, std::vector<int>& positions,
                           int expectedWidth, unsigned options) {
    const size_t count = static_cast<size_t>(ItemTextLength(text, options));
    const bool unicode = IsUnicodeItemText(options);
    // Placed in the visual order that drawing uses, so that each logical
    // boundary gets the x where it shows.
    std::u16string units;
    platform::TCharacterPlacement pl;
    if (unicode) {
        units = CopyBytesToWideString(text);
        pl = canvas.CharacterPlacement(units, platform::GCP_REORDER);
    } else {
        pl = canvas.CharacterPlacementAnsi(text, platform::GCP_REORDER);
    }
    const size_t glyphs = pl.advances.size();
    // The arrays are indexed by each other below, so their lengths must agree before anything is
    // read: order and classes go by character, glyphChars by glyph.
    bool usable = pl.height > 0 && pl.order.size() == count && pl.classes.size() == count &&
                  pl.glyphChars.size() == glyphs;
    // Every glyph's left edge and width (zero-width characters take no room).
    std::vector<int> left(glyphs), width(glyphs);
    int x = 0;
    // The canvas's extra character spacing is added to every glyph, so that x can agree with the
    // width the caller expects.
    const int extra = canvas.TextCharacterExtra();
    for (size_t g = 0; usable && g < glyphs; ++g) {
        const int src = pl.glyphChars[g];
        int w = pl.advances[g] + extra;
        // The glyph's character index is checked before use. Just in Unicode text can a glyph lose
        // its width here.
        if (unicode && src >= 0 && static_cast<size_t>(src) < units.size() && IsZeroWidth(units[static_cast<size_t>(src)]))
            w = 0;
        left[g] = x;
        width[g] = w;
        x += w;
    }
    // Every character must lead to an existing glyph, since edge uses that number as an index
    // without a further check.
    for (size_t k = 0; usable && k < count; ++k) usable = pl.order[k] >= 0 && static_cast<size_t>(pl.order[k]) < glyphs;
    // The same tolerance as in PlaceText: less than two pixels apart.
    if (!usable || std::abs(x - expectedWidth) >= 2) {
        positions.assign(count + 1, -1);
        return false;
    }
    positions.assign(count + 1, 0);
    if (count == 0) return true;
    auto rtl = [&](size_t k) { return pl.classes[k] == platform::GCPCLASS_RTL; };
    // Character k runs from its leading to its trailing edge in reading direction. For a glyph at
    // 20 with width 8 these are 20 and 28 from left to right, but 28 and 20 in right-to-left text.
    auto edge = [&](size_t k, bool leading) {
        const size_t g = static_cast<size_t>(pl.order[k]);
        return leading != rtl(k) ? left[g] : left[g] + width[g];
    };
    // Boundary 0 is the first character's leading edge; every other one the
    // trailing edge of the character before it.
    positions[0] = edge(0, true);
    // Where the direction changes, the boundary therefore belongs to the character before it, not
    // to the one after.
    for (size_t i = 1; i <= count; ++i) positions[i] = edge(i - 1, false);
    return true;
}

// Gives the left and right x of count characters from offset, which counts from 0. width is the
// expected width of the whole text, and when the placement does not agree with it the result is
// false and both bounds stay unchanged.
bool GetTextRangeXBounds(platform::TCanvas& canvas, std::string_view text, int offset, int& right, int& left,
                         int width, unsigned options, int count) {
    const int length = ItemTextLength(text, options);
    // Comparing count with what remains avoids the sum offset + count, which could overflow.
    if (offset < 0 || count < 0 || offset > length || count > length - offset) return false;
    std::vector<int> positions;
    if (!GetCharCaretPositions(canvas, text, positions, width, options)) return false;
    left = positions[static_cast<size_t>(offset)];
    right = positions[static_cast<size_t>(offset + count)];
    // In right-to-left text the later boundary lies further left. With a count of 0 both are the
    // same.
    if (left > right) std::swap(left, right);
    return true;
}

// glyphCount is the number of code units the text converts to and is set even when the result is
// false. The boundaries themselves are not handed on.
bool GetCharPlacementInfo(platform::TCanvas& canvas, std::string_view text, int& glyphCount, int expectedWidth,
                          unsigned options) {
    std::vector<int> placed;
    return PlaceText(canvas, text, options, expectedWidth, placed, &glyphCount);
}

bool DrawTextWithPlacement(platform::TCanvas& canvas, int x, int y, std::string_view text, bool use,
                           unsigned options) {
    // False tells the caller that nothing has been drawn.
    if (!use) return false;
    // The text is drawn as the same code units that measuring uses, so the font in the canvas must
    // be the one it was measured with.
    canvas.TextOut(x, y, std::u16string_view(MakeCanvasText(canvas, text, options).units));
    return true;
}

}  // namespace richtext
