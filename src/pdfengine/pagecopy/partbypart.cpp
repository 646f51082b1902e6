// Pages whose /Contents has several parts, drawn part by part: each
// distinct part a form of its own (its data as stored, or the inner form of
// a part other pages show too), the page's form drawing them in order.
// Allowed where the parts every other drawing follows draw alone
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

QPDFObjectHandle partByPartForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle,
                                const std::vector<QPDFObjectHandle>& streams, const InnerForm& innerForm,
                                std::vector<PartForm>& partForms)
{
    std::map<QPDFObjGen, std::size_t> named;
    std::string drawing;
    for (const QPDFObjectHandle& part : streams) {
        auto [at, first] = named.try_emplace(part.getObjGen(), partForms.size());
        if (first) {
            const std::string name = "/P" + std::to_string(partForms.size() + 1);
            if (const Placeable* inner = innerForm(part)) {
                partForms.push_back({inner->xobject, name, true});
            } else {
                QPDFObjectHandle partForm = storedForm(ctx, sourceHandle, part);
                if (!partForm.isInitialized()) {
                    partForms.clear();
                    break;
                }
                partForms.push_back({partForm, name, false});
            }
        }
        drawing += partForms[at->second].name + " Do\n";
    }
    if (partForms.empty())
        return {};
    QPDFObjectHandle form = ctx.pageObjects().makeIndirectObject(QPDFObjectHandle::newStream(&ctx.pageObjects()));
    form.replaceStreamData(drawing, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return form;
}

}  // namespace pdfengine
