// A minimised window keeps its size while its contents ask for more room
// (resizing it would bring it back from the task bar), and takes that room
// once it is shown again.
#include "controls/minimizedwindows.h"

#include <QApplication>
#include <QDialog>
#include <QLabel>
#include <QVBoxLayout>

#include <gtest/gtest.h>

using namespace tamvero::controls;

namespace {

TEST(MinimizedWindowKeeperTest, AMinimisedWindowKeepsItsSizeUntilItIsShownAgain)
{
    installMinimizedWindowKeeper();
    QDialog dialog;
    auto* label = new QLabel(QStringLiteral("1/200"));
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(label);
    dialog.show();
    QApplication::processEvents();
    const QSize shown = dialog.size();

    dialog.showMinimized();
    QApplication::processEvents();
    label->setText(QString(400, u'x'));  // far wider than the window
    QApplication::processEvents();
    EXPECT_EQ(dialog.size(), shown) << "not resized while minimised";
    EXPECT_LE(dialog.minimumWidth(), shown.width());

    dialog.showNormal();
    QApplication::processEvents();
    EXPECT_GT(dialog.width(), shown.width()) << "the room comes once shown";
    EXPECT_EQ(layout->sizeConstraint(), QLayout::SetDefaultConstraint);
}

}  // namespace
