// Colours, geometry, fonts, brushes, pens, the drawing canvas and the graphic
// classes (bitmap, icon, metafile) with their picture-format registry.
// Drawing follows the classic GDI rules: shapes cover left..right-1 and
// top..bottom-1, lines leave out their end pixel, pen modes combine with the
// destination. The screen is pinned to 96 pixels per inch.
#pragma once

#include <climits>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"

namespace platform {

// Raised by every graphic reader on malformed, truncated or oversized input.
class EInvalidGraphic : public Exception { using Exception::Exception; };
// Raised for an operation a graphic cannot do (unknown format, bad size).
class EInvalidGraphicOperation : public Exception { using Exception::Exception; };

// Pixels per inch of the screen: always 96.
constexpr int kScreenPixelsPerInch = 96;
int ScreenPixelsPerInch();

// Creates the process's QGuiApplication when none exists yet (needed for
// fonts and text). The ui layer creates its own application first; tests and
// tools may call this at any time. Selects the offscreen platform when no
// display is set.
void EnsureGuiApplication();

// Limits shared by the image readers.
constexpr int kMaxImageDimension = 32768;
constexpr int64_t kMaxImagePixels = int64_t{1} << 26;

// ---------------------------------------------------------------------------
// Colours: 0x00BBGGRR. System colours are 0x80000000 | index and are resolved
// through one fixed table (ColorToRGB).

using TColor = int32_t;

constexpr TColor RGB(int r, int g, int b) {
    return static_cast<TColor>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}
constexpr int GetRValue(TColor c) { return c & 0xFF; }
constexpr int GetGValue(TColor c) { return (c >> 8) & 0xFF; }
constexpr int GetBValue(TColor c) { return (c >> 16) & 0xFF; }

constexpr TColor clBlack = 0x000000;
constexpr TColor clMaroon = 0x000080;
constexpr TColor clGreen = 0x008000;
constexpr TColor clOlive = 0x008080;
constexpr TColor clNavy = 0x800000;
constexpr TColor clPurple = 0x800080;
constexpr TColor clTeal = 0x808000;
constexpr TColor clGray = 0x808080;
constexpr TColor clSilver = 0xC0C0C0;
constexpr TColor clRed = 0x0000FF;
constexpr TColor clLime = 0x00FF00;
constexpr TColor clYellow = 0x00FFFF;
constexpr TColor clBlue = 0xFF0000;
constexpr TColor clFuchsia = 0xFF00FF;
constexpr TColor clAqua = 0xFFFF00;
constexpr TColor clWhite = 0xFFFFFF;
constexpr TColor clNone = 0x1FFFFFFF;
constexpr TColor clDefault = 0x20000000;

constexpr TColor SystemColor(int index) { return static_cast<TColor>(0x80000000u | static_cast<unsigned>(index)); }
constexpr TColor clScrollBar = SystemColor(0);
constexpr TColor clBackground = SystemColor(1);
constexpr TColor clActiveCaption = SystemColor(2);
constexpr TColor clInactiveCaption = SystemColor(3);
constexpr TColor clMenu = SystemColor(4);
constexpr TColor clWindow = SystemColor(5);
constexpr TColor clWindowFrame = SystemColor(6);
constexpr TColor clMenuText = SystemColor(7);
constexpr TColor clWindowText = SystemColor(8);
constexpr TColor clCaptionText = SystemColor(9);
constexpr TColor clActiveBorder = SystemColor(10);
constexpr TColor clInactiveBorder = SystemColor(11);
constexpr TColor clAppWorkSpace = SystemColor(12);
constexpr TColor clHighlight = SystemColor(13);
constexpr TColor clHighlightText = SystemColor(14);
constexpr TColor clBtnFace = SystemColor(15);
constexpr TColor clBtnShadow = SystemColor(16);
constexpr TColor clGrayText = SystemColor(17);
constexpr TColor clBtnText = SystemColor(18);
constexpr TColor clInactiveCaptionText = SystemColor(19);
constexpr TColor clBtnHighlight = SystemColor(20);
constexpr TColor cl3DDkShadow = SystemColor(21);
constexpr TColor cl3DLight = SystemColor(22);
constexpr TColor clInfoText = SystemColor(23);
constexpr TColor clInfoBk = SystemColor(24);
constexpr TColor clHotLight = SystemColor(26);
constexpr TColor clGradientActiveCaption = SystemColor(27);
constexpr TColor clGradientInactiveCaption = SystemColor(28);
constexpr TColor clMenuHighlight = SystemColor(29);
constexpr TColor clMenuBar = SystemColor(30);

inline bool IsSystemColor(TColor c) { return (static_cast<uint32_t>(c) & 0xFF000000u) == 0x80000000u; }
// The 0x00BBGGRR value of a colour: system colours through the fixed table,
// clNone and clDefault as black, other values masked to 24 bits.
TColor ColorToRGB(TColor c);

// ---------------------------------------------------------------------------
// Geometry.

struct TPoint {
    int X = 0, Y = 0;
    constexpr TPoint() = default;
    constexpr TPoint(int x, int y) : X(x), Y(y) {}
    bool operator==(const TPoint&) const = default;
};

struct TSize {
    int cx = 0, cy = 0;
    constexpr TSize() = default;
    constexpr TSize(int w, int h) : cx(w), cy(h) {}
    bool operator==(const TSize&) const = default;
};

// Coordinates may come from documents, where the layout saturates them at
// the ends of the int range: sums and differences of coordinates and sizes
// are taken in 64 bits and brought back into that range.
constexpr int SaturateInt(int64_t v) {
    return v < INT_MIN ? INT_MIN : (v > INT_MAX ? INT_MAX : static_cast<int>(v));
}

// Right and bottom are exclusive.
struct TRect {
    int Left = 0, Top = 0, Right = 0, Bottom = 0;
    constexpr TRect() = default;
    constexpr TRect(int l, int t, int r, int b) : Left(l), Top(t), Right(r), Bottom(b) {}
    // Saturated: a rectangle spanning more than the int range answers INT_MAX.
    constexpr int Width() const { return SaturateInt(int64_t{Right} - Left); }
    constexpr int Height() const { return SaturateInt(int64_t{Bottom} - Top); }
    constexpr bool IsEmpty() const { return Right <= Left || Bottom <= Top; }
    constexpr bool Contains(TPoint p) const { return p.X >= Left && p.X < Right && p.Y >= Top && p.Y < Bottom; }
    bool operator==(const TRect&) const = default;
};
constexpr TRect Rect(int l, int t, int r, int b) { return TRect(l, t, r, b); }
// The rectangle of size w x h at (l, t); right and bottom saturate.
constexpr TRect Bounds(int l, int t, int w, int h) {
    return TRect(l, t, SaturateInt(int64_t{l} + w), SaturateInt(int64_t{t} + h));
}
constexpr TPoint Point(int x, int y) { return TPoint(x, y); }
// The common part; an all-zero rectangle when they do not meet.
TRect IntersectRect(const TRect& a, const TRect& b);
TRect UnionRect(const TRect& a, const TRect& b);
// Both saturate.
void OffsetRect(TRect& r, int dx, int dy);
void InflateRect(TRect& r, int dx, int dy);

// ---------------------------------------------------------------------------
// Fonts, brushes, pens. The canvas reads them at every operation; changing a
// field takes effect with the next drawing call.

enum TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

class TFontStyles {
public:
    constexpr TFontStyles() = default;
    constexpr TFontStyles(TFontStyle s) : bits_(s) {}
    constexpr bool Contains(TFontStyle s) const { return (bits_ & s) != 0; }
    constexpr TFontStyles& Include(TFontStyle s) { bits_ |= s; return *this; }
    constexpr TFontStyles& Exclude(TFontStyle s) { bits_ &= ~static_cast<unsigned>(s); return *this; }
    constexpr bool Empty() const { return bits_ == 0; }
    constexpr unsigned Bits() const { return bits_; }
    static constexpr TFontStyles FromBits(unsigned b) { TFontStyles s; s.bits_ = b & 15u; return s; }
    constexpr TFontStyles operator|(TFontStyles o) const { return FromBits(bits_ | o.bits_); }
    constexpr TFontStyles operator&(TFontStyles o) const { return FromBits(bits_ & o.bits_); }
    constexpr bool operator==(const TFontStyles&) const = default;

private:
    unsigned bits_ = 0;
};
constexpr TFontStyles operator|(TFontStyle a, TFontStyle b) { return TFontStyles(a) | TFontStyles(b); }

enum class TFontPitch { fpDefault, fpVariable, fpFixed };

constexpr int DEFAULT_CHARSET = 1;
constexpr int ANSI_CHARSET = 0;
constexpr int SYMBOL_CHARSET = 2;

// A font description. Height in pixels at PixelsPerInch: negative for the
// character (em) height, positive for the cell height (ascent + descent).
// Size in points is derived from Height and the other way round.
class TFont {
public:
    std::string Name = "Arial";  // UTF-8
    TColor Color = clWindowText;
    TFontStyles Style;
    int Charset = DEFAULT_CHARSET;
    TFontPitch Pitch = TFontPitch::fpDefault;

