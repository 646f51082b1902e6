// The list core shared by every drag-and-drop list: batches, sorting,
// filtering, moving, removing, restoring and the selection.
#include "filelists/filelistcore.h"

#include <QCollator>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <gtest/gtest.h>
#include <memory>
#include <unordered_map>

#include "listfixtures.h"
#include "platform/namecollation.h"
#include "support/localescope.h"

namespace tamvero::filelists {
namespace {

using namespace Qt::StringLiterals;
using test::records;
using test::RecordSpec;

// Reads the rows in display order, so removed and filtered-out records are not included.
QStringList names(const FileListCore& list)
{
    QStringList out;
    for (const FileListItem* item : list.GetItemPointers())
        out.append(item->szFileName);
    return out;
}

// Lets expected orders be written as one space-separated string.
QStringList split(const char* text) { return QString::fromUtf8(text).split(u' ', Qt::SkipEmptyParts); }

// Each name becomes a 10-byte record. The selection tests later read these records' paths back as
// "/data/<name>".
FileListItems namedFiles(const char* text)
{
    FileListItems out;
    for (const QString& name : split(text))
        out.push_back(test::record({name, 10}));
    return out;
}

// Sort states are shared by every list of a class, as SortStatesBelongToTheListClass shows.
// Resetting them here keeps one test's header clicks from carrying into the next.
class ListCoreTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        for (const ListProfile* p : allListProfiles())
            p->sortState->reset();
    }
};

// ---- Sorting ----------------------------------------------------------------------

struct SortCase {
    const char* title;
    // An index into buildListProfile().columns, not a ColumnContent value.
    int column;  // of the build list
    // Repeated clicks on the same column flip the direction, so the count picks the direction.
    int clicks;  // 1 ascending, 2 descending
    const char* expected;
};

// Fields are name, size, folder flag, pages text, modification time and rotation. As a worked
// case, sorting by size gives dir first, then d and e (both 100, name decides), then a and c (both
// 200), then b at 300.
FileListItems sortFixture()
{
    return records({
        {u"b.pdf"_s, 300, false, u"10"_s, 3000, u"180"_s},
        {u"dir"_s, 0, true, QString(), 100},
        {u"a.jpg"_s, 200, false, QString(), 2000, u"90"_s},
        {u"c.pdf"_s, 200, false, u"*"_s, 1000, u"270"_s},
        {u"d.pdf"_s, 100, false, u"-"_s, 4000},
        {u"e.pdf"_s, 100, false, u"9"_s, 5000, u"90"_s},
    });
}

class SortTable : public ListCoreTest, public ::testing::WithParamInterface<SortCase> {};

