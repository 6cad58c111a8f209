// Plain lists and tables that show where the keys are, as the item lists do: the selection in the
// highlight colour while the list has the focus and in the inactive border colour without it, and
// a dotted frame around the current row of the list that has the focus.
#pragma once

class QAbstractItemView;

namespace scrivan {

// Gives the view's rows that drawing (its own delegate, owned by the view).
void showFocusedRows(QAbstractItemView* view);

}  // namespace scrivan
