// Colours, geometry, fonts and the Qt conversions shared by the graphics units.
#include "platform/gfx/Graphics.h"

#include <QFontDatabase>
#include <QGuiApplication>

#include <algorithm>
#include <array>
#include <cstdlib>

#include "platform/gfx/CanvasImpl.h"
#include "platform/gfx/QtBridge.h"

namespace platform {

int ScreenPixelsPerInch() { return kScreenPixelsPerInch; }

namespace {

void InstallFontSubstitutions() {
    // The metric twins that fonts-liberation ships stand in for the fonts the
    // documents name.
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Times New Roman"), QStringLiteral("Liberation Serif"));
    QFont::insertSubstitution(QStringLiteral("Courier New"), QStringLiteral("Liberation Mono"));
    // The windows' own small sans-serif font: Arial's metric twin is the
    // nearest in width, so that captions and menus fit as laid out.
    QFont::insertSubstitution(QStringLiteral("MS Sans Serif"), QStringLiteral("Liberation Sans"));
}

}  // namespace

void EnsureGuiApplication() {
    static bool substitutions = false;
    if (QGuiApplication::instance() == nullptr) {
        const char* platformName = std::getenv("QT_QPA_PLATFORM");
        if ((platformName == nullptr || *platformName == '\0') && std::getenv("DISPLAY") == nullptr &&
            std::getenv("WAYLAND_DISPLAY") == nullptr)
            setenv("QT_QPA_PLATFORM", "offscreen", 1);
        static int argc = 1;
        static char name[] = "quorva";
        static char* argv[] = {name, nullptr};
        // Lives until the process ends; destroying it among other static
        // objects at exit is not safe.
        static QGuiApplication* app = new QGuiApplication(argc, argv);
        (void)app;
    }
    if (!substitutions) {
        substitutions = true;
        InstallFontSubstitutions();
    }
}

// ---------------------------------------------------------------------------
// Colours.

namespace {

// The system colours, by index (COLOR_SCROLLBAR = 0 ...), as 0x00BBGGRR.
constexpr std::array<TColor, 31> kSystemColors = {
    RGB(200, 200, 200),  // scroll bar
    RGB(0, 0, 0),        // background (desktop)
    RGB(153, 180, 209),  // active caption
    RGB(191, 205, 219),  // inactive caption
    RGB(240, 240, 240),  // menu
    RGB(255, 255, 255),  // window
    RGB(100, 100, 100),  // window frame
    RGB(0, 0, 0),        // menu text
    RGB(0, 0, 0),        // window text
    RGB(0, 0, 0),        // caption text
    RGB(180, 180, 180),  // active border
    RGB(244, 247, 252),  // inactive border
    RGB(171, 171, 171),  // application workspace
    RGB(0, 120, 215),    // highlight
    RGB(255, 255, 255),  // highlight text
    RGB(240, 240, 240),  // button face
    RGB(160, 160, 160),  // button shadow
    RGB(109, 109, 109),  // gray text
    RGB(0, 0, 0),        // button text
    RGB(0, 0, 0),        // inactive caption text
    RGB(255, 255, 255),  // button highlight
    RGB(105, 105, 105),  // 3D dark shadow
    RGB(227, 227, 227),  // 3D light
    RGB(0, 0, 0),        // info text
    RGB(255, 255, 225),  // info background
    RGB(0, 0, 0),        // (unused)
    RGB(0, 102, 204),    // hot light
    RGB(185, 209, 234),  // gradient active caption
    RGB(215, 228, 242),  // gradient inactive caption
    RGB(51, 153, 255),   // menu highlight
    RGB(240, 240, 240),  // menu bar
};

}  // namespace

TColor ColorToRGB(TColor c) {
    if (IsSystemColor(c)) {
        const unsigned index = static_cast<uint32_t>(c) & 0xFFu;
        return index < kSystemColors.size() ? kSystemColors[index] : clBlack;
    }
    if (c == clNone || c == clDefault) return clBlack;
    return c & 0x00FFFFFF;
}

QColor ToQColor(TColor c) {
    const TColor rgb = ColorToRGB(c);
    return QColor(GetRValue(rgb), GetGValue(rgb), GetBValue(rgb));
}

TColor FromQColor(const QColor& c) { return RGB(c.red(), c.green(), c.blue()); }

TRect FromQRect(const QRect& r) { return TRect(r.left(), r.top(), r.left() + r.width(), r.top() + r.height()); }

// ---------------------------------------------------------------------------
// Geometry.

TRect IntersectRect(const TRect& a, const TRect& b) {
    TRect r(std::max(a.Left, b.Left), std::max(a.Top, b.Top), std::min(a.Right, b.Right),
            std::min(a.Bottom, b.Bottom));
    if (r.IsEmpty()) return TRect();
    return r;
}

TRect UnionRect(const TRect& a, const TRect& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return TRect(std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                 std::max(a.Bottom, b.Bottom));
}

void OffsetRect(TRect& r, int dx, int dy) {
    r.Left = SaturateInt(int64_t{r.Left} + dx);
    r.Right = SaturateInt(int64_t{r.Right} + dx);
    r.Top = SaturateInt(int64_t{r.Top} + dy);
    r.Bottom = SaturateInt(int64_t{r.Bottom} + dy);
}

void InflateRect(TRect& r, int dx, int dy) {
    r.Left = SaturateInt(int64_t{r.Left} - dx);
    r.Right = SaturateInt(int64_t{r.Right} + dx);
    r.Top = SaturateInt(int64_t{r.Top} - dy);
    r.Bottom = SaturateInt(int64_t{r.Bottom} + dy);
}

// ---------------------------------------------------------------------------
// Fonts.

int TFont::Size() const { return -MulDiv(height_, 72, ppi_); }

void TFont::SetSize(int points) { height_ = -MulDiv(points, ppi_, 72); }

void TFont::SetPixelsPerInch(int ppi) {
    if (ppi <= 0 || ppi == ppi_) return;
    const int points = Size();
    width_ = MulDiv(width_, ppi, ppi_);
    ppi_ = ppi;
    SetSize(points);
}

void TFont::Assign(const TFont& source) {
    Name = source.Name;
    Color = source.Color;
    Style = source.Style;
    Charset = source.Charset;
    Pitch = source.Pitch;
    if (source.ppi_ == ppi_) {
        height_ = source.height_;
        width_ = source.width_;
    } else {
        SetSize(source.Size());
        width_ = MulDiv(source.width_, ppi_, source.ppi_);
    }
}

namespace {
constexpr int kMaxFontPixels = 16384;  // Qt's metrics overflow not far above
}  // namespace

QFont ToQFont(const TFont& font) {
    EnsureGuiApplication();
    QFont f(QString::fromUtf8(font.Name.data(), static_cast<qsizetype>(font.Name.size())));
    f.setBold(font.Style.Contains(fsBold));
    f.setItalic(font.Style.Contains(fsItalic));
    f.setUnderline(font.Style.Contains(fsUnderline));
    f.setStrikeOut(font.Style.Contains(fsStrikeOut));
    f.setKerning(false);
    f.setHintingPreference(QFont::PreferFullHinting);
    if (font.Pitch == TFontPitch::fpFixed) f.setFixedPitch(true);
    // Heights come from documents: beyond kMaxFontPixels they are cut down
    // (and INT_MIN is never negated).
    int h = std::clamp(font.Height(), -kMaxFontPixels, kMaxFontPixels);
    if (h == 0) h = -MulDiv(8, font.PixelsPerInch(), 72);
    if (h < 0) {
        f.setPixelSize(std::clamp(-h, 1, kMaxFontPixels));
    } else {
        // A positive height is the cell height: find the em size whose
        // ascent + descent comes to it.
        QFont probe(f);
        probe.setPixelSize(1000);
        const QFontMetrics fm(probe);
        const int cell = std::max(1, fm.ascent() + fm.descent());
        f.setPixelSize(std::clamp(MulDiv(h, 1000, cell), 1, kMaxFontPixels));
    }
    if (font.Width() > 0) {
        // Stretch the glyphs so that the average width comes to Width.
        const int natural = AverageCharWidth(QFontMetrics(f));
        if (natural > 0) f.setStretch(std::clamp(MulDiv(font.Width(), 100, natural), 1, 4000));
    }
    return f;
}

}  // namespace platform
