// The check of a single-scan JPEG: the scan reader (jpegscanread.h) against
// libjpeg's decode of the same stream. Read from memory, the check asks the
// reader first and libjpeg only where the reader is unsure; read from the
// file piece by piece, it asks libjpeg alone. Both give the same verdict in
// the same words for every file: whole files of each layout the reader takes
// (which the reader must decide itself), and the same files changed all over
// their coded data and at each of its last bytes, cut short, or given markers, fill bytes and
// stray bytes where they do not belong.
#include <functional>
#include <gtest/gtest.h>

#include "imagefixtures.h"
#include "image_testsupport.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/jpegdecoder.h"
#include "pdfengine/image/jpegheader.h"
#include "pdfengine/image/sourcefile.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

struct Checked {
    bool clean = false;
    std::string damage;
    bool quick = false;
};

Checked check(const std::string& path, bool inMemory)
{
    std::string error;
    const auto file = image::SourceFile::open(path, error);
    if (!file)
        return {false, error, false};
    if (inMemory)
        file->readWhole(image::WholeReadLimit);
    image::JpegHeader header;
    if (!image::readJpegHeader(*file, 0, file->size(), 1 << 20, header))
        return {false, "damaged JPEG header", false};
    const image::JpegReadCheck r = image::checkJpegStream(*file, image::cleanJpegStream(*file, header), {});
    return {r.clean, r.damage, r.readQuickly};
}

// Where the coded data of the first scan begins: after its header.
std::size_t scanDataStart(const std::string& bytes)
{
    const std::size_t sos = jpegScanStart(bytes, 0);
    return sos + 2 + ((std::size_t(std::uint8_t(bytes[sos + 2])) << 8) | std::uint8_t(bytes[sos + 3]));
}

struct Layout {
    const char* name;
    JpegFixture fixture;
};

const Layout layouts[] = {
    {"grey", {.components = 1}},
    {"YCbCr 4:2:0 of odd size", {.width = 61, .height = 37}},
    {"YCbCr 4:4:4", {.lumaSampling = 11}},
    {"YCbCr 4:2:2", {.lumaSampling = 21}},
    {"YCbCr 1:2", {.width = 40, .height = 70, .lumaSampling = 12}},
    {"CMYK", {.components = 4}},
    {"stored as RGB", {.storedColourSpace = JCS_RGB}},
    {"a restart marker after every MCU", {.width = 40, .height = 24, .restartInterval = 1}},
    {"restart markers every 3 MCUs", {.restartInterval = 3}},
    {"grey, restart markers every 5 MCUs, odd size", {.width = 83, .height = 29, .components = 1, .restartInterval = 5}},
    {"optimized tables", {.optimizedTables = true}},
    {"quality 100 (long codes)", {.quality = 100}},
    {"quality 100, optimized tables, restarts", {.restartInterval = 2, .optimizedTables = true, .quality = 100}},
};

void expectSameVerdict(const std::string& path, const std::string& bytes)
{
    writeFile(path, bytes);
    const Checked quick = check(path, true);
    const Checked plain = check(path, false);
    ASSERT_FALSE(plain.quick);
    EXPECT_EQ(quick.clean, plain.clean) << quick.damage << " / " << plain.damage;
    EXPECT_EQ(quick.damage, plain.damage);
}

TEST(JpegScanReader, WholeFilesOfEveryLayoutAreReadByTheReaderAlone)
{
    TempDir dir;
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string bytes = jpegBytes(layout.fixture);
        // Data after the end-of-image marker is no part of the stream.
        for (const std::string& file : {bytes, bytes + "trailing bytes"}) {
            writeFile(dir.file("a.jpg"), file);
            const Checked quick = check(dir.file("a.jpg"), true);
            EXPECT_TRUE(quick.clean) << quick.damage;
            EXPECT_TRUE(quick.quick);
            EXPECT_TRUE(check(dir.file("a.jpg"), false).clean);
        }
    }
    // A progressive or arithmetic file is libjpeg's to read.
    for (const JpegFixture& f : {JpegFixture {.progressive = true}, JpegFixture {.arithmetic = true}}) {
        writeFile(dir.file("a.jpg"), jpegBytes(f));
        const Checked c = check(dir.file("a.jpg"), true);
        EXPECT_TRUE(c.clean) << c.damage;
        EXPECT_FALSE(c.quick);
    }
}

