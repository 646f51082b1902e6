// The page writer's Flate compression keeps its zlib states from one
// document to the next on a thread (a job writing one PDF per image makes
// thousands of documents), and a state used before compresses as a fresh
// one does.
#include <string>

#include <gtest/gtest.h>
#include <zlib.h>

#include "allocationmeter.h"
#include "pdfengine/output/deflater.h"

namespace pdfengine::test {
namespace {

// `data` compressed by `deflater` as one stream.
std::string deflated(Deflater& deflater, const std::string& data,
                     Deflater::ShortData shortData = Deflater::ShortData::Stored)
{
    std::string out;
    StringSink sink(out);
    deflater.start(&sink, shortData);
    deflater.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    deflater.finish();
    return out;
}

std::string inflated(const std::string& data, std::size_t size)
{
    std::string out(size, '\0');
    uLongf length = static_cast<uLongf>(size);
    EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(out.data()), &length,
                         reinterpret_cast<const Bytef*>(data.data()), static_cast<uLong>(data.size())),
              Z_OK);
    out.resize(length);
    return out;
}

// Object text as a document's object stream holds it: some hundred bytes
// per object (a dozen for the small state, thousands for the large one).
std::string objectText(int objects, int salt)
{
    std::string text;
    for (int i = 0; i < objects; ++i)
        text += "<< /Type /Page /Parent 1 0 R /Contents " + std::to_string(i * 7 + salt) +
                " 0 R /MediaBox [0 0 612 792] >>\n";
    return text;
}

TEST(Deflater, ALaterDeflaterOnTheThreadTakesTheStatesAndWritesTheSameBytes)
{
    const std::string small = objectText(12, 1);
    const std::string otherSmall = objectText(13, 2);
    ASSERT_GT(small.size(), Deflater::StoredInput);
    const std::string large = objectText(2000, 3);
    std::string first;
    std::string firstLarge;
    {
        Deflater deflater;
        first = deflated(deflater, small);
        firstLarge = deflated(deflater, large);
        deflated(deflater, otherSmall);  // the small state ends on other data
    }
    ASSERT_EQ(inflated(first, small.size()), small);
    ASSERT_EQ(inflated(firstLarge, large.size()), large);

    std::string again;
    std::string againLarge;
    AllocationMeter meter;
    {
        Deflater deflater;
        again = deflated(deflater, small);
        againLarge = deflated(deflater, large);
    }
    EXPECT_EQ(again, first);
    EXPECT_EQ(againLarge, firstLarge);
    // Made anew, the two states would take their 64 KiB output buffers
    // (and zlib's windows and hashes) again; taken over, only the output
    // and the input held back for the small state are allocated.
    EXPECT_LT(meter.bytes(), 32u * 1024) << "the zlib states were made again";
}

// An object stream's data of up to StoredInput bytes (a small document's
// only one) is stored in the Flate format, its bytes as they came between
// zlib's header and checksum; a byte more and it is compressed. Page
// contents pass only a few dozen bytes on unfiltered and compress the rest.
// Whatever went through Flate reads back.
TEST(Deflater, ShortDataIsStoredOrPassedOnAndLongerDataCompressed)
{
    using enum Deflater::ShortData;
    constexpr std::size_t Framing = 2 + 5 + 4;  // zlib's header, the stored block's, the checksum
    enum Expect { AsItCame, FlateStored, Compressed };
    struct Case {
        Deflater::ShortData mode;
        std::size_t size;
        Expect expect;
    } cases[] = {
        {Stored, 1, FlateStored},
        {Stored, Deflater::StoredInput, FlateStored},
        {Stored, Deflater::StoredInput + 1, Compressed},
        {Raw, Deflater::TinyInput, AsItCame},
        {Raw, Deflater::StoredInput, Compressed},
    };
    const std::string text = objectText(20, 4);
    Deflater deflater;
    for (const Case& c : cases) {
        const std::string data = text.substr(0, c.size);
        const std::string out = deflated(deflater, data, c.mode);
        SCOPED_TRACE(testing::Message() << "size " << c.size << (c.mode == Raw ? " raw" : " stored"));
        EXPECT_EQ(deflater.wroteRaw(), c.expect == AsItCame);
        if (c.expect == AsItCame) {
            EXPECT_EQ(out, data);
            continue;
        }
        EXPECT_EQ(inflated(out, data.size()), data);
        if (c.expect == FlateStored) {
            ASSERT_EQ(out.size(), c.size + Framing);
            EXPECT_EQ(out.substr(7, c.size), data);
        } else {
            EXPECT_LT(out.size(), c.size * 3 / 4);
        }
    }
}

}  // namespace
}  // namespace pdfengine::test
