// Sources whose cross-reference streams declare predictor rows that cannot
// be right. libqpdf would allocate such rows (a 137-byte file asked for
// 1.6 GB); such a stream is not read, the objects are found by a scan (the
// trailer it holds too) and the source's line says so, or the source is
// refused saying why. A normal
// cross-reference stream is still read as before.

#include <cstdio>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qpdf/QPDF.hh>

#include "pdfengine/context.h"
#include "support/tempdir.h"
#include "pdffixtures.h"

using namespace pdfengine;
using namespace pdfengine::test;

namespace {

// The first input our page-copy fuzzer found to need 1.6 GB: an xref stream
// whose /Columns is 1353255926290448384, and nothing else.
const std::string FuzzedXRefStream = std::string("00008 0 obj<</Type/XRef/Filter/Fl/DecodeParms<</Columns "
                                                 "1353255926290448384/Predictor 12>>/W[0 2 0]/Size 0>>stream\n") +
                                     "x\x9c" "c0endobj\nstartxref\n4";

// How the cross-reference sections of a fixture are laid out.
enum class Sections {
    Stream,            // one xref stream, with the `parms` given
    StreamAfterStream, // a normal xref stream whose /Prev names one with `parms`
    HybridTable,       // a table whose /XRefStm names a stream with `parms`
    TableAfterStream,  // a table (an update) whose /Prev names a stream with `parms`
    TableNamingItself, // a table whose /Prev names itself, and no stream
};

// A one-page file (catalog 1, page tree 2, page 3, content 4) whose
// sections are laid out as `sections` says. With `pageInObjectStream`, the
// page dictionary is kept in an object stream (object 5), where only a
// cross-reference stream finds it. Xref streams have /W [1 4 2]; their
// data are in rows of `rowBytes` under a PNG predictor (filter None). The
// table of the stream with `parms` is followed by `tableChange` bytes of
// zeros, or cut short by -`tableChange` bytes.
class XRefFixture {
public:
    XRefFixture(Sections sections, const std::string& parms, bool pageInObjectStream, size_t rowBytes = 7,
                long long tableChange = 0)
        : m_rowBytes(rowBytes), m_tableChange(tableChange)
    {
        const std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>";
        m_pdf = "%PDF-1.5\n";
        addObject(1, "<< /Type /Catalog /Pages 2 0 R >>");
        addObject(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
        if (pageInObjectStream) {
            const std::string data = "3 0 " + page;
            addObject(5, "<< /Type /ObjStm /N 1 /First 4 /Length " + std::to_string(data.size()) + " >>\nstream\n" +
                             data + "\nendstream");
            m_entries[3] = {2, 5, 0};
        } else {
            addObject(3, page);
        }
        addObject(4, "<< /Length 17 >>\nstream\n0 0 m 200 100 l S\nendstream");
        const std::string normal = "/Predictor 12 /Columns 7";
        qpdf_offset_t last = 0;
        switch (sections) {
        case Sections::Stream:
            last = addXRefStream(6, parms, std::nullopt, true);
            break;
        case Sections::StreamAfterStream:
            last = addXRefStream(7, normal, addXRefStream(6, parms, std::nullopt, true));
            break;
        case Sections::HybridTable:
            last = addTable(" /XRefStm " + std::to_string(addXRefStream(6, parms, std::nullopt, true)));
            break;
        case Sections::TableAfterStream:
            last = addTable(" /Prev " + std::to_string(addXRefStream(6, parms, std::nullopt, true)));
            break;
        case Sections::TableNamingItself:
            last = addTable(" /Prev " + std::to_string(m_pdf.size()));
            break;
        }
        m_pdf += "startxref\n" + std::to_string(last) + "\n%%EOF\n";
    }

    const std::string& bytes() const { return m_pdf; }

private:
    struct Entry {
        int type = 0;
        long long second = 0;
        int third = 0;
    };

    void addObject(int number, const std::string& body)
    {
        m_entries[number] = {1, static_cast<long long>(m_pdf.size()), 0};
        m_pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    }

    qpdf_offset_t addXRefStream(int number, const std::string& parms, std::optional<qpdf_offset_t> prev,
                                bool changed = false)
    {
        const auto offset = static_cast<qpdf_offset_t>(m_pdf.size());
        m_entries[number] = {1, offset, 0};
        std::string table;
        for (int i = 0; i <= number; ++i) {
            const Entry& e = m_entries[i];
            table += static_cast<char>(e.type);
            for (int shift = 24; shift >= 0; shift -= 8)
                table += static_cast<char>((e.second >> shift) & 0xff);
            table += static_cast<char>((e.third >> 8) & 0xff);
            table += static_cast<char>(e.third & 0xff);
        }
        if (changed && m_tableChange > 0)
            table += std::string(static_cast<size_t>(m_tableChange), '\0');
        if (changed && m_tableChange < 0)
            table.resize(table.size() - static_cast<size_t>(-m_tableChange));
        std::string rows;
        for (size_t at = 0; at < table.size(); at += m_rowBytes)
            rows += '\0' + table.substr(at, m_rowBytes);  // PNG filter None
        const std::string data = deflated(rows);
        m_pdf += std::to_string(number) + " 0 obj\n<< /Type /XRef /Size " + std::to_string(number + 1) +
                 " /W [1 4 2] /Root 1 0 R /Filter /FlateDecode /DecodeParms << " + parms + " >> /Length " +
                 std::to_string(data.size()) + (prev ? " /Prev " + std::to_string(*prev) : "") + " >>\nstream\n" +
                 data + "\nendstream\nendobj\n";
        return offset;
    }

    // A table of the objects in the open (1 to 4).
    qpdf_offset_t addTable(const std::string& trailerExtra)
    {
        const auto offset = static_cast<qpdf_offset_t>(m_pdf.size());
        m_pdf += "xref\n0 5\n0000000000 65535 f \n";
        for (int i = 1; i <= 4; ++i) {
            char line[32];
            std::snprintf(line, sizeof line, "%010lld 00000 n \n", m_entries[i].second);
            m_pdf += line;
        }
        m_pdf += "trailer\n<< /Size 5 /Root 1 0 R" + trailerExtra + " >>\n";
        return offset;
    }

    size_t m_rowBytes;
    long long m_tableChange;
    std::string m_pdf;
    Entry m_entries[8];
};

// A one-page file read through a cross-reference stream (object 9) that is
// damaged: its catalog and page tree are kept in object stream 5, and the
// stream names object 7, said to hold object 6, at the offset of another
// object. Object 8, a stream no object names, holds a line "1 0 obj" in its
// data. Read in libqpdf's order (the catalog first), the file is whole;
// object stream 7 read first sets off libqpdf's reconstruction of the
// table, whose scan takes that line for the catalog.
std::string xrefStreamLosingTheCatalogToAScan()
{
    std::string pdf = "%PDF-1.5\n";
    std::map<int, std::pair<int, long long>> entries;  // type and offset, or stream and index
    const auto add = [&](int number, const std::string& body) {
        entries[number] = {1, static_cast<long long>(pdf.size())};
        pdf += std::to_string(number) + " 0 obj\n" + body + "\nendobj\n";
    };
    const std::string catalog = "<< /Type /Catalog /Pages 2 0 R >>";
    const std::string tree = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    const std::string header = "1 0 2 " + std::to_string(catalog.size() + 1) + " ";
    const std::string held = header + catalog + "\n" + tree;
    add(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 100] /Contents 4 0 R >>");
    add(4, "<< /Length 17 >>\nstream\n0 0 m 200 100 l S\nendstream");
    add(5, "<< /Type /ObjStm /N 2 /First " + std::to_string(header.size()) + " /Length " +
               std::to_string(held.size()) + " >>\nstream\n" + held + "\nendstream");
    const std::string lookalike = "1 0 obj\n(no catalog)\nendobj\n";
    add(8, "<< /Length " + std::to_string(lookalike.size()) + " >>\nstream\n" + lookalike + "\nendstream");
    entries[1] = {2, 5};
    entries[2] = {2, 5};
    entries[6] = {2, 7};
    entries[7] = {1, entries[4].second};
    entries[9] = {1, static_cast<long long>(pdf.size())};
    std::string table;
    for (int number = 0; number <= 9; ++number) {
        const auto [type, second] = entries.count(number) ? entries[number] : std::pair<int, long long>{0, 0};
        const int third = type == 2 && number == 2 ? 1 : 0;
        table += static_cast<char>(type);
        for (int shift = 24; shift >= 0; shift -= 8)
            table += static_cast<char>((second >> shift) & 0xff);
        table += static_cast<char>((third >> 8) & 0xff);
        table += static_cast<char>(third & 0xff);
    }
    const long long xref = entries[9].second;
    pdf += "9 0 obj\n<< /Type /XRef /Size 10 /W [1 4 2] /Root 1 0 R /Length " + std::to_string(table.size()) +
           " >>\nstream\n" + table + "\nendstream\nendobj\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

}  // namespace

// A source is read in libqpdf's order: the catalog and the page tree
// first, the object streams as they are needed. A damaged cross-reference
// stream that loses the catalog to libqpdf's reconstruction when every
// object stream is read first gives its page, as qpdf gives it.
TEST(XRefStreams, ASourceIsReadInLibqpdfsOrderAndADamagedStreamKeepsItsCatalog)
{
    TempDir dir;
    const std::string path = dir.file("damaged.pdf");
    writeFile(path, xrefStreamLosingTheCatalogToAScan());
    {
        // The fixture does what it says: read out of order, the catalog
        // is lost.
        QPDF q;
        q.setSuppressWarnings(true);
        q.processFile(path.c_str());
        EXPECT_FALSE(q.getObjectByID(7, 0).isStream());
        bool catalogRead = false;
        try {
            catalogRead = q.getRoot().getKey("/Pages").isDictionary();
        } catch (const std::exception&) {
        }
        EXPECT_FALSE(catalogRead);
    }
    std::unique_ptr<FILE, int (*)(FILE*)> oracle(::popen(("qpdf --show-npages '" + path + "' 2>/dev/null").c_str(), "r"),
                                               ::pclose);
    ASSERT_TRUE(oracle);
    char line[64] = {};
    ASSERT_NE(std::fgets(line, sizeof line, oracle.get()), nullptr);
    EXPECT_EQ(std::string(line), "1\n");

    Context c;
    const int doc = c.openPdi(path, "");
    ASSERT_GE(doc, 0) << c.errmsg();
    EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), 1);
    const int page = c.openPdiPage(doc, 1, "");
    ASSERT_GE(page, 0) << c.errmsg();
    EXPECT_EQ(c.pdiValue("width", doc, page), 200);
}

