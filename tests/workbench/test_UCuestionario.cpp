/*
 * Checks the way from raw bytes to a scored answer record: TTextReader cuts a stream into lines,
 * ReadHeader takes the question lines up to the stop line, and TAnswerParser turns an answer line
 * into a record or a null pointer. Complaints go to the sink passed to Parse, while
 * TCuestionario::Create reports through the user hook instead. The parser tests therefore open a
 * HookScope first, which also splits the item bank before a scoring model is made. Expected texts
 * are UTF-8, and the line number in them is the one the caller passed.
 */
#include <gtest/gtest.h>

#include "WorkbenchTestSupport.h"
#include "platform/rtl/Classes.h"
#include "workbench/UCuestionario.h"

using namespace quorva;
using wbtest::AnswerLine;
using wbtest::Items;

namespace {

// Keeps the messages in the order they arrive, so a test can compare the whole list and notice an
// extra, missing or swapped one.
class RecordingSink : public TMessageSink {
public:
    void Message(const std::string& utf8) override { messages.push_back(utf8); }
    std::vector<std::string> messages;
};

// Reads a whole input with the given chunk size and copies each view into a string of its own
// before the next read. The line counter is checked here too, so each caller tests it along with
// the text.
std::vector<std::string> ReadAll(const std::string& bytes, size_t chunk) {
    platform::TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TTextReader reader(stream, chunk);
    std::vector<std::string> lines;
    std::string_view line;
    while (reader.ReadLine(line)) lines.emplace_back(line);
    EXPECT_EQ(reader.LineCount(), static_cast<int64_t>(lines.size()));
    return lines;
}

}  // namespace

TEST(TextReader, LineEndsAndChunkBoundaries) {
    using L = std::vector<std::string>;
    struct Case {
        std::string bytes;
        L lines;
    };
    // The case with a zero byte gives its length, 5, because a string built from the bare literal
    // would stop at the zero. An end of line closes a line and does not open a new one:
    // "a\r\nb\r\n" is two lines, while "\r\n" alone is one empty line.
    const Case cases[] = {
        {"", {}},
        {"\r\n", {""}},
        {"a", {"a"}},
        {"a\r\nb\r\n", {"a", "b"}},
        {"a\nb", {"a", "b"}},
        {"a\rb\r", {"a", "b"}},                  // a lone CR ends a line
        {"a\r\r\nb", {"a", "", "b"}},
        {"a\n\r\n\nb", {"a", "", "", "b"}},
        {std::string("x\0y\r\n", 5), {std::string("x\0y", 3)}},
        {"abcdefghijklmno\r\nX", {"abcdefghijklmno", "X"}},  // CR LF split over two chunks of 16
        {"abcdefghijklmno\rX", {"abcdefghijklmno", "X"}},
        {"abcdefghijklmnop\r", {"abcdefghijklmnop"}},
        {std::string(100, 'z') + "\r\n" + std::string(40, 'w'), {std::string(100, 'z'), std::string(40, 'w')}},
    };
    for (const Case& c : cases) {
        // Fifteen letters and a CR fill a chunk of 16, so the LF arrives with the next chunk and
        // must not count as a second line end. With 17 the pair just fits, and with 1 << 20 the
        // whole input is in one chunk.
        for (size_t chunk : {size_t{16}, size_t{17}, size_t{1} << 20})
            EXPECT_EQ(ReadAll(c.bytes, chunk), c.lines) << "chunk " << chunk << " bytes " << c.bytes.size();
    }
}

TEST(TextReader, ManyLoneCrsAndALongLineReadInLinearTime) {
    // Lone CRs with no LF anywhere: each line must not rescan the rest.
    const std::string crs(200000, '\r');
    // No clock is read: a reader that rescans shows up as a very long run, not as a failed
    // expectation.
    EXPECT_EQ(ReadAll(crs, 1 << 16).size(), 200000u);
    const std::string longLine = std::string(3 << 20, 'q') + "\nend";
    // The line of 3,145,728 bytes spans 768 chunks of 4096 and must still come out in one piece.
    const auto lines = ReadAll(longLine, 1 << 12);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].size(), size_t{3} << 20);
    EXPECT_EQ(lines[1], "end");
}

