// What the page writer does to keep a document small, seen through libqpdf
// and two readers: from PDF 1.5 on, objects go in object streams behind a
// cross-reference stream (none for a document asked to be 1.3 or 1.4), and
// the document holds the same objects either way; a stream the document
// made is written once for every equal one.
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFXRefEntry.hh>

#include "pdfengine/context.h"
#include "pdfengine/output/plainwriter.h"
#include "pdffixtures.h"
#include "placedpages.h"
#include "writerpages.h"
#include "support/annotatedpdf.h"

namespace pdfengine::test {
namespace {

using tamvero::test::pagesDrawnUnlike;

// What `qpdf --check` asks of a file, through libqpdf: it opens, every
// stream decodes, and nothing was warned of on the way. Answers the
// warnings (or the failure), empty for a sound file.
std::vector<std::string> checkProblems(QPDF& q, const std::string& path)
{
    std::vector<std::string> problems;
    try {
        q.setSuppressWarnings(true);
        q.processFile(path.c_str());
        for (QPDFObjectHandle object : q.getAllObjects())
            if (object.isStream())
                object.getStreamData(qpdf_dl_generalized);
        q.getAllPages();
    } catch (const std::exception& e) {
        problems.push_back(e.what());
    }
    for (const QPDFExc& warning : q.getWarnings())
        problems.push_back(warning.what());
    return problems;
}

// How many objects of the file sit in object streams (type 2 entries).
int packedObjects(QPDF& q)
{
    int packed = 0;
    for (const auto& [og, entry] : q.getXRefTable())
        packed += entry.getType() == 2;
    return packed;
}

// An object as text with everything it reaches, indirect objects by value
// (their numbers left out) and streams by their decoded data, /Parent
// left out: documents holding the same objects under other numbers, in
// object streams or not, read alike.
std::string canonical(QPDFObjectHandle object, std::map<QPDFObjGen, std::string>& seen)
{
    if (object.isIndirect()) {
        auto [it, first] = seen.try_emplace(object.getObjGen(), "(cycle)");
        if (!first)
            return it->second;
    }
    std::string text;
    if (object.isDictionary() || object.isStream()) {
        QPDFObjectHandle dict = object.isStream() ? object.getDict() : object;
        text = "<<";
        for (auto& [key, value] : dict.getDictAsMap()) {
            const bool storage = key == "/Length" || key == "/Filter" || key == "/DecodeParms";
            if (key == "/Parent" || (object.isStream() && storage))
                continue;
            text += key + " " + canonical(value, seen) + " ";
        }
        text += ">>";
        if (object.isStream()) {
            std::shared_ptr<Buffer> data = object.getStreamData(qpdf_dl_generalized);
            text += "stream[" + std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()) + "]";
        }
    } else if (object.isArray()) {
        text = "[";
        for (QPDFObjectHandle item : object.getArrayAsVector())
            text += canonical(item, seen) + " ";
        text += "]";
    } else {
        text = object.unparseResolved();
    }
    if (object.isIndirect())
        seen[object.getObjGen()] = text;
    return text;
}

// A built document as a reader sees it: each page with what it reaches,
// and the document information, but for what each build makes its own (the
// dates, the tags of font subsets).
struct DocumentView {
    std::vector<std::string> pages;
    std::string info;
};

DocumentView viewOf(QPDF& q)
{
    DocumentView view;
    std::map<QPDFObjGen, std::string> seen;
    static const std::regex subsetTag("/[A-Z]{6}\\+");
    for (QPDFObjectHandle page : q.getAllPages())
        view.pages.push_back(std::regex_replace(canonical(page, seen), subsetTag, "/SUBSET+"));
    QPDFObjectHandle info = q.getTrailer().getKey("/Info").shallowCopy();
    info.removeKey("/CreationDate");
    info.removeKey("/ModDate");
    view.info = canonical(info, seen);
    return view;
}

// Six pages of a source, each drawing its own number, one of them in two
// content streams; and the information a document carries.
std::string sourceOf(const std::string& version)
{
    FixtureOptions options;
    options.version = version;
    options.pages.clear();
    for (int n = 1; n <= 6; ++n) {
        FixturePage page;
        page.content = "0.2 0.4 0.6 rg 50 50 " + std::to_string(60 * n) + " 300 re f 0 0 m 500 700 l S";
        page.contentParts = n == 3 ? 2 : 1;
        options.pages.push_back(page);
    }
    return makePdf(options);
}

// The source's pages one a sheet and two a sheet, each sheet with a line of
// text of its own after its pages, as a build's header is.
std::vector<OutputPage> sheetsOf()
{
    std::vector<OutputPage> sheets;
    const std::string whole = "boxsize {612 792} fitmethod meet";
    const std::string half = "boxsize {421 595} fitmethod meet";
    for (int n = 1; n <= 2; ++n)
        sheets.push_back(OutputPage{612, 792, {{0, n, 0, 0, whole}}, "Page " + std::to_string(n)});
    for (int n = 3; n <= 6; n += 2)
        sheets.push_back(
            OutputPage{842, 595, {{0, n, 0, 0, half}, {0, n + 1, 421, 0, half}}, "Sheet " + std::to_string(n)});
    return sheets;
}

// A document asked to be 1.3 or 1.4 has no object streams, whatever version
// its sources lift it to; from 1.5 on its objects are packed. Either way the
// file passes qpdf's checks, holds the same pages and information as the
// one written at 1.4, has a file identifier of two 16-byte strings, and
// poppler and MuPDF draw its pages as they draw that one's.
TEST(CompactOutput, ObjectStreamsFollowTheAskedVersionAndKeepEveryObject)
{
    TempDir dir;
    const std::string plainSource = sourceOf("1.3");
    const std::string newerSource = sourceOf("1.7");
    const auto build = [&](const std::string& name, const std::string& source, const std::string& compatibility) {
        const std::string path = dir.file(name);
        writePlacedPages(path, {source}, sheetsOf(), Writing::PageByPage, nullptr,
                         [&](Context& c) { c.setParameter("compatibility", compatibility); });
        return path;
    };
    const std::string reference = build("reference.pdf", plainSource, "1.4");
    QPDF referenceFile;
    ASSERT_EQ(checkProblems(referenceFile, reference), std::vector<std::string>{});
    ASSERT_EQ(packedObjects(referenceFile), 0);
    const DocumentView expected = viewOf(referenceFile);
    ASSERT_EQ(expected.pages.size(), 4u);
    ASSERT_NE(expected.info.find("/Producer"), std::string::npos);

    struct Case {
        const char* compatibility;
        bool newerSource;
        const char* version;  // of the file
        bool packed;
    };
    const Case cases[] = {
        {"1.3", false, "1.3", false}, {"1.4", true, "1.7", false}, {"1.5", false, "1.5", true},
        {"1.6", false, "1.6", true},  {"1.7", true, "1.7", true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::string("asked ") + k.compatibility + (k.newerSource ? ", a source of 1.7" : ""));
        const std::string path = build(std::string(k.compatibility) + (k.newerSource ? "-newer" : "") + ".pdf",
                                       k.newerSource ? newerSource : plainSource, k.compatibility);
        QPDF file;
        EXPECT_EQ(checkProblems(file, path), std::vector<std::string>{});
        EXPECT_EQ(file.getPDFVersion(), k.version);
        if (k.packed)
            EXPECT_GT(packedObjects(file), 0);
        else
            EXPECT_EQ(packedObjects(file), 0);
        const DocumentView view = viewOf(file);
        ASSERT_EQ(view.pages.size(), expected.pages.size());
        for (std::size_t i = 0; i < view.pages.size(); ++i)
            EXPECT_TRUE(view.pages[i] == expected.pages[i]) << "page " << i + 1 << " holds other objects";
        EXPECT_EQ(view.info, expected.info);
        QPDFObjectHandle id = file.getTrailer().getKey("/ID");
        ASSERT_TRUE(id.isArray() && id.getArrayNItems() == 2);
        EXPECT_EQ(id.getArrayItem(0).getStringValue().size(), 16u);
        EXPECT_EQ(id.getArrayItem(1).getStringValue().size(), 16u);
        EXPECT_EQ(pagesDrawnUnlike(reference, path), std::vector<std::string>{});
    }
}

// One page of its own objects for a bare writer; `contents` made there.
void writePageOf(PlainDocumentWriter& writer, QPDF& document,
                 const std::function<QPDFObjectHandle(QPDF& objects)>& contents)
{
    auto objects = std::make_unique<QPDF>();
    objects->emptyPDF();
    QPDFObjectHandle page = objects->makeIndirectObject(QPDFObjectHandle::newDictionary());
    page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
    page.replaceKey("/MediaBox", QPDFObjectHandle::parse("[0 0 100 100]"));
    page.replaceKey("/Contents", contents(*objects));
    writePageInto(writer, document, *objects, page);
}

// Gives `data` and counts how often it was asked for.
class CountedData : public QPDFObjectHandle::StreamDataProvider {
public:
    CountedData(std::string data, int& runs) : m_data(std::move(data)), m_runs(runs) {}
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        ++m_runs;
        pipeline->writeString(m_data);
        pipeline->finish();
    }

private:
    std::string m_data;
    int& m_runs;
};

