// The form XObject of a source page for the output document (formForPage):
// made once per output document, shared by pages that draw alike. Its one
// content stream goes out as stored, or as the inner form of a stream that
// other pages show too (sharedforms.h); several parts are drawn part by part,
// each distinct part a form of its own (partbypart.h), or joined
// (pagecontent.h).
#include "pdfengine/pagecopy/pageforms.h"

#include <algorithm>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "pdfengine/output/document.h"
#include "pdfengine/pagecopy/pagecontent.h"
#include "pdfengine/pagecopy/partbypart.h"
#include "pdfengine/pagecopy/placedgroups.h"
#include "pdfengine/pagecopy/sharedforms.h"
#include "pdfengine/pagecopy/sourceforms.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

// The form made already under `key` for the output document, as the open
// page names it; null when there is none, or when its page was never written
// (it is made again).
const Placeable* madeForm(ContextImpl& ctx, SourceDocument& source, const std::pair<int, bool>& key)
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

SourceDocument::SharedFormKey sharedFormKey(const std::vector<QPDFObjectHandle>& streams,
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

// A form stream with the parts of a page's content joined (pagecontent.h);
// what they lose goes to `problem`.
QPDFObjectHandle joinedForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source,
                            std::vector<QPDFObjectHandle> parts, std::string& problem)
{
    QPDF& out = ctx.pageObjects();
    QPDFObjectHandle form = out.makeIndirectObject(QPDFObjectHandle::newStream(&out));
    if (ctx.doc->writer) {
        // Measured now, decoded again and compressed when the page is written.
        JoinedContent joined = joinContent(std::move(parts), nullptr);
        problem = joined.problem;
        form.replaceStreamData(std::make_shared<JoinedContentData>(source, std::move(joined)),
                               QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        return form;
    }
    // Written at close: compressed now, held so until then.
    Pl_Buffer buffer("joined content");
    Pl_Flate deflate("joined content", &buffer, Pl_Flate::a_deflate);
    problem = joinContent(std::move(parts), &deflate).problem;
    deflate.finish();
    form.replaceStreamData(buffer.getBufferSharedPointer(), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
    return form;
}

}  // namespace

void importEntry(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, QPDFObjectHandle dict,
                 const std::string& key, QPDFObjectHandle value)
{
    SourceReferences refs(ctx, source);
    dict.replaceKey(key, refs.source(value, refs.page()));
}

const Placeable& formForPage(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle, int index,
                             bool withGroup)
{
    const std::pair<int, bool> formKey{index, withGroup};
    SourceDocument& source = *sourceHandle;
    formsForDocument(ctx, source);
    if (const Placeable* made = madeForm(ctx, source, formKey))
        return *made;
    SourcePageInfo info = sourcePages(source).at(static_cast<size_t>(index));
    const PageGeometry geometry = sourcePageGeometry(source, index);

    const std::vector<QPDFObjectHandle> streams = contentStreams(info.page);

    // A page that draws what another page drew shares its form.
    QPDFObjectHandle group = info.page.getKey("/Group");
    if (!group.isDictionary() || !withGroup)
        group = QPDFObjectHandle::newNull();
    std::vector<SourceDocument::SharedForm>& alike =
        source.formsByContent[sharedFormKey(streams, geometry, !group.isNull())];
    for (const SourceDocument::SharedForm& other : alike)
        if (sameValue(other.resources, info.resources) && sameValue(other.group, group))
            if (const Placeable* made = madeForm(ctx, source, other.form))
                return *made;

    QPDFObjectHandle form;
    std::string problem;
    // Each distinct part of a page drawn part by part (or the inner form of
    // its one content): its form, its name in the page form's content, and
    // whether it is the inner form of a stream that other pages
    // show too (made with its resources for every page that shows it).
    struct PartForm {
        QPDFObjectHandle form;
        std::string name;
        bool inner = false;
    };
    std::vector<PartForm> partForms;
    // A stream that other pages show too, differently: its inner form, drawn
    // in this page's form, which clips it to this page's box.
    auto innerForm = [&](const QPDFObjectHandle& stream) -> const Placeable* {
        std::optional<Rect> box = sharedContentBox(source, stream, geometry.crop);
        return box ? contentForm(ctx, sourceHandle, stream, info, *box) : nullptr;
    };
    if (streams.size() == 1) {
        if (const Placeable* inner = innerForm(streams.front())) {
            partForms.push_back({inner->xobject, "/P1", true});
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
        // stored.
        form = storedForm(ctx, sourceHandle, streams.front());
    } else if (drawnPartByPart(ctx, source, streams, sharesPart)) {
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
        if (!partForms.empty()) {
            form = ctx.pageObjects().makeIndirectObject(QPDFObjectHandle::newStream(&ctx.pageObjects()));
            form.replaceStreamData(drawing, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
        }
    }
    if (!form.isInitialized() || form.isNull())
        form = joinedForm(ctx, sourceHandle, streams, problem);
    QPDFObjectHandle dict = form.getDict();
    const Rect& crop = geometry.crop;
    makeForm(dict, crop);
    auto matrix = QPDFObjectHandle::newArray();
    for (double v : geometry.toBox)
        matrix.appendItem(pdfReal(v));
    dict.replaceKey("/Matrix", matrix);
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
            makeForm(part.form.getDict(), crop);
            drawing.push_back(part.form);
        }
        auto own = QPDFObjectHandle::newDictionary();
        own.replaceKey("/XObject", xobjects);
        dict.replaceKey("/Resources", own);
    }
    const QPDFObjectHandle resources =
        info.resources.isDictionary() && !drawing.empty()
            ? source.resourceUse.forPage(ctx.documentSerial, info.page, info.resources, streams,
                                         &namesBudget(ctx, source))
            : QPDFObjectHandle();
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
    keepOnlyNumberOnceWritten(ctx, sourceHandle, [formKey](SourceDocument& open) -> SourceDocument::Form* {
        auto found = open.forms.find(formKey);
        return found != open.forms.end() ? &found->second : nullptr;
    });
    if (alike.size() < MaxSharedFormCandidates)
        alike.push_back({info.resources, group, formKey});
    source.lastFormProblem = problem;
    SourceDocument::Form& made = source.forms[formKey];
    made = SourceDocument::Form{std::move(placeable), ctx.pageObjectsSerial, 0, std::move(problem)};
    return made.placeable;
}

}  // namespace pdfengine
