// The engine's spelling of names, strings and reals: what it writes reads
// back through libqpdf's parser as the value it held, for every byte.

#include <stdexcept>
#include <string>

#include <gtest/gtest.h>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/pdfsyntax.h"

using namespace pdfengine;

namespace {

std::string allBytesFrom(int first)
{
    std::string bytes;
    for (int c = first; c < 256; ++c)
        bytes += static_cast<char>(c);
    return bytes;
}

TEST(PdfSyntax, NamesReadBackAsTheirBytes)
{
    const struct {
        std::string name;
        const char* written;  // nullptr: only read back
    } cases[] = {
        {"/Plain", "/Plain"},
        {"/#Accepted", "/#23Accepted"},
        {"/A#B", "/A#23B"},
        {"/(a)<b>[c]{d}/e%f", "/#28a#29#3Cb#3E#5Bc#5D#7Bd#7D#2Fe#25f"},
        {"/Two Words\t", "/Two#20Words#09"},
        {"/Z\xC3\xB6\x80\xFF\x7F", "/Z#C3#B6#80#FF#7F"},
        {"/" + allBytesFrom(1), nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string written = pdfName(c.name);
        if (c.written) {
            EXPECT_EQ(written, c.written);
        }
        EXPECT_EQ(QPDFObjectHandle::parse(written).getName(), c.name);
    }
}

// libqpdf holds a "#" that began no escape (a malformed source name) as a NUL
// byte: it goes out as the "#" it stands for.
TEST(PdfSyntax, AStrayHashOfASourceNameIsWrittenAsAnEscapedHash)
{
    EXPECT_EQ(pdfName(std::string("/A\0zz", 5)), "/A#23zz");
}

TEST(PdfSyntax, StringsReadBackAsTheirBytesLiteralOrHex)
{
    const struct {
        std::string bytes;
        char form;  // '(' literal or '<' hex
    } cases[] = {
        {"", '('},
        {"Ada Lovelace", '('},
        {"a(b)c\\d) (", '('},
        {"lines\r\nend\rCR\n\t\b\f", '('},
        {std::string("text with a nul\0, \x01\x7F\x80\xFF", 22) + "7", '('},  // a digit after an octal escape
        {std::string("\xFE\xFF\0A\0d\0a", 8), '<'},                 // UTF-16BE text
        {allBytesFrom(0), '<'},
    };
    for (const auto& c : cases) {
        std::string written;
        appendPdfString(written, c.bytes);
        SCOPED_TRACE(written);
        ASSERT_FALSE(written.empty());
        EXPECT_EQ(written.front(), c.form);
        EXPECT_EQ(QPDFObjectHandle::parse(written).getStringValue(), c.bytes);
    }
}

TEST(PdfSyntax, RealsAreWrittenInDecimalNotation)
{
    const struct {
        const char* text;
        const char* written;
    } cases[] = {
        {"1.5", "1.5"}, {"-.25", "-.25"}, {"+3", "+3"}, {"7.", "7."},
        {"1e5", "100000"}, {"-2.5E-3", "-0.0025"}, {"+1e2", "100"},
    };
    for (const auto& c : cases) {
        std::string written;
        appendPdfReal(written, c.text);
        EXPECT_EQ(written, c.written) << c.text;
    }
    for (const char* bad : {"", "-", ".", "1e999", "nan", "inf", "1.2.3", "0x10"}) {
        std::string written;
        EXPECT_THROW(appendPdfReal(written, bad), std::invalid_argument) << bad;
    }
}

}  // namespace
