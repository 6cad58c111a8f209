// The reader's step between reading a sheet's lists and setting its items' levels: the update of a
// sheet's items to their master items' definitions installs its reviser here while it reads.
#pragma once

namespace scrivan {

struct FileInfo;

// Called with the sheet once every list is read and before any item's level is set; 1, or 0 to
// fail the read.
using ItemReviser = int (*)(FileInfo& sheet);
// Installs the reviser (null: none) and returns the one before.
ItemReviser setItemReviser(ItemReviser reviser);
ItemReviser itemReviser();

}  // namespace scrivan
