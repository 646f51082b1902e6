// The tool pages' models: the options' committed and working values, and
// the checks a start runs in each tool's order with their texts.
#include "tools/toolpagemodel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <optional>

using namespace tamvero::tools;
using namespace Qt::StringLiterals;

namespace {

// commitWorking checks the numbers first and reports the refused field through its out parameter,
// then checks the password pair; until a commit succeeds, committed() keeps the kind's defaults.
TEST(ToolOptions, OkChecksNumbersThenThePasswordPairAndCommits)
{
    ToolOptions options(ToolKind::Split);
    ToolOptionValues w = options.working();
    w.partCount = 0;
    w.splitMode = 1;
    options.setWorking(w);
    OptionNumberField field = OptionNumberField::None;
    // With splitMode 1, a part count of 0 is outside 1..9999999, so the commit is refused and
    // PartCount is named.
    const ToolCheck range = options.commitWorking(&field);
    ASSERT_TRUE(range);
    EXPECT_EQ(range->text, u"Please enter an integer between 1 and 9999999."_s);
    EXPECT_EQ(range->caption, u"PDF Splitter Options"_s);
    EXPECT_EQ(field, OptionNumberField::PartCount);
    EXPECT_EQ(options.committed(), defaultToolOptions(ToolKind::Split)) << "a refused Ok commits nothing";

    // Once the numbers pass, password mode 1 makes the password pair the next thing checked.
    w.partCount = 3;
    w.passwordMode = 1;
    options.setWorking(w);
    EXPECT_EQ(options.commitWorking()->text, u"Please enter owner password."_s);
    w.ownerPassword = u"Secret"_s;
    w.confirmation = u"secret"_s;
    options.setWorking(w);
    EXPECT_EQ(options.commitWorking()->text, u"Owner password do not match, please enter again."_s);
    // A confirmation without a password counts as a mismatch, not as a missing password.
    w.ownerPassword.clear();  // only the confirmation given
    options.setWorking(w);
    EXPECT_EQ(options.commitWorking()->text, u"Owner password do not match, please enter again."_s);
    w.ownerPassword = u"secret"_s;
    options.setWorking(w);
    // Only an accepted commit copies the working values into committed(), and the getters read
    // from there.
    EXPECT_FALSE(options.commitWorking());
    EXPECT_EQ(options.committed().partCount, 3);
    EXPECT_EQ(options.committed().splitMode, 1);
    EXPECT_EQ(options.GetPasswordMode(), 1);
    EXPECT_EQ(options.GetOwnerPassword(), u"secret"_s);
}

// Merge's default password mode keeps no password, so a typed pair is cleared from both the
// working and the committed values on commit; revertWorking then copies committed back to working,
// which undoes the uncommitted passwordMode 1.
TEST(ToolOptions, PasswordTypedInAskModeIsDroppedAndCancelReverts)
{
    ToolOptions options(ToolKind::Merge);
    ToolOptionValues w = options.working();
    w.ownerPassword = u"typed"_s;
    w.confirmation = u"typed"_s;
    options.setWorking(w);
    EXPECT_FALSE(options.commitWorking());
    EXPECT_EQ(options.working().ownerPassword, QString());
    EXPECT_EQ(options.GetOwnerPassword(), QString());

    w = options.working();
    w.passwordMode = 1;
    options.setWorking(w);
    options.revertWorking();
    EXPECT_EQ(options.working().passwordMode, 0);
}

// stepOptionNumber(value, step) gives value - step with a floor of 1 and no upper clamp: (2, 1)
// gives 1, (1, 1) stays 1, (1, -1) gives 2, and 9999999 steps up to 10000000.
TEST(ToolOptions, DefaultsAndArrowSteps)
{
    EXPECT_EQ(defaultToolOptions(ToolKind::Extract).rangeMode, 1);
    EXPECT_EQ(defaultToolOptions(ToolKind::Extract).extractionMode, 1);
    EXPECT_EQ(defaultToolOptions(ToolKind::Remove).pageChoice, 0);
    EXPECT_EQ(defaultToolOptions(ToolKind::Split).rangeMode, 0);
    EXPECT_EQ(stepOptionNumber(1, 1), 1);
    EXPECT_EQ(stepOptionNumber(2, 1), 1);
    EXPECT_EQ(stepOptionNumber(1, -1), 2);
    EXPECT_EQ(stepOptionNumber(9999999, -1), 10000000);  // Ok refuses it later

    ToolOptions options(ToolKind::Remove);
    ToolOptionValues w = options.working();
    // commitWorking does not compare the first and last page, so a first page above the last is
    // accepted.
    w.firstPage = 8;  // first above last is accepted
    w.lastPage = 2;
    options.setWorking(w);
    EXPECT_FALSE(options.commitWorking());
}

// ---------------------------------------------------------------- validation

class ToolPageModelTest : public ::testing::Test {
protected:
    // Writes two 100-byte files, a.pdf and b.pdf, so each row below states a size that matches its
    // file.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        for (const char16_t* name : {u"a.pdf", u"b.pdf"}) {
            QFile f(folder() + u'/' + QString::fromUtf16(name));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(QByteArray(100, 'x'));
        }
    }
    QString folder() const { return m_dir.path(); }
    // A row is {full path, name, size}; the size is what the free-space need is taken from, as the
    // "merge no space" and "split no space" cases show.
    ToolSourceRow row(const QString& name) const { return {folder() + u'/' + name, name, 100}; }

    QTemporaryDir m_dir;
};

