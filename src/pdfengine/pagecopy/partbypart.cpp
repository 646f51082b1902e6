// Whether a page whose /Contents has several parts is drawn part by part,
// each distinct part a form of its own that the page's form draws in order
// (pageforms.cpp): where the parts every other drawing follows draw alone
// (pagecontent.h), so that no part finds the state another left.
#include "pdfengine/pagecopy/partbypart.h"

#include <set>

#include "pdfengine/pagecopy/pagecontent.h"
#include "pdfengine/pagecopy/pdisource.h"
#include "pdfengine/pagecopy/sourceforms.h"

namespace pdfengine {

// Whether the parts of a page name some stream more than once, or one that
// other pages name too (`sharesPart`), and every part that other drawing
// follows draws alone (pagecontent.h): the page is then drawn part by part,
// each distinct part a form of its own. The last part needs no check: what
// state it leaves, its form's end sets back with nothing of the page's
// after it, and the parts before it left the state as they found it. Where
// it is named earlier too, it is checked there.
bool drawnPartByPart(ContextImpl& ctx, SourceDocument& source, const std::vector<QPDFObjectHandle>& parts,
                     bool sharesPart)
{
    if (!sharesPart) {
        std::set<QPDFObjGen> distinct;
        for (const QPDFObjectHandle& part : parts)
            distinct.insert(part.getObjGen());
        if (distinct.size() == parts.size())
            return false;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto [known, first] = source.partsDrawingAlone.try_emplace(parts[i].getObjGen(), false);
        if (first)
            known->second = partDrawsAlone(parts[i], contentBudget(ctx, source));
        if (!known->second)
            return false;
    }
    return true;
}

}  // namespace pdfengine
