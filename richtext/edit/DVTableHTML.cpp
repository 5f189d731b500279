// A table as HTML (a classic form with presentational attributes, and a
// style-sheet form with borders and backgrounds in style attributes) and as
// plain text. Cells are written by their own documents' writers.
//
// Every attribute value that comes from the document (colours, lengths,
// picture locations, style declarations) goes through one escaping routine,
// and picture locations inside url('...') are escaped for CSS first, so no
// stored file name can end an attribute or add markup.
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVUni.h"

namespace richtext {

namespace {

// HTML option bits read here.
constexpr uint16_t kOptOnlyHead = 0x02, kOptOnlyBody = 0x04, kOptOnlyEnd = 0x08, kOptCSS = 0x80,
                   kOptStoredImageNames = 0x1000, kOptXHTML = 0x2000;

// &, ", < and > as entities.
std::string EscapeAttrText(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    // Each character is read once from the source text, so the & of an entity just written is not
    // escaped again. The apostrophe passes unchanged, so the result may stand only between double
    // quotes, as Attr, StyleAttr and the background attributes put it. Bytes above ASCII pass
    // unchanged too.
    for (char c : text) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '"': r += "&quot;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            default: r += c;
        }
    }
    return r;
}

// Decides whether Attr may leave the quotes out. "100" and "#FF0000" pass, while "50%" does not,
// because % is outside the set, and so gets quotes. The ranges are plain ASCII, so the answer does
// not depend on the locale.
bool IsBareValue(std::string_view v) {
    if (v.empty()) return false;
    for (char c : v) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '#' ||
                        c == '.' || c == '_' || c == '-';
        if (!ok) return false;
    }
    return true;
}

// " name=value": nothing when the value is empty or the default; quoted
// under XHTML or when the value is not a plain word, always escaped.
std::string Attr(std::string_view name, const std::string& value, uint16_t options,
                 const std::string& defaultValue = std::string()) {
    // Callers rely on the empty result instead of testing values themselves: a length of 0 or an
    // alignment without a word simply leaves the attribute out. With "1" as the default, a colspan
    // of 1 writes nothing and a colspan of 3 gives " colspan=3", or " colspan=\"3\"" under XHTML.
    // The leading blank lets the results be joined directly to the tag.
    if (value.empty() || value == defaultValue) return {};
    std::string r = " ";
    r += name;
    r += '=';
    if (!(options & kOptXHTML) && IsBareValue(value)) r += value;
    else r += "\"" + EscapeAttrText(value) + "\"";
    return r;
}

// A wanted length: 0 nothing, N pixels, -P percent (in 64 bits, so the
// most negative value gives a positive percentage).
std::string LengthValue(int32_t v, bool css) {
    // A length of 120 gives "120" for an attribute and "120px" for a declaration, and -50 gives
    // "50%" for both. The empty string for 0 makes the callers drop the attribute or declaration.
    if (v == 0) return {};
    if (v > 0) return std::to_string(v) + (css ? "px" : "");
    return std::to_string(-int64_t{v}) + "%";
}

// Any alignment without a word here gives "", which Attr turns into no attribute; a cell then
// follows the valign of its row, as HTML defines.
const char* VAlignWord(TDVCellVAlign a) {
    switch (a) {
        case TDVCellVAlign::dvcTop: return "top";
        case TDVCellVAlign::dvcMiddle: return "middle";
        case TDVCellVAlign::dvcBottom: return "bottom";
        default: return "";
    }
}

std::string HtmlColor(TColor c) { return ColorToHtmlCode(c, false); }

// The text inside url('...'): quote, backslash, parentheses and line ends
// escaped for CSS.
std::string EscapeCSSUrl(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    // A double quote is left alone here, since it is harmless inside single quotes in CSS and
    // StyleAttr turns it into an entity afterwards.
    for (char c : text) {
        switch (c) {
            case '\'': r += "\\'"; break;
            case '\\': r += "\\\\"; break;
            case '(': r += "\\("; break;
            case ')': r += "\\)"; break;
            // The line ends become hexadecimal CSS escapes. The blank after the digits closes the
            // escape; without it a following digit or a letter from a to f would be read as part
            // of the number.
            case '\n': r += "\\a "; break;
            case '\r': r += "\\d "; break;
            case '\f': r += "\\c "; break;
            default: r += c;
        }
    }
    return r;
}

