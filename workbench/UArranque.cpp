/*
 * Forwards one startup call to three registrations in the rich-text engine: clipboard formats,
 * standard item types, tables.
 */
#include "workbench/UArranque.h"

#include "richtext/edit/DVTable.h"
#include "richtext/model/DVClasses.h"
#include "richtext/model/DVItemGraphic.h"

namespace quorva {

void RegisterDocumentClasses() {
    richtext::RegisterDVClipboardFormats();
    richtext::RegisterStandardItemTypes();
    richtext::RegisterTableItemType();
}

}  // namespace quorva
