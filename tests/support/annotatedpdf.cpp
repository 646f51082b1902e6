/*
 * Builds PDF test fixtures in memory with qpdf, reads annotations back out of written files, and
 * compares how outside renderers draw pages. annotatedPdf writes a two-page form whose annotations
 * follow the fixtureAnnotations table. readAnnotations turns any file into SeenDocument, SeenPage
 * and SeenAnnotation values; annotationKinds and misplacedAnnotations then check those against
 * fixtureKinds and against the table's rectangles moved through the placements found in each
 * page's content. rawPdf and pageWithAnnotationsPdf assemble file bytes by hand so tests can
 * supply objects exactly as written. qpdfCheck runs qpdf's own job in this process. The render
 * helpers call pdftoppm, gs or mutool, keep drawn pages in a shared, size-bounded cache and
 * measure the share of pixels that differ.
 */
#include "support/annotatedpdf.h"

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/Pl_String.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFJob.hh>
#include <qpdf/QPDFLogger.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <cmath>
#include <compare>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>

namespace tamvero::test {

namespace {

using Box = std::array<double, 4>;

QPDFObjectHandle name(const std::string& n) { return QPDFObjectHandle::newName(n); }
QPDFObjectHandle text(const std::string& t) { return QPDFObjectHandle::newUnicodeString(t); }
// Writes the four corners as [llx lly urx ury], in the order the caller gives them.
QPDFObjectHandle box(const Box& b) { return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(b[0], b[1], b[2], b[3])); }
// Each value becomes a real with at most two decimals and no trailing zeros, so 0.5 is written as
// 0.5 and 2 as 2.
QPDFObjectHandle numbers(std::initializer_list<double> values)
{
    auto array = QPDFObjectHandle::newArray();
    for (double v : values)
        array.appendItem(QPDFObjectHandle::newReal(v, 2, true));
    return array;
}

// A form XObject of the given size drawing `content`.
QPDFObjectHandle appearance(QPDF& q, double width, double height, const std::string& content,
                            QPDFObjectHandle resources = QPDFObjectHandle::newNull())
{
    // The stream holds `content` as given. Its /BBox starts at the origin, so drawing happens in
    // units local to the annotation, and the form is placed onto /Rect by the viewer.
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&q, content);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", name("/XObject"));
    dict.replaceKey("/Subtype", name("/Form"));
    dict.replaceKey("/BBox", box({0, 0, width, height}));
    // The null default adds no /Resources key. Callers whose content uses /Helv or /GS0 must pass
    // a dictionary that defines them.
    if (resources.isDictionary())
        dict.replaceKey("/Resources", resources);
    return stream;
}

// A linear search of the table. An id that is not in the table throws, so a misspelt id in a
// builder fails at once instead of producing a PDF without that annotation.
const FixtureAnnotation& fixture(const std::string& id)
{
    for (const FixtureAnnotation& a : fixtureAnnotations())
        if (a.id == id)
            return a;
    throw std::logic_error("no fixture annotation " + id);
}

QPDFObjectHandle annotation(QPDF& q, const std::string& id)
{
    const FixtureAnnotation& f = fixture(id);
    // The annotation is made indirect so that /Annots, /Popup, /Parent and /Kids can all refer to
    // the same object.
    QPDFObjectHandle a = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    a.replaceKey("/Type", name("/Annot"));
    a.replaceKey("/Subtype", name("/" + f.subtype));
    a.replaceKey("/Rect", box(f.rect));
    // Flag value 4 sets the print bit, so renderers that draw only printable annotations still
    // show it.
    a.replaceKey("/F", QPDFObjectHandle::newInteger(4));  // print
    // /NM carries the fixture id, so a reader can tell annotations of the same subtype apart.
    a.replaceKey("/NM", text(id));
    return a;
}

// Both assume an ordered box (lower-left corner first), as every rectangle in the table is.
double width(const Box& b) { return b[2] - b[0]; }
double height(const Box& b) { return b[3] - b[1]; }

}  // namespace

// Each row gives the id, the page index, the subtype, /Rect, the field name, the value and the
// target page. The target is -1 for rows that lead to no page. The two "shared" rows are the
// widgets of one field, placed on both pages. The static vector is built once, and every caller
// gets a reference to it.
const std::vector<FixtureAnnotation>& fixtureAnnotations()
{
    static const std::vector<FixtureAnnotation> all = {
        {"uri", 0, "Link", {72, 700, 252, 720}, "", "", -1},
        {"next", 0, "Link", {72, 660, 252, 680}, "", "", 1},
        {"name", 0, "Widget", {300, 700, 540, 724}, "name", "Ada Lovelace", -1},
        {"agree", 0, "Widget", {300, 660, 320, 680}, "agree", "/Yes", -1},
        {"colour", 0, "Widget", {300, 560, 420, 640}, "colour", "Green", -1},
        {"stamp", 0, "Stamp", {72, 540, 252, 600}, "", "", -1},
        {"stamp-note", 0, "Popup", {620, 500, 800, 600}, "", "", -1},
        {"marker", 0, "Highlight", {72, 440, 252, 460}, "", "", -1},
        {"shared-1", 0, "Widget", {300, 500, 540, 524}, "shared", "Both pages", -1},
        {"back", 1, "Link", {72, 700, 252, 720}, "", "", 0},
        {"shared-2", 1, "Widget", {300, 700, 540, 724}, "shared", "Both pages", -1},
        {"named", 1, "Link", {72, 660, 252, 680}, "", "", 0},
    };
    return all;
}

// Returns copies of the rows for one page, in table order. A page with no rows gives an empty
// vector.
std::vector<FixtureAnnotation> fixtureAnnotationsOf(int page)
{
    std::vector<FixtureAnnotation> result;
    for (const FixtureAnnotation& a : fixtureAnnotations())
        if (a.page == page)
            result.push_back(a);
    return result;
}

