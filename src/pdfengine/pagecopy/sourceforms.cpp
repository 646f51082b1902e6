// What the files that draw source pages share: the forms a source made for
// the output document, found again and named on the open page; content
// streams made forms (as stored, or joined where they must be decoded); what
// reading a content stream told (whether it decodes to its end, what state
// it leaves), each read once within the source's budget; small readers of a
// page's values and content.
#include "pdfengine/pagecopy/sourceforms.h"

#include <algorithm>
#include <limits>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "pdfengine/output/document.h"
#include "pdfengine/output/plainwriter.h"
#include "pdfengine/pagecopy/pagecontent.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

// Direct values compared item by item up to this many items; beyond, they
// count as unequal (the page gets a form of its own).
constexpr int MaxComparedItems = 256;

bool sameValue(QPDFObjectHandle a, QPDFObjectHandle b, int& budget)
{
    if (--budget < 0)
        return false;
    if (!a.isInitialized() || !b.isInitialized())
        return a.isInitialized() == b.isInitialized();
    if (a.isIndirect() || b.isIndirect())
        return a.isIndirect() && b.isIndirect() && a.getObjGen() == b.getObjGen();
    if (a.getTypeCode() != b.getTypeCode())
        return false;
    switch (a.getTypeCode()) {
    case ::ot_null: return true;
    case ::ot_boolean: return a.getBoolValue() == b.getBoolValue();
    case ::ot_integer: return a.getIntValue() == b.getIntValue();
    case ::ot_real: return a.getRealValue() == b.getRealValue();
    case ::ot_name: return a.getName() == b.getName();
    case ::ot_string: return a.getStringValue() == b.getStringValue();
    case ::ot_array: {
        const int n = a.getArrayNItems();
        if (n != b.getArrayNItems())
            return false;
        for (int i = 0; i < n; ++i)
            if (!sameValue(a.getArrayItem(i), b.getArrayItem(i), budget))
                return false;
        return true;
    }
    case ::ot_dictionary: {
        const std::map<std::string, QPDFObjectHandle> left = a.getDictAsMap(), right = b.getDictAsMap();
        if (left.size() != right.size())
            return false;
        for (auto l = left.begin(), r = right.begin(); l != left.end(); ++l, ++r)
            if (l->first != r->first || !sameValue(l->second, r->second, budget))
                return false;
        return true;
    }
    default: return false;
    }
}

// The bytes `source` takes as stored.
std::uint64_t storedSize(SourceDocument& source)
{
    const qpdf_offset_t at = source.input->tell();
    source.input->seek(0, SEEK_END);
    const auto size = static_cast<std::uint64_t>(std::max<qpdf_offset_t>(source.input->tell(), 0));
    source.input->seek(at, SEEK_SET);
    return size;
}

}  // namespace

// Whether `a` and `b`, values of one source, are the same: one indirect
// object, or direct values equal item by item.
bool sameValue(QPDFObjectHandle a, QPDFObjectHandle b)
{
    int budget = MaxComparedItems;
    return sameValue(std::move(a), std::move(b), budget);
}

// The budget of decoded content that the checks of `source` spend (made on
// first need: its size is then read).
ContentReadBudget& contentBudget(ContextImpl& ctx, SourceDocument& source)
{
    if (!source.contentBudget)
        source.contentBudget = ctx.sourceContentBudget ? ContentReadBudget(ctx.sourceContentBudget)
                                                       : ContentReadBudget::forSource(storedSize(source));
    return *source.contentBudget;
}

// The budget of decoded content that the reading of what resources the
// pages of `source` use spends.
ContentReadBudget& namesBudget(ContextImpl& ctx, SourceDocument& source)
{
    if (!source.namesBudget)
        source.namesBudget = ctx.sourceContentBudget ? ContentReadBudget(ctx.sourceContentBudget)
                                                     : ContentReadBudget::forResourceUse(storedSize(source));
    return *source.namesBudget;
}

// `made`, a form made for the output document, as the open page names it;
// null when its page was never written (it is to be made again).
const Placeable* namedOnOpenPage(ContextImpl& ctx, SourceDocument::Form& made)
{
    if (made.pageObjects != ctx.pageObjectsSerial) {
        if (!made.number || !ctx.doc->writer)
            return nullptr;
        // Written with an earlier page: this page names it by number.
        made.placeable.xobject = ctx.pageObjects().makeIndirectObject(QPDFObjectHandle::newInteger(0));
        ctx.doc->writer->alias(made.placeable.xobject, made.number);
        made.pageObjects = ctx.pageObjectsSerial;
    }
    return &made.placeable;
}

