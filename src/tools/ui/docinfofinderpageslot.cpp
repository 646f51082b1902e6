#include "tools/ui/docinfofinderpageslot.h"

#include <QWidget>

namespace tamvero::tools::ui {

QWidget* createDocInfoFinderPage(CPDFToolsPropertySheet& sheet, QWidget* parent)
{
    (void)sheet;
    auto* page = new QWidget(parent);
    page->setObjectName(QStringLiteral("DocInfoFinderPage"));
    return page;
}

}  // namespace tamvero::tools::ui