// (a + b) / 2 rounded to the nearest integer, halves to the even one.
int64_t HalfSumToEven(int32_t a, int32_t b) {
    // The sum is taken in 64 bits because two large 32-bit spacings could overflow.
    const int64_t s = int64_t{a} + b;
    if (s % 2 == 0) return s / 2;
    // For an odd sum, lo is the half rounded down, for negative sums too, where plain division
    // would round towards zero. The even one of lo and lo + 1 is the answer: a sum of 5 gives lo 2
    // and the result 2, 7 gives lo 3 and the result 4, -1 gives lo -1 and the result 0, and -3
    // gives lo -2 and the result -2.
    const int64_t lo = s >= 0 ? s / 2 : -((-s + 1) / 2);
    return lo % 2 == 0 ? lo : lo + 1;
}

// Declarations joined with one blank; nothing added for none.
void Append(std::string& decls, const std::string& more) {
    if (!more.empty()) AppendWithSpace(decls, more);
}

// Names only the sides to be hidden, so a fully visible rectangle gives "". The result must be
// appended after the border-style and border-color declarations: in CSS the later declaration
// wins, and in the other order the general style would bring the hidden sides back.
std::string HiddenSides(const TDVBooleanRect& visible) {
    std::string r;
    if (!visible.Top) AppendWithSpace(r, "border-top: none;");
    if (!visible.Right) AppendWithSpace(r, "border-right: none;");
    if (!visible.Bottom) AppendWithSpace(r, "border-bottom: none;");
    if (!visible.Left) AppendWithSpace(r, "border-left: none;");
    return r;
}

// The four values of border-color go in the CSS order top, right, bottom, left.
std::string FourColors(TColor a, TColor b, TColor c, TColor d) {
    return ColorToCSSColor(a) + " " + ColorToCSSColor(b) + " " + ColorToCSSColor(c) + " " + ColorToCSSColor(d);
}

// The file name relative to the HTML file's folder when it lies inside it.
std::string RelativeToPage(const std::string& fileName, const std::string& htmlPath) {
    // The folder keeps its closing slash, so with the page "/site/page.html" the file
    // "/site/img/a.png" becomes "img/a.png", while "/site2/a.png" does not match and stays whole.
    // The comparison is byte by byte: a difference in case or in the kind of slash also leaves the
    // full name. A page path without a slash has no folder, and nothing is shortened.
    const size_t slash = htmlPath.find_last_of("/\\");
    const std::string folder = slash == std::string::npos ? std::string() : htmlPath.substr(0, slash + 1);
    if (!folder.empty() && fileName.size() > folder.size() && fileName.compare(0, folder.size(), folder) == 0)
        return fileName.substr(folder.size());
    return fileName;
}

// The location of a background picture in URL form ("": none).
std::string PictureLocation(const platform::TGraphic* graphic, const std::string& storedName, TColor backColor,
                            TDVDocumentHooks* data, int itemNo, TDVHTMLSaveInfo& info) {
    if (graphic == nullptr) return {};
    const bool useStored = (info.SaveOptions & kOptStoredImageNames) != 0 && !storedName.empty();
    std::string location;
    // The stored name is put in before the hook runs, so that the hook sees the location that
    // would be used by default.
    if (useStored) location = RelativeToPage(storedName, info.Path);
    bool doDefault = true;
    if (data != nullptr) data->DoHTMLSaveImage(itemNo, info, location, doDefault);
    // While doDefault stays true the location is worked out afresh, so text the hook left in it is
    // dropped; a hook that supplies its own location has to clear the flag as well.
    if (doDefault) {
        if (useStored) {
            location = RelativeToPage(storedName, info.Path);
        } else if (data != nullptr) {
            // The info is shared by the whole save, so the background colour of this table or cell
            // is lent to it for the one call and the former colour is put back for what is written
            // next.
            const TColor saved = info.BackColor;
            info.BackColor = backColor;
            location = data->SaveImageForHTML(*graphic, backColor, info);
            info.BackColor = saved;
        } else {
            location.clear();
        }
    }
    // An empty location at this point means no picture, and it must not reach the URL conversion:
    // callers test the result for "" to leave out the attribute or declaration.
    if (location.empty()) return {};
    TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
    return FileNameToHtmlUrl(location, style != nullptr ? style->DefCodePage : 0, info.SaveOptions);
}

