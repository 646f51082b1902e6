#pragma once
// Source pages whose content does what a page's own content may do but a
// prefix before it cannot contain: it fills with patterns (whose space is
// the default space of the content that paints with them), its Q's restore
// more than it saved, an operator lacks the operands readers need, it sets
// the leading with TD outside any q. The page copy draws each as its
// source wherever it places it.

#include <string>
#include <vector>

namespace tamvero::test {

struct PlacedContentPage {
    const char* name;
    // Whether its boxes start away from 0 0 (the tools move such a page by
    // its crop box's origin).
    bool offsetBox = false;
};

// The pages of placedContentPdf(), in order (page i + 1 is entry i).
const std::vector<PlacedContentPage>& placedContentPages();

// A PDF of those pages, 300 x 300 pt each (their visible boxes), streams
// deflated: filled with an axial, a radial, a tiling (steps larger than the
// tile) and a mesh pattern on the page; an axial pattern filled inside a
// form; text and a square filled with a pattern on a page whose boxes start
// at 50 70; a stray Q first, in the middle and first in a second stream;
// an operator short of operands ("q EGS9 gs Q") between two squares; and two
// pages [a part shared by both that sets the leading with TD outside q,
// their own part that moves to the next line with T*].
std::string placedContentPdf();

// Pages of two content streams for sheets they share, 300 x 300 pt, with
// Helvetica as /F1: pages 1-2, 3-4 and 5-6 share a first part (in
// sheetSharingParts() order) that leaves a q, a cm and a colour, 2 000
// marked sequences and a colour, and a text object open (their own part
// ends it); page 7's second stream begins with a stray Q; page 8 has a
// transparency group and blends its second part.
std::string sheetSharingPdf();
// The shared first parts of sheetSharingPdf(), decoded.
const std::vector<std::string>& sheetSharingParts();
// Pages whose font is Courier: two of two content streams, naming it /F1
// (unlike /F1 of sheetSharingPdf()) and /C9, and a third of one stream
// naming it /C9.
std::string sheetSharingOtherPdf();

}  // namespace tamvero::test
