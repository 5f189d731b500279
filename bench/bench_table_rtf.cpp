// Tables through RTF and DVF: a 10,000 x 11 table shaped like the
// workbench's descriptive table, written with the row words a word processor
// writes (paddings, four borders per cell, a paragraph reset per cell), and a
// 2,000-row table with horizontal and vertical merges. Measured: the import
// (rows/s and bytes held per cell), at 2,500, 5,000 and 10,000 rows for the
// complexity fit; the RTF output of the imported document; DVF write plus
// read of it; the bytes an empty cell holds. The files are written into
// $QUORVA_BENCH_TABLE_OUT (default: the program's temporary folder) as
// table_<rows>x11.rtf and table_merged_2000.rtf, so that other programs can
// be timed on the same bytes; BM_ImportFileOnce and BM_ImportAndWriteFileOnce
// are the whole job once, for timing this program as a process beside them
// (on the file $QUORVA_BENCH_TABLE_FILE names in that directory, default
// table_10000x11.rtf).
#include <benchmark/benchmark.h>

#include "AllocCount.h"
#include "BenchTempDir.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTable.h"
#include "richtext/edit/DVTableImport.h"
#include "richtext/model/CDVData.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVFuncs.h"
#include "richtext/model/DVItemGraphic.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

namespace {

using namespace richtext;

constexpr int kCols = 11;

std::string OutPath(const std::string& name) {
    const char* dir = std::getenv("QUORVA_BENCH_TABLE_OUT");
    if (dir == nullptr || *dir == 0) return benchtemp::BenchTempFile(name);
    std::string p = dir;
    if (p.back() != '/') p += '/';
    return p + name;
}

const char* const kHeader =
    "{\\rtf1\\ansi\\deff3\\adeflang1025\n"
    "{\\fonttbl{\\f0\\froman\\fprq2\\fcharset0 Times New Roman;}{\\f3\\fswiss\\fprq2\\fcharset0 Arial;}}\n"
    "{\\colortbl;\\red0\\green0\\blue0;\\red192\\green216\\blue240;}\n"
    "{\\stylesheet{\\s0\\snext0\\ql\\nowidctlpar\\hyphpar0\\ltrpar\\cf0\\f3\\fs16\\lang1033 Normal;}}\n"
    "\\paperw11906\\paperh16838\\margl1134\\margr1134\\margt1134\\margb1134\n"
    "\\pard\\plain \\s0\\ql\\f3\\fs16 Datos descriptivos\\par\n";

const char* const kBorder = "\\brdrs\\brdrw10\\brdrcf1";

std::string RowWords(const std::vector<std::string>& cellWords, const std::vector<int>& edges) {
    std::string s = "\\trowd\\trql\\ltrrow\\trpaddft3\\trpaddt55\\trpaddfl3\\trpaddl55\\trpaddfb3\\trpaddb55"
                    "\\trpaddfr3\\trpaddr55";
    for (size_t c = 0; c < edges.size(); ++c) {
        s += cellWords[c];
        for (const char* side : {"\\clbrdrt", "\\clbrdrl", "\\clbrdrb", "\\clbrdrr"}) s += std::string(side) + kBorder;
        s += "\\cellx" + std::to_string(edges[c]);
    }
    return s + "\n";
}

std::string CellText(const std::string& text) {
    return "\\pard\\plain \\s0\\ql\\nowidctlpar\\intbl\\ltrpar\\cf0\\f3\\fs16\\lang1033{\\rtlch \\ltrch\\loch " + text +
           "}\\cell";
}

// The descriptive table: a name, a count and nine factors of four bands.
std::string DescriptiveTable(int rows) {
    std::string rtf = kHeader;
    std::vector<int> edges;
    for (int c = 0; c < kCols; ++c) edges.push_back(1400 + c * 880);
    const std::vector<std::string> plain(kCols);
    for (int r = 0; r < rows; ++r) {
        rtf += RowWords(plain, edges);
        rtf += CellText("Cuestionario " + std::to_string(r + 1));
        rtf += CellText(std::to_string(100 + r % 57));
        for (int c = 2; c < kCols; ++c) rtf += CellText(std::to_string(10 + (r * c) % 80) + " " + std::to_string(r % 9));
        rtf += "\\pard\\plain \\s0\\ql\\nowidctlpar\\intbl\\ltrpar\\cf0\\f3\\fs16\\lang1033\\row\n";
    }
    return rtf + "\\pard\\plain \\s0\\ql\\f3\\fs16 Fin.\\par}\n";
}

// 2,000 rows of six columns: every fourth row starts a block whose first
// column spans four rows; in each row the columns 2 and 3 are joined, and
// every other row joins columns 4 and 5 as well.
std::string MergedTable(int rows) {
    std::string rtf = kHeader;
    const std::vector<int> edges = {1600, 3200, 4800, 6400, 8000, 9600};
    for (int r = 0; r < rows; ++r) {
        std::vector<std::string> words(6);
        words[0] = r % 4 == 0 ? "\\clvmgf" : "\\clvmrg";
        words[2] = "\\clmgf";
        words[3] = "\\clmrg";
        if (r % 2 == 0) {
            words[4] = "\\clmgf\\clcbpat2";
            words[5] = "\\clmrg";
        }
        rtf += RowWords(words, edges);
        for (int c = 0; c < 6; ++c) rtf += CellText(c == 0 && r % 4 != 0 ? "" : "m" + std::to_string(r) + "." + std::to_string(c));
        rtf += "\\pard\\plain \\s0\\ql\\nowidctlpar\\intbl\\ltrpar\\cf0\\f3\\fs16\\lang1033\\row\n";
    }
    return rtf + "\\pard\\plain \\s0\\ql\\f3\\fs16 Fin.\\par}\n";
}

const std::string& File(int rows, bool merged) {
    static std::vector<std::pair<int, std::string>> made;
    const int key = merged ? -rows : rows;
    for (const auto& m : made)
        if (m.first == key) return m.second;
    made.emplace_back(key, merged ? MergedTable(rows) : DescriptiveTable(rows));
    const std::string name = merged ? "table_merged_" + std::to_string(rows) + ".rtf"
                                    : "table_" + std::to_string(rows) + "x11.rtf";
    std::ofstream(OutPath(name), std::ios::binary) << made.back().second;
    return made.back().second;
}

struct OptionsData : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    uint16_t Options = dvfoSaveBinary | dvfoSaveTextStyles | dvfoSaveParaStyles;
    uint16_t GetDVFOptions() override { return Options; }
    void SetDVFOptions(uint16_t v) override { Options = v; }
};

