#include "pdfengine/pdisource.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>
#include <qpdf/QPDFExc.hh>

#include "pdfengine/annotationimport.h"
#include "pdfengine/context.h"
#include "pdfengine/document.h"
#include "pdfengine/memoryinput.h"
#include "pdfengine/optionalcontent.h"
#include "pdfengine/pagecontent.h"
#include "pdfengine/pagegeometry.h"
#include "pdfengine/placedgroups.h"
#include "pdfengine/plainwriter.h"
#include "pdfengine/sourceimport.h"
#include "pdfengine/trailedinput.h"
#include "pdfengine/xrefstreams.h"

namespace pdfengine {

namespace {

// Limits against hostile files.
constexpr size_t MaxXmpBytes = 4 * 1024 * 1024;


int versionMinor(QPDF& q)
{
    std::string v = q.getPDFVersion();
    if (v.size() >= 3 && v[0] == '1' && v[1] == '.' && v[2] >= '0' && v[2] <= '9')
        return v[2] - '0';
    if (!v.empty() && v[0] >= '2' && v[0] <= '9')
        return 7;
    return 4;
}

int openSource(ContextImpl& c, const std::function<std::shared_ptr<InputSource>()>& makeInput,
               std::string_view options, std::string_view password)
{
    OptionList list = OptionList::parse(options, {{"infomode", OptionType::Boolean}});
    try {
        auto source = std::make_shared<SourceDocument>();
        source->serial = ++c.sourceSerial;
        source->infoMode = list.boolean("infomode");
        source->input = makeInput();
        if (password.find('\0') != std::string_view::npos)
            throw Error(errc::ProtectedSource, "The source PDF is protected and the password does not open it");
        source->qpdf = std::make_unique<QPDF>();
        QPDF& q = *source->qpdf;
        q.setSuppressWarnings(true);
        q.setAttemptRecovery(true);
        // A cross-reference stream whose rows cannot be right is not read:
        // libqpdf finds the objects by a scan of the file instead, which
        // decodes no cross-reference stream.
        const std::optional<DamagedXRefStream> damaged = findDamagedXRefStream(source->input);
        if (damaged) {
            q.setIgnoreXRefStreams(true);
            source->openWarning = damagedXRefStreamWarning(*damaged);
            // The scan finds the trailer such a file keeps in its newest
            // cross-reference stream after the file's last byte.
            if (!damaged->trailer.empty())
                source->input = std::make_shared<TrailedInputSource>(source->input,
                                                                     "\ntrailer\n" + damaged->trailer + "\n");
        }
        // Why a source is refused: what a damaged stream cost, where one was
        // left out.
        const auto refused = [&](const std::string& without) {
            if (!damaged)
                return unreadableSource();
            return Error(errc::SourceUnreadable, "The source PDF is damaged beyond repair: " +
                                                     damagedXRefStreamProblem(*damaged) + ", and without it " +
                                                     without);
        };
        std::string pw(password);
        try {
            q.processInputSource(source->input, pw.c_str());
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() == qpdf_e_password)
                throw Error(errc::ProtectedSource, "The source PDF is protected and the password does not open it");
            throw refused("its objects cannot be read (" + e.getMessageDetail() + ")");
        }
        dropSourceWarnings(*source);
        if (q.isEncrypted() && !q.ownerPasswordMatched() && !source->infoMode)
            throw Error(errc::ProtectedSource,
                        "The source PDF is protected; importing its pages needs its owner password");
        try {
            if (!q.getRoot().isDictionary())
                throw refused("its catalog cannot be found");
        } catch (const QPDFExc& e) {
            throw refused("its catalog cannot be found (" + e.getMessageDetail() + ")");
        }
        sourcePages(*source);
        if (!source->infoMode && source->pages->empty())
            throw Error(errc::SourceUnreadable, source->pages->noPageReason());
        return c.sources.add(std::move(source));
    } catch (const Error& e) {
        return c.recordError(e);
    } catch (const std::exception&) {
        return c.recordError(unreadableSource());
    }
}

}  // namespace

void dropSourceWarnings(SourceDocument& source) { source.unreadableNames.take(*source.qpdf, *source.input); }

