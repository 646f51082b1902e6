// Sources that name their own values over and over: a layer list inside
// itself, a chain of lists each naming the next twice, one list named a
// thousand times, field trees that loop or run a hundred levels deep,
// filter parameters that name a stream, an action chain of 300 /Next.
// Every way a page is copied (as the tools copy it, built into a cell page
// by page and at close) finishes with a file qpdf finds clean; each group is
// carried once, nothing of the source is cut, and the output holds about as
// many values as the source, never as many as the paths through it.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>

#include "pdffixtures.h"
#include "placedpages.h"
#include "pdfengine/pagecopy/content/lackingnames.h"
#include "support/annotatedpdf.h"
#include "support/memorypdf.h"

using namespace pdfengine::test;

namespace {

// A one-page source with three groups (objects 5, 6, 7; the page shows a
// square in group 5), whose default configuration is `config`, whose page
// lists `annots`, whose catalog holds `catalogExtra` and whose content
// stream's dictionary holds `contentExtra` (the data in hex then). Objects
// from number 8 are `extra`.
struct HostileSource {
    std::string config = "<< >>";
    std::vector<std::string> extra;
    std::string annots = "[]";
    std::string catalogExtra;
    std::string contentExtra;
};

// A source whose configuration is hostile.
HostileSource layers(std::string config, std::vector<std::string> extra)
{
    HostileSource s;
    s.config = std::move(config);
    s.extra = std::move(extra);
    return s;
}

// A source whose page or form is hostile.
HostileSource annotated(std::vector<std::string> extra, std::string annots, std::string catalogExtra = {},
                        std::string contentExtra = {})
{
    HostileSource s;
    s.extra = std::move(extra);
    s.annots = std::move(annots);
    s.catalogExtra = std::move(catalogExtra);
    s.contentExtra = std::move(contentExtra);
    return s;
}

std::string hexOf(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (unsigned char c : bytes) {
        hex += digits[c >> 4];
        hex += digits[c & 15];
    }
    return hex + ">";
}

std::string streamObject(const std::string& dictExtra, const std::string& data)
{
    return "<< /Length " + std::to_string(data.size()) + " " + dictExtra + " >>\nstream\n" + data + "\nendstream";
}

std::string sourcePdf(const HostileSource& s)
{
    const std::string content = "/OC /L1 BDC 0 0 50 50 re f EMC";
    std::vector<std::string> objects{
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [5 0 R 6 0 R 7 0 R] /D " + s.config + " >> " +
            s.catalogExtra + " >>",
        "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Resources << /Properties << /L1 5 0 R "
        ">> >> /Annots " + s.annots + " >>",
        s.contentExtra.empty() ? streamObject("", content)
                               : streamObject("/Filter /ASCIIHexDecode " + s.contentExtra, hexOf(content)),
        "<< /Type /OCG /Name (One) >>",
        "<< /Type /OCG /Name (Two) >>",
        "<< /Type /OCG /Name (Three) >>",
    };
    objects.insert(objects.end(), s.extra.begin(), s.extra.end());
    return makeRawPdf(objects);
}

// The items of the arrays and dictionaries written in every object of `q`:
// what its writer wrote, however its objects name each other.
long long valuesIn(QPDFObjectHandle value)
{
    if (value.isStream())
        value = value.getDict();
    long long count = 0;
    if (value.isArray()) {
        for (QPDFObjectHandle& item : value.getArrayAsVector())
            count += 1 + (item.isIndirect() ? 0 : valuesIn(item));
    } else if (value.isDictionary()) {
        for (auto& [key, item] : value.getDictAsMap())
            count += 1 + (item.isIndirect() ? 0 : valuesIn(item));
    }
    return count;
}

long long valuesIn(QPDF& q)
{
    long long count = 0;
    for (QPDFObjectHandle& object : q.getAllObjects())
        count += valuesIn(object);
    return count;
}

// Whether a list of the layer configuration names itself, directly or
// through other lists (a reader walking it would not end).
bool loops(QPDFObjectHandle value, std::set<QPDFObjGen>& open, std::set<QPDFObjGen>& done)
{
    if (value.isIndirect()) {
        if (open.count(value.getObjGen()))
            return true;
        if (!done.insert(value.getObjGen()).second)
            return false;
        open.insert(value.getObjGen());
    }
    bool found = false;
    if (value.isArray())
        for (QPDFObjectHandle& item : value.getArrayAsVector())
            found = found || loops(item, open, done);
    else if (value.isDictionary() && !value.getKey("/Type").isNameAndEquals("/OCG"))
        for (auto& [key, item] : value.getDictAsMap())
            found = found || loops(item, open, done);
    if (value.isIndirect())
        open.erase(value.getObjGen());
    return found;
}

// "[One [Two]]" for a list of the configuration; each list of its own once
// ("*" where it comes again).
std::string names(QPDFObjectHandle value, std::set<QPDFObjGen>& seen)
{
    if (value.isIndirect() && value.isArray() && !seen.insert(value.getObjGen()).second)
        return "*";
    if (value.isArray()) {
        std::string text;
        for (QPDFObjectHandle& item : value.getArrayAsVector())
            text += (text.empty() ? "" : " ") + names(item, seen);
        return "[" + text + "]";
    }
    if (value.isDictionary() && value.getKey("/Type").isNameAndEquals("/OCG"))
        return value.getKey("/Name").getUTF8Value();
    if (value.isDictionary())
        return "<<>>";
    return value.unparse();
}

// A chain of `levels` lists from object `first` on, each naming the next
// twice; the last lists `last`.
std::vector<std::string> doublingChain(int first, int levels, const std::string& last)
{
    std::vector<std::string> chain;
    for (int i = 0; i + 1 < levels; ++i)
        chain.push_back("[" + std::to_string(first + i + 1) + " 0 R " + std::to_string(first + i + 1) + " 0 R]");
    chain.push_back(last);
    return chain;
}

// A chain of `length` dictionaries from object `first` on, each naming the
// next under /Chain: longer than libqpdf's recursive copy has stack for.
// Debian 12's libqpdf copies a chain of 50 000 dictionaries into another
// document on the default 8 MiB stack and overflows it at 55 000; 64 000 is
// past that with room for other builds' frame sizes. Every object of the
// chain is several allocations under the sanitizers, so a longer chain only
// costs time.
constexpr int LongChain = 64'000;
std::vector<std::string> referenceChain(int first, int length)
{
    std::vector<std::string> chain;
    for (int i = 0; i < length; ++i)
        chain.push_back(i + 1 < length ? "<< /Chain " + std::to_string(first + i + 1) + " 0 R >>" : "<< /End true >>");
    return chain;
}

// The dictionaries that `key` leads through from `value` on, each once.
int chainLength(QPDFObjectHandle value, const std::string& key)
{
    int length = 0;
    std::set<QPDFObjGen> seen;
    for (; value.isDictionary() && seen.insert(value.getObjGen()).second; value = value.getKey(key))
        ++length;
    return length;
}

struct Path {
    const char* name;
    Writing writing;
    std::vector<OutputPage> pages;
};

const std::vector<Path>& copyPaths()
{
    static const std::vector<Path> paths{
        {"as the tools copy it", Writing::PageByPage, {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}}},
        // Twice on one sheet, turned: its annotations' appearances are
        // copied with a new /Matrix.
        {"built twice into cells, turned, page by page", Writing::PageByPage,
         {{400, 200,
           {{0, 1, 0, 0, "boxsize {200 200} fitmethod meet orientate west"},
            {0, 1, 200, 0, "boxsize {200 200} fitmethod meet orientate west"}}}}},
        {"built twice into cells, turned, written at close", Writing::AtClose,
         {{400, 200,
           {{0, 1, 0, 0, "boxsize {200 200} fitmethod meet orientate west"},
            {0, 1, 200, 0, "boxsize {200 200} fitmethod meet orientate west"}}}}},
    };
    return paths;
}

