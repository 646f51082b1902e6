// Output documents, checked through libqpdf.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include "pdfengine/context.h"
#include "pdffixtures.h"
#include "support/childprocess.h"

using namespace pdfengine;
using namespace pdfengine::test;
using tamvero::test::ChildEnd;
using tamvero::test::runChild;

namespace {

// Parses the whole file with libqpdf. The tests rely on processFile throwing when the password
// opens the file as neither user nor owner, as the "wrong" case below shows.
std::unique_ptr<QPDF> load(const std::string& path, const char* password = "")
{
    auto q = std::make_unique<QPDF>();
    q->processFile(path.c_str(), password);
    return q;
}

// Writes a one-page document with the given settings.
std::string writeDocument(TempDir& dir, const std::function<void(Context&)>& before,
                          const std::string& options = "", const std::function<void(Context&)>& onPage = {})
{
    // The steps run in this order because compatibility and security parameters are refused once a
    // document has begun (see CallsOutOfOrderAreErrors). So `before` runs ahead of beginDocument,
    // and `onPage` runs while the page is open, as page values like CropBox need.
    std::string path = dir.file("out.pdf");
    Context c;
    before(c);
    // beginDocument answers 1 on success and -1 on failure. EXPECT rather than ASSERT lets the
    // helper go on, and errmsg shows why it failed.
    EXPECT_EQ(c.beginDocument(path, options), 1) << c.errmsg();
    c.beginPage(595, 842);
    if (onPage)
        onPage(c);
    c.endPage();
    // The file at `path` is only written here. A Context destroyed without close leaves the target
    // as it was (see BeginDocumentKeepsAnExistingTargetUntilClose).
    c.close();
    return path;
}

}  // namespace

TEST(DocumentTest, WritesInformationAsTextStrings)
{
    TempDir dir;
    // The first document only makes the target exist. The second Context writes over it with the
    // information entries, and its page is still open when close is called.
    std::string path = writeDocument(dir, [](Context&) {}, "", {});
    {
        Context c;
        ASSERT_EQ(c.beginDocument(path, ""), 1);
        // Non-ASCII values (umlaut, dash, Japanese) must read back through getUTF8Value unchanged,
        // so they have to be written as text strings that carry their Unicode.
        c.setInfo("Creator", "Tamvero PDF Manager Professional 5.0");
        c.setInfo("Title", "Überschrift – 日本語");
        c.setInfo("Author", "Zoë");
        c.setInfo("Subject", "plain");
        c.setInfo("Keywords", "a, b");
        c.beginPage(100, 200);
        c.close();
    }
    auto q = load(path);
    auto info = q->getTrailer().getKey("/Info");
    EXPECT_EQ(info.getKey("/Title").getUTF8Value(), "Überschrift – 日本語");
    EXPECT_EQ(info.getKey("/Author").getUTF8Value(), "Zoë");
    EXPECT_EQ(info.getKey("/Keywords").getUTF8Value(), "a, b");
    EXPECT_EQ(info.getKey("/Creator").getUTF8Value(), "Tamvero PDF Manager Professional 5.0");
    // Producer and CreationDate are never set by the test but are expected anyway. The date only
    // has to begin with the PDF date prefix "D:".
    EXPECT_TRUE(info.getKey("/Producer").isString());
    EXPECT_EQ(info.getKey("/CreationDate").getStringValue().substr(0, 2), "D:");
    // setInfo needs an open document; on a fresh Context it throws Error.
    EXPECT_THROW(Context().setInfo("Title", "x"), Error);  // no document
}

