// Text on the canvas: one service cuts a text into characters and gives each
// a whole-pixel advance (the font's hinted advance, kept in the realised
// font's table, plus the character extra); extents, positions, fit counts,
// placements and every way of drawing are built on it, so that what is
// measured is what is drawn.
#include <QChar>
#include <QGlyphRun>
#include <QList>
#include <QPointF>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <numeric>
#include <optional>

#include "platform/gfx/CanvasImpl.h"
#include "platform/gfx/QtBridge.h"
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePages.h"

namespace platform {

int AverageCharWidth(const QFontMetrics& fm) {
    static const int kWeights[26] = {64, 14, 27, 35, 100, 20, 14, 42, 63, 3, 6, 35, 20,
                                     56, 56, 17, 4, 49, 56, 71, 31, 10, 18, 3, 18, 2};
    int sum = 166 * fm.horizontalAdvance(QLatin1Char(' '));
    for (int i = 0; i < 26; ++i) sum += kWeights[i] * fm.horizontalAdvance(QLatin1Char(static_cast<char>('a' + i)));
    return (sum + 500) / 1000;
}

unsigned CharsetCodePage(int charset) {
    switch (charset) {
        case 77: return kMacCodePage;
        case 128: return 932;
        case 129: return 949;
        case 130: return 1361;
        case 134: return 936;
        case 136: return 950;
        case 161: return 1253;
        case 162: return 1254;
        case 163: return 1258;
        case 177: return 1255;
        case 178: return 1256;
        case 186: return 1257;
        case 204: return 1251;
        case 222: return 874;
        case 238: return 1250;
        case 255: return kOemCodePage;
        default: return 1252;
    }
}

namespace {

// A text cut into characters. Each character covers one or two UTF-16 units
// of s and one or more units of the source (UTF-16 units or bytes).
struct TCharRun {
    struct Char {
        int unit = 0, units = 1;  // in s
        int src = 0, srcLen = 1;  // in the source
    };
    QString s;
    std::vector<Char> chars;
    int srcSize = 0;
};

void CutUnits(TCharRun& r) {
    const qsizetype n = r.s.size();
    r.chars.reserve(static_cast<size_t>(n));
    for (qsizetype i = 0; i < n; ++i) {
        TCharRun::Char c;
        c.unit = c.src = static_cast<int>(i);
        if (r.s[i].isHighSurrogate() && i + 1 < n && r.s[i + 1].isLowSurrogate()) {
            c.units = c.srcLen = 2;
            ++i;
        }
        r.chars.push_back(c);
    }
    r.srcSize = static_cast<int>(n);
}

TCharRun FromUtf16(std::u16string_view text) {
    TCharRun r;
    r.s = QString(reinterpret_cast<const QChar*>(text.data()), static_cast<qsizetype>(text.size()));
    CutUnits(r);
    return r;
}

TCharRun FromUtf8(std::string_view utf8) {
    TCharRun r;
    r.s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    CutUnits(r);
    return r;
}

std::u16string Decode(unsigned codePage, std::string_view bytes) {
    if (auto wide = MultiByteToWideChar(codePage, MB_PRECOMPOSED, bytes)) return std::move(*wide);
    return Cp1252ToUtf16(bytes);
}

// 8-bit text in the code page of the charset; a double-byte character is
// one character over two bytes.
TCharRun FromAnsi(std::string_view bytes, int charset) {
    TCharRun r;
    r.srcSize = static_cast<int>(bytes.size());
    unsigned codePage = CharsetCodePage(charset);
    if (!IsValidCodePage(codePage)) codePage = 1252;
    const std::u16string whole = Decode(codePage, bytes);
    if (whole.size() == bytes.size()) {
        r.s = QString(reinterpret_cast<const QChar*>(whole.data()), static_cast<qsizetype>(whole.size()));
        r.chars.resize(whole.size());
        for (size_t i = 0; i < whole.size(); ++i) r.chars[i] = {static_cast<int>(i), 1, static_cast<int>(i), 1};
        return r;
    }
    size_t i = 0;
    while (i < bytes.size()) {
        std::u16string one = Decode(codePage, bytes.substr(i, 1));
        size_t len = 1;
        if ((one.empty() || one == u"\uFFFD") && i + 1 < bytes.size()) {
            const std::u16string two = Decode(codePage, bytes.substr(i, 2));
            if (two.size() == 1 && two[0] != 0xFFFD) {
                one = two;
                len = 2;
            }
        }
        if (one.empty()) one.push_back(u'?');
        TCharRun::Char c;
        c.unit = static_cast<int>(r.s.size());
        c.units = static_cast<int>(one.size());
        c.src = static_cast<int>(i);
        c.srcLen = static_cast<int>(len);
        r.s.append(QString(reinterpret_cast<const QChar*>(one.data()), static_cast<qsizetype>(one.size())));
        r.chars.push_back(c);
        i += len;
    }
    return r;
}

// Extras and explicit advances may come from documents: each is kept within
// kMaxAdvance and every sum saturates, so that no pixel arithmetic overflows.
constexpr int kMaxAdvance = 1 << 20;

int Bounded(int v) { return std::clamp(v, -kMaxAdvance, kMaxAdvance); }

int Add(int a, int b) {
    return static_cast<int>(std::clamp<int64_t>(int64_t{a} + b, INT_MIN, INT_MAX));
}

bool IsHigh(char16_t u) { return u >= 0xD800 && u <= 0xDBFF; }
bool IsLow(char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; }

// Whole-pixel advance of one character of r, from the font's table; a
// character of units that are not one surrogate pair (8-bit text decoded to
// several units) is measured as a whole.
int CharAdvance(TRealisedFont& font, const TCharRun& r, const TCharRun::Char& c) {
    const char16_t* s = reinterpret_cast<const char16_t*>(r.s.constData()) + c.unit;
    if (c.units == 1) return font.Advance(s[0]);
    if (c.units == 2 && IsHigh(s[0]) && IsLow(s[1])) return font.PairAdvance(s[0], s[1]);
    return font.Metrics().horizontalAdvance(r.s.mid(c.unit, c.units));
}

// Whole-pixel advance of every character, the character extra included.
std::vector<int> Advances(TRealisedFont& font, const TCharRun& r, int extra) {
    std::vector<int> adv(r.chars.size());
    for (size_t i = 0; i < r.chars.size(); ++i) adv[i] = Bounded(CharAdvance(font, r, r.chars[i])) + Bounded(extra);
    return adv;
}

// Below this many characters no partial sum of advances bounded as above can
// leave the int range, so that the sum needs no saturation on the way.
constexpr size_t kUnsaturatedChars = INT_MAX / (2 * kMaxAdvance);

// The sum of the advances of UTF-16 text cut as CutUnits cuts it, without
// building the run.
template <bool Saturate>
int SumAdvancesOf(TRealisedFont& font, const char16_t* s, size_t n, int extra) {
    const int e = Bounded(extra);
    int total = 0;
    for (size_t i = 0; i < n; ++i) {
        int w;
        if (IsHigh(s[i]) && i + 1 < n && IsLow(s[i + 1])) {
            w = font.PairAdvance(s[i], s[i + 1]);
            ++i;
        } else {
            w = font.Advance(s[i]);
        }
        if constexpr (Saturate)
            total = Add(total, Bounded(w) + e);
        else
            total += Bounded(w) + e;
    }
    return total;
}

int SumAdvances(TRealisedFont& font, const char16_t* s, size_t n, int extra) {
    return n < kUnsaturatedChars ? SumAdvancesOf<false>(font, s, n, extra) : SumAdvancesOf<true>(font, s, n, extra);
}

int Sum(const std::vector<int>& v) {
    int total = 0;
    for (int a : v) total = Add(total, a);
    return total;
}

// The end of every source unit: all units of a character share its end.
std::vector<int> SourcePositions(const TCharRun& r, const std::vector<int>& adv) {
    std::vector<int> pos(static_cast<size_t>(r.srcSize));
    int x = 0;
    for (size_t i = 0; i < r.chars.size(); ++i) {
        x = Add(x, adv[i]);
        const TCharRun::Char& c = r.chars[i];
        for (int k = c.src; k < c.src + c.srcLen && k < r.srcSize; ++k) pos[static_cast<size_t>(k)] = x;
    }
    return pos;
}

int FitCount(const std::vector<int>& pos, int maxWidth) {
    int n = 0;
    while (n < static_cast<int>(pos.size()) && pos[static_cast<size_t>(n)] <= maxWidth) ++n;
    return n;
}

bool HasRightToLeft(const QString& s) {
    for (QChar ch : s) {
        switch (ch.direction()) {
            case QChar::DirR:
            case QChar::DirAL:
            case QChar::DirRLE:
            case QChar::DirRLO:
            case QChar::DirRLI:
                return true;
            default:
                break;
        }
    }
    return false;
}

// The characters in visual order (left to right) and which of them run right
// to left, by the bidirectional algorithm with the given paragraph direction.
struct TVisualOrder {
    std::vector<int> chars;
    std::vector<bool> rtl;
};

TVisualOrder VisualOrder(const QFont& font, const TCharRun& r, bool rtlReading) {
    TVisualOrder v;
    const size_t n = r.chars.size();
    v.chars.resize(n);
    std::iota(v.chars.begin(), v.chars.end(), 0);
    v.rtl.assign(n, false);
    if (n == 0 || (!rtlReading && !HasRightToLeft(r.s))) return v;

    QTextLayout layout(r.s, font);
    QTextOption option;
    option.setTextDirection(rtlReading ? Qt::RightToLeft : Qt::LeftToRight);
    option.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return v;
    }
    line.setLineWidth(1e7);
    layout.endLayout();

