/*
 * Turns lines of quoted text into scored questionnaire records. TTextReader cuts a stream into
 * lines that are views into its own buffer, and ReadHeader takes the leading lines from it.
 * TAnswerParser splits a line into identifier, variable codes and item answers, checks them
 * against the question counts and the scoring model, and builds a TCuestionario only when every
 * check passes. The record copies its text, so it does not depend on the line it came from.
 */
#include "workbench/UCuestionario.h"

#include <algorithm>
#include <cstring>

#include "platform/rtl/CodePage.h"
#include "platform/rtl/SysUtils.h"
#include "workbench/URecordPool.h"

#if defined(__SANITIZE_ADDRESS__)
// AddressSanitizer watches separate heap blocks and would miss a stale pointer into a reused pool
// cell, so these builds allocate each record by itself.
#define QUORVA_NO_RECORD_POOL 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define QUORVA_NO_RECORD_POOL 1
#endif
#endif

namespace quorva {

using platform::IntToStr;

void TShowMessageSink::Message(const std::string& utf8) { platform::ShowMessage(utf8); }

// ---------------------------------------------------------------------------
// TTextReader

TTextReader::TTextReader(platform::TStream& stream, size_t chunkSize)
    : stream_(stream), chunk_(std::max<size_t>(chunkSize, 16)) {}

// Moves the unread data to the front and reads more. False when nothing more
// could be read (the end of the stream).
bool TTextReader::Fill() {
    // Every index into buf_ shifts with the data. This move, like the resize below, invalidates
    // the view ReadLine handed out last.
    if (begin_ > 0) {
        std::memmove(buf_.data(), buf_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        scan_ -= begin_;
        if (lfPos_ != SIZE_MAX) lfPos_ -= begin_;
        lfClear_ = lfClear_ > begin_ ? lfClear_ - begin_ : 0;
        begin_ = 0;
    }
    if (buf_.size() - end_ < chunk_ / 2) {
        // Grow for a long line, but never past what the stream still holds.
        size_t want = std::max(buf_.size() * 2, end_ + chunk_);
        const int64_t left = stream_.Remaining();
        // The extra byte keeps room above zero once the stream is drained, so Read is still called
        // and reports the end. With an empty buffer, a chunk of 16 and 5 bytes left, the buffer
        // becomes 6 bytes. A negative Remaining sets no cap.
        if (left >= 0) want = std::min<size_t>(want, end_ + static_cast<size_t>(left) + 1);
        if (want > buf_.size()) buf_.resize(want);
    }
    const size_t room = buf_.size() - end_;
    const int64_t got = room ? stream_.Read(buf_.data() + end_, static_cast<int64_t>(room)) : 0;
    // A failed read counts as the end of the stream, like a read of zero bytes.
    if (got <= 0) {
        eof_ = true;
        return false;
    }
    end_ += static_cast<size_t>(got);
    return true;
}

// The first LF at or after scan_, or end_ when the data read holds none.
size_t TTextReader::FindLf() {
    // When many lines end in CR alone before one LF, each ReadLine would search up to that same LF
    // again. The remembered position serves until scan_ passes it.
    if (lfPos_ != SIZE_MAX && lfPos_ >= scan_) return lfPos_;
    lfPos_ = SIZE_MAX;
    const size_t from = std::max(scan_, lfClear_);
    if (from < end_) {
        if (const void* hit = std::memchr(buf_.data() + from, '\n', end_ - from)) {
            lfPos_ = static_cast<size_t>(static_cast<const char*>(hit) - buf_.data());
            return lfPos_;
        }
    }
    // Marks how far the data is known to hold no LF, so text with only CR line ends is not
    // searched to its end again for every line.
    lfClear_ = end_;
    return end_;
}

// Accepts LF, CR and CR LF, even mixed: "a\rb\r\nc" gives a, b and c. The view excludes the line
// end and holds only until the next call. Text after the last line end counts as a line; an empty
// remainder does not.
bool TTextReader::ReadLine(std::string_view& line) {
    for (;;) {
        const size_t lf = FindLf();
        // A CR before the LF ends the line there (alone or as CR LF).
        const void* crHit = scan_ < lf ? std::memchr(buf_.data() + scan_, '\r', lf - scan_) : nullptr;
        size_t stop = SIZE_MAX, next = 0;
        if (crHit) {
            const size_t cr = static_cast<size_t>(static_cast<const char*>(crHit) - buf_.data());
            // Taking this CR at once would turn an LF at the start of the next chunk into an extra
            // empty line. If Fill finds the end, eof_ is set and the next pass accepts the CR
            // alone.
            if (cr + 1 == end_ && !eof_) {
                scan_ = cr;  // an LF may follow in the next chunk
                Fill();
                continue;
            }
            stop = cr;
            next = (cr + 1 < end_ && buf_[cr + 1] == '\n') ? cr + 2 : cr + 1;
        } else if (lf < end_) {
            stop = lf;
            next = lf + 1;
        }
        if (stop != SIZE_MAX) {
            line = std::string_view(buf_.data() + begin_, stop - begin_);
            begin_ = scan_ = next;
            ++lineCount_;
            return true;
        }
        // No line end so far, so the next pass searches only the bytes Fill adds.
        scan_ = end_;
        if (!eof_ && Fill()) continue;
        if (begin_ == end_) return false;
        line = std::string_view(buf_.data() + begin_, end_ - begin_);
        begin_ = scan_ = end_;
        ++lineCount_;
        return true;
    }
}

// Empty lines are dropped. The line that starts with stop is consumed too, so the reader goes on
// with the one after it.
platform::TStringList ReadHeader(TTextReader& reader, char stop) {
    platform::TStringList header;
    std::string_view line;
    while (reader.ReadLine(line)) {
        if (line.empty()) continue;
        if (line.front() == stop) break;
        header.Add(std::string(line));
    }
    return header;
}

bool SameStrings(const platform::TStringList& a, const platform::TStringList& b) { return a == b; }

// ---------------------------------------------------------------------------
// TCuestionario

namespace {
// Never destroyed: records may outlive every other static object.
TRecordPool& RecordPool() {
    static TRecordPool* pool = new TRecordPool(sizeof(TCuestionario));
    return *pool;
}
}  // namespace

void* TCuestionario::operator new(size_t size) {
#if defined(QUORVA_NO_RECORD_POOL)
    return ::operator new(size);
#else
    (void)size;  // always sizeof(TCuestionario): the class is final
    return RecordPool().Allocate();
#endif
}

// Measures the whole slabs the pool holds, not the records in use.
size_t TCuestionario::PooledBytes() { return RecordPool().SlabCount() * TRecordPool::kSlabBytes; }

void TCuestionario::operator delete(void* p) noexcept {
#if defined(QUORVA_NO_RECORD_POOL)
    ::operator delete(p);
#else
    // Must stay under the same condition as operator new, since a cell has to return to the
    // allocator it came from.
    RecordPool().Free(p);
#endif
}

TCuestionario::TCuestionario(std::string_view identifier, std::string_view codes, std::string_view items,
                             std::span<const int32_t> variableAnswers,
                             const std::array<int32_t, kFactorCount>& scores, const TFactorTable& factors)
    : scores_(scores), variableCount_(static_cast<int32_t>(variableAnswers.size())), valid_(true) {
    textLen_ = identifier.size() + codes.size();
    idLen_ = identifier.size();
    char* text = inlineText_;
    // Identifier and codes share one run of characters split at idLen_. It lies inside the object
    // when it fits, otherwise in one heap block.
    if (textLen_ > kInlineText) {
        heapText_ = std::make_unique_for_overwrite<char[]>(textLen_);
        text = heapText_.get();
    }
    std::copy(identifier.begin(), identifier.end(), text);
    std::copy(codes.begin(), codes.end(), text + idLen_);

    const size_t n = variableAnswers.size();
    const size_t inlineCount = std::min<size_t>(n, kInlineAnswers);
    std::copy_n(variableAnswers.begin(), inlineCount, inlineAnswers_);
    if (n > inlineCount) {
        extraAnswers_ = std::make_unique_for_overwrite<int32_t[]>(n - inlineCount);
        std::copy(variableAnswers.begin() + static_cast<ptrdiff_t>(inlineCount), variableAnswers.end(),
                  extraAnswers_.get());
    }

    // Short input is padded with '1' and long input is cut: "23" is kept as "2311...". Nothing is
    // checked here; Parse does that before it builds a record.
    items_.fill('1');
    std::copy_n(items.begin(), std::min(items.size(), items_.size()), items_.begin());
    for (int f = 1; f <= kFactorCount; ++f)
        bands_[static_cast<size_t>(f - 1)] = static_cast<uint8_t>(BandOf(factors[static_cast<size_t>(f - 1)], scores_[static_cast<size_t>(f - 1)]));
}

std::unique_ptr<TCuestionario> TCuestionario::Create(std::string_view line, const TPreguntaList& questions,
                                                     int64_t lineNo) {
    TAnswerParser parser(questions, MakeScoringModel());
    TShowMessageSink sink;
    auto record = parser.Parse(line, lineNo, sink);
    // A rejected or empty line still yields a record, made from the number of questions alone, so
    // the result is not null.
    if (!record) record = std::make_unique<TCuestionario>(static_cast<int32_t>(questions.size()));
    return record;
}

// ---------------------------------------------------------------------------
// Parsing

TScoringModel MakeScoringModel(const TFactorTable& factors) {
    TScoringModel model{factors, {}};
    for (int item = 1; item <= kItemCount; ++item) {
        TScoreRow row = GetScoreRow(item);
        // Parse accepts answers up to row.count, so this clamp also keeps every scored answer
        // within kMaxOptions. Rows are indexed by item number, and row 0 stays unused.
        row.count = std::clamp<int32_t>(row.count, 0, kMaxOptions);
        model.rows[static_cast<size_t>(item)] = row;
    }
    return model;
}

std::string_view ReadQuotedField(TLineCursor& cursor, int64_t lineNo, TMessageSink& sink) {
    if (cursor.Next() != '"') return {};
    // The data runs from p up to a quote before the last position, or to it.
    const std::string_view line = cursor.line;
    const size_t start = cursor.p - 1;
    const size_t avail = line.size() > cursor.p ? line.size() - cursor.p : 0;
    std::string_view field;
    // cursor.p counts from 1, start from 0. In "ab","c" with its quotes, p is 2 after the opening
    // quote, the hit gives length 2, and p moves to 5, the comma. The last character of the line
    // is left out of the search, so a field that closes there takes the other branch.
    if (const void* hit = avail ? std::memchr(line.data() + start, '"', avail) : nullptr) {
        const size_t len = static_cast<size_t>(static_cast<const char*>(hit) - (line.data() + start));
        field = line.substr(start, len);
        cursor.p += len + 1;
    } else {
        // The min keeps substr from throwing when the line stops right after the opening quote.
        field = line.substr(std::min(start, line.size()), avail);
        cursor.p = std::max<size_t>(line.size(), 1);
    }
    // Next moves p before the second test, so a field that ends the line needs no comma. The
    // message does not reject the field.
    if (cursor.Next() != ',' && cursor.p < line.size())
        sink.Message("Error en separador , linea " + IntToStr(lineNo));
    return field;
}

// answers_ takes its size from the member answerCounts_, which must therefore stay declared before
// it. Parse reuses answers_ as scratch space, so one parser cannot serve two threads at once.
TAnswerParser::TAnswerParser(std::vector<int32_t> answerCounts, TScoringModel model)
    : answerCounts_(std::move(answerCounts)), model_(std::move(model)), answers_(answerCounts_.size()) {}

namespace {
std::vector<int32_t> AnswerCountsOf(const TPreguntaList& questions) {
    std::vector<int32_t> counts;
    counts.reserve(questions.size());
    for (const auto& q : questions) counts.push_back(q->AnswerCount);
    return counts;
}
}  // namespace

TAnswerParser::TAnswerParser(const TPreguntaList& questions, TScoringModel model)
    : TAnswerParser(AnswerCountsOf(questions), std::move(model)) {}

// Returns null at the first failed check, after one message for it; an empty line gives null
// silently. The order matters, as the length check on items protects the indexing in the scoring
// loop.
std::unique_ptr<TCuestionario> TAnswerParser::Parse(std::string_view line, int64_t lineNo, TMessageSink& sink) {
    if (line.empty()) return nullptr;
    sink.BeginLine(lineNo);
    TLineCursor cursor{line, 1};
    const std::string_view identifier = ReadQuotedField(cursor, lineNo, sink);
    const std::string_view codes = ReadQuotedField(cursor, lineNo, sink);
    const std::string_view items = ReadQuotedField(cursor, lineNo, sink);

    // Variable codes: one character each, or "(" digits ")". Every code takes
    // at least one character, so a line never costs more than its length.
    const size_t v = answerCounts_.size();
    size_t k = 0;
    for (size_t i = 0; i < codes.size();) {
        int64_t number = 0;
        if (codes[i] == '(') {
            size_t close = codes.find(')', i + 1);
            if (close == std::string_view::npos) close = codes.size();
            bool digitsOnly = true;
            for (size_t j = i + 1; j < close; ++j) {
                const unsigned char c = static_cast<unsigned char>(codes[j]);
                if (c < '0' || c > '9') {
                    digitsOnly = false;
                    continue;
                }
                // Capping after each digit keeps a long run of digits from overflowing. The codes
                // "1(12)3" give 1, 12 and 3; "()" gives 0 and is rejected later.
                number = std::min<int64_t>(number * 10 + (c - '0'), kMaxCode);
            }
            if (!digitsOnly) number = 0;  // the range check rejects it
            i = close + 1;
        } else {
            // Characters past '9' simply count on, so ':' is 10 and 'A' is 17, valid only if the
            // question has that many answers.
            number = static_cast<unsigned char>(codes[i]) - 48;
            ++i;
        }
        // Tested before the store, so a surplus code cannot write past the end of answers_.
        if (k == v) {
            sink.Message("Error en número de respuestas variables, linea " + IntToStr(lineNo));
            return nullptr;
        }
        answers_[k++] = static_cast<int32_t>(number);
    }
    if (k < v) {
        sink.Message("Error en número de respuestas variables, linea " + IntToStr(lineNo));
        return nullptr;
    }
    for (size_t i = 0; i < v; ++i) {
        if (answers_[i] < 1 || answers_[i] > answerCounts_[i]) {
            sink.Message("Error en una respuesta variable, linea " + IntToStr(lineNo));
            return nullptr;
        }
    }

    if (items.size() != static_cast<size_t>(kItemCount)) {
        sink.Message("Error en número de respuestas, linea " + IntToStr(lineNo));
        return nullptr;
    }
    std::array<int32_t, kFactorCount> scores{};
    for (int f = 1; f <= kFactorCount; ++f) {
        const TFactor& factor = model_.factors[static_cast<size_t>(f - 1)];
        // This and the item range check below concern the factor table, not the line, so their
        // messages carry no line number.
        if (factor.ItemCount() <= 0) {
            sink.Message("Un factor tiene cero items");
            return nullptr;
        }
        const int count = std::min(factor.ItemCount(), kMaxFactorItems);
        int64_t score = 0;
        for (int i = 1; i <= count; ++i) {
            const int item = factor.Item(i);
            if (item < 1 || item > kItemCount) {
                sink.Message("Error en el valor de un item para un factor");
                return nullptr;
            }
            const unsigned char c = static_cast<unsigned char>(items[static_cast<size_t>(item - 1)]);
            const int answer = c < '1' ? 0 : c - 48;
            const TScoreRow& row = model_.rows[static_cast<size_t>(item)];
            // Only items that belong to a factor pass through this check. The answer '3' becomes 3
            // and must not exceed the options in the item's row.
            if (answer < 1 || answer > row.count) {
                sink.Message("Hay una respuesta errónea en la línea " + IntToStr(lineNo) + " en el item " +
                             IntToStr(item) + " de [" + platform::Cp1252ToUtf8(items) + "]");
                return nullptr;
            }
            score += row.Score(answer);
        }
        scores[static_cast<size_t>(f - 1)] = static_cast<int32_t>(score);
    }
    // Passing the model's own factors makes the bands come from the same table as the scores.
    return std::make_unique<TCuestionario>(identifier, codes, items,
                                           std::span<const int32_t>(answers_.data(), v), scores, model_.factors);
}

}  // namespace quorva
