/*
 * Builds the About dialog as a grid: the main icon at 48 pixels spans the two left rows, the title
 * and version lines sit beside it, and a default Ok button at the top right accepts the dialog.
 * The fixed-size constraint keeps the window at exactly the size the layout needs.
 */
#include "app/aboutdlg.h"

#include "app/appicons.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace tamvero::app {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(Caption());
    setWindowIcon(mainIcon());
    auto* layout = new QGridLayout(this);
    auto* icon = new QLabel(this);
    icon->setPixmap(mainIcon().pixmap(48, 48));
    icon->setAlignment(Qt::AlignTop);
    layout->addWidget(icon, 0, 0, 2, 1);
    auto* title = new QLabel(Title(), this);
    title->setObjectName(QStringLiteral("AboutTitle"));
    layout->addWidget(title, 0, 1);
    auto* version = new QLabel(VersionLine(), this);
    version->setObjectName(QStringLiteral("AboutVersion"));
    layout->addWidget(version, 1, 1);
    auto* ok = new QPushButton(QStringLiteral("&Ok"), this);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    layout->addWidget(ok, 0, 2, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace tamvero::app
