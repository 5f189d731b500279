/*
 * Supplies the window tests with files to work on: a scratch folder tied to an object's lifetime,
 * byte-exact reading and writing, and answers-file text under the workbench's own header.
 */
#include "TestSupport.h"

#include <fstream>
#include <sstream>

#include <unistd.h>

#include "platform/rtl/Classes.h"
#include "platform/rtl/CodePage.h"
#include "workbench/UEscritura.h"

namespace wbtest {

ScratchDir::ScratchDir(const std::string& name) {
    // The process id keeps parallel test processes apart; within one process, live objects need
    // different names, as a second one would empty the first's folder.
    dir_ = std::filesystem::temp_directory_path() /
           ("quorva_wbw_" + name + "_" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
}

ScratchDir::~ScratchDir() {
    std::error_code ec;
    // Restores owner rights a test may have removed, which could block the deletion; file errors
    // go to ec instead of being thrown.
    std::filesystem::permissions(dir_, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
    std::filesystem::remove_all(dir_, ec);
}

std::string ReadFile(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string ExampleHeaderFile() {
    platform::TStringList lines;
    for (const std::string& l : quorva::ExampleHeader()) lines.Add(platform::Utf8ToCp1252(l));
    return quorva::HeaderFileBytes(lines);
}

std::string AnswerLine(const std::string& id, const std::string& codes, char item) {
    return "\"" + id + "\",\"" + codes + "\",\"" + std::string(89, item) + "\"";
}

}  // namespace wbtest
