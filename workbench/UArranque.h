// What the workbench registers with the rich-text engine at start, before
// the main window exists.
#pragma once

namespace quorva {

// The clipboard formats, the item kinds (labels, sequences, notes and the
// table, which also lets RTF read into the report view bring its tables in
// as tables). Calling it again changes nothing.
void RegisterDocumentClasses();

}  // namespace quorva
