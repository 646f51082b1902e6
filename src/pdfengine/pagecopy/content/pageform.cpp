// The form XObject of a source page for the output document (formForPage):
// made once per output document, shared by pages that draw alike. Its one
// content stream goes out as stored, or as the inner form of a stream that
// other pages show too (innerforms.h); several parts are drawn part by part,
// each distinct part a form of its own (partforms.h), or joined
// (joinedcontent.h).
#include "pdfengine/pagecopy/content/pageform.h"

#include <algorithm>

#include "pdfengine/output/document.h"
#include "pdfengine/pagecopy/content/contentdamage.h"
#include "pdfengine/pagecopy/content/formentries.h"
#include "pdfengine/pagecopy/content/formstreams.h"
#include "pdfengine/pagecopy/content/innerforms.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/madeforms.h"
#include "pdfengine/pagecopy/content/partforms.h"
#include "pdfengine/pagecopy/content/sourcebudgets.h"
#include "pdfengine/pagecopy/content/samevalue.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

// The form made already under `key` for the output document, as the open
// page names it; null when there is none, or when its page was never written
// (it is made again).
const Placeable* madeForm(ContextImpl& ctx, ContentSource& source, const std::pair<int, bool>& key)
{
    auto found = source.forms.find(key);
    if (found == source.forms.end())
        return nullptr;
    const Placeable* named = namedOnOpenPage(ctx, found->second);
    if (!named) {
        source.forms.erase(found);
        return nullptr;
    }
    source.lastFormProblem = found->second.contentProblem;
    return named;
}

ContentSource::SharedFormKey sharedFormKey(const std::vector<QPDFObjectHandle>& streams,
                                            const PageGeometry& geometry, bool carriesGroup)
{
    std::vector<QPDFObjGen> contents;
    contents.reserve(streams.size());
    for (const QPDFObjectHandle& stream : streams)
        contents.push_back(stream.getObjGen());
    const Rect& crop = geometry.crop;
    const Matrix& m = geometry.toBox;
    return {std::move(contents), {crop.llx, crop.lly, crop.urx, crop.ury, m[0], m[1], m[2], m[3], m[4], m[5]},
            carriesGroup};
}

// Resources of a page form whose own content sets state again with names
// of the page's `resources` (of the source): those, with the form's own
// XObjects `own` (the forms of its parts, named otherwise) among them.
QPDFObjectHandle withPageResources(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                                   QPDFObjectHandle resources, QPDFObjectHandle own)
{
    SourceReferences refs(ctx, source);
    auto merged = QPDFObjectHandle::newDictionary();
    for (auto& [category, entries] : resources.getDictAsMap())
        if (category != "/XObject")
            if (QPDFObjectHandle copy = refs.value(entries, refs.page()); copy.isInitialized())
                merged.replaceKey(category, copy);
    auto xobjects = QPDFObjectHandle::newDictionary();
    if (QPDFObjectHandle used = resources.getKey("/XObject"); used.isDictionary())
        for (auto& [name, entry] : used.getDictAsMap())
            if (QPDFObjectHandle copy = refs.value(entry, refs.page()); copy.isInitialized())
                xobjects.replaceKey(name, copy);
    for (auto& [name, form] : own.getKey("/XObject").getDictAsMap())
        xobjects.replaceKey(name, form);
    merged.replaceKey("/XObject", xobjects);
    return merged;
}

// The same, one object for every page form of the output document whose
// own content draws with the source's shared /Resources `resources` beside
// inner forms (made for every page that shows their part) alone: on pages
// that share stored parts, each page's form then names it rather than
// holding a copy.
QPDFObjectHandle pageFormResources(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                                   QPDFObjectHandle resources, QPDFObjectHandle own,
                                   const std::vector<PartForm>& partForms)
{
    const auto make = [&] { return withPageResources(ctx, source, resources, own); };
    const bool shared = resources.isIndirect() && std::all_of(partForms.begin(), partForms.end(),
                                                              [](const PartForm& part) { return part.inner; });
    if (!shared)
        return make();
    ContentSource::PageFormResourcesKey key{resources.getObjGen(), {}};
    for (const PartForm& part : partForms)
        key.second.emplace_back(part.name, part.part);
    return madeOnce(ctx, source, &ContentSource::pageFormResources, key,
                    [&] { return ctx.pageObjects().makeIndirectObject(make()); });
}

}  // namespace


