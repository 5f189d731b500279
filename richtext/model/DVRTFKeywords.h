// The RTF keyword table: every control word the reader knows, with its kind,
// its action and its default parameter, sorted by the bytes of the keyword
// and searched by bisection; the destination identifiers and property
// actions the entries carry.
#pragma once

#include <cstdint>
#include <string_view>

namespace richtext {

// The kind decides what Action means, so it has to be looked at first: 3 is rtf_di_pict in a
// destination entry but rtf_pa_ul in a property entry.
enum TDVRTFKeywordKind : uint8_t {
    rtf_kind_Char = 0,         // outputs the character Action
    rtf_kind_TypoChar = 1,     // outputs the code page 1252 byte Action
    rtf_kind_Destination = 2,  // changes the destination to Action
    rtf_kind_Property = 3,     // applies property action Action
    rtf_kind_Special = 4,      // "bin", "'", "*"
};

// Other is 0, so a table entry that leaves out its last initializer falls into this group.
enum TDVRTFPropGroup : int32_t { rtf_group_Other = 0, rtf_group_Char = 1, rtf_group_Para = 2 };

// An aggregate filled in field order: moving a field changes the meaning of every table row.
// Keyword is a view and owns nothing, so its characters must live as long as the table, as string
// literals do.
struct TDVRTFKeywordInfo {
    std::string_view Keyword;
    int32_t DefaultParam;
    // Lets keywords that share one action differ by their default alone, whatever number the
    // document writes after them.
    bool UseDefault;  // the default replaces any written parameter
    TDVRTFKeywordKind Kind;
    int32_t Action;
    TDVRTFPropGroup PropGroup;
};

// Has to equal the number of rows. One row too many does not compile; one too few leaves an empty
// keyword at the end, which breaks the byte order that the bisection relies on.
inline constexpr int kRTFKeywordCount = 374;
// Sorted by the bytes of Keyword.
extern const TDVRTFKeywordInfo RTFKeywords[kRTFKeywordCount];
// The index of the keyword (exact, case-sensitive), or -1.
int FindRTFKeyword(std::string_view keyword);
// The parameter a property keyword passes on.
inline int32_t RTFKeywordParam(const TDVRTFKeywordInfo& info, bool hasParam, int32_t param) {
    // With default 1 and UseDefault false, the bare word passes 1 and the word followed by 0
    // passes 0. With UseDefault true both pass 1.
    return (info.UseDefault || !hasParam) ? info.DefaultParam : param;
}

// Destination identifiers of kind rtf_kind_Destination (and 22 from "pnseclvl").
enum TDVRTFDestinationId : int32_t {
    // The values have a gap, from 7 to 11, so they cannot serve as indexes into a packed array.
    rtf_di_shppict = 1, rtf_di_nonshppict = 2, rtf_di_pict = 3, rtf_di_skip = 4, rtf_di_fonttbl = 5,
    rtf_di_stylesheet = 6, rtf_di_colortbl = 7, rtf_di_bkmkstart = 11, rtf_di_field = 12, rtf_di_fldinst = 13,
    rtf_di_fldrslt = 14, rtf_di_nesttableprops = 15, rtf_di_header = 16, rtf_di_footer = 17, rtf_di_footnote = 18,
    rtf_di_pntxta = 19, rtf_di_pntxtb = 20, rtf_di_pn = 21, rtf_di_pnseclvl = 22, rtf_di_listtable = 23,
    rtf_di_list = 24, rtf_di_listname = 25, rtf_di_listlevel = 26, rtf_di_leveltext = 27, rtf_di_levelnumbers = 28,
    rtf_di_listoverridetable = 29, rtf_di_listoverride = 30, rtf_di_lfolevel = 31, rtf_di_object = 32,
    rtf_di_objdata = 33, rtf_di_result = 34,
};

// Property actions, named after the first keyword that uses each.
enum TDVRTFPropAction : int32_t {
    // Zero is a real action here, so it cannot stand for "no action". The numbers 64 to 66, 117,
    // 119 and 177 are not assigned.
    rtf_pa_b = 0,
    rtf_pa_i = 1,
    rtf_pa_strike = 2,
    rtf_pa_ul = 3,
    rtf_pa_uld = 4,
    rtf_pa_ulc = 5,
    rtf_pa_charscalex = 6,
    rtf_pa_expndtw = 7,
    rtf_pa_sub = 8,
    rtf_pa_up = 9,
    rtf_pa_dn = 10,
    rtf_pa_caps = 11,
    // RTF gives font sizes in half-points: 24 means 12 points.
    rtf_pa_fs = 12,
    rtf_pa_cf = 13,
    rtf_pa_chcbpat = 14,
    rtf_pa_highlight = 15,
    rtf_pa_lang = 16,
    rtf_pa_deflang = 17,
    rtf_pa_sl = 18,
    rtf_pa_slmult = 19,
    // Indents, like page sizes and margins, are in twips, 1440 to the inch: 720 is half an inch.
    rtf_pa_li = 20,
    rtf_pa_ri = 21,
    rtf_pa_fi = 22,
    rtf_pa_cols = 23,
    rtf_pa_pgnx = 24,
    rtf_pa_pgny = 25,
    rtf_pa_headery = 26,
    rtf_pa_footery = 27,
    rtf_pa_paperw = 28,
    rtf_pa_paperh = 29,
    rtf_pa_margl = 30,
    rtf_pa_margr = 31,
    rtf_pa_margt = 32,
    rtf_pa_margb = 33,
    rtf_pa_pgnstart = 34,
    rtf_pa_sbknone = 35,
    rtf_pa_pgndec = 36,
    rtf_pa_facingp = 37,
    rtf_pa_margmirror = 38,
    rtf_pa_landscape = 39,
    rtf_pa_viewscale = 40,
    rtf_pa_viewzk = 41,
    rtf_pa_qc = 42,
    rtf_pa_pard = 43,
    rtf_pa_plain = 44,
    rtf_pa_sectd = 45,
    rtf_pa_f = 46,
    rtf_pa_af = 47,
    rtf_pa_deff = 48,
    rtf_pa_sb = 49,
    rtf_pa_sa = 50,
    rtf_pa_chbrdr = 51,
    rtf_pa_brdrnone = 52,
    rtf_pa_brdrl = 53,
    // Width, colour and spacing name no side themselves. In RTF they belong to the border keyword
    // before them, so the order of the keywords carries meaning.
    rtf_pa_brdrw = 54,
    rtf_pa_brdrcf = 55,
    rtf_pa_brsp = 56,
    rtf_pa_cbpat = 57,
    rtf_pa_cfpat = 58,
    rtf_pa_shading = 59,
    rtf_pa_ansicpg = 60,
    // RTF writes the parameter as a signed 16-bit number: -3913 stands for the code unit 65536 -
    // 3913 = 61623.
    rtf_pa_u = 61,
    rtf_pa_uc = 62,
    rtf_pa_page = 63,
    rtf_pa_v = 67,
    rtf_pa_keep = 68,
    rtf_pa_keepn = 69,
    rtf_pa_tx = 70,
    rtf_pa_tqr = 71,
    rtf_pa_tldot = 72,
    rtf_pa_jclisttab = 73,
    rtf_pa_red = 74,
    rtf_pa_green = 75,
    rtf_pa_blue = 76,
    rtf_pa_fnil = 77,
    rtf_pa_fcharset = 78,
    rtf_pa_s = 79,
    rtf_pa_cs = 80,
    rtf_pa_ds = 81,
    rtf_pa_sbasedon = 82,
    rtf_pa_snext = 83,
    rtf_pa_additive = 84,
    rtf_pa_shidden = 85,
    rtf_pa_picw = 86,
    rtf_pa_pich = 87,
    rtf_pa_picscalex = 88,
    rtf_pa_picscaley = 89,
    // The goal sizes are the wanted display size in twips, unlike picw and pich, whose unit
    // depends on the kind of picture.
    rtf_pa_picwgoal = 90,
    rtf_pa_pichgoal = 91,
    rtf_pa_wbmwidthbytes = 92,
    rtf_pa_wbmbitspixel = 93,
    rtf_pa_wbmplanes = 94,
    rtf_pa_emfblip = 95,
    rtf_pa_wmetafile = 96,
    rtf_pa_picbmp = 97,
    rtf_pa_objemb = 98,
    rtf_pa_objw = 99,
    rtf_pa_objh = 100,
    rtf_pa_pnlvl = 101,
    rtf_pa_pnhang = 102,
    rtf_pa_pndec = 103,
    rtf_pa_pnb = 104,
    rtf_pa_pni = 105,
    rtf_pa_pnuldash = 106,
    rtf_pa_pnstrike = 107,
    rtf_pa_pncf = 108,
    rtf_pa_pnf = 109,
    rtf_pa_pnfs = 110,
    rtf_pa_pnindent = 111,
    rtf_pa_pnsp = 112,
    rtf_pa_pnqc = 113,
    rtf_pa_pnstart = 114,
    rtf_pa_pnseclvl = 115,
    rtf_pa_listid = 116,
    rtf_pa_listsimple = 118,
    rtf_pa_levelstartat = 120,
    rtf_pa_levelnfc = 121,
    rtf_pa_leveljc = 122,
    rtf_pa_levelold = 123,
    rtf_pa_levelindent = 124,
    rtf_pa_levelspace = 125,
    rtf_pa_levelfollow = 126,
    rtf_pa_levellegal = 127,
    rtf_pa_levelnorestart = 128,
    rtf_pa_listoverridecount = 129,
    rtf_pa_ls = 130,
    rtf_pa_listoverridestartat = 131,
    rtf_pa_ilvl = 132,
    rtf_pa_ftnalt = 133,
    rtf_pa_chftn = 134,
    rtf_pa_row = 135,
    rtf_pa_cell = 136,
    rtf_pa_intbl = 137,
    rtf_pa_itap = 138,
    rtf_pa_lastrow = 139,
    rtf_pa_trowd = 140,
    rtf_pa_trql = 141,
    rtf_pa_trgaph = 142,
    rtf_pa_trleft = 143,
    rtf_pa_trrh = 144,
    rtf_pa_trhdr = 145,
    rtf_pa_trpaddl = 146,
    rtf_pa_trpaddr = 147,
    rtf_pa_trpaddt = 148,
    rtf_pa_trpaddb = 149,
    rtf_pa_trpaddfl = 150,
    rtf_pa_trpaddfr = 151,
    rtf_pa_trpaddft = 152,
    rtf_pa_trpaddfb = 153,
    rtf_pa_trspdl = 154,
    rtf_pa_trspdr = 155,
    rtf_pa_trspdt = 156,
    rtf_pa_trspdb = 157,
    rtf_pa_trspdfl = 158,
    rtf_pa_trspdfr = 159,
    rtf_pa_trspdft = 160,
    // A bare number whose unit comes separately in trftsWidth: 3 means twips, 2 means fiftieths of
    // a percent, so 2500 with unit 2 is 50%. The cell widths below work the same way.
    rtf_pa_trspdfb = 161,
    rtf_pa_trwWidth = 162,
    rtf_pa_trftsWidth = 163,
    rtf_pa_clvmrg = 164,
    rtf_pa_clmrg = 165,
    rtf_pa_clwWidth = 166,
    rtf_pa_clftsWidth = 167,
    rtf_pa_clcbpat = 168,
    rtf_pa_clcfpat = 169,
    rtf_pa_clshdng = 170,
    rtf_pa_clvertalt = 171,
    // Ends the definition of one cell and gives its right edge. In RTF the merge, shading and
    // border keywords of a cell come before its cellx.
    rtf_pa_cellx = 172,
    rtf_pa_trbrdrl = 173,
    rtf_pa_trbrdrh = 174,
    rtf_pa_clbrdrl = 175,
    rtf_pa_absnoovrlp = 176,
    rtf_pa_docviewcbw = 178,
    rtf_pa_docviewcbh = 179,
    rtf_pa_docviewtbw = 180,
};

}  // namespace richtext