    int Height() const { return height_; }
    void SetHeight(int h) { height_ = h; }
    int Size() const;
    void SetSize(int points);
    int PixelsPerInch() const { return ppi_; }
    // Changes the resolution keeping the size in points (and the width in proportion).
    void SetPixelsPerInch(int ppi);
    // Horizontal scale as an average character width in pixels: 0 (the
    // default) draws the font at its natural width; otherwise the glyphs are
    // stretched or narrowed so that the average width (tmAveCharWidth) comes
    // to this value. It stays set until changed, whatever else changes.
    int Width() const { return width_; }
    void SetWidth(int w) { width_ = w < 0 ? 0 : w; }
    // Copies every attribute; when the resolutions differ the size in points is kept.
    void Assign(const TFont& source);
    bool operator==(const TFont&) const = default;

private:
    int height_ = -11;  // 8 points at 96 dpi
    int width_ = 0;
    int ppi_ = kScreenPixelsPerInch;
};

// The code page in which a font's charset reads 8-bit text: 1252 for
// ANSI_CHARSET, DEFAULT_CHARSET, SYMBOL_CHARSET and charsets without a page of
// their own; 1250-1258, 874, 932, 936, 949, 950 and 1361 for the others.
unsigned CharsetCodePage(int charset);

enum class TBrushStyle { bsSolid, bsClear };

struct TBrush {
    TColor Color = clWhite;
    TBrushStyle Style = TBrushStyle::bsSolid;
    bool operator==(const TBrush&) const = default;
};

enum class TPenStyle { psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame };
// How pen and brush pixels combine with the destination.
enum class TPenMode { pmCopy, pmNot, pmXor, pmNotXor, pmBlack, pmWhite, pmNop };

struct TPen {
    TColor Color = clBlack;
    int Width = 1;
    TPenStyle Style = TPenStyle::psSolid;
    TPenMode Mode = TPenMode::pmCopy;
    bool operator==(const TPen&) const = default;
};

// Text metrics of the realised font, in device pixels.
struct TTextMetric {
    int tmHeight = 0;           // ascent + descent
    int tmAscent = 0;
    int tmDescent = 0;
    int tmInternalLeading = 0;  // cell height minus em height
    int tmExternalLeading = 0;
    int tmAveCharWidth = 0;
    int tmMaxCharWidth = 0;
    int tmWeight = 400;
    bool tmItalic = false;
    bool tmUnderlined = false;
    bool tmStruckOut = false;
    int tmCharSet = DEFAULT_CHARSET;
};

// Sizes of the realised font taken from its outline tables, in device pixels.
struct TOutlineTextMetric {
    TTextMetric tm;
    int emSquare = 0;            // design units per em
    int emHeight = 0;            // pixels per em
    TSize subscriptSize;         // size of subscript characters
    TPoint subscriptOffset;      // offset of subscripts, Y positive downwards from the baseline
    TSize superscriptSize;       // size of superscript characters
    TPoint superscriptOffset;    // offset of superscripts, Y positive upwards from the baseline
};

// Text alignment flags of a canvas. Text is always placed by its top-left
// corner; only the reading order is chosen.
constexpr unsigned TA_LEFT = 0;
constexpr unsigned TA_RTLREADING = 256;  // right-to-left reading order (bidirectional text starts at the right)

// What a character placement is asked to do (the values of the classic
// flags). Only GCP_REORDER changes the result here: the others are accepted,
// and every character keeps one glyph of its own.
constexpr unsigned GCP_REORDER = 0x0002;     // visual order for bidirectional text
constexpr unsigned GCP_GLYPHSHAPE = 0x0010;
constexpr unsigned GCP_LIGATE = 0x0020;
constexpr unsigned GCP_DIACRITIC = 0x0100;

// Classes of placed characters.
constexpr uint8_t GCPCLASS_LATIN = 1;        // letters, digits and marks running left to right
constexpr uint8_t GCPCLASS_RTL = 2;          // anything shown right to left (Hebrew, Arabic, neutrals among them)
constexpr uint8_t GCPCLASS_NEUTRAL = 3;      // other characters running left to right

// A placed text: its glyphs in visual order (left to right) with whole-pixel
// advances, and for every character of the source (UTF-16 unit, or byte of
// 8-bit text) its visual place, class and caret x.
struct TCharacterPlacement {
    std::vector<uint32_t> glyphs;    // glyph indices of the realised font, visual order
    std::vector<int> advances;       // advance of each glyph, without the character extra
                                     // (drawing adds it, as GlyphsOut does)
    std::vector<int> glyphChars;     // for each glyph, the source index of its first character
    std::vector<int> order;          // for each character, the index of its glyph
    std::vector<uint8_t> classes;    // for each character, GCPCLASS_*
    std::vector<int> caretPos;       // for each character, the x of its leading edge as drawn
    int width = 0;                   // drawn width: the advances plus the extra for each glyph
    int height = 0;                  // cell height of the font
};

class TGraphic;
class TBitmap;
struct TCanvasImpl;

// A drawing surface: a bitmap's image, or (from inside the platform layer) a
// widget's or a printer's painter. Coordinates are device pixels.
class TCanvas {
public:
    TCanvas();  // not attached to any device: drawing does nothing, text measures on the screen
    ~TCanvas();
    TCanvas(const TCanvas&) = delete;
    TCanvas& operator=(const TCanvas&) = delete;

