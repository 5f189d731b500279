// A table record's block read into a table as the document stream reader
// passes it on: binary data, or hexadecimal text when the first byte is odd.
// A read table keeps a sound grid at every nesting level, and written again
// it reads back to the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "GridCheck.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVFMisc.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"

using namespace richtext;

namespace {

struct OptionsData : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    uint16_t Options = dvfoSaveBinary;
    uint16_t GetDVFOptions() override { return Options; }
    void SetDVFOptions(uint16_t v) override { Options = v; }
};

void CheckGrids(const TDVTableItemInfo& t, int depth) {
    if (depth > kDVTableMaxNesting || !tabletest::GridFault(t.Rows()).empty()) abort();
    for (int r = 0; r < t.RowCount(); ++r)
        for (int c = 0; c < t.ColCount(); ++c)
            if (TDVTableCellData* cell = t.GetCell(r, c))
                for (int i = 0; i < cell->ItemListCount(); ++i)
                    if (auto* inner = dynamic_cast<TDVTableItemInfo*>(cell->GetItem(i))) CheckGrids(*inner, depth + 1);
}

bool ReadBlock(TDVTableItemInfo& t, TCustomDVData& doc, const std::string& block, int saveType) {
    t.BeginDVFRead(saveType);
    return t.ReadDVFLine("", &doc, 0, 3) && t.ReadDVFLine("1", &doc, 1, 3) && t.ReadDVFLine(block, &doc, 2, 3);
}

// The block of the table's record as written.
std::string WrittenBlock(const TDVTableItemInfo& t, OptionsData& doc) {
    platform::TMemoryStream ms;
    t.WriteDVFRecord(ms, &doc, 0, 0, "", false);
    const std::string record = ms.AsString();
    // Header, name line, "1": the binary block follows the third line end.
    size_t at = 0;
    for (int i = 0; i < 3; ++i) {
        at = record.find("\r\n", at);
        if (at == std::string::npos) abort();
        at += 2;
    }
    if (record.size() < at + 4) abort();
    return record.substr(at + 4);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    static const bool registered = [] {
        RegisterTableItemType();
        return true;
    }();
    (void)registered;
    TDVStyle style;
    OptionsData doc(&style);
    const int saveType = (data[0] & 1) != 0 ? 0 : 2;
    const std::string block(reinterpret_cast<const char*>(data) + 1, size - 1);
    TDVTableItemInfo table(&doc);
    if (!ReadBlock(table, doc, block, saveType)) {
        if (!tabletest::GridFault(table.Rows()).empty()) abort();
        return 0;
    }
    CheckGrids(table, 1);
    const std::string first = WrittenBlock(table, doc);
    TDVTableItemInfo again(&doc);
    if (!ReadBlock(again, doc, first, 2)) abort();
    CheckGrids(again, 1);
    if (WrittenBlock(again, doc) != first) abort();
    return 0;
}
