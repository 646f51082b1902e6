#pragma once
// The keys with which a property sheet changes its page, wherever the
// keyboard focus is inside the sheet's window: Ctrl+Tab and Ctrl+PgDn go to
// the next tab, Ctrl+Shift+Tab and Ctrl+PgUp to the previous one, wrapping
// around at the ends and passing over disabled and hidden tabs.
//
// The keys change the tab bar's current index, as a click on the tab does,
// so a sheet that refuses to leave a page (by putting the index back in its
// currentChanged handler) refuses the keys the same way.
class QTabBar;
class QWidget;

namespace tamvero::controls {

// Installs the keys on window (the sheet) for tabs; they live as long as
// window and do nothing once tabs is gone.
void installTabPageKeys(QWidget* window, QTabBar* tabs);

// The index the keys step to from the current tab, backwards when step is
// negative; the current index when no other tab can be chosen.
int steppedTabIndex(const QTabBar* tabs, int step);

}  // namespace tamvero::controls