TEST(DocumentTest, SecurityFollowsTheCompatibility)
{
    // Each case holds the expected encryption V and R values, whether streams use AES, and each
    // permission as libqpdf reports it. For example, 1.3 gives V1/R2 (40-bit RC4), 1.4 gives
    // V2/R3, 1.5 gives V4/R4, and 1.6 adds AES.
    struct Case {
        const char* compatibility;
        const char* permissions;
        int v, r;
        bool aes;
        bool print, hiresPrint, modify, copy, annots, assemble, accessible, forms;
    } cases[] = {
        {"1.3", "noprint ", 1, 2, false, false, false, true, true, true, true, true, true},
        // 40-bit security has no assembly bit of its own: it follows the modify bit.
        {"1.3", "nomodify nocopy noannots", 1, 2, false, true, true, false, false, false, false, true, true},
        {"1.4", "nohiresprint noassemble", 2, 3, false, true, false, true, true, true, false, true, true},
        {"1.5", "noassemble noforms", 4, 4, false, true, true, true, true, true, false, true, false},
        // Withdrawing accessibility at 1.5 keeps RC4 128-bit but as revision 3.
        {"1.5", "noaccessible noforms", 2, 3, false, true, true, true, true, true, true, false, false},
        {"1.6", "noaccessible", 4, 4, true, true, true, true, true, true, true, false, true},
        {"1.6", "noprint nocopy", 4, 4, true, false, false, true, false, true, true, true, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string(k.compatibility) + " " + k.permissions);
        TempDir dir;
        std::string path = writeDocument(dir, [&](Context& c) {
            c.setParameter("compatibility", k.compatibility);
            c.setParameter("userpassword", "user pw");
            c.setParameter("masterpassword", "master pw");
            c.setParameter("permissions", k.permissions);
        });
        // Neither password matches "wrong", so load must throw.
        EXPECT_THROW(load(path, "wrong"), std::exception);
        auto q = load(path, "user pw");
        // The user password must open the file as user only; owner rights come from the master
        // password alone (checked at the end).
        EXPECT_TRUE(q->userPasswordMatched());
        EXPECT_FALSE(q->ownerPasswordMatched());
        int r = 0, v = 0;
        QPDF::encryption_method_e stream = QPDF::e_none, string = QPDF::e_none, file = QPDF::e_none;
        int p = 0;
        // isEncrypted fills R, P and V in that order; here P is the raw permission word.
        ASSERT_TRUE(q->isEncrypted(r, p, v, stream, string, file));
        EXPECT_EQ(v, k.v);
        EXPECT_EQ(r, k.r);
        EXPECT_EQ(stream == QPDF::e_aes, k.aes);
        EXPECT_EQ(q->allowPrintLowRes(), k.print);
        EXPECT_EQ(q->allowPrintHighRes(), k.hiresPrint);
        EXPECT_EQ(q->allowModifyOther(), k.modify);
        EXPECT_EQ(q->allowExtractAll(), k.copy);
        EXPECT_EQ(q->allowModifyAnnotation(), k.annots);
        EXPECT_EQ(q->allowModifyAssembly(), k.assemble);
        // The accessibility bit (0x200) and the form-filling permission exist only from revision 3
        // on, so revision 2 cases skip these checks.
        if (k.r >= 3) {
            EXPECT_EQ((p & 0x200) != 0, k.accessible) << p;
            EXPECT_EQ(q->allowModifyForm(), k.forms);
        }
        // The header version must match the compatibility setting exactly, even when security
        // could have raised it.
        EXPECT_EQ(q->getPDFVersion(), k.compatibility);
        // The master password must open the file with owner rights.
        EXPECT_TRUE(load(path, "master pw")->ownerPasswordMatched());
    }
}

TEST(DocumentTest, RefusesSecuritySettingsItCannotKeep)
{
    // Each case holds a function that sets parameters and the error number its Error must carry.
    struct Case {
        std::function<void(Context&)> set;
        int number;
    } cases[] = {
        {[](Context& c) { c.setParameter("userpassword", std::string(33, 'x')); }, errc::PasswordNotEncodable},
        {[](Context& c) { c.setParameter("masterpassword", "密码"); }, errc::PasswordNotEncodable},
        {[](Context& c) {
             // At 1.3 the 40-bit handler has no assembly bit of its own, so withholding assembly
             // alone cannot be kept.
             c.setParameter("compatibility", "1.3");
             c.setParameter("permissions", "noassemble");
         },
         errc::NeedsStrongerSecurity},
        {[](Context& c) { c.setParameter("permissions", "noprint nothing"); }, errc::BadParameterValue},
        {[](Context& c) { c.setParameter("compatibility", "2.0"); }, errc::BadParameterValue},
        {[](Context& c) {
             c.setParameter("compatibility", "1.4");
             c.setParameter("transition", "fly");
         },
         errc::NeedsPdf15},
        {[](Context& c) {
             // At 1.4 both the Fly transition and the TwoPageLeft layout must be refused as
             // needing PDF 1.5. The layout is refused when beginDocument reads its option string.
             c.setParameter("compatibility", "1.4");
             c.beginDocument("", "pagelayout=twopageleft");
         },
         errc::NeedsPdf15},
        {[](Context& c) {
             // "noprint" alone passes setParameter. With no password set, the error only comes
             // from beginDocument.
             c.setParameter("permissions", "noprint");
             c.beginDocument("", "");
         },
         errc::BadParameterValue},
        {[](Context& c) { c.setParameter("nosuchthing", "1"); }, errc::UnknownParameter},
    };
    int i = 0;
    for (const Case& k : cases) {
        SCOPED_TRACE(i++);
        Context c;
        try {
            k.set(c);
            // Reached only if the case's calls all returned without throwing.
            ADD_FAILURE() << "no error";
        } catch (const Error& e) {
            EXPECT_EQ(e.number(), k.number);
            // The error text must not repeat the rejected password.
            EXPECT_EQ(std::string(e.what()).find("密码"), std::string::npos);
        }
    }
    // Latin characters of PDFDocEncoding are fine.
    Context c;
    EXPECT_NO_THROW(c.setParameter("userpassword", "Grüße"));
}

