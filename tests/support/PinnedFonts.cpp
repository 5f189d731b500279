#include "PinnedFonts.h"

#include <cstdlib>

#ifndef QUORVA_PINNED_FONTS
#error "QUORVA_PINNED_FONTS names the build's fontconfig file"
#endif

namespace testsupport {

const char* PinnedFontsFile() { return QUORVA_PINNED_FONTS; }

bool PinFonts() {
    const char* chosen = std::getenv("FONTCONFIG_FILE");
    if (chosen != nullptr && *chosen != '\0') return false;
    return setenv("FONTCONFIG_FILE", PinnedFontsFile(), 1) == 0;
}

namespace {

// Before the program's static objects (101 is the first priority a program
// may use), so before any of them could start the toolkit and with it
// fontconfig, which reads the variable once.
__attribute__((constructor(101))) void PinFontsAtStart() { PinFonts(); }

}  // namespace

}  // namespace testsupport
