// The two HTML page writers of a document: classic HTML (formatting by
// attributes and tags) and HTML with a CSS style sheet. Here are their
// heads and ends; the bodies are separate operations.
#include <string>
#include <string_view>

#include "platform/rtl/BufferedStream.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVBack.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVStyle.h"
#include "richtext/model/DVUni.h"

namespace richtext {

// Read by both HTMLParaOpenTag and HTMLParaCloseTag each time they run. Changing it while a body
// is being written would give a paragraph opened as p and closed as div, or the reverse.
bool HTMLParagraphAsP = false;
// The counterpart for the CSS body. It is read once there, when the body's writer is constructed,
// so one body keeps one paragraph tag.
bool CSSHTMLParagraphAsDiv = false;

namespace {


// Which of head, body and end the options select: all three without an
// "only" flag, the one named with one flag, nothing with more.
struct TPageParts {
    // All three false is a valid state: the writers then produce no markup at all.
    bool Head, Body, End;
};
TPageParts SelectedParts(THTMLWriteOptions options) {
    // Keeps just the three "only" bits, so other options cannot disturb the comparisons below.
    // With dvhtmlOnlyHead alone, only equals that flag and Head alone is true. With dvhtmlOnlyHead
    // and dvhtmlOnlyBody together, only is neither zero nor equal to any single flag, and so no
    // part is selected.
    const unsigned only = options & (dvhtmlOnlyHead | dvhtmlOnlyBody | dvhtmlOnlyEnd);
    return {only == 0 || only == dvhtmlOnlyHead, only == 0 || only == dvhtmlOnlyBody,
            only == 0 || only == dvhtmlOnlyEnd};
}

// The text content of an element: "&", "<" and ">" as entities.
std::string HtmlEscapeContent(std::string_view text) {
    // Works one character at a time on the source, never on its own output, so an entity just
    // written is not escaped again: "a<b&c" becomes "a&lt;b&amp;c". Quotes stay as they are, which
    // is why attribute values go through DVHtmlEscapeAttr instead.
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '&': r += "&amp;"; break;
            case '<': r += "&lt;"; break;
            case '>': r += "&gt;"; break;
            default: r += c;
        }
    }
    return r;
}

// Text inside a double-quoted CSS string. Besides the quote, the backslash
// and line ends (which would end the string or the declaration), "<" and
// "&" are written as escapes so that nothing in a file name can close the
// style element or break the XML of XHTML.
std::string CSSEscapeString(std::string_view text) {
    std::string r;
    r.reserve(text.size());
    for (char c : text) {
        switch (c) {
            case '"': r += "\\\""; break;
            case '\\': r += "\\\\"; break;
            // The blank after a hexadecimal escape belongs to it and marks its end. Without it a
            // following hex digit would be read as part of the number: "<a" is written as "\3c a",
            // while "\3ca" would name a different character.
            case '\r': r += "\\d "; break;
            case '\n': r += "\\a "; break;
            case '<': r += "\\3c "; break;
            case '&': r += "\\26 "; break;
            default: r += c;
        }
    }
    return r;
}

// The code page of the page's own 8-bit texts (title, extra CSS): text style 0's.
unsigned PageCodePage(TCustomDVData& data) { return data.GetStyleCodePage(0); }
// The code page of file names, as the items take it: the document's.
unsigned FileNameCodePage(TCustomDVData& data) {
    // Zero is answered when the document has no style object.
    TDVStyle* style = data.GetDVStyle();
    return style != nullptr ? style->DefCodePage : 0;
}

// "UTF-8" under dvhtmlUTF8, else the HTML name of text style 0's charset;
// empty when unknown.
std::string PageCharset(TDVStyle& style, THTMLWriteOptions options) {
    // The option is tested first, so a UTF-8 page gets its charset even when there are no text
    // styles. The count test must precede Items(0). An empty answer makes WriteXMLDeclaration
    // leave out the encoding and WriteContentTypeMeta write nothing.
    if (options & dvhtmlUTF8) return "UTF-8";
    if (style.TextStyles().Count() == 0) return {};
    return CharsetToHtmlName(style.TextStyles().Items(0).Charset);
}

