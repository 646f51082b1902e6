#pragma once
// An open source PDF of a Context (page import and queries), with what the
// page copy keeps of it, and how it is opened and its pages listed
// (pdisource.cpp). Its pages drawn: pageforms.h, storedpage.h; its document
// information: sourceinfo.h. Private to the engine.

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/formfields.h"
#include "pdfengine/pagecopy/leftstate.h"
#include "pdfengine/pagecopy/pagecontent.h"
#include "pdfengine/pagecopy/pagegeometry.h"
#include "pdfengine/pagecopy/pagetree.h"
#include "pdfengine/pagecopy/pageresources.h"
#include "pdfengine/pagecopy/safefileinput.h"
#include "pdfengine/pagecopy/sharedcontent.h"
#include "pdfengine/pagecopy/unreadablenames.h"

namespace pdfengine {

// A set of a source's objects, at one bit an object for the usual numbers
// (generation 0, number below a bound), so that marking every object a
// split reaches costs little more than the source's own cross-reference
// table. The bits grow up to the highest number marked; other objects
// (a hostile file's huge numbers) go to an ordinary set.
class SourceObjectSet {
public:
    // True when `object` was not in the set before.
    bool insert(QPDFObjGen object);

private:
    static constexpr int MaxBitNumber = 1 << 24;  // at most 2 MiB of bits
    std::vector<bool> m_bits;
    std::set<QPDFObjGen> m_rest;
};

struct SourceDocument {
    unsigned serial = 0;  // tells the sources of a Context apart; never reused
    std::shared_ptr<InputSource> input;
    std::unique_ptr<QPDF> qpdf;
    bool infoMode = false;
    std::optional<SourcePageList> pages;  // walked on first need
    std::string openWarning;              // what opening it lost (its cross-reference stream)
    std::string pagesWarning;             // SourcePageList::warning() of the walk
    UnreadableNames unreadableNames;      // met in its objects read so far, and objects lost for memory
    // The geometry of the page last asked for, by index: a page placed is
    // asked for its size and then placed, each of which needs it.
    std::optional<std::pair<int, PageGeometry>> lastGeometry;
    std::optional<std::map<std::string, std::string>> xmp;  // read on first need
    // Form XObjects made for pages of this source in the output document
    // (ContextImpl::documentSerial), by page index and whether the form
    // carries the page's transparency group. A form made among one page's own
    // objects (ContextImpl::pageObjectsSerial) is named by its output number
    // on later pages.
    struct Form {
        Placeable placeable;
        unsigned pageObjects = 0;
        int number = 0;  // once written: its output number
        std::string contentProblem;  // what the form's content lost (pagecontent.h)
    };
    unsigned formsForDocument = 0;
    std::map<std::pair<int, bool>, Form> forms;
    // The output's copies of patterns that the content of pages drawn as
    // stored paints with, where the page's placement moves it: by pattern
    // and the /Matrix the copy carries (storedpage.cpp).
    std::map<std::pair<QPDFObjGen, Matrix>, Form> placedPatterns;
    // Closings that pages drawn as stored share where their operators would
    // pass a page's budget (storedpage.cpp): deflated once for the source
    // (null where even so they pass the budget of the page that first
    // needed them), and the output document's stream of each.
    std::map<Closing, std::shared_ptr<Buffer>> closingData;
    std::map<Closing, Form> closingStreams;
    // Content streams that forms of pages of this source in the output
    // document draw: a page alone on its sheet that shows one of them is
    // its form too, and the stream goes out once.
    std::set<QPDFObjGen> partsInForms;
    // What reading a content stream told, each asked once for the source
    // within its budget: whether it decodes to its end (checkDecodes, for a
    // copy as stored), and what it does to the state that closing it needs
    // (contentEffect; nullopt: it cannot be told).
    struct ContentReading {
        std::optional<ContentDecode> decode;
        std::optional<std::optional<ContentEffect>> effect;
        bool overBudget = false;  // the effect is not told: the budget ran out
    };
    std::map<QPDFObjGen, ContentReading> contentReadings;
    // Content streams that several pages show differently (found on first
    // need), and the inner forms made of them for the output document: by
    // stream, one for each /Resources its pages draw with (at most a few
    // are looked at), which the inner form carries.
    std::optional<SharedContentStreams> sharedContent;
    struct ContentForm {
        QPDFObjectHandle resources;
        Form form;
    };
    std::map<QPDFObjGen, std::vector<ContentForm>> contentForms;
    // Pages that draw the same: their content streams, and the numbers of
    // their crop box and of how it maps onto the form's box, and whether
    // the form carries the page's group. Under one key, the forms made with
    // each /Resources and /Group (at most a few are looked at), by the key
    // of `forms` of the page they were made for. A page like one of them
    // shares its form.
    using SharedFormKey = std::tuple<std::vector<QPDFObjGen>, std::array<double, 10>, bool>;
    struct SharedForm {
        QPDFObjectHandle resources;
        QPDFObjectHandle group;
        std::pair<int, bool> form;
    };
    std::map<SharedFormKey, std::vector<SharedForm>> formsByContent;
    // Content streams of the source that come before other parts of a
    // page: the state each leaves, set again (leftstate.h; empty where it
    // draws alone, nullopt where it cannot be set again), read within the
    // source's budget (made on first need).
    std::map<QPDFObjGen, std::optional<LeftState>> partsLeftState;
    std::optional<ContentReadBudget> contentBudget;
    std::optional<ContentReadBudget> namesBudget;  // of the reading of its resources' use
    // What the content of the form formForPage answered last lost, one line.
    std::string lastFormProblem;
    // Objects reached from imported pages' resources that were read through
    // once already (see formForPage).
    SourceObjectSet checkedObjects;
    // Objects copied into the output document written at close
    // (ContextImpl::documentSerial).
    SourceObjectSet copiedObjects;
    unsigned copiedForDocument = 0;
    // Which fonts and XObjects of its pages' resources the pages use.
    SourceResourceUse resourceUse;

