// What the workbench registers at start: after it, RTF read into a document
// brings its tables in as table items.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/rtl/Classes.h"
#include "richtext/edit/DVTable.h"
#include "richtext/model/DVRTFReaderProps.h"
#include "richtext/model/DVStyle.h"
#include "richtext/view/DVCanvasData.h"
#include "workbench/UArranque.h"

namespace {

using namespace richtext;

TEST(WorkbenchStart, TablesInRtfBecomeTableItems) {
    quorva::RegisterDocumentClasses();
    quorva::RegisterDocumentClasses();  // again: nothing changes
    ASSERT_TRUE(HasRTFTableBuilder());
    TDVStyle style;
    TDVCanvasFormattedData data(&style);
    TDVRTFReaderProperties props;
    const std::string rtf = "{\\rtf1 \\trowd\\cellx1000\\cellx2000\\intbl A\\cell B\\cell\\row \\pard after\\par}";
    platform::TMemoryStream ms(std::vector<uint8_t>(rtf.begin(), rtf.end()));
    ASSERT_EQ(props.ReadFromStream(ms, &data), 0);
    int tables = 0;
    for (int i = 0; i < data.ItemListCount(); ++i)
        if (auto* t = dynamic_cast<TDVTableItemInfo*>(data.GetItem(i))) {
            ++tables;
            EXPECT_EQ(t->RowCount(), 1);
            EXPECT_EQ(t->ColCount(), 2);
        }
    EXPECT_EQ(tables, 1);
}

}  // namespace
