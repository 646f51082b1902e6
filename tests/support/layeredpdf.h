#pragma once
// A two-page PDF with optional content (layers), some of it hidden when a
// reader opens the file (made with libqpdf), and the reading back of an
// output's layers: for the tests of page import, tool jobs and builds.
#include <string>
#include <vector>

namespace tamvero::test {

// The fixture's groups: "Shown" starts shown, "Hidden", "Watermark" and
// "Note" start hidden. Pages of 200 x 200 points:
// Page 1: a blue square (Shown) at 10 110, a red one (Hidden) at 110 110, a
//   form XObject drawing a green square at 10 10 whose /OC is a membership
//   dictionary of Watermark, a Square annotation with a black appearance at
//   110 10 in Note, and a Link at 0 0 10 10 that toggles Hidden
//   (SetOCGState).
// Page 2: its lower half red (Hidden), its upper half blue (Shown).
// Its default configuration: /Order [Shown Hidden [Watermark Note]],
// /RBGroups [[Shown Hidden]], /Locked [Watermark].
struct LayeredPdfOptions {
    // Hides the groups with /BaseState /OFF and /ON [Shown] instead of /OFF.
    bool baseStateOff = false;
    // false: the hidden parts draw nothing, their groups still declared and
    // named (the page as a reader shows it, for comparing renders).
    bool drawHidden = true;
    // false: no /OCProperties, so that a reader shows every group.
    bool declared = true;
    // false: /OCGs is no array, so that the declaration cannot be read.
    bool readable = true;
    // Each list of the configuration (/Order, /RBGroups, /Locked, /OFF or
    // /ON) an object of its own that names itself twice after its items: a
    // hostile file's loop, which readers drop.
    bool listsNameThemselves = false;
};
std::string layeredPdf(const LayeredPdfOptions& options = {});

// The optional content of a PDF as read back with libqpdf.
struct SeenLayers {
    std::vector<std::string> groups;  // names of /OCProperties /OCGs, in order
    std::vector<std::string> hidden;  // names of the groups /D starts hidden, sorted
    std::string order;                // /D /Order as names: "[Shown Hidden [Watermark Note]]"
    std::string radioButtons;         // /D /RBGroups the same way
    std::string locked;               // /D /Locked the same way
    // Group objects in the file that /OCGs does not list, and entries of
    // /D, of SetOCGState actions and of /OC entries (directly or through a
    // membership dictionary) that name an object /OCGs does not list.
    int undeclared = 0;
    int setStateActions = 0;          // SetOCGState actions found on the pages' annotations
};
SeenLayers readLayers(const std::string& path, const std::string& password = {});

}  // namespace tamvero::test