TEST(XRefStreams, RowsThatCannotBeRightAreNotDecoded)
{
    const std::string huge = "/Predictor 12 /Columns 1353255926290448384";
    const std::string damaged = "its cross-reference stream is damaged (a row of 1353255926290448384 bytes)";
    const std::string scanned = damaged + ": the objects were found by a scan";
    const std::string byReference =
        "its cross-reference stream is damaged (its predictor given by reference): the objects were found by a scan";
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        std::string said;  // the source's line, or the start of why it is refused
        double width = 200;  // of its page
    } cases[] = {
        {"a normal stream, the page in an object stream",
         XRefFixture(Sections::Stream, "/Predictor 12 /Columns 7", true).bytes(), true, ""},
        {"two entries to a row", XRefFixture(Sections::Stream, "/Predictor 12 /Columns 14", true, 14).bytes(), true, ""},
        {"a normal stream after a normal one",
         XRefFixture(Sections::StreamAfterStream, "/Predictor 12 /Columns 7", true).bytes(), true, ""},
        {"a hybrid file's stream", XRefFixture(Sections::HybridTable, huge, false).bytes(), true, scanned},
        {"a stream an update's table follows", XRefFixture(Sections::TableAfterStream, huge, false).bytes(), true,
         scanned},
        {"as many colours as bytes in memory",
         XRefFixture(Sections::HybridTable, "/Predictor 2 /Columns 7 /Colors 1099511627776", false).bytes(), true,
         "its cross-reference stream is damaged (a row of 7696581394432 bytes): the objects were found by a scan"},
        {"a table whose /Prev names itself", XRefFixture(Sections::TableNamingItself, "", false).bytes(), true, ""},
        {"a negative row", XRefFixture(Sections::HybridTable, "/Predictor 12 /Columns -7", false).bytes(), true,
         "its cross-reference stream is damaged (a row of -7 bytes): the objects were found by a scan"},
        // What sizes a row, given by reference, cannot be told before
        // libqpdf reads it: it resolves that through the table read before.
        {"a row given by reference", XRefFixture(Sections::HybridTable, "/Predictor 12 /Columns 4 0 R", false).bytes(),
         true, byReference},
        {"a predictor given by reference",
         XRefFixture(Sections::TableAfterStream, "/Predictor 4 0 R /Columns 7", false).bytes(), true, byReference},
        // The trailer of a file whose only table is its xref streams is in
        // their dictionaries: the scan finds it after the file's end.
        {"the stream a normal stream's /Prev names", XRefFixture(Sections::StreamAfterStream, huge, false).bytes(),
         true, scanned},
        {"the only stream", XRefFixture(Sections::Stream, huge, false).bytes(), true, scanned},
        // Without the stream, the scan does not find the page in the object
        // stream: the tree announces it, so a blank page (of the default
        // size) stands in its place, as MuPDF shows a page there.
        {"the only stream, the page in an object stream", XRefFixture(Sections::Stream, huge, true).bytes(), true,
         scanned + "; its page tree lists 1 entry that is no page (damaged or missing): a blank page stands in its "
                   "place",
         612},
        {"the fuzzer's finding", FuzzedXRefStream, false, "The source PDF is damaged beyond repair: " + damaged},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        Context c;
        const int doc = c.openPdiData(k.bytes, "xref", "");
        ASSERT_EQ(doc >= 0, k.opens) << c.errmsg();
        if (!k.opens) {
            EXPECT_EQ(c.errnum(), errc::SourceUnreadable);
            EXPECT_EQ(c.errmsg().rfind(k.said, 0), 0u) << c.errmsg();
            continue;
        }
        EXPECT_EQ(c.pdiSourceWarning(doc), k.said);
        EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), 1);
        const int page = c.openPdiPage(doc, 1, "");
        ASSERT_GE(page, 0) << c.errmsg();
        EXPECT_EQ(c.pdiValue("width", doc, page), k.width);
    }
}

