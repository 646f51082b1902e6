#pragma once
// Sources whose pages carry what a copy must keep as the source holds it:
// a page's /UserUnit, a number held in an object of its own, links that name
// their destinations. Written by hand (rawPdf), so that each value stands
// exactly as it is spelled here.
#include <set>
#include <string>

namespace tamvero::test {

// Three pages, each drawing an off-centre blue square and a red bar (which
// side is up shows):
//   1. 100 x 100 units, /UserUnit 3;
//   2. 200 x 100 units, no /UserUnit;
//   3. media box 0 0 120 80, crop box 10 10 110 70, /Rotate 90, /UserUnit 2.5.
// With `twin`, the same pages at their true size instead: boxes and content
// scaled by the unit, no /UserUnit (what MuPDF and Ghostscript draw for the
// pages with one).
std::string userUnitPdf(bool twin = false);

// The text of a number of `digits` digits ("2.000...0"): a line width of 2.
std::string longNumber(int digits);

// Two pages that draw a square stroked with a line width held in object 5,
// a number of `digits` digits (longNumber), named from everywhere a copy
// takes values of a source: the pages' shared /ExtGState, each page's
// transparency group (/Group /Foo), a square annotation's /Border on each
// page, the layers' default configuration (/OCProperties /D /Order) and
// its /Foo. qpdf --check finds it clean.
std::string longNumberPdf(int digits);

// Three pages (page n shows the marker "nd-p<n>" for pageMarkers); page 1
// links by name to every page: (second) through the /Names /Dests tree
// (/XYZ 0 50 0), /third through the catalog's /Dests (a dictionary whose
// /D is [page 3 /Fit]), (first) to itself, and (second) again by a GoTo
// action; plus one explicit [page 3 /Fit]. Page 2 links to /third.
std::string namedDestinationsPdf();

// Four pages ("nm-p1" ... "nm-p4") and no link: every named destination
// is kept only because its page is. /Dests holds /alpha (page 1, an
// array), /beta (page 2, a dictionary with /D) and /gamma (page 3, an array
// of its own object); the /Names /Dests tree (with /Kids, and a node whose
// /Kids lead back to the root) holds (one) ... (four) on pages 1 ... 4,
// (two) as a dictionary with /D. With `outlines`, one outline item.
std::string unlinkedNamesPdf(bool outlines = false);

// The named destinations of the PDF at `path` as a reader finds them (the
// /Names /Dests tree through libqpdf's QPDFNameTreeObjectHelper, the
// catalog's /Dests), each with the 1-based page it goes to (0: none):
// "(one) 1", "/alpha 1".
std::set<std::string> namedPages(const std::string& path);

}  // namespace tamvero::test
