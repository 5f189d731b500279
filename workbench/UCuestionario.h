// The answers file: its line reader, the header reader, the answer-line
// parser and the records it fills (descriptive questions, questionnaires and
// the objects of the selection lists).
//
// File data (lines, fields, question texts) is Windows-1252 bytes and is
// compared byte for byte; messages are UTF-8.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/rtl/Classes.h"
#include "workbench/UPuntuaciones.h"
#include "workbench/UTodo.h"

namespace quorva {

// ---------------------------------------------------------------------------
// Where the parser's messages go. The default shows each in a message box.

class TMessageSink {
public:
    virtual ~TMessageSink() = default;
    // Called before the messages of each parsed line.
    virtual void BeginLine(int64_t /*lineNo*/) {}
    virtual void Message(const std::string& utf8) = 0;
};

class TShowMessageSink : public TMessageSink {
public:
    void Message(const std::string& utf8) override;
};

// ---------------------------------------------------------------------------
// Lines of a text stream, read in large chunks. A line ends at CR LF, at LF or
// at a lone CR; a last line without an ending counts, an empty tail does not.
// Line contents are raw bytes (NUL included). The buffer never grows past the
// longest line plus one chunk, nor past the stream's size.

class TTextReader {
public:
    explicit TTextReader(platform::TStream& stream, size_t chunkSize = size_t{1} << 20);

    // The next line, valid until the next call; false at the end.
    bool ReadLine(std::string_view& line);
    // Physical lines read so far (empty ones included).
    int64_t LineCount() const { return lineCount_; }

private:
    bool Fill();
    size_t FindLf();

    platform::TStream& stream_;
    std::vector<char> buf_;
    size_t chunk_;
    size_t begin_ = 0;  // start of the unread data
    size_t scan_ = 0;   // no line end in [begin_, scan_)
    size_t end_ = 0;    // end of the data read
    size_t lfPos_ = SIZE_MAX;   // the first LF at or after scan_, when known
    size_t lfClear_ = 0;        // [.., lfClear_) holds no LF past the last one found
    bool eof_ = false;
    int64_t lineCount_ = 0;
};

// The non-empty lines from the reader's position up to, not including, the
// first non-empty line that begins with stop (or to the end); the reader is
// left after the stop line.
platform::TStringList ReadHeader(TTextReader& reader, char stop);

// Same count and equal strings at every position, byte for byte.
bool SameStrings(const platform::TStringList& a, const platform::TStringList& b);

// ---------------------------------------------------------------------------
// Records.

// A descriptive question of the header with its answer lines (each with its ">").
class TPregunta {
public:
    explicit TPregunta(std::string text) : Text(std::move(text)) {}
    void Add(std::string line) {
        Answers.Add(std::move(line));
        ++AnswerCount;
    }

    std::string Text;
    int32_t AnswerCount = 0;
    platform::TStringList Answers;
};

using TPreguntaList = std::vector<std::unique_ptr<TPregunta>>;

// The object of an entry of the selection lists: for an answer line the
// character of code 48 + its number within its question, "0" for a question
// line; and the 1-based number of the question it belongs to (0 before any).
struct TEMsg {
    std::string Text;
    int32_t Number = 0;
};

// One parsed answer line. Kept compact: a loaded file holds one per respondent,
// and records live in a pool of large slabs.
class TCuestionario final {
public:
    static void* operator new(size_t size);
    static void operator delete(void* p) noexcept;
    // Memory the record pool holds from the system now.
    static size_t PooledBytes();

    static constexpr size_t kInlineText = 32;
    static constexpr int kInlineAnswers = 4;

    // An empty record, not valid, for a file with variableCount questions.
    explicit TCuestionario(int32_t variableCount = 0) : variableCount_(variableCount) {}
    // A valid record from its fields and factor scores; the bands follow
    // from the factors' thresholds. variableAnswers.size() is the variable count.
    TCuestionario(std::string_view identifier, std::string_view codes, std::string_view items,
                  std::span<const int32_t> variableAnswers, const std::array<int32_t, kFactorCount>& scores,
                  const TFactorTable& factors = StoredFactors());
    TCuestionario(const TCuestionario&) = delete;
    TCuestionario& operator=(const TCuestionario&) = delete;

