#pragma once
// Engine-internal view of a Context, for the parts of the engine that live in
// other files (images, fonts, text, links). Nothing outside src/pdfengine
// includes this header.
//
// How a loader adds a placeable object (image, imported page, template):
//   1. Build the XObject in the output document, `ctx.output()`, as an indirect
//      object (e.g. ctx.output().makeIndirectObject(QPDFObjectHandle::newStream(...))).
//      The output exists from beginDocument to close; call ctx.requireDocument()
//      first. Streams that nothing draws are not written, so a loaded but
//      unused XObject costs nothing in the file. A document written page by
//      page (ctx.doc->writer) may instead take the XObject in a QPDF of its
//      own, kept in Placeable::objects, so that it goes once closed and
//      written (see loadImage); objects of the output document are then named
//      from it through ctx.referenceIn.
//   2. Describe it with a Placeable: the XObject, its natural size in points and
//      how its own space maps onto the box [0 w] x [0 h] (an image XObject paints
//      the unit square: set unitSquare; a form whose /BBox starts at 0 0 and whose
//      /Matrix already makes it upright: leave unitSquare false). Images also give
//      their pixel size, so that the "dpi" fit option can size them.
//   3. Store it in a handle table, e.g. `int handle = ctx.images.add(std::move(p));`
//      and return the handle. closeImage is `ctx.images.remove(handle)`.
//   4. To draw, call fitObject(ctx, placeable, x, y, options): it parses the fit
//      options, requires an open page, registers the XObject in the page's
//      resources, writes "q [clip] cm /Name Do Q" and applies adjustpage.
// Handles stay valid until removed or until the document ends (close or
// discard clears the image and page tables; source documents stay open).
//
// Failures: throw Error. A call that must answer -1 instead (image and font loads
// with the matching warning parameter false) catches its Error and returns
// ctx.failSoft(error, ctx.imageWarning), which rethrows when warnings are on and
// otherwise records the error for errnum()/errmsg() and answers -1.
// Features of PDF 1.5 and above call ctx.requireVersion(5, "what") (error 2152).

#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/endpagewarning.h"
#include "pdfengine/error.h"
#include "pdfengine/output/optionlist.h"
#include "pdfengine/stop.h"

namespace pdfengine::image {
class CodedDataChecks;
}