    // The x of each character's glyphs; a character without a glyph of its
    // own (a joiner, a mark shaped into its base) stays beside the one before.
    std::vector<double> key(n, 0.0);
    double last = rtlReading ? 1e9 : -1e9;
    bool lastRtl = rtlReading;
    for (size_t i = 0; i < n; ++i) {
        const QList<QGlyphRun> runs = layout.glyphRuns(r.chars[i].unit, r.chars[i].units);
        bool found = false;
        double x = 0;
        for (const QGlyphRun& run : runs) {
            for (const QPointF& p : run.positions()) {
                if (!found || p.x() < x) x = p.x();
                found = true;
            }
            if (found) {
                v.rtl[i] = run.isRightToLeft();
                break;
            }
        }
        if (!found) {
            x = last + (lastRtl ? -1e-3 : 1e-3);
            v.rtl[i] = lastRtl;
        }
        key[i] = x;
        last = x;
        lastRtl = v.rtl[i];
    }
    std::stable_sort(v.chars.begin(), v.chars.end(),
                     [&](int a, int b) { return key[static_cast<size_t>(a)] < key[static_cast<size_t>(b)]; });
    return v;
}

uint8_t CharClass(const QString& s, const TCharRun::Char& c, bool rtl) {
    if (rtl) return GCPCLASS_RTL;
    const char32_t cp = c.units == 2 ? QChar::surrogateToUcs4(s[c.unit], s[c.unit + 1]) : s[c.unit].unicode();
    if (QChar::isLetterOrNumber(cp) || QChar::isMark(cp)) return GCPCLASS_LATIN;
    return GCPCLASS_NEUTRAL;
}

// Where text can show: the visible area (within the clip rectangle it is
// drawn in, when there is one), and how far glyphs may reach out of their
// cells (overhangs, marks, lines).
struct TTextView {
    TRect area;
    int64_t slack = 0;
    // Whether a cell of the given width at (x, y), one line high, can show.
    bool Shows(int64_t x, int64_t y, int64_t width, int64_t height) const {
        return TBox{x, y, x + std::max<int64_t>(width, 0), y + height}.Grown(slack).Meets(area);
    }
};

// Text placed further than this from the origin is drawn character by
// character: the painter lays a whole text out in coordinates of a narrower
// range.
constexpr int64_t kPlainTextReach = int64_t{1} << 24;

// Sets up the painter for text of the given width at (x, y): clip, background,
// colour. Returns false when there is nothing to paint on, or when the text
// lies out of sight (the background of a clip rectangle is filled all the
// same); the painter is then as it was.
bool BeginText(TCanvasImpl& impl, QPainter* p, int x, int y, int width, const TRect* clipTo, TTextView& view) {
    if (p == nullptr) return false;
    const QFontMetrics& fm = impl.Metrics();
    view.area = impl.Visible();
    if (clipTo != nullptr) view.area = IntersectRect(view.area, *clipTo);
    if (view.area.IsEmpty()) return false;
    view.slack = int64_t{fm.height()} + fm.maxWidth();
    const bool opaque = impl.brush.Style == TBrushStyle::bsSolid;
    const QColor bg = ToQColor(impl.brush.Color);
    if (!view.Shows(x, y, width, fm.height())) {
        if (opaque && clipTo != nullptr) {
            p->save();
            p->setCompositionMode(QPainter::CompositionMode_SourceOver);
            FillVisible(*p, view.area, TBox::Of(view.area), bg);
            p->restore();
        }
        return false;
    }
    p->save();
    if (clipTo != nullptr) {
        // The clip rectangle within the visible area clips as the whole of it would.
        const QRect r = VisiblePart(TBox::Of(view.area), view.area);
        if (impl.hasClip || p->hasClipping())
            p->setClipRect(r, Qt::IntersectClip);
        else
            p->setClipRect(r);
    }
    p->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (opaque) {
        if (clipTo != nullptr)
            FillVisible(*p, view.area, TBox::Of(view.area), bg);
        else if (width > 0)
            FillVisible(*p, view.area, TBox{x, y, int64_t{x} + width, int64_t{y} + fm.height()}, bg);
    }
    p->setPen(ToQColor(impl.font.Color));
    p->setBrush(Qt::NoBrush);
    return true;
}

// Underline and strike-out across a run drawn piece by piece.
void DrawLines(TCanvasImpl& impl, QPainter& p, const TTextView& view, int x, int baseline, int width) {
    if (width <= 0) return;
    const QFontMetrics& fm = impl.Metrics();
    const QColor c = ToQColor(impl.font.Color);
    const int thickness = std::max(1, fm.lineWidth());
    const int64_t l = x, r = int64_t{x} + width;
    if (impl.font.Style.Contains(fsUnderline)) {
        const int64_t t = int64_t{baseline} + fm.underlinePos();
        FillVisible(p, view.area, TBox{l, t, r, t + thickness}, c);
    }
    if (impl.font.Style.Contains(fsStrikeOut)) {
        const int64_t t = int64_t{baseline} - fm.strikeOutPos();
        FillVisible(p, view.area, TBox{l, t, r, t + thickness}, c);
    }
}

// The realised font without its lines (drawn by DrawLines instead).
QFont PlainFont(const QFont& f) {
    QFont plain(f);
    plain.setUnderline(false);
    plain.setStrikeOut(false);
    return plain;
}

// Draws the characters of r one cell each: char i's cell is widths[i] wide,
// the cells laid out in visual order from x.
void DrawCells(TCanvasImpl& impl, int x, int y, const TCharRun& r, const std::vector<int>& widths, const TRect* clipTo) {
    const int total = Sum(widths);
    impl.penPos = TPoint(Add(x, total), y);
    QPainter* p = impl.Painter();
    const QFont& f = impl.RealisedFont();
    const QFontMetrics& fm = impl.Metrics();
    TTextView view;
    if (!BeginText(impl, p, x, y, total, clipTo, view)) return;
    const TVisualOrder v = VisualOrder(f, r, (impl.textAlign & TA_RTLREADING) != 0);
    p->setFont(PlainFont(f));
    const int baseline = y + fm.ascent();
    int cx = x;
    for (int i : v.chars) {
        const int w = widths[static_cast<size_t>(i)];
        // Only the characters that can show are drawn.
        if (view.Shows(cx, y, w, fm.height())) {
            const TCharRun::Char& c = r.chars[static_cast<size_t>(i)];
            const QString piece = r.s.mid(c.unit, c.units);
            // A right-to-left character keeps to the right edge of a widened cell.
            const int natural = fm.horizontalAdvance(piece);
            const int at = v.rtl[static_cast<size_t>(i)] ? Add(cx, std::max(0, w - natural)) : cx;
            p->drawText(QPoint(at, baseline), piece);
        }
        cx = Add(cx, w);
    }
    DrawLines(impl, *p, view, x, baseline, total);
    p->restore();
}

// Where the glyphs of a text drawn plainly from x on the baseline, left to
// right, can lie: the characters' own ink around pen positions from x to
// the end of the advances, with room for the shaper's kerning and
// rounding. Nothing for text the shaper may reorder, combine or move by
// other rules than the advances (control characters such as a tab, any
// unit from the combining marks on), nor for a face the engine makes up.
std::optional<TBox> PlainInk(TRealisedFont& font, int x, int baseline, const TCharRun& r, int width) {
    if (!font.FaceAsAsked()) return std::nullopt;
    const char16_t* s = reinterpret_cast<const char16_t*>(r.s.constData());
    const size_t n = static_cast<size_t>(r.s.size());
    int64_t left = 0, top = 0, bottom = 0, over = 0;
    for (size_t i = 0; i < n; ++i) {
        if (s[i] >= TRealisedFont::kInkUnits || s[i] < 0x20 || (s[i] >= 0x7F && s[i] < 0xA0)) return std::nullopt;
        const TRealisedFont::TInk& ink = font.Ink(s[i]);
        left = std::min<int64_t>(left, ink.left);
        top = std::min<int64_t>(top, ink.top);
        bottom = std::max<int64_t>(bottom, ink.bottom);
        over = std::max<int64_t>(over, int64_t{ink.right} - font.Advance(s[i]));
    }
    constexpr int64_t kEdge = 2;
    const int64_t drift = static_cast<int64_t>(n) * (1 + font.Height() / 32);
    return TBox{x + left - kEdge, baseline + top - kEdge, int64_t{x} + width + over + drift + kEdge,
                baseline + bottom + kEdge};
}

// The painter for text whose glyphs lie within ink: the clip reaches the
// painter only when it could cut them.
QPainter* PainterForText(TCanvasImpl& impl, const std::optional<TBox>& ink) {
    if (ink && ink->Within(TBox::Of(impl.Visible())))
        return impl.PainterFor(TRect(static_cast<int>(ink->l), static_cast<int>(ink->t), static_cast<int>(ink->r),
                                     static_cast<int>(ink->b)));
    return impl.Painter();
}

// The plain way: Qt lays the text out itself (shaping included), in the
// reading order of the canvas.
void DrawPlain(TCanvasImpl& impl, int x, int y, const TCharRun& r, const TRect* clipTo) {
    TRealisedFont& font = impl.Realised();
    const QFontMetrics& fm = font.Metrics();
    const int width = Sum(Advances(font, r, 0));
    impl.penPos = TPoint(Add(x, width), y);
    // Without a rectangle of its own, a background or lines, the text
    // needs the clip only where its glyphs could reach out of it.
    // Right-to-left reading mirrors brackets, whose ink is not measured.
    const bool plain = impl.deferClip && clipTo == nullptr && impl.brush.Style != TBrushStyle::bsSolid &&
                       (impl.textAlign & TA_RTLREADING) == 0 &&
                       !impl.font.Style.Contains(fsUnderline) && !impl.font.Style.Contains(fsStrikeOut);
    QPainter* p = plain ? PainterForText(impl, PlainInk(font, x, y + fm.ascent(), r, width)) : impl.Painter();
    const QFont& f = impl.RealisedFont();
    TTextView view;
    if (!BeginText(impl, p, x, y, width, clipTo, view)) return;
    p->setFont(f);
    p->setLayoutDirection((impl.textAlign & TA_RTLREADING) != 0 ? Qt::RightToLeft : Qt::LeftToRight);
    p->drawText(QPoint(x, y + fm.ascent()), r.s);
    p->restore();
}

// Text without explicit advances: plain unless a character extra asks for
// the cells to be widened one by one.
void DrawText(TCanvasImpl& impl, int x, int y, const TCharRun& r, const TRect* clipTo) {
    if (impl.charExtra == 0 && std::abs(int64_t{x}) < kPlainTextReach) {
        DrawPlain(impl, x, y, r, clipTo);
        return;
    }
    DrawCells(impl, x, y, r, Advances(impl.Realised(), r, impl.charExtra), clipTo);
}

void DrawWithAdvances(TCanvasImpl& impl, int x, int y, const TCharRun& r, const std::vector<int>& advances,
                      const TRect* clipTo) {
    std::vector<int> widths(r.chars.size());
    for (size_t i = 0; i < r.chars.size(); ++i) {
        const TCharRun::Char& c = r.chars[i];
        int w = Bounded(impl.charExtra);
        for (int k = c.src; k < c.src + c.srcLen; ++k)
            if (k >= 0 && static_cast<size_t>(k) < advances.size()) w += Bounded(advances[static_cast<size_t>(k)]);
        widths[i] = w;
    }
    DrawCells(impl, x, y, r, widths, clipTo);
}

TCharacterPlacement Place(TCanvasImpl& impl, const TCharRun& r, unsigned flags) {
    TRealisedFont& font = impl.Realised();
    const QFont& f = font.Font();
    const QFontMetrics& fm = font.Metrics();
    const QRawFont& raw = font.Raw();
    const std::vector<int> adv = Advances(font, r, impl.charExtra);
    TVisualOrder v;
    if ((flags & GCP_REORDER) != 0) {
        v = VisualOrder(f, r, (impl.textAlign & TA_RTLREADING) != 0);
    } else {
        v.chars.resize(r.chars.size());
        std::iota(v.chars.begin(), v.chars.end(), 0);
        v.rtl.assign(r.chars.size(), false);
    }

    TCharacterPlacement pl;
    const size_t n = r.chars.size();
    pl.glyphs.resize(n);
    pl.advances.resize(n);
    pl.glyphChars.resize(n);
    pl.order.assign(static_cast<size_t>(r.srcSize), 0);
    pl.classes.assign(static_cast<size_t>(r.srcSize), GCPCLASS_NEUTRAL);
    pl.caretPos.assign(static_cast<size_t>(r.srcSize), 0);
    int x = 0;
    for (size_t g = 0; g < n; ++g) {
        const size_t i = static_cast<size_t>(v.chars[g]);
        const TCharRun::Char& c = r.chars[i];
        quint32 glyph[2] = {0, 0};
        int count = 2;
        if (raw.isValid() && raw.glyphIndexesForChars(r.s.constData() + c.unit, c.units, glyph, &count) && count > 0)
            pl.glyphs[g] = glyph[0];
        pl.advances[g] = adv[i] - Bounded(impl.charExtra);
        pl.glyphChars[g] = c.src;
        const uint8_t cls = CharClass(r.s, c, v.rtl[i]);
        for (int k = c.src; k < c.src + c.srcLen && k < r.srcSize; ++k) {
            pl.order[static_cast<size_t>(k)] = static_cast<int>(g);
            pl.classes[static_cast<size_t>(k)] = cls;
            pl.caretPos[static_cast<size_t>(k)] = v.rtl[i] ? Add(x, adv[i]) : x;
        }
        x = Add(x, adv[i]);
    }
    pl.width = x;
    pl.height = fm.height();
    return pl;
}

int RoundedMulDiv(int value, int numerator, int denominator) { return MulDiv(value, numerator, denominator); }

int16_t ReadInt16BE(const QByteArray& table, int offset) {
    return static_cast<int16_t>((static_cast<uint8_t>(table[offset]) << 8) | static_cast<uint8_t>(table[offset + 1]));
}

}  // namespace

