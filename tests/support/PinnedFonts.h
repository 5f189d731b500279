// The fonts of the tests: every test program draws with the fontconfig file
// the build writes (fonts.conf in the build folder, from support/fonts.conf.in),
// whether CTest starts it or one runs it by hand to look at a failure. The
// file is set when the program starts, before anything draws, unless
// FONTCONFIG_FILE names one already; programs a test starts inherit it.
// quorva_test links this into every test program.
#pragma once

namespace testsupport {

// The build's fontconfig file.
const char* PinnedFontsFile();

// Makes the pinned file FONTCONFIG_FILE unless the variable names a file
// already (an empty value names none); true when it set it.
bool PinFonts();

}  // namespace testsupport