namespace pdfengine {

// Numbered handles 0, 1, 2, ... for objects of one kind; a removed handle is
// never reused within the table's life, so a stale handle fails cleanly.
// Only the live handles take memory (a merge opens a handle per page).
template <typename T>
class HandleTable {
public:
    int add(T value)
    {
        m_items.emplace(m_next, std::move(value));
        return m_next++;
    }
    bool contains(int handle) const { return m_items.count(handle) != 0; }
    T& get(int handle, std::string_view what)
    {
        auto found = m_items.find(handle);
        if (found == m_items.end())
            throw Error(errc::BadHandle, "Invalid " + std::string(what) + " handle " + std::to_string(handle));
        return found->second;
    }
    void remove(int handle, std::string_view what)
    {
        get(handle, what);
        m_items.erase(handle);
    }
    // Removes every handle and numbers from 0 again.
    void clear()
    {
        m_items.clear();
        m_next = 0;
    }

private:
    std::map<int, T> m_items;
    int m_next = 0;
};

// Something the fit engine can draw: an XObject of the output document.
struct Placeable {
    QPDFObjectHandle xobject;  // indirect image or form XObject in the output document, or in `objects`
    // The QPDF of the object's own (an image of a document written page by
    // page), kept while the object may be placed; null: the output document.
    std::shared_ptr<QPDF> objects;
    double width = 0;          // natural size in points (upright)
    double height = 0;
    bool unitSquare = false;   // true: the XObject paints [0 1] x [0 1] (images)
    // A form whose space is in larger units than points (an imported page's
    // /UserUnit): this many points a unit, width and height being in points
    // all the same.
    double unit = 1;
    double pixelWidth = 0;     // images: size in pixels, for the "dpi" option; 0 otherwise
    double pixelHeight = 0;
};

// The fit options shared by fitImage, fitPdiPage and fitTextline.
struct FitOptions {
    std::optional<std::array<double, 2>> boxsize;
    std::array<double, 2> position{0, 0};  // percent of the box (or object) width/height
    std::string fitmethod = "nofit";       // nofit clip meet slice entire
    std::array<double, 2> scale{1, 1};
    int orientate = 0;                      // degrees counter-clockwise: 0 90 180 270
    bool adjustpage = false;
    double dpi = 0;                         // 0: the object's own resolution
};
// The schema of the fit options, for loaders that parse extra keys along with them.
std::span<const OptionSpec> fitOptionSchema();
FitOptions fitOptionsFrom(const OptionList& list);
FitOptions parseFitOptions(std::string_view text);

// Affine matrix [a b c d e f] as in PDF's cm operator.
using Matrix = std::array<double, 6>;
// Composition: apply a, then b.
Matrix composeMatrices(const Matrix& a, const Matrix& b);

struct Point {
    double x = 0, y = 0;
};

// An upright rectangle, corners ordered.
struct Rect {
    double llx = 0, lly = 0, urx = 0, ury = 0;
    double width() const { return urx - llx; }
    double height() const { return ury - lly; }
    // True when the rectangle covers no area.
    bool empty() const { return !(width() > 0 && height() > 0); }
};
// `p` mapped by `m`.
Point transformPoint(const Matrix& m, Point p);

// Where a placed object lands: the one placement computation of images,
// imported pages and text lines.
struct FitPlacement {
    Matrix matrix{1, 0, 0, 1, 0, 0};            // object space -> page
    std::optional<std::array<double, 4>> clip;  // x y width height of the fit box when it clips
    double right = 0, top = 0;                  // upper-right corner of the fit box, or of the object without one
    // "q", the clip path and the "cm" of the matrix; the caller appends its
    // drawing and the closing "Q".
    std::string openingOperators() const;
};
// Places an object whose natural upright box is [0 width] x [0 height]
// (`objectToBox` maps the object's own space onto that box) at the reference
// point (x, y) as the fit options say: orientation, scale or fit method, then
// position in the fit box or around the point. A box of zero width (a text
// line of zero-width characters) is fitted by its height.
// Throws BadOptionValue for a point, size or scale that is not finite or out
// of range, for an object with neither width nor height, and for a placement
// too large or too small to be written (a scale that would print as 0 makes
// the object vanish).
FitPlacement placeInFit(const Matrix& objectToBox, double width, double height, double x, double y,
                        const FitOptions& fit);

struct ContextImpl;
class PlainDocumentWriter;
// Draws `object` on the current page at (x, y) as the fit options say and
// answers where it went.
FitPlacement fitObject(ContextImpl& ctx, const Placeable& object, double x, double y, const FitOptions& options);
FitPlacement fitObject(ContextImpl& ctx, const Placeable& object, double x, double y, std::string_view options);
// Where `object` lands as fitObject places it, drawing nothing; the page
// takes the size "adjustpage" gives it.
FitPlacement placeObject(ContextImpl& ctx, const Placeable& object, double x, double y, const FitOptions& fit);

class PlacedPageGroups;
struct SourceDocument;  // an open source PDF (pagecopy/pdisource.h)
struct ContentSource;   // the same, as the content copy sees it (pagecopy/content/contentsource.h)
struct ContentParts;    // the streams of a page's /Contents (pagecopy/content/formstreams.h)

// The page being built between beginPage and endPage.
struct PageState {
    // The page's own objects (its dictionary, contents, forms of imported
    // pages, links) when the document is written page by page: they go with
    // the page once it is written (plainwriter.h). Null: they live in the
    // output document.
    std::unique_ptr<QPDF> objects;
    QPDFObjectHandle dict;       // the page dictionary (indirect; added to the page tree at endPage)
    QPDFObjectHandle resources;  // its /Resources dictionary (direct, inside dict)
    std::string content;         // content stream operators, written at endPage
    double width = 0;            // the MediaBox [0 0 width height]
    double height = 0;
    // XObjects/fonts already named on this page, by their QPDF (the page's
    // own or the output document) and object.
    std::map<std::pair<const QPDF*, QPDFObjGen>, std::string> resourceNames;
    std::vector<QPDFObjectHandle> fonts;  // the fonts named, as objects of the output document
    // By category: names that source pages placed on the page use but
    // their resources lack (pagecopy/content/lackingnames.h). The page names
    // nothing so there: a reader looks such a name up in the resources of
    // what draws the placed page, and would draw what the page names so.
    std::map<std::string, std::set<std::string>> keptClear;
    // Run once the page is written (or failed to be), before its own
    // objects go: caches of them keep what they need (output numbers).
    std::vector<std::function<void(PlainDocumentWriter&)>> afterWrite;
    int nextResourceNumber = 1;
    // What the page's placements changed of the document's state beyond the
    // page (where its source pages went, the layers a source declared, the
    // named destinations, form fields and links of earlier pages it took),
    // in the order changed: run last to first when the page is left out,
    // each restores what it recorded. A stop inside the placements or the
    // end of a page may so leave the page out and keep the document
    // (ContextImpl::stoppedInPage).
    std::vector<std::function<void()>> undoOnDrop;
    bool counted = false;  // endPage counted it among the document's pages
    // Where the transparency groups of the source pages placed on the page
    // go (pagecopy/content/placedgroups.h); made by the first placement.
    std::shared_ptr<PlacedPageGroups> placedGroups;
    // Source pages drawn with their content streams as stored (storedpage.h),
    // in the order placed: the page's /Contents is then its own content up
    // to the first one's `at`, its streams, what closes them and its own
    // content up to the next one's `at`, and so on, the rest of its own
    // content after what closes the last.
    struct StoredPage {
        std::shared_ptr<ContentSource> source;
        int index = 0;
        std::size_t placementStart = 0;  // in `content`: where the placement's q begins
        std::size_t placementEnd = 0;    // in `content`: the end of the placement's q, clip and cm
        std::size_t at = 0;              // in `content`: where the streams go
        std::vector<QPDFObjectHandle> streams;  // the output's copies, in order, made as the page ends
        std::shared_ptr<const ContentParts> parts;  // what they copy: the page's /Contents
        // The lines fitPdiPage gave of the page (what its content lost, the
        // names it could not read): drawn as its form after all, the page
        // gives only the lines of the form that these do not hold.
        std::vector<std::string> givenLines;
        // A name of the open page's resources that the page's content uses:
        // its category and the name, or the category alone where the page
        // took it whole; `value` is the source's entry it names, where a
        // later page of the same source naming the same value may use it
        // too (not a pattern moved by the page's placement).
        struct TakenName {
            std::string category;
            std::string name;
            QPDFObjectHandle value;
        };
        std::vector<TakenName> takenNames;
        Rect area;                  // where it shows on the open page
        bool carriesGroup = false;  // the page's /Group is the source page's
        bool sharesSheet = false;   // other source pages were placed after it, and it goes as its form
        // A page placed after it lacks a name it took (lackingnames.h): it
        // goes as its form, and its names with it.
        bool namesClash = false;
        // The placement, the page's space and box change nothing of what
        // the open page shows: where nothing is drawn after it, its
        // /Contents is the source page's.
        bool ownPage = false;
        // No font its content uses paints glyphs with a pattern (the stored
        // copy's rule, storedCopyProven).
        bool fontsPaintNoPatterns = false;
    };
    std::vector<StoredPage> storedPages;
};

struct ImportState;     // limits shared by the open sources (pdisource.h)
struct SourcePage {
    int document = -1;
    int pageNumber = 0;  // 1-based
};

// Settings for fonts and text, kept here so that they can be set before the
// font code sees them.
struct FontParameters {
    bool autosubsetting = true;
    bool usercoordinates = false;
};

// Fonts, text, graphics state and link settings of a Context (context_text.cpp);
// made on first use.
struct TextState;

// The images' state of the output document: spool file, open multipage TIFF,
// stream data provider (context_images.cpp); made by the first loadImage.
class ImageDocument;
// The interactive parts (form fields, links between pages) that imported
// pages brought into the output document (annotationimport.h).
struct InteractiveDocument;
// The optional content groups that imported pages brought (optionalcontent.h).
class OutputLayers;
// The error with which an image's data could not be read while the document
// was written (its source changed or went away), if any: qpdf's writer does
// not pass the provider's own exception through.
std::optional<Error> imageDataFailure(const ImageDocument& images);

struct ContextImpl {
    ContextImpl();
    ~ContextImpl();