// Every case expects the folder first, whatever the column or direction.
TEST_P(SortTable, OrdersRowsWithFoldersFirstAndNameTies)
{
    const SortCase& c = GetParam();
    FileListCore list(buildListProfile());
    list.commitBatch(sortFixture());
    for (int i = 0; i < c.clicks; ++i)
        list.SortItems(c.column);
    EXPECT_EQ(names(list), split(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    BuildList, SortTable,
    ::testing::Values(
        SortCase{"name_up", 0, 1, "dir a.jpg b.pdf c.pdf d.pdf e.pdf"},
        SortCase{"name_down", 0, 2, "dir e.pdf d.pdf c.pdf b.pdf a.jpg"},
        // equal sizes go by name ascending in both directions
        SortCase{"size_up", 1, 1, "dir d.pdf e.pdf a.jpg c.pdf b.pdf"},
        SortCase{"size_down", 1, 2, "dir b.pdf a.jpg c.pdf d.pdf e.pdf"},
        SortCase{"modified_up", 3, 1, "dir c.pdf a.jpg b.pdf d.pdf e.pdf"},
        SortCase{"rotation_up_numeric", 4, 1, "dir d.pdf a.jpg e.pdf b.pdf c.pdf"},
        // "" < "-" < "*" < numbers, 9 before 10
        SortCase{"pages_up", 6, 1, "dir a.jpg d.pdf c.pdf e.pdf b.pdf"},
        SortCase{"pages_down", 6, 2, "dir b.pdf e.pdf c.pdf d.pdf a.jpg"}),
    [](const auto& p) { return std::string(p.param.title); });

// Texts that are not numbers sort below every number, and numbers compare by value, so "9" comes
// before "10" even though it is greater as text.
TEST_F(ListCoreTest, PdfPagesSortValues)
{
    EXPECT_LT(pdfPagesSortValue(u""), pdfPagesSortValue(u"-"));
    EXPECT_LT(pdfPagesSortValue(u"-"), pdfPagesSortValue(u"*"));
    EXPECT_LT(pdfPagesSortValue(u"*"), pdfPagesSortValue(u"0"));
    EXPECT_LT(pdfPagesSortValue(u"9"), pdfPagesSortValue(u"10"));
}

// The three rows share a name but differ in path, so they stay separate rows. Size breaks the tie,
// ascending both times.
TEST_F(ListCoreTest, EqualNamesGoBySizeInBothDirections)
{
    for (int clicks : {1, 2}) {
        // Resetting is needed because each new list shares the previous one's state; without it,
        // the second round's first click would start from ascending.
        buildListProfile().sortState->reset();
        FileListCore list(buildListProfile());
        list.commitBatch(records({{u"x.pdf"_s, 30, false, {}, 0, u"0"_s, u"/b"_s},
                                  {u"x.pdf"_s, 10, false, {}, 0, u"0"_s, u"/a"_s},
                                  {u"x.pdf"_s, 20, false, {}, 0, u"0"_s, u"/c"_s}}));
        for (int i = 0; i < clicks; ++i)
            list.SortItems(0);
        std::vector<quint64> sizes;
        for (const FileListItem* item : list.GetItemPointers())
            sizes.push_back(item->nFileSize);
        EXPECT_EQ(sizes, (std::vector<quint64>{10, 20, 30})) << clicks;
    }
}

// A process in the C locale (containers, minimal sessions) still sorts names
// as a reader does, not by code point ("Zebra" before "apple").
TEST_F(ListCoreTest, NamesSortLinguisticallyInEveryLocale)
{
    for (const char* locale : {"C", "C.UTF-8", "de_DE.UTF-8"}) {
        SCOPED_TRACE(locale);
        // The scope must really switch the process locale. Otherwise every round would test only
        // the default locale.
        const tamvero::test::LocaleScope scope(locale);
        ASSERT_TRUE(scope.active());
        buildListProfile().sortState->reset();
        FileListCore list(buildListProfile());
        list.commitBatch(namedFiles("banana.pdf Zebra.pdf \u00e9clair.pdf apple.pdf Cherry.pdf"));
        list.SortItems(0);
        // Case is ignored and "é" sorts with "e", unlike code point order, which would put "Zebra"
        // and "Cherry" first.
        EXPECT_EQ(names(list), split("apple.pdf banana.pdf Cherry.pdf \u00e9clair.pdf Zebra.pdf"));
    }
}

TEST_F(ListCoreTest, HeaderClicksTurnDirectionsAndArrows)
{
    FileListCore list(buildListProfile());
    std::vector<std::pair<int, int>> arrows;
    QObject::connect(&list, &FileListCore::sortArrowChanged,
                     [&](int column, int image) { arrows.emplace_back(column, image); });
    list.commitBatch(namedFiles("one"));
    // With a single row, SortItems neither sends an arrow nor records a direction.
    list.SortItems(1);  // a single row: nothing at all
    EXPECT_TRUE(arrows.empty());
    EXPECT_EQ(list.sortState().direction(1), SortState::kNone);

    // A second row makes sorting possible, so the next three clicks all take effect.
    list.commitBatch(namedFiles("two"));
    list.SortItems(1);
    list.SortItems(1);
    list.SortItems(0);
    // Size ascending (up), descending (down), a Name click clears Size.
    const std::vector<std::pair<int, int>> expected{{1, 0}, {1, 1}, {1, -1}, {0, 0}};
    EXPECT_EQ(arrows, expected);
    EXPECT_EQ(list.sortState().activeColumn(), 0);
}

// Both build lists share one state, while the merger list has its own. The merger therefore stays
// unsorted and keeps its adding order.
TEST_F(ListCoreTest, SortStatesBelongToTheListClass)
{
    FileListCore first(buildListProfile());
    FileListCore second(buildListProfile());
    FileListCore merger(mergerListProfile());
    first.commitBatch(namedFiles("b.pdf a.pdf"));
    merger.commitBatch(namedFiles("b.pdf a.pdf"));
    first.SortItems(0);
    EXPECT_EQ(second.sortState().direction(0), SortState::kAscending);
    EXPECT_EQ(merger.sortState().direction(0), SortState::kNone);
    EXPECT_EQ(names(merger), split("b.pdf a.pdf"));
}

// The selection follows its record: "c" moves from row 0 to row 2, and the focus goes with it.
TEST_F(ListCoreTest, SortKeepsTheSelectionWithItsRecords)
{
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("c b a"));
    list.setSelectedRows({0}, 0);  // "c"
    list.SortItems(0);
    EXPECT_EQ(list.selectedPaths(), QStringList{u"/data/c"_s});
    EXPECT_EQ(list.firstSelectedFocusedRow(), 2);
}

// ---- Sorting on a worker thread --------------------------------------------------

// Runs the event loop until the list's sort has landed.
bool waitForSort(const FileListCore& list)
{
    // The worker's result lands through the event loop, so the loop must be pumped. Returning
    // false after 20 seconds lets callers stop with an ASSERT instead of hanging.
    QElapsedTimer timer;
    timer.start();
    while (list.isSorting() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    return !list.isSorting();
}

// Rows whose keys repeat and collide in every column: names that differ in
// case or accents only, equal sizes, times, titles and locations, folders
// among files, every kind of pages text.
FileListItems collidingRows(int count)
{
    // Short tables whose entries collide under the collator: case, accents, equal numbers and
    // empty texts.
    static const char16_t* const kNames[] = {u"apple", u"Apple", u"banana", u"\u00e9clair", u"eclair",
                                             u"Zebra", u"zebra", u"10", u"9", u"a b"};
    static const char16_t* const kExtensions[] = {u".pdf", u".jpg", u".PDF", u".tif", u""};
    static const char16_t* const kPages[] = {u"", u"-", u"*", u"0", u"7", u"12"};
    static const char16_t* const kTexts[] = {u"", u"Report", u"report", u"\u00c4rger", u"Zahl"};
    static const char16_t* const kFolders[] = {u"/data", u"/Data", u"/data/sub", u"/\u00e9t\u00e9"};
    static const char16_t* const kRotations[] = {u"0", u"90", u"180", u"270"};
    FileListItems rows;
    // A fixed-seed linear congruential generator, so every run builds the same rows. Unsigned
    // overflow wraps by definition.
    unsigned seed = 12345;
    const auto next = [&seed](unsigned n) {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) % n;
    };
    for (int i = 0; i < count; ++i) {
        // About one row in eight is a folder. Folders get no extension and a size of 0.
        const bool folder = next(8) == 0;
        const QString extension = folder ? QString() : QString::fromUtf16(kExtensions[next(5)]);
        const QString name = QString::fromUtf16(kNames[next(10)]) + extension;
        auto row = test::record({name, folder ? 0 : next(4) * 100, folder, QString::fromUtf16(kPages[next(6)]),
                                 qint64(next(3)) * 1000, QString::fromUtf16(kRotations[next(4)]),
                                 QString::fromUtf16(kFolders[next(4)])});
        row->szPDFSecurity = QString::fromUtf16(kTexts[next(5)]);
        row->szPDFTitle = QString::fromUtf16(kTexts[next(5)]);
        row->szPDFAuthor = QString::fromUtf16(kTexts[next(5)]);
        row->szPDFSubject = QString::fromUtf16(kTexts[next(5)]);
        row->szPDFKeywords = QString::fromUtf16(kTexts[next(5)]);
        rows.push_back(std::move(row));
    }
    return rows;
}

// The documented order, written out from its rules with the collator's own
// comparison: folders first, the key in the column's direction, then the
// name ascending (the size on the name column), then the adding order.
// Answers positions in `rows`.
std::vector<std::size_t> documentedOrder(FileListItems& rows, ColumnContent content, bool ascending)
{
    // Text columns compare through the same collator the list uses, while the other columns
    // compare as numbers taken from the record's fields.
    const QCollator collator = platform::nameCollator();
    const bool text = content == ColumnContent::Name || content == ColumnContent::Type ||
                      content == ColumnContent::Location || content == ColumnContent::PdfSecurity ||
                      content == ColumnContent::PdfTitle || content == ColumnContent::PdfAuthor ||
                      content == ColumnContent::PdfSubject || content == ColumnContent::PdfKeywords;
    const auto number = [content](const FileListItem& item) -> qint64 {
        switch (content) {
        case ColumnContent::Size: return qint64(item.nFileSize);
        case ColumnContent::Modified: return item.ftLastWrite;
        case ColumnContent::Rotation: return item.szRotation.toLongLong();
        case ColumnContent::PdfPages: return pdfPagesSortValue(item.szPDFPages);
        default: return 0;
        }
    };
    std::vector<std::size_t> order(rows.size());
    std::vector<QString> keys(rows.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        order[i] = i;
        if (text)
            keys[i] = columnText(*rows[i], content);
    }
    // stable_sort leaves rows that tie on every rule in their adding order, which is the last rule
    // of the documented order.
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        const FileListItem& x = *rows[a];
        const FileListItem& y = *rows[b];
        // Folders come first in both directions.
        if (x.isFolder() != y.isFolder())
            return x.isFolder();
        const int c = text ? collator.compare(keys[a], keys[b])
                           : (number(x) < number(y) ? -1 : (number(x) > number(y) ? 1 : 0));
        if (c != 0)
            return ascending ? c < 0 : c > 0;
        if (content == ColumnContent::Name)
            return x.nFileSize < y.nFileSize;
        return collator.compare(x.szFileName, y.szFileName) < 0;
    });
    return order;
}