TEST(DocumentTest, WritesViewerOptionsAndPageSettings)
{
    // Each case pairs parameter words with the PDF names they must produce. For example,
    // openaction "type fitvisible" becomes /FitB and openmode "thumbnails" becomes /UseThumbs.
    struct Case {
        const char* openaction;
        const char* fit;
        const char* openmode;
        const char* mode;
        const char* layoutOption;
        const char* layout;
    } cases[] = {
        {"type fitwidth", "/FitH", "none", "/UseNone", " pagelayout=twocolumnleft  linearize=true ", "/TwoColumnLeft"},
        {"type fitheight", "/FitV", "bookmarks", "/UseOutlines", "pagelayout=singlepage", "/SinglePage"},
        {"type fitwindow", "/Fit", "thumbnails", "/UseThumbs", "pagelayout=onecolumn", "/OneColumn"},
        {"type fitvisible", "/FitB", "fullscreen", "/FullScreen", "pagelayout=twopageright", "/TwoPageRight"},
        {"type fitvisiblewidth", "/FitBH", "none", "/UseNone", "pagelayout=twocolumnright", "/TwoColumnRight"},
        {"type fitvisibleheight", "/FitBV", "none", "/UseNone", "pagelayout=twopageleft", "/TwoPageLeft"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.openaction);
        TempDir dir;
        std::string path = writeDocument(
            dir,
            [&](Context& c) {
                // All of these are set before beginDocument. Transition and duration set at this
                // point end up on the document's only page.
                c.setParameter("hidetoolbar", "true");
                c.setParameter("hidemenubar", "true");
                c.setParameter("hidewindowui", "true");
                c.setParameter("displaydoctitle", "true");
                c.setParameter("openaction", k.openaction);
                c.setParameter("openmode", k.openmode);
                c.setParameter("base", "http://example.com/");
                c.setParameter("transition", "Wipe");
                // The Wipe transition and 10-second duration set before beginDocument must appear
                // on that only page (checked below).
                c.setValue("duration", 10);
            },
            k.layoutOption,
            [](Context& c) {
                // CropBox values can only be set while the page is open, so they go through
                // onPage.
                c.setValue("CropBox/llx", 10);
                c.setValue("CropBox/lly", 20);
                c.setValue("CropBox/urx", 585);
                c.setValue("CropBox/ury", 822);
            });
        auto q = load(path);
        auto root = q->getRoot();
        auto prefs = root.getKey("/ViewerPreferences");
        for (const char* key : {"/HideToolbar", "/HideMenubar", "/HideWindowUI", "/DisplayDocTitle"})
            EXPECT_TRUE(prefs.getKey(key).isBool() && prefs.getKey(key).getBoolValue()) << key;
        auto action = root.getKey("/OpenAction");
        ASSERT_TRUE(action.isArray());
        // The open action's destination must name the object of the first page, followed by the
        // fit name.
        EXPECT_EQ(action.getArrayItem(0).getObjGen(), q->getAllPages().at(0).getObjGen());
        EXPECT_EQ(action.getArrayItem(1).getName(), k.fit);
        EXPECT_EQ(root.getKey("/PageMode").getName(), k.mode);
        EXPECT_EQ(root.getKey("/PageLayout").getName(), k.layout);
        EXPECT_EQ(root.getKey("/URI").getKey("/Base").getUTF8Value(), "http://example.com/");
        auto page = q->getAllPages().at(0);
        EXPECT_EQ(page.getKey("/Trans").getKey("/S").getName(), "/Wipe");
        EXPECT_EQ(page.getKey("/Dur").getNumericValue(), 10);
        auto crop = page.getKey("/CropBox").getArrayAsRectangle();
        EXPECT_EQ(crop.llx, 10);
        EXPECT_EQ(crop.ury, 822);
        // Linearization follows the option string alone. Only the first case, whose options also
        // carry surrounding spaces, asks for it, and libqpdf must then also find the linearization
        // valid.
        EXPECT_EQ(q->isLinearized(), std::string(k.layoutOption).find("linearize") != std::string::npos);
        if (q->isLinearized()) {
            EXPECT_TRUE(q->checkLinearization());
        }
    }
}

