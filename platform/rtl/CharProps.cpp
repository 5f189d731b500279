/*
 * Answers layout questions about UTF-16 text through Qt's Unicode data. Direction lookups join a
 * surrogate pair before classifying it, and the two boundary functions share a quick test that
 * spares plain text the cost of a grapheme finder.
 */
#include "platform/rtl/CharProps.h"

#include <algorithm>

#include <QChar>
#include <QString>
#include <QTextBoundaryFinder>

namespace platform {

TCharDirection GetCharDirection(char32_t ch) {
    switch (QChar::direction(static_cast<char32_t>(ch))) {
        case QChar::DirL: return TCharDirection::cdLeftToRight;
        case QChar::DirR:
        case QChar::DirAL: return TCharDirection::cdRightToLeft;
        default: return TCharDirection::cdNeutral;
    }
}

TCharDirection GetCharDirectionAt(std::u16string_view text, int index) {
    if (index < 0 || static_cast<size_t>(index) >= text.size()) return TCharDirection::cdNeutral;
    char32_t ch = text[static_cast<size_t>(index)];
    // D83D followed by DE00 is classified as U+1F600; an unpaired surrogate goes on as it stands.
    if (QChar::isHighSurrogate(ch) && static_cast<size_t>(index) + 1 < text.size() &&
        QChar::isLowSurrogate(text[static_cast<size_t>(index) + 1]))
        ch = QChar::surrogateToUcs4(static_cast<char16_t>(ch), text[static_cast<size_t>(index) + 1]);
    return GetCharDirection(ch);
}

namespace {

// Plain text needs no finder: only marks, joiners, surrogates and a few
// scripts combine into clusters. The quick test keeps Latin text fast.
bool MayCombine(char16_t c) { return c >= 0x0300; }

}  // namespace

int NextClusterBoundary(std::u16string_view text, int pos) {
    const int size = static_cast<int>(text.size());
    if (pos >= size) return size;
    if (pos < 0) return 0;
    const size_t p = static_cast<size_t>(pos);
    // The next unit matters too: in "e" plus U+0301 the first unit is plain, but the mark belongs
    // to it, so the finder runs and the boundary is 2, not 1.
    if (!MayCombine(text[p]) && (p + 1 >= text.size() || !MayCombine(text[p + 1]))) return pos + 1;
    // Search within a window around pos: clusters are short.
    const int from = pos, to = std::min(size, pos + 64);
    const QString s = QString::fromUtf16(text.data() + from, to - from);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    f.setPosition(0);
    const qsizetype next = f.toNextBoundary();
    if (next <= 0) return to;
    return from + static_cast<int>(next);
}

int ClusterStartAtOrBefore(std::u16string_view text, int pos) {
    const int size = static_cast<int>(text.size());
    if (pos <= 0) return 0;
    if (pos >= size) return size;
    const size_t p = static_cast<size_t>(pos);
    if (!MayCombine(text[p]) && !MayCombine(text[p - 1])) return pos;
    // The finder counts from the start of the window, so results are shifted back by from. For pos
    // 100 in a text of 500 units the window is 36 to 164 and the finder starts at 64; a previous
    // boundary at 63 gives 99.
    const int from = std::max(0, pos - 64), to = std::min(size, pos + 64);
    const QString s = QString::fromUtf16(text.data() + from, to - from);
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, s);
    f.setPosition(pos - from);
    if (f.isAtBoundary()) return pos;
    const qsizetype prev = f.toPreviousBoundary();
    return prev < 0 ? from : from + static_cast<int>(prev);
}

}  // namespace platform