// A large list sorts on a worker thread and a small one at once: both give
// the documented order, by every column of the build list, both ways.
TEST_F(ListCoreTest, EverySortGivesTheDocumentedOrderOnAWorkerAndAtOnce)
{
    // setBackgroundSortFrom(0) sends every sort to the worker, and std::size_t(-1) keeps every
    // sort on the calling thread.
    const ListProfile& profile = buildListProfile();
    for (int column = 0; column < profile.columnCount(); ++column) {
        for (const bool background : {false, true}) {
            SCOPED_TRACE(testing::Message() << profile.columns[std::size_t(column)].heading.toStdString()
                                            << (background ? " on a worker" : " at once"));
            profile.sortState->reset();
            // The list takes ownership of the rows, so independent copies are made first.
            // positionOf maps each original record to its copy's index, which lets the shown order
            // be compared with documentedOrder over the copies.
            FileListItems rows = collidingRows(400);
            FileListItems copies;
            std::unordered_map<const FileListItem*, std::size_t> positionOf;
            for (const FileListItemPtr& row : rows) {
                positionOf.emplace(row.get(), copies.size());
                copies.push_back(std::make_unique<FileListItem>(*row));
            }
            FileListCore list(profile);
            list.setBackgroundSortFrom(background ? 0 : std::size_t(-1));
            list.commitBatch(std::move(rows));
            // After the reset, the first click sorts ascending and the second descending.
            for (const bool ascending : {true, false}) {
                list.SortItems(column);
                EXPECT_EQ(list.isSorting(), background);
                ASSERT_TRUE(waitForSort(list));
                std::vector<std::size_t> shown;
                for (const FileListItem* row : list.GetItemPointers())
                    shown.push_back(positionOf.at(row));
                EXPECT_EQ(shown, documentedOrder(copies, profile.columns[std::size_t(column)].content, ascending))
                    << (ascending ? "ascending" : "descending");
            }
        }
    }
}