    TFont& Font();
    TBrush& Brush();
    TPen& Pen();
    const TFont& Font() const;
    const TBrush& Brush() const;
    const TPen& Pen() const;
    TPoint PenPos() const;
    void SetPenPos(TPoint p);
    // Resolution used for font sizes in points (96 except on printers).
    int PixelsPerInch() const;

    // Pixels: a colour, or clNone outside the surface or when it cannot be read.
    TColor Pixels(int x, int y);
    void SetPixel(int x, int y, TColor color);

    void MoveTo(int x, int y);
    // Draws from the pen position to (x, y), leaving out (x, y).
    void LineTo(int x, int y);
    // Outline with the pen, inside with the brush; covers left..right-1, top..bottom-1.
    void Rectangle(int l, int t, int r, int b);
    void Rectangle(const TRect& r) { Rectangle(r.Left, r.Top, r.Right, r.Bottom); }
    void Ellipse(int l, int t, int r, int b);
    void Ellipse(const TRect& r) { Ellipse(r.Left, r.Top, r.Right, r.Bottom); }
    void Polygon(const std::vector<TPoint>& points);
    void Polyline(const std::vector<TPoint>& points);
    // Fills left..right-1, top..bottom-1 with the brush (pen and pen mode play no part).
    void FillRect(const TRect& r);
    // Fills each rectangle as FillRect does, in one drawing call: the same
    // pixels, at the cost of one fill on devices that record their drawing
    // (a PDF printer writes one path instead of a fill per rectangle).
    void FillRects(const std::vector<TRect>& rects);
    // A one-pixel frame in the brush colour on the rectangle's outermost pixels.
    void FrameRect(const TRect& r);
    // Inverts every other pixel (those whose x + y is even) of the one-pixel
    // frame on the rectangle's outermost pixels, whatever the pen and brush:
    // drawing it twice restores the surface.
    void DrawFocusRect(const TRect& r);

