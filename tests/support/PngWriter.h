// Test pictures as PNG files: 8-bit RGB, one IDAT deflated at level 9.
#pragma once

#include <string>

namespace platform {
class TBitmap;
}

namespace testsupport {

// Writes the bitmap to path; false when the file cannot be written.
bool WritePng(const platform::TBitmap& bitmap, const std::string& path);
// The folder test pictures go to: $QUORVA_TEST_OUT, else the working directory.
std::string TestOutputPath(const std::string& fileName);

}  // namespace testsupport