// Merge's order is shown by the cases: the count, then the destination, then the source identity
// (reported even with 0 bytes free), then free space; source access comes before page numbers, and
// for Remove the prefix is checked before the numbers.
TEST_F(ToolPageModelTest, EachToolChecksInItsOrderWithItsTexts)
{
    const QString missing = folder() + u"/gone.pdf"_s;
    struct Case {
        const char* what;
        ToolKind kind;
        std::vector<ToolSourceRow> sources;
        QString name;
        // "@" is replaced by the test folder before the call, and the probe also names the volume
        // "@", so free-space texts read "disk @".
        QString location;  // "@" is the test folder
        int nameMode;
        int rangeMode;
        QString pageNumbers;
        quint64 freeBytes;
        QString text;  // empty: passes
        QString caption;
    };
    const auto a = row(u"a.pdf"_s);
    const auto b = row(u"b.pdf"_s);
    // The path of this row does not exist; its size of 5 is only listed.
    const ToolSourceRow gone{missing, u"gone.pdf"_s, 5};
    const quint64 plenty = 1'000'000;
    const std::vector<Case> cases = {
        // Merger: the count comes before everything else.
        {"merge one source", ToolKind::Merge, {a}, {}, {}, 0, 0, {}, plenty,
         u"Please select at least 2 source PDF files."_s, u"PDF File Merger"_s},
        {"merge no name", ToolKind::Merge, {a, b}, u" "_s, u"@"_s, 0, 0, {}, plenty,
         u"Please enter destination PDF file name."_s, u"PDF File Merger"_s},
        {"merge into a source", ToolKind::Merge, {a, b}, u"b"_s, u"@"_s, 0, 0, {}, 0,
         u"Current destination PDF file name is same with one of source PDF files.\n"
         "For the sake of source PDF file security, please enter a different \n"
         "destination PDF file name again."_s,
         u"PDF File Merger"_s},
        {"merge no space (needed equal to free)", ToolKind::Merge, {a, b}, u"out"_s, u"@"_s, 0, 0, {}, 200,
         u"Free space on disk @ is not enough, please free at least 0 bytes on the disk."_s, u"PDF Merger"_s},
        {"merge source gone", ToolKind::Merge, {a, gone}, u"out"_s, u"@"_s, 0, 0, {}, plenty,
         u"Can't access source PDF file \n\"%1\",\nplease remove it from source file list."_s.arg(missing),
         u"PDF File Merger"_s},
        {"merge passes", ToolKind::Merge, {a, b}, u" out "_s, u"@"_s, 0, 0, {}, plenty, {}, {}},
        // Splitter: name mode 0 needs no name; the prefix is not looked at.
        {"split none", ToolKind::Split, {}, {}, {}, 0, 0, {}, plenty, u"Please select source PDF file."_s,
         u"PDF File Splitter"_s},
        {"split mode 0 ignores the prefix", ToolKind::Split, {a}, u"a?b"_s, u"@"_s, 0, 0, {}, plenty, {}, {}},
        {"split mode 1 empty prefix", ToolKind::Split, {a}, {}, u"@"_s, 1, 0, {}, plenty,
         u"Please enter destination PDF file name."_s, u"PDF File Splitter"_s},
        {"split no location", ToolKind::Split, {a}, {}, {}, 0, 0, {}, plenty,
         u"Please set location of destination PDF file."_s, u"PDF File Splitter"_s},
        {"split no space", ToolKind::Split, {a}, {}, u"@"_s, 0, 0, {}, 10,
         u"Free space on disk @ is not enough, please free at least 90 bytes on the disk."_s, u"PDF Splitter"_s},
        // Extractor and remover: the page numbers come last and only in mode 2.
        {"extract bad numbers in mode 1", ToolKind::Extract, {a}, {}, u"@"_s, 0, 1, u"x, 0"_s, plenty, {}, {}},
        {"extract bad numbers", ToolKind::Extract, {a}, {}, u"@"_s, 0, 2, u"0, 1-2-3, 1 2, -, 1234567890"_s,
         plenty, u"PDF page numbers you want to extract is invalid, please enter again."_s,
         u"PDF Page Extractor"_s},
        {"extract source gone before numbers", ToolKind::Extract, {gone}, {}, u"@"_s, 0, 2, u"x"_s, plenty,
         u"Can't access source PDF file \n\"%1\",\nplease remove it from source file list."_s.arg(missing),
         u"PDF Page Extractor"_s},
        {"remove bad numbers", ToolKind::Remove, {a}, {}, u"@"_s, 0, 2, u"abc"_s, plenty,
         u"PDF page numbers you want to remove is invalid, please enter again."_s, u"PDF Page Remover"_s},
        {"remove bad prefix", ToolKind::Remove, {a}, u"x/y"_s, u"@"_s, 1, 2, u"abc"_s, plenty,
         u"Current destination PDF file name is invalid,\nplease enter destination PDF file name again."_s,
         u"PDF Page Remover"_s},
        {"remove none selected", ToolKind::Remove, {}, u"x/y"_s, {}, 1, 2, u"abc"_s, plenty,
         u"Please select source PDF file."_s, u"PDF Page Remover"_s},
        {"remove passes", ToolKind::Remove, {a}, {}, u"@"_s, 0, 2, u" 3 , 5-"_s, plenty, {}, {}},
    };
    // Each case builds a fresh model and options, so no state carries over from one case to the
    // next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ToolPageModel model(c.kind);
        ToolOptions options(c.kind);
        ToolOptionValues w = options.working();
        w.rangeMode = c.rangeMode;
        w.pageNumbers = c.pageNumbers;
        options.setWorking(w);
        // commitWorking does not parse the page numbers, so even "0, 1-2-3, ..." commits, and only
        // Validate refuses it.
        ASSERT_FALSE(options.commitWorking());
        QString location = c.location;
        location.replace(u"@"_s, folder());
        model.setDestination(c.name, location, c.nameMode);
        // The probe captures the case by reference; it is used only inside this iteration's
        // Validate call.
        const FreeSpaceProbe probe = [&](const QString&, QString* volume) -> std::optional<quint64> {
            *volume = u"@"_s;
            return c.freeBytes;
        };
        const ToolCheck check = model.Validate(c.sources, options, probe);
        if (c.text.isEmpty()) {
            // gtest builds the streamed message only when the expectation fails, which is when
            // check holds a refusal, so check->text is read only then.
            EXPECT_FALSE(check) << check->text.toStdString();
        } else {
            ASSERT_TRUE(check);
            EXPECT_EQ(check->text, c.text);
            EXPECT_EQ(check->caption, c.caption);
        }
        // The options are copied before the first check.
        EXPECT_EQ(model.optionCopies().rangeMode, c.rangeMode);
    }
}