    // Text settings of the canvas, kept until changed (as the font is).
    // Alignment: TA_LEFT or TA_RTLREADING; the setters answer the old value.
    unsigned TextAlign() const;
    unsigned SetTextAlign(unsigned flags);
    // Character extra: pixels added after every character by drawing and
    // measuring (extents, positions, fit counts and placements), negative
    // values narrowing the text. Answers the old value.
    int TextCharacterExtra() const;
    int SetTextCharacterExtra(int extra);
    // Takes the alignment and character extra of another canvas (a
    // reference canvas that measures for a printing one).
    void TakeTextSettings(const TCanvas& source);

    // Text with its top-left corner at (x, y), the brush as background unless
    // the brush is clear. Moves the pen position to the end of the text.
    void TextOut(int x, int y, std::string_view utf8);
    void TextOut(int x, int y, std::u16string_view text);
    // 8-bit text in the code page of the font's charset (CharsetCodePage).
    void TextOutAnsi(int x, int y, std::string_view bytes);
    // Like TextOut, clipped to r; an opaque brush fills the whole of r first.
    void TextRect(const TRect& r, int x, int y, std::string_view utf8);
    void TextRect(const TRect& r, int x, int y, std::u16string_view text);
    // Text drawn with explicit advances, one per UTF-16 unit or byte (as the
    // differences of CharPositions give them): a character's cell is as wide
    // as the advances of its units (both units of a pair, both bytes of a
    // double-byte character) plus the character extra; missing advances
    // count 0. Cells are laid out in visual order. clip, when
    // given, clips the text and (with an opaque brush) is filled first;
    // otherwise the brush fills the cell. The pen position moves to the end.
    void TextOutWithAdvances(int x, int y, std::u16string_view text, const std::vector<int>& advances,
                             const TRect* clip = nullptr);
    void TextOutWithAdvancesAnsi(int x, int y, std::string_view bytes, const std::vector<int>& advances,
                                 const TRect* clip = nullptr);
    // Glyphs of the realised font (as CharacterPlacement gives them), left to
    // right, each followed by its advance plus the character extra.
    void GlyphsOut(int x, int y, const std::vector<uint32_t>& glyphs, const std::vector<int>& advances,
                   const TRect* clip = nullptr);