// The title is converted before it is escaped. In UTF-8 the bytes of a multibyte character are all
// 0x80 or above, so none of them can be mistaken for "&", "<" or ">". Without dvhtmlUTF8 the bytes
// go out in the encoding they came in.
std::string PageTitle(TCustomDVData& data, const std::string& title, THTMLWriteOptions options) {
    const std::string t = (options & dvhtmlUTF8) ? ConvertTextToUTF8(PageCodePage(data), title) : title;
    return HtmlEscapeContent(t);
}

// Must be the very first output of the page, since XML accepts its declaration nowhere else. Both
// writers call it before any other head text.
void WriteXMLDeclaration(TStream& s, const std::string& charset) {
    std::string line = "<?xml version=\"1.0\"";
    if (!charset.empty()) line += " encoding=\"" + charset + "\"";
    line += "?>";
    WriteLnToStream(s, line);
}

void WriteContentTypeMeta(TStream& s, const std::string& charset, THTMLWriteOptions options) {
    // A meta tag naming an empty charset would tell the browser nothing, so the whole tag is left
    // out.
    if (charset.empty()) return;
    WriteLnToStream(s, "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=" + charset + "\"" +
                           HtmlEmptyTagEnd(options) + ">");
}

// Fetches the host's markup for one place of the page and writes it as it stands, without escaping
// or a line end. afterBlank is for the body tag, where the code continues a list of attributes and
// needs a separator. With no code the blank is left out too.
void WriteExtra(TCustomDVData& data, TStream& s, TDVHTMLSaveArea area, bool css, bool afterBlank) {
    std::string code;
    data.DoSaveHTMLExtra(area, css, code);
    if (code.empty()) return;
    if (afterBlank) WriteToStream(s, " ");
    WriteToStream(s, code);
}

// Saves the background's picture beside the page and answers its address
// ("" when it has none or it could not be saved). The host is asked first,
// as for item -1.
std::string SaveBackgroundImage(TCustomDVData& data, const TDVBackground* background, const std::string& path,
                                const std::string& imagesPrefix, THTMLWriteOptions options, TColor color,
                                bool css, int& imageCounter, TDVHTMLImageCache* imageCache) {
    // Nothing to save: the counter keeps its value, and the callers take the empty address as
    // "write no background picture".
    if (background == nullptr || !background->HasImage()) return {};
    TDVHTMLSaveInfo info;
    info.Path = path;
    info.ImagesPrefix = imagesPrefix;
    // The counter travels in the info structure, where both the host and the default saving can
    // work with it. It is copied back below.
    info.ImageCounter = imageCounter;
    info.SaveOptions = options;
    info.CSS = css;
    info.BackColor = color;
    info.ImageCache = imageCache;
    std::string location;
    // Stays true unless the host clears it. A host that clears it answers for location itself, and
    // may leave it empty for no picture.
    bool doDefault = true;
    data.DoHTMLSaveImage(-1, info, location, doDefault);
    if (doDefault) {
        location = data.SaveImageForHTML(*background->GetImage(), color, info);
        // Only an address from the default saving is turned from a file name into a URL. One
        // supplied by the host is used unchanged. In both cases the caller still has to escape it
        // for the place where it is written, an attribute or a CSS string.
        if (!location.empty()) location = FileNameToHtmlUrl(location, FileNameCodePage(data), options);
    }
    // Done on both paths, so that pictures saved later in the body continue from the number
    // reached here.
    imageCounter = info.ImageCounter;
    return location;
}