    // Annotations (annotationimport.h): whether any page has some (read on
    // first need), the named destinations of its name tree (read on first
    // need, destinations.h), what its form says of its widgets (read on
    // first need), and what the source gave the output document's form
    // (ContextImpl::documentSerial).
    std::optional<bool> hasAnnotations;
    std::optional<std::map<std::string, QPDFObjectHandle>> destinationNames;
    SourceFormIndex formIndex;
    unsigned fieldsForDocument = 0;
    SourceFields fields;
};

struct ImportState {
    // At most this many source files keep a descriptor open at once.
    std::shared_ptr<DescriptorBudget> budget = std::make_shared<DescriptorBudget>(32);
};

// The pages of a source, read once (readPageTree, pagetree.h); what the
// reading noticed is source.pagesWarning.
const SourcePageList& sourcePages(SourceDocument& source);

// The numbers of page `index` of `source`: its visible box, rotation and form.
PageGeometry sourcePageGeometry(SourceDocument& source, int index);

// libqpdf keeps every warning of a file until they are taken. A source is
// judged by what libqpdf makes of it (its pages), never by how many repairs
// that took: the warnings are dropped, but for the names it could not read
// and the objects it could not read for want of memory
// (source.unreadableNames), which lose what they stand for.
void dropSourceWarnings(SourceDocument& source);

// Opens a source PDF from the input `makeInput` makes, with the options of
// openPdi ("infomode"), and answers its handle in ctx.sources; -1 with the
// error recorded (ContextImpl::recordError) when it cannot be opened, is
// protected, or (but in information mode) has no page that can be read.
int openSource(ContextImpl& ctx, const std::function<std::shared_ptr<InputSource>()>& makeInput,
               std::string_view options, std::string_view password);

// Appends `line`, when it says something, to the "; "-separated `lines` of
// a warning.
void addLine(std::string& lines, const std::string& line);

}  // namespace pdfengine
