// A holding document with fixed metrics (see LayoutTestSupport.h) and helpers
// to build tables in it.
#pragma once

#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "LayoutTestSupport.h"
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
