#pragma once
// A two-page PDF whose pages carry one of each kind of annotation a reader
// meets (made with libqpdf), and the reading back of the annotations of an
// output: what lands where, which fields and values, where links go. For the
// tests of page import, tool jobs and builds.
#include <array>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <qpdf/Pipeline.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

namespace tamvero::test {

// The annotations of the fixture, in page order as its /Annots list them.
// Page 1:
//   "uri"        Link to https://example.com/uri, blue border
//   "next"       Link to page 2 (/Dest, /XYZ), red border
//   "name"       text field, value "Ada Lovelace"
//   "agree"      check box, on (/Yes)
//   "colour"     list box of Red Green Blue, Green chosen and highlighted
//   "stamp"      Stamp with an appearance and a popup
//   "stamp-note" its Popup, laid in the margin beyond the page
//   "marker"     Highlight with /QuadPoints
//   "shared-1"   first widget of field "shared" (value "Both pages")
// Page 2:
//   "back"       Link to page 1 (GoTo action, /Fit)
//   "shared-2"   second widget of field "shared"
//   "named"      Link to the named destination "chapter1" (page 1)
struct FixtureAnnotation {
    std::string id;
    int page = 0;                    // 0-based
    std::string subtype;
    std::array<double, 4> rect{};    // on the source page
    std::string field;               // widgets: the field's full name
    std::string value;               // widgets: the field's value as text
    int target = -1;                 // links: the 0-based page they go to
};
const std::vector<FixtureAnnotation>& fixtureAnnotations();
// The annotations of one page of the fixture.
std::vector<FixtureAnnotation> fixtureAnnotationsOf(int page);

// The bytes of the fixture; the page size, crop box and /Rotate of both pages
// may be set.
struct AnnotatedPdfOptions {
    double width = 612, height = 792;
    std::optional<std::array<double, 4>> cropBox;
    int rotate = 0;
    std::string nameValue = "Ada Lovelace";  // the value of field "name"
    bool needAppearances = false;            // /AcroForm /NeedAppearances
    std::string font = "/Helvetica";         // the /BaseFont of /Helv, the font of the form and its fields
};
std::string annotatedPdf(const AnnotatedPdfOptions& options = {});

// A one-page PDF of 842 x 595 points whose media box lies around the origin
// ([-421 -297.5 421 297.5]), with form fields that carry values and no
// appearance streams, so that a reader draws them from their values: a text
// field sized to its box (font size 0) without /MK, one of a fixed size with
// a border and background, centred, a combo box and a ticked check box.
// `rotate` sets the
// page's /Rotate: the page as a reader shows it turned.
std::string unappearedFieldsPdf(int rotate = 0);

// A one-page PDF whose page lists a Square and, after it, one whose /Rect
// is unusable (the import leaves it out and says so).
std::string damagedAnnotationPdf();

// A one-page PDF whose page (media box 0 0 300 300, crop box 50 50 250 250)
// lists the annotations `annots`, given as object bodies: they are objects
// 10, 11, ... in order and may name each other so ("10 0 R"). `extra`
// bodies become objects 10 + annots.size(), ... (an annotation the page
// does not list, say). `catalogExtra` goes into the catalog ("/Names ...").
std::string pageWithAnnotationsPdf(const std::vector<std::string>& annots,
                                   const std::vector<std::string>& extra = {},
                                   const std::string& catalogExtra = {});
// The object number pageWithAnnotationsPdf gives its n-th body (0-based,
// annotations first, then the extra ones).
constexpr int annotationObject(int n) { return 10 + n; }

// One annotation of an output page, as read back with libqpdf.
struct SeenAnnotation {
    std::string subtype;
    std::array<double, 4> rect{};     // llx lly urx ury
    std::vector<double> quadPoints;
    std::string uri;
    int target = -1;                  // links and GoTo actions: 0-based output page; -1 none
    bool targetDangles = false;       // a destination that names no page of the output
    std::string field;                // widgets: the field's full name
    std::string value;                // widgets: the field's value as text
    bool inForm = false;              // widgets: reachable from /AcroForm /Fields
    bool hasAppearance = false;       // a normal appearance stream
    // Width and height of the normal appearance's /BBox once its /Matrix
    // applies: a reader stretches that onto /Rect.
    std::array<double, 2> appearanceSize{};
    std::string defaultAppearance;    // widgets: /DA, own or inherited
    std::string contents;             // /Contents
};
struct SeenPage {
    std::vector<SeenAnnotation> annotations;
    // Where each imported page was placed: its form's /Matrix and the page's
    // cm before "Do", or the page's own space and the placement's cm before
    // its content as stored, composed (source page space onto this page);
    // where neither shows on a page that draws, the page's own content as it
    // stands (the identity).
    std::vector<std::array<double, 6>> placements;
    std::string content;              // the page's content, decoded
};
struct SeenDocument {
    std::vector<SeenPage> pages;
    bool hasForm = false;             // /AcroForm with /Fields
    bool needAppearances = false;
    int fieldCount = 0;               // top-level fields
    std::vector<std::string> resourceFonts;  // keys of /AcroForm /DR /Font
};
SeenDocument readAnnotations(const std::string& path);
// The decoded content of a page.
std::string pageContent(QPDFObjectHandle page);
// Where each imported page was placed on `page` whose content is `content`
// (see SeenPage::placements): forms drawn, and pages drawn with their content as stored.
std::vector<std::array<double, 6>> placementsOn(QPDFObjectHandle page, const std::string& content);

// Annotations of a page by subtype; with field names for widgets
// ("Widget:name"), targets for links ("Link->1", "Link:uri"), sorted: for
// comparing what a page holds.
std::vector<std::string> annotationKinds(const SeenPage& page);
// The same for what the fixture's page `page` holds, links to pages given
// with the output pages `targetOf` maps them to (-1: the link goes).
std::vector<std::string> fixtureKinds(int page, const std::vector<int>& targetOf,
                                      const std::string& fieldSuffix = {});

// The rectangle `rect` moved by `m` (bounding box).
std::array<double, 4> movedRect(const std::array<double, 6>& m, const std::array<double, 4>& rect);
// The ids of the fixture's annotations of page `page` that `seen` does not
// hold, by subtype, where `placement` moved them (within 0.5 pt); links to
// pages, which go or stay by what else the output holds, aside.
std::vector<std::string> misplacedAnnotations(const SeenPage& seen, int page, const std::array<double, 6>& placement);

// The bytes of `pdf` as libqpdf writes it (a fixed /ID), at least PDF
// `minimumVersion` when one is given.
std::string writtenPdf(QPDF& pdf, const std::string& minimumVersion = {});
// The bytes of `pdf` with every stream as stored: no filter added or taken
// away (a fixed /ID). For fixtures whose streams' filters are the point.
std::string writtenPdfAsStored(QPDF& pdf);

// The Flate data of `data`.
std::string deflated(const std::string& data);
// The Flate data of what `write` writes into the pipeline it is given: for
// data too large to hold whole.
std::string deflatedWriting(const std::function<void(Pipeline&)>& write);

// A PDF of the given object bodies (object n is objects[n - 1], object 1 the
// catalog) after `header`, with a correct cross-reference table.
std::string rawPdf(const std::vector<std::string>& objects, const std::string& header = "%PDF-1.5\n");
// The body of a stream object of `data` (unfiltered) with the keys of
// `dictionary` ("/Type /XObject ...") and its /Length, for rawPdf.
std::string rawStream(const std::string& dictionary, const std::string& data);

// "" when `qpdf --check` finds the file clean, else what it said.
std::string qpdfCheckProblems(const std::string& path, const std::string& password = {});
// Whether the output page `sheet` draws `sourcePage` with its content as
// stored: a content stream of the sheet holds the data of the source page's
// first content stream, as stored or as it decodes (drawn as its form, the
// sheet holds none).
bool contentHeldAsStored(QPDFObjectHandle sheet, QPDFObjectHandle sourcePage);
// The warnings `qpdf --check` gives of the file, each once, with object
// numbers and offsets left out: a copy renumbers its objects, so a stream
// copied as stored warns as the source's did under another number.
std::set<std::string> qpdfCheckWarnings(const std::string& path);

// The readers a render test draws with (Ghostscript only where a test asks
// for it by name).
enum class Reader { Poppler, MuPdf, Ghostscript };
// Renders page `pageA` of `a` and `pageB` of `b` (1-based, their crop boxes)
// in grey with `reader` (pdftoppm, mutool draw) at 36 dpi and answers the
// share of pixels whose grey levels differ by more than 48; 1 when either
// page does not render or their sizes differ.
double renderDifference(Reader reader, const std::string& a, int pageA, const std::string& b, int pageB);
// The greater of both readers' differences: each must draw the pages alike.
double renderDifference(const std::string& a, int pageA, const std::string& b, int pageB);
// Every page of `a` against the same page of `b`, each document drawn once
// by each reader as renderDifference draws a page: a line for each page
// that a reader draws with more than `share` of its pixels unlike ("page 3,
// mupdf: 0.41 of it unlike; a page it cannot draw shows as a blank one), or
// for documents of unlike page counts; empty where both readers draw both
// alike.
std::vector<std::string> pagesDrawnUnlike(const std::string& a, const std::string& b, double share = 0.002);
// The same, drawn by each of `readers`.
std::vector<std::string> pagesDrawnUnlike(const std::string& a, const std::string& b, double share,
                                          const std::vector<Reader>& readers);

}  // namespace tamvero::test
