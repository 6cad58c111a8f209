// Dropping dragged list rows onto a list of the same sheet or of another open sheet: the questions
// asked between sheets, the checks that refuse a drop, and the transfer of each item (moved or
// copied) with the items it added automatically, into their own lists.
#pragma once

#include "rules/list_operations.h"

namespace scrivan {

class ItemTransferSet;

// Help contexts of the drop's questions and refusals.
constexpr int HelpDifferentGameSystem = 204;
constexpr int HelpDifferentLevel = 205;
constexpr int HelpCannotDrop = 206;
constexpr int HelpAssociatedItems = 207;

// What a drop did.
struct DropResult {
    int transferred = 0;        // items inserted in the destination (selected and associated)
    bool sourceChanged = false; // a move took items out of the source sheet
};

// Transfers the set's selected items (collected from the source list box) to the destination list
// after the destination row (-1: at the top), moving them, or copying them when copy is set. Between
// two sheets it asks about differing game systems or levels and whether the associated items go too;
// it refuses a drop that would overflow a list or put a sublist into itself. Every sheet that
// received or lost an item is marked modified, also when a transfer failed part-way. An item whose
// transfer failed stays in (or goes back to) its source place: nothing is lost or freed twice.
DropResult dropItems(bool copy, const ListPlace& source, const ListPlace& destination, int destinationRow,
                     ItemTransferSet& set);

// The drop of the source list box's selection at the destination row: nothing when the row is a
// selected row of the source list itself or nothing is selected; otherwise the selection is
// collected into a transfer set and dropItems runs ("Insufficient memory." when the set cannot be
// made). A destination without sheet or list is an internal error, one without a list box "No list
// control for dropping.".
DropResult dropSelection(bool copy, const ListPlace& source, const ListPlace& destination, int destinationRow);

}  // namespace scrivan