TEST(JpegScanReader, ChangedCodedDataGetsLibjpegsVerdict)
{
    TempDir dir;
    const std::string path = dir.file("a.jpg");
    using Change = std::function<std::string(const std::string&, std::size_t)>;
    const struct {
        const char* name;
        Change change;
    } changes[] = {
        {"bits flipped", [](const std::string& b, std::size_t at) { std::string c = b; c[at] = char(c[at] ^ 0x55); return c; }},
        {"a byte FF", [](const std::string& b, std::size_t at) { std::string c = b; c[at] = '\xFF'; return c; }},
        {"a byte left out", [](const std::string& b, std::size_t at) { return b.substr(0, at) + b.substr(at + 1); }},
        {"a byte put in", [](const std::string& b, std::size_t at) { return b.substr(0, at) + '\x5A' + b.substr(at); }},
        {"a stuffed FF put in", [](const std::string& b, std::size_t at) { return b.substr(0, at) + std::string("\xFF\x00", 2) + b.substr(at); }},
        {"a restart marker put in", [](const std::string& b, std::size_t at) { return b.substr(0, at) + "\xFF\xD0" + b.substr(at); }},
        {"cut short", [](const std::string& b, std::size_t at) { return b.substr(0, at); }},
        {"ended early", [](const std::string& b, std::size_t at) { return b.substr(0, at) + "\xFF\xD9"; }},
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        const std::string bytes = jpegBytes(layout.fixture);
        const std::size_t start = scanDataStart(bytes);
        // Places spread over the coded data, and each of its last bytes.
        std::vector<std::size_t> places;
        for (std::size_t i = 0; i < 24; ++i)
            places.push_back(start + (bytes.size() - start) * i / 24);
        for (std::size_t at = bytes.size() - 10; at < bytes.size(); ++at)
            places.push_back(at);
        for (const auto& change : changes) {
            SCOPED_TRACE(change.name);
            for (const std::size_t at : places) {
                SCOPED_TRACE(at);
                expectSameVerdict(path, change.change(bytes, at));
                if (HasFailure())
                    return;
            }
        }
    }
}

// Around the markers the reader asks for: restart markers in order right
// after their interval's padding, the end-of-image marker right after the
// last one.
TEST(JpegScanReader, BytesAroundTheMarkersGetLibjpegsVerdict)
{
    TempDir dir;
    const std::string path = dir.file("a.jpg");
    const std::string bytes = jpegBytes({.restartInterval = 2});
    const std::size_t end = bytes.size() - 2;  // the end-of-image marker
    std::vector<std::size_t> restarts;
    for (std::size_t at = scanDataStart(bytes); at + 1 < end; ++at)
        if (bytes[at] == '\xFF' && (std::uint8_t(bytes[at + 1]) & 0xF8) == 0xD0)
            restarts.push_back(at);
    ASSERT_GE(restarts.size(), 3u);
    const std::size_t second = restarts[1];
    const auto put = [&](std::size_t at, const std::string& what) { return bytes.substr(0, at) + what + bytes.substr(at); };
    const auto without = [&](std::size_t at, std::size_t n) { return bytes.substr(0, at) + bytes.substr(at + n); };
    std::string renumbered = bytes;
    renumbered[second + 1] = char(0xD5);
    const std::string cases[] = {
        put(end, "x"),
        put(end, std::string(7, 'x')),
        put(end, std::string(8, 'x')),
        put(end, std::string(64, 'x')),
        put(end, "\xFF"),
        put(end, std::string("\xFF\x00", 2)),
        put(end, "\xFF\xD0"),
        put(end, "\xFF\xFE\x00\x04hi"),  // a comment before the end
        put(second, "x"),
        put(second, std::string(9, 'x')),
        put(second, "\xFF"),
        put(second, "\xFF\xD1"),
        without(second, 2),
        renumbered,
        bytes.substr(0, end),
        bytes.substr(0, end + 1),
    };
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        expectSameVerdict(path, cases[i]);
    }
}