// True for a cell without items, or with a single item whose StyleNo is not negative and whose
// text is empty. An item with a negative StyleNo counts as content even when its raw text is
// empty. The order of the tests matters, since item 0 may be read only once the count is known to
// be 1.
bool IsEmptyCell(const TDVTableCellData& cell) {
    if (cell.ItemListCount() == 0) return true;
    return cell.ItemListCount() == 1 && cell.GetItem(0)->StyleNo >= 0 && cell.GetItemRawText(0).empty();
}

// Stretched pictures are grouped with centred ones: the declarations written for both set position
// and repetition but no size.
bool CentersBackground(TBackgroundStyle s) {
    return s == TBackgroundStyle::bsStretched || s == TBackgroundStyle::bsCentered;
}

}  // namespace

// How the table is written: the save options, whether style sheets are
// used (asked for explicitly or by the options), XHTML, and the default
// cell border's declarations.
struct TDVTableItemInfo::THTMLTableForm {
    uint16_t opt = 0;
    // Set from info.CSS, and it implies css. The option bit kOptCSS can turn css on alone; in that
    // mixed form style attributes are written, but without picture URLs and without the table's
    // dvtbColor border.
    bool explicitCSS = false;
    bool css = false;
    bool xhtml = false;
    std::string defaultCellBorder;
};

namespace {

std::string StyleAttr(const std::string& decls) {
    return decls.empty() ? std::string() : " style=\"" + EscapeAttrText(decls) + "\"";
}

// The location is escaped for CSS here and for the attribute later in StyleAttr. A reader undoes
// the two in the opposite order, entities first, so the order may not be swapped.
std::string UrlDecl(const std::string& location) {
    return "background-image: url('" + EscapeCSSUrl(location) + "');";
}

}  // namespace

// Settles the form once, then writes the opening tag, the rows with their cells, and the closing
// tag in document order. The same info goes through to every picture and cell document, so its
// image counter and cache serve the whole table.
void TDVTableItemInfo::WriteHTML(TStream& stream, TDVDocumentHooks* data, int itemNo, const std::string&,
                                 TDVHTMLSaveInfo& info) {
    THTMLTableForm form;
    form.opt = info.SaveOptions;
    form.explicitCSS = info.CSS;
    form.css = form.explicitCSS || (form.opt & kOptCSS) != 0;
    form.xhtml = (form.opt & kOptXHTML) != 0;
    const uint16_t opt = form.opt;

    // 1. The default cell border.
    form.defaultCellBorder = form.css ? HTMLCellBorder(nullptr) : std::string();

    // 2. The table line.
    WriteLnToStream(stream, HTMLTableLine(form, data, itemNo, info) + ">");

    // 3.-5. Rows and cells.
    THTMLWriteOptions cellOpt = static_cast<THTMLWriteOptions>((opt | kOptOnlyBody) & ~(kOptOnlyHead | kOptOnlyEnd));
    for (int r = 0; r < RowCount(); ++r) {
        const TDVTableRow* row = rows_->GetItem(r);
        WriteLnToStream(stream, "<tr" + Attr("valign", VAlignWord(row->VAlign), opt) + ">");
        for (int c = 0; c < row->Count(); ++c) {
            TDVTableCellData* cell = row->GetCell(c);
            // A place without a cell gets no td at all; the colspan and rowspan of the cells that
            // are written account for the places they cover, and an extra td would push the later
            // cells of the row to the right.
            if (cell == nullptr) continue;
            // cellOpt is the caller's options with kOptOnlyBody set and kOptOnlyHead and
            // kOptOnlyEnd cleared, because a cell's content stands inside a page already begun and
            // must not bring a head or an end of its own.
            WriteHTMLCell(stream, form, cell, data, itemNo, info, cellOpt);
        }
        WriteLnToStream(stream, "</tr>");
    }
    WriteLnToStream(stream, "</table>");
}

