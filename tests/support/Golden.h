// Comparing pictures made by tests with committed goldens.
//
// Every picture is written into the test output folder under its golden's
// name. With QUORVA_UPDATE_GOLDENS=1 it is also written over the golden in
// tests/data/golden instead of being compared. A comparison forgives
// anti-aliasing and hinting drift but not a moved word: a pixel differs when
// one channel differs by more than 40; the pictures differ when more than
// 0.5 % of the pixels differ or when one 16 × 16 block has more than 20 % of
// its pixels differing. On a failure a difference picture (differing pixels
// red over a faded copy) is written beside the picture as <name>-diff.png.
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace platform {
class TBitmap;
}

namespace testsupport {

// Reads a PNG file into out; false (out untouched) when it cannot be read.
bool ReadPng(const std::string& path, platform::TBitmap& out);

struct TPictureDifference {
    bool SameSize = false;
    int DifferingPixels = 0;
    double DifferingShare = 0;  // of all pixels, 0 .. 1
    double WorstBlockShare = 0; // of the worst 16 × 16 block, 0 .. 1
    bool Matches() const;
};

// Compares two pictures; diff (when given and the sizes agree) receives the
// difference picture.
TPictureDifference ComparePictures(const platform::TBitmap& picture, const platform::TBitmap& golden,
                                   platform::TBitmap* diff = nullptr);

// The path of a golden in the source tree.
std::string GoldenPath(const std::string& name);

// Writes picture to the output folder, then updates or compares the golden.
::testing::AssertionResult MatchesGolden(const platform::TBitmap& picture, const std::string& name);

}  // namespace testsupport