// A progressive stream whose scans libjpeg finds out of order is judged by
// its scan headers before any scan is read, without holding the picture's
// coefficients: not to go in as it is, in libjpeg's words for the first
// inconsistent scan where the scans before it are the file's own, in order
// (a scan given again, as a file made to spend a decoder's time does).
// Where scans are swapped or left out, libjpeg may first meet their data
// read with the wrong tables, or a table not yet defined: it names that,
// the headers name the scan; either way the stream is decoded, and the line
// the page gets is the decode's, in libjpeg's words.
TEST(JpegScanReader, ProgressionsOutOfOrderGetLibjpegsVerdictFromTheirHeaders)
{
    TempDir dir;
    const std::string path = dir.file("a.jpg");
    for (const JpegFixture& f : {JpegFixture {.progressive = true}, JpegFixture {.components = 1, .progressive = true}}) {
        const std::string bytes = jpegBytes(f);
        std::vector<std::size_t> starts;
        for (int n = 0;; ++n) {
            try {
                starts.push_back(jpegScanStart(bytes, n));
            } catch (const std::exception&) {
                break;
            }
        }
        starts.push_back(bytes.size() - 2);
        ASSERT_GE(starts.size(), 6u);
        const auto scan = [&](std::size_t n) { return bytes.substr(starts[n], starts[n + 1] - starts[n]); };
        const std::string head = bytes.substr(0, starts[0]), tail = bytes.substr(starts.back());
        const auto joined = [&](const std::vector<std::size_t>& order) {
            std::string out = head;
            for (const std::size_t n : order)
                out += scan(n);
            return out + tail;
        };
        std::vector<std::size_t> inOrder(starts.size() - 1);
        for (std::size_t n = 0; n < inOrder.size(); ++n)
            inOrder[n] = n;
        auto repeated = inOrder;
        repeated.insert(repeated.end(), 300, inOrder.back());
        auto middleTwice = inOrder;
        middleTwice.insert(middleTwice.begin() + 3, 2);
        for (const auto& order : {inOrder, repeated, middleTwice}) {
            SCOPED_TRACE(order.size());
            expectSameVerdict(path, joined(order));
        }
        std::vector<std::vector<std::size_t>> reordered;
        auto swapped = inOrder;
        std::swap(swapped[0], swapped[1]);  // AC before DC
        reordered.push_back(swapped);
        for (std::size_t left = 1; left < inOrder.size(); ++left) {
            auto without = inOrder;
            without.erase(without.begin() + std::ptrdiff_t(left));
            reordered.push_back(without);
        }
        for (std::size_t i = 0; i < reordered.size(); ++i) {
            SCOPED_TRACE(i);
            writeFile(path, joined(reordered[i]));
            EXPECT_EQ(check(path, true).clean, check(path, false).clean);
        }
        // Damaged data in a scan before the inconsistent one: libjpeg names
        // that damage first, the headers the scan after it; either way the
        // stream does not go in as it is.
        std::string damaged = bytes;
        for (std::size_t at = starts[0] + 20; at < starts[1] - 2; at += 3)
            damaged[at] = '\xFE';
        damaged = damaged.substr(0, damaged.size() - 2) + scan(inOrder.back()) + tail;
        writeFile(path, damaged);
        EXPECT_FALSE(check(path, true).clean);
        EXPECT_FALSE(check(path, false).clean);
    }
}

}  // namespace