// Returns the bytes of a two-page form. One font dictionary, with the resource key /Helv, is
// shared by both pages, every appearance stream and /DR, whatever options.font names.
std::string annotatedPdf(const AnnotatedPdfOptions& options)
{
    QPDF q;
    q.emptyPDF();
    // options.font is spliced in unquoted, so it must be a complete PDF name including its leading
    // slash.
    QPDFObjectHandle helvetica = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Font /Subtype /Type1 /BaseFont " + options.font + " /Encoding /WinAnsiEncoding >>"));
    auto fonts = QPDFObjectHandle::newDictionary();
    fonts.replaceKey("/Helv", helvetica);
    auto fontResources = QPDFObjectHandle::newDictionary();
    fontResources.replaceKey("/Font", fonts);

    QPDFObjectHandle pageTree = q.getRoot().getKey("/Pages");
    std::vector<QPDFObjectHandle> pages;
    // The page count is fixed at two because the table's page indexes are 0 and 1, and
    // destination() indexes `pages` directly.
    for (int p = 0; p < 2; ++p) {
        QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", name("/Page"));
        page.replaceKey("/Parent", pageTree);
        page.replaceKey("/MediaBox", box({0, 0, options.width, options.height}));
        if (options.cropBox)
            page.replaceKey("/CropBox", box(*options.cropBox));
        if (options.rotate)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(options.rotate));
        page.replaceKey("/Resources", fontResources);
        // A grey bar and a page title give the renderers something to draw besides the
        // annotations.
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                         &q, "0.8 g 40 40 532 20 re f BT /Helv 18 Tf 0 g 72 750 Td (Page " +
                                                 std::to_string(p + 1) + " of the form) Tj ET\n"));
        pages.push_back(page);
    }
    // The pages are linked into the tree by hand rather than with addPage, so /Count must be kept
    // equal to the number of kids.
    pageTree.replaceKey("/Kids", QPDFObjectHandle::newArray(pages));
    pageTree.replaceKey("/Count", QPDFObjectHandle::newInteger(2));

    // Builds an explicit destination: the indirect page object first, then the view name, then its
    // numbers. `page` must be 0 or 1.
    auto destination = [&](int page, const std::string& view, std::initializer_list<double> args) {
        auto d = QPDFObjectHandle::newArray();
        d.appendItem(pages[static_cast<std::size_t>(page)]);
        d.appendItem(name(view));
        for (double v : args)
            d.appendItem(QPDFObjectHandle::newReal(v, 2, true));
        return d;
    };
    // /Border [0 0 2] gives a 2-point border, and /C sets its RGB colour.
    auto border = [&](QPDFObjectHandle a, std::initializer_list<double> colour) {
        a.replaceKey("/Border", numbers({0, 0, 2}));
        a.replaceKey("/C", numbers(colour));
    };

    QPDFObjectHandle uri = annotation(q, "uri");
    border(uri, {0, 0, 1});
    // A URI action is read back into SeenAnnotation::uri. The link has no page target, so its row
    // holds -1.
    uri.replaceKey("/A", QPDFObjectHandle::parse("<< /S /URI /URI (https://example.com/uri) >>"));
    QPDFObjectHandle next = annotation(q, "next");
    border(next, {1, 0, 0});
    // An explicit /Dest to page index 1, matching target 1 in the table row. With /XYZ, a zoom of
    // 0 leaves the viewer's zoom unchanged.
    next.replaceKey("/Dest", destination(1, "/XYZ", {72, 720, 0}));

    // Gives the widget a normal appearance sized to its /Rect. An empty fieldType leaves out /FT,
    // /T and /DA, for kids that inherit them from a parent field.
    auto widget = [&](const std::string& id, const std::string& fieldType, const std::string& content) {
        QPDFObjectHandle w = annotation(q, id);
        const Box& r = fixture(id).rect;
        w.replaceKey("/AP", QPDFObjectHandle::newDictionary());
        w.getKey("/AP").replaceKey("/N", appearance(q, width(r), height(r), content, fontResources));
        if (!fieldType.empty()) {
            w.replaceKey("/FT", name(fieldType));
            w.replaceKey("/T", text(fixture(id).field));
            w.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 12 Tf 0 g"));
        }
        return w;
    };
    // The appearance always draws the table's text, but /V comes from options.nameValue, so a test
    // can make the stored value and the drawn text disagree.
    QPDFObjectHandle nameField = widget("name", "/Tx", "/Tx BMC q BT /Helv 12 Tf 0 g 2 7 Td (Ada Lovelace) Tj ET Q EMC");
    nameField.replaceKey("/V", text(options.nameValue));

    // Built by hand rather than with widget() because a check box's /N holds a dictionary of
    // states instead of one stream. /AS picks the /Yes state, which agrees with /V.
    QPDFObjectHandle agree = annotation(q, "agree");
    agree.replaceKey("/FT", name("/Btn"));
    agree.replaceKey("/T", text("agree"));
    agree.replaceKey("/V", name("/Yes"));
    agree.replaceKey("/AS", name("/Yes"));
    auto states = QPDFObjectHandle::newDictionary();
    states.replaceKey("/Yes", appearance(q, 20, 20, "0 0 0.6 rg 3 3 14 14 re f 0 g 0.5 0.5 19 19 re S"));
    states.replaceKey("/Off", appearance(q, 20, 20, "0 g 0.5 0.5 19 19 re S"));
    agree.replaceKey("/AP", QPDFObjectHandle::newDictionary());
    agree.getKey("/AP").replaceKey("/N", states);
    agree.replaceKey("/MK", QPDFObjectHandle::parse("<< /CA (4) >>"));

    // A choice field whose appearance draws all three options, with the middle row shaded.
    QPDFObjectHandle colour = widget("colour", "/Ch",
                                     "/Tx BMC q 0.6 0.75 0.85 rg 1 29 118 24 re f "
                                     "BT /Helv 14 Tf 0 g 4 60 Td (Red) Tj 0 -26 Td (Green) Tj 0 -26 Td (Blue) Tj "
                                     "ET Q EMC");
    colour.replaceKey("/Opt", QPDFObjectHandle::parse("[(Red) (Green) (Blue)]"));
    colour.replaceKey("/V", text("Green"));
    // /I lists the indexes of the selected options: Green is at index 1 in /Opt, so it agrees with
    // /V.
    colour.replaceKey("/I", QPDFObjectHandle::parse("[1]"));

    QPDFObjectHandle stamp = annotation(q, "stamp");
    stamp.replaceKey("/Name", name("/Approved"));
    stamp.replaceKey("/Contents", text("Approved by QA"));
    stamp.replaceKey("/AP", QPDFObjectHandle::newDictionary());
    stamp.getKey("/AP").replaceKey("/N", appearance(q, 180, 60,
                                                     "0.8 0 0 rg 0 0 180 60 re f 1 g BT /Helv 28 Tf 30 20 Td (STAMP) "
                                                     "Tj ET",
                                                     fontResources));
    // The popup and the stamp point at each other (/Parent one way, /Popup the other), so either
    // can be found from the other.
    QPDFObjectHandle note = annotation(q, "stamp-note");
    note.replaceKey("/Parent", stamp);
    note.replaceKey("/Open", QPDFObjectHandle::newBool(false));
    stamp.replaceKey("/Popup", note);

    QPDFObjectHandle marker = annotation(q, "marker");
    marker.replaceKey("/C", numbers({1, 1, 0}));
    // The quad's corners are the marker's /Rect corners, in the order upper-left, upper-right,
    // lower-left, lower-right: (72,460), (252,460), (72,440), (252,440).
    marker.replaceKey("/QuadPoints", numbers({72, 460, 252, 460, 72, 440, 252, 440}));
    // The /Multiply blend mode in /GS0 lets text under the yellow fill show through in renderers
    // that honour it.
    auto blend = QPDFObjectHandle::parse("<< /ExtGState << /GS0 << /BM /Multiply >> >> >>");
    marker.replaceKey("/AP", QPDFObjectHandle::newDictionary());
    marker.getKey("/AP").replaceKey("/N", appearance(q, 180, 20, "/GS0 gs 1 1 0 rg 0 0 180 20 re f", blend));

    // This parent field holds /FT, /T, /V and /DA for two kid widgets, one on each page. The
    // parent is not itself an annotation and appears in no /Annots array. Both kids therefore
    // resolve to the fully qualified name "shared" and the value "Both pages".
    QPDFObjectHandle shared = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    shared.replaceKey("/FT", name("/Tx"));
    shared.replaceKey("/T", text("shared"));
    shared.replaceKey("/V", text("Both pages"));
    shared.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 12 Tf 0 g"));
    auto kids = QPDFObjectHandle::newArray();
    for (const char* id : {"shared-1", "shared-2"}) {
        QPDFObjectHandle w = widget(id, "", "/Tx BMC q BT /Helv 12 Tf 0 g 2 7 Td (Both pages) Tj ET Q EMC");
        w.replaceKey("/Parent", shared);
        kids.appendItem(w);
    }
    shared.replaceKey("/Kids", kids);

    QPDFObjectHandle back = annotation(q, "back");
    border(back, {0, 0.5, 0});
    // A GoTo action rather than /Dest. readAnnotations takes the destination from /A /D in this
    // case, and /Fit needs no numbers.
    back.replaceKey("/A", QPDFObjectHandle::newDictionary());
    back.getKey("/A").replaceKey("/S", name("/GoTo"));
    back.getKey("/A").replaceKey("/D", destination(0, "/Fit", {}));
    QPDFObjectHandle named = annotation(q, "named");
    border(named, {0.5, 0, 0.5});
    // A string destination that must be resolved through the catalog's /Names /Dests tree. The
    // tree has one leaf whose /Names array alternates key and value.
    named.replaceKey("/Dest", QPDFObjectHandle::newString("chapter1"));
    auto names = QPDFObjectHandle::newArray();
    names.appendItem(QPDFObjectHandle::newString("chapter1"));
    names.appendItem(destination(0, "/XYZ", {0, 792, 0}));
    auto tree = QPDFObjectHandle::newDictionary();
    tree.replaceKey("/Names", names);
    q.getRoot().replaceKey("/Names", QPDFObjectHandle::newDictionary());
    q.getRoot().getKey("/Names").replaceKey("/Dests", q.makeIndirectObject(tree));

    // Page 0 lists nine annotations and page 1 lists three, matching the table's rows for each
    // page. Only the kids of the shared field are listed, not the parent.
    pages[0].replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
                                        uri, next, nameField, agree, colour, stamp, note, marker, kids.getArrayItem(0)}));
    pages[1].replaceKey("/Annots",
                        QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{back, kids.getArrayItem(1), named}));
    // /P is set only after both /Annots arrays exist, so that each annotation points to the page
    // whose array holds it.
    for (QPDFObjectHandle& page : pages)
        for (QPDFObjectHandle& a : page.getKey("/Annots").getArrayAsVector())
            a.replaceKey("/P", page);

    auto form = QPDFObjectHandle::newDictionary();
    // /Fields lists only top-level fields. The two shared widgets are reached through the parent's
    // /Kids.
    form.replaceKey("/Fields", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{nameField, agree, colour, shared}));
    form.replaceKey("/DR", fontResources);
    // A font size of 0 in /DA asks for automatic sizing.
    form.replaceKey("/DA", QPDFObjectHandle::newString("/Helv 0 Tf 0 g"));
    // /NeedAppearances is written only when asked for. readAnnotations reports it as true only
    // when it is a boolean set to true.
    if (options.needAppearances)
        form.replaceKey("/NeedAppearances", QPDFObjectHandle::newBool(true));
    q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(form));

    return writtenPdf(q);
}

