// Appends one answer line to an answers file through the client's own append
// routine: append_helper <file> <line>. Exit code 0 on success.
#include <cstdio>

#include "client/UArchivo.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <file> <line>\n", argv[0]);
        return 2;
    }
    quorva::TAppendResult r = quorva::AppendAnswerLine(argv[1], argv[2]);
    if (!r.Ok()) {
        std::fprintf(stderr, "%s\n", quorva::AppendFailureMessage(argv[1], r).c_str());
        return 1;
    }
    return 0;
}
