#include "workbench/UArranque.h"

#include "richtext/edit/DVTable.h"

namespace quorva {

void RegisterDocumentClasses() {
    richtext::RegisterTableItemType();
}

}  // namespace quorva
