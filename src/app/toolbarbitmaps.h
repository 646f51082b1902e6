#pragma once
// The images of the main window's toolbars, drawn for this program: one
// vector strip per toolbar (16 x 16 cells side by side, image i in cell i,
// compiled in as resources under ":/toolbars"). When a toolbar's first
// image is shown, its strip is rendered at single and double density and
// turned into normal, hot and disabled images by the toolbar image filters.
#include <QIcon>
#include <QImage>
#include <QString>

#include <vector>

namespace tamvero::app {

inline constexpr int kToolBarImageSize = 16;

// The strip resource of a toolbar, by its control id (the PDF build, folder
// and Go toolbars); empty for any other id.
QString toolBarStripResource(int toolBarId);

// The strip drawn at `scale` (1: 16 x 16 cells) on a transparent
// background, in ARGB32; a null image for an unknown toolbar or scale < 1.
QImage renderToolBarStrip(int toolBarId, int scale = 1);

// One icon per image of the toolbar's strip, each with its normal, active
// (hot) and disabled modes at 16 x 16 and 32 x 32; empty for an unknown id.
// The strip is read at once, drawn when a picture of any of its icons is
// first asked for (a start that shows no window draws none).
std::vector<QIcon> toolBarImages(int toolBarId);

}  // namespace tamvero::app