struct TDoc {
    TDVStyle style;
    TDVRTFReaderProperties props;
    std::unique_ptr<OptionsData> data;
    TDoc() {
        RegisterStandardItemTypes();
        RegisterTableItemType();
        DVScreenPixelsPerInchOverride = 96;
        data = std::make_unique<OptionsData>(&style);
        data->AreaWidth = 800;
        props.TextStyleMode = dvrsAddIfNeeded;
        props.ParaStyleMode = dvrsAddIfNeeded;
        props.UnicodeMode = dvruMixed;
    }
    bool Import(const std::string& rtf) {
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        return props.ReadFromStream(ms, data.get()) == 0;
    }
    std::string Rtf() {
        platform::TMemoryStream ms;
        const int n = data->ItemListCount();
        data->WriteRTF(ms, "", 0, data->ItemStartOffset(0), n - 1, data->ItemEndOffset(n - 1), false, 0,
                       platform::clNone, nullptr);
        return ms.AsString();
    }
    std::string Dvf() {
        platform::TMemoryStream ms;
        data->WriteDVF(ms, dvfsWhole, platform::clNone, nullptr, nullptr);
        return ms.AsString();
    }
    bool LoadDvf(const std::string& bytes) {
        platform::TMemoryStream ms(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        return data->LoadDVF(ms, nullptr, nullptr, nullptr);
    }
    int64_t Cells() {
        int64_t n = 0;
        for (int i = 0; i < data->ItemListCount(); ++i)
            if (auto* t = dynamic_cast<TDVTableItemInfo*>(data->GetItem(i))) n += int64_t{t->RowCount()} * t->ColCount();
        return n;
    }
};

void Import(benchmark::State& state, int rows, bool merged) {
    const std::string& file = File(rows, merged);
    int64_t cells = 0;
    double bytesPerCell = 0;
    for (auto _ : state) {
        auto doc = std::make_unique<TDoc>();
        const int64_t before = benchalloc::LiveBytes();
        if (!doc->Import(file)) state.SkipWithError("import failed");
        state.PauseTiming();
        cells = doc->Cells();
        bytesPerCell = static_cast<double>(benchalloc::LiveBytes() - before) / static_cast<double>(cells);
        doc.reset();  // freeing the document is not the import
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(file.size()));
    state.SetComplexityN(rows);
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["cells"] = static_cast<double>(cells);
    state.counters["bytes_per_cell"] = bytesPerCell;
    state.counters["file_bytes_per_cell"] = static_cast<double>(file.size()) / static_cast<double>(cells);
}

void BM_ImportTable(benchmark::State& state) { Import(state, static_cast<int>(state.range(0)), false); }
BENCHMARK(BM_ImportTable)->Arg(2500)->Arg(5000)->Arg(10000)->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);

