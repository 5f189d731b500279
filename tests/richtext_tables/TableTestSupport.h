// A holding document with fixed metrics (see LayoutTestSupport.h) and helpers
// to build tables in it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTable.h"

namespace tabletest {

using namespace richtext;
using layouttest::Doc;

// Adds a table of the given size to the document and answers it.
inline TDVTableItemInfo* AddTable(TCustomDVData& data, int rows, int cols) {
    auto table = TDVTableItemInfo::CreateWithSize(rows, cols, &data);
    TDVTableItemInfo* t = table.get();
    data.AddItem("", std::move(table));
    return t;
}

// A holding document that keeps its own stream options, as a view does.
struct OptionsData : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    uint16_t Options = 0;
    uint16_t GetDVFOptions() override { return Options; }
    void SetDVFOptions(uint16_t v) override { Options = v; }
};

// A holding document of an editor: its tables show their grid.
struct EditorDoc : TDVCanvasFormattedData {
    using TDVCanvasFormattedData::TDVCanvasFormattedData;
    bool IsEditor() override { return true; }
};

// The whole document written as RTF; a failed write fails the test.
inline std::string WholeRtf(TCustomDVData& data) {
    platform::TMemoryStream ms;
    const int n = data.ItemListCount();
    EXPECT_TRUE(data.WriteRTF(ms, "", 0, data.ItemStartOffset(0), n - 1, data.ItemEndOffset(n - 1), false, 0,
                              platform::clNone, nullptr));
    return ms.AsString();
}

// Spans the rectangle from its top-left cell, emptying the slots it covers.
inline void Merge(TDVTableItemInfo& t, int row, int col, int rowSpan, int colSpan) {
    for (int r = row; r < row + rowSpan; ++r)
        for (int c = col; c < col + colSpan; ++c)
            if (r != row || c != col) t.Rows().GetItem(r)->TakeCell(c);
    t.GetCell(row, col)->RowSpan = rowSpan;
    t.GetCell(row, col)->ColSpan = colSpan;
}

// Expects fn to raise EDocViewError with message.
template <class F>
void ExpectDocViewError(F&& fn, const std::string& message) {
    try {
        fn();
        ADD_FAILURE() << "no error, expected \"" << message << "\"";
    } catch (const EDocViewError& e) {
        EXPECT_EQ(std::string(e.what()), message);
    }
}

}  // namespace tabletest