    // Parses a line of a file with these questions; messages through the
    // message hook with lineNo as their line number. The caller keeps the
    // record when Valid(). Invalid records carry no fields.
    static std::unique_ptr<TCuestionario> Create(std::string_view line, const TPreguntaList& questions,
                                                 int64_t lineNo);

    bool Valid() const { return valid_; }
    int32_t VariableCount() const { return variableCount_; }
    std::string_view Identifier() const { return {Text(), idLen_}; }
    std::string_view Codes() const { return {Text() + idLen_, textLen_ - idLen_}; }
    // Exactly 89 characters, one per item: "1" is the first option.
    std::string_view Items() const { return {items_.data(), items_.size()}; }
    // The answer character of item 1..89.
    char ItemChar(int item) const { return items_[static_cast<size_t>(item - 1)]; }
    // 1-based answer number of descriptive question i = 1..VariableCount().
    int32_t VariableAnswer(int i) const {
        return i <= kInlineAnswers ? inlineAnswers_[i - 1] : extraAnswers_[static_cast<size_t>(i - 1 - kInlineAnswers)];
    }
    // f = 1..9.
    int32_t FactorScore(int f) const { return scores_[static_cast<size_t>(f - 1)]; }
    int32_t Band(int f) const { return bands_[static_cast<size_t>(f - 1)]; }

private:
    const char* Text() const { return heapText_ ? heapText_.get() : inlineText_; }

    std::unique_ptr<char[]> heapText_;     // identifier then codes, when they do not fit inline
    std::unique_ptr<int32_t[]> extraAnswers_;  // answers past the inline ones
    size_t textLen_ = 0;
    size_t idLen_ = 0;
    char inlineText_[kInlineText] = {};
    int32_t inlineAnswers_[kInlineAnswers] = {};
    std::array<int32_t, kFactorCount> scores_ = {};
    int32_t variableCount_ = 0;
    std::array<char, kItemCount> items_ = {};
    std::array<uint8_t, kFactorCount> bands_ = {};
    bool valid_ = false;
};

// ---------------------------------------------------------------------------
// The answer-line parser.

// What a line is scored with: the factor table and the score row of every item.
struct TScoringModel {
    TFactorTable factors;
    std::array<TScoreRow, kItemCount + 1> rows;  // by item number; [0] unused
};

// The stored factor table over the item bank (SplitItemBank first).
TScoringModel MakeScoringModel(const TFactorTable& factors = StoredFactors());

// The parser's position in a line: p is 1-based. Taking a character at the
// line's last position always yields a double quote, and p stays there.
struct TLineCursor {
    std::string_view line;
    size_t p = 1;

    char Next() {
        if (p >= line.size()) return '"';
        return line[p++ - 1];
    }
};

// Reads the next double-quoted field. A field that does not start with a
// quote is empty (the character is consumed). A closing quote followed by
// anything but a comma before the line's last position shows
// "Error en separador , linea <n>"; the field stands.
std::string_view ReadQuotedField(TLineCursor& cursor, int64_t lineNo, TMessageSink& sink);

// Parses answer lines of one file. Reusable: the scratch space is kept, so a
// line costs work in proportion to its own length.
class TAnswerParser {
public:
    // answerCounts: the number of answers of each descriptive question.
    TAnswerParser(std::vector<int32_t> answerCounts, TScoringModel model);
    TAnswerParser(const TPreguntaList& questions, TScoringModel model);

    // A new record when the line is valid; nullptr otherwise (after its message).
    std::unique_ptr<TCuestionario> Parse(std::string_view line, int64_t lineNo, TMessageSink& sink);

    int32_t VariableCount() const { return static_cast<int32_t>(answerCounts_.size()); }

    // Parenthesised codes saturate here; no question has that many answers.
    static constexpr int32_t kMaxCode = INT32_MAX;

private:
    std::vector<int32_t> answerCounts_;
    TScoringModel model_;
    std::vector<int32_t> answers_;
};

}  // namespace quorva
