// Merging another answers file into a loaded one: the merge file is the
// input; both files live in a folder under /tmp. No message boxes.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserHooks.h"
#include "workbench/UDatos.h"
#include "workbench/UEscritura.h"
#include "workbench/UTodo.h"

namespace {

std::filesystem::path Folder() {
    static const std::filesystem::path dir = [] {
        auto d = std::filesystem::path("/tmp") / ("quorva_fuzz_merge_" + std::to_string(::getpid()));
        std::filesystem::create_directories(d);
        std::filesystem::current_path(d);  // "salida.txt" of the loads goes here
        return d;
    }();
    return dir;
}

bool Setup() {
    static platform::TSilentUserHook hook;
    platform::SetUserHook(&hook);
    quorva::SplitItemBank();
    return true;
}

void Write(const std::filesystem::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary | std::ios::trunc);
    f << bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    const auto dir = Folder();
    const std::string input(reinterpret_cast<const char*>(data), size);

    // The loaded file has the header of the input (up to its "*" line), so
    // that merges get past the header comparison.
    std::string header;
    const auto star = input.find("\n*");
    header = star == std::string::npos ? std::string("a. Sexo\r\n>Hombre\r\n>Mujer\r\n") : input.substr(0, star + 1);
    Write(dir / "cargado.txt", header + "****\r\n");
    Write(dir / "otro.txt", input);

    quorva::TDatosPerfil loaded;
    loaded.AnswersFileName = (dir / "cargado.txt").string();
    if (!loaded.LoadAnswersFile()) return 0;
    quorva::TPendingLines pending;
    quorva::MergeAnswersFile(loaded, pending, (dir / "otro.txt").string());
    quorva::MergeAnswersFile(loaded, pending, loaded.AnswersFileName);
    return 0;
}