// ---------------------------------------------------------------------------
// TCanvas: text settings

unsigned TCanvas::TextAlign() const { return impl_->textAlign; }

unsigned TCanvas::SetTextAlign(unsigned flags) {
    const unsigned old = impl_->textAlign;
    impl_->textAlign = flags;
    return old;
}

int TCanvas::TextCharacterExtra() const { return impl_->charExtra; }

int TCanvas::SetTextCharacterExtra(int extra) {
    const int old = impl_->charExtra;
    impl_->charExtra = extra;
    return old;
}

void TCanvas::TakeTextSettings(const TCanvas& source) {
    impl_->textAlign = source.impl_->textAlign;
    impl_->charExtra = source.impl_->charExtra;
}

// ---------------------------------------------------------------------------
// TCanvas: drawing

void TCanvas::TextOut(int x, int y, std::string_view utf8) { DrawText(*impl_, x, y, FromUtf8(utf8), nullptr); }
void TCanvas::TextOut(int x, int y, std::u16string_view text) { DrawText(*impl_, x, y, FromUtf16(text), nullptr); }
void TCanvas::TextOutAnsi(int x, int y, std::string_view bytes) {
    DrawText(*impl_, x, y, FromAnsi(bytes, impl_->font.Charset), nullptr);
}

void TCanvas::TextRect(const TRect& r, int x, int y, std::string_view utf8) {
    DrawText(*impl_, x, y, FromUtf8(utf8), &r);
}
void TCanvas::TextRect(const TRect& r, int x, int y, std::u16string_view text) {
    DrawText(*impl_, x, y, FromUtf16(text), &r);
}