    // Measuring. Widths are sums of whole-pixel advances, one per character,
    // the character extra included.
    TSize TextExtent(std::string_view utf8);
    TSize TextExtent(std::u16string_view text);
    TSize TextExtentAnsi(std::string_view bytes);
    int TextWidth(std::string_view utf8) { return TextExtent(utf8).cx; }
    int TextWidth(std::u16string_view text) { return TextExtent(text).cx; }
    int TextHeight(std::string_view utf8) { return TextExtent(utf8).cy; }
    int TextHeight(std::u16string_view text) { return TextExtent(text).cy; }
    TTextMetric GetTextMetrics();
    // Sub- and superscript sizes from the font's tables; false (and otm
    // untouched) when the realised font has no such tables.
    bool GetOutlineTextMetrics(TOutlineTextMetric& otm);
    // Partial extents (caret positions): element i is the width of the first
    // i+1 characters (UTF-16 units; both units of a surrogate pair get the
    // pair's end).
    std::vector<int> CharPositions(std::u16string_view text);
    // The same into positions (its capacity reused: no allocation once it
    // is large enough).
    void CharPositions(std::u16string_view text, std::vector<int>& positions);
    // The same for 8-bit text in the charset's code page, one position per
    // byte (both bytes of a double-byte character get its end).
    std::vector<int> CharPositionsAnsi(std::string_view bytes);
    // How many leading characters (units, bytes) fit in maxWidth pixels.
    int TextFitCount(std::u16string_view text, int maxWidth);
    int TextFitCountAnsi(std::string_view bytes, int maxWidth);
    // Places the text for drawing by glyph index: flags GCP_*. Without
    // GCP_REORDER (or for text without right-to-left characters and without
    // TA_RTLREADING) the visual order is the logical one. Every character
    // gets one glyph, the font's own for it (0 when the font lacks it; no
    // ligatures or contextual forms are made), and the advance that
    // CharPositions gives it less the character extra, so that placed and
    // measured widths agree once the extra is added back.
    TCharacterPlacement CharacterPlacement(std::u16string_view text, unsigned flags);
    TCharacterPlacement CharacterPlacementAnsi(std::string_view bytes, unsigned flags);

    // Draws a graphic at its own size, or stretched into r.
    void Draw(int x, int y, const TGraphic& graphic);
    void StretchDraw(const TRect& r, const TGraphic& graphic);
    // Copies part of another canvas's bitmap (only bitmap canvases can be a source).
    void CopyRect(const TRect& dest, TCanvas& source, const TRect& src);
    // Fills dest with copies of the graphic laid edge to edge in one call:
    // the grid of copies runs through origin (a copy's top-left corner lies
    // there, or would if the grid went on), each copy tile.cx x tile.cy
    // pixels (the graphic's own size when the tile is empty; a scaled side
    // is at least one pixel). A transparent bitmap lets what lies below
    // show. Nothing is drawn for an empty graphic.
    void TiledDraw(const TRect& dest, const TGraphic& graphic, TPoint origin, TSize tile = TSize());

    // How many drawing calls of each kind the canvas has made: tiled fills,
    // and copies of graphics (Draw, StretchDraw, CopyRect).
    struct TDrawCounts {
        int64_t TiledFills = 0;
        int64_t GraphicCopies = 0;
        // FillRect and FillRects calls that filled something.
        int64_t RectFills = 0;
    };
    const TDrawCounts& DrawCounts() const;

