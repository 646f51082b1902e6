// The address bar's history: adding (trim, move to top, limit), the stored
// values at close (only existing entries, no gaps, stale values removed,
// current item), loading, the Enter navigation with its Retry/Cancel box,
// drops; and the settings pages' recent-entry combo.
#include "controls/addressbar.h"
#include "controls/historycombowithtooltip.h"
#include "controls/pathedit.h"
#include "platform/messagebox.h"
#include "platform/profilestore.h"
#include "support/isolatedxdg.h"
#include "support/scriptedmessageboxes.h"

#include <QDir>
#include <QFile>
#include <QApplication>
#include <QKeyEvent>
#include <gtest/gtest.h>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::controls;
using namespace tamvero::platform;

const QString kSection = u"Address Bar"_s;

// The settings section under which the bar keeps its history; the tests read and write its "MRU
// List" keys straight through the store.
void keyClick(QWidget* widget, int key, const QString& text = {})
{
    // A press and then its release go straight to the widget through the event system, so key
    // handling runs at once without a shown window; text carries the character for keys that
    // insert one.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QApplication::sendEvent(widget, &release);
}

void keyClicks(QWidget* widget, const QString& text)
{
    // Each character becomes its own key click: the key code is the upper-case character's code,
    // matching Qt's key numbers for letters, while the text keeps the original case.
    for (QChar c : text)
        keyClick(widget, c.toUpper().unicode(), QString(c));
}

// Each test gets an isolated root directory from the base fixture, a new profile store file inside
// it, and a new address bar whose history combo reads and writes that store.
class AddressBarTest : public tamvero::test::IsolatedXdgTest {
protected:
    void SetUp() override
    {
        IsolatedXdgTest::SetUp();
        // The store is declared before the bar, so it is destroyed after the bar, which still
        // points at it.
        store = std::make_unique<ProfileStore>(root() + u"/profile.reg"_s);
        bar = std::make_unique<CAddressBar>();
        bar->GetHistoryCombo()->history().setStore(store.get());
    }
    QString folder(const QString& name)
    {
        // mkpath also succeeds when the folder already exists; the returned path names a real
        // directory the tests can save or navigate to.
        QDir(root()).mkpath(name);
        return root() + u"/"_s + name;
    }
    QStringList entries() const
    {
        QStringList list;
        // Index 0 is the top of the list, the newest entry.
        for (int i = 0; i < bar->GetHistoryCombo()->count(); ++i)
            list.append(bar->GetHistoryCombo()->itemText(i));
        return list;
    }

    std::unique_ptr<ProfileStore> store;
    std::unique_ptr<CAddressBar> bar;
    // Queues scripted answers for message boxes and records the boxes shown.
    tamvero::test::ScriptedMessageBoxes boxes;
};

TEST_F(AddressBarTest, AddingMovesEqualEntriesToTheTopAndKeepsTwenty)
{
    CHistoryCombo* combo = bar->GetHistoryCombo();
    // A blank string is trimmed to nothing and refused, so -1 comes back instead of an index.
    EXPECT_EQ(combo->AddString(u"   "_s), -1);
    // The surrounding blanks are trimmed and the new entry goes to the top, index 0.
    EXPECT_EQ(combo->AddString(u"  /Data/Photos "_s), 0);
    combo->AddString(u"/tmp"_s);
    combo->AddString(u"/data/photos"_s);  // same folder, other spelling
    // The earlier spelling is replaced rather than duplicated: the newest text takes the top and
    // "/tmp" moves down to second.
    EXPECT_EQ(entries(), (QStringList{u"/data/photos"_s, u"/tmp"_s}));
    EXPECT_EQ(combo->currentIndex(), 0);

    // The 2 entries plus 25 adds make 27, trimmed to 20: /f24 down to /f5 stay, while /f4 to /f0
    // and both earlier entries fall off the bottom.
    for (int i = 0; i < 25; ++i)
        combo->AddString(u"/f"_s + QString::number(i));
    EXPECT_EQ(combo->count(), 20);
    EXPECT_EQ(entries().first(), u"/f24"_s);
    EXPECT_EQ(entries().last(), u"/f5"_s);
}