bool SourceObjectSet::insert(QPDFObjGen object)
{
    const int number = object.getObj();
    if (object.getGen() != 0 || number < 0 || number >= MaxBitNumber)
        return m_rest.insert(object).second;
    const auto bit = static_cast<size_t>(number);
    if (bit >= m_bits.size())
        m_bits.resize(std::min(std::max(bit + 1, m_bits.size() * 2), static_cast<size_t>(MaxBitNumber)));
    if (m_bits[bit])
        return false;
    m_bits[bit] = true;
    return true;
}

PageGeometry sourcePageGeometry(SourceDocument& source, int index)
{
    if (!source.lastGeometry || source.lastGeometry->first != index)
        source.lastGeometry.emplace(index, pageGeometry(sourcePages(source).at(static_cast<size_t>(index))));
    return source.lastGeometry->second;
}

const SourcePageList& sourcePages(SourceDocument& source)
{
    if (!source.pages) {
        source.pages = readPageTree(*source.qpdf);
        source.pagesWarning = source.pages->warning();
        dropSourceWarnings(source);
    }
    return *source.pages;
}

// ---------------------------------------------------------------------------
// Forms made from source pages

namespace {

// Direct values compared item by item up to this many items; beyond, they
// count as unequal (the page gets a form of its own).
constexpr int MaxComparedItems = 256;
// Forms looked at for a page that draws what other pages draw, with
// resources or groups of their own.
constexpr std::size_t MaxSharedFormCandidates = 8;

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

// Whether `a` and `b`, values of one source, are the same: one indirect
// object, or direct values equal item by item.
bool sameValue(QPDFObjectHandle a, QPDFObjectHandle b)
{
    int budget = MaxComparedItems;
    return sameValue(std::move(a), std::move(b), budget);
}

void addLine(std::string& lines, const std::string& line)
{
    if (!line.empty())
        lines += (lines.empty() ? "" : "; ") + line;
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

// What decoding `stream`, a content stream of `source`, to its end tells:
// read once for the source, within its budget (contentBudget).
const ContentDecode& contentDecode(ContextImpl& ctx, SourceDocument& source, QPDFObjectHandle stream)
{
    SourceDocument::ContentReading& reading = source.contentReadings[stream.getObjGen()];
    if (!reading.decode && reading.effect && *reading.effect) {
        reading.decode = ContentDecode{ContentDecode::Outcome::Whole, {}};  // read to its end already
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

// A form stream with the data of the source's `stream`, a content stream, as
// stored, its filters kept; uninitialized when its filters cannot be
// copied or its data is damaged (it is then decoded: joinedForm).
QPDFObjectHandle storedForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, QPDFObjectHandle stream)
{
    if (damagedContent(ctx, *source, stream))
        return {};
    try {
        return SourceReferences(ctx, source).storedStream(stream);
    } catch (const std::exception&) {
        return {};
    }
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

// The box that holds what every page showing `stream` as its one content
// shows of it, when pages show it differently (SharedContentStreams, found
// once per source) and it holds `crop`; nullopt otherwise.
std::optional<Rect> sharedContentBox(SourceDocument& source, QPDFObjectHandle stream, const Rect& crop)
{
    if (!source.sharedContent) {
        try {
            source.sharedContent.emplace(sourcePages(source));
        } catch (const std::exception&) {
            source.sharedContent.emplace();  // damaged: each page keeps its stream to itself
        }
        dropSourceWarnings(source);
    }
    std::optional<Rect> box = source.sharedContent->box(stream.getObjGen());
    if (box && !contains(*box, crop, 0))
        return std::nullopt;
    return box;
}

// Makes `dict` a form XObject's that draws within `box`.
void makeForm(QPDFObjectHandle dict, const Rect& box)
{
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/FormType", QPDFObjectHandle::newInteger(1));
    dict.replaceKey("/BBox", pdfRectangle(box.llx, box.lly, box.urx, box.ury));
}

// The inner form of `stream`, the one content of page `info` that other
// pages show differently, for the output document: its data as stored, in
// the content's own space within `box`, with the page's resources. Made
// once for each /Resources the pages draw with. Null when the stream's
// filters cannot be copied, or when the stream has as many inner forms with
// other resources as are looked at.
const Placeable* contentForm(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle,
                             QPDFObjectHandle stream, SourcePageInfo& info, const Rect& box)
{
    SourceDocument& source = *sourceHandle;
    const QPDFObjGen content = stream.getObjGen();
    std::vector<SourceDocument::ContentForm>& made = source.contentForms[content];
    auto same = std::find_if(made.begin(), made.end(), [&](const SourceDocument::ContentForm& other) {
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
    same->form = SourceDocument::Form{std::move(placeable), ctx.pageObjectsSerial, 0, {}};
    keepOnlyNumberOnceWritten(ctx, sourceHandle,
                              [content, slot = same - made.begin()](SourceDocument& open) -> SourceDocument::Form* {
                                  auto found = open.contentForms.find(content);
                                  if (found == open.contentForms.end() || slot >= std::ssize(found->second))
                                      return nullptr;
                                  return &found->second[static_cast<std::size_t>(slot)].form;
                              });
    return &same->form.placeable;
}

// What the content of `stream` of `source` does to the state that closing
// it needs (ContentEffect), read once for the source within its budget;
// nullopt where that cannot be told.
const std::optional<ContentEffect>& cachedContentEffect(ContextImpl& ctx, SourceDocument& source,
                                                        const QPDFObjectHandle& stream)
{
    SourceDocument::ContentReading& reading = source.contentReadings[stream.getObjGen()];
    if (!reading.effect) {
        reading.effect.emplace();
        // What does not decode to its end cannot be closed: it is not read again.
        if (!reading.decode || reading.decode->outcome != ContentDecode::Outcome::Damaged) {
            try {
                *reading.effect = contentEffect(stream, contentBudget(ctx, source));
            } catch (const std::exception&) {
                reading.effect->reset();
            }
            dropSourceWarnings(source);
        }
    }
    return *reading.effect;
}

// How a page's form draws its parts one by one: after each part's form,
// the state the part leaves set again (leftstate.h), and the matrix, from
// the page form's space, in which the part's form is drawn.
struct PartByPart {
    std::vector<std::string> after;
    std::vector<Matrix> matrices;
    int savedOpen = 0;  // q's the replays leave open, closed after the last part
    bool namesResources = false;  // whether a replay names the page's resources
};

// How the parts of a page are drawn part by part, where they name some
// stream more than once, or one that other pages name too (`sharesPart`),
// and every part that other drawing follows leaves a state that can be set
// again after its form (it draws alone, or leftstate.h): each distinct part
// is then a form of its own. The last part's state needs no replay: what it
// leaves, its form's end sets back with nothing of the page's after it.
// But where the replays before it leave a q open, it must not restore more
// than it saves (its Q would restore the q in the source, but not out of
// its form). Nullopt where the page is joined.
std::optional<PartByPart> drawnPartByPart(ContextImpl& ctx, SourceDocument& source,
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
                known->second = partLeftState(parts[i], contentBudget(ctx, source));
            } catch (const std::exception&) {
                known->second.reset();
            }
            dropSourceWarnings(source);
        }
        if (!known->second)
            return std::nullopt;
        drawn.after.push_back(known->second->replay);
        drawn.matrices.push_back(composeMatrices(known->second->matrix, drawn.matrices.back()));
        drawn.savedOpen += known->second->savedOpen;
        drawn.namesResources = drawn.namesResources || known->second->namesResources;
    }
    drawn.after.emplace_back();
    if (drawn.savedOpen > 0) {
        const std::optional<ContentEffect>& last = cachedContentEffect(ctx, source, parts.back());
        if (!last || last->savedLowest < 0)
            return std::nullopt;
    }
    return drawn;
}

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

// Resources of a page form whose own content sets state again with names
// of the page's `resources` (of the source): those, with the form's own
// XObjects `own` (the forms of its parts, named otherwise) among them.
QPDFObjectHandle withPageResources(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source,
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

// Drops what `source` made for an earlier output document.
void formsForDocument(ContextImpl& ctx, SourceDocument& source)
{
    if (source.formsForDocument != ctx.documentSerial) {
        source.forms.clear();
        source.contentForms.clear();
        source.formsByContent.clear();
        source.storedContent.clear();
        source.formsForDocument = ctx.documentSerial;
    }
}

// The output's copy of `stream`, a content stream of a page of `source`
// drawn as stored, as the open page names it: its data as stored, or as it
// decodes where it is damaged, made once for the output document.
// Uninitialized when its filters cannot be copied.
QPDFObjectHandle storedContentStream(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle,
                                     QPDFObjectHandle stream)
{
    SourceDocument& source = *sourceHandle;
    const QPDFObjGen content = stream.getObjGen();
    if (auto found = source.storedContent.find(content); found != source.storedContent.end()) {
        if (const Placeable* named = namedOnOpenPage(ctx, found->second))
            return named->xobject;
        source.storedContent.erase(found);
    }
    QPDFObjectHandle copy;
    if (damagedContent(ctx, source, stream)) {
        std::string said;  // the page's line says it (cutShortLine)
        copy = joinedForm(ctx, sourceHandle, {stream}, said);
    } else {
        copy = storedForm(ctx, sourceHandle, stream);
    }
    if (!copy.isInitialized())
        return copy;
    Placeable placeable;
    placeable.xobject = copy;
    source.storedContent[content] = SourceDocument::Form{std::move(placeable), ctx.pageObjectsSerial, 0, {}};
    keepOnlyNumberOnceWritten(ctx, sourceHandle, [content](SourceDocument& open) -> SourceDocument::Form* {
        auto found = open.storedContent.find(content);
        return found != open.storedContent.end() ? &found->second : nullptr;
    });
    return copy;
}

// What closes the content of `streams` of `source` (closingOf), each
// stream read once for the source within its budget; nullopt where that
// cannot be told or the content cannot be closed.
std::optional<std::string> contentClosing(ContextImpl& ctx, SourceDocument& source,
                                          const std::vector<QPDFObjectHandle>& streams)
{
    std::vector<ContentEffect> effects;
    effects.reserve(streams.size());
    for (const QPDFObjectHandle& stream : streams) {
        const std::optional<ContentEffect>& effect = cachedContentEffect(ctx, source, stream);
        if (!effect)
            return std::nullopt;
        effects.push_back(*effect);
    }
    return closingOf(effects);
}

// The form of the page `stored` for the open page, which draws it after all,
// with the lines of the form that the page's lines as given did not hold in
// ctx.endPageWarning.
const Placeable& drawnAsFormAfterAll(ContextImpl& ctx, const PageState::StoredPage& stored)
{
    SourceDocument& source = *stored.source;
    const std::size_t namesBefore = source.unreadableNames.count();
    const Placeable& form = formForPage(ctx, stored.source, stored.index, true);
    std::string lines;
    for (const std::string& line : {source.lastFormProblem, source.unreadableNames.line(namesBefore)})
        if (std::find(stored.givenLines.begin(), stored.givenLines.end(), line) == stored.givenLines.end())
            addLine(lines, line);
    if (!lines.empty())
        ctx.endPageWarning = {stored.index + 1, std::move(lines)};
    return form;
}

// Whether the transparency group that a page drawn as stored carried to the
// output page may stay there now that the output page draws after it. It
// may where the page had none, and where it draws what follows as the
// output page's group drawn from forms does (placedgroups.h): a page alone
// on its sheet leaves its group to the sheet there too, and what is drawn
// after it (headers, footers, stamps) then blends in that group's colour
// space either way. Not so
//  - with a knockout group: on the page it would knock out what is drawn
//    over the placed page too, where on the form it only knocks out the
//    page's own objects;
//  - beside other placed pages: each then keeps its group on its form (as
//    PlacedPageGroups rules for pages that do not stand first and alone),
//    and a group of the output page would blend theirs in its colour space.
bool pageGroupStays(SourceDocument& source, const PageState::StoredPage& stored)
{
    if (!stored.carriesGroup)
        return true;
    if (stored.sharesSheet)
        return false;
    QPDFObjectHandle knockout =
        sourcePages(source).pageObject(static_cast<std::size_t>(stored.index)).getKey("/Group").getKey("/K");
    return !(knockout.isBool() && knockout.getBoolValue());
}

}  // namespace

bool drawPageAsStored(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle, int index,
                      const FitPlacement& placed)
{
    PageState& page = ctx.currentPage("fitPdiPage");
    if (!ctx.storedPageContent || page.storedPage || !page.content.empty())
        return false;
    SourceDocument& source = *sourceHandle;
    formsForDocument(ctx, source);
    SourcePageInfo info = sourcePages(source).at(static_cast<size_t>(index));
    QPDFObjectHandle group = info.page.getKey("/Group");
    if (group.isDictionary() && page.dict.hasKey("/Group"))
        return false;
    const std::vector<QPDFObjectHandle> streams = contentStreams(info.page);
    if (streams.empty())
        return false;
    QPDFObjectHandle resources =
        info.resources.isDictionary()
            ? source.resourceUse.forPage(ctx.documentSerial, info.page, info.resources, streams,
                                         &namesBudget(ctx, source))
            : QPDFObjectHandle::newDictionary();
    std::map<std::string, QPDFObjectHandle> categories = resources.getDictAsMap();
    for (auto& [category, entries] : categories) {
        QPDFObjectHandle own = page.resources.getKey(category);
        if (own.isDictionary() && entries.isDictionary())
            for (const std::string& name : entries.getKeys())
                if (own.hasKey(name))
                    return false;
    }
    std::vector<QPDFObjectHandle> copies;
    std::vector<PartDamage> damaged;
    for (std::size_t i = 0; i < streams.size(); ++i) {
        copies.push_back(storedContentStream(ctx, sourceHandle, streams[i]));
        if (!copies.back().isInitialized())
            return false;
        if (const ContentDecode& decoded = contentDecode(ctx, source, streams[i]);
            decoded.outcome == ContentDecode::Outcome::Damaged)
            damaged.push_back({i + 1, decoded.damage});
    }
    SourceReferences refs(ctx, sourceHandle);
    for (auto& [category, entries] : categories) {
        if (entries.isDictionary()) {
            QPDFObjectHandle own = page.resources.getKey(category);
            if (!own.isDictionary()) {
                own = QPDFObjectHandle::newDictionary();
                page.resources.replaceKey(category, own);
            }
            for (auto& [name, entry] : entries.getDictAsMap())
                if (QPDFObjectHandle copy = refs.value(entry, refs.page()); copy.isInitialized())
                    own.replaceKey(name, copy);
        } else if (!page.resources.hasKey(category)) {
            if (QPDFObjectHandle copy = refs.value(entries, refs.page()); copy.isInitialized())
                page.resources.replaceKey(category, copy);
        }
    }
    dropSourceWarnings(source);

    // The placement, then the page's own space and box, as its form's
    // /Matrix and /BBox would give them.
    const PageGeometry geometry = sourcePageGeometry(source, index);
    const Rect& crop = geometry.crop;
    const std::string placement = placed.openingOperators();
    ctx.appendContent(placement + pdfMatrix(geometry.toBox) + "cm\n" + pdfNumber(crop.llx) + " " +
                      pdfNumber(crop.lly) + " " + pdfNumber(crop.urx - crop.llx) + " " +
                      pdfNumber(crop.ury - crop.lly) + " re W n");
    page.storedPage = PageState::StoredPage{sourceHandle, index, placement.size(), page.content.size(),
                                            std::move(copies), streams, {}, group.isDictionary()};
    // As libqpdf's copy of the page keeps it: the page's group, with our
    // placement (a matrix and a clip) inside it.
    if (group.isDictionary())
        importEntry(ctx, sourceHandle, page.dict, "/Group", group);
    source.lastFormProblem = cutShortLine(damaged, streams.size());
    return true;
}

QPDFObjectHandle openPageContents(ContextImpl& ctx)
{
    PageState& page = ctx.currentPage("endPage");
    QPDF& objects = page.objects ? *page.objects : *ctx.out;
    if (!page.storedPage)
        return QPDFObjectHandle::newStream(&objects, page.content);
    PageState::StoredPage stored = std::move(*page.storedPage);
    page.storedPage.reset();
    const std::string after = page.content.substr(stored.at);
    std::string closing;
    if (after.find_first_not_of(" \t\r\n") != std::string::npos) {
        const std::optional<std::string> closed =
            pageGroupStays(*stored.source, stored)
                ? contentClosing(ctx, *stored.source, stored.sourceStreams)
                : std::nullopt;
        if (!closed) {
            // Drawn as its form: what the page draws after it then finds
            // the state as it was, and the page's group goes with the form.
            if (stored.carriesGroup)
                page.dict.removeKey("/Group");
            const Placeable& form = drawnAsFormAfterAll(ctx, stored);
            const std::string name = ctx.resourceName("/XObject", form.xobject, "Fm", form.objects);
            page.content = page.content.substr(0, stored.placementEnd) + name + " Do\nQ\n" + after;
            return QPDFObjectHandle::newStream(&objects, page.content);
        }
        closing = *closed + "Q\n";
    }
    auto contents = QPDFObjectHandle::newArray();
    contents.appendItem(objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects, page.content.substr(0, stored.at))));
    for (QPDFObjectHandle& stream : stored.streams)
        contents.appendItem(stream);
    if (!closing.empty())
        contents.appendItem(objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects, "\n" + closing + after)));
    return contents;
}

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
        Rect box;  // in the part's own space, what shows of the page form's box
    };
    std::vector<PartForm> partForms;
    bool replayNamesResources = false;  // whether the form's own content names the page's resources
    // A stream that other pages show too, differently: its inner form, drawn
    // in this page's form, which clips it to this page's box.
    auto innerForm = [&](const QPDFObjectHandle& stream) -> const Placeable* {
        std::optional<Rect> box = sharedContentBox(source, stream, geometry.crop);
        return box ? contentForm(ctx, sourceHandle, stream, info, *box) : nullptr;
    };
    if (streams.size() == 1) {
        if (const Placeable* inner = innerForm(streams.front())) {
            partForms.push_back({inner->xobject, "/P1", true, geometry.crop});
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
    } else if (std::optional<PartByPart> byPart = drawnPartByPart(ctx, source, streams, sharesPart)) {
        std::map<QPDFObjGen, std::size_t> named;
        std::string drawing;
        replayNamesResources = byPart->namesResources;
        const std::string prefix = partNamePrefix(info.resources, streams.size());
        for (std::size_t i = 0; i < streams.size(); ++i) {
            const QPDFObjectHandle& part = streams[i];
            // Drawn after state set again, a part draws in a space of its
            // own, which an inner form's box (made for every page) may not
            // fit: it is then this page's copy of the stream.
            const bool ownSpace = byPart->matrices[i] != Matrix{1, 0, 0, 1, 0, 0};
            const std::optional<Rect> box = boxUnder(byPart->matrices[i], geometry.crop);
            auto [at, first] = named.try_emplace(part.getObjGen(), partForms.size());
            if (first) {
                const std::string name = prefix + std::to_string(partForms.size() + 1);
                const Placeable* inner = box && !ownSpace ? innerForm(part) : nullptr;
                QPDFObjectHandle partForm = inner ? inner->xobject : storedForm(ctx, sourceHandle, part);
                if (!box || !partForm.isInitialized()) {
                    partForms.clear();
                    break;
                }
                partForms.push_back({partForm, name, inner != nullptr, *box});
            } else if (PartForm& again = partForms[at->second]; box && !(again.inner && ownSpace)) {
                if (!again.inner)
                    again.box = bounding(again.box, *box);
            } else {
                partForms.clear();
                break;
            }
            drawing += partForms[at->second].name + " Do\n" + byPart->after[i];
        }
        for (int i = 0; i < byPart->savedOpen; ++i)
            drawing += "Q\n";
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
        dict.replaceKey("/Resources", withPageResources(ctx, sourceHandle, resources, dict.getKey("/Resources")));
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

// ---------------------------------------------------------------------------
// Text strings

namespace {

void appendUtf8(std::string& out, unsigned long cp)
{
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
}

std::string fromUtf16(std::string_view bytes, bool bigEndian)
{
    std::string out;
    auto unit = [&](size_t i) {
        unsigned a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return bigEndian ? (a << 8 | b) : (b << 8 | a);
    };
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
        unsigned long u = unit(i);
        if (u >= 0xD800 && u < 0xDC00 && i + 3 < bytes.size()) {
            unsigned long low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                appendUtf8(out, 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        if (u >= 0xD800 && u < 0xE000)
            u = 0xFFFD;
        appendUtf8(out, u);
    }
    return out;
}

// Replaces bytes that do not form valid UTF-8 with U+FFFD.
std::string validUtf8(std::string_view text)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
        bool ok = len > 0 && i + len <= text.size();
        unsigned long cp = len == 1 ? c : len == 2 ? (c & 0x1F) : len == 3 ? (c & 0x0F) : (c & 0x07);
        for (size_t k = 1; ok && k < len; ++k) {
            unsigned char d = static_cast<unsigned char>(text[i + k]);
            ok = (d & 0xC0) == 0x80;
            cp = (cp << 6) | (d & 0x3F);
        }
        static constexpr unsigned long minimum[] = {0, 0, 0x80, 0x800, 0x10000};
        if (ok && len > 1 && (cp < minimum[len] || cp > 0x10FFFF || (cp >= 0xD800 && cp < 0xE000)))
            ok = false;
        if (ok) {
            out.append(text.substr(i, len));
            i += len;
        } else {
            appendUtf8(out, 0xFFFD);
            ++i;
        }
    }
    return out;
}

}  // namespace

std::string textOf(QPDFObjectHandle string)
{
    if (!string.isString())
        return {};
    std::string raw = string.getStringValue();
    std::string text;
    if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFE && static_cast<unsigned char>(raw[1]) == 0xFF)
        text = fromUtf16(std::string_view(raw).substr(2), true);
    else if (raw.size() >= 2 && static_cast<unsigned char>(raw[0]) == 0xFF && static_cast<unsigned char>(raw[1]) == 0xFE)
        text = fromUtf16(std::string_view(raw).substr(2), false);
    else if (raw.size() >= 3 && raw.compare(0, 3, "\xEF\xBB\xBF") == 0)
        text = validUtf8(std::string_view(raw).substr(3));
    else
        text = string.getUTF8Value();  // PDFDocEncoding
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    return text;
}