    std::unique_ptr<ImportState> import;

    // --- state of the output document ---
    std::unique_ptr<QPDF> out;  // null outside beginDocument .. close
    unsigned documentSerial = 0;  // counts documents begun, to tie caches to one document
    // Counts documents begun and, where pages keep their own objects, pages
    // begun: caches of page objects (forms of imported pages) hold for one.
    unsigned pageObjectsSerial = 0;
    unsigned pageSerial = 0;  // counts pages begun
    std::optional<PageState> page;
    int compatibility = 6;      // minor version chosen with "compatibility" (3..7)
    int highestSourceMinor = 0; // highest version minor of imported sources (raises the output)
    bool imageWarning = true;
    bool fontWarning = true;
    bool pdiWarning = true;
    // A source page placed first on an output page goes out with its content
    // streams as stored in the output page's own content ("storedpagecontent").
    bool storedPageContent = false;
    FontParameters font;

    HandleTable<Placeable> images;                          // loadImage handles
    HandleTable<std::shared_ptr<SourceDocument>> sources;   // openPdi handles
    HandleTable<SourcePage> sourcePages;                    // openPdiPage handles
    std::shared_ptr<TextState> text;                        // see TextState
    std::shared_ptr<ImageDocument> imageDocument;           // see ImageDocument
    std::unique_ptr<InteractiveDocument> interactive;       // made by the first page import that needs it
    std::unique_ptr<OutputLayers> layers;                   // made by the first page import
    unsigned sourceSerial = 0;                              // counts sources opened (SourceDocument::serial)