TEST_F(AddressBarTest, SaveKeepsExistingEntriesWithoutGapsAndLoadRestoresThem)
{
    // The folders a, b and c exist on disk; the "gone" path added below is never created.
    const QString a = folder(u"a"_s), b = folder(u"b"_s), c = folder(u"c"_s);
    // A longer list from an earlier close.
    for (int i = 0; i < 6; ++i)
        store->writeProfileString(kSection, u"MRU List"_s + QString::number(i), u"/old"_s);
    CHistoryCombo* combo = bar->GetHistoryCombo();
    bar->LoadHistory();
    // Loading first takes in the six stale entries; clearing then leaves only the list built next.
    combo->clear();
    for (const QString& path : QStringList{c, root() + u"/gone"_s, b, u"Computer"_s, a})
        combo->AddString(path);  // list: a, Computer, b, gone, c
    // The existing folders and "Computer" are written at consecutive indices in list order; the
    // missing "gone" path is skipped without a hole, so c moves up to index 3.
    ASSERT_TRUE(bar->SaveHistory());

    EXPECT_EQ(store->getProfileString(kSection, u"MRU List0"_s), a);
    EXPECT_EQ(store->getProfileString(kSection, u"MRU List1"_s), u"Computer"_s);
    EXPECT_EQ(store->getProfileString(kSection, u"MRU List2"_s), b);
    EXPECT_EQ(store->getProfileString(kSection, u"MRU List3"_s), c);
    // Keys 4 and 5 left by the earlier six-entry list are removed, not left holding stale values.
    EXPECT_FALSE(store->value(kSection, u"MRU List4"_s));
    EXPECT_FALSE(store->value(kSection, u"MRU List5"_s));
    // The key without an index holds the current item: a, the last added and so the top entry.
    EXPECT_EQ(store->getProfileString(kSection, u"MRU List"_s), a);

    CAddressBar next;
    next.GetHistoryCombo()->history().setStore(store.get());
    next.LoadHistory();
    ASSERT_EQ(next.GetHistoryCombo()->count(), 4);
    EXPECT_EQ(next.GetHistoryCombo()->currentText(), a);
}

TEST_F(AddressBarTest, LoadingStopsAtTheFirstMissingEntry)
{
    // Index 1 is missing, so loading stops after index 0 and /z at index 2 is never read.
    store->writeProfileString(kSection, u"MRU List0"_s, u"/x"_s);
    store->writeProfileString(kSection, u"MRU List2"_s, u"/z"_s);
    // The key without an index holds the current text, which need not be one of the entries.
    store->writeProfileString(kSection, u"MRU List"_s, u"/typed"_s);
    bar->LoadHistory();
    EXPECT_EQ(entries(), QStringList{u"/x"_s});
    EXPECT_EQ(bar->GetHistoryCombo()->currentText(), u"/typed"_s);  // typed into the edit
}

TEST_F(AddressBarTest, EnterOnAMissingPathAsksUntilCancelThenNavigatesNowhere)
{
    QStringList navigations;
    QObject::connect(bar.get(), &CAddressBar::navigateRequested,
                     [&](const QString& path) { navigations.append(path); });
    QStringList synced;
    // Each Enter attempt checks the path through this hook; the two calls expected below are the
    // first try and its one Retry.
    bar->pathEdit()->setSyncWithFileSystem([&](const QString& p) { synced.append(p); });
    const QString missing = root() + u"/missing"_s;
    bar->pathEdit()->setText(missing);
    // The first box is answered Retry, which checks the path again and shows a second box; Cancel
    // on that one ends the attempt.
    boxes.answer(IDRETRY);
    boxes.answer(IDCANCEL);
    keyClick(bar->pathEdit(), Qt::Key_Return);
    ASSERT_EQ(boxes.count(), 2u);
    EXPECT_EQ(boxes.last().text, u"Path \"%1\" is not accessible"_s.arg(missing));
    EXPECT_EQ(boxes.last().caption, u"Error"_s);
    EXPECT_EQ(synced.size(), 2);
    EXPECT_EQ(navigations.count(), 0);
    EXPECT_EQ(bar->pathEdit()->text(), missing);

    const QString there = folder(u"there"_s);
    bar->pathEdit()->setText(there);
    keyClick(bar->pathEdit(), Qt::Key_Return);
    ASSERT_EQ(navigations.count(), 1);
    EXPECT_EQ(navigations.at(0), there);
    // A successful navigation also puts the path at the top of the history.
    EXPECT_EQ(entries().first(), there);
    // The lower-case spelling still names the Computer level; its request carries an empty path.
    bar->pathEdit()->setText(u"computer"_s);
    keyClick(bar->pathEdit(), Qt::Key_Return);
    EXPECT_EQ(navigations.last(), QString());  // the Computer level
}