// The border declarations of a cell (nullptr: a cell without colours
// of its own).
std::string TDVTableItemInfo::HTMLCellBorder(const TDVTableCellData* c) const {
    std::string r;
    // The two colours fall back to the table's independently, so a cell may set one of them and
    // still take the other from the table.
    const TColor color = c != nullptr && c->BorderColor != platform::clNone ? c->BorderColor : CellBorderColor;
    const TColor light =
        c != nullptr && c->BorderLightColor != platform::clNone ? c->BorderLightColor : CellBorderLightColor;
    const int32_t b = BorderWidth, w = CellBorderWidth;
    // The width is left out where the browser's own result fits: a table with a border attribute
    // above 0 gives its cells 1 pixel borders. So a cell width of 1 in a table of width 3 writes
    // nothing, a cell width of 1 in a table of width 0 writes 1px, a cell width of 0 in a table of
    // width 2 writes 0px, and 2 in 2 writes 2px. When both are 0 nothing is needed.
    if ((w == b && w > 1) || (w != b && w != 1) || (w == 1 && b < 1))
        AppendWithSpace(r, "border-width : " + std::to_string(w) + "px;");
    if (w > 0) {
        switch (CellBorderStyle) {
            case TDVTableBorderStyle::dvtbRaised: AppendWithSpace(r, "border-style: outset;"); break;
            case TDVTableBorderStyle::dvtbLowered: AppendWithSpace(r, "border-style: inset;"); break;
            case TDVTableBorderStyle::dvtbColor:
                AppendWithSpace(r, "border-color: " + ColorToCSSColor(color) + "; border-style: solid;");
                break;
            case TDVTableBorderStyle::dvtbRaisedColor:
                // Raised means light on the top and left sides and the main colour on the right
                // and bottom; the lowered case below swaps the two.
                AppendWithSpace(r, "border-color : " + FourColors(light, color, color, light) +
                                       "; border-style: solid;");
                break;
            case TDVTableBorderStyle::dvtbLoweredColor:
                AppendWithSpace(r, "border-color : " + FourColors(color, light, light, color) +
                                       "; border-style: solid;");
                break;
        }
    }
    return r;
}

// The table's opening tag, without its closing bracket: the classic
// attributes, or the style-sheet declarations.
std::string TDVTableItemInfo::HTMLTableLine(const THTMLTableForm& form, TDVDocumentHooks* data, int itemNo,
                                            TDVHTMLSaveInfo& info) {
    const uint16_t opt = form.opt;
    const bool css = form.css;
    const bool explicitCSS = form.explicitCSS;
    // HTML has one cellspacing for both directions, so the two spacings are averaged: 2 and 5 give
    // 3.5, written as 4.
    const int64_t spacing = HalfSumToEven(CellVSpacing, CellHSpacing);
    const std::string tableImage = PictureLocation(GetBackgroundImage(), BackgroundImageFileName, Color, data,
                                                   itemNo, info);
    std::string line = "<table";
    line += Attr("width", LengthValue(BestWidth, false), opt);
    // With style sheets, a table without a border whose cells have one still gets border=1, and
    // the outer frame is taken away again by the "border-width: 0px;" declaration below. The cells
    // then state their own width through HTMLCellBorder.
    line += " border=" + HtmlIntAttr(css && BorderWidth < 1 && CellBorderWidth != 0 ? 1 : BorderWidth, opt);
    line += Attr("cellpadding", std::to_string(CellVPadding), opt);
    if (!css) {
        switch (BorderStyle) {
            case TDVTableBorderStyle::dvtbColor: line += Attr("bordercolor", HtmlColor(BorderColor), opt); break;
            case TDVTableBorderStyle::dvtbRaisedColor:
                line += Attr("bordercolordark", HtmlColor(BorderColor), opt);
                line += Attr("bordercolorlight", HtmlColor(BorderLightColor), opt);
                break;
            // The lowered look is the raised one with the dark and light colours exchanged.
            case TDVTableBorderStyle::dvtbLoweredColor:
                line += Attr("bordercolordark", HtmlColor(BorderLightColor), opt);
                line += Attr("bordercolorlight", HtmlColor(BorderColor), opt);
                break;
            default: break;
        }
    }
    line += Attr("cellspacing", std::to_string(spacing), opt);
    if (!css) {
        line += Attr("bgcolor", HtmlColor(this->Color), opt);
        if (!tableImage.empty()) line += " background=\"" + EscapeAttrText(tableImage) + "\"";
    } else {
        std::string decls;
        if (BorderWidth > 0) {
            switch (BorderStyle) {
                case TDVTableBorderStyle::dvtbLowered: AppendWithSpace(decls, "border-style: inset;"); break;
                case TDVTableBorderStyle::dvtbColor:
                    if (explicitCSS)
                        AppendWithSpace(decls,
                                        "border-color: " + ColorToCSSColor(BorderColor) + "; border-style: solid;");
                    break;
                case TDVTableBorderStyle::dvtbRaisedColor:
                    AppendWithSpace(decls, "border-color: " +
                                               FourColors(BorderLightColor, BorderColor, BorderColor, BorderLightColor) +
                                               "; border-style: solid;");
                    break;
                case TDVTableBorderStyle::dvtbLoweredColor:
                    AppendWithSpace(decls, "border-color: " +
                                               FourColors(BorderColor, BorderLightColor, BorderLightColor, BorderColor) +
                                               "; border-style: solid;");
                    break;
                case TDVTableBorderStyle::dvtbRaised: break;
            }
        } else {
            AppendWithSpace(decls, "border-width: 0px;");
        }
        if (CentersBackground(GetBackgroundStyle()))
            AppendWithSpace(decls, "background-position: center center; background-repeat: no-repeat;");
        if (explicitCSS && !tableImage.empty()) AppendWithSpace(decls, UrlDecl(tableImage));
        if (this->Color != platform::clNone)
            AppendWithSpace(decls, "background-color: " + HtmlColor(this->Color) + ";");
        // The decision uses the rounded average: spacings of -1 and -1 collapse the borders, while
        // 0 and -1 average to -0.5, round to 0 and do not.
        if (spacing < 0) AppendWithSpace(decls, "border-collapse: collapse;");
        // Needed only when the table has a border of its own, since otherwise its width is already
        // 0, and placed after the border styles so that it overrides them.
        if (BorderWidth > 0) Append(decls, HiddenSides(VisibleBorders));
        line += StyleAttr(decls);
    }
    return line;
}

