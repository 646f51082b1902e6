// Whether and how a page whose /Contents has several parts is drawn part by
// part, each distinct part a form of its own that the page's form draws in
// order (pageform.cpp): where every part that other drawing follows draws
// alone, or leaves state that operators after its form set again
// (statereplay.h), so that no part finds the state another left otherwise
// than it would in the source; and in which space and under which names
// each part's form is drawn.
#include "pdfengine/pagecopy/content/partforms.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <set>

#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/content/formstreams.h"
#include "pdfengine/pagecopy/content/innerforms.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/sourcebudgets.h"
#include "pdfengine/pagecopy/content/streamreadings.h"

namespace pdfengine {

namespace {

// The prefix of names for the forms of a page's `parts` parts ("/P", as
// long as needed) that the page's resources `resources` do not name.
std::string partNamePrefix(QPDFObjectHandle resources, std::size_t parts)
{
    QPDFObjectHandle xobjects = resources.isDictionary() ? resources.getKey("/XObject") : QPDFObjectHandle();
    std::string prefix = "/P";
    if (!xobjects.isDictionary())
        return prefix;
    for (std::size_t i = 1; i <= parts; ++i) {
        if (xobjects.hasKey(prefix + std::to_string(i))) {
            prefix += "_";
            i = 0;
        }
    }
    return prefix;
}

// The box, in the space `matrix` maps onto the page form's, that shows
// `crop` of the page form; nullopt where the matrix has no inverse.
std::optional<Rect> boxUnder(const Matrix& matrix, const Rect& crop)
{
    const auto& [a, b, c, d, e, f] = matrix;
    const double det = a * d - b * c;
    if (matrix == Matrix{1, 0, 0, 1, 0, 0})
        return crop;
    if (!std::isfinite(det) || std::abs(det) < 1e-12)
        return std::nullopt;
    const Matrix inverse{d / det, -b / det, -c / det, a / det, (c * f - d * e) / det, (b * e - a * f) / det};
    Rect box = transformRect(inverse, crop);
    // A box larger than needed clips nothing: the page form's box clips.
    const double margin = 1 + 0.01 * std::max(box.width(), box.height());
    box = {box.llx - margin, box.lly - margin, box.urx + margin, box.ury + margin};
    if (!std::isfinite(box.llx) || !std::isfinite(box.lly) || !std::isfinite(box.urx) || !std::isfinite(box.ury))
        return std::nullopt;
    return box;
}

// Whether `parts` from `from` on, read to their end, never restore more
// than they save: the q's that parts before them leave open then matter to
// nothing after them. Read past the budget where it ran out: the page
// would be joined otherwise.
bool restoresNothingBefore(ContextImpl& ctx, ContentSource& source, const std::vector<QPDFObjectHandle>& parts,
                           std::size_t from)
{
    std::int64_t saved = 0;
    for (std::size_t j = from; j < parts.size(); ++j) {
        const std::optional<ContentEffect>& effect = cachedContentEffect(ctx, source, parts[j], true);
        if (!effect || !effect->readToEnd || saved + effect->savedLowest < 0)
            return false;
        saved += effect->savedNet;
    }
    return true;
}

// The parts at the end of a page drawn part by part that go into the page
// form's own content (ownTail): from `from` on, their decoded content.
struct OwnTail {
    std::size_t from = 0;
    std::string content;
    int savedOpen = 0;  // q's the replays before it leave open
};

// The parts at the end of `parts` that each only this page names, once: as
// forms of their own, each would cost its dictionary for being drawn once.
// Their content goes decoded into the page form's own, as the source draws
// it (each part followed by a newline, as readers join parts), where it
// decodes whole within addedBytesBudget of what the parts take as stored
// (compressed again with the form, it then takes about that) and within the
// source's budget; a part past either stays a form, as do those before it.
// Where the replays before them leave q's open (`savedBy`, of each part's
// replay), the Q's after them must close those: what they leave open is
// closed first (closingOf), and they must not restore more than they save.
// A part that other pages name too stays one object. From parts.size()
// where none goes so.
OwnTail ownTail(ContextImpl& ctx, ContentSource& source, const std::vector<QPDFObjectHandle>& parts,
                const std::vector<int>& savedBy)
{
    OwnTail none{parts.size(), {}, 0};
    for (int saved : savedBy)
        none.savedOpen += saved;
    std::map<QPDFObjGen, int> named;
    for (const QPDFObjectHandle& part : parts)
        ++named[part.getObjGen()];
    OwnTail tail = none;
    std::vector<std::string> decoded;  // from the last part back
    std::uint64_t stored = 0;
    std::uint64_t taken = 0;
    for (std::size_t i = parts.size() - 1; i > 0; --i) {
        const QPDFObjectHandle& part = parts[i];
        if (named[part.getObjGen()] != 1 || !namedByOnePage(source, part))
            break;
        stored += storedBytes(part);
        std::optional<std::string> content;
        try {
            content = decodedWithin(part, addedBytesBudget(stored) - taken, contentBudget(ctx, source));
        } catch (const std::exception&) {
            content.reset();
        }
        dropSourceWarnings(source);
        if (!content)
            break;
        taken += content->size();
        decoded.push_back(std::move(*content));
        tail.from = i;
        tail.savedOpen -= savedBy.at(i);
    }
    if (tail.from == parts.size())
        return none;
    if (tail.savedOpen > 0) {
        std::vector<ContentEffect> effects;
        for (std::size_t i = tail.from; i < parts.size(); ++i) {
            const std::optional<ContentEffect>& effect = cachedContentEffect(ctx, source, parts[i], true);
            if (!effect)
                return none;
            effects.push_back(*effect);
        }
        std::optional<std::string> closing = closingOf(effects, addedBytesBudget(stored));
        if (!closing)
            return none;
        tail.content = std::move(*closing);
    }
    std::string content;
    for (auto part = decoded.rbegin(); part != decoded.rend(); ++part)
        content += *part + "\n";
    tail.content.insert(0, content);
    return tail;
}

}  // namespace

// How the parts of a page are drawn part by part, where they name some
// stream more than once, or one that other pages name too (`sharesPart`),
// and every part that other drawing follows leaves a state that can be set
// again after its form (it draws alone, or statereplay.h): each distinct part
// is then a form of its own. The last part's state needs no replay: what it
// leaves, its form's end sets back with nothing of the page's after it.
// But where the replays before it leave a q open, it must not restore more
// than it saves (its Q would restore the q in the source, but not out of
// its form). Nullopt where the page is joined.
std::optional<PartByPart> drawnPartByPart(ContextImpl& ctx, ContentSource& source,
                                          const std::vector<QPDFObjectHandle>& parts, bool sharesPart)
{
    if (!sharesPart) {
        std::set<QPDFObjGen> distinct;
        for (const QPDFObjectHandle& part : parts)
            distinct.insert(part.getObjGen());
        if (distinct.size() == parts.size())
            return std::nullopt;
    }
    PartByPart drawn;
    drawn.matrices.push_back({1, 0, 0, 1, 0, 0});
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        auto [known, first] = source.partsLeftState.try_emplace(parts[i].getObjGen());
        if (first) {
            try {
                ContentReadBudget& budget = contentBudget(ctx, source);
                known->second = partLeftState(parts[i], budget);
                if (!known->second && budget.left() == 0) {
                    // Past the source's budget the page would be joined,
                    // which decodes every part whole again for each page
                    // that draws it: reading the part once for the source
                    // costs less than that.
                    ContentReadBudget past(std::numeric_limits<std::uint64_t>::max());
                    known->second = partLeftState(parts[i], past);
                }
            } catch (const std::exception&) {
                known->second.reset();
            }
            dropSourceWarnings(source);
        }
        if (!known->second)
            return std::nullopt;
        const LeftState& left = *known->second;
        // Its Q's restore nothing in the source only where no q is open
        // before it (nor left open by a part whose replay goes without them:
        // restoresNothingBefore).
        if (left.restoresBefore && drawn.savedOpen > 0)
            return std::nullopt;
        if (left.saves) {
            drawn.after.push_back(left.replay);
            drawn.savedBy.push_back(left.savedOpen);
            drawn.savedOpen += left.savedOpen;
        } else if (restoresNothingBefore(ctx, source, parts, i + 1)) {
            drawn.after.push_back(left.flatReplay);
            drawn.savedBy.push_back(0);
        } else {
            return std::nullopt;
        }
        drawn.matrices.push_back(composeMatrices(left.matrix, drawn.matrices.back()));
        drawn.namesResources = drawn.namesResources || left.namesResources;
    }
    drawn.after.emplace_back();
    drawn.savedBy.push_back(0);
    if (drawn.savedOpen > 0) {
        const std::optional<ContentEffect>& last = cachedContentEffect(ctx, source, parts.back(), true);
        if (!last || !last->readToEnd || last->savedLowest < 0)
            return std::nullopt;
    }
    return drawn;
}