// ---------------------------------------------------------------------------
// Context calls

namespace {

// Where page `index` of `source`, placed as `placed` says, lands on the open page.
AnnotationPlacement annotationPlacement(ContextImpl& ctx, SourceDocument& source, int index,
                                        const FitPlacement& placed)
{
    const PageGeometry geometry = sourcePageGeometry(source, index);
    PageState& page = ctx.currentPage("fitPdiPage");
    AnnotationPlacement p;
    p.toPage = composeMatrices(geometry.toBox, placed.matrix);
    p.sourceRotate = geometry.rotate;
    p.page = {0, 0, page.width, page.height};
    if (std::optional<Rect> crop = readRect(page.dict.getKey("/CropBox")))
        p.page = intersection(p.page, *crop);
    p.visible = clippedToFit(placed, intersection(transformRect(p.toPage, geometry.crop), p.page));
    return p;
}

}  // namespace

int Context::openPdi(const std::string& filename, std::string_view options, std::string_view password)
{
    ContextImpl& c = *m_impl;
    auto budget = c.import->budget;
    return openSource(c, [&] { return SafeFileInputSource::open(filename, budget); }, options, password);
}

int Context::openPdiDocument(const std::string& filename, std::string_view options, std::string_view password)
{
    return openPdi(filename, options, password);
}