// A stream the document made (its data given as bytes) is written once for
// every equal one on later pages or the same page; streams that differ in
// one byte of data or in their dictionary stay apart, and so do streams
// whose data comes from a provider (run once each, never to compare) and
// long ones. Every page reads back its own content.
TEST(CompactOutput, EqualStreamsTheDocumentMadeAreWrittenOnce)
{
    const std::string header = "BT /F1 12 Tf 10 10 Td (Page 1 of the quarterly figures) Tj ET";
    std::string oneByteOff = header;
    oneByteOff[oneByteOff.find("Page 1") + 5] = '2';
    const std::string longData(20'000, 'x');
    int providerRuns = 0;
    using Make = std::function<QPDFObjectHandle(QPDF&)>;
    const auto bytes = [](std::string data, std::string dict = {}) -> Make {
        return [=](QPDF& objects) {
            QPDFObjectHandle stream = objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects, data));
            if (!dict.empty())
                for (auto& [key, value] : QPDFObjectHandle::parse(dict).getDictAsMap())
                    stream.getDict().replaceKey(key, value);
            return stream;
        };
    };
    const auto provided = [&providerRuns](std::string data) -> Make {
        return [&providerRuns, data](QPDF& objects) {
            QPDFObjectHandle stream = objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects));
            stream.replaceStreamData(std::make_shared<CountedData>(data, providerRuns), QPDFObjectHandle::newNull(),
                                     QPDFObjectHandle::newNull());
            return stream;
        };
    };
    struct Case {
        const char* name;
        Make first, second;
        std::string firstData, secondData;
        bool shared;
        int providerRuns;  // over the four streams written
    };
    const Case cases[] = {
        {"the same header", bytes(header), bytes(header), header, header, true, 0},
        {"headers one byte apart", bytes(header), bytes(oneByteOff), header, oneByteOff, false, 0},
        {"the same data, another dictionary", bytes(header), bytes(header, "<< /Marked true >>"), header, header, false,
         0},
        {"the same data from a provider", provided(header), provided(header), header, header, false, 4},
        {"the same long data", bytes(longData), bytes(longData), longData, longData, false, 0},
    };
    for (const bool objectStreams : {false, true}) {
        for (const Case& k : cases) {
            SCOPED_TRACE(std::string(k.name) + (objectStreams ? ", object streams" : ""));
            providerRuns = 0;
            QPDF document;
            document.emptyPDF();
            std::string out;
            PlainDocumentWriter writer(document, PlainWriterTarget{nullptr, &out}, objectStreams);
            writePageOf(writer, document, k.first);
            writePageOf(writer, document, k.second);
            // Both on one page, as a sheet's parts.
            writePageOf(writer, document, [&](QPDF& objects) {
                QPDFObjectHandle parts = QPDFObjectHandle::newArray();
                parts.appendItem(k.first(objects));
                parts.appendItem(k.second(objects));
                return parts;
            });
            writer.finish(objectStreams ? 5 : 4);
            EXPECT_EQ(providerRuns, k.providerRuns);

            QPDF read;
            read.processMemoryFile("out", out.data(), out.size());
            EXPECT_EQ(read.getWarnings().size(), 0u);
            std::vector<QPDFObjectHandle> pages = read.getAllPages();
            ASSERT_EQ(pages.size(), 3u);
            QPDFObjectHandle parts = pages[2].getKey("/Contents");
            ASSERT_EQ(parts.getArrayNItems(), 2);
            QPDFObjectHandle firsts[] = {pages[0].getKey("/Contents"), parts.getArrayItem(0)};
            QPDFObjectHandle seconds[] = {pages[1].getKey("/Contents"), parts.getArrayItem(1)};
            for (int i = 0; i < 2; ++i) {
                QPDFObjectHandle first = firsts[i];
                QPDFObjectHandle second = seconds[i];
                EXPECT_EQ(first.getObjGen() == second.getObjGen(), k.shared) << (i ? "on one page" : "on two pages");
                EXPECT_EQ(first.getStreamData()->getSize(), k.firstData.size());
                std::shared_ptr<Buffer> data = second.getStreamData();
                EXPECT_EQ(std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize()),
                          k.secondData);
            }
        }
    }
}

