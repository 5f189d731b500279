// The folder a benchmark program writes its files in: made under the system's
// temporary folder on first use and removed, with all it holds, when the
// program ends, unless QUORVA_BENCH_KEEP is set (to time other programs on
// the same files; the folder is then named on stderr). Nothing is written in
// the folder the benchmark is started from.
#pragma once

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

namespace benchtemp {

class TBenchTempDir {
public:
    explicit TBenchTempDir(const std::string& name) {
        std::error_code ec;
        std::filesystem::path base = std::filesystem::temp_directory_path(ec);
        if (ec) base = "/tmp";
        std::string tmpl = (base / ("quorva-bench-" + name + "-XXXXXX")).string();
        if (::mkdtemp(tmpl.data()) != nullptr) path_ = tmpl;
        keep_ = path_.empty() || std::getenv("QUORVA_BENCH_KEEP") != nullptr;
    }
    ~TBenchTempDir() {
        if (path_.empty()) return;
        if (keep_) {
            std::fprintf(stderr, "bench files kept in %s\n", path_.c_str());
            return;
        }
        std::error_code ec;
        // A benchmark may have moved into the folder: leave it first.
        const std::filesystem::path cwd = std::filesystem::current_path(ec);
        if (!ec && cwd.string().rfind(path_, 0) == 0) std::filesystem::current_path(path_.parent_path(), ec);
        std::filesystem::remove_all(path_, ec);
    }
    TBenchTempDir(const TBenchTempDir&) = delete;
    TBenchTempDir& operator=(const TBenchTempDir&) = delete;

    // The folder ("" when it could not be made).
    std::string Path() const { return path_.string(); }
    // A file of the folder.
    std::string File(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
    bool keep_ = false;
};

// The program's folder, made on first use; name tells the programs' folders
// apart ("quorva-bench-<name>-XXXXXX").
inline const TBenchTempDir& BenchTempDir(const std::string& name = "files") {
    static const TBenchTempDir dir(name);
    return dir;
}

inline std::string BenchTempFile(const std::string& name) { return BenchTempDir().File(name); }

}  // namespace benchtemp