// No widget here has an /AP, so whatever processes this file must generate every appearance
// itself. The MediaBox is centred on the origin, so all coordinates can be negative, and /Rotate
// is written only when it is non-zero.
std::string unappearedFieldsPdf(int rotate)
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle page = q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [-421 -297.5 421 297.5] /Resources << >> >>"));
    if (rotate)
        page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(rotate));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 1 RG 2 w -400 -280 800 560 re S"));
    // Each field dictionary is also its widget annotation. The four fields are: an auto-sized text
    // field (font size 0), a centred (/Q 1) text field with a border and background, a combo box
    // (/Ff 131072 sets the combo flag), and a check box drawn with /ZaDb.
    const char* fields[] = {
        "<< /FT /Tx /T (auto) /V (Sized to its box) /DA (/Helv 0 Tf 0.8 0 0 rg) /Rect [-380 150 -20 200] >>",
        "<< /FT /Tx /T (framed) /V (Framed) /DA (/Helv 24 Tf 0 g) /Q 1 /Rect [20 150 380 200] "
        "/MK << /BC [0 0 0] /BG [1 1 0] >> /BS << /W 2 >> >>",
        "<< /FT /Ch /Ff 131072 /T (choice) /Opt [(One) (Two)] /V (Two) /DA (/Helv 20 Tf 0 0 0.8 rg) "
        "/Rect [-380 -200 -20 -150] /MK << /BC [0 0 1] >> >>",
        "<< /FT /Btn /T (tick) /V /Yes /AS /Yes /DA (/ZaDb 0 Tf 0 g) /Rect [20 -220 80 -160] "
        "/MK << /BC [0 0 0] /CA (4) >> >>",
    };
    auto annots = QPDFObjectHandle::newArray();
    for (const char* text : fields) {
        QPDFObjectHandle field = q.makeIndirectObject(QPDFObjectHandle::parse(text));
        field.replaceKey("/Type", name("/Annot"));
        field.replaceKey("/Subtype", name("/Widget"));
        field.replaceKey("/F", QPDFObjectHandle::newInteger(4));
        field.replaceKey("/P", page);
        annots.appendItem(field);
    }
    page.replaceKey("/Annots", annots);
    // addPage with `false` appends the page at the end of the document and links it into the page
    // tree, which is why the parsed page has no /Parent.
    q.addPage(page, false);
    QPDFObjectHandle form = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
    form.replaceKey("/DR", QPDFObjectHandle::parse(
                               "<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                               "/Encoding /WinAnsiEncoding >> /ZaDb << /Type /Font /Subtype /Type1 "
                               "/BaseFont /ZapfDingbats >> >> >>"));
    // /Fields holds the same four field objects as /Annots, since every field here is also its own
    // widget.
    form.replaceKey("/Fields", annots);
    q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(form));
    return writtenPdf(q);
}