TEST(HeaderReader, StopsAfterTheStopLineAndSkipsEmptyLines) {
    const std::string bytes = "\r\na. Edad\r\n>joven\r\n\r\n*junk\r\n\"rest\"\r\n";
    platform::TMemoryStream stream(std::vector<uint8_t>(bytes.begin(), bytes.end()));
    TTextReader reader(stream);
    // The stop line is recognised by its first character, so "*junk" ends the header; it is
    // consumed and left out of the list.
    const platform::TStringList header = ReadHeader(reader, '*');
    EXPECT_EQ(header, (platform::TStringList{"a. Edad", ">joven"}));
    std::string_view line;
    ASSERT_TRUE(reader.ReadLine(line));
    EXPECT_EQ(line, "\"rest\"");
    // Empty lines and the stop line count as well: empty, question, answer, empty, "*junk", "rest"
    // make 6. Messages that name a line depend on this.
    EXPECT_EQ(reader.LineCount(), 6);

    // SameStrings is sensitive to case and to length: a list that is merely the beginning of the
    // other is not the same.
    EXPECT_TRUE(SameStrings(header, platform::TStringList{"a. Edad", ">joven"}));
    EXPECT_FALSE(SameStrings(header, platform::TStringList{"a. Edad", ">Joven"}));
    EXPECT_FALSE(SameStrings(header, platform::TStringList{"a. Edad"}));
}

