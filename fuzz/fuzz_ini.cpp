// Settings files: the INI reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/rtl/IniFiles.h"

namespace {

// One scratch file per process, removed when the process ends.
struct TScratchFile {
    std::string path = "/tmp/fuzz_ini_" + std::to_string(::getpid()) + ".ini";
    ~TScratchFile() { std::remove(path.c_str()); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Being static, it is built on the first input and destroyed at normal process exit, so later
    // runs reuse one path.
    static const TScratchFile scratch;
    const std::string& path = scratch.path;
    // Mode "wb" truncates, so a short input keeps no tail of a longer one before it.
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
        // Closing flushes the buffered bytes, which must reach the file before the reader opens it
        // by path.
        std::fclose(f);
    } else {
        return 0;
    }
    platform::TIniFile ini(path);
    (void)ini.ReadString("Archivos", "Archivo", "Respuestas.txt");
    (void)ini.ReadInteger("Archivos", "Numero", 7);
    (void)ini.ReadBool("Opciones", "Activo", false);
    (void)ini.SectionExists("Archivos");
    for (const std::string& key : ini.ReadSection("Archivos")) (void)ini.ReadString("Archivos", key, "");
    return 0;
}
