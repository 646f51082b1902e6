#pragma once
// Minimised windows that stay minimised.
//
// A window's layout raises the window's minimum size when its contents ask
// for more room (a progress count that gains a digit, a longer name), and
// the window is made larger to match. On X11 resizing a minimised window
// maps it again: the window comes back from the task bar by itself, in the
// middle of a build that the user sent to the background. So while a window
// is minimised its layout leaves the window's size alone; once the window
// is shown again the layout's usual rule applies, and the window grows then
// if its contents need it.
//
// installMinimizedWindowKeeper() applies this to every window of the
// application; later calls do nothing.
namespace tamvero::controls {

void installMinimizedWindowKeeper();

}  // namespace tamvero::controls