// Vertical and Horizontal are either both set or both nullptr, so a caller need test just one of
// them.
struct TCSSBackgroundWords {
    const char *Repeat, *Attachment, *Vertical, *Horizontal;  // no position: nullptr
};
// Turns a background style into the values of the CSS declarations. bsTopRight, for example, gives
// no-repeat, fixed and the position "top right". Only bsTiledAndScrolled moves with the text,
// which agrees with the bgproperties test in WriteHTML. A new style without a case of its own is
// tiled and fixed.
TCSSBackgroundWords BackgroundWords(TBackgroundStyle style) {
    switch (style) {
        case TBackgroundStyle::bsStretched:
        // A stretched picture shares the words of a centred one. No size is declared, so the
        // browser shows it once, in its own size, in the middle.
        case TBackgroundStyle::bsCentered: return {"no-repeat", "fixed", "center", "center"};
        case TBackgroundStyle::bsTiledAndScrolled: return {"repeat", "scroll", nullptr, nullptr};
        case TBackgroundStyle::bsTopLeft: return {"no-repeat", "fixed", "top", "left"};
        case TBackgroundStyle::bsTopRight: return {"no-repeat", "fixed", "top", "right"};
        case TBackgroundStyle::bsBottomLeft: return {"no-repeat", "fixed", "bottom", "left"};
        case TBackgroundStyle::bsBottomRight: return {"no-repeat", "fixed", "bottom", "right"};
        default: return {"repeat", "fixed", nullptr, nullptr};
    }
}

}  // namespace

// ---------------------------------------------------------------------------
// Classic HTML

bool TCustomDVData::WriteHTML(TStream& stream, const std::string& path, const std::string& title,
                              const std::string& imagesPrefix, THTMLWriteOptions options, TColor color,
                              int& imageCounter, int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                              const TDVBackground* background, TDVHTMLImageCache* imageCache) {
    TDVStyle* style = GetDVStyle();
    // Decided before anything is written, so a false result from here leaves the stream untouched.
    if (style == nullptr) return false;
    const TPageParts parts = SelectedParts(options);
    // Inside the lambda all output goes to s. Writing to stream directly in between could put text
    // out of order.
    return platform::WriteThroughBuffer(stream, [&](TStream& s) {
        // The parts can come from separate calls. The caller then has to pass the same
        // imageCounter on from the head to the body, since both can save pictures.
        if (parts.Head) {
            const std::string charset = PageCharset(*style, options);
            if (options & dvhtmlXHTML) WriteXMLDeclaration(s, charset);
            WriteLnToStream(s, "<html><head><title>" + PageTitle(*this, title, options) + "</title>");
            WriteContentTypeMeta(s, charset, options);
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_Head, false, false);
            WriteLnToStream(s, "</head>");
            WriteToStream(s, "<body");
            // clNone means no colour of its own: the attribute is left out and the browser's
            // default shows.
            if (color != platform::clNone) WriteToStream(s, " bgcolor=" + ColorToHtmlCode(color, true));
            const std::string image = SaveBackgroundImage(*this, background, path, imagesPrefix, options, color,
                                                          false, imageCounter, imageCache);
            if (!image.empty()) {
                WriteToStream(s, " background=\"" + DVHtmlEscapeAttr(image) + "\"");
                // background can be used without a test here, because a non-empty image address is
                // possible only when it is not nullptr. Every style but the scrolling one keeps
                // the picture fixed behind the text.
                if (background->Style != TBackgroundStyle::bsTiledAndScrolled)
                    WriteToStream(s, " bgproperties=" + HtmlStrAttr("fixed", options));
            }
            // The body tag is still open at this point. The host's attributes have to come before
            // the margins, whose line ends with the closing bracket.
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_BodyAttribute, false, true);
            WriteLnToStream(s, " leftmargin=" + HtmlIntAttr(leftMargin, options) +
                                   " topmargin=" + HtmlIntAttr(topMargin, options) +
                                   " rightmargin=" + HtmlIntAttr(rightMargin, options) +
                                   " bottommargin=" + HtmlIntAttr(bottomMargin, options) + ">");
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_Body, false, false);
        }
        // The body takes the cache pointer by reference, but it is this function's own parameter,
        // so a change of the pointer does not reach the caller.
        if (parts.Body) WriteHTMLBody(s, path, imagesPrefix, options, color, imageCounter, imageCache);
        if (parts.End) {
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_End, false, false);
            WriteLnToStream(s, "</body></html>");
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// HTML with a CSS style sheet