// The parser against a header of three questions with 3, 2 and 12 answers.
TEST(AnswerParser, RulesAndMessagesOfAnAnswerLine) {
    wbtest::HookScope scope;
    const std::string ok = Items();
    const std::string sep = "Error en separador , linea 7";
    const std::string count = "Error en número de respuestas variables, linea 7";
    const std::string range = "Error en una respuesta variable, linea 7";
    const std::string items = "Error en número de respuestas, linea 7";
    // The message quotes the whole item field, converted to UTF-8, and numbers the items from 1.
    auto wrong = [](int item, const std::string& field) {
        return "Hay una respuesta errónea en la línea 7 en el item " + std::to_string(item) + " de [" + field + "]";
    };
    struct Case {
        std::string line;
        // Judged apart from the messages: a separator complaint does not make the line invalid, so
        // a case may expect both answers and a message.
        std::vector<int32_t> answers;  // empty: not valid
        std::vector<std::string> messages;
    };
    // A code is one character counted from '0', or a number in brackets. In ASCII ':' and ';'
    // follow '9', so they stand for 10 and 11, which the third question with its 12 answers
    // accepts. An answer must lie between 1 and the question's count: "131" fails because the
    // second question has 2. Up to two stray characters after a closing quote pass without a
    // message; three bring the separator message. Items differ in what they accept: '5' is wrong
    // for item 1 but right for item 17, and items 53, 55 and 56 take even '0', 'z' and 0xFF.
    const std::vector<Case> cases = {
        {AnswerLine("121"), {1, 2, 1}, {}},
        {AnswerLine("12(10)"), {1, 2, 10}, {}},
        {AnswerLine("12:"), {1, 2, 10}, {}},
        {AnswerLine("12;"), {1, 2, 11}, {}},
        {AnswerLine("(3)(2)(12)"), {3, 2, 12}, {}},
        {AnswerLine("12(1"), {1, 2, 1}, {}},                    // "(" to the end of the field
        {AnswerLine("121") + ",\"code 33\"", {1, 2, 1}, {}},    // a fourth field is ignored
        {AnswerLine("121") + "x", {1, 2, 1}, {}},               // one stray character
        {AnswerLine("121") + "xy", {1, 2, 1}, {}},              // two
        {AnswerLine("121") + "xyz", {1, 2, 1}, {sep}},          // three
        {"\"id\" \"121\",\"" + ok + "\"", {1, 2, 1}, {sep}},    // no comma after a field
        {AnswerLine("1211"), {}, {count}},
        {AnswerLine("12"), {}, {count}},
        {AnswerLine(""), {}, {count}},
        {AnswerLine("131"), {}, {range}},
        {AnswerLine("021"), {}, {range}},
        {AnswerLine("12(13)"), {}, {range}},
        {AnswerLine("12(1x)"), {}, {range}},
        {AnswerLine("12()"), {}, {range}},
        {AnswerLine("12(99999999999999999999999999)"), {}, {range}},
        {AnswerLine("1211") + "xyz", {}, {sep, count}},
        {AnswerLine("121", Items().substr(1)), {}, {items}},
        {AnswerLine("121", Items() + "1"), {}, {items}},
        {"\"id\",\"121\",\"" + ok, {}, {items}},                // no closing quote: the last character is lost
        {"\"id\",\"121\",\"" + ok + "1", {1, 2, 1}, {}},
        {AnswerLine("121", Items({{1, '0'}})), {}, {wrong(1, Items({{1, '0'}}))}},
        {AnswerLine("121", Items({{1, '5'}})), {}, {wrong(1, Items({{1, '5'}}))}},
        {AnswerLine("121", Items({{29, '4'}})), {}, {wrong(29, Items({{29, '4'}}))}},
        {AnswerLine("121", Items({{4, ' '}})), {}, {wrong(4, Items({{4, ' '}}))}},
        {AnswerLine("121", Items({{17, '5'}})), {1, 2, 1}, {}},
        {AnswerLine("121", Items({{53, '0'}, {55, 'z'}, {56, '\xFF'}})), {1, 2, 1}, {}},
        {AnswerLine("121", Items({{1, '\xE9'}})), {}, {wrong(1, platform::Cp1252ToUtf8(Items({{1, '\xE9'}})))}},
        {AnswerLine("121", ok, std::string("a\0b\xF1", 4)), {1, 2, 1}, {}},
        {"id,\"121\",\"" + ok + "\"", {}, {count}},             // a field without its opening quote is empty
        {"\"", {}, {count}},
    };
    // One parser serves all the cases, so a rejected line must leave nothing behind that changes
    // the result of the next.
    TAnswerParser parser(std::vector<int32_t>{3, 2, 12}, MakeScoringModel());
    for (const Case& c : cases) {
        RecordingSink sink;
        const auto record = parser.Parse(c.line, 7, sink);
        EXPECT_EQ(sink.messages, c.messages) << c.line;
        // A record must come back exactly when the case lists answers; the ASSERT stops the test
        // before a wrong null could be dereferenced.
        ASSERT_EQ(record != nullptr, !c.answers.empty()) << c.line;
        if (!record) continue;
        EXPECT_TRUE(record->Valid());
        ASSERT_EQ(record->VariableCount(), 3);
        // Questions are numbered from 1 in the record and from 0 in the vector.
        for (int i = 1; i <= 3; ++i) EXPECT_EQ(record->VariableAnswer(i), c.answers[static_cast<size_t>(i - 1)]);
    }
    EXPECT_TRUE(scope.Messages().empty());  // the sink took them all
}

TEST(AnswerParser, FieldsScoresAndBandsOfAValidLine) {
    wbtest::HookScope scope;
    TAnswerParser parser(std::vector<int32_t>{3, 2, 12}, MakeScoringModel());
    RecordingSink sink;
    // Factor 1 (items 1, 2, 5, 6): 8 + 9 + 4 + 0 = 21, band 2.
    const std::string items = Items({{5, '2'}});
    const auto q = parser.Parse(AnswerLine("12(10)", items, "01/02/2024 08:00:00"), 3, sink);
    ASSERT_TRUE(q);
    EXPECT_EQ(q->Identifier(), "01/02/2024 08:00:00");
    // The codes are kept as written in the file, not as the decoded answers 1, 2, 10.
    EXPECT_EQ(q->Codes(), "12(10)");
    EXPECT_EQ(q->Items(), items);
    EXPECT_EQ(q->FactorScore(1), 21);
    EXPECT_EQ(q->Band(1), 2);
    // Factor 2 with every first option: items 3, 7..17 score 0 each.
    EXPECT_EQ(q->FactorScore(2), 0);
    EXPECT_EQ(q->Band(2), 1);

    // Long identifiers and many questions leave the inline space.
    const std::string longId(500, 'i');
    // Nine questions with nine answers each, so the codes "123456789" give question i the answer i
    // and a shifted index would show.
    TAnswerParser many(std::vector<int32_t>(9, 9), MakeScoringModel());
    const auto big = many.Parse(AnswerLine("123456789", Items(), longId), 1, sink);
    ASSERT_TRUE(big);
    EXPECT_EQ(big->Identifier(), longId);
    EXPECT_EQ(big->Codes(), "123456789");
    for (int i = 1; i <= 9; ++i) EXPECT_EQ(big->VariableAnswer(i), i);
    EXPECT_TRUE(sink.messages.empty());
}

