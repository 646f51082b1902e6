// The list widgets: the build list's columns, keys, focus, menu, drops and
// opening; the filter dialog and the sort header.
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "filelists/dragdata.h"
#include "filelists/ui/dragdropfilelistview.h"
#include "filelists/ui/filefilterdialog.h"
#include "filelists/ui/sortheaderctrl.h"
#include "platform/profilestore.h"
#include "support/headerclick.h"
#include "support/isolatedxdg.h"

namespace tamvero::filelists {
namespace {

// Every path gets the same texts: pages "2", "Unprotected", title "T" and three empty texts. This
// lets the PDF columns be checked without real PDF files.
PdfInfoTexts fakeInfo(const QString&)
{
    return {QStringLiteral("2"), QStringLiteral("Unprotected"), QStringLiteral("T"), {}, {}, {}};
}

class BuildListTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sort state sits behind the shared list profiles and outlives a single view. Each test
        // resets every profile so that a sort left by an earlier test cannot reorder rows.
        for (const ListProfile* p : allListProfiles())
            p->sortState->reset();
        m_view.setPdfInfoReader(&fakeInfo);
        // The opener records each path it is given and reports success. Tests can then see what
        // Enter or OpenFileLocation would open.
        m_view.setOpener([this](const QString& path) {
            m_opened.append(path);
            return true;
        });
        m_view.resize(800, 300);
    }
    QString make(const QString& name)
    {
        const QString path = m_dir.filePath(name);
        test::writeFile(path, "data");
        return path;
    }
    // Each add waits in waitUntilAdded, so the rows are present before the next check runs.
    void add(const QStringList& paths, AddMode mode = AddMode::Dropped)
    {
        m_view.addPaths(paths, mode);
        m_view.waitUntilAdded();
    }
    // Press and release go straight to the list control, so the view needs no keyboard focus or
    // visible window.
    void key(int k, Qt::KeyboardModifiers modifiers = Qt::NoModifier, const QString& text = {})
    {
        QKeyEvent press(QEvent::KeyPress, k, modifiers, text);
        QApplication::sendEvent(m_view.GetListCtrl(), &press);
        QKeyEvent release(QEvent::KeyRelease, k, modifiers, text);
        QApplication::sendEvent(m_view.GetListCtrl(), &release);
    }
    // Reads the display text of a cell through the view's model, the same text the list shows.
    QString cell(int row, int column) const
    {
        return m_view.core().model()->index(row, column).data().toString();
    }

    QTemporaryDir m_dir;
    CDragDropFileListView m_view;
    QStringList m_opened;
};

TEST_F(BuildListTest, ShowsTwelveColumnsWithPdfInformation)
{
    // make writes the four bytes "data", which is why the size column reads "4 bytes".
    add({make(QStringLiteral("a.pdf")), make(QStringLiteral("b.png"))});
    const QAbstractItemModel& model = *m_view.core().model();
    ASSERT_EQ(model.columnCount(), 12);
    const char* headings[] = {"Name",  "Size", "Type", "Last Modified", "Rotation Degree", "Source File Location",
                              "PDF Pages", "PDF Security Status", "PDF Title", "PDF Author", "PDF Subject",
                              "PDF Keywords"};
    for (int c = 0; c < 12; ++c)
        EXPECT_EQ(model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString(), QString::fromLatin1(headings[c]));
    ASSERT_EQ(m_view.core().rowCount(), 2);
    EXPECT_EQ(cell(0, 0), u"a.pdf");
    EXPECT_EQ(cell(0, 1), u"4 bytes");
    EXPECT_FALSE(cell(0, 2).isEmpty());  // type fetched when shown
    EXPECT_EQ(m_view.GetItem(0)->iIcon >= 0, true);
    EXPECT_FALSE(model.index(1, 0).data(Qt::DecorationRole).isNull());
    // Rotation shows the default "0" and the location column shows the folder without the name.
    // The PDF columns come from fakeInfo, the png row leaves them empty, and the first added row
    // is selected.
    EXPECT_EQ(cell(0, 4), u"0");
    EXPECT_EQ(cell(0, 5), m_dir.path());
    EXPECT_EQ(cell(0, 6), u"2");
    EXPECT_EQ(cell(0, 7), u"Unprotected");
    EXPECT_EQ(cell(1, 6), QString());  // not a PDF
    EXPECT_EQ(m_view.core().selectedRows(), std::vector<int>{0});
}