    // Everything else of the document (settings, temp file, info) lives here.
    struct Document;
    std::unique_ptr<Document> doc;

    // --- stopping the long calls (stop.h) ---
    StopCheck stopCheck;
    // A call on the open document was stopped while it changed it: the
    // document can only be discarded (stoppedError).
    bool documentStopped = false;

    // --- last error for calls that answer -1 ---
    int lastErrnum = 0;
    std::string lastErrmsg;
    int lastSystemError = 0;
    // --- what the last image load noted of a file it loaded ---
    std::string lastImageWarning;
    // --- verdicts on images' coded data checked ahead (none: each load checks) ---
    std::shared_ptr<image::CodedDataChecks> imageChecks;
    // --- what the last fitPdiPage noted of annotations and layers it left out ---
    std::string lastPageWarning;
    // --- what the last endPage noted of the source page drawn first on it ---
    EndPageWarning endPageWarning;
    // --- the copy of imported pages' annotations (annotationimport.h) ---
    // At most this many annotations of one page come; those a page lists
    // beyond are named in its warning line. Real pages hold tens of
    // thousands (a viewer's test page has 32 768 links), more only a hostile
    // file; tests lower it to meet it.
    int maxPageAnnotations = 1 << 20;
    // --- decoded content the checks of one source read at most, and the
    // reading of its resources' use ---
    // 0: ContentReadBudget::forSource and forResourceUse (contentreadbudget.h);
    // tests set a small budget for both to meet them.
    std::uint64_t sourceContentBudget = 0;
    // A test's stand-in for a fault of the copy itself: called, when set,
    // at each step of the copy of a page's annotations; what it throws
    // fails the whole copy of that page.
    enum class AnnotationCopyStep {
        Begun,   // the page is placed for links, none of its annotations copied
        Copied,  // the copies are made, none listed on the page yet
    };
    std::function<void(AnnotationCopyStep)> annotationCopyFault;