// Object streams are written as they fill, not held to the end: in a
// document of 3000 pages each holds at most 200 objects, and the first
// page's objects are in the file before the last page's content is.
TEST(CompactOutput, ObjectStreamsAreWrittenAsTheyFill)
{
    QPDF document;
    document.emptyPDF();
    std::string out;
    PlainDocumentWriter writer(document, PlainWriterTarget{nullptr, &out}, true);
    constexpr int Pages = 3000;
    for (int n = 1; n <= Pages; ++n) {
        writePageOf(writer, document, [n](QPDF& objects) {
            return objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects, "% page " + std::to_string(n)));
        });
    }
    writer.finish(5);

    QPDF read;
    read.processMemoryFile("out", out.data(), out.size());
    EXPECT_EQ(read.getWarnings().size(), 0u);
    std::vector<QPDFObjectHandle> pages = read.getAllPages();
    ASSERT_EQ(pages.size(), static_cast<std::size_t>(Pages));
    EXPECT_EQ(pages.back().getKey("/Contents").getStreamData()->getSize(), std::string("% page 3000").size());
    const std::map<QPDFObjGen, QPDFXRefEntry> xref = read.getXRefTable();
    int streams = 0;
    for (const auto& [og, entry] : xref) {
        QPDFObjectHandle object = read.getObjectByObjGen(og);
        if (object.isStream() && object.getDict().getKey("/Type").isNameAndEquals("/ObjStm")) {
            ++streams;
            EXPECT_LE(object.getDict().getKey("/N").getIntValue(), 200);
        }
    }
    EXPECT_GE(streams, Pages / 200);
    const QPDFXRefEntry firstPage = xref.at(pages.front().getObjGen());
    ASSERT_EQ(firstPage.getType(), 2);
    const qpdf_offset_t firstStream = xref.at(QPDFObjGen(firstPage.getObjStreamNumber(), 0)).getOffset();
    const qpdf_offset_t lastContent = xref.at(pages.back().getKey("/Contents").getObjGen()).getOffset();
    EXPECT_LT(firstStream, lastContent);
}

}  // namespace
}  // namespace pdfengine::test