void TCanvas::TextOutWithAdvances(int x, int y, std::u16string_view text, const std::vector<int>& advances,
                                  const TRect* clip) {
    DrawWithAdvances(*impl_, x, y, FromUtf16(text), advances, clip);
}

void TCanvas::TextOutWithAdvancesAnsi(int x, int y, std::string_view bytes, const std::vector<int>& advances,
                                      const TRect* clip) {
    DrawWithAdvances(*impl_, x, y, FromAnsi(bytes, impl_->font.Charset), advances, clip);
}

void TCanvas::GlyphsOut(int x, int y, const std::vector<uint32_t>& glyphs, const std::vector<int>& advances,
                        const TRect* clip) {
    TCanvasImpl& impl = *impl_;
    // Where each glyph starts, from x.
    std::vector<int> starts(glyphs.size());
    int cx = 0;
    for (size_t i = 0; i < glyphs.size(); ++i) {
        starts[i] = cx;
        cx = Add(cx, (i < advances.size() ? Bounded(advances[i]) : 0) + Bounded(impl.charExtra));
    }
    impl.penPos = TPoint(Add(x, cx), y);
    QPainter* p = impl.Painter();
    const QRawFont& raw = impl.RawFont();
    const QFontMetrics& fm = impl.Metrics();
    TTextView view;
    if (!BeginText(impl, p, x, y, cx, clip, view)) return;
    const int baseline = y + fm.ascent();
    // Only the glyphs that can show are drawn.
    QList<quint32> indexes;
    QList<QPointF> positions;
    indexes.reserve(static_cast<qsizetype>(glyphs.size()));
    positions.reserve(static_cast<qsizetype>(glyphs.size()));
    for (size_t i = 0; i < glyphs.size(); ++i) {
        const int64_t at = int64_t{x} + starts[i];
        const int64_t end = i + 1 < glyphs.size() ? int64_t{x} + starts[i + 1] : int64_t{x} + cx;
        if (!view.Shows(std::min(at, end), y, std::abs(end - at), fm.height())) continue;
        indexes.append(glyphs[i]);
        positions.append(QPointF(starts[i], 0));
    }
    if (raw.isValid() && !indexes.isEmpty()) {
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(indexes);
        run.setPositions(positions);
        p->drawGlyphRun(QPointF(x, baseline), run);
    }
    DrawLines(impl, *p, view, x, baseline, cx);
    p->restore();
}

