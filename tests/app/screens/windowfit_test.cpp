// The program's sheets and dialogs on the screen this suite runs on (see
// screen_main.cpp): each opens inside the screen's room, can be made as
// small as that room, and keeps its buttons in view, on every page.
#include "app/aboutdlg.h"
#include "controls/enterpdffilepassworddialog.h"
#include "controls/windowfit.h"
#include "engine/ui/getnewpdffilenamedialog.h"
#include "filelists/ui/filefilterdialog.h"
#include "platform/profilestore.h"
#include "settings/ui/pdfsettingspropertysheet.h"
#include "support/isolatedxdg.h"
#include "tools/ui/pdfsearchdialog.h"
#include "tools/ui/pdftoolspropertysheet.h"
#include "tools/ui/tooloptionsdialogs.h"

#include <QAbstractButton>
#include <QPushButton>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGuiApplication>
#include <QHeaderView>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTreeView>
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero;

// Formats a rect as width x height followed by signed offsets. For example, 640 by 480 at (-5, 10)
// gives 640x480-5+10. A negative value carries its own minus sign, so only non-negative values get
// a plus.
std::string text(const QRect& r)
{
    return QStringLiteral("%1x%2%3%4%5%6")
        .arg(r.width())
        .arg(r.height())
        .arg(r.x() >= 0 ? u"+"_s : QString())
        .arg(r.x())
        .arg(r.y() >= 0 ? u"+"_s : QString())
        .arg(r.y())
        .toStdString();
}

// Walks up from the widget's parent and stops at the window, so the window itself is never
// counted. A scroll area along the way means the button may be scrolled out of view on purpose, so
// its position is not checked.
bool insideScrolledPage(const QWidget* widget, const QWidget* window)
{
    for (const QWidget* up = widget->parentWidget(); up && up != window; up = up->parentWidget()) {
        if (qobject_cast<const QAbstractScrollArea*>(up))
            return true;
    }
    return false;
}

class WindowFitTest : public test::IsolatedXdgTest {
protected:
    // The primary screen minus the space the platform reserves. The suite's main configures a
    // single screen.
    static QRect available() { return QGuiApplication::primaryScreen()->availableGeometry(); }

    // The window lies inside the screen, could be made as small as the
    // room the screen leaves it, and shows every button outside scrolled
    // pages in full.
    static void expectFitsTheScreen(QWidget* window)
    {
        // Lets pending layout and fitting events run, so the geometry read below is the settled
        // one.
        QCoreApplication::processEvents();
        const QRect screen = available();
        EXPECT_TRUE(screen.contains(window->frameGeometry()))
            << "window " << text(window->frameGeometry()) << " on screen " << text(screen);
        // The minimum size is compared against the room controls::windowRoom gives this window on
        // the screen, not against the whole screen.
        const QRect room = controls::windowRoom(window, screen);
        // Takes the larger of the hint and an explicit minimum in each dimension, since either one
        // stops the window from shrinking further.
        const QSize smallest = window->minimumSizeHint().expandedTo(window->minimumSize());
        EXPECT_LE(smallest.width(), room.width()) << "narrowest " << smallest.width();
        EXPECT_LE(smallest.height(), room.height()) << "lowest " << smallest.height();
        for (const QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(window) || insideScrolledPage(button, window))
                continue;
            // The button's rect in window coordinates, so it can be compared with window->rect().
            const QRect place(button->mapTo(window, QPoint()), button->size());
            EXPECT_TRUE(window->rect().contains(place))
                << "button \"" << button->text().toStdString() << "\" at " << text(place) << " in window "
                << text(window->rect());
        }
    }

    // Every tab of the bar shows in full, without scroll arrows.
    static void expectAllTabsShow(const QTabBar* tabs)
    {
        // A tab bar narrower than its size hint shows scroll arrows instead of every tab.
        EXPECT_LE(tabs->sizeHint().width(), tabs->width()) << "tab row needs " << tabs->sizeHint().width();
    }
};

TEST_F(WindowFitTest, SettingsSheetFitsWithEveryPageAndKeepsOkAndCancelInView)
{
    platform::ProfileStore store(root() + u"/profile.reg"_s);
    settings::ui::CPDFSettingsPropertySheet sheet(store);
    sheet.LoadAllSettings();
    sheet.show();
    // Pages differ in their minimum sizes, so the fit is checked again after switching to each
    // page.
    for (int page = 0; page < sheet.tabBar()->count(); ++page) {
        SCOPED_TRACE(sheet.tabBar()->tabText(page).toStdString());
        ASSERT_TRUE(sheet.setActivePage(page));
        expectFitsTheScreen(&sheet);
        const QAbstractButton* ok = sheet.buttonBox()->button(QDialogButtonBox::Ok);
        EXPECT_TRUE(ok->isVisible());
        // A page the sheet cannot show in full scrolls, never squeezed.
        const QWidget* content = sheet.pageArea()->widget();
        // The page content must be at least its minimum hint in both directions, which means the
        // scroll area scrolls it rather than compressing it.
        EXPECT_GE(content->width(), content->minimumSizeHint().width());
        EXPECT_GE(content->height(), content->minimumSizeHint().height());
    }
}

