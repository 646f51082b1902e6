// Inner forms of content streams that several pages show differently
// (SharedContentStreams, sharedstreams.h): such a stream goes into the output
// once for each /Resources its pages draw it with, and each page's own form
// draws it clipped to that page's box.
#include "pdfengine/pagecopy/content/innerforms.h"

#include <algorithm>

#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/content/formentries.h"
#include "pdfengine/pagecopy/content/formstreams.h"
#include "pdfengine/pagecopy/content/madeforms.h"
#include "pdfengine/pagecopy/content/sourcebudgets.h"
#include "pdfengine/pagecopy/content/samevalue.h"

namespace pdfengine {

namespace {

// The streams that pages of `source` share, found on first need.
const SharedContentStreams& sharedStreams(ContentSource& source)
{
    if (!source.sharedContent) {
        try {
            source.sharedContent.emplace(sourcePages(source));
        } catch (const std::exception&) {
            source.sharedContent.emplace();  // damaged: each page keeps its stream to itself
        }
        dropSourceWarnings(source);
    }
    return *source.sharedContent;
}

}  // namespace

// The box that holds what every page showing `stream` as its one content
// shows of it, when pages show it differently (SharedContentStreams, found
// once per source) and it holds `crop`; nullopt otherwise.
std::optional<Rect> sharedContentBox(ContentSource& source, QPDFObjectHandle stream, const Rect& crop)
{
    std::optional<Rect> box = sharedStreams(source).box(stream.getObjGen());
    if (box && !contains(*box, crop, 0))
        return std::nullopt;
    return box;
}

bool namedByOnePage(ContentSource& source, QPDFObjectHandle stream)
{
    return !sharedStreams(source).namedByPages(stream.getObjGen());
}

// The inner form of `stream`, the one content of page `info` that other
// pages show differently, for the output document: its data as stored, in
// the content's own space within `box`, with the page's resources. Made
// once for each /Resources the pages draw with. Null when the stream's
// filters cannot be copied, or when the stream has as many inner forms with
// other resources as are looked at.
const Placeable* contentForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& sourceHandle,
                             QPDFObjectHandle stream, SourcePageInfo& info, const Rect& box)
{
    ContentSource& source = *sourceHandle;
    const QPDFObjGen content = stream.getObjGen();
    std::vector<ContentSource::ContentForm>& made = source.contentForms[content];
    auto same = std::find_if(made.begin(), made.end(), [&](const ContentSource::ContentForm& other) {
        return sameValue(other.resources, info.resources);
    });
    if (same != made.end())
        if (const Placeable* named = namedOnOpenPage(ctx, same->form))
            return named;
    if (same == made.end() && made.size() >= MaxSharedFormCandidates)
        return nullptr;
    QPDFObjectHandle form = storedForm(ctx, sourceHandle, stream);
    if (!form.isInitialized())
        return nullptr;
    QPDFObjectHandle dict = form.getDict();
    makeForm(dict, box);
    if (info.resources.isDictionary())
        importEntry(ctx, sourceHandle, dict, "/Resources",
                    source.resourceUse.forPage(ctx.documentSerial, info.page, info.resources, {stream},
                                               &namesBudget(ctx, source)));
    else
        dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    if (same == made.end())
        same = made.insert(made.end(), {info.resources, {}});
    Placeable placeable;
    placeable.xobject = form;
    same->form = ContentSource::Form{std::move(placeable), ctx.pageObjectsSerial, 0, {}};
    keepOnlyNumberOnceWritten(ctx, sourceHandle,
                              [content, slot = same - made.begin()](ContentSource& open) -> ContentSource::Form* {
                                  auto found = open.contentForms.find(content);
                                  if (found == open.contentForms.end() || slot >= std::ssize(found->second))
                                      return nullptr;
                                  return &found->second[static_cast<std::size_t>(slot)].form;
                              });
    return &same->form.placeable;
}

}  // namespace pdfengine