// ---------------------------------------------------------------------------
// TCanvas: measuring

TSize TCanvas::TextExtent(std::string_view utf8) {
    TRealisedFont& font = impl_->Realised();
    const QString s = QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
    const int width =
        SumAdvances(font, reinterpret_cast<const char16_t*>(s.constData()), static_cast<size_t>(s.size()), impl_->charExtra);
    return TSize(width, font.Height());
}

TSize TCanvas::TextExtent(std::u16string_view text) {
    TRealisedFont& font = impl_->Realised();
    return TSize(SumAdvances(font, text.data(), text.size(), impl_->charExtra), font.Height());
}

TSize TCanvas::TextExtentAnsi(std::string_view bytes) {
    TRealisedFont& font = impl_->Realised();
    return TSize(Sum(Advances(font, FromAnsi(bytes, impl_->font.Charset), impl_->charExtra)), font.Height());
}

TTextMetric TCanvas::GetTextMetrics() {
    TRealisedFont& font = impl_->Realised();
    const QFont& f = font.Font();
    const QFontMetrics& fm = font.Metrics();
    TTextMetric tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = fm.ascent() + fm.descent();
    tm.tmInternalLeading = std::max(0, tm.tmHeight - f.pixelSize());
    tm.tmExternalLeading = std::max(0, fm.leading());
    tm.tmAveCharWidth = font.AverageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    tm.tmWeight = impl_->font.Style.Contains(fsBold) ? 700 : 400;
    tm.tmItalic = impl_->font.Style.Contains(fsItalic);
    tm.tmUnderlined = impl_->font.Style.Contains(fsUnderline);
    tm.tmStruckOut = impl_->font.Style.Contains(fsStrikeOut);
    tm.tmCharSet = impl_->font.Charset;
    return tm;
}

