// A document read from RTF text, with its top-level tables at hand.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "TableTestSupport.h"
#include "platform/rtl/Classes.h"
#include "richtext/model/DVRTFReaderProps.h"

namespace tabletest {

// Reads RTF text into a fresh document as it is constructed, keeps the code the reader returned,
// and gathers the tables among the document's own items for tests to examine; the document owns
// those tables, so the pointers last no longer than it does.
struct Imported {
    Doc doc{600};
    uint8_t code = 0;
    std::vector<TDVTableItemInfo*> tables;  // top-level tables in document order

    explicit Imported(const std::string& rtf,
                      const std::function<void(TDVRTFReaderProperties&, Doc&)>& setUp = nullptr) {
        RegisterTableItemType();
        TDVRTFReaderProperties props;
        // Runs before the read, so it can change the reader's properties or the document that
        // receives the text.
        if (setUp) setUp(props, doc);
        platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
        code = props.ReadFromStream(ms, doc.data.get());
        for (int i = 0; i < doc.data->ItemListCount(); ++i)
            if (auto* t = dynamic_cast<TDVTableItemInfo*>(doc.data->GetItem(i))) tables.push_back(t);
    }
    TDVTableItemInfo& Table(size_t i = 0) {
        // EXPECT_LT only records a failure and goes on; at() then throws for a bad index.
        EXPECT_LT(i, tables.size());
        return *tables.at(i);
    }
};

}  // namespace tabletest
