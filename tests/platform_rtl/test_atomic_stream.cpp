// The atomic file stream: a save that fails leaves the previous file as it
// was and no temporary file beside it; a committed save replaces it.
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/rtl/BufferedStream.h"
#include "platform/rtl/FileIO.h"
#include "platform/rtl/SysUtils.h"

using namespace platform;

namespace {

class AtomicStream : public ::testing::Test {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/quorva_atomicXXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        dir = tmpl;
        target = dir + "/report.rtf";
    }
    void TearDown() override {
        for (const std::string& name : Files()) ::unlink((dir + "/" + name).c_str());
        ::rmdir(dir.c_str());
    }
    std::vector<std::string> Files() const {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.c_str())) {
            while (dirent* e = ::readdir(d))
                if (std::string(e->d_name) != "." && std::string(e->d_name) != "..") names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }
    std::string Read() const {
        std::string bytes;
        EXPECT_TRUE(ReadWholeFile(target, bytes));
        return bytes;
    }

    std::string dir, target;
};

// Writes n bytes in small pieces and raises after limit bytes.
void WriteThenFail(TStream& stream, size_t n, size_t limit) {
    const std::string piece(37, 'x');
    size_t written = 0;
    while (written < n) {
        if (written >= limit) throw std::runtime_error("writer failure");
        stream.WriteString(piece);
        written += piece.size();
    }
}

}  // namespace

TEST_F(AtomicStream, AFailedSaveKeepsThePreviousFileAndLeavesNoTemporaryFile) {
    const std::string old = std::string(100000, 'o') + "end";
    ASSERT_TRUE(AtomicReplaceFile(target, old));
    ::chmod(target.c_str(), 0640);

    // Directly on the stream, and through the writers' buffer in front of it;
    // the failure comes after 1 KB and, for the large write, after the
    // stream's own buffer has gone to disk.
    for (size_t limit : {size_t{1024}, size_t{200000}}) {
        for (bool buffered : {false, true}) {
            std::string tempName;
            EXPECT_THROW(
                {
                    TAtomicFileStream file(target);
                    tempName = file.TempFileName();
                    EXPECT_FALSE(tempName.empty());
                    if (buffered) {
                        TBufferedWriteStream buf(file);
                        WriteThenFail(buf, 300000, limit);
                    } else {
                        WriteThenFail(file, 300000, limit);
                    }
                },
                std::runtime_error);
            EXPECT_EQ(Read(), old) << limit << " " << buffered;
            EXPECT_EQ(Files(), std::vector<std::string>{"report.rtf"});
            EXPECT_NE(::access(tempName.c_str(), F_OK), 0);
        }
    }

    // A committed save replaces the file and keeps its permissions.
    {
        TAtomicFileStream file(target);
        file.WriteString("new bytes");
        EXPECT_EQ(file.Position(), 9);
        std::string error;
        ASSERT_TRUE(file.Commit(&error)) << error;
        EXPECT_TRUE(file.Committed());
        EXPECT_THROW(file.WriteString("late"), EWriteError);
    }
    EXPECT_EQ(Read(), "new bytes");
    struct stat st {};
    ASSERT_EQ(::stat(target.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    EXPECT_EQ(Files(), std::vector<std::string>{"report.rtf"});
}

TEST_F(AtomicStream, ANewFileAppearsOnlyOnCommitAndAMissingFolderRaises) {
    {
        TAtomicFileStream file(target);
        file.WriteString(std::string(200000, 'a'));  // more than the buffer
        EXPECT_NE(::access(target.c_str(), F_OK), 0);
        ASSERT_TRUE(file.Commit());
    }
    EXPECT_EQ(Read(), std::string(200000, 'a'));
    {
        TAtomicFileStream dropped(dir + "/other.rtf");
        dropped.WriteString("never kept");
    }
    EXPECT_EQ(Files(), std::vector<std::string>{"report.rtf"});
    EXPECT_THROW(TAtomicFileStream(dir + "/missing/x.rtf"), EFCreateError);
}
