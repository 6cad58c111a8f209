// Cut (1081), Copy (1082) and Paste (1083) on the list box of a list window or a dialog's list field:
// the associated-items question, the clipboard operations, the modified flag, totals and redrawing.
#pragma once

namespace scrivan {

class ListView;

// True for Cut, Copy and Paste.
bool isItemTransferCommand(int id);
// Runs Cut, Copy or Paste on the view.
void runItemTransferCommand(ListView& view, int id);
// Something Paste can insert is on the clipboard.
bool itemsOnClipboard();
// Installs how the core finds the list box of a list and asks about requirements on a paste.
void installItemTransferHooks();

}  // namespace scrivan