// A one-page file with two direct Square annotations. The first is well formed. The second has a
// /Rect with only two items, one of them a string, so readers must cope with a rectangle they
// cannot use.
std::string damagedAnnotationPdf()
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle page = q.makeIndirectObject(
        QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 300 300] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 m 300 300 l S"));
    page.replaceKey("/Annots", QPDFObjectHandle::parse("[<< /Type /Annot /Subtype /Square /Rect [10 10 60 60] >> "
                                                       "<< /Type /Annot /Subtype /Square /Rect [10 (ten)] >>]"));
    q.addPage(page, false);
    return writtenPdf(q);
}

// Objects 1 to 4 are the catalog, the page tree, the page and its content. Numbers from 5 up to
// annotationObject(0) - 1 hold null, so the first string of `annots` is written as object
// annotationObject(0), and `extra` follows the annotations. annotationObject(0) must be at least 5
// for bodies[3] to exist.
std::string pageWithAnnotationsPdf(const std::vector<std::string>& annots, const std::vector<std::string>& extra,
                                   const std::string& catalogExtra)
{
    std::vector<std::string> bodies(annotationObject(0) - 1, "null");
    std::string listed;
    // Each listed reference uses annotationObject(i). These references point at the `annots`
    // bodies only if annotationObject numbers consecutive annotations consecutively.
    for (std::size_t i = 0; i < annots.size(); ++i)
        listed += std::to_string(annotationObject(int(i))) + " 0 R ";
    bodies[0] = "<< /Type /Catalog /Pages 2 0 R " + catalogExtra + " >>";
    bodies[1] = "<< /Type /Pages /Kids [3 0 R] /Count 1 >>";
    // The CropBox [50 50 250 250] sits inside the 300-point MediaBox, so tests can check
    // annotations against the smaller visible area. catalogExtra is spliced into the catalog
    // dictionary unchanged.
    bodies[2] = "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /CropBox [50 50 250 250] "
                "/Resources << >> /Contents 4 0 R /Annots [" + listed + "] >>";
    bodies[3] = "<< /Length 17 >>\nstream\n50 50 m 250 250 l S\nendstream";
    bodies.insert(bodies.end(), annots.begin(), annots.end());
    bodies.insert(bodies.end(), extra.begin(), extra.end());
    return rawPdf(bodies);
}

// /Length counts only `data`. The newline written before endstream is the end-of-line marker and
// is not part of the stream, so data "abc" gives /Length 3.
std::string rawStream(const std::string& dictionary, const std::string& data)
{
    return "<< " + dictionary + " /Length " + std::to_string(data.size()) + " >>\nstream\n" + data + "\nendstream";
}

// Numbers the objects from 1 in the order given and records the byte offset where each "N 0 obj"
// line starts. The xref table then gives one 20-byte line per object after the free entry 0. The
// trailer's /Root is always 1 0 R, so objects[0] must be the catalog. Two objects give "0 3" in
// the xref and /Size 3.
std::string rawPdf(const std::vector<std::string>& objects, const std::string& header)
{
    std::string pdf = header;
    std::vector<std::size_t> offsets;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (std::size_t offset : offsets) {
        char line[32];
        // %010zu pads the offset to the ten digits an xref line requires, for example 9 becomes
        // 0000000009.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R >>\nstartxref\n" +
           std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

// Maps each corner through [a b c d e f] as x' = a x + c y + e and y' = b x + d y + f, and returns
// the box that bounds the results. For example, [0 1 -1 0 0 0] turns [0 0 10 20] into [-20 0 0
// 10].
std::array<double, 4> movedRect(const std::array<double, 6>& m, const std::array<double, 4>& r)
{
    const double xs[] = {r[0], r[2]}, ys[] = {r[1], r[3]};
    // The starting values are far outside any real coordinate, so the first corner replaces all
    // four.
    Box out{1e300, 1e300, -1e300, -1e300};
    for (double x : xs)
        for (double y : ys) {
            const double px = m[0] * x + m[2] * y + m[4], py = m[1] * x + m[3] * y + m[5];
            out = {std::min(out[0], px), std::min(out[1], py), std::max(out[2], px), std::max(out[3], py)};
        }
    return out;
}

// Returns the ids of the page's fixture rows that no seen annotation matches after the row's
// rectangle is moved by `placement`. Seen annotations that match no row are not reported.
std::vector<std::string> misplacedAnnotations(const SeenPage& seen, int page, const std::array<double, 6>& placement)
{
    std::vector<SeenAnnotation> unmatched = seen.annotations;
    std::vector<std::string> missing;
    for (const FixtureAnnotation& f : fixtureAnnotationsOf(page)) {
        // Links that lead to a page are skipped, because fixtureKinds already handles whether they
        // are kept or dropped.
        if (f.subtype == "Link" && f.target >= 0)
            continue;
        const Box expected = movedRect(placement, f.rect);
        auto found = std::find_if(unmatched.begin(), unmatched.end(), [&](const SeenAnnotation& a) {
            for (std::size_t i = 0; i < 4; ++i)
                if (std::fabs(a.rect[i] - expected[i]) > 0.5)
                    return false;
            return a.subtype == f.subtype;
        });
        if (found == unmatched.end())
            missing.push_back(f.id);
        else
            unmatched.erase(found);
    }
    return missing;
}

// Decodes all of the page's content streams and joins them, through the page helper, into one
// string.
std::string pageContent(QPDFObjectHandle page)
{
    Pl_Buffer buffer("contents");
    QPDFPageObjectHelper(page).pipeContents(&buffer);
    auto data = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

// Finds, in order of their position in `content`, where source pages were drawn on this page. Each
// result is the matrix that takes a point in the source page's space to this page's space.
std::vector<std::array<double, 6>> placementsOn(QPDFObjectHandle page, const std::string& content)
{
    // The matrix `m` first, then `cm`.
    const auto composed = [](const std::array<double, 6>& m, const std::array<double, 6>& cm) {
        // Row-vector order: a point is multiplied by m and then by cm. For example, m = [1 0 0 1
        // 10 0] and cm = [2 0 0 2 0 0] give [2 0 0 2 20 0], so (0,0) goes to (10,0) and then to
        // (20,0).
        return std::array<double, 6>{m[0] * cm[0] + m[1] * cm[2], m[0] * cm[1] + m[1] * cm[3],
                                     m[2] * cm[0] + m[3] * cm[2], m[2] * cm[1] + m[3] * cm[3],
                                     m[4] * cm[0] + m[5] * cm[2] + cm[4], m[4] * cm[1] + m[5] * cm[3] + cm[5]};
    };
    // Reads six captured groups, starting at `first`, as doubles. The patterns accept only digits,
    // minus signs and dots, so numbers in exponent form never match.
    const auto numbers = [](const std::smatch& match, int first) {
        std::array<double, 6> values{};
        for (int i = 0; i < 6; ++i)
            values[static_cast<std::size_t>(i)] = std::stod(match[first + i]);
        return values;
    };
    // By where they stand in the content: pages placed as forms, and pages
    // placed with their content as stored (the placement's cm, then the
    // page's own space and the clip to its box).
    std::map<std::ptrdiff_t, std::array<double, 6>> found;
    // The first pattern matches a cm followed by a /Fm… form XObject being drawn. The form's own
    // /Matrix, which defaults to the identity, applies before the cm.
    static const std::regex placed(R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\s*/(Fm\w*) Do)");
    QPDFObjectHandle xobjects = page.getKey("/Resources").getKey("/XObject");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), placed); it != std::sregex_iterator(); ++it) {
        std::array<double, 6> m{1, 0, 0, 1, 0, 0};
        if (QPDFObjectHandle matrix = xobjects.getKey("/" + (*it)[7].str()).getDict().getKey("/Matrix");
            matrix.isArray()) {
            for (int i = 0; i < 6; ++i)
                m[static_cast<std::size_t>(i)] = matrix.getArrayItem(i).getNumericValue();
        }
        // Keying on the match position orders the results by where they appear in the content,
        // whichever pattern found them.
        found[it->position()] = composed(m, numbers(*it, 1));
    }
    static const std::regex stored(
        R"(([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\s*([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) ([-\d.]+) cm\s*[-\d.]+ [-\d.]+ [-\d.]+ [-\d.]+ re W n)");
    for (auto it = std::sregex_iterator(content.begin(), content.end(), stored); it != std::sregex_iterator(); ++it)
        found[it->position()] = composed(numbers(*it, 7), numbers(*it, 1));
    std::vector<std::array<double, 6>> placements;
    for (const auto& [at, placement] : found)
        placements.push_back(placement);
    // A page placed where it changes nothing of the output page goes with
    // its content as it stands: the output page is the page itself.
    if (placements.empty() && content.find_first_not_of(" \t\r\n") != std::string::npos)
        placements.push_back({1, 0, 0, 1, 0, 0});
    return placements;
}

