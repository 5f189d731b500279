// Settings files: the INI reader over arbitrary bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "platform/rtl/IniFiles.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const std::string path = "/tmp/fuzz_ini_" + std::to_string(::getpid()) + ".ini";
    if (std::FILE* f = std::fopen(path.c_str(), "wb")) {
        if (size) std::fwrite(data, 1, size, f);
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
