#pragma once
// Dialogs above the program's topmost windows.
//
// A window that stays on top (the tools window with "Always on top") covers
// every other window, the program's own dialogs and boxes included. A modal
// one opened underneath would leave the program taking no input anywhere the
// user can see. So every dialog, message box and modal window of the
// program that opens while one of the program's windows stays on top stays
// on top as well, for as long as it is shown: it opens above that window and
// takes the input. Dialogs opened while no window stays on top are left as
// they are.
//
// installTopmostDialogKeeper() applies this to every window of the
// application; later calls do nothing.
class QWidget;

namespace tamvero::controls {

void installTopmostDialogKeeper();

// Whether window stays on top now (its own switch, or kept on top here).
bool staysOnTop(const QWidget* window);

}  // namespace tamvero::controls