// The old order stays on screen until the result lands. The header arrow, however, changes at
// once.
TEST_F(ListCoreTest, ABackgroundSortKeepsTheOldOrderUntilItLandsWithTheSelection)
{
    FileListCore list(buildListProfile());
    list.setBackgroundSortFrom(0);
    std::vector<std::pair<int, int>> arrows;
    std::vector<bool> sorting;
    QObject::connect(&list, &FileListCore::sortArrowChanged,
                     [&](int column, int image) { arrows.emplace_back(column, image); });
    QObject::connect(&list, &FileListCore::sortingChanged, [&](bool on) { sorting.push_back(on); });
    list.commitBatch(namedFiles("c b a d"));
    // "a" is current, and after the sort it is on row 0, so the focus follows the record and not
    // the row number.
    list.setSelectedRows({0, 2}, 2);  // "c" and "a", "a" current

    list.SortItems(0);
    EXPECT_TRUE(list.isSorting());
    EXPECT_EQ(names(list), split("c b a d"));
    EXPECT_EQ(arrows, (std::vector<std::pair<int, int>>{{0, 0}}));  // the header answers at once
    ASSERT_TRUE(waitForSort(list));
    EXPECT_EQ(names(list), split("a b c d"));
    EXPECT_EQ(list.selectedPaths(), (QStringList{u"/data/a"_s, u"/data/c"_s}));
    EXPECT_EQ(list.firstSelectedFocusedRow(), 0);
    EXPECT_EQ(sorting, (std::vector<bool>{true, false}));

    // A second click before the first sort landed: only the last one counts.
    list.SortItems(0);
    list.SortItems(0);
    ASSERT_TRUE(waitForSort(list));
    EXPECT_EQ(names(list), split("a b c d"));
}

