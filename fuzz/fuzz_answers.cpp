// Answers files: the line reader, the header reader, the answer-line parser
// and a profile over what was read. No files are written, no message boxes.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "platform/rtl/SysUtils.h"
#include "platform/rtl/UserHooks.h"
#include "workbench/UCuestionario.h"
#include "workbench/UDatos.h"
#include "workbench/UTodo.h"

namespace {

class CountingSink : public quorva::TMessageSink {
public:
    void Message(const std::string& utf8) override { bytes += utf8.size(); }
    size_t bytes = 0;
};

bool Setup() {
    static platform::TSilentUserHook hook;
    platform::SetUserHook(&hook);
    quorva::SplitItemBank();
    return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool ready = Setup();
    (void)ready;
    const std::vector<uint8_t> bytes(data, data + size);

    // The whole load: header, questions, selection lists, records.
    {
        platform::TMemoryStream stream(bytes);
        quorva::TDatosPerfil loaded;
        CountingSink sink;
        loaded.ReadAnswers(stream, sink);
        // Choose every answer line, then compute over what passed.
        for (int i = 0; i < loaded.LeftList.Count(); ++i) loaded.MoveToRight(i);
        loaded.ComputeProfile();
    }

    // The header reader with another stop character, then each remaining line
    // parsed against a header of three questions, small chunks to cross boundaries.
    {
        platform::TMemoryStream stream(bytes);
        quorva::TTextReader reader(stream, 64);
        const platform::TStringList header = quorva::ReadHeader(reader, size ? static_cast<char>(data[0]) : '*');
        (void)quorva::SameStrings(header, header);
        quorva::TAnswerParser parser(std::vector<int32_t>{3, 2, 12}, quorva::MakeScoringModel());
        CountingSink sink;
        std::string_view line;
        while (reader.ReadLine(line)) (void)parser.Parse(line, reader.LineCount(), sink);
    }
    return 0;
}
