/*
 * Builds the Find Options group box and returns pointers to its parts for the page to read. It
 * holds a field combo filled from docInfoFieldChoices, the find-text edit, and the match-case and
 * whole-word boxes, laid out in two rows of label, input and check box.
 */
#include "tools/ui/findoptionsgroup.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

#include "tools/docinfofinder.h"

namespace tamvero::tools::ui {

FindOptionsGroup makeFindOptionsGroup(QWidget* parent)
{
    auto* options = new QGroupBox(QStringLiteral("Find Options"), parent);
    // Every widget is created with the group box as its parent, so the box owns them; the struct
    // only points at them.
    FindOptionsGroup made{options,
                          new QGridLayout(options),
                          new QComboBox(options),
                          new QLineEdit(options),
                          new QCheckBox(QStringLiteral("Match &case"), options),
                          new QCheckBox(QStringLiteral("Match &whole word only"), options)};
    made.field->addItems(docInfoFieldChoices());
    made.layout->addWidget(new QLabel(QStringLiteral("Field type:"), options), 0, 0);
    made.layout->addWidget(made.field, 0, 1);
    made.layout->addWidget(made.matchCase, 0, 2);
    made.layout->addWidget(new QLabel(QStringLiteral("Find what:"), options), 1, 0);
    made.layout->addWidget(made.findText, 1, 1);
    made.layout->addWidget(made.wholeWord, 1, 2);
    return made;
}

}  // namespace tamvero::tools::ui