// "b" is added after the sort started, so it follows the sorted "a e". "c" is removed meanwhile
// and does not come back when the result lands.
TEST_F(ListCoreTest, RowsThatComeAndGoDuringABackgroundSortKeepTheirPlace)
{
    FileListCore list(buildListProfile());
    list.setBackgroundSortFrom(0);
    list.commitBatch(namedFiles("e c a"));
    list.SortItems(0);
    list.commitBatch(namedFiles("b"));  // added meanwhile: follows the sorted rows
    list.setSelectedRows({1}, 1);       // "c", removed meanwhile: stays out
    list.OnRemoveFromList();
    ASSERT_TRUE(waitForSort(list));
    EXPECT_EQ(names(list), split("a e b"));
}

// whenSorted waits for the running sort. Clearing the list drops that sort, so the callback still
// runs and sees the new rows in adding order.
TEST_F(ListCoreTest, ReplacedRowsDropTheSortAndThoseWaitingForItStillRun)
{
    FileListCore list(buildListProfile());
    list.setBackgroundSortFrom(0);
    list.commitBatch(namedFiles("b a"));
    list.SortItems(0);
    QObject context;
    QStringList seen;
    list.whenSorted(&context, [&] { seen = names(list); });
    EXPECT_TRUE(seen.isEmpty());
    list.OnClearList();  // frees the records the sort was given
    list.commitBatch(namedFiles("z y"));
    EXPECT_FALSE(list.isSorting());
    QElapsedTimer timer;
    timer.start();
    while (seen.isEmpty() && timer.elapsed() < 20000)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    EXPECT_EQ(seen, split("z y"));  // the stale order never lands
    EXPECT_EQ(names(list), split("z y"));

    // With no sort running it runs at once; once its context is gone, never.
    int runs = 0;
    // With no sort running, the callback runs before whenSorted returns.
    list.whenSorted(&context, [&] { ++runs; });
    EXPECT_EQ(runs, 1);
    {
        QObject shortLived;
        list.SortItems(0);
        // shortLived is destroyed before the sort lands, so this callback never runs and runs
        // stays at 1.
        list.whenSorted(&shortLived, [&] { ++runs; });
    }
    ASSERT_TRUE(waitForSort(list));
    QCoreApplication::processEvents();
    EXPECT_EQ(runs, 1);
}

// The first sort runs at once. Only after that is the worker turned on, so the filter change that
// restores the rows goes through the worker, and waitForSort waits for it.
TEST_F(ListCoreTest, RestoreOnAWorkerEndsSortedFilteredAndOnTheFirstRow)
{
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("c.pdf a.jpg b.pdf d.png"));
    list.SortItems(0);
    list.setBackgroundSortFrom(0);
    list.setSelectedRows({3}, 3);
    FilterChoices pdfOnly;
    pdfOnly.showAllFiles = false;
    pdfOnly.showPDF = true;
    list.setFilterChoices(pdfOnly);
    ASSERT_TRUE(waitForSort(list));
    EXPECT_EQ(names(list), split("b.pdf c.pdf"));
    // The selected d.png is filtered out, so the selection moves to the first shown row.
    EXPECT_EQ(list.selectedRows(), std::vector<int>{0});
    EXPECT_EQ(list.firstSelectedFocusedRow(), 0);
}

