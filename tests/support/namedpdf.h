#pragma once
// A PDF whose first page uses one name in every role a name plays on a page,
// and the reading back (with libqpdf) of every place an output holds names
// in those roles. The fixture is written by hand, so that the name stands
// in it exactly as spelled, whatever libqpdf's writer would make of it.
#include <set>
#include <string>

namespace tamvero::test {

// Two pages; the first uses `spelling` (a name token as it stands in a
// file, such as "/A#23B") as:
//   - the font and the form XObject of its /Resources, drawn by its content
//     (Tf, Do) and by its appearance streams;
//   - a check box's /V, /DV, /AS, its on-state key in /AP /N, and the font
//     of its /DA ("<name> 12 Tf 0 g"), which /AcroForm /DR /Font lists;
//   - a stamp's /Name.
// The second page is plain.
std::string namedRolesPdf(const std::string& spelling);

// The names (as libqpdf reads them: their bytes) that a PDF holds in each
// role of namedRolesPdf, over all its pages and the objects they reach.
struct NamesSeen {
    std::set<std::string> values;        // widgets' /V (own or inherited)
    std::set<std::string> defaults;      // widgets' /DV (own or inherited)
    std::set<std::string> states;        // widgets' /AS
    std::set<std::string> stateKeys;     // keys of widgets' /AP /N other than /Off
    std::set<std::string> stampNames;    // stamps' /Name
    std::set<std::string> appearanceFonts;  // the font names of widgets' /DA (own or inherited)
    std::set<std::string> formFonts;     // keys of /AcroForm /DR /Font
    std::set<std::string> resourceNames; // keys of every /Font and /XObject of a /Resources
    std::set<std::string> contentNames;  // operands of Tf and Do in every content and form stream
};
NamesSeen namesSeen(const std::string& path, const std::string& password = {});

}  // namespace tamvero::test