TEST(AnswerParser, AFileWithoutQuestionsNeedsAnEmptyCodesField) {
    wbtest::HookScope scope;
    TAnswerParser parser(std::vector<int32_t>{}, MakeScoringModel());
    RecordingSink sink;
    EXPECT_TRUE(parser.Parse(AnswerLine(""), 2, sink));
    EXPECT_FALSE(parser.Parse(AnswerLine("1"), 3, sink));
    EXPECT_EQ(sink.messages, std::vector<std::string>{"Error en número de respuestas variables, linea 3"});
}

TEST(AnswerParser, FactorTableFaultsAreReported) {
    wbtest::HookScope scope;
    struct Case {
        int factor, slot, value;
        std::string message;
    };
    // A zero in the first slot means a factor without items, but a zero in the second slot of
    // factor 9 is a bad value. So are a negative number and 90, one past the 89 items of a line.
    const Case cases[] = {
        {3, 0, 0, "Un factor tiene cero items"},
        {2, 4, 90, "Error en el valor de un item para un factor"},
        {9, 1, 0, "Error en el valor de un item para un factor"},
        {9, 1, -7, "Error en el valor de un item para un factor"},
    };
    for (const Case& c : cases) {
        // Each case spoils its own copy of the table, so the faults do not add up.
        TFactorTable table = StoredFactors();
        table[static_cast<size_t>(c.factor - 1)].items[static_cast<size_t>(c.slot)] = c.value;
        TAnswerParser parser(std::vector<int32_t>{}, MakeScoringModel(table));
        RecordingSink sink;
        // The model is built without complaint; the fault comes out when a line is parsed, and
        // even a correct line then gives no record.
        EXPECT_FALSE(parser.Parse(AnswerLine(""), 1, sink));
        EXPECT_EQ(sink.messages, std::vector<std::string>{c.message});
    }
}

TEST(AnswerParser, CreateShowsMessagesThroughTheHook) {
    wbtest::HookScope scope;
    TPreguntaList questions;
    questions.push_back(std::make_unique<TPregunta>("a. Edad"));
    questions.back()->Add(">joven");
    questions.back()->Add(">mayor");
    EXPECT_EQ(questions.back()->AnswerCount, 2);

    // Unlike Parse, Create hands back an object for a bad line too, and the caller has to ask
    // Valid(). The answer counts come from the questions, here one with two answers.
    const auto good = TCuestionario::Create(AnswerLine("2"), questions, 1);
    EXPECT_TRUE(good->Valid());
    EXPECT_EQ(good->VariableAnswer(1), 2);

    const auto bad = TCuestionario::Create(AnswerLine("3"), questions, 4);
    EXPECT_FALSE(bad->Valid());
    EXPECT_EQ(bad->VariableCount(), 1);
    const auto empty = TCuestionario::Create("", questions, 5);
    EXPECT_FALSE(empty->Valid());
    EXPECT_EQ(scope.Messages(), std::vector<std::string>{"Error en una respuesta variable, linea 4"});
}

TEST(AnswerParser, ManyQuestionsDoNotMakeShortLinesCostly) {
    wbtest::HookScope scope;
    // 200,000 questions: lines with a few codes fail at once; a full line is
    // as long as its codes.
    TAnswerParser parser(std::vector<int32_t>(200000, 1), MakeScoringModel());
    RecordingSink sink;
    // Work per question on each short line would come to 20,000 × 200,000, or 4 billion steps.
    for (int i = 0; i < 20000; ++i) ASSERT_FALSE(parser.Parse(AnswerLine("1"), i, sink));
    const auto full = parser.Parse(AnswerLine(std::string(200000, '1')), 1, sink);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->VariableAnswer(200000), 1);
}
