// What a destination that cannot be written says: the program's own text,
// then what the system reported (the errno of the failed call), never the
// free-space advice for a failure that is not a full disk.
#include "engine/enginedocument.h"
#include "engine/outputcommits.h"
#include "pdfengine/error.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace {

using namespace Qt::StringLiterals;
using namespace tamvero::engine;

const QString kPath = u"/media/stick/scan.pdf"_s;
const QString kCouldNotWrite = u"Couldn't write /media/stick/scan.pdf."_s;
const QString kAdvice = u"\nEnsure your free disk space is enough!"_s;

struct WriteFailureCase {
    const char* name;
    int error;
    QString text;
};

TEST(WriteFailureTextsTest, AFailedWriteSaysWhatTheSystemReported)
{
    const WriteFailureCase cases[] = {
        {"none known", 0, kCouldNotWrite + kAdvice},
        {"read-only file system", EROFS, kCouldNotWrite + u"\nReason: Read-only file system."_s},
        {"permission refused", EACCES, kCouldNotWrite + u"\nReason: Permission denied."_s},
        {"operation refused", EPERM, kCouldNotWrite + u"\nReason: Operation not permitted."_s},
        {"full disk", ENOSPC, kCouldNotWrite + kAdvice + u"\nReason: No space left on device."_s},
        {"quota used up", EDQUOT, kCouldNotWrite + kAdvice + u"\nReason: Disk quota exceeded."_s},
        {"input/output error", EIO, kCouldNotWrite + u"\nReason: Input/output error."_s},
        {"file too large", EFBIG, kCouldNotWrite + u"\nReason: File too large."_s},
        {"not an errno", 100000, kCouldNotWrite + u"\nReason: system error 100000."_s},
    };
    for (const WriteFailureCase& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(engineErrorText(pdfengine::errc::WriteFailed, u"engine text"_s, kPath, c.error), c.text);
        // The same through the engine's error.
        const pdfengine::Error error(pdfengine::errc::WriteFailed, "Writing the output file failed", c.error);
        EXPECT_EQ(engineErrorText(error, kPath), c.text);
    }
}

// The texts for a destination that cannot be created keep the program's
// words where they are true (a file holds the name) and add the reason;
// where they would be a false guess, the box says what happened instead.
TEST(WriteFailureTextsTest, ADestinationThatCannotBeCreatedSaysWhy)
{
    const QString failed = u"Creating destination PDF file failed."_s;
    const QString fileHoldsTheName = createDestinationFailedText();
    EXPECT_EQ(fileHoldsTheName, failed + u"\nDestination PDF file already exist and please check whether:\n(1) the "
                                         u"PDF file has been used by other programs.\n(2) the PDF file has "
                                         u"'Read-only' or 'Hidden' attributes."_s);
    const QString engineWords = engineErrorText(pdfengine::errc::CannotCreateOutput, {}, kPath);
    EXPECT_NE(engineWords, fileHoldsTheName);  // the engine box's own wording
    EXPECT_TRUE(engineWords.startsWith(failed + u"\nDestination PDF file already exist"_s));
    const QString folderInTheWay = failed + u"\nA folder of that name is in the way of the PDF file."_s;
    const QString fileInThePath = failed + u"\nA file stands where a folder of the destination path should be."_s;
    const QString folderRefuses = failed + u"\nThe destination folder does not let this user create files in it."_s;
    const QString notCreated = failed + u"\nThe destination PDF file could not be created."_s;
    struct Case {
        const char* name;
        int error;
        bool existingFile;
        QString text;  // without the reason
    };
    const Case cases[] = {
        {"a file this user may not write to", EACCES, true, fileHoldsTheName},
        {"a name taken meanwhile", EEXIST, false, fileHoldsTheName},
        {"a folder in the way", EISDIR, true, folderInTheWay},
        {"a folder in the way of the name", EISDIR, false, folderInTheWay},
        {"a file in the path", ENOTDIR, false, fileInThePath},
        {"a folder that refuses new files", EACCES, false, folderRefuses},
        {"a folder that refuses the operation", EPERM, false, folderRefuses},
        {"a read-only file system", EROFS, false, notCreated},
        {"a read-only file system under a file", EROFS, true, notCreated},
        {"a name too long", ENAMETOOLONG, false, notCreated},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString reason = u"\nReason: %1."_s.arg(systemErrorText(c.error));
        EXPECT_EQ(createDestinationFailedText(c.error, c.existingFile), c.text + reason);
        // The engine's failure to create its output says the same, in its
        // own words where those are true.
        if (!c.existingFile && c.text != fileHoldsTheName) {
            EXPECT_EQ(engineErrorText(pdfengine::errc::CannotCreateOutput, {}, kPath, c.error), c.text + reason);
        }
    }
    EXPECT_EQ(engineErrorText(pdfengine::errc::CannotCreateOutput, {}, kPath, EACCES),
              folderRefuses + u"\nReason: Permission denied."_s);
    // Texts of other errors are not touched.
    EXPECT_EQ(engineErrorText(pdfengine::errc::BadHandle, u"Bad handle"_s, kPath, EIO), u"Bad handle"_s);
}

// A lost document's box: the group's failure with its reason; a name that
// another file took says so already, without a reason.
TEST(WriteFailureTextsTest, ALostDocumentsBoxCarriesTheReason)
{
    OutputCommits::Lost synced{{kPath, 1}, {}, pdfengine::errc::WriteFailed, u"failed"_s, ENOSPC};
    EXPECT_EQ(lostFileBoxText(synced), kCouldNotWrite + kAdvice + u"\nReason: No space left on device."_s);
    OutputCommits::Lost renamed{{kPath, 1}, {}, 0, {}, EROFS};
    EXPECT_EQ(lostFileBoxText(renamed), createDestinationFailedText(EROFS));
    OutputCommits::Lost folder{{kPath, 1}, {}, 0, {}, EISDIR};
    EXPECT_TRUE(lostFileBoxText(folder).contains(u"A folder of that name is in the way"_s));
    OutputCommits::Lost taken{{kPath, 1}, {}, 0, {}, EEXIST};
    EXPECT_EQ(lostFileBoxText(taken), createDestinationFailedText());
    EXPECT_EQ(notWrittenLine(kPath, 0, EROFS),
              u"\"/media/stick/scan.pdf\" was not written: it could not be given its name (Read-only file system)"_s);
}

}  // namespace