// Opens the file with warnings silenced. It fills hasForm, fieldCount, needAppearances and
// resourceFonts from /AcroForm, then one SeenPage per page in document order, with its
// annotations, decoded content and placements.
SeenDocument readAnnotations(const std::string& path)
{
    QPDF q;
    q.setSuppressWarnings(true);
    q.processFile(path.c_str());
    QPDFAcroFormDocumentHelper form(q);
    SeenDocument seen;

    // Holds every object reachable from /Fields through /Kids. A widget counts as inForm only when
    // it is in this set.
    std::set<QPDFObjGen> inForm;
    QPDFObjectHandle acroForm = q.getRoot().getKey("/AcroForm");
    if (acroForm.isDictionary() && acroForm.getKey("/Fields").isArray()) {
        seen.hasForm = true;
        // Counts top-level entries only. For annotatedPdf this is 4, even though the shared field
        // has two widgets.
        seen.fieldCount = acroForm.getKey("/Fields").getArrayNItems();
        seen.needAppearances = acroForm.getKey("/NeedAppearances").isBool() &&
                               acroForm.getKey("/NeedAppearances").getBoolValue();
        std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle node, int depth) {
            // The depth limit and the insert check stop the walk on /Kids cycles and on nodes
            // listed twice.
            if (depth > 32 || !node.isDictionary() || !inForm.insert(node.getObjGen()).second)
                return;
            if (QPDFObjectHandle kids = node.getKey("/Kids"); kids.isArray())
                for (QPDFObjectHandle& kid : kids.getArrayAsVector())
                    walk(kid, depth + 1);
        };
        for (QPDFObjectHandle& field : acroForm.getKey("/Fields").getArrayAsVector())
            walk(field, 0);
        if (QPDFObjectHandle fonts = acroForm.getKey("/DR").getKey("/Font"); fonts.isDictionary())
            for (const std::string& key : fonts.getKeys())
                seen.resourceFonts.push_back(key);
    }

    std::vector<QPDFObjectHandle> pages = q.getAllPages();
    // Named destinations as libqpdf reads the document's names.
    QPDFOutlineDocumentHelper names(q);
    for (QPDFObjectHandle& page : pages) {
        SeenPage sp;
        QPDFObjectHandle annots = page.getKey("/Annots");
        // A missing or non-array /Annots gives no annotations. Non-dictionary entries are skipped.
        for (QPDFObjectHandle& annot : annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{}) {
            if (!annot.isDictionary())
                continue;
            SeenAnnotation a;
            // The subtype is stored without its slash, for example "Link", or as empty when
            // /Subtype is not a name.
            a.subtype = annot.getKey("/Subtype").isName() ? annot.getKey("/Subtype").getName().substr(1) : "";
            const QPDFObjectHandle::Rectangle r = annot.getKey("/Rect").getArrayAsRectangle();
            // Corners written in reverse order are put back in order, so rect[0] <= rect[2] and
            // rect[1] <= rect[3] always hold.
            a.rect = {std::min(r.llx, r.urx), std::min(r.lly, r.ury), std::max(r.llx, r.urx), std::max(r.lly, r.ury)};
            if (QPDFObjectHandle quads = annot.getKey("/QuadPoints"); quads.isArray())
                for (QPDFObjectHandle& v : quads.getArrayAsVector())
                    a.quadPoints.push_back(v.getNumericValue());
            QPDFObjectHandle action = annot.getKey("/A");
            if (action.isDictionary() && action.getKey("/URI").isString())
                a.uri = action.getKey("/URI").getUTF8Value();
            QPDFObjectHandle destination = annot.getKey("/Dest");
            // A GoTo action's /D replaces any /Dest on the annotation.
            if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
                destination = action.getKey("/D");
            if (destination.isName() || destination.isString())
                destination = names.resolveNamedDest(destination);
            // A named destination may resolve to a dictionary whose /D holds the array.
            if (destination.isDictionary())
                destination = destination.getKey("/D");
            if (destination.isInitialized() && !destination.isNull()) {
                QPDFObjectHandle target = destination.isArray() && destination.getArrayNItems() > 0
                                              ? destination.getArrayItem(0)
                                              : QPDFObjectHandle::newNull();
                // The link dangles unless the first item of the array is the indirect object of a
                // page in this document. The page's index then becomes a.target.
                a.targetDangles = true;
                for (std::size_t i = 0; i < pages.size(); ++i)
                    if (target.isIndirect() && target.getObjGen() == pages[i].getObjGen()) {
                        a.target = static_cast<int>(i);
                        a.targetDangles = false;
                    }
            }
            if (a.subtype == "Widget") {
                // The helper climbs /Parent links, so the fully qualified name of a shared kid is
                // its parent's /T, and /V is inherited the same way.
                QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(QPDFAnnotationObjectHelper(annot));
                a.field = field.getFullyQualifiedName();
                QPDFObjectHandle value = field.getInheritableFieldValue("/V");
                // Strings are read as UTF-8. A name keeps its slash, so a checked box reads
                // "/Yes".
                a.value = value.isString() ? value.getUTF8Value() : value.isName() ? value.getName() : "";
                a.inForm = inForm.count(annot.getObjGen()) != 0;
                a.defaultAppearance = field.getDefaultAppearance();
            }
            // For a /N that holds a dictionary of states, the helper picks the stream that /AS
            // names.
            if (QPDFObjectHandle ap = QPDFAnnotationObjectHelper(annot).getAppearanceStream("/N"); ap.isStream()) {
                a.hasAppearance = true;
                std::array<double, 6> m{1, 0, 0, 1, 0, 0};
                if (QPDFObjectHandle matrix = ap.getDict().getKey("/Matrix"); matrix.isArray())
                    for (int i = 0; i < 6; ++i)
                        m[static_cast<std::size_t>(i)] = matrix.getArrayItem(i).getNumericValue();
                const QPDFObjectHandle::Rectangle b = ap.getDict().getKey("/BBox").getArrayAsRectangle();
                // appearanceSize is the form's /BBox after its /Matrix. A [0 0 180 20] box with a
                // quarter-turn matrix gives a size of 20 by 180.
                const Box moved = movedRect(m, {b.llx, b.lly, b.urx, b.ury});
                a.appearanceSize = {moved[2] - moved[0], moved[3] - moved[1]};
            }
            if (annot.getKey("/Contents").isString())
                a.contents = annot.getKey("/Contents").getUTF8Value();
            sp.annotations.push_back(a);
        }
        sp.content = pageContent(page);
        sp.placements = placementsOn(page, sp.content);
        seen.pages.push_back(std::move(sp));
    }
    return seen;
}

