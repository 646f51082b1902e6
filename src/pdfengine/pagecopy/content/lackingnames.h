#pragma once
// The names a source page draws with that its resources lack. Private to
// the engine.
//
// Content may name a resource that its page's /Resources do not hold (a
// first stream that pages share, each naming its resources otherwise). The
// page alone draws nothing for such a name. Placed on a sheet, readers look
// it up further out: poppler in every form and in the page around what it
// draws, Ghostscript in the sheet's resources too. A name the sheet holds
// (another page's form, a header's font, what a page drawn as stored took)
// would then be drawn in the page's cell. So such names are kept clear on
// the sheet: every reader then draws the page as the page alone draws.

#include <optional>
#include <set>
#include <string>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/content/contentnames.h"

namespace pdfengine {

struct ContentSource;

struct LackingNames {
    // By resource category: every name that what the page draws uses, of
    // any kind, and that the page's resources lack in that category. Kept
    // clear on the sheet, whatever the name stands for.
    NamesByCategory keptClear;
    // The names its content hands to an operator as the resource it
    // draws with, where the page's resources lack that resource: its line.
    std::set<std::string> named;
    // Whether what the page draws was read whole: false where its content
    // holds a bad token (`keptClear` then holds every name written in it,
    // and `named` nothing), or where what a form, pattern, glyph or
    // annotation it draws takes from the page cannot be told (`keptClear`
    // then holds what its content uses).
    bool whole = true;
};

// What page `index` of `source` uses and lacks; nullopt where its content
// cannot be read (it is damaged past decoding, or its reading passes the
// budget of the source's checks, contentBudget: the smaller budget of what
// its pages' resources use is left to that).
std::optional<LackingNames> lackingNames(ContextImpl& ctx, ContentSource& source, int index);

// Whether the dictionary `entries` (a resource category) names any of
// `names`; false where it is no dictionary.
bool namesAnyOf(QPDFObjectHandle entries, const std::set<std::string>& names);

// Whether the open page names none of `lacking` in the category the placed
// page lacks it in: then what the open page holds now draws nothing of the
// page.
bool lackingNamesFree(const PageState& page, const LackingNames& lacking);

// Keeps `lacking` clear on the open page: nothing named later takes those
// names (ContextImpl::resourceName, pages drawn as stored). A name the open
// page holds already goes: pages drawn as stored that took it are drawn as
// their forms at the page's end (their names go with them), and a name the
// open page gave its own drawing (a form, an image, a font) is renamed in
// its content, to a name of the same length.
void keepLackingNamesClear(ContextImpl& ctx, const LackingNames& lacking);

// The line of a page whose content cannot be read for the names it draws
// with (a filter libqpdf cannot decode, or past the source's budget).
inline constexpr const char* UnreadableNamesLine =
    "the page's content cannot be read for the resources it names: where its /Resources lack one, "
    "the sheet's resource of that name may be drawn in its place";

// The page's line for `lacking`; empty where its content names nothing it
// lacks. Where what it draws with cannot be read (nullopt), nothing of it
// is kept clear: the line says the sheet's resources may then be drawn for
// a name it lacks.
std::string lackingNamesLine(const std::optional<LackingNames>& lacking);

}  // namespace pdfengine