// The annotations of the output's first page.
std::vector<QPDFObjectHandle> annotationsOf(QPDF& q)
{
    QPDFObjectHandle annots = QPDFObjectHandle(q.getAllPages().at(0)).getKey("/Annots");
    return annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
}

}  // namespace

TEST(HostileSources, EveryCopyFinishesLinearWithEachGroupOnce)
{
    const std::string twoGroups = "[5 0 R 6 0 R]";
    std::string sharedTimesThousand;
    for (int i = 0; i < 1000; ++i)
        sharedTimesThousand += " 8 0 R";
    std::string nestedNext = "null";
    for (int i = 299; i >= 0; --i)
        nestedNext = "<< /S /URI /URI (https://example.com/" + std::to_string(i) + ") /Next " + nestedNext + " >>";
    std::vector<std::string> deepFields;  // objects 8 (the top field) to 107, then the widget
    for (int i = 0; i < 100; ++i)
        deepFields.push_back("<< /T (f" + std::to_string(i) + ")" +
                             (i == 0 ? " /FT /Tx /V (top value)" : " /Parent " + std::to_string(7 + i) + " 0 R") +
                             " /Kids [" + std::to_string(9 + i) + " 0 R] >>");
    deepFields.push_back("<< /Type /Annot /Subtype /Widget /Rect [10 10 40 20] /T (w) /Parent 107 0 R >>");

    struct Case {
        const char* name;
        HostileSource source;
        std::string order;  // the output's /Order as names() reads it
        std::function<void(QPDF&, const std::string& path)> expect;
        // The page's line: content in a filter whose parameters libqpdf
        // refuses cannot be read for the names it draws with.
        const char* line = "";
    };
    const Case cases[] = {
        {"an /Order naming itself twice", layers("<< /Order 8 0 R >>", {"[5 0 R 8 0 R 8 0 R 6 0 R]"}), "[One Two]",
         nullptr},
        {"an /OFF naming itself twice", layers("<< /OFF 8 0 R >>", {"[6 0 R 8 0 R 8 0 R]"}), {}, nullptr},
        {"an /ON naming itself twice", layers("<< /BaseState /OFF /ON 8 0 R >>", {"[5 0 R 8 0 R 8 0 R]"}), {}, nullptr},
        {"/RBGroups naming themselves twice", layers("<< /RBGroups 8 0 R >>", {"[[5 0 R 6 0 R] 8 0 R 8 0 R]"}), {},
         nullptr},
        {"/Locked naming itself twice", layers("<< /Locked 8 0 R >>", {"[7 0 R 8 0 R 8 0 R]"}), {}, nullptr},
        {"/AS naming itself twice",
         layers("<< /AS 8 0 R >>", {"[<< /Event /View /Category [/View] /OCGs 8 0 R >> 8 0 R 8 0 R]"}), {}, nullptr},
        {"every list a 30-level doubling chain",
         layers("<< /Order 8 0 R /OFF 8 0 R /RBGroups 8 0 R /Locked 8 0 R /AS 8 0 R >>",
                doublingChain(8, 30, "[5 0 R 6 0 R 7 0 R]")),
         {}, nullptr},
        {"one list shared a thousand times",
         layers("<< /Order [" + sharedTimesThousand + "] /RBGroups [" + sharedTimesThousand + "] >>", {twoGroups}),
         {}, nullptr},
        {"a loop of /Parent and /Kids above a widget",
         annotated(
          {"<< /T (a) /FT /Tx /V (looped) /Kids [9 0 R] /Parent 9 0 R >>",
           "<< /T (b) /Kids [8 0 R 10 0 R] /Parent 8 0 R >>",
           "<< /Type /Annot /Subtype /Widget /Rect [10 10 40 20] /Parent 9 0 R /AP << /N 11 0 R >> >>",
           streamObject("/Type /XObject /Subtype /Form /BBox [0 0 30 10]", "0 0 30 10 re f")},
          "[10 0 R]", "/AcroForm << /Fields [8 0 R] >>"),
         "",
         [](QPDF& q, const std::string&) {
             std::vector<QPDFObjectHandle> annots = annotationsOf(q);
             ASSERT_FALSE(annots.empty());
             for (QPDFObjectHandle& annot : annots)
                 EXPECT_EQ(QPDFFormFieldObjectHelper(annot).getValueAsString(), "looped");
         }},
        {"filter parameters naming a stream",
         annotated(
          {"<< /Type /Annot /Subtype /Square /Rect [10 10 40 20] /AP << /N 9 0 R >> >>",
           streamObject("/Type /XObject /Subtype /Form /BBox [0 0 30 10] /Filter /ASCIIHexDecode "
                        "/DecodeParms << /JBIG2Globals 10 0 R >>",
                        hexOf("0 0 30 10 re f")),
           streamObject("", "globals")},
          "[8 0 R]", "", "/DecodeParms << /JBIG2Globals 10 0 R >>"),
         "",
         [](QPDF& q, const std::string&) {
             std::vector<QPDFObjectHandle> annots = annotationsOf(q);
             ASSERT_FALSE(annots.empty());
             for (QPDFObjectHandle& annot : annots) {
                 QPDFObjectHandle appearance = annot.getKey("/AP").getKey("/N");
                 ASSERT_TRUE(appearance.isStream());
                 EXPECT_TRUE(appearance.getDict().getKey("/DecodeParms").getKey("/JBIG2Globals").isStream());
                 EXPECT_EQ(appearance.getRawStreamData()->getSize(), hexOf("0 0 30 10 re f").size());
             }
         },
         pdfengine::UnreadableNamesLine},
        // The form made of the page's content keeps of the stream's
        // dictionary its filters and their parameters only.
        {"a content stream's own key naming a chain of references",
         annotated(referenceChain(8, LongChain), "[]", "", "/Chain 8 0 R"), "",
         [](QPDF& q, const std::string&) {
             for (QPDFObjectHandle& object : q.getAllObjects())
                 EXPECT_FALSE(object.isDictionary() && object.hasKey("/Chain")) << object.unparse();
         }},
        {"a link with 300 nested /Next",
         annotated({"<< /Type /Annot /Subtype /Link /Rect [10 10 40 20] /A " + nestedNext + " >>"}, "[8 0 R]"),
         "",
         [](QPDF& q, const std::string&) {
             for (QPDFObjectHandle& annot : annotationsOf(q)) {
                 int actions = 0;
                 for (QPDFObjectHandle a = annot.getKey("/A"); a.isDictionary(); a = a.getKey("/Next"))
                     ++actions;
                 EXPECT_EQ(actions, 300);
             }
         }},
        {"a widget a hundred field levels below its top",
         annotated(deepFields, "[108 0 R]", "/AcroForm << /Fields [8 0 R] >>"),
         "",
         [](QPDF& q, const std::string&) {
             std::string name;
             for (int i = 0; i < 100; ++i)
                 name += "f" + std::to_string(i) + ".";
             std::vector<QPDFObjectHandle> annots = annotationsOf(q);
             ASSERT_FALSE(annots.empty());
             for (QPDFObjectHandle& annot : annots) {
                 QPDFFormFieldObjectHelper field(annot);
                 // A page placed twice gives its fields a second copy,
                 // renamed at the top.
                 const std::string full = field.getFullyQualifiedName();
                 EXPECT_EQ(full.substr(full.find('.')), name.substr(2) + "w");
                 EXPECT_EQ(field.getValueAsString(), "top value");
                 EXPECT_EQ(field.getFieldType(), "/Tx");
             }
         }},
    };
    for (const Case& c : cases) {
        const std::string source = sourcePdf(c.source);
        QPDF read;
        read.processMemoryFile("source", source.data(), source.size());
        const long long sourceValues = valuesIn(read);
        for (const Path& path : copyPaths()) {
            SCOPED_TRACE(std::string(c.name) + ", " + path.name);
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> warnings;
            writePlacedPages(out, {source}, path.pages, path.writing, &warnings);
            for (const std::string& warning : warnings)
                EXPECT_EQ(warning, c.line);
            EXPECT_EQ(tamvero::test::qpdfCheckProblems(out, passwordOf(path.writing)), "");
            QPDF q;
            tamvero::test::processInMemory(q, plainCopy(out, path.writing));
            // Each group carried once, declared once.
            int groups = 0;
            for (QPDFObjectHandle& object : q.getAllObjects())
                groups += object.isDictionary() && object.getKey("/Type").isNameAndEquals("/OCG") ? 1 : 0;
            EXPECT_EQ(groups, 3);
            QPDFObjectHandle properties = q.getRoot().getKey("/OCProperties");
            EXPECT_EQ(properties.getKey("/OCGs").getArrayNItems(), 3);
            // The configuration ends, and is written about as large as it is
            // read: a placed page adds a few dozen values.
            std::set<QPDFObjGen> open, done;
            EXPECT_FALSE(loops(properties.getKey("/D"), open, done));
            EXPECT_LE(valuesIn(q), 3 * sourceValues + 200) << "read " << sourceValues;
            if (!c.order.empty()) {
                std::set<QPDFObjGen> seen;
                EXPECT_EQ(names(properties.getKey("/D").getKey("/Order"), seen), c.order);
            }
            if (c.expect)
                c.expect(q, out);
        }
    }
}

