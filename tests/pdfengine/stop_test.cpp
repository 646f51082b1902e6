// A Context told to stop (setStopCheck) stops the call that costs seconds
// within a second, in every phase of a job: a source opened, an image
// loaded, a page placed alone or beside others, a sheet ended, the document
// closed page by page or through libqpdf's writer. A document whose page
// was stopped can only be discarded: its close leaves no file.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <future>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <time.h>

#include <gtest/gtest.h>

#include "pdfengine/context.h"
#include "pdfengine/image/checkahead.h"
#include "pdfengine/image/decodebudget.h"
#include "pdfengine/stop.h"
#include "support/annotatedpdf.h"
#include "support/costlypdf.h"
#include "support/inflatingpdf.h"
#include "support/stopbound.h"
#include "support/tempdir.h"

namespace pdfengine::test {
namespace {

using Clock = std::chrono::steady_clock;
using tamvero::test::TempDir;

// Once armed, stops the work `after` later, as a job's cancel does after
// its grace; counts the checks asked.
class ArmedStop {
public:
    explicit ArmedStop(Clock::duration after) : m_after(after) {}
    std::function<bool()> check()
    {
        return [this] {
            ++asked;
            return m_armed.load() && Clock::now() - m_armedAt >= m_after;
        };
    }
    void arm()
    {
        m_armedAt = Clock::now();
        m_armed = true;
    }
    Clock::duration sinceArmed() const { return Clock::now() - m_armedAt; }

