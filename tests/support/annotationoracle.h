#pragma once
// An oracle for what imported pages carry into an output: every annotation
// of the output, with its field and the field's parents, is compared value
// by value with the annotation of its source page it was made from, every
// reference followed on both sides.
//
// - Keys the placement changes (/Rect, /QuadPoints, /InkList, /Vertices,
//   /L, /CL, /RD, /MK /R) are compared once the placement moved the
//   source's values; an appearance's /Matrix where the placement turns.
// - /P must name the output page that lists the annotation; /Popup, /IRT
//   and a popup's /Parent an annotation of the same kind as the source's;
//   a widget's /Parent the copy of its source's parent field.
// - /T may carry the rename suffix ("name+1"), /DA font names the /DR
//   rename suffix ("/Helv_1"); a top-level field may gain the form's /DA
//   and /Q.
// - A destination must name a page of the output; a page the source names
//   anywhere else reads as null (the output never holds a source's page).
// - Streams are compared by their dictionaries (without /Length, /Filter,
//   /DecodeParms) and their decoded data.
// Every source annotation that must stay (a whole placed page's, one that
// never shows, one inside the part where its page shows) must be found;
// links and jumps may go with their target pages, popups with their
// parents. Every widget must be reachable from /AcroForm /Fields, and every
// field reached so must have its widgets on a page (see fieldsOnNoPage).
#include <string>
#include <utility>
#include <vector>

class QPDF;

namespace tamvero::test {

// One source page placed in an output.
struct PlacedSourcePage {
    std::string file;  // the source PDF
    int page = 0;      // 0-based
    std::string password;
};

// The differences between the annotations of `outputs` (read in order) and
// those of the source pages placed on them: `placed` lists the source pages
// in the order of their placements through all outputs (an output page may
// hold several). Empty when everything carried is as its source has it.
// Each line names the output, its page and the key.
std::vector<std::string> annotationDifferences(const std::vector<std::string>& outputs,
                                               const std::vector<PlacedSourcePage>& placed,
                                               const std::string& outputPassword = {});

// libqpdf's own page copy of every page of each of `sources` in turn into
// one document `target` (copyForeignObject with fixCopiedAnnotations, page
// by page as a merge does); false, with a failure of the calling test, when
// libqpdf cannot copy them.
bool writeLibraryCopy(const std::vector<std::string>& sources, const std::string& target);

// A line for each field of `q`'s form (reached from /AcroForm /Fields) that
// has a widget no page lists in its /Annots: a field a reader can show
// nowhere. Named by its full name.
std::vector<std::string> fieldsOnNoPage(QPDF& q);

// The PDFs of the corpus that open and whose pages carry annotations, and
// the number of pages of each.
std::vector<std::pair<std::string, int>> annotatedCorpusFiles();

// The keys of annotations and fields whose values the oracle's table
// fixture carries in every form (see valueKindsPdf).
const std::vector<std::string>& valueKindKeys();
// A one-page PDF with one annotation for each key of valueKindKeys() and
// each form its value can take: direct, and held in an object of its own
// as a string, a number, a name and an array (a widget for the field keys,
// a comment for /Contents, a link for /URI).
std::string valueKindsPdf();

// A two-page PDF whose form trees are malformed as real files have them:
// a radio group whose kids repeat its name and name no parent (one kid a
// page), a kid with a name and value of its own that names no parent and is
// listed under two fields, and widgets whose /Parent is no field (the page,
// the form dictionary, a number, a field the form does not list, a loop).
std::string malformedFieldsPdf();

}  // namespace tamvero::test