TEST(DocumentTest, TransitionsMapToPdfNames)
{
    const std::pair<const char*, const char*> names[] = {
        {"Blinds", "/Blinds"}, {"Box", "/Box"},       {"Cover", "/Cover"}, {"Dissolve", "/Dissolve"},
        {"Fade", "/Fade"},     {"Fly", "/Fly"},       {"Glitter", "/Glitter"}, {"Push", "/Push"},
        {"Replace", "/R"},     {"Split", "/Split"},   {"Uncover", "/Uncover"}, {"Wipe", "/Wipe"}};
    Context c;
    // An empty path keeps the document in memory; buffer() returns it after close.
    ASSERT_EQ(c.beginDocument("", ""), 1);
    for (auto& [word, name] : names) {
        // A transition set before beginPage applies to the page begun next, so page i must carry
        // names[i].
        c.setParameter("transition", word);
        c.beginPage(100, 100);
        c.endPage();
    }
    c.close();
    QPDF q;
    q.processMemoryFile("mem", c.buffer().data(), c.buffer().size());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    ASSERT_EQ(pages.size(), std::size(names));
    for (size_t i = 0; i < pages.size(); ++i)
        EXPECT_EQ(pages[i].getKey("/Trans").getKey("/S").getName(), names[i].second);
}

TEST(DocumentTest, TransitionSetOnAnOpenPageBelongsToThatPage)
{
    // Set right after beginPage, as a build does for every page: each page
    // carries its own transition and duration, the first one included, and
    // "none" takes the transition off the open page again.
    struct Step {
        const char* transition;
        double duration;
        const char* expected;  // "" for no /Trans
    };
    // "none" removes the transition from the open page, yet that page still gets its own duration
    // of 7.
    const Step steps[] = {{"Wipe", 2, "/Wipe"}, {"Box", 5, "/Box"}, {"none", 7, ""}, {"Fade", 1, "/Fade"}};
    Context c;
    ASSERT_EQ(c.beginDocument("", ""), 1);
    for (const Step& step : steps) {
        c.beginPage(100, 100);
        c.setParameter("transition", step.transition);
        c.setValue("duration", step.duration);
        c.endPage();
    }
    c.close();
    QPDF q;
    q.processMemoryFile("mem", c.buffer().data(), c.buffer().size());
    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    ASSERT_EQ(pages.size(), std::size(steps));
    for (size_t i = 0; i < pages.size(); ++i) {
        SCOPED_TRACE(steps[i].transition);
        QPDFObjectHandle trans = pages[i].getKey("/Trans");
        // An empty expected name means the page must have no /Trans at all.
        if (*steps[i].expected)
            EXPECT_EQ(trans.getKey("/S").getName(), steps[i].expected);
        else
            EXPECT_TRUE(trans.isNull());
        EXPECT_EQ(pages[i].getKey("/Dur").getNumericValue(), steps[i].duration);
    }
}

TEST(DocumentTest, BeginDocumentKeepsAnExistingTargetUntilClose)
{
    TempDir dir;
    std::string target = dir.file("keep.pdf");
    writeFile(target, "old contents");
    {
        Context c;
        // While the document is open the old target stays untouched. Its bytes are written to a
        // temporary file in the same folder, which is why the folder holds two entries.
        ASSERT_EQ(c.beginDocument(target, ""), 1);
        EXPECT_EQ(readFile(target), "old contents");
        EXPECT_EQ(dir.entries().size(), 2u);  // target + temporary file beside it
        c.beginPage(100, 100);
        // destroyed without close: the document is discarded
    }
    // Discarding the document must also remove the temporary file.
    EXPECT_EQ(readFile(target), "old contents");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.pdf"});

    Context c;
    ASSERT_EQ(c.beginDocument(target, ""), 1);
    // A document closed with no pages still gets one page, of 595 x 842 points.
    c.close();  // no pages: one empty page
    auto q = load(target);
    ASSERT_EQ(q->getAllPages().size(), 1u);
    QPDFObjectHandle first = q->getAllPages()[0];
    auto box = first.getKey("/MediaBox").getArrayAsRectangle();
    EXPECT_EQ(box.urx, 595);
    EXPECT_EQ(box.ury, 842);
    // After close the temporary file must be gone, leaving only the target.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"keep.pdf"});
}