const Placeable& formForPage(ContextImpl& ctx, const std::shared_ptr<ContentSource>& sourceHandle, int index,
                             bool withGroup)
{
    const std::pair<int, bool> formKey{index, withGroup};
    ContentSource& source = *sourceHandle;
    formsForDocument(ctx, source);
    if (const Placeable* made = madeForm(ctx, source, formKey))
        return *made;
    SourcePageInfo info = sourcePages(source).at(static_cast<size_t>(index));
    const PageGeometry geometry = sourcePageGeometry(source, index);

    const std::shared_ptr<const ContentParts> parts = pageContentParts(source, info.page);
    const std::vector<QPDFObjectHandle>& streams = parts->listed;

    // A page that draws what another page drew shares its form.
    QPDFObjectHandle group = info.page.getKey("/Group");
    if (!group.isDictionary() || !withGroup)
        group = QPDFObjectHandle::newNull();
    std::vector<ContentSource::SharedForm>& alike =
        source.formsByContent[sharedFormKey(streams, geometry, !group.isNull())];
    for (const ContentSource::SharedForm& other : alike)
        if (sameValue(other.resources, info.resources) && sameValue(other.group, group))
            if (const Placeable* made = madeForm(ctx, source, other.form))
                return *made;

    QPDFObjectHandle form;
    std::string problem;
    // Each distinct part of a page drawn part by part, or the inner form of
    // its one content (partforms.h).
    std::vector<PartForm> partForms;
    bool replayNamesResources = false;  // whether the form's own content names the page's resources (a replay, parts)
    // A stream that other pages show too, differently: its inner form, drawn
    // in this page's form, which clips it to this page's box.
    auto innerForm = [&](const QPDFObjectHandle& stream) -> const Placeable* {
        std::optional<Rect> box = sharedContentBox(source, stream, geometry.crop);
        return box ? contentForm(ctx, sourceHandle, stream, info, *box) : nullptr;
    };
    if (streams.size() == 1) {
        if (const Placeable* inner = innerForm(streams.front())) {
            partForms.push_back({inner->xobject, "/P1", true, geometry.crop, streams.front().getObjGen()});
            form = ctx.pageObjects().makeIndirectObject(QPDFObjectHandle::newStream(&ctx.pageObjects()));
            form.replaceStreamData("/P1 Do\n", QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
    }
    const bool sharesPart =
        streams.size() > 1 && std::any_of(streams.begin(), streams.end(), [&](const QPDFObjectHandle& part) {
            return sharedContentBox(source, part, geometry.crop).has_value();
        });
    if (form.isInitialized()) {
        // drawn so
    } else if (streams.size() == 1) {
        // The page's one content stream becomes the form with its data as
        // stored, damaged data too: each reader then draws as much of it as
        // it draws of the source, and the form keeps its stop to itself.
        form = storedFormAsItIs(ctx, sourceHandle, streams.front());
        problem = damagedPartsLine(ctx, source, *parts);
    } else if (std::optional<PartByPart> byPart = drawnPartByPart(ctx, source, streams, sharesPart)) {
        PartByPartForm drawn = partByPartForm(ctx, sourceHandle, streams, *byPart, info.resources, geometry.crop,
                                              innerForm, partForms);
        form = drawn.form;
        replayNamesResources = byPart->namesResources || drawn.holdsParts;
    }
    if (!form.isInitialized() || form.isNull())
        form = joinedForm(ctx, sourceHandle, streams, problem);
    QPDFObjectHandle dict = form.getDict();
    const Rect& crop = geometry.crop;
    makeForm(dict, crop);
    // The identity is the default /Matrix: only another one is written.
    if (geometry.toBox != Matrix{1, 0, 0, 1, 0, 0}) {
        auto matrix = QPDFObjectHandle::newArray();
        for (double v : geometry.toBox)
            matrix.appendItem(pdfReal(v));
        dict.replaceKey("/Matrix", matrix);
    }
    // The resources go with what draws: the form, or each of its parts'
    // forms, which draw in the form's own space and within its box.
    std::vector<QPDFObjectHandle> drawing{form};
    if (!partForms.empty()) {
        drawing.clear();
        auto xobjects = QPDFObjectHandle::newDictionary();
        for (PartForm& part : partForms) {
            xobjects.replaceKey(part.name, part.form);
            if (part.inner)
                continue;  // made with its resources for every page that shows it
            makeForm(part.form.getDict(), part.box);
            drawing.push_back(part.form);
        }
        dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        dict.getKey("/Resources").replaceKey("/XObject", xobjects);
    }
    const QPDFObjectHandle resources =
        info.resources.isDictionary() && (!drawing.empty() || replayNamesResources)
            ? source.resourceUse.forPage(ctx.documentSerial, info.page, info.resources, streams,
                                         &namesBudget(ctx, source))
            : QPDFObjectHandle();
    if (replayNamesResources && resources.isInitialized())
        dict.replaceKey("/Resources", pageFormResources(ctx, sourceHandle, resources, dict.getKey("/Resources"),
                                                        partForms));
    for (QPDFObjectHandle& drawn : drawing) {
        if (resources.isInitialized())
            importEntry(ctx, sourceHandle, drawn.getDict(), "/Resources", resources);
        else
            drawn.getDict().replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    }
    if (!group.isNull())
        dict.replaceKey("/Group", formGroup(ctx, sourceHandle, group));
    dropSourceWarnings(source);

    Placeable placeable;
    placeable.xobject = form;
    placeable.width = geometry.width;
    placeable.height = geometry.height;
    keepOnlyNumberOnceWritten(ctx, sourceHandle, [formKey](ContentSource& open) -> ContentSource::Form* {
        auto found = open.forms.find(formKey);
        return found != open.forms.end() ? &found->second : nullptr;
    });
    for (const QPDFObjectHandle& stream : parts->distinct)
        source.partsInForms.insert(stream.getObjGen());
    if (alike.size() < MaxSharedFormCandidates)
        alike.push_back({info.resources, group, formKey});
    source.lastFormProblem = problem;
    ContentSource::Form& made = source.forms[formKey];
    made = ContentSource::Form{std::move(placeable), ctx.pageObjectsSerial, 0, std::move(problem)};
    return made.placeable;
}

}  // namespace pdfengine