// One string per annotation, sorted so that two pages compare equal whatever order their
// annotations are in. The strings look like "Link:<uri>", "Link->1", "Link->dangling",
// "Widget:field=value" or a bare subtype.
std::vector<std::string> annotationKinds(const SeenPage& page)
{
    std::vector<std::string> kinds;
    for (const SeenAnnotation& a : page.annotations) {
        if (a.subtype == "Link")
            kinds.push_back(!a.uri.empty() ? "Link:" + a.uri
                                           : a.targetDangles ? std::string("Link->dangling")
                                                             : "Link->" + std::to_string(a.target));
        else if (a.subtype == "Widget")
            kinds.push_back("Widget:" + a.field + "=" + a.value);
        else
            kinds.push_back(a.subtype);
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// The expected counterpart of annotationKinds for a fixture page. targetOf maps a source page
// index to its page in the output, or to -1 when that page is absent. Every widget's field name
// gets fieldSuffix appended.
std::vector<std::string> fixtureKinds(int page, const std::vector<int>& targetOf, const std::string& fieldSuffix)
{
    std::vector<std::string> kinds;
    for (const FixtureAnnotation& a : fixtureAnnotationsOf(page)) {
        if (a.subtype == "Link" && a.target < 0)
            kinds.push_back("Link:https://example.com/uri");
        else if (a.subtype == "Link" && targetOf.at(static_cast<std::size_t>(a.target)) >= 0)
            kinds.push_back("Link->" + std::to_string(targetOf.at(static_cast<std::size_t>(a.target))));
        else if (a.subtype == "Widget")
            kinds.push_back("Widget:" + a.field + fieldSuffix + "=" + a.value);
        else if (a.subtype != "Link")
            kinds.push_back(a.subtype);
    }
    std::sort(kinds.begin(), kinds.end());
    return kinds;
}

// A static /ID keeps the bytes the same on every run, so tests can compare files. An empty
// minimumVersion leaves the writer's own choice of version.
std::string writtenPdf(QPDF& pdf, const std::string& minimumVersion)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    if (!minimumVersion.empty())
        writer.setMinimumPDFVersion(minimumVersion);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string writtenPdfAsStored(QPDF& pdf)
{
    QPDFWriter writer(pdf);
    writer.setOutputMemory();
    writer.setStaticID(true);
    // Stream data is written exactly as stored, without decoding or recompressing it, unlike
    // writtenPdf.
    writer.setStreamDataMode(qpdf_s_preserve);
    writer.write();
    auto buffer = writer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

// `write` sends raw bytes into the Flate pipeline. finish() then flushes the compressor into the
// buffer, so `write` must not call finish itself. The result is zlib data suitable for a
// /FlateDecode stream.
std::string deflatedWriting(const std::function<void(Pipeline&)>& write)
{
    Pl_Buffer buffer("deflated");
    Pl_Flate deflate("deflate", &buffer, Pl_Flate::a_deflate);
    write(deflate);
    deflate.finish();
    auto bytes = buffer.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
}

std::string deflated(const std::string& data)
{
    return deflatedWriting([&data](Pipeline& into) {
        into.write(reinterpret_cast<const unsigned char*>(data.data()), data.size());
    });
}

namespace {

struct CheckReport {
    int status = 0;      // as the qpdf program exits: 0 clean, 2 errors, 3 warnings
    std::string output;  // what it prints, its warnings in line
};

// What `qpdf --check` tells of the file: the program's own job, run in this
// process (a test checks hundreds of outputs; starting the program for each
// costs more than the check).
CheckReport qpdfCheck(const std::string& path, const std::string& password)
{
    CheckReport report;
    // The info, warning and error channels all append to one string, so warnings appear in the
    // order the job prints them.
    auto printed = std::make_shared<Pl_String>("qpdf --check", nullptr, report.output);
    std::shared_ptr<QPDFLogger> logger = QPDFLogger::create();
    logger->setInfo(printed);
    logger->setWarn(printed);
    logger->setError(printed);
    // The argument is kept in a named string so the pointer pushed into argv stays valid until the
    // job has read it.
    const std::string passwordArgument = "--password=" + password;
    std::vector<const char*> argv{"qpdf"};
    if (!password.empty())
        argv.push_back(passwordArgument.c_str());
    // initializeFromArgv expects a null-terminated array, in the same form a program's main
    // receives.
    argv.insert(argv.end(), {"--check", path.c_str(), nullptr});
    try {
        QPDFJob job;
        job.setLogger(logger);
        job.initializeFromArgv(argv.data());
        job.run();
        report.status = job.getExitCode();
    } catch (const std::exception& e) {  // as the program says it, and exits 2
        report.output += std::string("qpdf: ") + e.what() + "\n";
        report.status = QPDFJob::EXIT_ERROR;
    }
    return report;
}

}  // namespace

// An empty string means qpdf reported nothing wrong. Warnings (status 3) count as problems as
// well. When the job fails silently, a fixed message is returned instead of empty text.
std::string qpdfCheckProblems(const std::string& path, const std::string& password)
{
    const CheckReport report = qpdfCheck(path, password);
    return report.status == 0 ? std::string() : report.output.empty() ? std::string("qpdf --check failed") : report.output;
}

// True when some content stream of `sheet` holds the same raw bytes as the first content stream of
// `sourcePage`, or the same decoded bytes. Only the source's first stream is compared, and a
// source page without content gives false.
bool contentHeldAsStored(QPDFObjectHandle sheet, QPDFObjectHandle sourcePage)
{
    // As stored, or as it decodes where the writer compressed data stored
    // without a filter (a damaged stream does not decode: "").
    const auto data = [](QPDFObjectHandle stream, bool decoded) {
        try {
            // qpdf_dl_generalized decodes the general-purpose filters and leaves lossy image
            // filters alone.
            auto bytes = decoded ? stream.getStreamData(qpdf_dl_generalized) : stream.getRawStreamData();
            return std::string(reinterpret_cast<const char*>(bytes->getBuffer()), bytes->getSize());
        } catch (const std::exception&) {
            return std::string();
        }
    };
    const std::vector<QPDFObjectHandle> source = QPDFPageObjectHelper(sourcePage).getPageContents();
    if (source.empty())
        return false;
    const std::string raw = data(source.front(), false), decoded = data(source.front(), true);
    for (QPDFObjectHandle stream : QPDFPageObjectHelper(sheet).getPageContents())
        if (data(stream, false) == raw || (!decoded.empty() && data(stream, true) == decoded))
            return true;
    return false;
}

// Returns each distinct warning from qpdf --check once, with its object and offset numbers
// replaced by N. The same problem at different places therefore collapses into one entry.
std::set<std::string> qpdfCheckWarnings(const std::string& path)
{
    const std::string output = qpdfCheck(path, "").output;
    static const std::regex numbered(R"(\b(object|offset) \d+( \d+)?)");
    std::set<std::string> warnings;
    std::size_t from = 0;
    while (from < output.size()) {
        std::size_t end = output.find('\n', from);
        if (end == std::string::npos)
            end = output.size();
        const std::string line = output.substr(from, end - from);
        from = end + 1;
        if (line.find("WARNING") == std::string::npos)
            continue;
        // "WARNING: file (offset N): what": what, told with its numbers left out.
        std::size_t told = line.find(':');
        // The text after the second colon is the warning itself. A line with fewer than two colons
        // is kept whole.
        told = told == std::string::npos ? std::string::npos : line.find(':', told + 1);
        std::string what = told == std::string::npos ? line : line.substr(told + 1);
        what.erase(0, what.find_first_not_of(' '));
        // For example, "object 7 0 has no /Length" becomes "object N has no /Length", and "offset
        // 1234" becomes "offset N".
        warnings.insert(std::regex_replace(what, numbered, "$1 N"));
    }
    return warnings;
}

namespace {

// One byte per pixel, row by row. Empty pixels stand for a page that was not drawn.
struct GreyPage {
    int width = 0, height = 0;
    std::string pixels;
};

// Reads a binary P5 PGM with one byte per sample. Any failure, wrong magic or short read gives an
// empty GreyPage.
GreyPage readPgm(const std::string& path)
{
    GreyPage image;
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int maxValue = 0;
    in >> magic >> image.width >> image.height >> maxValue;
    // Consumes the single whitespace byte that separates the header from the pixel data.
    in.get();
    if (!in || image.width <= 0 || image.height <= 0)
        return {};
    image.pixels.resize(static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height));
    in.read(image.pixels.data(), static_cast<std::streamsize>(image.pixels.size()));
    if (magic != "P5" || !in)
        image = {};
    return image;
}

// The share of the pixels of `first` and `second` whose grey levels differ
// by more than 48; 1 where either is empty or their sizes differ.
double unlikeShare(const GreyPage& first, const GreyPage& second)
{
    if (first.pixels.empty() || first.width != second.width || first.height != second.height)
        return 1;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < first.pixels.size(); ++i)
        if (std::abs(int(static_cast<unsigned char>(first.pixels[i])) - int(static_cast<unsigned char>(second.pixels[i]))) > 48)
            ++differing;
    return double(differing) / double(first.pixels.size());
}

// Every page of `pdf` (their crop boxes) in grey at 36 dpi as `reader` draws
// them, in order; an empty one where it draws nothing of a page, none
// where it opens no page.
std::vector<GreyPage> renderAll(Reader reader, const std::string& pdf, const std::filesystem::path& folder)
{
    // The page count comes from qpdf. A file qpdf cannot open gives an empty vector and is never
    // passed to a renderer.
    int count = 0;
    try {
        QPDF q;
        q.setSuppressWarnings(true);
        q.processFile(pdf.c_str());
        count = static_cast<int>(q.getAllPages().size());
    } catch (const std::exception&) {
        return {};
    }
    const std::string prefix = (folder / "p").string();
    std::map<int, std::string> drawn;  // by page number
    // Picks up the p-*.pgm files in the folder. stoi reads the leading digits and ignores padding,
    // so "p-01.pgm" becomes page 1. Calling it again only rewrites the same entries.
    const auto collect = [&] {
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("p-", 0) == 0 && entry.path().extension() == ".pgm")
                drawn[std::stoi(name.substr(2))] = entry.path().string();  // pdftoppm pads the numbers
        }
    };
    if (reader == Reader::Poppler) {
        const std::string command = "pdftoppm -r 36 -gray -cropbox '" + pdf + "' '" + prefix + "' 2>/dev/null";
        static_cast<void>(std::system(command.c_str()));
        collect();
    } else if (reader == Reader::Ghostscript) {
        const std::string command = "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r36 -dUseCropBox -sOutputFile='" +
                                    prefix + "-%d.pgm' '" + pdf + "' >/dev/null 2>&1";
        static_cast<void>(std::system(command.c_str()));
        collect();
    } else {
        // mutool stops at a page it cannot draw (and answers 1 where it
        // passed over an error in a page's content): it goes on after it.
        for (int from = 1; from <= count;) {
            static_cast<void>(std::system(("mutool draw -q -r 36 -c gray -o '" + prefix + "-%d.pgm' '" + pdf + "' " +
                                           std::to_string(from) + "-" + std::to_string(count) + " 2>/dev/null")
                                              .c_str()));
            collect();
            // Skips past the pages drawn in a row, then past the one that stopped mutool. With 5
            // pages and page 3 failing, the first run draws 1 and 2, and the next starts at 4.
            while (from <= count && drawn.count(from))
                ++from;
            ++from;  // the page it could not draw
        }
    }
    // Pages no renderer produced stay empty. Files whose numbers fall outside 1..count are still
    // deleted.
    std::vector<GreyPage> pages(static_cast<std::size_t>(count));
    for (const auto& [number, path] : drawn) {
        if (number >= 1 && number <= count)
            pages[static_cast<std::size_t>(number - 1)] = readPgm(path);
        // Each file is deleted once it has been read, because pagesDrawnUnlike draws a second
        // document into the same folder and collect would otherwise pick up the first document's
        // pages.
        std::filesystem::remove(path);
    }
    return pages;
}