TEST_F(BuildListTest, AHeaderClickSortsWithoutMovingTheListSideways)
{
    QStringList paths;
    for (const char* name : {"c.pdf", "a.png", "b.jpg"})
        paths << make(QString::fromLatin1(name));
    add(paths);
    // At 300 pixels the twelve columns are wider than the list, so it can scroll sideways. before
    // and after hold the sideways position around the header click, and the test requires them to
    // be equal.
    m_view.resize(300, 300);
    m_view.show();
    QApplication::processEvents();
    const test::SidewaysClick click = test::clickHeaderScrolledSideways(m_view.GetListCtrl());
    ASSERT_GT(click.column, 0) << "columns wider than the list, one in view past the first";
    EXPECT_NE(m_view.core().sortState().direction(click.column), SortState::kNone) << "the click sorted";
    EXPECT_EQ(click.after, click.before);
}

TEST_F(BuildListTest, CtrlIsReadFromTheKeyEvent)
{
    add({make(QStringLiteral("alpha.pdf")), make(QStringLiteral("beta.pdf")), make(QStringLiteral("rho.pdf"))});
    // Ctrl pressed and released elsewhere: a plain "R" is type-ahead, never Remove.
    key(Qt::Key_Control, Qt::ControlModifier);
    // Without Ctrl, "r" is type-ahead and moves the selection to rho.pdf at row 2.
    key(Qt::Key_R, Qt::NoModifier, QStringLiteral("r"));
    EXPECT_EQ(m_view.core().rowCount(), 3);
    EXPECT_EQ(m_view.core().selectedRows(), std::vector<int>{2});
    // Ctrl+R removes the selected rho.pdf. Ctrl+A then selects the two rows left, Ctrl+W inverts
    // that to none, and F5 brings all three rows back.
    key(Qt::Key_R, Qt::ControlModifier);
    EXPECT_EQ(m_view.core().rowCount(), 2);
    key(Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(m_view.core().GetSelectedFileCount(), 2);
    key(Qt::Key_W, Qt::ControlModifier);  // invert
    EXPECT_EQ(m_view.core().GetSelectedFileCount(), 0);
    key(Qt::Key_F5);  // restore
    EXPECT_EQ(m_view.core().rowCount(), 3);
}

TEST_F(BuildListTest, EnterOpensTheSelectedFocusedRow)
{
    // Return on an empty list opens nothing.
    key(Qt::Key_Return);
    EXPECT_TRUE(m_opened.isEmpty());
    const QString path = make(QStringLiteral("doc.pdf"));
    add({path});
    key(Qt::Key_Return);
    EXPECT_EQ(m_opened, QStringList{path});
    // OpenFileLocation passes the folder holding the file to the same opener.
    m_view.onCommand(cmd::OpenFileLocation);
    EXPECT_EQ(m_opened.last(), m_dir.path());
}

TEST_F(BuildListTest, PopupFocusChangeKeepsTheFocusFlag)
{
    // A focus loss caused by a popup, such as a context menu, keeps the focus flag set; a Tab away
    // clears it.
    auto* ctrl = m_view.GetListCtrl();
    QFocusEvent in(QEvent::FocusIn, Qt::MouseFocusReason);
    QApplication::sendEvent(ctrl, &in);
    EXPECT_TRUE(ctrl->HasFocus());
    QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(ctrl, &popup);
    EXPECT_TRUE(ctrl->HasFocus());
    QFocusEvent away(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(ctrl, &away);
    EXPECT_FALSE(ctrl->HasFocus());
}

TEST_F(BuildListTest, ExternalDropsAddFilesAndFolderFiles)
{
    const QString file = make(QStringLiteral("one.pdf"));
    QDir(m_dir.path()).mkpath(QStringLiteral("folder/sub"));
    make(QStringLiteral("folder/two.jpg"));
    make(QStringLiteral("folder/sub/three.pdf"));
    // The folder adds only its own files: three.pdf in folder/sub is not added, which leaves two
    // rows.
    auto data = makeDragMimeData({file, m_dir.filePath(QStringLiteral("folder"))});
    QWidget* target = m_view.GetListCtrl()->viewport();
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &enter);
    EXPECT_TRUE(enter.isAccepted());
    QDropEvent drop(QPointF(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &drop);
    EXPECT_TRUE(drop.isAccepted());
    m_view.waitUntilAdded();
    ASSERT_EQ(m_view.core().rowCount(), 2);
    EXPECT_EQ(cell(0, 0), u"one.pdf");
    EXPECT_EQ(cell(1, 0), u"two.jpg");
    // A drop that came from outside leaves the list not marked as a drag source.
    EXPECT_FALSE(m_view.GetListCtrl()->IsDragSource());
}

TEST_F(BuildListTest, ResultListsTakeNoDrops)
{
    // A list built with the advanced-find results profile refuses the drag on entry.
    DragDropListView results(advancedFindResultsProfile(), new DragDropListCtrl);
    auto data = makeDragMimeData({make(QStringLiteral("x.pdf"))});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, data.get(), Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(results.GetListCtrl()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

TEST_F(BuildListTest, ContextMenuFollowsTheListState)
{
    QMenu* menu = m_view.contextMenu();
    QStringList texts;
    for (QAction* action : menu->actions())
        texts.append(action->isSeparator() ? QStringLiteral("-") : action->text());
    EXPECT_EQ(texts.first(), u"&Add files\tCtrl+F");
    EXPECT_TRUE(texts.contains(QStringLiteral("Set &rotation degrees")));
    EXPECT_EQ(texts.last(), u"&Sort by");

    // Builds a CmdUI for one command and lets the view set whether it is enabled and checked, as a
    // menu update would.
    const auto state = [&](int command) {
        platform::CmdUI ui(command);
        m_view.onUpdateCommandUI(ui);
        return ui;
    };
    // On an empty list, Clear and Remove are disabled while Add stays enabled.
    EXPECT_FALSE(state(cmd::ClearList).isEnabled());
    EXPECT_FALSE(state(cmd::RemoveFromList).isEnabled());
    EXPECT_TRUE(state(cmd::AddFiles).isEnabled());
    add({make(QStringLiteral("b.pdf")), make(QStringLiteral("a.pdf"))});
    EXPECT_TRUE(state(cmd::ClearList).isEnabled());
    EXPECT_TRUE(state(cmd::RemoveFromList).isEnabled());
    EXPECT_FALSE(state(cmd::SortBySize).isChecked());
    m_view.onCommand(cmd::SortBySize);
    EXPECT_TRUE(state(cmd::SortBySize).isChecked());
    // Sorting by size puts arrow 0 on column 1. Switching to name moves the arrow to column 0 and
    // leaves column 1 at -1. Rows are then in name order, so a.pdf comes first although b.pdf was
    // added first.
    EXPECT_EQ(m_view.sortHeader().sortArrow(1), 0);
    m_view.onCommand(cmd::SortByName);
    EXPECT_EQ(m_view.sortHeader().sortArrow(1), -1);
    EXPECT_EQ(m_view.sortHeader().sortArrow(0), 0);
    EXPECT_EQ(cell(0, 0), u"a.pdf");

    bool built = false;
    // BuildAllFiles emits buildRequested with true.
    QObject::connect(&m_view, &DragDropListView::buildRequested, [&](bool all) { built = all; });
    m_view.onCommand(cmd::BuildAllFiles);
    EXPECT_TRUE(built);
}

TEST_F(BuildListTest, FilterDialogChoicesReachTheList)
{
    add({make(QStringLiteral("a.pdf")), make(QStringLiteral("b.png"))});
    // The runner replaces the dialog's own run. It loads the controls, picks filter type 1 with
    // only PDF shown, and accepts, so the png row is hidden and the enabled extensions read ".pdf
    // " with a trailing space.
    m_view.setFilterDialogRunner([](CFileFilterDialog& dialog) {
        dialog.loadControls();
        dialog.SetFilterType(1);
        dialog.SetShowPDFFile(true);
        return int(QDialog::Accepted);
    });
    m_view.onCommand(cmd::FileFilterOptions);
    EXPECT_EQ(m_view.core().rowCount(), 1);
    EXPECT_EQ(m_view.GetEnabledExtensions(), u".pdf ");
    // A rejected dialog leaves the current filter as it was.
    m_view.setFilterDialogRunner([](CFileFilterDialog&) { return int(QDialog::Rejected); });
    m_view.onCommand(cmd::FileFilterOptions);
    EXPECT_EQ(m_view.core().rowCount(), 1);
}

TEST_F(BuildListTest, AddCommandsUseTheChoosers)
{
    const QString a = make(QStringLiteral("a.pdf"));
    QDir(m_dir.path()).mkpath(QStringLiteral("f"));
    make(QStringLiteral("f/c.tif"));
    // The file chooser returns the same path twice and both become rows. With c.tif from the
    // folder, that gives three rows, with c.tif last.
    m_view.setFileChooser([&](QWidget*) { return QStringList{a, a}; });
    m_view.setFolderChooser([&](QWidget*) { return m_dir.filePath(QStringLiteral("f")); });
    key(Qt::Key_F, Qt::ControlModifier);
    m_view.waitUntilAdded();
    key(Qt::Key_D, Qt::ControlModifier);
    m_view.waitUntilAdded();
    ASSERT_EQ(m_view.core().rowCount(), 3);
    EXPECT_EQ(cell(2, 0), u"c.tif");
}

TEST(FileFilterDialog, StartsAtShowAllAndGreysTypes)
{
    CFileFilterDialog dialog;
    // A new dialog shows all files with auto-apply on and no type ticked.
    EXPECT_TRUE(dialog.IsShowAllFiles());
    EXPECT_TRUE(dialog.GetFiltFileAutomatically());
    EXPECT_FALSE(dialog.GetShowPDFFile());
    dialog.SetShowPDFFile(true);
    dialog.EnableAutoApplyOption(false);
    dialog.loadControls();
    const auto boxes = dialog.findChildren<QCheckBox*>();
    for (QCheckBox* box : boxes) {
        // While show-all is on, the type boxes are greyed, and auto-apply is disabled explicitly,
        // so every box is disabled. Only the PDF box and the auto-apply box are ticked.
        EXPECT_FALSE(box->isEnabled()) << box->text().toStdString();  // type boxes greyed, auto-apply disabled
        EXPECT_EQ(box->isChecked(), box->text() == u"Show *.pdf" || box->text().contains(u"automatically"));
    }
    dialog.accept();
    // Accepting keeps the tick on the greyed PDF box and keeps show-all.
    EXPECT_TRUE(dialog.GetShowPDFFile());  // greyed ticks are kept
    EXPECT_TRUE(dialog.choices().showAllFiles);
}

class FileFilterSettings : public test::IsolatedXdgTest {};

TEST_F(FileFilterSettings, LoadsAndSavesNineValues)
{
    // The store is reset first. A dialog that was never loaded must write nothing, so reading the
    // key returns the -7 fallback.
    platform::ProfileStore::resetApplication();
    CFileFilterDialog never;
    never.SetShowGIFFile(true);
    never.SaveSettings();  // never loaded: writes nothing
    EXPECT_EQ(platform::ProfileStore::application().getProfileInt(QStringLiteral("File Filter"),
                                                                  QStringLiteral("Criteria_ShowGIFFile"), -7),
              -7);
    CFileFilterDialog dialog;
    // Keys are the prefix, an underscore and the value name. Criteria_FileFiltType therefore holds
    // filter type 1 after saving.
    dialog.LoadSettings(QStringLiteral("File Filter"), QStringLiteral("Criteria"));
    EXPECT_EQ(dialog.GetFilterType(), 0);
    EXPECT_TRUE(dialog.GetFiltFileAutomatically());
    dialog.SetFilterType(1);
    dialog.SetShowTIFFile(true);
    dialog.SaveSettings();
    CFileFilterDialog again;
    again.LoadSettings(QStringLiteral("File Filter"), QStringLiteral("Criteria"));
    EXPECT_EQ(again.GetFilterType(), 1);
    EXPECT_TRUE(again.GetShowTIFFile());
    EXPECT_EQ(platform::ProfileStore::application().getProfileInt(QStringLiteral("File Filter"),
                                                                  QStringLiteral("Criteria_FileFiltType"), 0),
              1);
}

TEST(SortHeader, ArrowsPerColumn)
{
    CSortHeaderCtrl header;
    // A null header cannot be subclassed. SetSortArrow accepts 0 and -1 but returns false for 5.
    EXPECT_FALSE(header.SubclassListHeader(nullptr));
    EXPECT_TRUE(header.SetSortArrow(2, 0));
    EXPECT_EQ(header.sortArrow(2), 0);
    EXPECT_TRUE(header.SetSortArrow(2, -1));
    EXPECT_EQ(header.sortArrow(2), -1);
    EXPECT_FALSE(header.SetSortArrow(1, 5));
}

TEST(DragData, CarriesUrisAndThePrivateByte)
{
    // The space, # and % in this path must come back unchanged after the URI round trip.
    const QString odd = QStringLiteral("/tmp/a b/#c%d.pdf");
    auto data = makeDragMimeData({odd, QStringLiteral("/x/y.png")});
    EXPECT_EQ(droppedPaths(*data), (QStringList{odd, QStringLiteral("/x/y.png")}));
    EXPECT_TRUE(isOwnDrag(*data));
    // Besides the URI list, the drag carries one zero byte under a private format, and isOwnDrag
    // recognises the data as coming from the program's own lists.
    EXPECT_EQ(data->data(QStringLiteral("application/x-tamveropdfmanager-5902a89c-f0e2-49b7-b486-79f8fafa980d")),
              QByteArray(1, '\0'));
    EXPECT_TRUE(data->hasFormat(QStringLiteral("text/uri-list")));
}

}  // namespace
}  // namespace tamvero::filelists
