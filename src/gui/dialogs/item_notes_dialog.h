// The "itemNotes" dialog: an item's notes, titled with its name.
#pragma once

class QWidget;

namespace scrivan {

struct ListItem;

// Shows the item's notes for editing; OK keeps a changed text (an empty one as none) and marks the
// item's sheet modified. True when the notes changed.
bool runItemNotesDialog(QWidget* owner, ListItem* item);

}  // namespace scrivan