int Context::openPdiData(std::string data, std::string_view name, std::string_view options,
                         std::string_view password)
{
    ContextImpl& c = *m_impl;
    return openSource(
        c, [&] { return makeMemoryInput(std::string(name), data); }, options,
        password);
}

void Context::closePdi(int document)
{
    ContextImpl& c = *m_impl;
    annotationsSourceClosed(c, *c.sources.get(document, "document"));
    c.sources.remove(document, "document");
}

int Context::openPdiPage(int document, int pageNumber, std::string_view options)
{
    ContextImpl& c = *m_impl;
    OptionList::parse(options, std::initializer_list<OptionSpec>{});
    try {
        SourceDocument& source = *c.sources.get(document, "document");
        if (source.infoMode)
            throw Error(errc::InfoModeOnly, "The source PDF was opened for its information only");
        const auto& pages = sourcePages(source);
        if (pageNumber < 1 || static_cast<size_t>(pageNumber) > pages.size())
            throw Error(errc::PageNotFound, "The source PDF has no page " + std::to_string(pageNumber));
        return c.sourcePages.add(SourcePage{document, pageNumber});
    } catch (const Error& e) {
        return c.recordError(e);
    } catch (const std::exception&) {
        return c.recordError(unreadableSource());
    }
}

void Context::fitPdiPage(int page, double x, double y, std::string_view options)
{
    ContextImpl& c = *m_impl;
    FitOptions fit = parseFitOptions(options);
    SourcePage sp = c.sourcePages.get(page, "page");
    const std::shared_ptr<SourceDocument>& source = c.sources.get(sp.document, "document");
    c.currentPage("fitPdiPage");
    c.lastPageWarning.clear();
    const std::size_t namesBefore = source->unreadableNames.count();
    try {
        const int index = sp.pageNumber - 1;
        PlacedPageGroups& groups = placedPageGroups(c.currentPage("fitPdiPage"));
        // Alone on an empty page, its content as stored; else its form.
        Placeable upright;
        const PageGeometry geometry = sourcePageGeometry(*source, index);
        upright.width = geometry.width;
        upright.height = geometry.height;
        FitPlacement placed;
        const bool stored = c.storedPageContent && c.currentPage("fitPdiPage").content.empty() &&
                            drawPageAsStored(c, source, index, placed = placeObject(c, upright, x, y, fit));
        if (!stored) {
            if (PageState& sheet = c.currentPage("fitPdiPage"); sheet.storedPage)
                sheet.storedPage->sharesSheet = true;
            placed = fitObject(c, groups.formFor(c, source, index), x, y, fit);
        }
        // What the page's content lost leads the line.
        std::string warning = source->lastFormProblem;
        const AnnotationPlacement where = annotationPlacement(c, *source, index, placed);
        if (!stored)
            groups.placed(c, source, index, where.visible);
        importAnnotations(c, source, index, where);
        importOptionalContent(c, source);
        addLine(warning, c.lastPageWarning);
        // What the page's objects named by a name that cannot be read.
        const std::string names = source->unreadableNames.line(namesBefore);
        addLine(warning, names);
        if (stored)
            c.currentPage("fitPdiPage").storedPage->givenLines = {source->lastFormProblem, names};
        c.lastPageWarning = std::move(warning);
        c.highestSourceMinor = std::max(c.highestSourceMinor, versionMinor(*source->qpdf));
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        throw Error(errc::SourceUnreadable, "The page of the source PDF cannot be imported");
    }
}