TEST_F(AddressBarTest, DropsOpenTheFolderOrTheFilesFolderAndTabAsksForTheNextPane)
{
    const QString dir = folder(u"drop"_s);
    QFile file(dir + u"/a.pdf"_s);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    // A dropped folder opens itself; a dropped file opens the folder that contains it.
    EXPECT_EQ(CPathEdit::dropTarget(dir), dir);
    EXPECT_EQ(CPathEdit::dropTarget(dir + u"/a.pdf"_s), dir);

    int tabs = 0;
    QObject::connect(bar.get(), &CAddressBar::focusNextPaneRequested, [&] { ++tabs; });
    // Tab emits a request to move on instead of moving focus inside the bar.
    keyClick(bar->pathEdit(), Qt::Key_Tab);
    EXPECT_EQ(tabs, 1);
}

TEST_F(AddressBarTest, TypingCompletesFromTheHistoryButNotAfterBackspace)
{
    CHistoryCombo* combo = bar->GetHistoryCombo();
    combo->AddString(u"/home/user/Documents"_s);
    // The edit is emptied so typing starts from nothing.
    combo->setEditText(QString());
    keyClicks(bar->pathEdit(), u"/home/u"_s);
    EXPECT_EQ(bar->pathEdit()->text(), u"/home/user/Documents"_s);
    // The typed 7 characters stay unselected and the completed 13-character tail is selected, so
    // further typing replaces it.
    EXPECT_EQ(bar->pathEdit()->selectedText(), u"ser/Documents"_s);
    keyClick(bar->pathEdit(), Qt::Key_Backspace);
    // Backspace removes the selected tail and does not complete again, leaving only what was
    // typed.
    EXPECT_EQ(bar->pathEdit()->text(), u"/home/u"_s);
}

TEST_F(AddressBarTest, RecentEntryComboStoresEveryEntryAndTheTypedText)
{
    const QString section = u"Settings\\Watermarks"_s;
    for (int i = 0; i < 3; ++i)
        store->writeProfileString(section, u"Images"_s + QString::number(i),
                                  u"/img"_s + QString::number(i));
    CHistoryComboWithToolTip combo;
    combo.history().setStore(store.get());
    // Reads Images0 to Images2 from the section, three entries.
    combo.LoadHistory(section, u"Images"_s);
    ASSERT_EQ(combo.count(), 3);
    combo.clear();
    combo.AddString(u"/kept"_s);
    combo.setEditText(u"/typed/new.png"_s);
    // With true, the typed edit text is saved first, ahead of the list entries, and also as the
    // current value; Images2 from the earlier load is removed.
    combo.SaveHistory(true);
    EXPECT_EQ(store->getProfileString(section, u"Images0"_s), u"/typed/new.png"_s);
    EXPECT_EQ(store->getProfileString(section, u"Images1"_s), u"/kept"_s);
    EXPECT_FALSE(store->value(section, u"Images2"_s));
    EXPECT_EQ(store->getProfileString(section, u"Images"_s), u"/typed/new.png"_s);

    CHistoryComboWithToolTip next;
    next.history().setStore(store.get());
    next.LoadHistory(section, u"Images"_s);
    // The saved typed text was entry 0 and the current value, so loading selects index 0.
    EXPECT_EQ(next.currentIndex(), 0);
    // The check reports whether a text would not fit in the given width: 400 wide letters do not
    // fit in 100, a single one does.
    EXPECT_TRUE(next.isCutOff(QString(400, u'W'), 100));
    EXPECT_FALSE(next.isCutOff(u"W"_s, 100));
}

}  // namespace
