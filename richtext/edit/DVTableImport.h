// Tables of the RTF import: the builder that turns the reader's table events
// and row and cell properties into table items, and the mapping of RTF
// border kinds to border looks.
#pragma once

#include <cstdint>

#include "richtext/model/DVStyle.h"

namespace richtext {

// Columns one imported table has at most: a new edge beyond them snaps to
// the nearest known edge, and a cell beyond them joins the row's last cell.
inline constexpr int kRTFImportMaxColumns = 1024;

// How an RTF border of one kind and width (twips) is drawn: the border
// style, the width in pixels and the spacing. mirrored: a right or bottom
// side, whose thin and thick lines swap.
struct TDVRTFBorderLook {
    TDVBorderStyle Style = TDVBorderStyle::dvbNone;
    int Width = 0;
    int Spacing = 0;
};
TDVRTFBorderLook RTFBorderLook(int kind, int widthTwips, double pixelsPerTwip, bool mirrored);

// Registers the table builder with the RTF import (done by
// RegisterTableItemType; calling it again changes nothing).
void RegisterRTFTableImport();

}  // namespace richtext
