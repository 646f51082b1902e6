#pragma once
// Icons whose pictures are drawn when one is first asked for (painted,
// measured, turned into a pixmap), not when the icon is made: a start that
// shows no window (a list mode) never draws them, and with them never
// renders their vector sources nor loads the fonts of a picture's text.
//
// The icon answers every picture, size and mode as the QIcon that `drawn`
// returns; `drawn` is called on the GUI thread each time a picture is asked
// for and must return the same icon every time (it draws once, then keeps
// it: copies of the icon share its pictures).
#include <QIcon>

#include <functional>

namespace tamvero::controls {

QIcon iconDrawnOnDemand(std::function<const QIcon&()> drawn);

}  // namespace tamvero::controls