// One cell: its opening tag, its document (or an empty cell's break) and
// its end tag.
void TDVTableItemInfo::WriteHTMLCell(TStream& stream, const THTMLTableForm& form, TDVTableCellData* cell,
                                     TDVDocumentHooks* data, int itemNo, TDVHTMLSaveInfo& info,
                                     THTMLWriteOptions cellOpt) {
    const uint16_t opt = form.opt;
    const bool css = form.css;
    const bool explicitCSS = form.explicitCSS;
    const bool xhtml = form.xhtml;
    const std::string& defaultCellBorder = form.defaultCellBorder;
    const std::string emptyCell = std::string("<br") + (xhtml ? " /" : "") + ">";
    // The colour actually seen behind the cell. It goes on to the picture saving and to the writer
    // of the content, so both work against the right background even when the cell has no colour
    // itself.
    const TColor cellColor = cell->Color != platform::clNone ? cell->Color : this->Color;
    const std::string cellImage = PictureLocation(cell->GetBackgroundImage(),
                                                  cell->GetBackgroundImageFileName(), cellColor, data,
                                                  itemNo, info);
    std::string td = "<td";
    td += Attr("colspan", std::to_string(cell->ColSpan), opt, "1");
    td += Attr("rowspan", std::to_string(cell->RowSpan), opt, "1");
    // In XHTML with explicit style sheets the lengths are written as width and height declarations
    // further down instead, so a cell never carries both.
    if (!(explicitCSS && xhtml)) {
        td += Attr("height", LengthValue(cell->BestHeight, false), opt);
        td += Attr("width", LengthValue(cell->BestWidth, false), opt);
    }
    td += Attr("valign", VAlignWord(cell->VAlign), opt);
    if (!css) {
        // The table's colour is passed as the default, so a cell of the same colour writes no
        // bgcolor and lets the table's show.
        td += Attr("bgcolor", HtmlColor(cellColor), opt, HtmlColor(this->Color));
        if (!cellImage.empty()) td += " background=\"" + EscapeAttrText(cellImage) + "\"";
    } else {
        // A cell without colours of its own would get exactly the default string, which was built
        // once for the table and is reused here.
        const bool ownBorder =
            cell->BorderColor != platform::clNone || cell->BorderLightColor != platform::clNone;
        std::string decls = ownBorder ? HTMLCellBorder(cell) : defaultCellBorder;
        if (!cellImage.empty()) {
            // A cell whose picture tiles, inside a table whose background is centred, has the
            // tiling spelled out; when neither is centred the CSS defaults already tile from the
            // top left.
            if (CentersBackground(cell->GetBackgroundStyle()))
                AppendWithSpace(decls, "background-position: center center; background-repeat: no-repeat;");
            else if (CentersBackground(GetBackgroundStyle()))
                AppendWithSpace(decls, "background-position: left top; background-repeat: repeat;");
            if (explicitCSS) AppendWithSpace(decls, UrlDecl(cellImage));
        }
        // This has to follow the cell's border declarations, which would otherwise show the hidden
        // sides again.
        if (CellBorderWidth > 0) Append(decls, HiddenSides(cell->VisibleBorders));
        if (cellColor != this->Color) AppendWithSpace(decls, "background-color: " + HtmlColor(cellColor) + ";");
        if (xhtml && explicitCSS) {
            // Here the lengths are in CSS form: a BestWidth of 120 gives "width: 120px;", -50
            // gives "width: 50%;", and 0 gives no declaration.
            const std::string w = LengthValue(cell->BestWidth, true), h = LengthValue(cell->BestHeight, true);
            if (!w.empty()) AppendWithSpace(decls, "width: " + w + ";");
            if (!h.empty()) AppendWithSpace(decls, "height: " + h + ";");
        }
        td += StyleAttr(decls);
    }
    WriteToStream(stream, td + ">");
    // An open cell editor holds the items.
    TCustomDVData* content = cell->GetEditingData();
    // The shortcut holds only while the cell has its own items. With an editor open the cell keeps
    // none and would look empty, though its text is in the editor's document; that document is
    // then written in the normal way, even if it is empty.
    if (content == cell && IsEmptyCell(*cell)) {
        WriteLnToStream(stream, emptyCell);
    } else if (explicitCSS) {
        // The writer gets a variable of its own for the current colour, separate from cellColor,
        // which is passed beside it as the cell's background.
        TColor current = cellColor;
        content->WriteCSSHTML(stream, info.Path, "", info.ImagesPrefix, "", "", "", cellOpt, cellColor, current,
                           info.ImageCounter, 0, 0, 0, 0, nullptr, info.ImageCache);
    } else {
        content->WriteHTML(stream, info.Path, "", info.ImagesPrefix, cellOpt, cellColor, info.ImageCounter, 0, 0,
                        0, 0, nullptr, info.ImageCache);
    }
    WriteLnToStream(stream, "</td>");
}