// A list destroyed while its rows sort: the worker's result must never reach
// it (a sanitizer run sees any use of the freed list or records).
TEST_F(ListCoreTest, AListDestroyedDuringABackgroundSortIsLeftAlone)
{
    // Rounds alternate between two columns. Every third round pumps events once before destroying
    // the list, so some lists die with a result already queued and others before it.
    for (int round = 0; round < 20; ++round) {
        auto list = std::make_unique<FileListCore>(buildListProfile());
        list->setBackgroundSortFrom(0);
        list->commitBatch(collidingRows(3000));
        list->SortItems(round % 2 == 0 ? 0 : 2);
        if (round % 3 == 0)
            QCoreApplication::processEvents();
        list.reset();
    }
    QElapsedTimer timer;
    timer.start();
    // Events are pumped for a while after the last list is gone, so any late worker result gets
    // delivered.
    while (timer.elapsed() < 300)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// ---- Moving -------------------------------------------------------------------------

struct MoveCase {
    const char* title;
    bool up;
    std::vector<int> selected;
    const char* expected;
    std::vector<int> selectedAfter;
};

class MoveTable : public ListCoreTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(MoveTable, MovesTheSelectionAsABlock)
{
    const MoveCase& c = GetParam();
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("a b c d e"));
    // The focus goes to the first selected row, or -1 when nothing is selected.
    list.setSelectedRows(c.selected, c.selected.empty() ? -1 : c.selected.front());
    c.up ? list.OnMoveUp() : list.OnMoveDown();
    EXPECT_EQ(names(list), split(c.expected));
    EXPECT_EQ(list.selectedRows(), c.selectedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    BuildList, MoveTable,
    ::testing::Values(MoveCase{"up_1_3", true, {1, 3}, "b a d c e", {0, 2}},
                      MoveCase{"up_at_top_moves_nothing", true, {0, 3}, "a b c d e", {0, 3}},
                      MoveCase{"up_block", true, {2, 3}, "a c d b e", {1, 2}},
                      MoveCase{"down_block", false, {1, 2}, "a d b c e", {2, 3}},
                      MoveCase{"down_at_bottom_moves_nothing", false, {1, 4}, "a b c d e", {1, 4}},
                      MoveCase{"down_gaps", false, {0, 2}, "b a d c e", {1, 3}},
                      MoveCase{"nothing_selected", true, {}, "a b c d e", {}}),
    [](const auto& p) { return std::string(p.param.title); });

// The ".." row stays on top. Moving "a" up does nothing, and moving ".." with "a" down moves only
// "a".
TEST_F(ListCoreTest, ParentRowStaysFirstWhenMoving)
{
    FileListCore list(buildListProfile());
    list.commitBatch(records({{u".."_s, 0, true}, {u"a"_s}, {u"b"_s}}));
    list.setSelectedRows({1}, 1);
    list.OnMoveUp();
    EXPECT_EQ(names(list), split(".. a b"));
    list.setSelectedRows({0, 1}, 1);
    list.OnMoveDown();
    EXPECT_EQ(names(list), split(".. b a"));
}

// ---- Removing, restoring, clearing ---------------------------------------------

TEST_F(ListCoreTest, RemovingTheLastRowsSelectsTheNewLastRow)
{
    // The removed rows were the last ones, so the selection goes to the new last row.
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("a b c d e"));
    list.setSelectedRows({3, 4}, 3);
    list.OnRemoveFromList();
    EXPECT_EQ(names(list), split("a b c"));
    EXPECT_EQ(list.selectedRows(), std::vector<int>{2});
    // Removed records stay held for restoring, so the item count is still 5.
    EXPECT_EQ(list.GetItemCount(), 5);

    list.setSelectedRows({1}, 1);
    list.OnRemoveFromList();
    EXPECT_EQ(names(list), split("a c"));
    // Removing "b" from the middle leaves the selection on the same row number, which now shows
    // "c".
    EXPECT_EQ(list.selectedRows(), std::vector<int>{1});
}

// Restoring brings removed rows back in the list's current sort order, not in their old positions.
TEST_F(ListCoreTest, RestoreBringsRemovedRowsBackSortedAndFiltered)
{
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("c.pdf a.jpg b.pdf d.png"));
    list.SortItems(0);
    list.setSelectedRows({0, 1, 2}, 0);
    list.OnRemoveFromList();
    EXPECT_EQ(names(list), split("d.png"));
    list.OnRestoreFileList();
    EXPECT_EQ(names(list), split("a.jpg b.pdf c.pdf d.png"));

    FilterChoices pdfOnly;
    pdfOnly.showAllFiles = false;
    pdfOnly.showPDF = true;
    list.setFilterChoices(pdfOnly);
    EXPECT_EQ(names(list), split("b.pdf c.pdf"));
    EXPECT_EQ(list.selectedRows(), std::vector<int>{0});
    // Default FilterChoices show every type.
    list.setFilterChoices(FilterChoices{});
    EXPECT_EQ(names(list), split("a.jpg b.pdf c.pdf d.png"));
}

TEST_F(ListCoreTest, ClearFreesRecordsAndKeepsTheSortState)
{
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("b a"));
    list.SortItems(0);
    // Clearing frees every record, including those kept for restoring, so restoring afterwards
    // brings back nothing.
    list.OnClearList();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.GetItemCount(), 0);
    list.OnRestoreFileList();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_EQ(list.sortState().direction(0), SortState::kAscending);
}

// The removed "b" stays out when the new batch is appended after the visible rows. Its record
// still counts, which gives an item count of 5.
TEST_F(ListCoreTest, BatchesAppendAfterVisibleRowsAndEmptyBatchesKeepThem)
{
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("a b c"));
    list.setSelectedRows({1}, 1);
    list.OnRemoveFromList();
    list.commitBatch(namedFiles("d a"));  // the same name twice gives two rows
    EXPECT_EQ(names(list), split("a c d a"));
    list.commitBatch({});
    EXPECT_EQ(names(list), split("a c d a"));
    EXPECT_EQ(list.GetItemCount(), 5);
}