// Chains of LongChain objects, each naming the next: a link's actions (each
// naming the next under /Next) and the parameters of the filter of the
// page's content stream. libqpdf's own copy recurses along such a chain and
// overflows the stack. Every way of writing keeps the whole chain.
TEST(HostileSources, AChainOfReferencesLongerThanAStackIsCopiedWhole)
{
    std::vector<std::string> actions;
    for (int i = 0; i < LongChain; ++i)
        actions.push_back("<< /S /URI /URI (https://example.com/" + std::to_string(i) + ")" +
                          (i + 1 < LongChain ? " /Next " + std::to_string(7 + i) + " 0 R" : std::string()) + " >>");
    const std::string drawing = "0 0 50 50 re f";
    struct Case {
        const char* name;
        std::string page;                       // object 3
        std::string contents;                   // object 4
        std::vector<std::string> extra;         // from object 5 on
        std::function<QPDFObjectHandle(QPDF&)> chainStart;  // in the output
        const char* link;
        // The page's line: content in a filter whose parameters libqpdf
        // refuses cannot be read for the names it draws with.
        const char* line = "";
    };
    const Case cases[] = {
        {"a link's actions",
         "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R /Annots [5 0 R] >>",
         streamObject("", drawing),
         [&actions] {
             std::vector<std::string> objects{"<< /Type /Annot /Subtype /Link /Rect [10 10 40 20] /A 6 0 R >>"};
             objects.insert(objects.end(), actions.begin(), actions.end());
             return objects;
         }(),
         [](QPDF& q) {
             std::vector<QPDFObjectHandle> annots = annotationsOf(q);
             return annots.size() == 1 ? annots[0].getKey("/A") : QPDFObjectHandle::newNull();
         },
         "/Next"},
        {"the content's filter parameters", "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 100 100] /Contents 4 0 R >>",
         streamObject("/Filter /ASCIIHexDecode /DecodeParms << /Chain 5 0 R >>", hexOf(drawing)),
         referenceChain(5, LongChain),
         [](QPDF& q) {
             for (QPDFObjectHandle& object : q.getAllObjects())
                 if (object.isStream() && object.getDict().getKey("/DecodeParms").isDictionary())
                     return object.getDict().getKey("/DecodeParms").getKey("/Chain");
             return QPDFObjectHandle::newNull();
         },
         "/Chain", pdfengine::UnreadableNamesLine},
    };
    for (const Case& c : cases) {
        std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                                         c.page, c.contents};
        objects.insert(objects.end(), c.extra.begin(), c.extra.end());
        const std::string source = makeRawPdf(objects);
        for (Writing writing : {Writing::PageByPage, Writing::AtClose}) {
            SCOPED_TRACE(std::string(c.name) + ", " + writingName(writing));
            TempDir dir;
            const std::string out = dir.file("out.pdf");
            std::vector<std::string> warnings;
            writePlacedPages(out, {source}, {{0, 0, {{0, 1, 0, 0, "adjustpage"}}}}, writing, &warnings);
            EXPECT_EQ(warnings, std::vector<std::string>{c.line});
            QPDF q;
            tamvero::test::processInMemory(q, plainCopy(out, writing));
            EXPECT_EQ(chainLength(c.chainStart(q), c.link), LongChain);
        }
    }
}
