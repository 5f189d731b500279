// The tests' fonts when a test program runs by hand: the program sets the
// build's fontconfig file itself, before anything draws, unless one is
// chosen. CTest runs this program once more without FONTCONFIG_FILE
// (test_richtext_paint.by_hand), with the goldens that differ under other
// fonts.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "PinnedFonts.h"
#include "ScopeGuards.h"
#include "platform/gfx/Graphics.h"

namespace {

TEST(PinnedFonts, TheProgramDrawsWithTheBuildsFontFile) {
    const char* file = std::getenv("FONTCONFIG_FILE");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(std::string(file), testsupport::PinnedFontsFile());
    EXPECT_TRUE(std::filesystem::is_regular_file(file)) << file;

    // The file offers only the fonts of its folders: a face the machine may
    // have elsewhere (Noto Mono, fixed pitch) is drawn with the fallback
    // sans-serif face, as any face the file does not know.
    auto width = [](const std::string& face, const std::string& text) {
        platform::TBitmap bmp(8, 8);
        bmp.Canvas().Font().Name = face;
        bmp.Canvas().Font().SetSize(12);
        return bmp.Canvas().TextExtentAnsi(text).cx;
    };
    for (const char* text : {"iiiiiiii", "MMMMMMMM"})
        EXPECT_EQ(width("Noto Mono", text), width("DejaVu Sans", text)) << text;
}

TEST(PinnedFonts, SetOnlyWhenNoFileIsChosen) {
    struct Case {
        const char* name;
        const char* value;  // null: not set
        bool sets;
    };
    const Case cases[] = {
        {"not set", nullptr, true},
        {"empty", "", true},
        {"chosen", "/elsewhere/fonts.conf", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        testsupport::EnvScope env;
        if (c.value != nullptr) env.Set("FONTCONFIG_FILE", c.value);
        else env.Unset("FONTCONFIG_FILE");
        EXPECT_EQ(testsupport::PinFonts(), c.sets);
        const char* now = std::getenv("FONTCONFIG_FILE");
        ASSERT_NE(now, nullptr);
        EXPECT_EQ(std::string(now), c.sets ? testsupport::PinnedFontsFile() : c.value);
    }
}

}  // namespace
