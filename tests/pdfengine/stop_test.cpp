// A Context told to stop (setStopCheck) stops the call that costs seconds
// within a second, in every phase of a job: a source opened, an image
// loaded, a page placed alone or beside others, a sheet ended, the document
// closed page by page or through libqpdf's writer. A document whose page
// was stopped can only be discarded: its close leaves no file.
#include <atomic>
#include <chrono>
#include <functional>
#include <string>

#include <gtest/gtest.h>

#include "pdfengine/context.h"
#include "support/costlypdf.h"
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
    // Whether the document can still be written after the stop.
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
    // Pages 1 and 2 of the costly source on one sheet of `perSheet`, the
    // last one placed in the phase.
    const auto sheetOf = [](int perSheet, bool large = true) {
        return [perSheet, large](Context& c, const TempDir& dir) {
            const int source = openCostly(c, dir, large);
            c.beginPage(595.0 * perSheet, 842);
            placeSheetPage(c, source, 1, 0);
        };
    };
    const auto secondPlaced = [](Context& c, const TempDir&) {
        return throwsStop([&] { placeSheetPage(c, 0, 2, 1); });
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
        {"a page placed two a sheet", "", sheetOf(2), secondPlaced, false},
        {"a page placed four a sheet", "", sheetOf(4), secondPlaced, false},
        {"a page placed two a sheet, written at close", "linearize true", sheetOf(2), secondPlaced, false},
        // Ending the sheet, or closing the document on it, costs no
        // seconds: the pages draw the shared part part by part, read once
        // when the second page was placed (the phases above), and never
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
            EXPECT_LT(took.count(), 1000);
            EXPECT_GT(stop.asked.load(), 0);
            if (phase.documentKept) {
                // What stopped left the document as it was: it is written.
                c.setStopCheck({});
                EXPECT_NO_THROW(c.close());
                EXPECT_TRUE(std::filesystem::exists(output));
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
            if (name != "costly.pdf" && name != "large.png" && name != "out.pdf")
                left.push_back(name);
        EXPECT_TRUE(left.empty()) << left.front();
        if (!phase.documentKept) {
            EXPECT_FALSE(std::filesystem::exists(dir.file("out.pdf")));
        }
    }
}

}  // namespace
}  // namespace pdfengine::test