// Page `page` of `pdf` (its crop box) in grey at 36 dpi as `reader` draws it;
// empty when it draws nothing.
GreyPage render(Reader reader, const std::string& pdf, int page, const std::filesystem::path& prefix)
{
    // The page number is 1-based. pdftoppm with -singlefile writes prefix.pgm, and the other two
    // renderers are told that path directly.
    const std::string number = std::to_string(page), output = prefix.string() + ".pgm";
    const std::string command =
        reader == Reader::Poppler
            ? "pdftoppm -r 36 -gray -cropbox -singlefile -f " + number + " -l " + number + " '" + pdf + "' '" +
                  prefix.string() + "' 2>/dev/null"
        : reader == Reader::Ghostscript
            ? "gs -q -dNOPAUSE -dBATCH -dSAFER -sDEVICE=pgmraw -r36 -dUseCropBox -dFirstPage=" + number +
                  " -dLastPage=" + number + " -sOutputFile='" + output + "' '" + pdf + "' >/dev/null 2>&1"
            : "mutool draw -q -r 36 -c gray -o '" + output + "' '" + pdf + "' " + number + " 2>/dev/null";
    // A non-zero exit is treated as "nothing drawn", even if the renderer left a file behind.
    if (std::system(command.c_str()) != 0)
        return {};
    return readPgm(output);
}