void Context::closePdiPage(int page) { m_impl->sourcePages.remove(page, "page"); }

double Context::pdiValue(std::string_view key, int document, int page)
{
    ContextImpl& c = *m_impl;
    SourceDocument& source = *c.sources.get(document, "document");
    if (key == "/Root/Pages/Count")
        return static_cast<double>(sourcePages(source).size());
    if (key == "width" || key == "height") {
        SourcePage sp = c.sourcePages.get(page, "page");
        if (sp.document != document)
            throw Error(errc::BadHandle, "The page belongs to another document");
        const PageGeometry geometry = sourcePageGeometry(source, sp.pageNumber - 1);
        return key == "width" ? geometry.width : geometry.height;
    }
    throw Error(errc::UnknownParameter, "Unknown document value");
}

std::string Context::pdiSourceWarning(int document)
{
    SourceDocument& source = *m_impl->sources.get(document, "document");
    sourcePages(source);
    std::string warning = source.openWarning;
    addLine(warning, source.pagesWarning);
    addLine(warning, source.unreadableNames.line());
    return warning;
}

std::string Context::pdiParameter(std::string_view key, int document, int)
{
    ContextImpl& c = *m_impl;
    SourceDocument& source = *c.sources.get(document, "document");
    constexpr std::string_view prefix = "/Info/";
    if (key.substr(0, prefix.size()) != prefix || key.size() == prefix.size() || key.size() > 70)
        throw Error(errc::UnknownParameter, "Unknown document parameter");
    std::string field(key.substr(prefix.size()));
    try {
        QPDFObjectHandle info = source.qpdf->getTrailer().getKey("/Info");
        std::string text;
        if (info.isDictionary())
            text = textOf(info.getKey("/" + field));
        if (text.empty() && (field == "Title" || field == "Author" || field == "Subject" || field == "Keywords")) {
            if (!source.xmp) {
                source.xmp.emplace();
                QPDFObjectHandle metadata = source.qpdf->getRoot().getKey("/Metadata");
                if (metadata.isStream()) {
                    QPDFObjectHandle length = metadata.getDict().getKey("/Length");
                    if (!length.isInteger() || length.getIntValue() < static_cast<long long>(MaxXmpBytes)) {
                        auto data = metadata.getStreamData(qpdf_dl_generalized);
                        if (data->getSize() <= MaxXmpBytes)
                            source.xmp = readXmpInfo(std::string_view(
                                reinterpret_cast<const char*>(data->getBuffer()), data->getSize()));
                    }
                }
            }
            if (auto it = source.xmp->find(field); it != source.xmp->end())
                text = it->second;
        }
        dropSourceWarnings(source);
        return text;
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        return {};  // damaged information reads as absent
    }
}

}  // namespace pdfengine
