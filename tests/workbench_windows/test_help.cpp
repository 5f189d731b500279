// The help files shipped in Docus: the compiled manual is a real CHM file
// that a CHM reader opens, holding every page of its sources as they stand;
// the quick guide and the welcome picture are there.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "platform/gfx/Jpeg.h"

namespace fs = std::filesystem;
using namespace wbtest;

namespace {

const fs::path kDocus = fs::path(QUORVA_TEST_DATA).parent_path().parent_path() / "Docus";

bool HaveTool(const char* name) {
    return std::system((std::string("command -v ") + name + " >/dev/null 2>&1").c_str()) == 0;
}

std::string RunCommand(const std::string& command) {
    std::string out;
    std::unique_ptr<FILE, int (*)(FILE*)> p(::popen(command.c_str(), "r"), ::pclose);
    if (!p) return out;
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p.get())) > 0) out.append(buf, n);
    return out;
}

// What the build script stores for a UTF-8 source: every non-ASCII
// character as a numeric entity.
std::string WithEntities(const std::string& utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += static_cast<char>(c);
            ++i;
            continue;
        }
        const int len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
        char32_t cp = c & (0x7F >> len);
        for (int k = 1; k < len; ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + static_cast<size_t>(k)]) & 0x3F);
        out += "&#" + std::to_string(static_cast<uint32_t>(cp)) + ";";
        i += static_cast<size_t>(len);
    }
    return out;
}

}  // namespace

TEST(Help, ManualIsACompiledHelpFileWithEveryPage) {
    const fs::path chm = kDocus / "quorva31.chm";
    ASSERT_TRUE(fs::exists(chm));
    EXPECT_EQ(ReadFile(chm.string()).substr(0, 4), "ITSF");
    if (!HaveTool("extract_chmLib") || !HaveTool("enum_chmLib"))
        GTEST_SKIP() << "the CHM reader (Debian package libchm-bin) is not installed";

    const std::string listing = RunCommand("enum_chmLib '" + chm.string() + "'");
    ScratchDir out("chm");
    ASSERT_EQ(std::system(("extract_chmLib '" + chm.string() + "' '" + out.Dir().string() + "' >/dev/null 2>&1").c_str()), 0);

    // Every page of the sources is in the file, unchanged but for entities.
    int pages = 0;
    for (const auto& entry : fs::directory_iterator(kDocus / "help-src")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() != ".html" && entry.path().extension() != ".hhc" &&
            entry.path().extension() != ".css")
            continue;
        ++pages;
        EXPECT_NE(listing.find("/" + name), std::string::npos) << name;
        EXPECT_EQ(ReadFile((out.Dir() / name).string()), WithEntities(ReadFile(entry.path().string())))
            << name << " differs from its source: run Docus/help-src/build-chm.sh";
    }
    EXPECT_GE(pages, 8);

    // Pages are stored as ".html": a viewer that asks the desktop's MIME
    // database takes ".htm" for XHTML there and shows the page's source.
    EXPECT_EQ(listing.find(".htm\n"), std::string::npos) << listing;
    EXPECT_EQ(listing.find(".htm "), std::string::npos) << listing;

    // The file opens on the start page, and the contents lead to it and to the chart page.
    EXPECT_NE(ReadFile((out.Dir() / "#SYSTEM").string()).find("index.html"), std::string::npos);
    const std::string index = ReadFile((out.Dir() / "index.html").string());
    EXPECT_EQ(index.substr(0, 6), "<html>");
    EXPECT_NE(index.find("<title>Manual de uso de QUORVA 3.1</title>"), std::string::npos);
    const std::string contents = ReadFile((out.Dir() / "quorva31.hhc").string());
    EXPECT_NE(contents.find("\"index.html\""), std::string::npos);
    EXPECT_NE(contents.find("\"perfil.html\""), std::string::npos);
}

TEST(Help, QuickGuideAndWelcomePicture) {
    const std::string guide = ReadFile((kDocus / "manejoZEK.htm").string());
    EXPECT_NE(guide.find("<title>Manejo ZEK"), std::string::npos);
    EXPECT_NE(guide.find("Nuevo estudio"), std::string::npos);
    EXPECT_NE(guide.find("Selección Muestra"), std::string::npos);

    platform::TJPEGImage picture;
    picture.LoadFromFile((kDocus / "bienvenida.jpg").string());
    EXPECT_EQ(picture.Width(), 352);
    EXPECT_EQ(picture.Height(), 352);
}