// A cross-reference stream whose data hold more than its entries (its rows,
// then zeros: a file seen with them up to 1 GiB) is read as far as its
// entries go, and one whose data end short of them leaves libqpdf to find
// the objects by a scan; either way the source's line names the damaged
// stream, wherever the file keeps it. The page is kept (found, where it is
// in an object stream, through the stream's entries).
TEST(XRefStreams, DamagedStreamsLibqpdfRepairsAreNamedInTheLine)
{
    const std::string normal = "/Predictor 12 /Columns 7";
    const long long zeros = 7 * 9362;  // whole rows of zeros
    const std::string entries = "where its entries take 49): ";  // 7 entries of 7 bytes
    const std::string longer = "its cross-reference stream is damaged (its data decodes to " + std::to_string(49 + zeros) +
                               " bytes " + entries + "the bytes past its entries were left out";
    const std::string shorter =
        "its cross-reference stream is damaged (its data decodes to 42 bytes " + entries + "the objects were found by a scan";
    const struct {
        const char* name;
        Sections sections;
        bool pageInObjectStream;
        long long change;
        std::string said;
    } cases[] = {
        {"the only stream, zeros after its rows", Sections::Stream, true, zeros, longer},
        {"the stream a normal stream's /Prev names, zeros after its rows", Sections::StreamAfterStream, true, zeros,
         longer},
        {"a hybrid file's stream, zeros after its rows", Sections::HybridTable, false, zeros, longer},
        {"a stream an update's table follows, zeros after its rows", Sections::TableAfterStream, false, zeros, longer},
        {"a hybrid file's stream, a row short", Sections::HybridTable, false, -7, shorter},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        Context c;
        const int doc =
            c.openPdiData(XRefFixture(k.sections, normal, k.pageInObjectStream, 7, k.change).bytes(), "xref", "");
        ASSERT_GE(doc, 0) << c.errmsg();
        EXPECT_EQ(c.pdiSourceWarning(doc), k.said);
        EXPECT_EQ(c.pdiValue("/Root/Pages/Count", doc, -1), 1);
        const int page = c.openPdiPage(doc, 1, "");
        ASSERT_GE(page, 0) << c.errmsg();
        EXPECT_EQ(c.pdiValue("width", doc, page), 200);
    }
}
