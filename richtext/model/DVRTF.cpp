// The RTF reader. One pass over the stream through a small read buffer; a
// stack of group states; control words through the sorted keyword table;
// text, pictures, objects, fields, notes and table structure reported through
// the reader's events. Every limit on hostile input is a named constant in
// the header; internal failures travel as RTFError up to ReadFromStream,
// which turns them (and any exception of an event handler) into a code.
#include "richtext/model/DVRTF.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/rtl/Bytes.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/SysUtils.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVUni.h"

namespace richtext {

// ---------------------------------------------------------------------------
// Keyword table, sorted by the bytes of the keyword.

const TDVRTFKeywordInfo RTFKeywords[kRTFKeywordCount] = {
    {"\n", 0, false, rtf_kind_Char, 10, rtf_group_Other},
    {"\r", 0, false, rtf_kind_Char, 10, rtf_group_Other},
    {"'", 0, false, rtf_kind_Special, 1, rtf_group_Other},
    {"*", 0, false, rtf_kind_Special, 2, rtf_group_Other},
    {"-", 173, false, rtf_kind_TypoChar, 173, rtf_group_Other},
    {"\\", 0, false, rtf_kind_Char, 92, rtf_group_Other},
    {"_", 8209, false, rtf_kind_TypoChar, 45, rtf_group_Other},
    {"absnoovrlp", 0, false, rtf_kind_Property, 176, rtf_group_Para},
    {"additive", 0, false, rtf_kind_Property, 84, rtf_group_Other},
    {"af", 0, false, rtf_kind_Property, 47, rtf_group_Char},
    {"ansicpg", 0, false, rtf_kind_Property, 60, rtf_group_Other},
    {"author", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"b", 1, false, rtf_kind_Property, 0, rtf_group_Char},
    {"bin", 0, false, rtf_kind_Special, 0, rtf_group_Other},
    {"bkmkstart", 0, false, rtf_kind_Destination, 11, rtf_group_Other},
    {"blue", 0, false, rtf_kind_Property, 76, rtf_group_Other},
    {"brdrb", 3, true, rtf_kind_Property, 53, rtf_group_Para},
    {"brdrcf", 0, false, rtf_kind_Property, 55, rtf_group_Para},
    {"brdrdash", 6, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrdashd", 9, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrdashdd", 10, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrdashdotstr", 23, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrdashsm", 8, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrdb", 4, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrdot", 5, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdremboss", 24, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrengrave", 24, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrhair", 7, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrinset", 26, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrl", 0, true, rtf_kind_Property, 53, rtf_group_Para},
    {"brdrnone", 0, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdroutset", 27, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrr", 2, true, rtf_kind_Property, 53, rtf_group_Para},
    {"brdrs", 1, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrsh", 3, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrt", 1, true, rtf_kind_Property, 53, rtf_group_Para},
    {"brdrth", 2, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrthtnlg", 19, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrthtnmg", 16, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrthtnsg", 13, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrtnthlg", 18, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrtnthmg", 15, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrtnthsg", 12, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrtnthtnlg", 20, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrtnthtnmg", 17, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrtnthtnsg", 14, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrtriple", 11, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrw", 1, false, rtf_kind_Property, 54, rtf_group_Para},
    {"brdrwavy", 21, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brdrwavydb", 22, true, rtf_kind_Property, 52, rtf_group_Para},
    {"brsp", 0, false, rtf_kind_Property, 56, rtf_group_Para},
    {"bullet", 0, false, rtf_kind_Char, 149, rtf_group_Other},
    {"buptim", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"caps", 1, false, rtf_kind_Property, 11, rtf_group_Char},
    {"cbpat", 0, false, rtf_kind_Property, 57, rtf_group_Para},
    {"cell", 0, true, rtf_kind_Property, 136, rtf_group_Other},
    {"cellx", 0, false, rtf_kind_Property, 172, rtf_group_Other},
    {"cf", 0, false, rtf_kind_Property, 13, rtf_group_Char},
    {"cfpat", 0, false, rtf_kind_Property, 58, rtf_group_Para},
    {"charscalex", 100, false, rtf_kind_Property, 6, rtf_group_Char},
    {"chbrdr", 0, true, rtf_kind_Property, 51, rtf_group_Other},
    {"chcbpat", 0, false, rtf_kind_Property, 14, rtf_group_Char},
    {"chftn", 0, false, rtf_kind_Property, 134, rtf_group_Other},
    {"clbrdrb", 3, true, rtf_kind_Property, 175, rtf_group_Para},
    {"clbrdrl", 0, true, rtf_kind_Property, 175, rtf_group_Para},
    {"clbrdrr", 2, true, rtf_kind_Property, 175, rtf_group_Para},
    {"clbrdrt", 1, true, rtf_kind_Property, 175, rtf_group_Para},
    {"clcbpat", 0, false, rtf_kind_Property, 168, rtf_group_Other},
    {"clcbpatraw", 0, false, rtf_kind_Property, 168, rtf_group_Other},
    {"clcfpat", 0, false, rtf_kind_Property, 169, rtf_group_Other},
    {"clftsWidth", 0, false, rtf_kind_Property, 167, rtf_group_Other},
    {"clmgf", 1, true, rtf_kind_Property, 165, rtf_group_Other},
    {"clmrg", 2, true, rtf_kind_Property, 165, rtf_group_Other},
    {"clshdng", 0, false, rtf_kind_Property, 170, rtf_group_Other},
    {"clvertalb", 1, true, rtf_kind_Property, 171, rtf_group_Other},
    {"clvertalc", 2, true, rtf_kind_Property, 171, rtf_group_Other},
    {"clvertalt", 0, true, rtf_kind_Property, 171, rtf_group_Other},
    {"clvmgf", 1, true, rtf_kind_Property, 164, rtf_group_Other},
    {"clvmrg", 2, true, rtf_kind_Property, 164, rtf_group_Other},
    {"clwWidth", 0, false, rtf_kind_Property, 166, rtf_group_Other},
    {"colortbl", 0, false, rtf_kind_Destination, 7, rtf_group_Other},
    {"cols", 1, false, rtf_kind_Property, 23, rtf_group_Other},
    {"comment", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"creatim", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"cs", 0, false, rtf_kind_Property, 80, rtf_group_Other},
    {"deff", 0, false, rtf_kind_Property, 48, rtf_group_Other},
    {"deflang", 0, false, rtf_kind_Property, 17, rtf_group_Other},
    {"dibitmap", 6, true, rtf_kind_Property, 95, rtf_group_Other},
    {"dn", 6, false, rtf_kind_Property, 10, rtf_group_Char},
    {"doccomm", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"docviewcbh", 0, false, rtf_kind_Property, 179, rtf_group_Other},
    {"docviewcbw", 0, false, rtf_kind_Property, 178, rtf_group_Other},
    {"docviewtbw", 0, false, rtf_kind_Property, 180, rtf_group_Other},
    {"ds", 0, false, rtf_kind_Property, 81, rtf_group_Other},
    {"emdash", 8212, false, rtf_kind_TypoChar, 151, rtf_group_Other},
    {"emfblip", 0, true, rtf_kind_Property, 95, rtf_group_Other},
    {"emspace", 8195, false, rtf_kind_TypoChar, 32, rtf_group_Other},
    {"endash", 8211, false, rtf_kind_TypoChar, 150, rtf_group_Other},
    {"enspace", 8194, false, rtf_kind_TypoChar, 32, rtf_group_Other},
    {"expndtw", 0, false, rtf_kind_Property, 7, rtf_group_Char},
    {"f", 0, false, rtf_kind_Property, 46, rtf_group_Char},
    {"facingp", 1, true, rtf_kind_Property, 37, rtf_group_Other},
    {"fbidi", 7, true, rtf_kind_Property, 77, rtf_group_Other},
    {"fcharset", 0, false, rtf_kind_Property, 78, rtf_group_Char},
    {"fdecor", 5, true, rtf_kind_Property, 77, rtf_group_Other},
    {"fi", 0, false, rtf_kind_Property, 22, rtf_group_Para},
    {"field", 0, false, rtf_kind_Destination, 12, rtf_group_Other},
    {"fldinst", 0, false, rtf_kind_Destination, 13, rtf_group_Other},
    {"fldrslt", 0, false, rtf_kind_Destination, 14, rtf_group_Other},
    {"fmodern", 3, true, rtf_kind_Property, 77, rtf_group_Other},
    {"fnil", 0, true, rtf_kind_Property, 77, rtf_group_Other},
    {"fonttbl", 0, false, rtf_kind_Destination, 5, rtf_group_Other},
    {"footer", 0, false, rtf_kind_Destination, 17, rtf_group_Other},
    {"footerf", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"footerl", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"footerr", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"footery", 720, false, rtf_kind_Property, 27, rtf_group_Other},
    {"footnote", 0, false, rtf_kind_Destination, 18, rtf_group_Other},
    {"froman", 1, true, rtf_kind_Property, 77, rtf_group_Other},
    {"fs", 24, false, rtf_kind_Property, 12, rtf_group_Char},
    {"fscript", 4, true, rtf_kind_Property, 77, rtf_group_Other},
    {"fswiss", 2, true, rtf_kind_Property, 77, rtf_group_Other},
    {"ftech", 6, true, rtf_kind_Property, 77, rtf_group_Other},
    {"ftnalt", 0, false, rtf_kind_Property, 133, rtf_group_Other},
    {"ftncn", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"ftnsep", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"ftnsepc", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"green", 0, false, rtf_kind_Property, 75, rtf_group_Other},
    {"header", 0, false, rtf_kind_Destination, 16, rtf_group_Other},
    {"headerf", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"headerl", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"headerr", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"headery", 720, false, rtf_kind_Property, 26, rtf_group_Other},
    {"highlight", 0, false, rtf_kind_Property, 15, rtf_group_Char},
    {"i", 1, false, rtf_kind_Property, 1, rtf_group_Char},
    {"ilvl", 1, false, rtf_kind_Property, 132, rtf_group_Para},
    {"info", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"intbl", 0, false, rtf_kind_Property, 137, rtf_group_Other},
    {"itap", 1, false, rtf_kind_Property, 138, rtf_group_Other},
    {"jclisttab", 0, false, rtf_kind_Property, 73, rtf_group_Para},
    {"jpegblip", 2, true, rtf_kind_Property, 95, rtf_group_Other},
    {"keep", 1, true, rtf_kind_Property, 68, rtf_group_Para},
    {"keepn", 1, true, rtf_kind_Property, 69, rtf_group_Para},
    {"keywords", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"landscape", 1, true, rtf_kind_Property, 39, rtf_group_Other},
    {"lang", 0, false, rtf_kind_Property, 16, rtf_group_Char},
    {"lastrow", 0, true, rtf_kind_Property, 139, rtf_group_Other},
    {"ldblquote", 8220, false, rtf_kind_TypoChar, 147, rtf_group_Other},
    {"levelfollow", 0, false, rtf_kind_Property, 126, rtf_group_Other},
    {"levelindent", 0, false, rtf_kind_Property, 124, rtf_group_Other},
    {"leveljc", 0, false, rtf_kind_Property, 122, rtf_group_Other},
    {"levellegal", 1, false, rtf_kind_Property, 127, rtf_group_Other},
    {"levelnfc", 0, false, rtf_kind_Property, 121, rtf_group_Other},
    {"levelnorestart", 1, false, rtf_kind_Property, 128, rtf_group_Other},
    {"levelnumbers", 0, false, rtf_kind_Destination, 28, rtf_group_Other},
    {"levelold", 1, false, rtf_kind_Property, 123, rtf_group_Other},
    {"levelspace", 0, false, rtf_kind_Property, 125, rtf_group_Other},
    {"levelstartat", 1, false, rtf_kind_Property, 120, rtf_group_Other},
    {"leveltext", 0, false, rtf_kind_Destination, 27, rtf_group_Other},
    {"lfolevel", 0, false, rtf_kind_Destination, 31, rtf_group_Other},
    {"li", 0, false, rtf_kind_Property, 20, rtf_group_Para},
    {"line", 0, false, rtf_kind_Char, 13, rtf_group_Other},
    {"list", 0, false, rtf_kind_Destination, 24, rtf_group_Other},
    {"listid", 0, false, rtf_kind_Property, 116, rtf_group_Other},
    {"listlevel", 0, false, rtf_kind_Destination, 26, rtf_group_Other},
    {"listname", 1, false, rtf_kind_Destination, 25, rtf_group_Other},
    {"listoverride", 0, false, rtf_kind_Destination, 30, rtf_group_Other},
    {"listoverridecount", 0, false, rtf_kind_Property, 129, rtf_group_Other},
    {"listoverridestartat", 1, false, rtf_kind_Property, 131, rtf_group_Other},
    {"listoverridetable", 0, false, rtf_kind_Destination, 29, rtf_group_Other},
    {"listsimple", 1, false, rtf_kind_Property, 118, rtf_group_Other},
    {"listtable", 0, false, rtf_kind_Destination, 23, rtf_group_Other},
    {"listtext", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"lquote", 8216, false, rtf_kind_TypoChar, 145, rtf_group_Other},
    {"ls", 1, false, rtf_kind_Property, 130, rtf_group_Para},
    {"macpict", 3, true, rtf_kind_Property, 95, rtf_group_Other},
    {"margb", 1440, false, rtf_kind_Property, 33, rtf_group_Other},
    {"margl", 1800, false, rtf_kind_Property, 30, rtf_group_Other},
    {"margmirror", 1, true, rtf_kind_Property, 38, rtf_group_Other},
    {"margr", 1800, false, rtf_kind_Property, 31, rtf_group_Other},
    {"margt", 1440, false, rtf_kind_Property, 32, rtf_group_Other},
    {"nestcell", 1, true, rtf_kind_Property, 136, rtf_group_Other},
    {"nestrow", 1, true, rtf_kind_Property, 135, rtf_group_Other},
    {"nesttableprops", 0, false, rtf_kind_Destination, 15, rtf_group_Other},
    {"nonesttables", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"nonshppict", 0, false, rtf_kind_Destination, 2, rtf_group_Other},
    {"nosupersub", 0, true, rtf_kind_Property, 8, rtf_group_Char},
    {"objautlink", 2, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objdata", 0, false, rtf_kind_Destination, 33, rtf_group_Other},
    {"object", 0, false, rtf_kind_Destination, 32, rtf_group_Other},
    {"objemb", 0, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objh", 0, false, rtf_kind_Property, 100, rtf_group_Other},
    {"objhtml", 6, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objicemb", 5, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objlink", 1, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objocx", 7, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objpub", 4, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objsub", 3, true, rtf_kind_Property, 98, rtf_group_Other},
    {"objw", 0, false, rtf_kind_Property, 99, rtf_group_Other},
    {"operator", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"page", 0, false, rtf_kind_Property, 63, rtf_group_Other},
    {"paperh", 15480, false, rtf_kind_Property, 29, rtf_group_Other},
    {"paperw", 12240, false, rtf_kind_Property, 28, rtf_group_Other},
    {"par", 0, false, rtf_kind_Char, 10, rtf_group_Other},
    {"pard", 0, false, rtf_kind_Property, 43, rtf_group_Para},
    {"pgndec", 0, true, rtf_kind_Property, 36, rtf_group_Other},
    {"pgnlcltr", 4, true, rtf_kind_Property, 36, rtf_group_Other},
    {"pgnlcrm", 2, true, rtf_kind_Property, 36, rtf_group_Other},
    {"pgnstart", 1, false, rtf_kind_Property, 34, rtf_group_Other},
    {"pgnucltr", 3, true, rtf_kind_Property, 36, rtf_group_Other},
    {"pgnucrm", 1, true, rtf_kind_Property, 36, rtf_group_Other},
    {"pgnx", 0, false, rtf_kind_Property, 24, rtf_group_Other},
    {"pgny", 0, false, rtf_kind_Property, 25, rtf_group_Other},
    {"picbmp", 1, false, rtf_kind_Property, 97, rtf_group_Other},
    {"pich", 0, false, rtf_kind_Property, 87, rtf_group_Other},
    {"pichgoal", 0, false, rtf_kind_Property, 91, rtf_group_Other},
    {"picscalex", 100, false, rtf_kind_Property, 88, rtf_group_Other},
    {"picscaley", 100, false, rtf_kind_Property, 89, rtf_group_Other},
    {"pict", 0, false, rtf_kind_Destination, 3, rtf_group_Other},
    {"picw", 0, false, rtf_kind_Property, 86, rtf_group_Other},
    {"picwgoal", 0, false, rtf_kind_Property, 90, rtf_group_Other},
    {"plain", 0, false, rtf_kind_Property, 44, rtf_group_Char},
    {"pmmetafile", 4, true, rtf_kind_Property, 95, rtf_group_Other},
    {"pn", 0, false, rtf_kind_Destination, 21, rtf_group_Other},
    {"pnb", 1, false, rtf_kind_Property, 104, rtf_group_Other},
    {"pncf", 0, false, rtf_kind_Property, 108, rtf_group_Other},
    {"pndec", 1, true, rtf_kind_Property, 103, rtf_group_Other},
    {"pnf", 0, false, rtf_kind_Property, 109, rtf_group_Other},
    {"pnfs", 0, false, rtf_kind_Property, 110, rtf_group_Other},
    {"pngblip", 1, true, rtf_kind_Property, 95, rtf_group_Other},
    {"pnhang", 1, false, rtf_kind_Property, 102, rtf_group_Other},
    {"pni", 1, false, rtf_kind_Property, 105, rtf_group_Other},
    {"pnindent", 0, false, rtf_kind_Property, 111, rtf_group_Other},
    {"pnlcltr", 2, true, rtf_kind_Property, 103, rtf_group_Other},
    {"pnlcrm", 4, true, rtf_kind_Property, 103, rtf_group_Other},
    {"pnlvl", 1, false, rtf_kind_Property, 101, rtf_group_Other},
    {"pnlvlblt", 11, true, rtf_kind_Property, 101, rtf_group_Other},
    {"pnlvlbody", 10, true, rtf_kind_Property, 101, rtf_group_Other},
    {"pnqc", 2, true, rtf_kind_Property, 113, rtf_group_Other},
    {"pnql", 0, true, rtf_kind_Property, 113, rtf_group_Other},
    {"pnqr", 1, true, rtf_kind_Property, 113, rtf_group_Other},
    {"pnseclvl", 1, false, rtf_kind_Property, 115, rtf_group_Other},
    {"pnsp", 0, false, rtf_kind_Property, 112, rtf_group_Other},
    {"pnstart", 1, false, rtf_kind_Property, 114, rtf_group_Other},
    {"pnstrike", 1, false, rtf_kind_Property, 107, rtf_group_Other},
    {"pntext", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"pntxta", 0, false, rtf_kind_Destination, 19, rtf_group_Other},
    {"pntxtb", 0, false, rtf_kind_Destination, 20, rtf_group_Other},
    {"pnucltr", 3, true, rtf_kind_Property, 103, rtf_group_Other},
    {"pnucrm", 5, true, rtf_kind_Property, 103, rtf_group_Other},
    {"pnul", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnuld", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnuldash", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnuldashd", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnuldashdd", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnuldb", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnulhair", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnulnone", 0, true, rtf_kind_Property, 106, rtf_group_Other},
    {"pnulth", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnulw", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"pnulwave", 1, false, rtf_kind_Property, 106, rtf_group_Other},
    {"printim", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"private1", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"qc", 2, true, rtf_kind_Property, 42, rtf_group_Para},
    {"qj", 3, true, rtf_kind_Property, 42, rtf_group_Para},
    {"ql", 0, true, rtf_kind_Property, 42, rtf_group_Para},
    {"qmspace", 8197, false, rtf_kind_TypoChar, 32, rtf_group_Other},
    {"qr", 1, true, rtf_kind_Property, 42, rtf_group_Para},
    {"rdblquote", 8221, false, rtf_kind_TypoChar, 148, rtf_group_Other},
    {"red", 0, false, rtf_kind_Property, 74, rtf_group_Other},
    {"result", 0, false, rtf_kind_Destination, 34, rtf_group_Other},
    {"revtim", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"ri", 0, false, rtf_kind_Property, 21, rtf_group_Para},
    {"row", 0, true, rtf_kind_Property, 135, rtf_group_Other},
    {"rquote", 8217, false, rtf_kind_TypoChar, 146, rtf_group_Other},
    {"rxe", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"s", 0, false, rtf_kind_Property, 79, rtf_group_Other},
    {"sa", 0, false, rtf_kind_Property, 50, rtf_group_Para},
    {"sb", 0, false, rtf_kind_Property, 49, rtf_group_Para},
    {"sbasedon", 0, false, rtf_kind_Property, 82, rtf_group_Other},
    {"sbkcol", 1, true, rtf_kind_Property, 35, rtf_group_Other},
    {"sbkeven", 2, true, rtf_kind_Property, 35, rtf_group_Other},
    {"sbknone", 0, true, rtf_kind_Property, 35, rtf_group_Other},
    {"sbkodd", 3, true, rtf_kind_Property, 35, rtf_group_Other},
    {"sbkpage", 4, true, rtf_kind_Property, 35, rtf_group_Other},
    {"sect", 0, false, rtf_kind_Char, 10, rtf_group_Other},
    {"sectd", 0, false, rtf_kind_Property, 45, rtf_group_Other},
    {"shading", 0, false, rtf_kind_Property, 59, rtf_group_Para},
    {"shidden", 0, false, rtf_kind_Property, 85, rtf_group_Other},
    {"shppict", 0, false, rtf_kind_Destination, 1, rtf_group_Other},
    {"sl", 240, false, rtf_kind_Property, 18, rtf_group_Para},
    {"slmult", 1, false, rtf_kind_Property, 19, rtf_group_Para},
    {"snext", 0, false, rtf_kind_Property, 83, rtf_group_Other},
    {"strike", 1, false, rtf_kind_Property, 2, rtf_group_Char},
    {"stylesheet", 0, false, rtf_kind_Destination, 6, rtf_group_Other},
    {"sub", 1, true, rtf_kind_Property, 8, rtf_group_Char},
    {"subject", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"super", 2, true, rtf_kind_Property, 8, rtf_group_Char},
    {"tab", 0, false, rtf_kind_Char, 9, rtf_group_Other},
    {"tc", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"title", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"tldot", 1, true, rtf_kind_Property, 72, rtf_group_Para},
    {"tleq", 5, true, rtf_kind_Property, 72, rtf_group_Para},
    {"tlhyph", 3, true, rtf_kind_Property, 72, rtf_group_Para},
    {"tlmdot", 2, true, rtf_kind_Property, 72, rtf_group_Para},
    {"tlth", 4, true, rtf_kind_Property, 72, rtf_group_Para},
    {"tlul", 4, true, rtf_kind_Property, 72, rtf_group_Para},
    {"tqc", 2, true, rtf_kind_Property, 71, rtf_group_Para},
    {"tqdec", 3, true, rtf_kind_Property, 71, rtf_group_Para},
    {"tqr", 1, true, rtf_kind_Property, 71, rtf_group_Para},
    {"trbrdrb", 3, true, rtf_kind_Property, 173, rtf_group_Para},
    {"trbrdrh", 0, true, rtf_kind_Property, 174, rtf_group_Para},
    {"trbrdrl", 0, true, rtf_kind_Property, 173, rtf_group_Para},
    {"trbrdrr", 2, true, rtf_kind_Property, 173, rtf_group_Para},
    {"trbrdrt", 1, true, rtf_kind_Property, 173, rtf_group_Para},
    {"trbrdrv", 0, true, rtf_kind_Property, 174, rtf_group_Para},
    {"trftsWidth", 0, false, rtf_kind_Property, 163, rtf_group_Other},
    {"trgaph", 0, false, rtf_kind_Property, 142, rtf_group_Other},
    {"trhdr", 1, false, rtf_kind_Property, 145, rtf_group_Other},
    {"trleft", 0, false, rtf_kind_Property, 143, rtf_group_Other},
    {"trowd", 0, false, rtf_kind_Property, 140, rtf_group_Other},
    {"trpaddb", 0, false, rtf_kind_Property, 149, rtf_group_Other},
    {"trpaddfb", 0, false, rtf_kind_Property, 153, rtf_group_Other},
    {"trpaddfl", 0, false, rtf_kind_Property, 150, rtf_group_Other},
    {"trpaddfr", 0, false, rtf_kind_Property, 151, rtf_group_Other},
    {"trpaddft", 0, false, rtf_kind_Property, 152, rtf_group_Other},
    {"trpaddl", 0, false, rtf_kind_Property, 146, rtf_group_Other},
    {"trpaddr", 0, false, rtf_kind_Property, 147, rtf_group_Other},
    {"trpaddt", 0, false, rtf_kind_Property, 148, rtf_group_Other},
    {"trqc", 2, true, rtf_kind_Property, 141, rtf_group_Other},
    {"trql", 0, true, rtf_kind_Property, 141, rtf_group_Other},
    {"trqr", 1, true, rtf_kind_Property, 141, rtf_group_Other},
    {"trrh", 0, false, rtf_kind_Property, 144, rtf_group_Other},
    {"trspdb", 0, false, rtf_kind_Property, 157, rtf_group_Other},
    {"trspdfb", 0, false, rtf_kind_Property, 161, rtf_group_Other},
    {"trspdfl", 0, false, rtf_kind_Property, 158, rtf_group_Other},
    {"trspdfr", 0, false, rtf_kind_Property, 159, rtf_group_Other},
    {"trspdft", 0, false, rtf_kind_Property, 160, rtf_group_Other},
    {"trspdl", 0, false, rtf_kind_Property, 154, rtf_group_Other},
    {"trspdr", 0, false, rtf_kind_Property, 155, rtf_group_Other},
    {"trspdt", 0, false, rtf_kind_Property, 156, rtf_group_Other},
    {"trwWidth", 0, false, rtf_kind_Property, 162, rtf_group_Other},
    {"tx", 0, false, rtf_kind_Property, 70, rtf_group_Para},
    {"txe", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"u", 0, false, rtf_kind_Property, 61, rtf_group_Other},
    {"uc", 1, false, rtf_kind_Property, 62, rtf_group_Other},
    {"ul", 1, false, rtf_kind_Property, 3, rtf_group_Char},
    {"ulc", 0, false, rtf_kind_Property, 5, rtf_group_Char},
    {"uld", 3, false, rtf_kind_Property, 4, rtf_group_Char},
    {"uldash", 5, false, rtf_kind_Property, 4, rtf_group_Char},
    {"uldashd", 9, false, rtf_kind_Property, 4, rtf_group_Char},
    {"uldashdd", 11, false, rtf_kind_Property, 4, rtf_group_Char},
    {"uldb", 2, false, rtf_kind_Property, 4, rtf_group_Char},
    {"ulldash", 7, false, rtf_kind_Property, 4, rtf_group_Char},
    {"ulnone", 0, true, rtf_kind_Property, 3, rtf_group_Char},
    {"ulth", 1, false, rtf_kind_Property, 4, rtf_group_Char},
    {"ulthd", 4, false, rtf_kind_Property, 4, rtf_group_Char},
    {"ulthdash", 6, false, rtf_kind_Property, 4, rtf_group_Char},
    {"ulthdashd", 10, false, rtf_kind_Property, 4, rtf_group_Char},
    {"ulthdashdd", 12, false, rtf_kind_Property, 4, rtf_group_Char},
    {"ulthldash", 8, false, rtf_kind_Property, 4, rtf_group_Char},
    {"up", 6, false, rtf_kind_Property, 9, rtf_group_Char},
    {"v", 1, false, rtf_kind_Property, 67, rtf_group_Char},
    {"viewscale", 100, false, rtf_kind_Property, 40, rtf_group_Other},
    {"viewzk", 0, false, rtf_kind_Property, 41, rtf_group_Other},
    {"wbitmap", 7, true, rtf_kind_Property, 95, rtf_group_Other},
    {"wbmbitspixel", 1, false, rtf_kind_Property, 93, rtf_group_Other},
    {"wbmplanes", 1, false, rtf_kind_Property, 94, rtf_group_Other},
    {"wbmwidthbytes", 0, false, rtf_kind_Property, 92, rtf_group_Other},
    {"wmetafile", 1, false, rtf_kind_Property, 96, rtf_group_Other},
    {"xe", 0, false, rtf_kind_Destination, 4, rtf_group_Other},
    {"{", 0, false, rtf_kind_Char, 123, rtf_group_Other},
    {"}", 0, false, rtf_kind_Char, 125, rtf_group_Other},
    {"~", 0, false, rtf_kind_Char, 160, rtf_group_Other},
};

namespace {

// For each first byte, the range of table entries that begin with it.
struct FirstByteIndex {
    int16_t from[257];
    FirstByteIndex() {
        int i = 0;
        for (int b = 0; b < 256; ++b) {
            from[b] = static_cast<int16_t>(i);
            while (i < kRTFKeywordCount && static_cast<uint8_t>(RTFKeywords[i].Keyword[0]) == b) ++i;
        }
        from[256] = static_cast<int16_t>(kRTFKeywordCount);
    }
};

}  // namespace

int FindRTFKeyword(std::string_view keyword) {
    if (keyword.empty()) return -1;
    static const FirstByteIndex index;
    const uint8_t first = static_cast<uint8_t>(keyword[0]);
    int lo = index.from[first], hi = index.from[first + 1] - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = RTFKeywords[mid].Keyword.compare(keyword);
        if (c == 0) return mid;
        if (c < 0) lo = mid + 1; else hi = mid - 1;
    }
    return -1;
}

namespace {

struct RTFError {
    TDVRTFErrorCode code;
};

constexpr TColor kWhite = 0xFFFFFF;

int ClampInt(int64_t v, int64_t lo, int64_t hi) { return static_cast<int>(std::clamp(v, lo, hi)); }
int Negate(int v) { return v == INT_MIN ? INT_MAX : -v; }

// a / b rounded to the nearest integer, halves to the even neighbour (b > 0).
int64_t RoundDiv(int64_t a, int64_t b) {
    int64_t q = a / b, r = a % b;
    if (r < 0) { r += b; --q; }
    const int64_t twice = 2 * r;
    if (twice > b || (twice == b && (q & 1) != 0)) ++q;
    return q;
}

// The background mixed with the pattern colour by shading (hundredths of a percent).
TColor MixShading(TColor background, TColor pattern, int shading) {
    if (background == kRTFNoColor || background == kRTFDefaultColor) background = kWhite;
    if (pattern == kRTFNoColor || pattern == kRTFDefaultColor) pattern = 0;
    const int64_t s = std::clamp(shading, 0, 10000);
    TColor result = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int64_t b = (background >> shift) & 0xFF, p = (pattern >> shift) & 0xFF;
        const int64_t v = ((10000 - s) * b + s * p) / 10000;
        result |= static_cast<TColor>(std::clamp<int64_t>(v, 0, 255) << shift);
    }
    return result;
}

void SetStyle(platform::TFontStyles& styles, platform::TFontStyle style, bool on) {
    if (on) styles.Include(style); else styles.Exclude(style);
}

int HexValue(int c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool IsAsciiLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::string UpperAscii(std::string_view s) {
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return r;
}

std::string TrimSpaces(std::string_view s) {
    size_t b = 0, e = s.size();
    while (b < e && static_cast<unsigned char>(s[b]) <= ' ') ++b;
    while (e > b && static_cast<unsigned char>(s[e - 1]) <= ' ') --e;
    return std::string(s.substr(b, e - b));
}

std::u16string ToWide(unsigned codePage, std::string_view bytes) {
    if (bytes.empty()) return {};
    if (auto w = platform::MultiByteToWideChar(codePage, 0, bytes)) return *w;
    if (auto w = platform::MultiByteToWideChar(platform::CP_ACP, 0, bytes)) return *w;
    return std::u16string(bytes.begin(), bytes.end());
}

}  // namespace

// ---------------------------------------------------------------------------
// Property records

void TDVRTFCharProperties::Reset(int defFontIndex, int defLanguage) {
    *this = TDVRTFCharProperties();
    FontIndex = defFontIndex;
    Language = defLanguage;
}

void TDVRTFParaProperties::Assign(const TDVRTFParaProperties& o) {
    if (this == &o) return;
    LeftIndent = o.LeftIndent; RightIndent = o.RightIndent; FirstIndent = o.FirstIndent;
    ListTabPos = o.ListTabPos;
    SpaceBefore = o.SpaceBefore; SpaceAfter = o.SpaceAfter;
    Alignment = o.Alignment;
    Border = o.Border ? std::make_unique<TDVRTFParaBorder>(*o.Border) : nullptr;
    Marker = o.Marker ? std::make_unique<TDVRTFMarkerProperties>(*o.Marker) : nullptr;
    CurBorderSide = o.CurBorderSide;
    LineSpacing = o.LineSpacing; LineSpacingMulti = o.LineSpacingMulti;
    Background = o.Background;
    NestingLevel = o.NestingLevel; InTable = o.InTable;
    Shading = o.Shading; ShadingColor = o.ShadingColor;
    ListOverrideIndex = o.ListOverrideIndex; ListLevel = o.ListLevel;
    KeepLines = o.KeepLines; KeepWithNext = o.KeepWithNext;
    NoTableEnd = o.NoTableEnd;
    Tabs = o.Tabs;
}

void TDVRTFParaProperties::Reset() { Assign(TDVRTFParaProperties()); }

void TDVRTFParaProperties::Finalize() {
    if (Shading != 0) {
        Background = MixShading(Background, ShadingColor, Shading);
        Shading = 0;
    }
    if (Tabs && !Tabs->Finalized) {
        TDVRTFTabList& tabs = Tabs.Edit();
        tabs.Finalized = true;
        if (!tabs.empty()) tabs.pop_back();
        for (size_t i = tabs.size(); i-- > 0;) {
            if (tabs[i].ListTab) {
                ListTabPos = tabs[i].Position;
                tabs.erase(tabs.begin() + static_cast<std::ptrdiff_t>(i));
            }
        }
    }
}

void TDVRTFCellProperties::Finalize() {
    if (Shading > 0) {
        Color = MixShading(Color, PatternColor, Shading);
        Shading = 0;
    }
}

void TDVRTFRowProperties::Reset() {
    *this = TDVRTFRowProperties();
}

void TDVRTFRowProperties::Finalize() {
    if (Finalized) return;
    Finalized = true;
    if (!Cells.empty()) Cells.pop_back();
    for (TDVRTFCellProperties& c : Cells) c.Finalize();
}

int TDVRTFFontList::GetFontIndex(int number, int defFontNumber) const {
    int i = IndexOfNumber(number);
    if (i < 0) i = IndexOfNumber(defFontNumber);
    return i < 0 ? 0 : i;
}

TDVRTFStyleSheetEntry* TDVRTFStyleSheet::FindByNumber(int number) const {
    const int i = IndexOfKey(number);
    return i < 0 ? nullptr : Items(i);
}

int TDVRTFListTable97::FindListID(int listId) const { return IndexOfKey(listId); }

int TDVRTFListOverrideTable97::FindByNumber(int number) const { return IndexOfKey(number); }

void TDVRTFAppendText::Append(char c) {
    if (!buf_) {
        buf_ = std::make_shared<std::string>();
    } else if (buf_->size() > len_) {
        // A group that ended without passing its text on appended past this
        // view. Every other state holding the buffer encloses this one and
        // sees a prefix of this view, so the tail can go.
        buf_->resize(len_);
    } else if (buf_->size() < len_) {
        buf_ = std::make_shared<std::string>(View());
    }
    buf_->push_back(c);
    len_ = buf_->size();
}

void TDVRTFReaderState::AssignState(const TDVRTFReaderState& o) {
    if (this == &o) return;
    CharProps = o.CharProps;
    ParaProps = o.ParaProps;
    SectProps = o.SectProps;
    DocProps = o.DocProps;
    DefLanguage = o.DefLanguage;
    RowProps = o.RowProps;
    Destination = o.Destination;
    InternalState = o.InternalState;
    BorderTarget = o.BorderTarget;
    HFType = o.HFType;
    FieldInstruction = o.FieldInstruction;
    SkipFieldResult = o.SkipFieldResult;
    InFieldInstruction = o.InFieldInstruction;
    InNote = o.InNote;
    UCSkip = o.UCSkip;
}

void TDVRTFReaderState::Reset() {
    DefLanguage = 0;
    CharProps.Reset(0, 0);
    ParaProps.Reset();
    SectProps.Reset();
    DocProps = TDVRTFDocProperties();
    RowProps.reset();
    InNote = false;
    BorderTarget = 1;
    Destination = rtf_dest_Normal;
    InternalState = rtf_input_Normal;
    FieldInstruction.Clear();
    BookmarkName.clear();
    FieldPictureInserted = false;
    SkipFieldResult = false;
    FieldGraphic.reset();
    DefFont = 0;
    DefFontIndex = -1;
    HFType = 0;
    UCSkip = 1;
}

// ---------------------------------------------------------------------------
// Pictures

namespace {

using platform::GetLE16;
using platform::GetLE32;
using platform::PutLE16;
using platform::PutLE32;

// A bitmap file made of a file header and the device-independent bitmap.
std::unique_ptr<platform::TGraphic> LoadDib(const uint8_t* dib, size_t size) {
    std::vector<uint8_t> file;
    file.reserve(size + 14);
    file.push_back('B');
    file.push_back('M');
    PutLE32(file, static_cast<uint32_t>(std::min<size_t>(size + 14, UINT32_MAX)));
    PutLE32(file, 0);
    PutLE32(file, 0);
    file.insert(file.end(), dib, dib + size);
    platform::TMemoryStream ms(std::move(file));
    auto bmp = platform::TPicture::CreateGraphic("TBitmap");
    if (!bmp) return nullptr;
    bmp->LoadFromStream(ms);
    return bmp;
}

// The one bitmap a Windows metafile (no placeable header) only wraps, or
// null when the metafile draws anything else or holds two bitmaps.
std::unique_ptr<platform::TGraphic> ExtractMetafileBitmap(const std::vector<uint8_t>& wmf) {
    const size_t size = wmf.size();
    if (size < 18) return nullptr;
    const size_t headerBytes = size_t{GetLE16(&wmf[2])} * 2;
    if (headerBytes != 18) return nullptr;
    std::unique_ptr<platform::TGraphic> found;
    size_t pos = headerBytes;
    while (pos + 6 <= size) {
        const uint64_t words = GetLE32(&wmf[pos]);
        const uint16_t fn = GetLE16(&wmf[pos + 4]);
        if (words < 3 || words > (size - pos) / 2) return nullptr;
        const size_t bytes = static_cast<size_t>(words * 2);
        size_t dibOffset = 0;
        switch (fn) {
        case 0x0000:  // end of file
            return found;
        case 0x020C: case 0x020B: case 0x020E: case 0x020D:  // window and viewport extents and origins
        case 0x0103: case 0x0107: case 0x0209: case 0x0201:  // map mode, stretch mode, text and background colours
        case 0x001E: case 0x0127:                            // save and restore the device context
        case 0x012D: case 0x0234: case 0x0035:               // object and palette selection
        case 0x0626: case 0x012C:                            // comments, clip region
        // states that draw nothing: background mode, raster operation, fill
        // mode, text alignment, creating and deleting pens, brushes and fonts
        case 0x0102: case 0x0104: case 0x0106: case 0x012E:
        case 0x02FA: case 0x02FC: case 0x02FB: case 0x01F0:
            break;
        case 0x0F43: dibOffset = 6 + 22; break;  // StretchDIBits
        case 0x0B41: dibOffset = 6 + 20; break;  // DIBStretchBlt
        case 0x0940: dibOffset = 6 + 16; break;  // DIBBitBlt
        case 0x0D33: dibOffset = 6 + 18; break;  // SetDIBitsToDevice
        default:
            return nullptr;
        }
        if (dibOffset != 0) {
            if (found || bytes <= dibOffset + 12) return nullptr;
            try {
                found = LoadDib(&wmf[pos + dibOffset], bytes - dibOffset);
            } catch (...) {
                return nullptr;
            }
            if (!found) return nullptr;
        }
        pos += bytes;
    }
    return found;
}

// The metafile bits with a placeable header giving the extent (0.01 mm).
std::vector<uint8_t> PlaceableMetafile(const std::vector<uint8_t>& wmf, int picW, int picH) {
    std::vector<uint8_t> out;
    out.reserve(wmf.size() + 22);
    const int right = ClampInt(RoundDiv(int64_t{std::max(picW, 0)} * 1440, 2540), 0, 32767);
    const int bottom = ClampInt(RoundDiv(int64_t{std::max(picH, 0)} * 1440, 2540), 0, 32767);
    platform::AppendPlaceableMetafileHeader(out, right, bottom, 1440);
    out.insert(out.end(), wmf.begin(), wmf.end());
    return out;
}

// A device-dependent bitmap as a bitmap file; throws on sizes the data cannot hold.
std::unique_ptr<platform::TGraphic> MakeDeviceBitmap(const TDVRTFPicture& pic, const uint8_t* data, int64_t size) {
    const int w = pic.PicW, h = pic.PicH, bpp = pic.BitsPixel;
    if (pic.Planes != 1 || (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 16 && bpp != 24 && bpp != 32))
        throw platform::EInvalidGraphic("Invalid bitmap depth");
    if (w <= 0 || h <= 0 || w > platform::kMaxImageDimension || h > platform::kMaxImageDimension ||
        int64_t{w} * h > platform::kMaxImagePixels)
        throw platform::EInvalidGraphic("Invalid bitmap size");
    const int64_t minStride = (int64_t{w} * bpp + 7) / 8;
    const int64_t stride = pic.WidthBytes > 0 ? pic.WidthBytes : (int64_t{w} * bpp + 15) / 16 * 2;
    if (stride < minStride || stride * h > size) throw platform::EInvalidGraphic("Bitmap data too short");
    const int paletteSize = bpp <= 8 ? (1 << bpp) : 0;
    const int64_t outStride = (minStride + 3) / 4 * 4;
    std::vector<uint8_t> dib;
    dib.reserve(static_cast<size_t>(40 + paletteSize * 4 + outStride * h));
    PutLE32(dib, 40);
    PutLE32(dib, static_cast<uint32_t>(w));
    PutLE32(dib, static_cast<uint32_t>(-h));  // top-down, as the device rows come
    PutLE16(dib, 1);
    PutLE16(dib, static_cast<uint32_t>(bpp));
    PutLE32(dib, 0);
    PutLE32(dib, static_cast<uint32_t>(outStride * h));
    PutLE32(dib, 0);
    PutLE32(dib, 0);
    PutLE32(dib, static_cast<uint32_t>(paletteSize));
    PutLE32(dib, 0);
    static const uint32_t kVga[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                      0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                      0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
    for (int i = 0; i < paletteSize; ++i) {
        uint32_t rgb;
        if (bpp == 1) rgb = i ? 0xFFFFFF : 0;
        else if (bpp == 4) rgb = kVga[i];
        else rgb = static_cast<uint32_t>(i) * 0x010101u;
        PutLE32(dib, rgb);  // blue, green, red, 0
    }
    for (int y = 0; y < h; ++y) {
        const uint8_t* row = data + stride * y;
        dib.insert(dib.end(), row, row + minStride);
        dib.insert(dib.end(), static_cast<size_t>(outStride - minStride), 0);
    }
    return LoadDib(dib.data(), dib.size());
}

}  // namespace

std::unique_ptr<platform::TGraphic> CreatePictureGraphic(TDVRTFPicture& pic, int pixelsPerInch,
                                                         bool extractMetafileBitmaps, int& kind) {
    kind = 0;
    std::string className;
    switch (pic.PicType) {
    case 0: case 5: className = "TMetafile"; break;
    case 1: className = platform::TPicture::ClassNameForExtension("png"); break;
    case 2: className = "TJPEGImage"; break;
    case 6: case 7: className = "TBitmap"; break;
    default: return nullptr;  // Macintosh and OS/2 pictures have no graphic here
    }
    if (className.empty()) return nullptr;
    const int64_t start = (pic.PicType == 6 && pic.DibHeaderReserved) ? 14 : 0;
    const int64_t size = pic.Data.Size() - start;
    if (size <= 0) return nullptr;
    if (pic.PicType == 6 && size < 1) return nullptr;
    const uint8_t* data = pic.Data.Memory() + start;
    std::unique_ptr<platform::TGraphic> graphic;
    kind = 2;
    try {
        switch (pic.PicType) {
        case 5: {
            if (pic.MetafileMapMode < 1 || pic.MetafileMapMode > 8) pic.MetafileMapMode = 1;
            if (pic.PicW >= 1 && pic.PicH >= 1) {
                pic.ShowWidth = ClampInt(RoundDiv(int64_t{pic.PicW} * pixelsPerInch, 2540), 0, platform::kMaxImageDimension);
                pic.ShowHeight = ClampInt(RoundDiv(int64_t{pic.PicH} * pixelsPerInch, 2540), 0, platform::kMaxImageDimension);
            }
            const std::vector<uint8_t> bits(data, data + size);
            if (bits.size() < 18 || (GetLE16(&bits[0]) != 1 && GetLE16(&bits[0]) != 2) || GetLE16(&bits[2]) != 9)
                return nullptr;
            if (extractMetafileBitmaps) graphic = ExtractMetafileBitmap(bits);
            if (!graphic) {
                platform::TMemoryStream ms(PlaceableMetafile(bits, pic.PicW, pic.PicH));
                graphic = platform::TPicture::CreateGraphic(className);
                if (!graphic) return nullptr;
                graphic->LoadFromStream(ms);
            }
            break;
        }
        case 6: {
            if (size < 1) { kind = 0; return nullptr; }
            graphic = LoadDib(data, static_cast<size_t>(size));
            break;
        }
        case 7:
            graphic = MakeDeviceBitmap(pic, data, size);
            break;
        default: {
            platform::TMemoryStream ms(std::vector<uint8_t>(data, data + size));
            graphic = platform::TPicture::CreateGraphic(className);
            if (!graphic) { kind = 0; return nullptr; }
            graphic->LoadFromStream(ms);
            break;
        }
        }
    } catch (...) {
        return nullptr;
    }
    if (!graphic) return nullptr;
    if (pic.WidthGoal != 0 && pic.HeightGoal != 0) {
        pic.ShowWidth = ClampInt(RoundDiv(int64_t{pic.WidthGoal} * pixelsPerInch, 1440), 0, platform::kMaxImageDimension);
        pic.ShowHeight = ClampInt(RoundDiv(int64_t{pic.HeightGoal} * pixelsPerInch, 1440), 0, platform::kMaxImageDimension);
    }
    kind = 1;
    return graphic;
}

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

// ---------------------------------------------------------------------------
// The parser

namespace {
constexpr int kReadBufferSize = 4096;
constexpr size_t kHexBlockSize = 65536;
constexpr int64_t kProgressThreshold = 20480;

const TColor kHighlightColors[16] = {0x000000, 0xFF0000, 0xFFFF00, 0x00FF00, 0xFF00FF, 0x0000FF, 0x00FFFF, 0xFFFFFF,
                                     0x800000, 0x808000, 0x008000, 0x800080, 0x000080, 0x008080, 0x808080, 0xC0C0C0};

// Names whose loading would reach another machine.
bool IsNetworkName(const std::string& name) {
    if (name.size() >= 2 && (name[0] == '\\' || name[0] == '/') && name[1] == name[0]) return true;
    if (IsUrl(name)) return true;
    return name.find("://") != std::string::npos;
}

// "file:///path" as a local path (percent-decoded); other texts unchanged.
std::string UrlToFileName(const std::string& name) {
    const std::string lower = [&] {
        std::string l = name.substr(0, 8);
        for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return l;
    }();
    if (lower != "file:///") return name;
    std::string path = name.substr(7);
    if (path.size() >= 3 && path[2] == ':') path.erase(0, 1);  // file:///C:/...
    UrlDecodeInPlace(path, false);
    return path;
}

std::unique_ptr<platform::TGraphic> LoadPictureFile(const std::string& name) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(name, ec)) return nullptr;
    try {
        platform::TPicture picture;
        picture.LoadFromFile(name);
        if (!picture.Graphic()) return nullptr;
        return picture.Graphic()->Clone();
    } catch (...) {
        return nullptr;
    }
}

}  // namespace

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

    void Reset() {
        r.StyleSheet.Clear();
        r.FontTable.Clear();
        r.ColorTable.Clear();
        r.ColorTable.LastOpenUnfilled = false;
        r.ListTable.Clear();
        r.ListOverrideTable.Clear();
        r.RTFState.Reset();
        pending.clear();
        pendingUnicode.clear();
        position = rtf_ts_NewPara;
        hasPushback = false;
        picture.reset();
        object.reset();
        pnMarker.reset();
        r.CodePage = r.DefCodePage;
        groupLevel = 0;
        stack.clear();
        r.tableLevel_ = 0;
        noteTableLevels.clear();
        bodyPositions.clear();
        force = false;
        if (r.PixelsPerInch == 0) r.PixelsPerInch = GetScreenPixelsPerInchY();
        shpPictInserted = false;
        objectInserted = false;
        optionalDest = false;
        binCount = 0;
        binDrop = false;
        hexHalf = false;
        ucSkipLeft = 0;
        lastPercent = -1;
        r.RowAlignment = 0;
        r.RowAlignmentSet = false;
    }

    // ----- input

    bool Refill() {
        const int64_t n = stream->Read(buffer.data(), kReadBufferSize);
        if (n <= 0) return false;
        bufferLen = static_cast<size_t>(n);
        bufferPos = 0;
        if (progress) {
            const int64_t total = streamSize - streamStart;
            const int64_t done = stream->Position() - streamStart;
            const int percent = total > 0 ? ClampInt(done * 100 / total, 0, 100) : 100;
            if (percent > lastPercent) {
                lastPercent = percent;
                r.OnProgress(r, dvprtfprRunning, static_cast<uint8_t>(percent));
            }
        }
        return true;
    }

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

    // ----- events

    void FireUpdateMarker() {
        if (!r.OnUpdateMarker) return;
        TDVRTFMarkerProperties* m = Para().Marker.get();
        if (m) {
            const TDVRTFCharProperties& cp = Char();
            if (!(m->FontOverrides & 4)) m->Color = cp.Color;
            if (!(m->FontOverrides & 1)) m->FontIndex = cp.FontIndex;
            if (!(m->FontOverrides & 2)) m->FontSize = cp.Size;
            if (!(m->FontOverrides & 8)) SetStyle(m->FontStyle, platform::fsBold, cp.Style.Contains(platform::fsBold));
            if (!(m->FontOverrides & 16))
                SetStyle(m->FontStyle, platform::fsItalic, cp.Style.Contains(platform::fsItalic));
            if (!(m->FontOverrides & 64))
                SetStyle(m->FontStyle, platform::fsStrikeOut, cp.Style.Contains(platform::fsStrikeOut));
        }
        r.OnUpdateMarker(r);
    }

    bool FireTable(TDVRTFTableEventKind kind) {
        FireUpdateMarker();
        bool processed = true;
        if (r.OnTable) r.OnTable(r, kind, processed);
        return processed;
    }

    void SyncTableLevel(bool closeAllowed) {
        const TDVRTFParaProperties& pp = Para();
        const int level = pp.InTable ? pp.NestingLevel : 0;
        while (r.tableLevel_ < level) {
            ++r.tableLevel_;
            r.RowAlignmentSet = false;
            FireTable(dvf_tbl_TableStart);
        }
        if (closeAllowed && !Para().NoTableEnd) {
            while (r.tableLevel_ > level) {
                if (!FireTable(dvf_tbl_TableEnd)) break;
                --r.tableLevel_;
            }
        }
    }

    // Delivers the pending text. isBreak: a paragraph end or line break
    // (brk) follows; otherwise a flush only.
    void Flush(bool isBreak, TDVRTFPosition brk) {
        if (pending.empty() && pendingUnicode.empty() && !force) {
            if (position == rtf_ts_ContinuePara) {
                if (isBreak) position = brk;
                return;
            }
            if (!isBreak) return;
        }
        Para().Finalize();
        try {
            if (!pendingUnicode.empty() && r.OnNewUnicodeText) {
                const unsigned cp = r.CurrentCodePage();
                std::u16string text;
                size_t from = 0;
                for (const auto& [offset, unit] : pendingUnicode) {
                    text += ToWide(cp, std::string_view(pending).substr(from, offset - from));
                    text += unit;
                    from = offset;
                }
                text += ToWide(cp, std::string_view(pending).substr(from));
                r.OnNewUnicodeText(r, text, position);
            } else if (r.OnNewText) {
                r.OnNewText(r, pending, position);
            }
        } catch (...) {
            pending.clear();
            pendingUnicode.clear();
            force = false;
            throw RTFError{rtf_err_EventException};
        }
        pending.clear();
        pendingUnicode.clear();
        force = false;
        position = isBreak ? brk : rtf_ts_ContinuePara;
    }

    void FlushOnly(bool sync) {
        if (sync) SyncTableLevel(true);
        Flush(false, rtf_ts_ContinuePara);
    }

    void OutputText(uint8_t c, bool sync) {
        if (sync) SyncTableLevel(true);
        if (c == 9 && r.TabAsSeparateChar) {
            Flush(false, rtf_ts_ContinuePara);
            pending += '\t';
            Flush(false, rtf_ts_ContinuePara);
            return;
        }
        if (c != 0 && c != 10 && c != 13) {
            pending += static_cast<char>(c);
            return;
        }
        if (c == 10) Flush(true, rtf_ts_NewPara);
        else if (c == 13) Flush(true, rtf_ts_NewLine);
        else Flush(false, rtf_ts_ContinuePara);
    }

    // ----- destinations' characters

    TDVRTFListLevel97* CurLevel() {
        if (r.ListTable.Empty() || r.ListTable.Last()->Empty()) return nullptr;
        return r.ListTable.Last()->Last();
    }

    void HexSweep(int c, TDVMemoryStream& data) {
        hexBlock.clear();
        while (true) {
            const int v = HexValue(c);
            if (v >= 0) {
                if (hexHalf) {
                    hexBlock.push_back(static_cast<uint8_t>((hexByte << 4) | v));
                    hexHalf = false;
                    if (hexBlock.size() >= kHexBlockSize) {
                        data.WriteBuffer(hexBlock.data(), static_cast<int64_t>(hexBlock.size()));
                        hexBlock.clear();
                    }
                } else {
                    hexByte = static_cast<uint8_t>(v);
                    hexHalf = true;
                }
            } else if (c == '\\' || c == '{' || c == '}') {
                PushBack(c);
                break;
            }  // whitespace and other characters are passed over
            c = GetChar();
            if (c < 0) break;
        }
        if (!hexBlock.empty()) data.WriteBuffer(hexBlock.data(), static_cast<int64_t>(hexBlock.size()));
    }

    void OutputChar(uint8_t c) {
        TDVRTFReaderState& st = St();
        switch (st.Destination) {
        case rtf_dest_Normal:
            if (c == 10 || c == 13) {
                FireUpdateMarker();
                OutputText(c, true);
                FireUpdateMarker();
            } else {
                OutputText(c, true);
            }
            break;
        case rtf_dest_FontTable:
            if (c != ';' && !r.FontTable.Empty()) r.FontTable.Last()->Name += static_cast<char>(c);
            break;
        case rtf_dest_ColorTable:
            if (c == ';') {
                r.ColorTable.Add(kRTFDefaultColor);
                r.ColorTable.LastOpenUnfilled = true;
            }
            break;
        case rtf_dest_StyleSheetEntry:
            if (c != ';' && !r.StyleSheet.Empty()) r.StyleSheet.Last()->Name += static_cast<char>(c);
            break;
        case rtf_dest_Picture:
            if (!picture) break;
            if (st.InternalState == rtf_input_Binary) picture->Data.WriteBuffer(&c, 1);
            else HexSweep(c, picture->Data);
            break;
        case rtf_dest_ObjData:
            if (!object) break;
            if (st.InternalState == rtf_input_Binary) object->Data.WriteBuffer(&c, 1);
            else HexSweep(c, object->Data);
            break;
        case rtf_dest_Bookmark:
            st.BookmarkName += static_cast<char>(c);
            break;
        case rtf_dest_FieldInst:
            st.FieldInstruction.Append(static_cast<char>(c));
            break;
        case rtf_dest_PNTextAfter:
            if (pnMarker) pnMarker->TextAfter += static_cast<char>(c);
            break;
        case rtf_dest_PNTextBefore:
            if (pnMarker) pnMarker->TextBefore += static_cast<char>(c);
            break;
        case rtf_dest_ListName:
            if (!r.ListTable.Empty()) r.ListTable.Last()->Name += static_cast<char>(c);
            break;
        case rtf_dest_LevelText:
            if (TDVRTFListLevel97* level = CurLevel()) {
                level->Text += static_cast<char>(c);
                if (!level->TextW.empty()) level->TextW += ToWide(r.CurrentCodePage(), std::string(1, static_cast<char>(c)));
            }
            break;
        case rtf_dest_LevelNumbers:
            if (TDVRTFListLevel97* level = CurLevel()) level->Numbers += static_cast<char>(c);
            break;
        default:
            break;
        }
    }

    // A character that stands in for a "\u" character: list-level text keeps
    // it in its 8-bit form only; elsewhere it is dropped.
    void SkipFallbackChar(uint8_t c) {
        if (St().Destination == rtf_dest_LevelText)
            if (TDVRTFListLevel97* level = CurLevel()) level->Text += static_cast<char>(c);
    }

    // ----- "\u"

    // A character keyword gives a byte of the ANSI page. Outside that page
    // (or in a run that already holds "\u" characters) a byte above ASCII
    // would be read in the font's page as another character, so the
    // keyword's own character goes the way of "\u" characters instead.
    void OutputKeywordChar(const TDVRTFKeywordInfo& info) {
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

    static char16_t KeywordUnicode(const TDVRTFKeywordInfo& info) {
        if (info.Kind == rtf_kind_TypoChar) return static_cast<char16_t>(info.DefaultParam);
        switch (info.Action & 0xFF) {
        case 149: return 0x2022;  // "bullet"
        case 160: return 0x00A0;  // "~"
        default: return 0;
        }
    }

    void UnicodeChar(int32_t param) {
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

    // ----- groups

    void PushState() {
        if (groupLevel >= kRTFMaxGroupDepth) throw RTFError{rtf_err_StackOverflow};
        stack.push_back(std::make_unique<TDVRTFReaderState>(St()));
        St().InternalState = rtf_input_Normal;
        ++groupLevel;
        if (St().Destination == rtf_dest_StyleSheet) {
            r.StyleSheet.Add(std::make_unique<TDVRTFStyleSheetEntry>());
            St().Destination = rtf_dest_StyleSheetEntry;
        }
    }

    void PopState() {
        if (stack.empty()) throw RTFError{rtf_err_StackUnderflow};
        TDVRTFReaderState& saved = *stack.back();
        TDVRTFReaderState& cur = St();
        if (stack.size() == 1) {
            FireUpdateMarker();
            if (r.OnEndParsing) r.OnEndParsing(r);
        }
        if (cur.Destination == rtf_dest_StyleSheetEntry && saved.Destination == rtf_dest_StyleSheet &&
            !r.StyleSheet.Empty()) {
            r.StyleSheet.Last()->CharProps = cur.CharProps;
            r.StyleSheet.Last()->ParaProps = cur.ParaProps;
        }
        // The enclosing group's instruction as it was before this group ends.
        TDVRTFAppendText replacedInstruction;
        const TDVRTFAppendText* enclosingInstruction = &saved.FieldInstruction;
        if (cur.Destination == rtf_dest_FieldInst) {
            if (cur.Destination != saved.Destination) {
                replacedInstruction = std::move(saved.FieldInstruction);
                enclosingInstruction = &replacedInstruction;
            }
            saved.FieldInstruction = cur.FieldInstruction;
            saved.SkipFieldResult = cur.SkipFieldResult;
        }
        if (cur.Destination == rtf_dest_Normal) Flush(false, rtf_ts_ContinuePara);
        if (cur.Destination != saved.Destination) EndDestination(cur.Destination, *enclosingInstruction);
        if (cur.HFType != saved.HFType && cur.HFType != 0 && r.OnHeaderFooter) {
            SyncTableLevel(true);
            bool supported = true;
            r.OnHeaderFooter(r, static_cast<TDVRTFHeaderFooterType>(cur.HFType), false, supported);
        }
        const bool noteEnded = cur.InNote && !saved.InNote;
        if (cur.Destination == rtf_dest_FieldInst && cur.SkipFieldResult) saved.SkipFieldResult = true;
        const bool pnEnded = cur.Destination == rtf_dest_PN && saved.Destination != rtf_dest_PN;
        const bool sectPnEnded = cur.Destination == rtf_dest_SectPN && saved.Destination != rtf_dest_SectPN;
        std::vector<TDVRTFMarkerProperties> pnLevels;
        if (sectPnEnded) pnLevels = cur.SectProps.PNLevels;
        if (noteEnded) {
            // the note's own tables close inside the note
            while (r.tableLevel_ > 0) {
                if (!FireTable(dvf_tbl_TableEnd)) break;
                --r.tableLevel_;
            }
        }
        cur.AssignState(saved);
        if (sectPnEnded) cur.SectProps.PNLevels = std::move(pnLevels);
        if (noteEnded) {
            if (!noteTableLevels.empty()) {
                r.tableLevel_ += noteTableLevels.back();
                noteTableLevels.pop_back();
            }
            if (r.OnNote) r.OnNote(r, rtf_ne_End, position);
        }
        if (pnEnded) {
            if (pnMarker) cur.ParaProps.Marker = std::make_unique<TDVRTFMarkerProperties>(*pnMarker);
            pnMarker.reset();
        }
        // A group that switched from its picture or object to another
        // destination leaves them unfinished: they end with it all the same.
        if (picture && pictureLevel == groupLevel) picture.reset();
        if (object && objectLevel == groupLevel) object.reset();
        // A header, footer or note that ends gives the body back its place.
        if (!bodyPositions.empty() && bodyPositions.back().level == groupLevel) {
            position = bodyPositions.back().position;
            bodyPositions.pop_back();
        }
        stack.pop_back();
        --groupLevel;
    }

    // ----- end of a destination

    void EndDestination(TDVRTFDestination dest, const TDVRTFAppendText& enclosingInstruction) {
        TDVRTFReaderState& st = St();
        switch (dest) {
        case rtf_dest_FontTable: {
            static const struct { int charset; const char* suffix; } kSuffixes[] = {
                {161, " greek"}, {162, " tur"}, {186, " baltic"}, {204, " cyr"}, {238, " ce"}};
            for (const auto& font : r.FontTable) {
                for (const auto& s : kSuffixes) {
                    const size_t len = std::strlen(s.suffix);
                    if (font->Charset != s.charset || font->Name.size() <= len) continue;
                    if (UpperAscii(font->Name.substr(font->Name.size() - len)) == UpperAscii(s.suffix))
                        font->Name.resize(font->Name.size() - len);
                }
            }
            break;
        }
        case rtf_dest_Picture:
            FlushOnly(true);
            EndPicture();
            break;
        case rtf_dest_Object:
            object.reset();
            break;
        case rtf_dest_ObjData:
            FlushOnly(true);
            if (object && r.OnNewObject) {
                Para().Finalize();
                object->Data.Seek(0, platform::TSeekOrigin::soBeginning);
                try {
                    r.OnNewObject(r, *object, position, objectInserted);
                } catch (...) {
                    throw RTFError{rtf_err_EventException};
                }
                position = rtf_ts_ContinuePara;
            }
            break;
        case rtf_dest_Bookmark:
            if (r.OnBookmarkStart) r.OnBookmarkStart(r, st.BookmarkName);
            st.BookmarkName.clear();
            break;
        case rtf_dest_Field:
            if (r.OnNewPicture && st.FieldGraphic) {
                Para().Finalize();
                bool inserted = false;
                r.OnNewPicture(r, nullptr, st.FieldGraphic, position, st.FieldInstruction.Str(), inserted);
                position = rtf_ts_ContinuePara;
            }
            st.FieldGraphic.reset();
            break;
        case rtf_dest_FieldInst:
            FieldIncludePicture(enclosingInstruction);
            FieldSymbol();
            FieldSeq();
            break;
        case rtf_dest_LevelText:
        case rtf_dest_LevelNumbers:
            if (TDVRTFListLevel97* level = CurLevel()) {
                std::string& s = dest == rtf_dest_LevelText ? level->Text : level->Numbers;
                if (!s.empty()) s.resize(std::min(s.size(), size_t{1} + static_cast<uint8_t>(s[0])));
                if (dest == rtf_dest_LevelText && !level->TextW.empty())
                    level->TextW.resize(std::min(level->TextW.size(), size_t{1} + level->TextW[0]));
            }
            break;
        default:
            break;
        }
    }

    void EndPicture() {
        TDVRTFReaderState& st = St();
        st.FieldPictureInserted = true;
        if (picture) {
            int kind = 0;
            std::unique_ptr<platform::TGraphic> graphic =
                CreatePictureGraphic(*picture, r.PixelsPerInch, r.ExtractMetafileBitmaps, kind);
            if (kind != 0 && r.OnNewPicture) {
                Para().Finalize();
                picture->Data.Seek(0, platform::TSeekOrigin::soBeginning);
                bool inserted = false;
                try {
                    r.OnNewPicture(r, picture.get(), graphic, position, std::string(), inserted);
                } catch (...) {
                    throw RTFError{rtf_err_EventException};
                }
                if (picture->ShpPict) shpPictInserted = inserted;
                if (inserted) position = rtf_ts_ContinuePara;
                if (!inserted && st.FieldGraphic) {
                    bool fieldInserted = false;
                    r.OnNewPicture(r, picture.get(), st.FieldGraphic, position, st.FieldInstruction.Str(), fieldInserted);
                    if (fieldInserted) {
                        st.FieldGraphic.reset();
                        position = rtf_ts_ContinuePara;
                    }
                }
            }
        } else if (r.OnNewPicture) {
            throw RTFError{rtf_err_InvalidPicture};
        }
        picture.reset();
        st.FieldGraphic.reset();
    }

    // ----- fields

    // The instruction trimmed, without a leading backslash.
    std::string FieldText() const {
        std::string text = TrimSpaces(r.RTFState.FieldInstruction.Str());
        if (!text.empty() && text[0] == '\\') text.erase(0, 1);
        return text;
    }

    std::unique_ptr<platform::TGraphic> LoadFieldPicture(const std::string& name, bool& invalid) {
        std::unique_ptr<platform::TGraphic> graphic;
        if (IsNetworkName(name)) return nullptr;
        if (r.OnImportPicture) r.OnImportPicture(r, name, graphic, invalid);
        if (!graphic) graphic = LoadPictureFile(name);
        return graphic;
    }

    void FieldIncludePicture(const TDVRTFAppendText& enclosingInstruction) {
        if (!r.OnNewPicture) return;
        const std::string text = FieldText();
        const std::string upper = UpperAscii(text);
        size_t nameEnd;
        if (upper.rfind("INCLUDEPICTURE", 0) == 0) nameEnd = 14;
        else if (upper.rfind("IMPORT", 0) == 0) nameEnd = 6;
        else return;
        std::string name = GetFieldArgument(text, nameEnd);
        ReplaceAll(name, "\\\\", "\\");
        if (name.empty()) return;
        name = UrlToFileName(name);
        if (IsNetworkName(name)) return;
        const std::string& base = r.BasePath;
        if (!base.empty() && (base.back() == '/' || base.back() == '\\') && (name[0] == '/' || name[0] == '\\'))
            name.erase(0, 1);
        if (name.find(':') == std::string::npos) name = base + name;
        bool invalid = false;
        std::unique_ptr<platform::TGraphic> graphic = LoadFieldPicture(name, invalid);
        if (!graphic || invalid) {
            const std::string second = UrlToFileName(name);
            if (second != name) {
                bool invalid2 = false;
                if (auto g = LoadFieldPicture(second, invalid2)) {
                    graphic = std::move(g);
                    invalid = invalid2;
                }
            }
        }
        if (!graphic) return;
        TDVRTFReaderState& st = St();
        if (!invalid) {
            Para().Finalize();
            bool inserted = false;
            TDVRTFAppendText instruction = std::move(st.FieldInstruction);
            st.FieldInstruction = enclosingInstruction;
            try {
                r.OnNewPicture(r, nullptr, graphic, position, name, inserted);
            } catch (...) {
                st.FieldInstruction = std::move(instruction);
                throw;
            }
            st.FieldInstruction = std::move(instruction);
            position = rtf_ts_ContinuePara;
            st.SkipFieldResult = true;
        } else {
            st.FieldGraphic = std::move(graphic);
        }
    }

    static bool ParseNumber(std::string_view s, double& value) {
        if (s.empty()) return false;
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

    void FieldSymbol() {
        const std::string text = FieldText();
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
        if (code < 1 || code > 255 || code != static_cast<int>(code)) return;
        TDVRTFCharProperties& cp = Char();
        FlushOnly(true);
        const std::string oldName = cp.FontName;
        const int oldSize = cp.Size;
        cp.FontName = fontName;
        cp.Size = DVNearest(size);
        pending += static_cast<char>(static_cast<uint8_t>(code));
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

    void FieldSeq() {
        if (!r.OnNewSeq) return;
        const std::string text = FieldText();
        if (UpperAscii(text).rfind("SEQ", 0) != 0) return;
        const std::string name = GetFieldArgument(text, 3);
        TDVRTFSeqType type = rtf_seqDecimal;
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
        position = rtf_ts_ContinuePara;
        St().SkipFieldResult = true;
    }

    // ----- destinations

    void ChangeDestination(int id, int param) {
        TDVRTFReaderState& st = St();
        if (st.Destination == rtf_dest_Skip || id == 0) return;
        TDVRTFDestination& d = st.Destination;
        switch (id) {
        case rtf_di_shppict:
            d = rtf_dest_ShpPict;
            shpPictInserted = false;
            break;
        case rtf_di_nonshppict:
            d = shpPictInserted ? rtf_dest_Skip : rtf_dest_Normal;
            break;
        case rtf_di_pict:
            if (picture) throw RTFError{rtf_err_InvalidPicture};
            if (r.OnNewPicture) {
                picture = std::make_unique<TDVRTFPicture>();
                picture->ShpPict = d == rtf_dest_ShpPict;
                pictureLevel = groupLevel;
            }
            d = rtf_dest_Picture;
            hexHalf = false;
            break;
        case rtf_di_skip:
            d = rtf_dest_Skip;
            break;
        case rtf_di_fonttbl:
            r.FontTable.Clear();
            d = rtf_dest_FontTable;
            break;
        case rtf_di_stylesheet:
            r.StyleSheet.Clear();
            d = rtf_dest_StyleSheet;
            break;
        case rtf_di_colortbl:
            r.ColorTable.Clear();
            r.ColorTable.Add(kRTFDefaultColor);
            r.ColorTable.LastOpenUnfilled = false;
            d = rtf_dest_ColorTable;
            break;
        case rtf_di_bkmkstart:
            FlushOnly(true);
            st.BookmarkName.clear();
            d = rtf_dest_Bookmark;
            break;
        case rtf_di_field:
            if (d == rtf_dest_FieldInst) st.InFieldInstruction = true;
            else FlushOnly(true);
            d = rtf_dest_Field;
            break;
        case rtf_di_fldinst:
            if (d == rtf_dest_Field) {
                st.FieldInstruction.Clear();
                st.FieldPictureInserted = false;
                st.SkipFieldResult = false;
                st.FieldGraphic.reset();
                d = rtf_dest_FieldInst;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_fldrslt:
            if (st.InFieldInstruction) {
                d = rtf_dest_Skip;
            } else if (st.SkipFieldResult) {
                d = rtf_dest_Skip;
                st.SkipFieldResult = false;
            } else {
                d = rtf_dest_Normal;
            }
            break;
        case rtf_di_nesttableprops:
            d = rtf_dest_Normal;
            break;
        case rtf_di_header:
        case rtf_di_footer: {
            // Body text gathered so far belongs to the body, not to the header.
            if (r.OnHeaderFooter && d == rtf_dest_Normal) FlushOnly(true);
            const TDVRTFPosition bodyPosition = position;
            st.HFType = id == rtf_di_header ? rtf_hf_Header : rtf_hf_Footer;
            bool supported = false;
            if (r.OnHeaderFooter) r.OnHeaderFooter(r, static_cast<TDVRTFHeaderFooterType>(st.HFType), true, supported);
            if (!supported) d = rtf_dest_Skip;
            else bodyPositions.push_back({groupLevel, bodyPosition});
            break;
        }
        case rtf_di_footnote:
            if (r.OnNote && !st.InNote && st.HFType == 0) {
                FlushOnly(true);
                bodyPositions.push_back({groupLevel, position});
                r.OnNote(r, rtf_ne_Start, position);
                d = rtf_dest_Normal;
                st.ParaProps.InTable = false;
                st.ParaProps.NestingLevel = 0;
                st.InNote = true;
                noteTableLevels.push_back(r.tableLevel_);
                r.tableLevel_ = 0;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_pntxta:
        case rtf_di_pntxtb:
            d = d == rtf_dest_PN ? (id == rtf_di_pntxta ? rtf_dest_PNTextAfter : rtf_dest_PNTextBefore) : rtf_dest_Skip;
            break;
        case rtf_di_pn:
            d = rtf_dest_PN;
            pnMarker = std::make_unique<TDVRTFMarkerProperties>();
            break;
        case rtf_di_pnseclvl:
            if (param >= 1 && param <= kRTFPNLevelCount) {
                pnSectLevel = param;
                if (st.SectProps.PNLevels.empty()) st.SectProps.PNLevels.resize(kRTFPNLevelCount);
                d = rtf_dest_SectPN;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_listtable:
            r.ListTable.Clear();
            d = rtf_dest_ListTable;
            break;
        case rtf_di_list:
            if (d == rtf_dest_ListTable) {
                r.ListTable.Add(std::make_unique<TDVRTFList97>());
                d = rtf_dest_List;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_listname:
            d = (d == rtf_dest_List && !r.ListTable.Empty()) ? rtf_dest_ListName : rtf_dest_Skip;
            break;
        case rtf_di_listlevel:
            if (d == rtf_dest_List && !r.ListTable.Empty()) {
                r.ListTable.Last()->Add(std::make_unique<TDVRTFListLevel97>());
                d = rtf_dest_ListLevel;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_leveltext:
        case rtf_di_levelnumbers:
            if (d == rtf_dest_ListLevel && CurLevel())
                d = id == rtf_di_leveltext ? rtf_dest_LevelText : rtf_dest_LevelNumbers;
            else
                d = rtf_dest_Skip;
            break;
        case rtf_di_listoverridetable:
            r.ListOverrideTable.Clear();
            d = rtf_dest_ListOverrideTable;
            break;
        case rtf_di_listoverride:
            if (d == rtf_dest_ListOverrideTable) {
                r.ListOverrideTable.Add(std::make_unique<TDVRTFListOverride97>());
                d = rtf_dest_ListOverride;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_lfolevel:
            if (d == rtf_dest_ListOverride && !r.ListOverrideTable.Empty()) {
                r.ListOverrideTable.Last()->Add(std::make_unique<TDVRTFListOverrideLevel97>());
                d = rtf_dest_ListOverrideLevel;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_object:
            if (object) throw RTFError{rtf_err_InvalidPicture};
            if (r.OnNewObject) {
                object = std::make_unique<TDVRTFObject>();
                objectLevel = groupLevel;
                d = rtf_dest_Object;
            } else {
                d = rtf_dest_Normal;
            }
            break;
        case rtf_di_objdata:
            if (d == rtf_dest_Object) {
                d = rtf_dest_ObjData;
                objectInserted = false;
                hexHalf = false;
            } else {
                d = rtf_dest_Skip;
            }
            break;
        case rtf_di_result:
            d = objectInserted ? rtf_dest_Skip : rtf_dest_Normal;
            break;
        default:
            d = rtf_dest_Skip;
            break;
        }
    }

    // ----- properties

    bool ColorAt(int index, TColor& color) const {
        if (index < 0 || index >= r.ColorTable.Count()) return false;
        color = r.ColorTable.Get(index);
        return true;
    }

    TDVRTFCellProperties& CurCell() {
        TDVRTFRowProperties& row = St().Row();
        if (row.Finalized || row.Cells.empty()) {
            row.Finalized = false;
            row.Cells.emplace_back();
        }
        return row.Cells.back();
    }

    TDVRTFTab& CurTab() {
        TDVRTFTabList& tabs = Para().Tabs.Edit();
        if (tabs.Finalized || tabs.empty()) {
            tabs.Finalized = false;
            tabs.emplace_back();
        }
        return tabs.back();
    }

    TDVRTFBorderSide* CurBorderSide() {
        TDVRTFReaderState& st = St();
        switch (st.BorderTarget) {
        case 1: {
            TDVRTFParaProperties& pp = Para();
            if (!pp.Border) pp.Border = std::make_unique<TDVRTFParaBorder>();
            return &pp.Border->Sides[static_cast<size_t>(std::clamp(pp.CurBorderSide, 0, 3))];
        }
        case 2: {
            TDVRTFRowProperties& row = st.Row();
            return &row.Border[static_cast<size_t>(std::clamp(row.CurBorderSide, 0, 3))];
        }
        case 3: {
            TDVRTFCellProperties& cell = CurCell();
            return &cell.Border[static_cast<size_t>(std::clamp(cell.CurBorderSide, 0, 3))];
        }
        default:
            return nullptr;
        }
    }

    TDVRTFCustomMarkerProperties* CurMarker() {
        TDVRTFReaderState& st = St();
        if (st.Destination == rtf_dest_PN) return pnMarker.get();
        if (st.Destination == rtf_dest_SectPN && pnSectLevel >= 1 &&
            pnSectLevel <= static_cast<int>(st.SectProps.PNLevels.size()))
            return &st.SectProps.PNLevels[static_cast<size_t>(pnSectLevel - 1)];
        return nullptr;
    }

    void ApplyMarkerProperty(int action, int p) {
        TDVRTFCustomMarkerProperties* m = CurMarker();
        if (!m) return;
        auto* full = dynamic_cast<TDVRTFMarkerProperties*>(m);
        switch (action) {
        case rtf_pa_pnlvl:
            if (p < 1 || p > kRTFPNLevelCount || !full) break;
            if (St().Destination == rtf_dest_PN && !St().SectProps.PNLevels.empty()) {
                const TDVRTFMarkerProperties keep = *full;
                *full = St().SectProps.PNLevels[static_cast<size_t>(p - 1)];
                full->FontOverrides = keep.FontOverrides;
                if (keep.FontOverrides & 1) full->FontIndex = keep.FontIndex;
                if (keep.FontOverrides & 2) full->FontSize = keep.FontSize;
                if (keep.FontOverrides & 4) full->Color = keep.Color;
            }
            full->Level = p;
            break;
        case rtf_pa_pnhang: if (full) full->Hang = p != 0; break;
        case rtf_pa_pndec: m->NumberType = p; break;
        case rtf_pa_pnb: SetStyle(m->FontStyle, platform::fsBold, p != 0); break;
        case rtf_pa_pni: SetStyle(m->FontStyle, platform::fsItalic, p != 0); break;
        case rtf_pa_pnuldash: SetStyle(m->FontStyle, platform::fsUnderline, p != 0); break;
        case rtf_pa_pnstrike: SetStyle(m->FontStyle, platform::fsStrikeOut, p != 0); break;
        case rtf_pa_pncf: {
            TColor c;
            if (ColorAt(p, c)) m->Color = c;
            m->FontOverrides |= 4;
            break;
        }
        case rtf_pa_pnf:
            m->FontIndex = r.FontTable.GetFontIndex(p, St().DefFont);
            m->FontOverrides |= 1;
            break;
        case rtf_pa_pnfs:
            m->FontSize = static_cast<int>(RoundDiv(p, 2));
            m->FontOverrides |= 2;
            break;
        case rtf_pa_pnindent: m->Indent = p; break;
        case rtf_pa_pnsp: m->Space = p; break;
        case rtf_pa_pnqc: m->Alignment = p; break;
        case rtf_pa_pnstart: m->StartAt = p; break;
        default: break;
        }
    }

    void ApplyListLevelProperty(int action, int p) {
        TDVRTFListLevel97* level = CurLevel();
        if (!level) return;
        switch (action) {
        case rtf_pa_levelnfc: {
            static const std::pair<int, int> kMap[] = {{0, 1}, {1, 5}, {2, 4}, {3, 3}, {4, 2}, {23, 6}};
            level->NumberType = 1;
            for (const auto& [from, to] : kMap)
                if (p == from) level->NumberType = to;
            break;
        }
        case rtf_pa_leveljc: level->Alignment = p == 1 ? 2 : p == 2 ? 1 : 0; break;
        case rtf_pa_levelstartat: level->StartAt = p; break;
        case rtf_pa_levelold: level->Old = p != 0; break;
        case rtf_pa_levelindent: level->Indent = p; break;
        case rtf_pa_levelspace: level->Space = p; break;
        case rtf_pa_levelfollow: level->Follow = p; break;
        case rtf_pa_levellegal: level->Legal = p != 0; break;
        case rtf_pa_levelnorestart: level->NoRestart = p != 0; break;
        case rtf_pa_li: level->LeftIndent = p; break;
        case rtf_pa_fi: level->FirstIndent = p; break;
        case rtf_pa_tx: level->TabPos = p; break;
        case rtf_pa_f: level->FontIndex = r.FontTable.GetFontIndex(p, St().DefFont); break;
        case rtf_pa_af:
            if (level->FontIndex == -1) level->FontIndex = r.FontTable.GetFontIndex(p, St().DefFont);
            break;
        case rtf_pa_cf: {
            TColor c;
            if (ColorAt(p, c)) level->Color = c;
            break;
        }
        case rtf_pa_b: SetStyle(level->FontStyle, platform::fsBold, p != 0); break;
        case rtf_pa_i: SetStyle(level->FontStyle, platform::fsItalic, p != 0); break;
        case rtf_pa_strike: SetStyle(level->FontStyle, platform::fsStrikeOut, p != 0); break;
        case rtf_pa_ul: SetStyle(level->FontStyle, platform::fsUnderline, p != 0); break;
        case rtf_pa_fs:
            level->FontSize = static_cast<int>(RoundDiv(p, 2));
            level->FontSizeSet = true;
            break;
        default: break;
        }
    }

    void ApplyPictureProperty(int action, int p) {
        if (!picture) return;
        TDVRTFPicture& pic = *picture;
        switch (action) {
        case rtf_pa_picw: pic.PicW = p; break;
        case rtf_pa_pich: pic.PicH = p; break;
        case rtf_pa_picscalex: pic.ScaleX = p; break;
        case rtf_pa_picscaley: pic.ScaleY = p; break;
        case rtf_pa_picwgoal: pic.WidthGoal = p; break;
        case rtf_pa_pichgoal: pic.HeightGoal = p; break;
        case rtf_pa_wbmwidthbytes: pic.WidthBytes = p; break;
        case rtf_pa_wbmbitspixel: pic.BitsPixel = p; break;
        case rtf_pa_wbmplanes: pic.Planes = p; break;
        case rtf_pa_emfblip:
            pic.PicType = p;
            if (p == 6 && pic.Data.Size() == 0) {
                pic.Data.Seek(14, platform::TSeekOrigin::soBeginning);
                pic.DibHeaderReserved = true;
            }
            break;
        case rtf_pa_wmetafile:
            pic.PicType = 5;
            pic.MetafileMapMode = p;
            break;
        case rtf_pa_picbmp: pic.IsBitmap = p != 0; break;
        default: break;
        }
    }

    void SetHidden(bool hidden) {
        TDVRTFCharProperties& cp = Char();
        if (cp.Hidden == hidden) return;
        const bool normal = St().Destination == rtf_dest_Normal;
        if (normal) FlushOnly(false);
        if (normal && hidden && pending.empty() && pendingUnicode.empty() && position != rtf_ts_ContinuePara) {
            // The paragraph or line start goes out on its own, still visible,
            // so that a receiver that drops hidden pieces keeps the break.
            force = true;
            FlushOnly(false);
        }
        cp.Hidden = hidden;
        if (normal && hidden && pending.empty()) {
            force = true;
            FlushOnly(false);
        }
    }

    void ApplyProperty(int action, int32_t p) {
        TDVRTFReaderState& st = St();
        const TDVRTFDestination dest = st.Destination;
        if (dest == rtf_dest_Skip) return;
        // "\u" and "\uc" act wherever text is read
        if (action == rtf_pa_u) {
            UnicodeChar(p);
            return;
        }
        if (action == rtf_pa_uc) {
            st.UCSkip = std::clamp(p, 0, 255);
            return;
        }
        if (action == rtf_pa_pnseclvl && dest != rtf_dest_PN && dest != rtf_dest_SectPN) {
            ChangeDestination(rtf_di_pnseclvl, p);
            return;
        }
        switch (dest) {
        case rtf_dest_ColorTable:
            if (action == rtf_pa_red || action == rtf_pa_green || action == rtf_pa_blue) {
                if (r.ColorTable.Count() == 0) r.ColorTable.Add(kRTFDefaultColor);
                const int last = r.ColorTable.Count() - 1;
                TColor c = r.ColorTable.Get(last);
                if (c == kRTFDefaultColor) c = 0;
                const int shift = action == rtf_pa_red ? 0 : action == rtf_pa_green ? 8 : 16;
                c = (c & ~(0xFF << shift)) | (std::clamp(p, 0, 255) << shift);
                r.ColorTable.Put(last, c);
                r.ColorTable.LastOpenUnfilled = false;
            }
            return;
        case rtf_dest_StyleSheetEntry: {
            if (r.StyleSheet.Empty()) return;
            TDVRTFStyleSheetEntry& e = *r.StyleSheet.Last();
            switch (action) {
            case rtf_pa_s: e.Number = p; e.StyleType = 1; break;
            case rtf_pa_cs: e.Number = p; e.StyleType = 0; break;
            case rtf_pa_ds: e.Number = p; e.StyleType = 2; break;
            case rtf_pa_sbasedon: e.BasedOn = r.StyleSheet.FindByNumber(p); break;
            case rtf_pa_snext: e.Next = r.StyleSheet.FindByNumber(p); break;
            case rtf_pa_additive: e.Additive = true; break;
            case rtf_pa_shidden: e.Hidden = true; break;
            default: break;
            }
            return;
        }
        case rtf_dest_Picture:
            if (action >= rtf_pa_picw && action <= rtf_pa_picbmp) ApplyPictureProperty(action, p);
            return;
        case rtf_dest_Object:
            if (object) {
                if (action == rtf_pa_objemb) object->ObjType = p;
                else if (action == rtf_pa_objw) object->Width = p;
                else if (action == rtf_pa_objh) object->Height = p;
            }
            return;
        case rtf_dest_PN:
        case rtf_dest_SectPN:
            if (action >= rtf_pa_pnlvl && action <= rtf_pa_pnstart) ApplyMarkerProperty(action, p);
            return;
        case rtf_dest_List:
            if (!r.ListTable.Empty()) {
                if (action == rtf_pa_listid) r.ListTable.Last()->ListID = p;
                else if (action == rtf_pa_listsimple) r.ListTable.Last()->Simple = p != 0;
            }
            return;
        case rtf_dest_ListLevel:
            ApplyListLevelProperty(action, p);
            return;
        case rtf_dest_ListOverride:
            if (!r.ListOverrideTable.Empty()) {
                TDVRTFListOverride97& o = *r.ListOverrideTable.Last();
                if (action == rtf_pa_listid) o.ListIndex = r.ListTable.FindListID(p);
                else if (action == rtf_pa_listoverridecount) o.Count = p;
                else if (action == rtf_pa_ls) o.Number = p;
            }
            return;
        case rtf_dest_ListOverrideLevel:
            if (!r.ListOverrideTable.Empty() && !r.ListOverrideTable.Last()->Empty()) {
                TDVRTFListOverrideLevel97& l = *r.ListOverrideTable.Last()->Last();
                if (action == rtf_pa_levelstartat) l.StartAt = p;
                else if (action == rtf_pa_listoverridestartat) l.OverrideStart = p != 0;
            }
            return;
        default:
            break;
        }
        ApplyStateProperty(action, p);
    }

    void ApplyStateProperty(int action, int32_t p) {
        TDVRTFReaderState& st = St();
        const TDVRTFDestination dest = st.Destination;
        const bool text = dest == rtf_dest_Normal;
        TDVRTFCharProperties& cp = st.CharProps;
        TDVRTFParaProperties& pp = st.ParaProps;
        TColor color;
        switch (action) {
        // character formatting
        case rtf_pa_b: SetStyle(cp.Style, platform::fsBold, p != 0); break;
        case rtf_pa_i: SetStyle(cp.Style, platform::fsItalic, p != 0); break;
        case rtf_pa_strike: SetStyle(cp.Style, platform::fsStrikeOut, p != 0); break;
        case rtf_pa_ul:
            SetStyle(cp.Style, platform::fsUnderline, p != 0);
            cp.UnderlineType = 0;
            break;
        case rtf_pa_uld:
            cp.UnderlineType = p;
            if (p != 0) cp.Style.Include(platform::fsUnderline);
            break;
        case rtf_pa_ulc: if (ColorAt(p, color)) cp.UnderlineColor = color; break;
        case rtf_pa_charscalex: cp.CharScaleX = p; break;
        case rtf_pa_expndtw: cp.CharSpacing = p; break;
        case rtf_pa_sub: cp.SScriptType = static_cast<uint8_t>(std::clamp(p, 0, 2)); break;
        case rtf_pa_up: cp.VShift = p; break;
        case rtf_pa_dn: cp.VShift = Negate(p); break;
        case rtf_pa_caps:
            if (p != 0) cp.StyleEx |= kRTFStyleExAllCaps; else cp.StyleEx &= ~kRTFStyleExAllCaps;
            break;
        case rtf_pa_fs: cp.Size = static_cast<int>(RoundDiv(p, 2)); break;
        case rtf_pa_cf: if (ColorAt(p, color)) cp.Color = color; break;
        case rtf_pa_chcbpat:
            if (ColorAt(p, color)) cp.BackColor = color == kRTFDefaultColor ? kRTFNoColor : color;
            break;
        case rtf_pa_highlight:
            if (r.ConvertHighlight == rtf_hl_FixedColors) {
                cp.BackColor = (p >= 1 && p <= 16) ? kHighlightColors[p - 1] : kRTFNoColor;
            } else if (r.ConvertHighlight == rtf_hl_ColorTable && ColorAt(p, color)) {
                cp.BackColor = color == kRTFDefaultColor ? kRTFNoColor : color;
            }
            break;
        case rtf_pa_lang: cp.Language = p; break;
        case rtf_pa_plain:
            if (st.DefFontIndex == -1) st.DefFontIndex = r.FontTable.GetFontIndex(st.DefFont, st.DefFont);
            cp.Reset(st.DefFontIndex, st.DefLanguage);
            break;
        case rtf_pa_f:
            if (dest == rtf_dest_FontTable) {
                auto font = std::make_unique<TDVRTFFont>();
                font->Number = p;
                r.FontTable.Add(std::move(font));
            } else if (dest == rtf_dest_StyleSheet) {
                if (!r.StyleSheet.Empty())
                    r.StyleSheet.Last()->CharProps.FontIndex = r.FontTable.GetFontIndex(p, st.DefFont);
            } else {
                cp.FontIndex = r.FontTable.GetFontIndex(p, st.DefFont);
            }
            break;
        case rtf_pa_fnil:
            if (dest == rtf_dest_FontTable && !r.FontTable.Empty()) r.FontTable.Last()->Family = p;
            break;
        case rtf_pa_fcharset:
            if (dest == rtf_dest_FontTable && !r.FontTable.Empty()) {
                r.FontTable.Last()->Charset = static_cast<uint8_t>(p > 255 ? 77 : std::max(p, 0));
                r.FontTable.Last()->CharsetGiven = true;
            }
            break;
        case rtf_pa_v: SetHidden(p != 0); break;
        // paragraph formatting
        case rtf_pa_sl: pp.LineSpacing = p; break;
        case rtf_pa_slmult: pp.LineSpacingMulti = p; break;
        case rtf_pa_li: pp.LeftIndent = p; break;
        case rtf_pa_ri: pp.RightIndent = p; break;
        case rtf_pa_fi: pp.FirstIndent = p; break;
        case rtf_pa_qc: pp.Alignment = p; break;
        case rtf_pa_pard: pp.Reset(); break;
        case rtf_pa_sb: pp.SpaceBefore = p; break;
        case rtf_pa_sa: pp.SpaceAfter = p; break;
        case rtf_pa_brdrnone:
            if (TDVRTFBorderSide* side = CurBorderSide()) {
                if (side->BorderType == 0) side->BorderType = p;
                if (side->BorderType != 0 && side->Width == 0) side->Width = 10;
            }
            break;
        case rtf_pa_brdrl:
            pp.CurBorderSide = std::clamp(p, 0, 3);
            st.BorderTarget = 1;
            break;
        case rtf_pa_brdrw: if (TDVRTFBorderSide* side = CurBorderSide()) side->Width = p; break;
        case rtf_pa_brdrcf:
            if (TDVRTFBorderSide* side = CurBorderSide())
                if (ColorAt(p, color)) side->Color = color;
            break;
        case rtf_pa_brsp: if (TDVRTFBorderSide* side = CurBorderSide()) side->Spacing = p; break;
        case rtf_pa_cbpat: if (ColorAt(p, color)) pp.Background = color; break;
        case rtf_pa_cfpat: if (ColorAt(p, color)) pp.ShadingColor = color; break;
        case rtf_pa_shading: pp.Shading = std::clamp(p, 0, 10000); break;
        case rtf_pa_keep: pp.KeepLines = p != 0; break;
        case rtf_pa_keepn: pp.KeepWithNext = p != 0; break;
        case rtf_pa_tx: {
            CurTab().Position = p;
            TDVRTFTabList& tabs = pp.Tabs.Edit();
            if (tabs.size() <= static_cast<size_t>(kRTFMaxTabsPerPara)) tabs.emplace_back();
            break;
        }
        case rtf_pa_tqr: CurTab().Align = static_cast<uint8_t>(std::clamp(p, 0, 3)); break;
        case rtf_pa_tldot: CurTab().Leader = static_cast<uint8_t>(std::clamp(p, 0, 5)); break;
        case rtf_pa_jclisttab: CurTab().ListTab = true; break;
        case rtf_pa_ls: pp.ListOverrideIndex = r.ListOverrideTable.FindByNumber(p); break;
        case rtf_pa_ilvl: pp.ListLevel = p; break;
        case rtf_pa_trbrdrl:
            st.Row().CurBorderSide = std::clamp(p, 0, 3);
            st.BorderTarget = 2;
            break;
        case rtf_pa_trbrdrh: st.BorderTarget = 4; break;
        case rtf_pa_clbrdrl:
            CurCell().CurBorderSide = std::clamp(p, 0, 3);
            st.BorderTarget = 3;
            break;
        case rtf_pa_absnoovrlp: pp.NoTableEnd = true; break;
        // document and section
        case rtf_pa_deflang: st.DefLanguage = p; break;
        case rtf_pa_cols: st.SectProps.Columns = p; break;
        case rtf_pa_pgnx: st.SectProps.PageNumberX = p; break;
        case rtf_pa_pgny: st.SectProps.PageNumberY = p; break;
        case rtf_pa_headery: st.SectProps.HeaderY = p; break;
        case rtf_pa_footery: st.SectProps.FooterY = p; break;
        case rtf_pa_paperw: st.DocProps.PaperWidth = p; break;
        case rtf_pa_paperh: st.DocProps.PaperHeight = p; break;
        case rtf_pa_margl: st.DocProps.LeftMargin = p; break;
        case rtf_pa_margr: st.DocProps.RightMargin = p; break;
        case rtf_pa_margt: st.DocProps.TopMargin = p; break;
        case rtf_pa_margb: st.DocProps.BottomMargin = p; break;
        case rtf_pa_pgnstart: st.DocProps.PageNumberStart = p; break;
        case rtf_pa_sbknone: st.SectProps.SectionBreak = p; break;
        case rtf_pa_pgndec: st.SectProps.PageNumberFormat = p; break;
        case rtf_pa_facingp: st.DocProps.FacingPages = p != 0; break;
        case rtf_pa_margmirror: st.DocProps.MirrorMargins = p != 0; break;
        case rtf_pa_landscape: st.DocProps.Landscape = p != 0; break;
        case rtf_pa_viewscale: st.DocProps.ViewScale = p; break;
        case rtf_pa_viewzk: st.DocProps.ViewZoomKind = p; break;
        case rtf_pa_sectd: st.SectProps.Reset(); break;
        case rtf_pa_deff: st.DefFont = p; break;
        case rtf_pa_chbrdr: st.BorderTarget = 0; break;
        case rtf_pa_ansicpg: if (p > 0) r.CodePage = p; break;
        case rtf_pa_page:
            if (text && r.OnRequiredPageBreak) {
                FlushOnly(true);
                r.OnRequiredPageBreak(r);
            }
            break;
        case rtf_pa_ftnalt:
            if (text && st.InNote && r.OnNote) r.OnNote(r, rtf_ne_EndNote, position);
            break;
        case rtf_pa_chftn:
            if (text && r.OnNote) {
                FlushOnly(true);
                pp.Finalize();
                r.OnNote(r, rtf_ne_Character, position);
                position = rtf_ts_ContinuePara;
            }
            break;
        // tables
        case rtf_pa_row:
            if (!text) break;
            st.Row().Finalize();
            SyncTableLevel(true);
            FireTable(dvf_tbl_RowEnd);
            break;
        case rtf_pa_cell:
            if (!text) break;
            SyncTableLevel(true);
            Flush(false, rtf_ts_ContinuePara);
            position = rtf_ts_NewPara;
            FireTable(dvf_tbl_CellEnd);
            break;
        case rtf_pa_intbl: pp.InTable = true; break;
        case rtf_pa_itap:
            pp.NestingLevel = std::clamp(p, 0, kRTFMaxNestingLevel);
            if (pp.NestingLevel > 0) pp.InTable = true;
            break;
        case rtf_pa_lastrow: st.Row().LastRow = true; break;
        case rtf_pa_trowd: st.RowProps.Fresh(); break;
        case rtf_pa_trql:
            r.RowAlignment = p;
            r.RowAlignmentSet = true;
            break;
        case rtf_pa_trgaph: st.Row().GapH = p; break;
        case rtf_pa_trleft: st.Row().Left = p; break;
        case rtf_pa_trrh: st.Row().Height = p < 0 ? Negate(p) : p; break;
        case rtf_pa_trhdr: st.Row().Heading = p != 0; break;
        case rtf_pa_trpaddl: st.Row().PaddingLeft = p; break;
        case rtf_pa_trpaddr: st.Row().PaddingRight = p; break;
        case rtf_pa_trpaddt: st.Row().PaddingTop = p; break;
        case rtf_pa_trpaddb: st.Row().PaddingBottom = p; break;
        case rtf_pa_trpaddfl: st.Row().UsePaddingLeft = p == 3; break;
        case rtf_pa_trpaddfr: st.Row().UsePaddingRight = p == 3; break;
        case rtf_pa_trpaddft: st.Row().UsePaddingTop = p == 3; break;
        case rtf_pa_trpaddfb: st.Row().UsePaddingBottom = p == 3; break;
        case rtf_pa_trspdl: st.Row().SpacingLeft = p; break;
        case rtf_pa_trspdr: st.Row().SpacingRight = p; break;
        case rtf_pa_trspdt: st.Row().SpacingTop = p; break;
        case rtf_pa_trspdb: st.Row().SpacingBottom = p; break;
        case rtf_pa_trspdfl: st.Row().UseSpacingLeft = p == 3; break;
        case rtf_pa_trspdfr: st.Row().UseSpacingRight = p == 3; break;
        case rtf_pa_trspdft: st.Row().UseSpacingTop = p == 3; break;
        case rtf_pa_trspdfb: st.Row().UseSpacingBottom = p == 3; break;
        case rtf_pa_trwWidth: {
            TDVRTFRowProperties& row = st.Row();
            row.BestWidth = row.BestWidthPercent ? Negate(p) : p;
            break;
        }
        case rtf_pa_trftsWidth: {
            TDVRTFRowProperties& row = st.Row();
            if (p == 2) {
                if (!row.BestWidthPercent) row.BestWidth = Negate(row.BestWidth);
                row.BestWidthPercent = true;
            } else if (p == 1) {
                row.BestWidth = 0;
            }
            break;
        }
        case rtf_pa_clvmrg: {
            TDVRTFCellProperties& cell = CurCell();
            if (cell.VMerge != 1) cell.VMerge = p;
            break;
        }
        case rtf_pa_clmrg: CurCell().HMerge = p; break;
        case rtf_pa_clwWidth: {
            TDVRTFCellProperties& cell = CurCell();
            cell.BestWidth = cell.BestWidthPercent ? Negate(p) : p;
            break;
        }
        case rtf_pa_clftsWidth: {
            TDVRTFCellProperties& cell = CurCell();
            if (p == 2) {
                if (!cell.BestWidthPercent) cell.BestWidth = Negate(cell.BestWidth);
                cell.BestWidthPercent = true;
            } else if (p == 1) {
                cell.BestWidth = 0;
            }
            break;
        }
        case rtf_pa_clcbpat:
            if (ColorAt(p, color)) CurCell().Color = color == kRTFDefaultColor ? kRTFNoColor : color;
            break;
        case rtf_pa_clcfpat: if (ColorAt(p, color)) CurCell().PatternColor = color; break;
        case rtf_pa_clshdng: CurCell().Shading = std::clamp(p, 0, 10000); break;
        case rtf_pa_clvertalt: CurCell().VAlign = p; break;
        case rtf_pa_cellx: {
            CurCell().RightBoundary = p;
            TDVRTFRowProperties& row = st.Row();
            if (row.Cells.size() <= static_cast<size_t>(kRTFMaxCellsPerRow)) row.Cells.emplace_back();
            break;
        }
        case rtf_pa_docviewcbw:
            CurCell().BestWidth = p;
            st.Row().DVExtra = true;
            break;
        case rtf_pa_docviewcbh:
            CurCell().BestHeight = p;
            st.Row().DVExtra = true;
            break;
        case rtf_pa_docviewtbw:
            st.Row().BestWidth = p;
            st.Row().DVExtra = true;
            break;
        default:
            break;  // keywords of other destinations, "s" and "af" in body text
        }
    }

    // ----- control words

    // The two digits of "\'": CR and LF between them are passed over.
    uint8_t ReadHexPair() {
        int value = 0;
        for (int n = 0; n < 2;) {
            const int c = GetChar();
            if (c == '\r' || c == '\n') continue;
            const int v = HexValue(c);
            if (v < 0) throw RTFError{rtf_err_InvalidHex};
            value = value * 16 + v;
            ++n;
        }
        return static_cast<uint8_t>(value);
    }

    void ParseKeyword() {
        int c = GetChar();
        if (c < 0) throw RTFError{rtf_err_EndOfFile};
        if (!IsAsciiLetter(c)) {
            TranslateKeyword(std::string(1, static_cast<char>(c)), 0, false);
            return;
        }
        // Letters beyond the longest keyword end in "#", which no keyword holds.
        char letters[kRTFMaxKeywordLetters + 1];
        size_t count = 0;
        while (c >= 0 && IsAsciiLetter(c)) {
            if (count < static_cast<size_t>(kRTFMaxKeywordLetters)) letters[count++] = static_cast<char>(c);
            else if (count == static_cast<size_t>(kRTFMaxKeywordLetters)) letters[count++] = '#';
            c = GetChar();
        }
        const std::string keyword(letters, count);
        bool negative = false, hasParam = false, converts = true;
        int64_t value = 0;
        int digits = 0;
        if (c == '-') {
            negative = true;
            hasParam = true;
            c = GetChar();
        }
        while (c >= '0' && c <= '9') {
            hasParam = true;
            if (digits < kRTFMaxKeywordDigits) value = value * 10 + (c - '0');
            else converts = false;
            ++digits;
            c = GetChar();
        }
        if (negative) value = -value;
        if (!converts || value > INT32_MAX || value < INT32_MIN) value = 0;
        if (c >= 0 && c != ' ') PushBack(c);
        TranslateKeyword(keyword, static_cast<int32_t>(value), hasParam);
    }

    void TranslateKeyword(const std::string& keyword, int32_t param, bool hasParam) {
        TDVRTFReaderState& st = St();
        if (ucSkipLeft > 0) {  // a control word standing in for a "\u" character
            --ucSkipLeft;
            if (keyword == "'" && st.Destination != rtf_dest_Skip) {
                SkipFallbackChar(ReadHexPair());
            } else if (keyword == "bin" && param > 0) {
                binCount = param;
                binDrop = true;
                st.InternalState = rtf_input_Binary;
            }
            return;
        }
        if (r.OnTranslateKeyword) {
            std::string text;
            bool doDefault = true;
            r.OnTranslateKeyword(r, keyword, param, hasParam, text, doDefault);
            for (char ch : text) OutputChar(static_cast<uint8_t>(ch));
            if (!doDefault) return;
        }
        const int index = FindRTFKeyword(keyword);
        if (index < 0) {
            if (optionalDest) st.Destination = rtf_dest_Skip;
            optionalDest = false;
            return;
        }
        optionalDest = false;
        const TDVRTFKeywordInfo& info = RTFKeywords[index];
        switch (info.Kind) {
        case rtf_kind_Char:
        case rtf_kind_TypoChar:
            OutputKeywordChar(info);
            break;
        case rtf_kind_Destination:
            ChangeDestination(info.Action, 0);
            break;
        case rtf_kind_Property: {
            const int32_t p = RTFKeywordParam(info, hasParam, param);
            if (info.PropGroup == rtf_group_Char && st.Destination == rtf_dest_Normal) {
                SyncTableLevel(false);
                Flush(false, rtf_ts_ContinuePara);
            }
            ApplyProperty(info.Action, p);
            break;
        }
        case rtf_kind_Special:
            if (st.Destination == rtf_dest_Skip && info.Action != 0) return;
            switch (info.Action) {
            case 0:  // "bin"
                binCount = hasParam ? param : 0;
                binDrop = false;
                st.InternalState = rtf_input_Binary;
                break;
            case 1:  // "'"
                OutputChar(ReadHexPair());
                break;
            case 2:  // "*"
                optionalDest = true;
                break;
            default:
                throw RTFError{rtf_err_BadTable};
            }
            break;
        default:
            throw RTFError{rtf_err_BadTable};
        }
    }

    // ----- main loop

    TDVRTFErrorCode Parse() {
        while (true) {
            const int c = GetChar();
            if (c < 0) break;
            if (groupLevel < 0) return rtf_err_StackUnderflow;
            TDVRTFReaderState& st = St();
            if (st.InternalState == rtf_input_Binary) {
                if (!binDrop) OutputChar(static_cast<uint8_t>(c));
                if (--binCount <= 0) {
                    St().InternalState = rtf_input_Normal;
                    binDrop = false;
                }
                continue;
            }
            switch (c) {
            case '{':
                optionalDest = false;
                ucSkipLeft = 0;
                PushState();
                break;
            case '}':
                optionalDest = false;
                ucSkipLeft = 0;
                PopState();
                if (groupLevel == 0) return Finish();
                break;
            case '\\':
                ParseKeyword();
                break;
            case '\r':
            case '\n':
                break;
            default:
                if (st.InternalState != rtf_input_Normal) return rtf_err_Assertion;
                optionalDest = false;
                if (ucSkipLeft > 0) {
                    --ucSkipLeft;
                    SkipFallbackChar(static_cast<uint8_t>(c));
                } else {
                    OutputChar(static_cast<uint8_t>(c));
                }
                break;
            }
        }
        return Finish();
    }

    // After the main loop: the trailing text, then the tables still open,
    // then the colour table's unfinished entry.
    TDVRTFErrorCode Finish() {
        FireUpdateMarker();
        if (groupLevel < 0) return rtf_err_StackUnderflow;
        if (!pending.empty() || !pendingUnicode.empty()) FlushOnly(true);
        while (true) {
            while (r.tableLevel_ > 0) {
                FireTable(dvf_tbl_TableForcedEnd);
                --r.tableLevel_;
            }
            if (noteTableLevels.empty()) break;
            r.tableLevel_ = noteTableLevels.back();
            noteTableLevels.pop_back();
        }
        if (r.ColorTable.Count() > 0 && r.ColorTable.LastOpenUnfilled) {
            r.ColorTable.Delete(r.ColorTable.Count() - 1);
            r.ColorTable.LastOpenUnfilled = false;
        }
        return groupLevel > 0 ? rtf_err_UnmatchedBrace : rtf_err_OK;
    }
};

// ---------------------------------------------------------------------------

TDVRTFReader::TDVRTFReader() : impl_(std::make_unique<Impl>(*this)) { impl_->Reset(); }

TDVRTFReader::~TDVRTFReader() = default;

unsigned TDVRTFReader::CurrentCodePage() const {
    unsigned cp = 0;
    const int fi = RTFState.CharProps.FontIndex;
    if (fi >= 0 && fi < FontTable.Count() && FontTable.Items(fi)->CharsetGiven)
        cp = CharsetToCodePage(FontTable.Items(fi)->Charset);
    if (cp == 0) cp = CodePage > 0 ? static_cast<unsigned>(CodePage) : 0;
    if (cp == 0 || !platform::IsValidCodePage(cp)) cp = platform::GetACP();
    return cp;
}

TDVRTFErrorCode TDVRTFReader::ReadFromStream(platform::TStream& stream) {
    Impl& im = *impl_;
    im.Reset();
    im.stream = &stream;
    TDVRTFErrorCode code = rtf_err_OK;
    try {
        im.streamStart = stream.Position();
        im.streamSize = stream.Size();
        im.progress = OnProgress && im.streamSize - im.streamStart > kProgressThreshold;
        im.buffer.assign(kReadBufferSize, 0);
        im.bufferLen = im.bufferPos = 0;
        if (im.progress) OnProgress(*this, dvprtfprStarting, 0);
        code = im.Parse();
    } catch (const RTFError& e) {
        code = e.code;
    } catch (...) {
        code = rtf_err_ParseException;
    }
    im.buffer.clear();
    im.buffer.shrink_to_fit();
    if (im.progress) {
        try {
            OnProgress(*this, dvprtfprEnding, 0);
        } catch (...) {
            if (code == rtf_err_OK) code = rtf_err_ParseException;
        }
    }
    im.picture.reset();
    im.object.reset();
    im.stream = nullptr;
    return code;
}

}  // namespace richtext