TEST_F(ListCoreTest, RotationSkipsFolders)
{
    FileListCore list(buildListProfile());
    list.commitBatch(records({{u"a.jpg"_s}, {u"dir"_s, 0, true, {}, 0, u"0"_s}, {u"b.pdf"_s}}));
    list.OnSelectAll();
    list.OnSetRotation(u"90"_s);
    // Only the listed rotations are accepted, so "45" leaves the rows at 90.
    list.OnSetRotation(u"45"_s);  // not a rotation: ignored
    EXPECT_EQ(list.GetItem(0)->szRotation, u"90");
    EXPECT_EQ(list.GetItem(1)->szRotation, u"0");
    EXPECT_EQ(list.GetItem(2)->szRotation, u"90");
}

TEST_F(ListCoreTest, RowNumbersAreBoundsChecked)
{
    FileListCore list(buildListProfile());
    list.commitBatch(namedFiles("a"));
    EXPECT_EQ(list.GetItem(-1), nullptr);
    EXPECT_EQ(list.GetItem(1), nullptr);
    EXPECT_FALSE(list.IsFilteredOut(7));
    // Rows outside 0..0 are dropped from the selection, and so is the out-of-range focus 12.
    list.setSelectedRows({-3, 0, 9}, 12);
    EXPECT_EQ(list.selectedRows(), std::vector<int>{0});
}

// ---- Filter -------------------------------------------------------------------------

struct FilterCase {
    const char* title;
    FilterChoices choices;
    const char* shown;
    const char* extensions;
};

// Turns showAllFiles off, then sets one or two flags through member pointers. Passing
// &FilterChoices::showAllFiles turns it back on.
FilterChoices only(bool FilterChoices::*a, bool FilterChoices::*b = nullptr)
{
    FilterChoices c;
    c.showAllFiles = false;
    c.*a = true;
    if (b)
        c.*b = true;
    return c;
}

class FilterTable : public ListCoreTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(FilterTable, ShowsTheChosenTypes)
{
    const FilterCase& c = GetParam();
    FileListCore list(buildListProfile());
    // Extension case does not matter, and the folder "sub" stays visible under every filter.
    // "noext" and "f.txt" appear only when all types are shown.
    list.commitBatch(records({{u"a.JPG"_s}, {u"b.jpeg"_s}, {u"c.pdf"_s}, {u"d.PDF"_s}, {u"e.tif"_s},
                              {u"noext"_s}, {u"sub"_s, 0, true}, {u"f.txt"_s}}));
    list.setFilterChoices(c.choices);
    EXPECT_EQ(names(list), split(c.shown));
    // The extension list always ends with a space.
    EXPECT_EQ(list.GetEnabledExtensions(), QString::fromUtf8(c.extensions));
}

INSTANTIATE_TEST_SUITE_P(
    BuildList, FilterTable,
    ::testing::Values(
        FilterCase{"all", FilterChoices{}, "a.JPG b.jpeg c.pdf d.PDF e.tif noext sub f.txt",
                   ".jpg .jpeg .jp2 .jpf .tif .tiff .bmp .png .gif .pdf "},
        FilterCase{"criteria_without_types_shows_all", only(&FilterChoices::showAllFiles),
                   "a.JPG b.jpeg c.pdf d.PDF e.tif noext sub f.txt",
                   ".jpg .jpeg .jp2 .jpf .tif .tiff .bmp .png .gif .pdf "},
        FilterCase{"pdf", only(&FilterChoices::showPDF), "c.pdf d.PDF sub", ".pdf "},
        FilterCase{"jpeg_and_tiff", only(&FilterChoices::showTIF, &FilterChoices::showJPG),
                   "a.JPG b.jpeg e.tif sub", ".jpg .jpeg .tif .tiff "}),
    [](const auto& p) { return std::string(p.param.title); });

// ---- Shared behaviour of every list ------------------------------------------------

class EveryList : public ListCoreTest, public ::testing::WithParamInterface<const ListProfile*> {};