    std::atomic<long> asked{0};

private:
    Clock::duration m_after;
    Clock::time_point m_armedAt;
    std::atomic<bool> m_armed{false};
};

// Its shared part decodes to 1 GiB, or 4 GiB where the phase reads it only
// once (a page placed): each phase would take many seconds without its
// checks, even on a fast machine.
const std::string& costlyPdf(bool large)
{
    static const std::string pdf = tamvero::test::costlyPartPdf(8);
    static const std::string largePdf = tamvero::test::costlyPartPdf(8, 4 * tamvero::test::kCostlyPartBytes);
    return large ? largePdf : pdf;
}

// Places page `page` of `source` in slot `slot` of `perSheet` on a sheet of
// A4 cells side by side.
void placeSheetPage(Context& c, int source, int page, int slot)
{
    const int handle = c.openPdiPage(source, page, "");
    ASSERT_NE(handle, -1) << c.errmsg();
    c.fitPdiPage(handle, 595.0 * slot, 0, "boxsize {595 842} fitmethod meet");
    c.closePdiPage(handle);
}

struct Phase {
    const char* name;
    const char* documentOptions;  // "" page by page; "linearize true" written at close
    // Readies the context up to the phase (stop not armed).
    std::function<void(Context&, const TempDir&)> before;
    // The call that costs seconds; answers whether it was stopped as a
    // stop shows (-1 with errc::Stopped, or Error errc::Stopped thrown).
    std::function<bool(Context&, const TempDir&)> run;
    // Whether the document can still be written after the stop (a page
    // stopped then is left out).
    bool documentKept;
};

// Whether `call` threw the stop's error.
bool throwsStop(const std::function<void()>& call)
{
    try {
        call();
    } catch (const Error& e) {
        return e.number() == errc::Stopped;
    }
    return false;
}

int openCostly(Context& c, const TempDir& dir, bool large)
{
    const std::string path = dir.file("costly.pdf");
    tamvero::test::writeFile(path, costlyPdf(large));
    return c.openPdi(path, "");
}

std::vector<Phase> phases()
{
    const auto nothing = [](Context&, const TempDir&) {};
    // Page 1 of the costly source placed first on a sheet of `perSheet` in
    // the phase: the stored copy's rule reads its parts, the shared one
    // past the budget, to admit it (the pages after it find that reading
    // done).
    const auto sheetOf = [](int perSheet, bool large = true) {
        return [perSheet, large](Context& c, const TempDir& dir) {
            openCostly(c, dir, large);
            c.beginPage(595.0 * perSheet, 842);
        };
    };
    const auto firstPlaced = [](Context& c, const TempDir&) {
        return throwsStop([&] { placeSheetPage(c, 0, 1, 0); });
    };
    return {
        {"an image of a quarter gigapixel loaded", "", nothing,
         [](Context& c, const TempDir& dir) {
             const std::string path = dir.file("large.png");
             tamvero::test::writeFile(path, tamvero::test::uniformPng(16000, 16000));
             c.setParameter("imagewarning", "false");
             const int image = c.loadImage("png", path, "");
             EXPECT_EQ(image, -1) << c.errmsg();
             return image == -1 && c.errnum() == errc::Stopped;
         },
         true},
        // openjpeg cannot be stopped: the load leaves its decode (some two
        // seconds) to finish alone.
        {"a JPEG 2000 picture of 36 megapixels decoded", "", nothing,
         [](Context& c, const TempDir& dir) {
             const std::string path = dir.file("large.j2k");
             tamvero::test::writeFile(path, tamvero::test::emptyJpeg2000(6000, 6000));
             c.setParameter("imagewarning", "false");
             const int image = c.loadImage("jpeg2000", path, "");
             EXPECT_EQ(image, -1) << c.errmsg();
             return image == -1 && c.errnum() == errc::Stopped;
         },
         true},
        // Page by page, a page stopped while it was placed is left out:
        // the document goes on without it.
        {"a page placed two a sheet", "", sheetOf(2), firstPlaced, true},
        {"a page placed four a sheet", "", sheetOf(4), firstPlaced, true},
        // libqpdf decodes the object stream whole when the page's font is
        // first read (tens of seconds).
        {"a page placed whose font is kept in an object stream that decodes to 1 GiB", "",
         [](Context& c, const TempDir& dir) {
             const std::string path = dir.file("objstm.pdf");
             tamvero::test::writeFile(path, tamvero::test::pdfWithInflatingObjectStream(tamvero::test::kCostlyPartBytes));
             ASSERT_EQ(c.openPdi(path, ""), 0) << c.errmsg();
             c.beginPage(595.0, 842);
         },
         [](Context& c, const TempDir&) { return throwsStop([&] { placeSheetPage(c, 0, 1, 0); }); }, true},
        {"a page placed two a sheet, written at close", "linearize true", sheetOf(2), firstPlaced, false},
        // Ending the sheet, or closing the document on it, costs no
        // seconds: the pages draw the shared part part by part, read once
        // when the first page was placed (the phases above), and never
        // joined again for each page.
    };
}

TEST(StopTest, EveryPhaseThatCostsSecondsStopsWithinASecondOfItsCheck)
{
    for (const Phase& phase : phases()) {
        SCOPED_TRACE(phase.name);
        TempDir dir;
        ArmedStop stop(std::chrono::milliseconds(100));
        {
            Context c;
            c.setParameter("storedpagecontent", "true");
            c.setStopCheck(stop.check());
            const std::string output = dir.file("out.pdf");
            ASSERT_EQ(c.beginDocument(output, phase.documentOptions), 1) << c.errmsg();
            phase.before(c, dir);
            stop.arm();
            EXPECT_TRUE(phase.run(c, dir));
            const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(stop.sinceArmed());
            EXPECT_LT(took, tamvero::test::kStopBound);
            EXPECT_GT(stop.asked.load(), 0);
            if (phase.documentKept) {
                // What stopped left the document as it was: it is written,
                // without a page that was stopped (the one blank page of a
                // document that holds none), and no page is left open.
                c.setStopCheck({});
                EXPECT_FALSE(c.documentStopped());
                EXPECT_NO_THROW(c.close());
                EXPECT_TRUE(std::filesystem::exists(output));
                EXPECT_EQ(tamvero::test::qpdfCheckProblems(output), "");
            } else {
                // The page it was changing cannot be ended: the document can
                // only go, and its close leaves nothing behind.
                EXPECT_TRUE(throwsStop([&] { c.beginPage(100, 100); }) || !std::filesystem::exists(output));
                EXPECT_TRUE(throwsStop([&] { c.close(); }) || !std::filesystem::exists(output));
            }
        }
        // Nothing partial is left: the document, when it went, took its
        // temporary file with it.
        std::vector<std::string> left;
        for (const std::string& name : dir.entries())
            if (name != "costly.pdf" && name != "large.png" && name != "large.j2k" && name != "objstm.pdf" &&
                name != "out.pdf")
                left.push_back(name);
        EXPECT_TRUE(left.empty()) << left.front();
        if (!phase.documentKept) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
        }
        // A decode left to finish alone gives its share of the budget back
        // when it ends (before the next phase decodes).
        const auto waiting = Clock::now();
        while (image::DecodeBudget::shared().held() != 0 && Clock::now() - waiting < std::chrono::seconds(60))
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(image::DecodeBudget::shared().held(), 0u);
    }
}

// The processor time of the calling thread.
Clock::duration threadTime()
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// An object stream is decoded with its checks no further apart at its end
// than at its start: what was decoded is never copied between two checks
// (libqpdf's own buffer copies all it holds each time it grows, and a
// check waits for that copy: a second and more on a loaded machine once it
// holds hundreds of megabytes). It is handed over whole once decoded, the
// one step whose length grows with the data. Counted in the thread's
// processor time, which the machine's load does not lengthen.
TEST(StopTest, AnObjectStreamIsDecodedWithItsChecksAsCloseAtItsEndAsAtItsStart)
{
    constexpr std::uint64_t Decoded = std::uint64_t(128) << 20;
    TempDir dir;
    const std::string path = dir.file("objstm.pdf");
    tamvero::test::writeFile(path, tamvero::test::pdfWithInflatingObjectStream(Decoded));
    std::vector<Clock::duration> between;
    Clock::duration last = threadTime();
    Context c;
    c.setStopCheck([&] {
        const Clock::duration now = threadTime();
        between.push_back(now - last);
        last = now;
        return false;
    });
    ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1) << c.errmsg();
    ASSERT_EQ(c.openPdi(path, ""), 0) << c.errmsg();
    c.beginPage(595.0, 842);
    placeSheetPage(c, 0, 1, 0);
    c.endPage();
    c.close();
    // A check at least every chunk of the decode, and but one long step.
    ASSERT_GT(between.size(), Decoded / (1 << 20));
    std::sort(between.begin(), between.end(), std::greater<>());
    const auto bound = std::chrono::milliseconds(tamvero::test::underAddressSanitizer() ? 400 : 50);
    EXPECT_LT(between[1], bound) << "the longest steps took "
                                 << std::chrono::duration_cast<std::chrono::microseconds>(between[0]).count() << " and "
                                 << std::chrono::duration_cast<std::chrono::microseconds>(between[1]).count() << " us";
}