void BM_ImportMergedTable(benchmark::State& state) { Import(state, 2000, true); }
BENCHMARK(BM_ImportMergedTable)->Unit(benchmark::kMillisecond);

// The RTF output of the imported document.
void WriteRtf(benchmark::State& state, int rows, bool merged) {
    TDoc doc;
    if (!doc.Import(File(rows, merged))) state.SkipWithError("import failed");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string out = doc.Rtf();
        bytes = out.size();
        benchmark::DoNotOptimize(out.data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["out_bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(doc.Cells());
}

void BM_WriteRtfTable10000(benchmark::State& state) { WriteRtf(state, 10000, false); }
BENCHMARK(BM_WriteRtfTable10000)->Unit(benchmark::kMillisecond);

void BM_WriteRtfMergedTable(benchmark::State& state) { WriteRtf(state, 2000, true); }
BENCHMARK(BM_WriteRtfMergedTable)->Unit(benchmark::kMillisecond);

// DVF of the imported document written, then read into a fresh document.
void DvfWriteRead(benchmark::State& state, int rows, bool merged) {
    TDoc doc;
    if (!doc.Import(File(rows, merged))) state.SkipWithError("import failed");
    size_t bytes = 0;
    for (auto _ : state) {
        const std::string dvf = doc.Dvf();
        bytes = dvf.size();
        auto back = std::make_unique<TDoc>();
        if (!back->LoadDvf(dvf)) state.SkipWithError("DVF did not read back");
        state.PauseTiming();
        back.reset();
        state.ResumeTiming();
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
    state.counters["rows_per_s"] = benchmark::Counter(rows, benchmark::Counter::kIsIterationInvariantRate);
    state.counters["dvf_bytes_per_cell"] = static_cast<double>(bytes) / static_cast<double>(doc.Cells());
}

void BM_DvfWriteReadTable10000(benchmark::State& state) { DvfWriteRead(state, 10000, false); }
BENCHMARK(BM_DvfWriteReadTable10000)->Unit(benchmark::kMillisecond);

void BM_DvfWriteReadMergedTable(benchmark::State& state) { DvfWriteRead(state, 2000, true); }
BENCHMARK(BM_DvfWriteReadMergedTable)->Unit(benchmark::kMillisecond);

// What a table of empty cells holds per cell, made with the sized
// constructor inside a document.
void BM_EmptyCellMemory(benchmark::State& state) {
    const int rows = 10000;
    double perCell = 0;
    for (auto _ : state) {
        TDoc doc;
        const int64_t before = benchalloc::LiveBytes();
        doc.data->AddItem("", TDVTableItemInfo::CreateWithSize(rows, kCols, doc.data.get()));
        perCell = static_cast<double>(benchalloc::LiveBytes() - before) / (rows * kCols);
        state.PauseTiming();
        doc.data->Clear();
        state.ResumeTiming();
    }
    state.counters["bytes_per_empty_cell"] = perCell;
}
BENCHMARK(BM_EmptyCellMemory)->Unit(benchmark::kMillisecond);

std::string ReadWhole(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    std::stringstream ss;
    ss << f.rdbuf();
    return ss.str();
}

// The whole job once, file to document (and back to a file), for timing
// the program as a process: run with --benchmark_filter naming one of these
// after a first run has written the files.
std::string OnceFile() {
    const char* name = std::getenv("QUORVA_BENCH_TABLE_FILE");
    return OutPath(name != nullptr && *name != 0 ? name : "table_10000x11.rtf");
}

void BM_ImportFileOnce(benchmark::State& state) {
    const std::string path = OnceFile();
    for (auto _ : state) {
        TDoc doc;
        if (!doc.Import(ReadWhole(path))) state.SkipWithError("import failed (run the other benchmarks first)");
    }
}
BENCHMARK(BM_ImportFileOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ImportAndWriteFileOnce(benchmark::State& state) {
    const std::string path = OnceFile();
    for (auto _ : state) {
        TDoc doc;
        if (!doc.Import(ReadWhole(path))) state.SkipWithError("import failed (run the other benchmarks first)");
        std::ofstream(path + ".out.rtf", std::ios::binary) << doc.Rtf();
    }
}
BENCHMARK(BM_ImportAndWriteFileOnce)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