// Writes the cells row by row into a memory stream and replaces text with the result. For two rows
// of two cells it gives a, column separator, b, row separator, c, column separator, d, row
// separator: the last row ends with a separator too.
void TDVTableItemInfo::GetPlainText(std::string& text, TDVDocumentHooks* data, int, int lineWidthChars,
                                    bool unicode) const {
    std::string colSep = TextColSeparator, rowSep = TextRowSeparator;
    // The cells write Unicode text in this case, so the separators are converted to match before
    // they go into the same stream. Without a style to ask, code page 0 is used.
    if (unicode) {
        TDVStyle* style = data != nullptr ? data->GetDVStyle() : nullptr;
        const unsigned codePage = style != nullptr ? style->DefCodePage : 0;
        colSep = ConvertToUnicodeText(codePage, colSep);
        rowSep = ConvertToUnicodeText(codePage, rowSep);
    }
    platform::TMemoryStream out;
    for (int r = 0; r < RowCount(); ++r) {
        const TDVTableRow* row = rows_->GetItem(r);
        bool first = true;
        for (int c = 0; c < row->Count(); ++c) {
            TDVTableCellData* cell = row->GetCell(c);
            if (cell == nullptr) continue;
            // The separator goes before every cell but the first one present in the row. A place
            // without a cell adds none, so rows with merged cells have fewer separators than the
            // table has columns.
            if (!first) WriteToStream(out, colSep);
            first = false;
            // As in the HTML, the text comes from the open editor's document when the cell is
            // being edited.
            cell->GetEditingData()->WritePlainText(out, false, unicode, false, lineWidthChars, "");
        }
        WriteToStream(out, rowSep);
    }
    text = out.AsString();
}

}  // namespace richtext