// Once the open page is written (page by page), the form that `find` finds
// again keeps only its output number, if it is still the one made among
// that page's objects: the page's objects go.
void keepOnlyNumberOnceWritten(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source,
                               std::function<SourceDocument::Form*(SourceDocument&)> find)
{
    if (!ctx.doc->writer)
        return;
    ctx.currentPage("fitPdiPage")
        .afterWrite.push_back([weak = std::weak_ptr<SourceDocument>(source), find = std::move(find),
                               serial = ctx.pageObjectsSerial](PlainDocumentWriter& writer) {
            std::shared_ptr<SourceDocument> open = weak.lock();
            if (!open)
                return;
            SourceDocument::Form* made = find(*open);
            if (!made || made->pageObjects != serial)
                return;
            made->number = writer.writtenNumber(made->placeable.xobject);
            made->placeable.xobject = QPDFObjectHandle();
        });
}

// What decoding `stream`, a content stream of `source`, to its end tells:
// read once for the source, within its budget (contentBudget).
const ContentDecode& contentDecode(ContextImpl& ctx, SourceDocument& source, QPDFObjectHandle stream)
{
    SourceDocument::ContentReading& reading = source.contentReadings[stream.getObjGen()];
    // A stream read to its end for what closes it, or for the state it
    // leaves, decoded whole then: it is not decoded again.
    const auto left = source.partsLeftState.find(stream.getObjGen());
    const bool readWhole = (reading.effect && *reading.effect && (*reading.effect)->readToEnd) ||
                           (left != source.partsLeftState.end() && left->second);
    if (!reading.decode && readWhole) {
        reading.decode = ContentDecode{ContentDecode::Outcome::Whole, {}};
    } else if (!reading.decode) {
        try {
            reading.decode = checkDecodes(stream, contentBudget(ctx, source));
        } catch (const std::exception&) {
            reading.decode = ContentDecode{};
        }
        dropSourceWarnings(source);
    }
    return *reading.decode;
}

// Whether `stream`, a content stream of `source`, is damaged: copied as
// stored, it would carry the damage into the output.
bool damagedContent(ContextImpl& ctx, SourceDocument& source, QPDFObjectHandle stream)
{
    return contentDecode(ctx, source, stream).outcome == ContentDecode::Outcome::Damaged;
}

// The line of the streams of a page's content `streams` of `source` that
// do not decode to their end (cutShortLine); empty where all do.
std::string damagedPartsLine(ContextImpl& ctx, SourceDocument& source, const std::vector<QPDFObjectHandle>& streams)
{
    std::vector<PartDamage> damaged;
    for (std::size_t i = 0; i < streams.size(); ++i)
        if (const ContentDecode& decoded = contentDecode(ctx, source, streams[i]);
            decoded.outcome == ContentDecode::Outcome::Damaged)
            damaged.push_back({i + 1, decoded.damage});
    return cutShortLine(damaged, streams.size());
}

// A form stream with the data of the source's `stream`, a content stream, as
// stored, its filters kept, damaged or not; uninitialized when its filters
// cannot be copied.
QPDFObjectHandle storedFormAsItIs(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source,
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
QPDFObjectHandle storedForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, QPDFObjectHandle stream)
{
    if (damagedContent(ctx, *source, stream))
        return {};
    return storedFormAsItIs(ctx, source, stream);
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
        for (int i = 0, n = contents.getArrayNItems(); i < n; ++i)
            if (QPDFObjectHandle part = contents.getArrayItem(i); part.isStream())
                streams.push_back(part);
    }
    return streams;
}

// Makes `dict` a form XObject's that draws within `box`.
void makeForm(QPDFObjectHandle dict, const Rect& box)
{
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/FormType", QPDFObjectHandle::newInteger(1));
    dict.replaceKey("/BBox", pdfRectangle(box.llx, box.lly, box.urx, box.ury));
}

// What the content of `stream` of `source` does to the state that closing
// it needs (ContentEffect), read once for the source within its budget (or,
// with `pastBudget`, once more past it where the budget ran out); nullopt
// where that cannot be told.
const std::optional<ContentEffect>& cachedContentEffect(ContextImpl& ctx, SourceDocument& source,
                                                        const QPDFObjectHandle& stream, bool pastBudget)
{
    SourceDocument::ContentReading& reading = source.contentReadings[stream.getObjGen()];
    const auto read = [&](ContentReadBudget& budget) {
        reading.effect.emplace();
        try {
            *reading.effect = contentEffect(stream, budget);
        } catch (const std::exception&) {
            reading.effect->reset();
        }
        dropSourceWarnings(source);
    };
    if (!reading.effect) {
        ContentReadBudget& budget = contentBudget(ctx, source);
        read(budget);
        reading.overBudget = !*reading.effect && budget.left() == 0;
    }
    if (pastBudget && reading.overBudget) {
        reading.overBudget = false;
        ContentReadBudget past(std::numeric_limits<std::uint64_t>::max());
        read(past);
    }
    return *reading.effect;
}

// Drops what `source` made for an earlier output document.
void formsForDocument(ContextImpl& ctx, SourceDocument& source)
{
    if (source.formsForDocument != ctx.documentSerial) {
        source.forms.clear();
        source.contentForms.clear();
        source.formsByContent.clear();
        source.placedPatterns.clear();
        source.closingStreams.clear();
        source.partsInForms.clear();
        source.formsForDocument = ctx.documentSerial;
    }
}

}  // namespace pdfengine