TEST(DocumentTest, BeginDocumentFailuresAnswerMinusOne)
{
    TempDir dir;
    std::string readOnly = dir.file("ro.pdf");
    writeFile(readOnly, "x");
    ::chmod(readOnly.c_str(), 0444);
    std::filesystem::create_directory(dir.path() / "sub");
    std::string fifo = dir.file("pipe.pdf");
    ::mkfifo(fifo.c_str(), 0600);
    // With the system's errno where a system call refused (0: our own check).
    const std::pair<std::string, int> targets[] = {
        {dir.file("missing/out.pdf"), ENOENT},
        {(dir.path() / "sub").string(), 0},
        {fifo, 0},
        geteuid() == 0 ? std::pair{dir.file("missing2/x.pdf"), ENOENT} : std::pair{readOnly, EACCES}};
    for (const auto& [target, systemError] : targets) {
        SCOPED_TRACE(target);
        Context c;
        EXPECT_EQ(c.beginDocument(target, ""), -1);
        EXPECT_EQ(c.errnum(), errc::CannotCreateOutput);
        EXPECT_EQ(c.errsystem(), systemError);
        EXPECT_FALSE(c.errmsg().empty());
    }
    // A refused target must keep its old bytes.
    EXPECT_EQ(readFile(readOnly), "x");
}

// A file size limit makes the writes fail as a full disk does, with EFBIG:
// through either writer (our page writer, libqpdf's for a linearized
// document) the error carries the system's errno. The limit is a process's:
// the writing runs in a child, given the target and the options.
TAMVERO_CHILD_FUNCTION(writeDocumentOverFileSizeLimit)(const std::vector<std::string>& args)
{
    // The child's exit code tells the parent what happened: 6 for bad arguments or no limit, 2 if
    // beginDocument failed, 4 if close succeeded, 3 for another error number, 5 for another errno.
    // Only 0 means WriteFailed with EFBIG.
    if (args.size() != 2 || !limitFileSize(4096))
        return 6;
    Context c;
    if (c.beginDocument(args[0], args[1]) != 1)
        return 2;
    // More than the limit takes, even of empty pages.
    for (int i = 0; i < 200; ++i) {
        c.beginPage(595, 842);
        c.setInfo("Title", std::string(1000, 'x'));
        c.endPage();
    }
    try {
        // The output only reaches the file at close, so the size limit is hit here.
        c.close();
    } catch (const Error& e) {
        return e.number() != errc::WriteFailed ? 3 : e.systemError() != EFBIG ? 5 : 0;
    }
    return 4;
}

TEST(DocumentTest, WriteFailureLeavesNoPartialFileAndTheOldTarget)
{
    // Empty options write through the page writer, and "linearize=true" through libqpdf. Both
    // paths must leave the same outcome.
    for (const char* options : {"", "linearize=true"}) {
        SCOPED_TRACE(options);
        TempDir dir;
        std::string target = dir.file("big.pdf");
        writeFile(target, "old");
        // Exit 0 proves the error was WriteFailed with EFBIG. The parent then checks that the old
        // target survived and that no temporary file was left.
        EXPECT_EQ(runChild("writeDocumentOverFileSizeLimit", {target, options}), ChildEnd::exited(0));
        EXPECT_EQ(readFile(target), "old");
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"big.pdf"});
    }
}

TEST(DocumentTest, CallsOutOfOrderAreErrors)
{
    Context c;
    // Without a document, neither beginPage nor close is allowed.
    EXPECT_THROW(c.beginPage(100, 100), Error);
    EXPECT_THROW(c.close(), Error);
    ASSERT_EQ(c.beginDocument("", ""), 1);
    EXPECT_THROW(c.beginDocument("", ""), Error);
    // A page of width 0 is refused.
    EXPECT_THROW(c.beginPage(0, 100), Error);
    EXPECT_THROW(c.setValue("CropBox/llx", 1), Error);  // no page open
    c.beginPage(100, 100);
    // A page cannot begin while another is open.
    EXPECT_THROW(c.beginPage(100, 100), Error);
    // While a page is open, getValue reports its width.
    EXPECT_EQ(c.getValue("pagewidth"), 100);
    EXPECT_THROW(c.setParameter("compatibility", "1.4"), Error);  // document already begun
    c.endPage();
    c.close();
    // No target path was given, so the finished document is in the buffer, and a real document
    // exceeds 100 bytes.
    EXPECT_GT(c.buffer().size(), 100u);
}