TEST_F(WindowFitTest, SettingsSheetAsksForItsWholePageWhereTheScreenHasRoom)
{
    platform::ProfileStore store(root() + u"/profile.reg"_s);
    settings::ui::CPDFSettingsPropertySheet sheet(store);
    sheet.LoadAllSettings();
    sheet.show();
    QCoreApplication::processEvents();
    const QWidget* content = sheet.pageArea()->widget();
    const QSize page = content->sizeHint();
    const QRect room = controls::windowRoom(&sheet, available());
    const QSize viewport = sheet.pageArea()->viewport()->size();
    // What the sheet puts around its page (tabs, buttons, margins).
    const QSize around = sheet.size() - viewport;
    // The first page shows without scrolling where the room allows it, and
    // as much of it as the room allows where it does not: a sheet that
    // scrolls its page has grown to the room's edge.
    EXPECT_GE(viewport.height(), std::min(page.height(), room.height() - around.height()))
        << "sheet " << text(sheet.geometry()) << " room " << text(room) << " page " << page.height();
    EXPECT_GE(viewport.width(), std::min(page.width(), room.width() - around.width()))
        << "sheet " << text(sheet.geometry()) << " room " << text(room) << " page " << page.width();
}

TEST_F(WindowFitTest, ToolsWindowFitsWithEveryTabAndShowsItsTabsInFull)
{
    platform::ProfileStore store(root() + u"/profile.ini"_s);
    tools::ui::CPDFToolsPropertySheet sheet(store);
    for (int page = 0; page < sheet.tabs()->count(); ++page) {
        SCOPED_TRACE(sheet.tabs()->tabText(page).toStdString());
        sheet.showPage(page);
        expectFitsTheScreen(&sheet);
        expectAllTabsShow(sheet.tabs()->tabBar());
    }
}

TEST_F(WindowFitTest, ToolOptionsDialogsFit)
{
    using tools::ToolKind;
    platform::ProfileStore store(root() + u"/profile.ini"_s);
    tools::ui::CPDFToolsPropertySheet sheet(store);
    sheet.showPage(0);
    for (ToolKind kind : {ToolKind::Merge, ToolKind::Split, ToolKind::Extract, ToolKind::Remove}) {
        SCOPED_TRACE(int(kind));
        tools::ToolOptions options(kind);
        // The unique_ptr deletes each dialog before the next kind is made. A deleted child
        // detaches from its parent, so the sheet does not delete it a second time.
        std::unique_ptr<QDialog> dialog(tools::ui::createToolOptionsDialog(options, nullptr, &sheet));
        dialog->show();
        expectFitsTheScreen(dialog.get());
        dialog->reject();
    }
}

TEST_F(WindowFitTest, DialogsFit)
{
    const struct {
        const char* name;
        // Factories, so each dialog is constructed inside the loop under its own trace and is gone
        // before the next one.
        std::function<QDialog*()> make;
    } dialogs[] = {
        {"about", [] { return new app::CAboutDlg; }},
        {"file filter", [] { return new filelists::CFileFilterDialog; }},
        {"password", [] { return new controls::CEnterPDFFilePasswordDialog; }},
        {"new file name", [] { return new engine::ui::CGetNewPDFFileNameDialog; }},
        {"search PDF", [] { return new tools::ui::CPDFSearchDialog; }},
    };
    for (const auto& row : dialogs) {
        SCOPED_TRACE(row.name);
        std::unique_ptr<QDialog> dialog(row.make());
        dialog->show();
        expectFitsTheScreen(dialog.get());
        dialog->reject();
    }
}

TEST_F(WindowFitTest, AddFilesDialogShowsSizeTypeAndDateInFull)
{
    // The long name and the 123456-byte size give the name and size columns wide content, and the
    // second file adds a different type.
    test::writeFile(homeDir() + u"/a document with a long name.pdf"_s, QByteArray(123456, 'x'));
    test::writeFile(homeDir() + u"/picture.png"_s, "png");
    QWidget owner;
    owner.show();
    QFileDialog dialog(&owner, u"Add files"_s, homeDir());
    // The widget dialog is forced so that its tree view exists and can be inspected.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setViewMode(QFileDialog::Detail);
    dialog.show();
    // Looked up by object name; the ASSERT stops the test if no view has that name.
    auto* list = dialog.findChild<QTreeView*>(u"treeView"_s);
    ASSERT_NE(list, nullptr);
    const QAbstractItemView* view = list;
    const QHeaderView* header = list->header();
    // The folder is read in the background; the columns follow it.
    const auto columnsFit = [&] {
        for (int column = 1; column < header->count(); ++column) {
            if (header->sectionSize(column) < view->sizeHintForColumn(column))
                return false;
        }
        return list->model()->rowCount(list->rootIndex()) >= 2;
    };
    // Polls up to 100 times at 20 ms, about two seconds, then checks anyway, so a timeout reports
    // which column is short.
    for (int wait = 0; wait < 100 && !columnsFit(); ++wait)
        QTest::qWait(20);
    for (int column = 1; column < header->count(); ++column) {
        SCOPED_TRACE(column);
        EXPECT_GE(header->sectionSize(column), view->sizeHintForColumn(column));
        // A hint above zero shows that the column had content to measure.
        EXPECT_GT(view->sizeHintForColumn(column), 0);
    }
    expectFitsTheScreen(&dialog);
}

}  // namespace