bool TCanvas::GetOutlineTextMetrics(TOutlineTextMetric& otm) {
    const QFont& f = impl_->RealisedFont();
    const QRawFont& raw = impl_->RawFont();
    if (!raw.isValid()) return false;
    // OS/2 table: ySubscriptXSize at byte 10, then the Y size, X and Y
    // offsets, and the same four for superscripts.
    const QByteArray os2 = raw.fontTable("OS/2");
    const int unitsPerEm = static_cast<int>(raw.unitsPerEm());
    if (os2.size() < 26 || unitsPerEm <= 0) return false;
    const int em = f.pixelSize();
    const int stretch = f.stretch() > 0 ? f.stretch() : 100;
    auto scaleX = [&](int offset) { return RoundedMulDiv(ReadInt16BE(os2, offset), em * stretch, unitsPerEm * 100); };
    auto scaleY = [&](int offset) { return RoundedMulDiv(ReadInt16BE(os2, offset), em, unitsPerEm); };
    otm.tm = GetTextMetrics();
    otm.emSquare = unitsPerEm;
    otm.emHeight = em;
    otm.subscriptSize = TSize(scaleX(10), scaleY(12));
    otm.subscriptOffset = TPoint(scaleX(14), scaleY(16));
    otm.superscriptSize = TSize(scaleX(18), scaleY(20));
    otm.superscriptOffset = TPoint(scaleX(22), scaleY(24));
    return true;
}