// A load that waits for the check made ahead of its file -- a JPEG 2000
// picture of a kind every reader draws, decoded whole and strictly for its
// verdict, seconds in openjpeg -- stops with its stop check, and the checks
// end with the document at once, their decode left to finish alone.
TEST(StopTest, ALoadWaitingForTheCheckOfItsFileStopsAndTheChecksEndAtOnce)
{
    TempDir dir;
    const std::string path = dir.file("large.jp2");
    tamvero::test::writeFile(path, tamvero::test::emptyJp2(6000, 6000, 3));
    ArmedStop stop(std::chrono::milliseconds(100));
    Clock::time_point closing;
    {
        Context c;
        c.setStopCheck(stop.check());
        c.setParameter("imagewarning", "false");
        ASSERT_EQ(c.beginDocument(dir.file("out.pdf"), ""), 1) << c.errmsg();
        c.setImageChecks(std::make_shared<image::CheckAhead>(std::vector<std::string>{path}, 1, 2));
        // The worker takes the file at once; the load then waits for it.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        stop.arm();
        EXPECT_EQ(c.loadImage("jpeg2000", path, ""), -1);
        EXPECT_EQ(c.errnum(), errc::Stopped) << c.errmsg();
        EXPECT_LT(stop.sinceArmed(), tamvero::test::kStopBound);
        c.setStopCheck({});
        EXPECT_NO_THROW(c.close());
        closing = Clock::now();
    }
    EXPECT_LT(Clock::now() - closing, tamvero::test::kStopBound)
        << "the checks waited for their decode";
    const auto waiting = Clock::now();
    while (image::DecodeBudget::shared().held() != 0 && Clock::now() - waiting < std::chrono::seconds(60))
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(image::DecodeBudget::shared().held(), 0u);
}

// A decode that waits for its share of the budget behind one that holds it
// (a large picture decoded for seconds) stops with its load, and those
// asked after it are not held up by it.
TEST(StopTest, AWaitForTheDecodeBudgetStopsAndLeavesItsTurn)
{
    image::DecodeBudget budget(100);
    std::optional<image::DecodeBudget::Reservation> holding = budget.reserve(80);
    ArmedStop stop(std::chrono::milliseconds(50));
    const StopCheck check = stop.check();
    std::atomic<bool> stopped{false};
    stop.arm();
    std::thread waiting([&] {
        const StopScope scope(check);
        try {
            budget.reserve(60);
        } catch (const Stopped&) {
            stopped = true;
        }
    });
    waiting.join();
    const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(stop.sinceArmed());
    EXPECT_TRUE(stopped.load());
    EXPECT_LT(took, tamvero::test::kStopBound);
    // The next in line gets its share once the holder gives it back.
    auto next = std::async(std::launch::async, [&] { return budget.reserve(90).bytes(); });
    holding.reset();
    ASSERT_EQ(next.wait_for(std::chrono::seconds(10)), std::future_status::ready) << "the stopped wait kept its turn";
    EXPECT_EQ(next.get(), 90u);
    EXPECT_EQ(budget.held(), 0u);
}

}  // namespace
}  // namespace pdfengine::test
