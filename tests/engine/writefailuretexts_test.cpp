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
// words as they stand and add the reason after them.
TEST(WriteFailureTextsTest, ADestinationThatCannotBeCreatedSaysWhy)
{
    const QString created = createDestinationFailedText();
    EXPECT_TRUE(created.startsWith(u"Creating destination PDF file failed.\n"_s));
    EXPECT_EQ(createDestinationFailedText(EROFS), created + u"\nReason: Read-only file system."_s);
    const QString engine = engineErrorText(pdfengine::errc::CannotCreateOutput, {}, kPath);
    EXPECT_NE(engine, created);  // the engine box's own wording
    EXPECT_EQ(engineErrorText(pdfengine::errc::CannotCreateOutput, {}, kPath, EACCES),
              engine + u"\nReason: Permission denied."_s);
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
    OutputCommits::Lost taken{{kPath, 1}, {}, 0, {}, EEXIST};
    EXPECT_EQ(lostFileBoxText(taken), createDestinationFailedText());
    EXPECT_EQ(notWrittenLine(kPath, 0, EROFS),
              u"\"/media/stick/scan.pdf\" was not written: it could not be given its name (Read-only file system)"_s);
}

}  // namespace
