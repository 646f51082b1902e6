/*
 * Builds the finder page for the sheet's fifth tab and hands it the sheet, which the page holds
 * while its progress dialog runs.
 */
#include "tools/ui/docinfofinderpageslot.h"

#include "tools/ui/docinfofinderpage.h"
#include "tools/ui/pdftoolspropertysheet.h"

namespace tamvero::tools::ui {

QWidget* createDocInfoFinderPage(CPDFToolsPropertySheet& sheet, QWidget* parent)
{
    return new CPDFToolsPDFDocInfoFinderAdvancedPropertyPage(&sheet, parent);
}

}  // namespace tamvero::tools::ui