// The pages readers drew, by what they drew: a test compares many outputs
// with the same source page, and a reader draws the same bytes alike, so
// each (reader, file content, page) is drawn once a test program. Keyed by
// the file's bytes, not its name: tests write over their outputs. What a
// reader could not draw is drawn again when asked (it may have failed for
// want of room in /tmp).
class DrawnPages {
public:
    // Reads the whole file to build its key, so an output rewritten under the same name gets a new
    // entry. The lock covers only the lookup and the insert, so several threads can render at
    // once. When two threads draw the same key, emplace keeps the first result.
    GreyPage page(Reader reader, const std::string& pdf, int page, const std::filesystem::path& prefix)
    {
        std::ifstream in(pdf, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const Key key{reader, page, bytes.size(), std::hash<std::string>()(bytes)};
        {
            const std::lock_guard<std::mutex> lock(m_mutex);
            if (const auto found = m_drawn.find(key); found != m_drawn.end())
                return found->second;
        }
        GreyPage drawn = render(reader, pdf, page, prefix);
        // Empty results are not stored, so a page that failed to draw is drawn again on the next
        // request.
        if (drawn.pixels.empty())
            return drawn;
        const std::lock_guard<std::mutex> lock(m_mutex);
        m_held += drawn.pixels.size();
        // When the total exceeds the limit, the cache is emptied and restarted with only this
        // page.
        if (m_held > MaxHeld) {  // a bound on the memory, not a cache policy: pages are small at 36 dpi
            m_drawn.clear();
            m_held = drawn.pixels.size();
        }
        m_drawn.emplace(key, drawn);
        return drawn;
    }

private:
    struct Key {
        Reader reader;
        int page;
        std::size_t size, hash;
        // The defaulted comparison orders keys by reader, then page, then size, then hash, which
        // is the ordering std::map needs.
        auto operator<=>(const Key&) const = default;
    };
    // 64 MiB. A US Letter page at 36 dpi is 306 by 396 pixels, 121,176 bytes, so about 550 such
    // pages fit.
    static constexpr std::size_t MaxHeld = 64u << 20;
    std::mutex m_mutex;
    std::map<Key, GreyPage> m_drawn;
    std::size_t m_held = 0;
};

DrawnPages& drawnPages()
{
    // A function-local static: one cache per test program, created on first use. C++ makes that
    // first initialization thread-safe.
    static DrawnPages pages;
    return pages;
}

}  // namespace

// Pages are 1-based. If no temporary folder can be made, the result is 1, as if every pixel
// differed. The folder is deleted once both pages are drawn, but cached pages stay in memory.
double renderDifference(Reader reader, const std::string& a, int pageA, const std::string& b, int pageB)
{
    char pattern[] = "/tmp/tamvero-render-XXXXXX";
    if (!::mkdtemp(pattern))
        return 1;
    const std::filesystem::path folder(pattern);
    // The distinct prefixes "a" and "b" keep the two outputs from overwriting each other within
    // the folder.
    const GreyPage first = drawnPages().page(reader, a, pageA, folder / "a");
    const GreyPage second = drawnPages().page(reader, b, pageB, folder / "b");
    std::filesystem::remove_all(folder);
    return unlikeShare(first, second);
}

double renderDifference(const std::string& a, int pageA, const std::string& b, int pageB)
{
    // The larger of the two shares, so a page must look alike in both renderers to score low.
    return std::max(renderDifference(Reader::Poppler, a, pageA, b, pageB),
                    renderDifference(Reader::MuPdf, a, pageA, b, pageB));
}

std::vector<std::string> pagesDrawnUnlike(const std::string& a, const std::string& b, double share)
{
    return pagesDrawnUnlike(a, b, share, {Reader::Poppler, Reader::MuPdf});
}

// Renders every page of both files with each reader and returns one line for each page whose share
// of unlike pixels exceeds `share`. An empty result means every page agreed.
std::vector<std::string> pagesDrawnUnlike(const std::string& a, const std::string& b, double share,
                                          const std::vector<Reader>& readers)
{
    std::vector<std::string> unlike;
    for (const Reader reader : readers) {
        const char* name = reader == Reader::Poppler ? "poppler" : reader == Reader::MuPdf ? "mupdf" : "ghostscript";
        char pattern[] = "/tmp/tamvero-render-XXXXXX";
        // Failing to make a folder returns only this message, dropping lines already found for
        // earlier readers.
        if (!::mkdtemp(pattern))
            return {"no folder to draw in"};
        const std::filesystem::path folder(pattern);
        const std::vector<GreyPage> first = renderAll(reader, a, folder);
        const std::vector<GreyPage> second = renderAll(reader, b, folder);
        std::filesystem::remove_all(folder);
        // A file the reader cannot open, or a page-count mismatch, gives one line for that reader,
        // and its pages are not compared.
        if (first.empty() || first.size() != second.size()) {
            unlike.push_back(std::string(name) + " draws " + std::to_string(first.size()) + " and " +
                             std::to_string(second.size()) + " pages");
            continue;
        }
        for (std::size_t p = 0; p < first.size(); ++p) {
            // A page the reader cannot draw shows as nothing: as a blank page.
            GreyPage one = first[p], other = second[p];
            if (one.pixels.empty() && other.pixels.empty())
                continue;
            if (one.pixels.empty())
                one = {other.width, other.height, std::string(other.pixels.size(), '\xff')};
            if (other.pixels.empty())
                other = {one.width, one.height, std::string(one.pixels.size(), '\xff')};
            if (const double differs = unlikeShare(one, other); differs > share) {
                char line[96];
                std::snprintf(line, sizeof line, "page %zu, %s: %.3f of it unlike", p + 1, name, differs);
                unlike.emplace_back(line);
            }
        }
    }
    return unlike;
}

}  // namespace tamvero::test