TEST_P(EveryList, SelectionCommandsAndIndexLists)
{
    FileListCore list(*GetParam());
    if (GetParam()->ownsRecords) {
        list.commitBatch(namedFiles("a.pdf b.pdf c.pdf d.pdf"));
    } else {
        // A static vector, so the borrowed records outlive every list that borrows them across all
        // parameters.
        static FileListItems borrowed = namedFiles("a.pdf b.pdf c.pdf d.pdf");
        std::vector<FileListItem*> rows;
        for (auto& r : borrowed)
            rows.push_back(r.get());
        list.setBorrowedRows(rows);
    }
    ASSERT_EQ(list.rowCount(), 4);
    EXPECT_EQ(list.GetFileCount(), 4);
    EXPECT_EQ(list.GetAllIndices(), (std::vector<int>{0, 1, 2, 3}));
    list.setSelectedRows({1, 2}, 1);
    list.OnInvertSelection();
    EXPECT_EQ(list.GetSelectedIndices(), (std::vector<int>{0, 3}));
    list.OnSelectAll();
    EXPECT_EQ(list.GetSelectedFileCount(), 4);
    list.setSelectedRows({3}, 3);
    // The moved "d" stays selected, so the removal that follows takes "d" away and leaves "a b c".
    list.OnMoveUp();
    EXPECT_EQ(names(list), split("a.pdf b.pdf d.pdf c.pdf"));
    list.OnRemoveFromList();
    EXPECT_EQ(list.rowCount(), 3);
    list.SortItems(0);
    EXPECT_EQ(names(list), split("a.pdf b.pdf c.pdf"));
    list.OnClearList();
    EXPECT_EQ(list.rowCount(), 0);
    EXPECT_TRUE(list.GetSelectedIndices().empty());
}

// The lists that hold records of their own filter them; a list that borrows
// another's rows shows what its owner passes it.
class EveryOwningList : public ListCoreTest, public ::testing::WithParamInterface<const ListProfile*> {};

// Only the profiles that own their records take batches and filter them.
std::vector<const ListProfile*> owningListProfiles()
{
    std::vector<const ListProfile*> owning;
    for (const ListProfile* profile : allListProfiles()) {
        if (profile->ownsRecords)
            owning.push_back(profile);
    }
    return owning;
}

TEST_P(EveryOwningList, PdfOnlyListsNeverShowOtherFiles)
{
    const ListProfile& profile = *GetParam();
    FileListCore list(profile);
    list.commitBatch(namedFiles("a.pdf b.jpg C.PDF"));
    FilterChoices all;
    // A default FilterChoices shows all types, but a list with fixedPdfFilter still shows only the
    // two PDFs, whatever the extension case.
    list.setFilterChoices(all);  // the user's choice; PDF-only lists keep theirs
    EXPECT_EQ(names(list), split(profile.fixedPdfFilter ? "a.pdf C.PDF" : "a.pdf b.jpg C.PDF"));
}

TEST_P(EveryList, ProfileIsComplete)
{
    const ListProfile& profile = *GetParam();
    EXPECT_FALSE(profile.className.isEmpty());
    ASSERT_NE(profile.sortState, nullptr);
    // The shared sort state needs one slot per column.
    EXPECT_EQ(profile.sortState->columnCount(), profile.columnCount());
    EXPECT_EQ(profile.columns.front().content, ColumnContent::Name);
    for (const SortCommand& s : profile.sortCommands) {
        EXPECT_TRUE(profile.handles(s.command)) << s.command;
        EXPECT_LT(s.column, profile.columnCount());
    }
    // every menu command is one the list handles
    std::function<void(const std::vector<MenuEntry>&)> check = [&](const std::vector<MenuEntry>& menu) {
        for (const MenuEntry& e : menu) {
            // A command of 0 is accepted without a handler. Children are checked recursively at
            // every depth.
            EXPECT_TRUE(e.command == 0 || profile.handles(e.command)) << e.command;
            check(e.children);
        }
    };
    check(profile.menu);
}

// Test names come from each profile's className.
INSTANTIATE_TEST_SUITE_P(AllLists, EveryList, ::testing::ValuesIn(allListProfiles()),
                         [](const auto& p) { return p.param->className.toStdString(); });
INSTANTIATE_TEST_SUITE_P(AllLists, EveryOwningList, ::testing::ValuesIn(owningListProfiles()),
                         [](const auto& p) { return p.param->className.toStdString(); });

TEST(KeyTable, CtrlKeysSendTheListCommands)
{
    const std::pair<int, int> table[] = {{'W', 1239}, {'R', 1258}, {'L', 1259}, {'F', 1266},
                                         {'D', 1268}, {'S', 1114}, {'E', 32785}, {'I', 1272},
                                         {'1', 1262}, {'2', 1264}, {'A', 0},     {'Q', 0}};
    for (const auto& [key, command] : table)
        EXPECT_EQ(commandForCtrlKey(key), command) << char(key);
}

}  // namespace
}  // namespace tamvero::filelists
