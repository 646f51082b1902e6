#pragma once
// A source PDF as the content copy sees it: the file (sourcepdf.h) and what
// the content copy keeps of it for the output document: the forms made of
// its pages and content streams, what reading its content streams told, and
// the budgets that reading spends. The source handle (pdisource.h) is one;
// the content copy asks nothing else of it. Private to the page copy.

#include <array>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <qpdf/Buffer.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/resourceuse.h"
#include "pdfengine/pagecopy/content/sharedstreams.h"
#include "pdfengine/pagecopy/content/statereplay.h"
#include "pdfengine/pagecopy/sourcepdf.h"

namespace pdfengine {

struct ContentParts;  // formstreams.h

struct ContentSource : SourcePdf {
    // Form XObjects made for pages of this source in the output document
    // (ContextImpl::documentSerial), by page index and whether the form
    // carries the page's transparency group. A form made among one page's own
    // objects (ContextImpl::pageObjectsSerial) is named by its output number
    // on later pages.
    struct Form {
        Placeable placeable;
        unsigned pageObjects = 0;
        int number = 0;  // once written: its output number
        std::string contentProblem;  // what the form's content lost (joinedcontent.h)
    };
    unsigned formsForDocument = 0;
    std::map<std::pair<int, bool>, Form> forms;
    // The output's copies of patterns that the content of pages drawn as
    // stored paints with, where the page's placement moves it: by pattern
    // and the /Matrix the copy carries (storedpage.cpp).
    std::map<std::pair<QPDFObjGen, Matrix>, Form> placedPatterns;
    // The same for patterns that are direct dictionaries (in a /Pattern
    // dictionary that pages share, say): by the pattern's value as written
    // (the objects it names by their numbers in the source), so that equal
    // values, wherever they are held, share one copy.
    std::map<std::pair<std::string, Matrix>, Form> placedDirectPatterns;
    // The /Resources of page forms whose own content draws with the page's
    // shared /Resources (an object of the source) beside the inner forms
    // of parts that other pages show too (pageform.cpp): by that object and
    // each part form's name and stream, one for all such pages.
    using PageFormResourcesKey = std::pair<QPDFObjGen, std::vector<std::pair<std::string, QPDFObjGen>>>;
    std::map<PageFormResourcesKey, Form> pageFormResources;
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
    // copy as stored), what it does to the state that closing it needs
    // (contentEffect; nullopt: it cannot be told), and, told by the same
    // reading, the names it hands to resource operators (nullopt: not told).
    struct ContentReading {
        std::optional<ContentDecode> decode;
        std::optional<std::optional<ContentEffect>> effect;
        std::optional<StreamNames> names;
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
    // page: the state each leaves, set again (statereplay.h; empty where it
    // draws alone, nullopt where it cannot be set again), read within the
    // source's budget (made on first need).
    std::map<QPDFObjGen, std::optional<LeftState>> partsLeftState;
    // How many pages of the source name each indirect /Contents array (made
    // on first need: listsSharedArray in storedpage.cpp).
    std::optional<std::map<QPDFObjGen, int>> contentArrayUsers;
    // The streams of each indirect /Contents array that a page names, listed
    // on first need (pageContentParts in formstreams.h).
    std::map<QPDFObjGen, std::shared_ptr<const ContentParts>> contentParts;
    std::optional<ContentReadBudget> contentBudget;
    std::optional<ContentReadBudget> namesBudget;  // of the reading of its resources' use
    // What the content of the form formForPage answered last lost, one line.
    std::string lastFormProblem;
    // Which fonts and XObjects of its pages' resources the pages use.
    SourceResourceUse resourceUse;
};

}  // namespace pdfengine