    // Clipping: drawing stays inside the clip rectangle.
    void SetClipRect(const TRect& r);
    void ResetClip();
    bool HasClip() const;
    // The clip rectangle, or the whole surface when there is none.
    TRect ClipRect() const;
    // What drawing can change: the surface (a printed page with its
    // margins) within the clip; empty when the canvas has no surface. Every
    // drawing call cuts its work down to this, and painting that steps
    // along a length (patterns, leaders, waves) can do the same.
    TRect VisibleRect() const;

    TCanvasImpl& Impl() { return *impl_; }

private:
    friend class TBitmap;
    std::unique_ptr<TCanvasImpl> impl_;
};

// ---------------------------------------------------------------------------
// Graphics.

class TGraphic {
public:
    virtual ~TGraphic() = default;
    virtual std::string ClassName() const = 0;
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    virtual bool Empty() const { return Width() <= 0 || Height() <= 0; }
    // Reads the graphic from the stream's position; raises EInvalidGraphic on bad data.
    virtual void LoadFromStream(TStream& stream) = 0;
    virtual void SaveToStream(TStream& stream) const = 0;
    void LoadFromFile(const std::string& path);
    // Rewrites the file as a whole (temporary file and rename); raises EFCreateError.
    void SaveToFile(const std::string& path) const;
    // Draws the graphic stretched into r.
    virtual void Draw(TCanvas& canvas, const TRect& r) const = 0;
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

    bool Transparent = false;
};

enum class TPixelFormat { pf24bit, pf32bit, pf8bit };

// A bitmap in memory. pf24bit keeps opaque colours; pf32bit keeps a fourth
// byte per pixel (alpha) as it is; pf8bit keeps one byte per pixel, an index
// into a table of at most 256 opaque colours (a quarter of the memory of the
// others). New pixels are white (in pf8bit the table's first white entry, or
// entry 0 when it has none). A pf8bit bitmap is turned into pf24bit, same
// colours, when it is to be drawn on (Canvas) or written as 32-bit pixels
// (ScanLine); everything else (Draw, saving, copying) keeps it at 8 bits.
class TBitmap : public TGraphic {
public:
    TBitmap();
    TBitmap(int width, int height, TPixelFormat format = TPixelFormat::pf24bit);
    TBitmap(const TBitmap& other);
    TBitmap& operator=(const TBitmap& other);
    ~TBitmap() override;

    std::string ClassName() const override { return "TBitmap"; }
    int Width() const override;
    int Height() const override;
    void SetSize(int width, int height);
    void SetWidth(int w) { SetSize(w, Height()); }
    void SetHeight(int h) { SetSize(Width(), h); }
    TPixelFormat PixelFormat() const;
    void SetPixelFormat(TPixelFormat format);
    // The canvas over the bitmap, created on first use.
    TCanvas& Canvas();

    // BMP: reads BI_RGB 1/4/8/16/24/32 bits (bottom-up or top-down),
    // BI_BITFIELDS 16/32 and RLE4/RLE8; writes BI_RGB 24 bits (pf24bit) or 32
    // bits (pf32bit), bottom-up, the same bytes for the same pixels.
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void Draw(TCanvas& canvas, const TRect& r) const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TBitmap>(*this); }

    // Direct pixel access for codecs outside the platform: row y (0 at the
    // top) as Width() 32-bit values 0xAARRGGBB in the machine's byte order.
    // In pf24bit the alpha byte is 0xFF and must stay so. The pointer is
    // valid until the bitmap is resized, reformatted, assigned or painted on.
    // A pf8bit bitmap becomes pf24bit first; the const form raises
    // EInvalidGraphicOperation for it (read it with ScanLine8 and ColorTable).
    uint32_t* ScanLine(int y);
    const uint32_t* ScanLine(int y) const;
    // pf8bit only (EInvalidGraphicOperation otherwise): row y as Width()
    // indices into the colour table, valid as long as a ScanLine pointer.
    uint8_t* ScanLine8(int y);
    const uint8_t* ScanLine8(int y) const;
    // The colours of a pf8bit bitmap as 0xFFRRGGBB (empty in other formats).
    // Setting it (1 to 256 entries, alpha made 0xFF) recolours the pixels in
    // place; indices past the table show black. Raises
    // EInvalidGraphicOperation for other formats or another count.
    std::vector<uint32_t> ColorTable() const;
    void SetColorTable(const std::vector<uint32_t>& colors);

