#pragma once
// Sources of pages of two content parts, [shared part, own part]: the first
// a drawing every page shows (one stream of the file), the second the
// page's own; each part leaves the graphics state as it found it or not.
// And libqpdf's own copy of pages, the oracle of what copying them as
// stored costs.

#include <cstddef>
#include <string>
#include <vector>

namespace tamvero::test {

struct ContentVariant {
    const char* name;
    std::string content;
};

// The page's own parts: balanced, leaving the text state set (BT /F1 18 Tf
// ... ET without q/Q), leaving a fill colour, leaving a q open (with a cm).
const std::vector<ContentVariant>& ownPartVariants();

// The shared part: some 60 KB as stored of small squares in a colour, with
// everything between q and Q or (`leavesState`) leaving a q, a cm and the
// fill colour.
std::string sharedPartContent(bool leavesState);

// The shared part: balanced, and leaving state of each kind a page drawn
// part by part sets again after it: a q with a cm and a colour; clips and a
// line width outside any q; a font, a text render mode and scaling in a q
// within a q; thousands of q's, of EMC's that end no sequence or of Q's
// that restore nothing, many times its bytes as stored.
const std::vector<ContentVariant>& sharedPartVariants();

// A PDF of `pages` pages of 200 x 200 pt whose /Contents is [shared own]
// (both deflated; `shared` one stream for all pages, `own` followed by the
// page's number), Helvetica as /F1 in one /Resources.
std::string sharedPartsPdf(int pages, const std::string& shared, const std::string& own);

// The size of libqpdf's copy (QPDFPageDocumentHelper::addPage, streams as
// stored) of `pages` (1-based; empty: all) of the PDF `source` into a new
// document.
std::size_t qpdfCopySize(const std::string& source, const std::vector<int>& pages = {});

// How many streams of the PDF file `path` hold `stored` as their data as
// stored: 1 where a shared part went out once, as stored.
int streamsStoredAs(const std::string& path, const std::string& stored);

}  // namespace tamvero::test
