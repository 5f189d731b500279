// Windows-1252 to UTF-16 and back over 100 MB of text: the code-page
// conversions, the ANSI page's own routines, the engine's item-text
// conversions, and the C library's iconv on the same data for comparison.
#include "platform/rtl/CodePage.h"
#include "platform/rtl/CodePages.h"
#include "richtext/model/DVUni.h"

#include <benchmark/benchmark.h>

#include <iconv.h>
#include <malloc.h>

#include <cstdlib>
#include <random>
#include <string>

namespace {

// In bytes of Windows-1252. The same text in UTF-16 takes twice that, 200 MiB.
constexpr size_t kTextSize = 100u * 1024 * 1024;
constexpr unsigned kToUnicodeFlags = platform::MB_PRECOMPOSED | platform::MB_USEGLYPHCHARS;
constexpr unsigned kFromUnicodeFlags =
    platform::WC_COMPOSITECHECK | platform::WC_SEPCHARS | platform::WC_DISCARDNS | platform::WC_DEFAULTCHAR;

// Spanish-looking text: words of ASCII letters with accented letters, the
// euro sign and typographic quotes (bytes 0x80-0x9F) now and then. Only bytes
// the page defines, so that iconv converts all of it.
const std::string& Text1252() {
    // Built on the first call and kept for the whole run. main makes that call, so no benchmark
    // times the building.
    static const std::string text = [] {
        // A hex escape takes in every hex digit that follows, so some literals are split: without
        // the break, "\x80" "12,50 " would read the 1 and the 2 as part of the escape, and
        // "Espa\xF1" "a " the final a.
        const std::string pieces[] = {"de ", "la ", "evaluaci\xF3n ", "riesgo ", "psicosocial ", "a\xF1o ",
                                      "\x93" "trabajo\x94 ", "m\xE1s ", "\x80" "12,50 ", "\xBF" "qu\xE9? ",
                                      "situaci\xF3n ", "adecuada. ", "Espa\xF1" "a ", "\x96 ", "\xDA" "ltimo "};
        // The seed is fixed, so every run converts the same text and results can be compared
        // between runs.
        std::mt19937 rng(1252);
        std::string s;
        // The last piece can run past kTextSize by at most 11 bytes, as the longest has 12, so the
        // spare 32 avoid a reallocation.
        s.reserve(kTextSize + 32);
        while (s.size() < kTextSize) s += pieces[rng() % std::size(pieces)];
        // The cut may fall inside a word but not inside a character, since each is one byte here.
        s.resize(kTextSize);
        return s;
    }();
    return text;
}

const std::u16string& Text16() {
    // One UTF-16 unit for each byte, so both texts have the same size(). This result is also what
    // the iconv output is compared with.
    static const std::u16string text = platform::Cp1252ToUtf16(Text1252());
    return text;
}

// Called after the timed loop, so the comparison costs no measured time. An error set here marks
// the benchmark as failed in the report.
void Check(benchmark::State& state, bool ok) {
    if (!ok) state.SkipWithError("conversion gave a different result");
}

void BM_CodePages_ToUtf16(benchmark::State& state) {
    const std::string& in = Text1252();
    // Called only so that the other text exists before timing starts.
    Text16();
    for (auto _ : state) {
        auto out = platform::MultiByteToWideChar(1252, kToUnicodeFlags, in);
        benchmark::DoNotOptimize(out->data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_CodePages_FromUtf16(benchmark::State& state) {
    const std::u16string& in = Text16();
    Text1252();
    for (auto _ : state) {
        auto out = platform::WideCharToMultiByte(1252, kFromUnicodeFlags, in, '?');
        benchmark::DoNotOptimize(out->data());
    }
    // The size of the UTF-16 text is in units, which equals the bytes of the 1252 text. Rates in
    // both directions therefore count the same 100 MiB per pass and can be set side by side.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_CodePages_RoundTrip(benchmark::State& state) {
    const std::string& in = Text1252();
    bool same = true;
    for (auto _ : state) {
        const auto wide = platform::MultiByteToWideChar(1252, kToUnicodeFlags, in);
        const auto back = platform::WideCharToMultiByte(1252, kFromUnicodeFlags, *wide, '?');
        // Only the size is compared inside the loop, as it costs almost nothing. The contents are
        // compared once, after timing.
        same = same && back->size() == in.size();
        benchmark::DoNotOptimize(back->data());
    }
    Check(state, same && *platform::WideCharToMultiByte(1252, kFromUnicodeFlags, Text16(), '?') == in);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

// The ANSI page's own routines (platform/rtl/CodePage.h).
void BM_Cp1252_RoundTrip(benchmark::State& state) {
    const std::string& in = Text1252();
    Text16();
    for (auto _ : state) {
        const std::u16string wide = platform::Cp1252ToUtf16(in);
        const std::string back = platform::Utf16ToCp1252(wide);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

// The engine's item-text conversions (UTF-16 packed into bytes).
void BM_ItemText_RoundTrip(benchmark::State& state) {
    const std::string& in = Text1252();
    Text16();
    for (auto _ : state) {
        // The wide text is a std::string here, two bytes per character, so it holds 200 MiB for
        // the 100 MiB input.
        const std::string wide = richtext::ConvertToUnicodeText(1252, in);
        const std::string back = richtext::ConvertFromUnicodeText(1252, wide);
        benchmark::DoNotOptimize(back.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

// iconv(3) over the whole buffer in one call each way.
bool IconvAll(iconv_t cd, const char* in, size_t inSize, char* out, size_t outSize, size_t& produced) {
    // iconv takes a non-const pointer to its input, though it does not write to the bytes.
    char* inp = const_cast<char*>(in);
    char* outp = out;
    size_t inLeft = inSize, outLeft = outSize;
    // The descriptor is used again on every pass, and this call puts it back in its initial state.
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    // iconv moves the pointers on and lowers both counts. It returns -1 for an invalid sequence,
    // an incomplete one or a full output, and any of these counts as failure.
    if (iconv(cd, &inp, &inLeft, &outp, &outLeft) == static_cast<size_t>(-1)) return false;
    // For "a" and the euro sign into UTF-16 with 4 bytes of room, nothing is left over and
    // produced is 4.
    produced = outSize - outLeft;
    return true;
}

void BM_Iconv_ToUtf16(benchmark::State& state) {
    const std::string& in = Text1252();
    // The byte order is named, since plain "UTF-16" may put a byte order mark in front, which
    // would not fit in the output and would not match Text16(). The target comes first in
    // iconv_open, then the source.
    iconv_t cd = iconv_open("UTF-16LE", "CP1252");
    std::u16string out;
    bool ok = true;
    for (auto _ : state) {
        out = std::u16string(in.size(), u'\0');  // a fresh result each pass, as the converters return
        size_t produced = 0;
        // The room is exact, two bytes per input byte. After a failure the && skips the conversion
        // in later passes.
        ok = ok && IconvAll(cd, in.data(), in.size(), reinterpret_cast<char*>(out.data()), out.size() * 2, produced);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    // ok covers the success of all passes, while the contents compared are those of the last one.
    Check(state, ok && out == Text16());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_Iconv_FromUtf16(benchmark::State& state) {
    const std::u16string& in = Text16();
    iconv_t cd = iconv_open("CP1252", "UTF-16LE");
    std::string out;
    bool ok = true;
    for (auto _ : state) {
        // One byte per UTF-16 unit is enough, as the text holds only characters of the page.
        out = std::string(in.size(), '\0');
        size_t produced = 0;
        ok = ok && IconvAll(cd, reinterpret_cast<const char*>(in.data()), in.size() * 2, out.data(), out.size(),
                            produced);
        benchmark::DoNotOptimize(out.data());
    }
    iconv_close(cd);
    Check(state, ok && out == Text1252());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

void BM_Iconv_RoundTrip(benchmark::State& state) {
    const std::string& in = Text1252();
    iconv_t to = iconv_open("UTF-16LE", "CP1252");
    iconv_t from = iconv_open("CP1252", "UTF-16LE");
    bool ok = true;
    for (auto _ : state) {
        // Allocated per pass like the converters' results above.
        std::u16string wide(in.size(), u'\0');
        std::string back(in.size(), '\0');
        size_t produced = 0;
        ok = ok && IconvAll(to, in.data(), in.size(), reinterpret_cast<char*>(wide.data()), wide.size() * 2, produced);
        ok = ok && IconvAll(from, reinterpret_cast<const char*>(wide.data()), wide.size() * 2, back.data(),
                            back.size(), produced);
        benchmark::DoNotOptimize(back.data());
    }
    iconv_close(to);
    iconv_close(from);
    // Only the success of the calls is checked here. The one-way iconv benchmarks compare the
    // contents.
    Check(state, ok);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(in.size()));
}

}  // namespace

// Each conversion is registered next to its iconv peer so that they are adjacent in the report. A
// pass is long, so the minimum time asks for at least a second of them.
BENCHMARK(BM_CodePages_ToUtf16)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Iconv_ToUtf16)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CodePages_FromUtf16)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Iconv_FromUtf16)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_CodePages_RoundTrip)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Cp1252_RoundTrip)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_ItemText_RoundTrip)->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_Iconv_RoundTrip)->Unit(benchmark::kMillisecond)->MinTime(1.0);

// Large results come from the heap and go back to it rather than to the
// system, so that every pass measures the conversion and not the first
// touch of fresh pages (which is very slow on virtual machines).
int main(int argc, char** argv) {
    mallopt(M_MMAP_THRESHOLD, 1 << 30);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
    {
        // Filling the string writes to all its pages. The 800 MiB exceed what is held at once
        // later: the two texts take 300, and the iconv pass to UTF-16 holds its old and new
        // results together, another 400.
        std::string warm(800u * 1024 * 1024, '\1');
        benchmark::DoNotOptimize(warm.data());
    }
    // Built after the warm-up block is released and before any benchmark runs.
    Text1252();
    Text16();
    benchmark::Initialize(&argc, argv);
    // Initialize removes the flags it knows from argv, so whatever is left is reported and ends
    // the run with exit code 1.
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
