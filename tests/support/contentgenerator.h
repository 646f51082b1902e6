#pragma once
// Source pages of generated content, for the oracle that holds the stored
// copy of a page against its form: a seed gives a PDF whose pages draw what
// readers draw alike and what they draw each their own way, so that a page
// drawn as stored among other drawing can show where it draws otherwise
// than its form.
//
// Each page is 300 x 300 pt and draws from a few to a dozen pieces of
// content, each visible where it draws: filled squares in device colours
// and with patterns (on the page, in a form, in the glyphs of a Type 3
// font), shadings (sh), text in strings and hex strings, inline images
// (unfiltered and filtered), marked content, BX/EX with an operator readers
// do not know, comments, an extended graphics state; and what content may
// do that a prefix cannot hold: operators short of operands, more Q than q,
// a q, a cm, a text object, a path or a marked sequence left open. The
// content goes into one to three streams, deflated or not; where the seed
// says so, a stream ends inside a token (a string, a hex string, a name, a
// number, a comment, an array, a dictionary, an inline image's dictionary
// or data) and the rest either goes on in the next stream or is gone, a
// page names the first stream of the page before it (where both name their
// resources alike), or a page has a
// transparency group. Half the pages name their resources by the same
// names (/P0, /Sh0, /Fm0, /T0, /G0) for values of their own, so that pages
// that share a sheet clash; the others by names of their own.

#include <cstdint>
#include <string>
#include <vector>

namespace tamvero::test {

struct GeneratedPdf {
    std::string pdf;
    // For each page, what it holds: its content streams' decoded text (cut
    // short where a stream ends early) and its resources, as a failure
    // message shows them.
    std::vector<std::string> pages;
};

// A PDF of `pages` pages of content generated from `seed`: the same seed
// gives the same file.
GeneratedPdf generatedContentPdf(std::uint32_t seed, int pages);

}  // namespace tamvero::test