std::vector<int> TCanvas::CharPositions(std::u16string_view text) {
    std::vector<int> pos;
    CharPositions(text, pos);
    return pos;
}

void TCanvas::CharPositions(std::u16string_view text, std::vector<int>& positions) {
    // As CutUnits cuts the text (a surrogate pair is one character, both its
    // units get its end) and SourcePositions sums, without the run.
    TRealisedFont& font = impl_->Realised();
    const int e = Bounded(impl_->charExtra);
    const char16_t* s = text.data();
    const size_t n = text.size();
    positions.resize(n);
    int x = 0;
    for (size_t i = 0; i < n; ++i) {
        if (IsHigh(s[i]) && i + 1 < n && IsLow(s[i + 1])) {
            x = Add(x, Bounded(font.PairAdvance(s[i], s[i + 1])) + e);
            positions[i] = positions[i + 1] = x;
            ++i;
        } else {
            x = Add(x, Bounded(font.Advance(s[i])) + e);
            positions[i] = x;
        }
    }
}

std::vector<int> TCanvas::CharPositionsAnsi(std::string_view bytes) {
    const TCharRun r = FromAnsi(bytes, impl_->font.Charset);
    return SourcePositions(r, Advances(impl_->Realised(), r, impl_->charExtra));
}

int TCanvas::TextFitCount(std::u16string_view text, int maxWidth) {
    return FitCount(CharPositions(text), maxWidth);
}

int TCanvas::TextFitCountAnsi(std::string_view bytes, int maxWidth) {
    return FitCount(CharPositionsAnsi(bytes), maxWidth);
}

TCharacterPlacement TCanvas::CharacterPlacement(std::u16string_view text, unsigned flags) {
    return Place(*impl_, FromUtf16(text), flags);
}

TCharacterPlacement TCanvas::CharacterPlacementAnsi(std::string_view bytes, unsigned flags) {
    return Place(*impl_, FromAnsi(bytes, impl_->font.Charset), flags);
}

}  // namespace platform
