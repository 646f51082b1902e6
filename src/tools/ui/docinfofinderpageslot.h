#pragma once
// The slot of the sheet's fifth tab, "PDF Document Info Finder". The sheet
// calls createDocInfoFinderPage once, while it builds its tabs, and shows
// what it answers as the tab's page (the sheet owns it). The finder page's
// own file replaces this function's body with the construction of the
// finder page; until then the tab holds an empty page.
class QWidget;

namespace tamvero::tools::ui {

class CPDFToolsPropertySheet;

// A new page for the fifth tab, parented to `parent`; `sheet` is the
// finished sheet apart from this tab (its ToolSheetAccess and
// IsAlwaysOnTop are usable, for the finder's dialogs).
QWidget* createDocInfoFinderPage(CPDFToolsPropertySheet& sheet, QWidget* parent);

}  // namespace tamvero::tools::ui