    // --- helpers for engine code ---
    // Drops the output document with everything that refers to its objects:
    // the open page, source-page and image handles, the page writer and the
    // images' state. The document's file is left to the caller.
    void releaseOutput();
    QPDF& output();                      // throws WrongScope without a document
    // Where objects that belong to the open page alone are made: the page's
    // own QPDF, else the output document. Throws WrongScope without a page.
    QPDF& pageObjects();
    void requireDocument(std::string_view call) const;
    PageState& currentPage(std::string_view call);  // throws WrongScope without an open page
    // Throws 2152 when the compatibility is below 1.minor.
    void requireVersion(int minor, std::string_view feature) const;
    // The error of a call that its stop check stopped; with
    // `documentChanged` the open document is marked stopped.
    Error stoppedError(bool documentChanged);
    // The error of a stop inside fitPdiPage or endPage. A page of a
    // document written page by page is left out: the writer drops what it
    // numbered and wrote (PlainDocumentWriter::abandonPage), what the page
    // changed beyond itself is taken back (PageState::undoOnDrop), the
    // caches of its objects learn that none was written
    // (PageState::afterWrite), and the document goes on with the pages
    // ended before it, no page open. Where the writer cannot tell the page
    // apart, the document is marked stopped.
    Error stoppedInPage();
    // Throws stoppedError(false) when a call stopped the open document.
    void refuseStoppedDocument() const;
    // Records the error and answers -1.
    int recordError(const Error& error);
    // Rethrows when `warningsOn`, else recordError.
    int failSoft(const Error& error, bool warningsOn);
    // Names `object` in the current page's resource category ("/XObject", "/Font",
    // "/ExtGState", ...) and answers the name with its slash ("/Im3"): a
    // name free there and not kept clear (PageState::keptClear).
    // An object of the output document named among a page's own objects
    // is named through a placeholder of the page (see PageState::objects).
    // `keepAlive` keeps the object's own QPDF (Placeable::objects) until the
    // page is written.
    std::string resourceName(std::string_view category, QPDFObjectHandle object, std::string_view prefix,
                             std::shared_ptr<QPDF> keepAlive = nullptr);
    // Makes the name the current page gave `drawn` in `category` stand for
    // `replacement` instead, an object that draws the same in another way;
    // nothing when `drawn` is not named on the page.
    void replaceResource(std::string_view category, QPDFObjectHandle drawn, QPDFObjectHandle replacement);
    // `object` as the open page's own objects may refer to it: itself, or a
    // placeholder of the page standing for an object of the output document
    // or of an image's own QPDF (kept alive by `keepAlive`).
    QPDFObjectHandle pageReference(QPDFObjectHandle object, std::shared_ptr<QPDF> keepAlive = nullptr);
    // `object` as objects of `q` may refer to it (qpdf lets no object refer
    // into another QPDF): itself when it is direct or of `q`, else a
    // placeholder made in `q` that the page writer resolves.
    QPDFObjectHandle referenceIn(QPDF& q, QPDFObjectHandle object, std::shared_ptr<QPDF> keepAlive);
    // Appends operators to the current page's content; a line break is added.
    void appendContent(std::string_view operators);
};

// A number as PDF content syntax: C locale, no exponent, at most 5 decimals.
std::string pdfNumber(double value);
std::string pdfMatrix(const Matrix& m);
// Number objects written as pdfNumber writes them. Made for every page's
// boxes and matrices: qpdf's own conversion of a double goes through a
// string stream and costs more than the rest of the page dictionary.
QPDFObjectHandle pdfReal(double value);
QPDFObjectHandle pdfRectangle(double llx, double lly, double urx, double ury);

}  // namespace pdfengine
