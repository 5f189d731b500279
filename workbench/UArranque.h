// What the workbench registers with the rich-text engine at start, before
// the main window exists.
#pragma once

namespace quorva {

// The table item, which also lets RTF read into the report view (the report
// template among it) bring its tables in as tables. Calling it again changes
// nothing.
void RegisterDocumentClasses();

}  // namespace quorva
