#pragma once
// Scrolling a list up and down without moving it sideways. The widget set's
// scrollTo also scrolls to the index's column, and a list whose rows are
// made anew (a sort, a new order) starts again at its first column; both
// throw away a sideways position the user chose to see the columns past the
// name.
class QAbstractItemView;

namespace tamvero::controls {

// Scrolls view up or down until row shows; the sideways position stays.
// A row outside the model does nothing.
void revealRow(QAbstractItemView* view, int row);

// From now on view keeps its sideways position when its model is reset or
// laid out anew (the file lists do that to show their rows in a new order).
// Call once the view has its model.
void keepSidewaysPositionAcrossResets(QAbstractItemView* view);

}  // namespace tamvero::controls
