// Appends one answer line to an answers file through the client's own append
// routine: append_helper <file> <line> [--wait]. With --wait it first reads its
// standard input to the end, so that a test can hold many helpers at the start
// line and release them all at once by closing the pipe. Exit code 0 on success.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include "client/UArchivo.h"

int main(int argc, char** argv) {
    if (argc != 3 && !(argc == 4 && std::strcmp(argv[3], "--wait") == 0)) {
        std::fprintf(stderr, "usage: %s <file> <line> [--wait]\n", argv[0]);
        return 2;
    }
    if (argc == 4) {
        char buf[64];
        while (::read(STDIN_FILENO, buf, sizeof buf) > 0) {
        }
    }
    quorva::TAppendResult r = quorva::AppendAnswerLine(argv[1], argv[2]);
    if (!r.Ok()) {
        std::fprintf(stderr, "%s\n", quorva::AppendFailureMessage(argv[1], r).c_str());
        return 1;
    }
    return 0;
}
