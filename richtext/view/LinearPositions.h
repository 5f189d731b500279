// Linear character positions: places in a view's document (document data,
// item, offset, possibly inside a table cell) as plain character counts from
// the document's start and back, the way a plain text control counts them.
// The view answers its text messages with them.
//
// Counting:
// - an item that does not continue the paragraph of the item before it is
//   preceded by one separator of LinearSeparatorLength units (the one before
//   the document's first item is not counted by the public functions);
// - a text item counts its characters (UTF-16 code units in Unicode items,
//   bytes in 8-bit ones, as its offsets do);
// - a non-text item counts 1, a note too (its document is never laid out);
// - an item holding formatted documents (a table): its own separator, then
//   for each document in the item's order one separator and the document's
//   count, then one separator after the last one. A document edited in place
//   is counted through its editing data.
// Text renders a separator as "\r" (length 1) or "\r\n" (length 2), a tab
// item as "\t", another non-text item as NonTextItemChar.
#pragma once

#include <cstdint>
#include <string>

namespace richtext {

class TCustomDVData;
class TCustomDocView;

// The separator's length: 1 ("\r", the default) or 2 ("\r\n"); other values
// count as the nearer of the two. Program-wide, like a text control's.
extern int LinearSeparatorLength;
// The character a non-text item (not a tab) renders as; a space by default.
extern char16_t NonTextItemChar;

// The separator length in use (1 or 2).
int LinearSeparator();

// The position of the end of the document's last item, less one separator;
// 0 for an empty document.
int64_t GetLinearTextLength(TCustomDocView& control);

// The selection of the innermost document being edited (the control's data,
// or the data of the in-place editor open in it, descending), not
// normalised: selStart is its anchor and selLength runs to its other end
// (negative backwards). Both 0 when nothing is selected or the editing data
// is not reached from the control's document.
void GetLinearSelection(TCustomDocView& control, int64_t& selStart, int64_t& selLength);

// Selects from selStart for selLength units (negative: backwards) when both
// ends lie in one document data; invalidates the view. False (nothing
// changes) when an end lies outside the document or the ends lie in
// different documents (a table cell and its outside).
bool SetLinearSelection(TCustomDocView& control, int64_t selStart, int64_t selLength);

// The text from rangeStart over rangeLength units as UTF-16; a length below 0
// runs to the document's end, 0 gives "". A start below 0 counts from 0.
std::u16string GetLinearTextRange(TCustomDocView& control, int64_t rangeStart, int64_t rangeLength);

// Item position to linear position. Walks data (the control's document to
// start with) looking for target; on success adds to linear the position
// of (itemNo, offs) of target, counting the leading separator of data's
// first item (callers subtract one separator at the root). Items of data
// that are passed are counted whole. False when target is not reached.
bool ItemToLinear(TCustomDVData* root, TCustomDVData* data, TCustomDVData* target, int64_t& linear, int offs,
                  int itemNo);

// Linear position (from the start of data, without its first separator) to
// an item position: itemNo and offs in foundData. linear is used up by the
// items passed. False when the position lies past the document's end.
bool LinearToItem(TCustomDVData* root, TCustomDVData* data, int64_t& linear, int& offs, int& itemNo,
                  TCustomDVData*& foundData);

// The data the control's text messages take the selection of: its own, or
// that of the in-place editor open in it, descending as long as there is one.
TCustomDVData* GetInnermostEditingData(TCustomDocView& control);

}  // namespace richtext
