/*
 * Compares a rendered picture with a stored PNG and tolerates small differences in rendering.
 * MatchesGolden first writes the picture to the test output, then either stores it as the new
 * golden or reads the golden back and has the two compared pixel by pixel. The verdict rests on
 * two shares, that of differing pixels in the whole picture and that in the worst block, so both
 * scattered and concentrated changes are noticed. When a picture of the right size fails, a marked
 * copy of the golden is written beside the output.
 */
#include "Golden.h"

#include <algorithm>
#include <cstdlib>
#include <cstdio>
#include <exception>

#include "PngWriter.h"
#include "imaging/PngImage1.h"
#include "platform/gfx/Graphics.h"
#include "platform/rtl/Classes.h"

namespace testsupport {

namespace {

// Both share limits are inclusive. A full block has 16 x 16 = 256 pixels, so 51 differing ones
// (19.9 %) still pass and 52 (20.3 %) fail.
constexpr int kChannelTolerance = 40;
constexpr double kPictureShare = 0.005;
constexpr int kBlock = 16;
constexpr double kBlockShare = 0.20;

// Looks at the three low bytes one by one and ignores the top byte. A channel that is 40 apart
// still counts as equal, 41 does not.
bool PixelsDiffer(uint32_t a, uint32_t b) {
    for (int s = 0; s <= 16; s += 8) {
        const int ca = static_cast<int>((a >> s) & 0xFF), cb = static_cast<int>((b >> s) & 0xFF);
        if (std::abs(ca - cb) > kChannelTolerance) return true;
    }
    return false;
}

// A faded grey of the pixel: the picture stays readable under the marks.
uint32_t Faded(uint32_t p) {
    // The average of the three channels is squeezed into 160 to 255: black becomes 160, white
    // stays 255. No faded pixel can therefore be mistaken for a pure red mark.
    const uint32_t grey = (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF)) / 3;
    const uint32_t v = 160 + grey * 95 / 255;
    return 0xFF000000u | (v << 16) | (v << 8) | v;
}

std::string WithoutExtension(const std::string& name) {
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

}  // namespace

// Answers false for a file that cannot be opened or decoded and for an empty picture; the bitmap
// is resized only after decoding has succeeded.
bool ReadPng(const std::string& path, platform::TBitmap& out) {
    try {
        platform::TFileStream file(path, platform::TFileMode::fmOpenRead);
        imaging::TPNGImage png;
        png.LoadFromStream(file);
        const int w = png.Width(), h = png.Height();
        if (w <= 0 || h <= 0) return false;
        out.SetPixelFormat(platform::TPixelFormat::pf24bit);
        out.SetSize(w, h);
        for (int y = 0; y < h; ++y) std::copy_n(png.ScanLine(y), w, out.ScanLine(y));
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// The block limit catches what the total hides: in a 400 x 300 picture 600 pixels may differ, yet
// a changed 10 x 10 patch inside one block is 100 of 256 pixels, or 39 %, and fails.
bool TPictureDifference::Matches() const {
    return SameSize && DifferingShare <= kPictureShare && WorstBlockShare <= kBlockShare;
}

TPictureDifference ComparePictures(const platform::TBitmap& picture, const platform::TBitmap& golden,
                                   platform::TBitmap* diff) {
    TPictureDifference r;
    const int w = picture.Width(), h = picture.Height();
    r.SameSize = w == golden.Width() && h == golden.Height() && w > 0 && h > 0;
    // Pictures of different or zero size stop here, with the diff untouched. Past this point the
    // sizes agree, so golden rows can be read with the picture's width and the divisions below
    // never have a zero divisor.
    if (!r.SameSize) return r;
    if (diff != nullptr) {
        diff->SetPixelFormat(platform::TPixelFormat::pf24bit);
        diff->SetSize(w, h);
    }
    // Rounded up so that a partial block at the edge gets its own counter: a width of 100 gives 7
    // blocks, the last one 4 pixels wide.
    const int blocksX = (w + kBlock - 1) / kBlock;
    std::vector<int> blockCounts(static_cast<size_t>(blocksX) * ((h + kBlock - 1) / kBlock), 0);
    for (int y = 0; y < h; ++y) {
        const uint32_t* a = picture.ScanLine(y);
        const uint32_t* b = golden.ScanLine(y);
        uint32_t* d = diff != nullptr ? diff->ScanLine(y) : nullptr;
        for (int x = 0; x < w; ++x) {
            const bool differs = PixelsDiffer(a[x], b[x]);
            if (differs) {
                ++r.DifferingPixels;
                ++blockCounts[static_cast<size_t>(y / kBlock) * blocksX + x / kBlock];
            }
            if (d != nullptr) d[x] = differs ? 0xFFFF0000u : Faded(b[x]);
        }
    }
    r.DifferingShare = static_cast<double>(r.DifferingPixels) / (static_cast<double>(w) * h);
    for (size_t i = 0; i < blockCounts.size(); ++i) {
        const int bx = static_cast<int>(i % blocksX), by = static_cast<int>(i / blocksX);
        // Edge blocks are measured by their real area. With a width of 100 the last block is 4 x
        // 16 = 64 pixels; dividing by 256 would make a change there look four times smaller.
        const int bw = std::min(kBlock, w - bx * kBlock), bh = std::min(kBlock, h - by * kBlock);
        r.WorstBlockShare = std::max(r.WorstBlockShare, static_cast<double>(blockCounts[i]) / (bw * bh));
    }
    return r;
}

std::string GoldenPath(const std::string& name) { return std::string(QUORVA_TEST_DATA) + "/golden/" + name; }

::testing::AssertionResult MatchesGolden(const platform::TBitmap& picture, const std::string& name) {
    // Written before any comparison, so the picture can be looked at even when the golden is
    // absent or has another size.
    const std::string outPath = TestOutputPath(name);
    if (!WritePng(picture, outPath)) return ::testing::AssertionFailure() << "cannot write " << outPath;
    const char* update = std::getenv("QUORVA_UPDATE_GOLDENS");
    // Only the exact value "1" replaces the golden, and then the test succeeds without comparing
    // anything.
    if (update != nullptr && std::string(update) == "1") {
        if (!WritePng(picture, GoldenPath(name)))
            return ::testing::AssertionFailure() << "cannot write " << GoldenPath(name);
        return ::testing::AssertionSuccess();
    }
    platform::TBitmap golden;
    if (!ReadPng(GoldenPath(name), golden))
        return ::testing::AssertionFailure() << "no golden " << GoldenPath(name)
                                             << " (make it with tools/update_goldens.sh)";
    platform::TBitmap diff;
    const TPictureDifference r = ComparePictures(picture, golden, &diff);
    if (r.Matches()) return ::testing::AssertionSuccess();
    // Reported before the diff is written, because the comparison leaves the diff bitmap empty
    // when the sizes disagree.
    if (!r.SameSize)
        return ::testing::AssertionFailure() << name << ": " << picture.Width() << "×" << picture.Height()
                                             << " against the golden's " << golden.Width() << "×" << golden.Height();
    const std::string diffPath = TestOutputPath(WithoutExtension(name) + "-diff.png");
    WritePng(diff, diffPath);
    return ::testing::AssertionFailure() << name << ": " << r.DifferingPixels << " pixels differ ("
                                         << r.DifferingShare * 100 << " %), worst block "
                                         << r.WorstBlockShare * 100 << " %; see " << diffPath;
}

}  // namespace testsupport