PartByPartForm partByPartForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& sourceHandle,
                              const std::vector<QPDFObjectHandle>& streams, const PartByPart& byPart,
                              QPDFObjectHandle resources, const Rect& crop, const InnerForm& innerForm,
                              std::vector<PartForm>& partForms)
{
    std::map<QPDFObjGen, std::size_t> named;
    std::string drawing;
    const std::string prefix = partNamePrefix(resources, streams.size());
    const OwnTail tail = ownTail(ctx, *sourceHandle, streams, byPart.savedBy);
    for (std::size_t i = 0; i < tail.from; ++i) {
        const QPDFObjectHandle& part = streams[i];
        // Drawn after state set again, a part draws in a space of its
        // own, which an inner form's box (made for every page) may not
        // fit: it is then this page's copy of the stream.
        const bool ownSpace = byPart.matrices[i] != Matrix{1, 0, 0, 1, 0, 0};
        const std::optional<Rect> box = boxUnder(byPart.matrices[i], crop);
        auto [at, first] = named.try_emplace(part.getObjGen(), partForms.size());
        if (first) {
            const std::string name = prefix + std::to_string(partForms.size() + 1);
            const Placeable* inner = box && !ownSpace ? innerForm(part) : nullptr;
            QPDFObjectHandle partForm = inner ? inner->xobject : storedForm(ctx, sourceHandle, part);
            if (!box || !partForm.isInitialized()) {
                partForms.clear();
                break;
            }
            partForms.push_back({partForm, name, inner != nullptr, *box, part.getObjGen()});
        } else if (PartForm& again = partForms[at->second]; box && !(again.inner && ownSpace)) {
            if (!again.inner)
                again.box = bounding(again.box, *box);
        } else {
            partForms.clear();
            break;
        }
        drawing += partForms[at->second].name + " Do\n" + byPart.after[i];
    }
    if (partForms.empty())
        return {};
    drawing += tail.content;
    for (int i = 0; i < tail.savedOpen; ++i)
        drawing += "Q\n";
    QPDFObjectHandle form = ctx.pageObjects().makeIndirectObject(QPDFObjectHandle::newStream(&ctx.pageObjects()));
    form.replaceStreamData(drawing, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    return {form, tail.from < streams.size()};
}

}  // namespace pdfengine