// MakeJobInput uses the destination as Validate trimmed it and the options as Validate copied
// them, not the live ToolOptions.
TEST_F(ToolPageModelTest, JobInputCarriesTheTrimmedDestinationAndTheCopiedOptions)
{
    ToolPageModel model(ToolKind::Extract);
    ToolOptions options(ToolKind::Extract);
    ToolOptionValues w = options.working();
    w.rangeMode = 2;
    w.pageNumbers = u"3 , 8-2, -18, 6-"_s;
    w.extractionMode = 0;
    w.passwordMode = 1;
    w.ownerPassword = w.confirmation = u"pw"_s;
    options.setWorking(w);
    ASSERT_FALSE(options.commitWorking());
    model.setDestination(u"  part "_s, u" "_s + folder() + u" "_s, 1);
    const std::vector<ToolSourceRow> rows{row(u"a.pdf"_s)};
    // A probe returning an empty optional makes Validate skip the free-space check.
    ASSERT_FALSE(model.Validate(rows, options, [](const QString&, QString*) { return std::optional<quint64>{}; }));

    // Options changed after the start do not reach the job.
    w.pageNumbers = u"1"_s;
    options.setWorking(w);
    ASSERT_FALSE(options.commitWorking());

    const tamvero::engine::ToolJobInput input = model.MakeJobInput(rows);
    EXPECT_EQ(input.kind, ToolKind::Extract);
    ASSERT_EQ(input.sources.size(), 1u);
    EXPECT_EQ(input.sources[0].name, u"a.pdf"_s);
    EXPECT_EQ(input.folder, folder());
    EXPECT_EQ(input.prefix, u"part"_s);
    EXPECT_EQ(input.nameMode, 1);
    EXPECT_EQ(input.passwordMode, 1);
    EXPECT_EQ(input.ownerPassword, "pw");
    // After extractionMode 0, the job's pages.pagesToOneFile is 0.
    EXPECT_EQ(input.pages.pagesToOneFile, 0);
    EXPECT_EQ(input.pages.rangeMode, 2);
    // The entries are parsed into text pairs: "3" gives 3..3, "8-2" keeps its descending order,
    // "-18" starts at 1, and "6-" ends at 99999999.
    const std::vector<PAGERANGETEXT> expected{{"3", "3"}, {"8", "2"}, {"1", "18"}, {"6", "99999999"}};
    EXPECT_EQ(input.pages.pageRanges, expected);
    EXPECT_EQ(model.GetPageRangeCount(), 4);
}

}  // namespace