bool TCustomDVData::WriteCSSHTML(TStream& stream, const std::string& path, const std::string& title,
                                 const std::string& imagesPrefix, const std::string& extraCSS,
                                 const std::string& externalCSS, const std::string& checkpointPrefix,
                                 THTMLWriteOptions options, TColor color, TColor& currentColor, int& imageCounter,
                                 int leftMargin, int topMargin, int rightMargin, int bottomMargin,
                                 const TDVBackground* background, TDVHTMLImageCache* imageCache) {
    // Set before the style is tested, so the caller finds a defined colour even after a false
    // result. The body then changes it to the background of the paragraph being written.
    currentColor = color;
    TDVStyle* style = GetDVStyle();
    if (style == nullptr) return false;
    const TPageParts parts = SelectedParts(options);
    const bool xhtml = (options & dvhtmlXHTML) != 0;
    const std::string emptyEnd = HtmlEmptyTagEnd(options);
    return platform::WriteThroughBuffer(stream, [&](TStream& s) {
        if (parts.Head) {
            const std::string charset = PageCharset(*style, options);
            if (xhtml) {
                WriteXMLDeclaration(s, charset);
                WriteLnToStream(s, "<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.1//EN\" "
                                   "\"http://www.w3.org/TR/xhtml11/DTD/xhtml11.dtd\">");
                WriteLnToStream(s, "<html xmlns=\"http://www.w3.org/1999/xhtml\">");
            } else {
                // The transitional document type allows the align attribute that CSSAlignDiv puts
                // on its div tags. XHTML 1.1 does not, and CSSAlignDiv writes none for it.
                WriteLnToStream(s, "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.01 Transitional//EN\">");
                WriteToStream(s, "<html>");
            }
            WriteLnToStream(s, "<head><title>" + PageTitle(*this, title, options) + "</title>");
            WriteContentTypeMeta(s, charset, options);
            WriteLnToStream(s, "<meta http-equiv=\"Content-Style-Type\" content=\"text/css\"" + emptyEnd + ">");
            WriteToStream(s, "<style type=\"text/css\">");
            // In HTML the rules stand inside a comment, which CSS ignores but which hides them
            // from browsers that do not know the style element. In XHTML an XML parser would drop
            // the comment with all the rules in it. The closing mark below depends on the same
            // condition.
            WriteLnToStream(s, xhtml ? "" : "<!--");
            WriteLnToStream(s, "body {");
            // CSS takes the margins clockwise from the top, not in the order of the parameters.
            // Left 10, top 20, right 30 and bottom 40 become "20px 30px 40px 10px".
            WriteLnToStream(s, "  margin: " + std::to_string(topMargin) + "px " + std::to_string(rightMargin) +
                                   "px " + std::to_string(bottomMargin) + "px " + std::to_string(leftMargin) +
                                   "px;");
            if (color != platform::clNone)
                WriteLnToStream(s, "  background-color: " + ColorToHtmlCode(color, false) + ";");
            const std::string image = SaveBackgroundImage(*this, background, path, imagesPrefix, options, color,
                                                          true, imageCounter, imageCache);
            if (!image.empty()) {
                const TCSSBackgroundWords words = BackgroundWords(background->Style);
                // The address stands in a CSS string inside the style element, so it needs CSS
                // escapes. HTML entities would not be decoded here in plain HTML.
                WriteLnToStream(s, "  background-image: url(\"" + CSSEscapeString(image) + "\");");
                WriteLnToStream(s, std::string("  background-repeat: ") + words.Repeat + ";");
                WriteLnToStream(s, std::string("  background-attachment: ") + words.Attachment + ";");
                // For tiled backgrounds no position is declared.
                if (words.Vertical != nullptr)
                    WriteLnToStream(s, std::string("  background-position: ") + words.Vertical + " " +
                                           words.Horizontal + ";");
            }
            WriteLnToStream(s, "}");
            // There are three ways to style the page. With dvhtmlInlineCSS each element carries
            // its own declarations, so no sheet is written or linked. Otherwise a named external
            // sheet is linked below, and without one the document's styles are embedded here.
            if (externalCSS.empty() && !(options & dvhtmlInlineCSS)) {
                // SaveCSSToStream has its own set of flags, so the page options are translated one
                // by one. Leaving out the body style goes together with BodyStyleFlag, which is
                // false under dvhtmlNoDefaultStyles, so that text in style 0 then gets a span with
                // its class.
                uint32_t cssOptions = 0;
                if (options & dvhtmlNoDefaultStyles) cssOptions |= dvcssNoBodyStyle;
                if (options & dvhtmlUTF8) cssOptions |= dvcssUTF8;
                if (options & dvhtmlSkipDefaultTextStyle) cssOptions |= dvcssSkipTextStyle0;
                style->SaveCSSToStream(s, cssOptions);
            }
            // Follows the generated rules, so that of two equally specific rules the caller's
            // wins.
            if (!extraCSS.empty())
                WriteLnToStream(s, (options & dvhtmlUTF8) ? ConvertTextToUTF8(PageCodePage(*this), extraCSS)
                                                          : extraCSS);
            if (!xhtml) WriteToStream(s, "-->");
            WriteLnToStream(s, "</style>");
            // The link must stand outside the style element. Its file name is converted with the
            // document's code page, not with text style 0's as the extra CSS is, and only then
            // escaped for the attribute.
            if (!externalCSS.empty() && !(options & dvhtmlInlineCSS)) {
                const std::string name =
                    (options & dvhtmlUTF8) ? ConvertTextToUTF8(FileNameCodePage(*this), externalCSS) : externalCSS;
                WriteLnToStream(s, "<link type=\"text/css\" href=\"" + DVHtmlEscapeAttr(name) +
                                       "\" rel=\"stylesheet\"" + emptyEnd + ">");
            }
            // Last in the head, so that style rules supplied by the host can override the ones
            // above.
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_Head, true, false);
            WriteLnToStream(s, "</head>");
            WriteToStream(s, "<body");
            // Colour, picture and margins are already in the body rule of the style sheet. The tag
            // therefore holds no attributes but the host's.
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_BodyAttribute, true, true);
            WriteLnToStream(s, ">");
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_Body, true, false);
        }
        if (parts.Body)
            WriteCSSHTMLBody(s, path, imagesPrefix, checkpointPrefix, options, color, currentColor, imageCounter,
                             imageCache);
        if (parts.End) {
            // Starts the end of the page on a new line, whatever the body finished with.
            WriteLnToStream(s, "");
            WriteExtra(*this, s, TDVHTMLSaveArea::dv_thms_End, true, false);
            WriteLnToStream(s, "</body></html>");
        }
        return true;
    });
}

// ---------------------------------------------------------------------------
// The host's extra HTML (the bodies are in CDVDataHTMLBody.cpp and
// CDVDataHTMLCSS.cpp)

void TCustomDVData::DoSaveHTMLExtra(TDVHTMLSaveArea area, bool css, std::string& htmlCode) {
    // The default answer is no extra code. A nested document, such as one inside another item,
    // passes the question up to the outermost one, so that the whole page gets its code from one
    // place. The test against this keeps the outermost document from calling itself without end.
    htmlCode.clear();
    TCustomDVData* root = GetOutermostData();
    if (root != this) root->DoSaveHTMLExtra(area, css, htmlCode);
}

}  // namespace richtext