    // The colour treated as transparent when Transparent is set: the
    // bottom-left pixel unless one is given.
    TColor TransparentColor() const;
    void SetTransparentColor(TColor c) { transparentColor_ = c; }

    struct Impl;
    Impl& GetImpl() const { return *impl_; }

private:
    std::unique_ptr<Impl> impl_;
    TColor transparentColor_ = clDefault;
};

// An icon: keeps the file's bytes and shows the first image.
class TIcon : public TGraphic {
public:
    TIcon();
    TIcon(const TIcon& other);
    ~TIcon() override;
    std::string ClassName() const override { return "TIcon"; }
    int Width() const override;
    int Height() const override;
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void Draw(TCanvas& canvas, const TRect& r) const override;
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TIcon>(*this); }
    // The first image of the icon as a bitmap (pf32bit).
    const TBitmap& Image() const { return *image_; }

private:
    std::vector<uint8_t> bytes_;
    std::unique_ptr<TBitmap> image_;
};

// A Windows metafile (WMF with a placeable header, or EMF): the bytes are kept
// as they are; the size comes from the header. Drawing shows nothing.
class TMetafile : public TGraphic {
public:
    std::string ClassName() const override { return "TMetafile"; }
    int Width() const override { return width_; }
    int Height() const override { return height_; }
    bool Enhanced() const { return enhanced_; }
    void LoadFromStream(TStream& stream) override;
    void SaveToStream(TStream& stream) const override;
    void Draw(TCanvas&, const TRect&) const override {}
    std::unique_ptr<TGraphic> Clone() const override { return std::make_unique<TMetafile>(*this); }
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int width_ = 0, height_ = 0;
    bool enhanced_ = false;
};

// Appends the 22-byte header that makes a Windows metafile placeable: the
// bounding box (0, 0)-(right, bottom) in units of which unitsPerInch make an
// inch, and the header's checksum. Values are clamped to 0..32767.
void AppendPlaceableMetafileHeader(std::vector<uint8_t>& out, int right, int bottom, int unitsPerInch);

// ---------------------------------------------------------------------------
// Pictures and the registry of graphic classes.

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

// Holds one graphic (owned) and loads files by extension through the registry.
class TPicture {
public:
    TPicture() = default;
    TPicture(const TPicture& other) { Assign(other); }
    TPicture& operator=(const TPicture& other) { Assign(other); return *this; }

    TGraphic* Graphic() const { return graphic_.get(); }
    void SetGraphic(std::unique_ptr<TGraphic> g) { graphic_ = std::move(g); }
    // The graphic as a bitmap; an empty bitmap takes the place of any other graphic.
    TBitmap& Bitmap();
    void Assign(const TPicture& other);
    void Clear() { graphic_.reset(); }
    int Width() const { return graphic_ ? graphic_->Width() : 0; }
    int Height() const { return graphic_ ? graphic_->Height() : 0; }

    // Raises EInvalidGraphic for an unknown extension or bad data; the picture
    // keeps its old graphic on failure.
    void LoadFromFile(const std::string& path);
    // Raises EInvalidGraphicOperation when empty.
    void SaveToFile(const std::string& path) const;
    // Reads a graphic of the named class from the stream.
    void LoadFromStream(const std::string& className, TStream& stream);

    // Registry. Extensions without the dot, compared without regard to case.
    static void RegisterFileFormat(const std::string& ext, const std::string& description,
                                   const std::string& className, TGraphicFactory factory);
    static void RegisterClass(const std::string& className, TGraphicFactory factory);
    static void UnregisterFileFormat(const std::string& ext);
    // A new graphic of the class; nullptr when unknown.
    static std::unique_ptr<TGraphic> CreateGraphic(const std::string& className);
    static std::unique_ptr<TGraphic> CreateGraphicForExtension(const std::string& ext);
    // The class registered for an extension ("" when none), and the first extension of a class.
    static std::string ClassNameForExtension(const std::string& ext);
    static std::string ExtensionForClass(const std::string& className);
    // "Description (*.ext)|*.ext|..." for open dialogs, every format with an
    // "All" entry first.
    static std::string GraphicFilter();

private:
    std::unique_ptr<TGraphic> graphic_;
};

}  // namespace platform
