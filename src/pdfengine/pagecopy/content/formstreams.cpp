// The streams of forms made of a source page's content: as stored, where
// they decode to their end (or damaged, where a page's one stream is drawn
// as far as it decodes), or joined, decoded again when the page is written.
#include "pdfengine/pagecopy/content/formstreams.h"

#include <cstdint>
#include <unordered_set>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "pdfengine/output/document.h"
#include "pdfengine/pagecopy/content/contentdamage.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

// A form stream with the data of the source's `stream`, a content stream, as
// stored, its filters kept, damaged or not; uninitialized when its filters
// cannot be copied.
QPDFObjectHandle storedFormAsItIs(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                                  QPDFObjectHandle stream)
{
    try {
        return SourceReferences(ctx, source).storedStream(stream);
    } catch (const std::exception&) {
        return {};
    }
}

// A form stream with the data of the source's `stream`, a content stream, as
// stored, its filters kept; uninitialized when its filters cannot be
// copied or its data is damaged (it is then decoded: joinedForm).
QPDFObjectHandle storedForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source, QPDFObjectHandle stream)
{
    if (damagedContent(ctx, *source, stream))
        return {};
    return storedFormAsItIs(ctx, source, stream);
}

// A form stream with the parts of a page's content joined (joinedcontent.h);
// what they lose goes to `problem`.
QPDFObjectHandle joinedForm(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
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
    auto buffer = std::make_unique<Pl_Buffer>("joined content");
    auto deflate = std::make_unique<Pl_Flate>("joined content", buffer.get(), Pl_Flate::a_deflate);
    const JoinedContent joined = joinContent(std::move(parts), deflate.get());
    problem = joined.problem;
    if (joined.trimmed) {
        // A damaged part goes out shorter than it decoded: written again.
        deflate.reset();
        buffer = std::make_unique<Pl_Buffer>("joined content");
        deflate = std::make_unique<Pl_Flate>("joined content", buffer.get(), Pl_Flate::a_deflate);
        writeJoinedContent(joined, *deflate);
    }
    deflate->finish();
    form.replaceStreamData(buffer->getBufferSharedPointer(), QPDFObjectHandle::newName("/FlateDecode"),
                           QPDFObjectHandle::newNull());
    return form;
}

// The streams of a page's /Contents, in order.
std::vector<QPDFObjectHandle> contentStreams(QPDFObjectHandle page)
{
    std::vector<QPDFObjectHandle> streams;
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        // The items at once, not one by one: an array of many thousand
        // parts is read for every page that lists it.
        streams = contents.getArrayAsVector();
        std::erase_if(streams, [](QPDFObjectHandle& part) { return !part.isStream(); });
    }
    return streams;
}

std::shared_ptr<const ContentParts> pageContentParts(ContentSource& source, QPDFObjectHandle page)
{
    const auto list = [&page] {
        auto parts = std::make_shared<ContentParts>();
        parts->listed = contentStreams(page);
        std::unordered_set<std::uint64_t> seen;
        for (const QPDFObjectHandle& stream : parts->listed) {
            const QPDFObjGen og = stream.getObjGen();
            const auto key = static_cast<std::uint64_t>(static_cast<std::uint32_t>(og.getObj())) << 32 |
                             static_cast<std::uint32_t>(og.getGen());
            if (seen.insert(key).second)
                parts->distinct.push_back(stream);
        }
        return parts;
    };
    QPDFObjectHandle contents = page.getKey("/Contents");
    if (!contents.isArray() || !contents.isIndirect())
        return list();
    std::shared_ptr<const ContentParts>& listed = source.contentParts[contents.getObjGen()];
    if (!listed)
        listed = list();
    return listed;
}

}  // namespace pdfengine
