#include "pdfengine/pdisource.h"

#include <algorithm>
#include <cmath>
#include <set>

#include <qpdf/QPDFExc.hh>

#include "pdfengine/context.h"
#include "pdfengine/document.h"
#include "pdfengine/memoryinput.h"
#include "pdfengine/plainwriter.h"

namespace pdfengine {

namespace {

// Limits against hostile files.
constexpr int MaxTreeDepth = 256;        // chains of references read through for a page
// libqpdf walks the page tree by recursion without a bound: deeper than this
// is refused before it runs (its own tool overflows its stack near 50 000
// levels; real trees are far shallower).
constexpr int MaxPageTreeDepth = 1000;
constexpr size_t MaxPages = 4'000'000;
constexpr size_t MaxXmpBytes = 4 * 1024 * 1024;

Error unreadable() { return Error(errc::SourceUnreadable, "The source PDF is damaged beyond repair or is no PDF"); }

// libqpdf keeps every warning of a file until they are taken. A file is
// judged by what libqpdf makes of it (its pages), never by how many repairs
// that took: the warnings are dropped.
void dropWarnings(QPDF& q)
{
    if (q.numWarnings() > 0)
        q.getWarnings();
}

struct Rect {
    double llx = 0, lly = 0, urx = 0, ury = 0;
    double width() const { return urx - llx; }
    double height() const { return ury - lly; }
};

std::optional<Rect> rectOf(QPDFObjectHandle box)
{
    if (!box.isArray() || box.getArrayNItems() != 4)
        return std::nullopt;
    double v[4];
    for (int i = 0; i < 4; ++i)
        if (!box.getArrayItem(i).getValueAsNumber(v[i]) || !std::isfinite(v[i]) || std::fabs(v[i]) > 1e7)
            return std::nullopt;
    Rect r{std::min(v[0], v[2]), std::min(v[1], v[3]), std::max(v[0], v[2]), std::max(v[1], v[3])};
    if (r.width() <= 0 || r.height() <= 0)
        return std::nullopt;
    return r;
}

// Takes the inheritable attributes that `node` sets itself.
void inheritFrom(QPDFObjectHandle node, SourcePageInfo& inherited)
{
    if (node.hasKey("/Resources"))
        inherited.resources = node.getKey("/Resources");
    if (node.hasKey("/MediaBox"))
        inherited.mediaBox = node.getKey("/MediaBox");
    if (node.hasKey("/CropBox"))
        inherited.cropBox = node.getKey("/CropBox");
    if (node.hasKey("/Rotate"))
        inherited.rotate = node.getKey("/Rotate");
}

// The depth of the page tree below `node`, counted until it passes `limit`.
// libqpdf's own walk has no bound, so an absurdly deep tree is refused
// before it runs. Each indirect node is entered once.
int treeDepth(QPDFObjectHandle node, int depth, int limit, std::set<QPDFObjGen>& seen)
{
    if (depth > limit || !node.isDictionary())
        return depth;
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
        return depth;
    int deepest = depth;
    QPDFObjectHandle kids = node.getKey("/Kids");
    if (!kids.isArray())
        return deepest;
    for (int i = 0, n = kids.getArrayNItems(); i < n && deepest <= limit; ++i) {
        QPDFObjectHandle kid = kids.getArrayItem(i);
        if (kid.isDictionary() && kid.hasKey("/Kids"))
            deepest = std::max(deepest, treeDepth(kid, depth + 1, limit, seen));
    }
    return deepest;
}

// What the nodes above each leaf of the page tree pass down to it, by the
// leaf's object: the index of a set in `list`, one set per node. Nodes and
// leaves are told apart as libqpdf's enumeration does (a node has /Kids).
// Each indirect node is entered once.
void collectInherited(QPDFObjectHandle node, SourcePageInfo inherited, std::uint32_t parentSet, int depth,
                      std::set<QPDFObjGen>& seen, SourcePageList& list, std::map<QPDFObjGen, std::uint32_t>& leaves)
{
    if (depth > MaxPageTreeDepth || !node.isDictionary())
        return;
    if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
        return;
    if (depth == 0 || node.hasKey("/Kids")) {
        inheritFrom(node, inherited);
        QPDFObjectHandle kids = node.getKey("/Kids");
        const int n = kids.isArray() ? kids.getArrayNItems() : 0;
        if (n == 0)
            return;
        const std::uint32_t set = list.addInheritedSet(inherited);
        for (int i = 0; i < n; ++i)
            collectInherited(kids.getArrayItem(i), inherited, set, depth + 1, seen, list, leaves);
        return;
    }
    if (node.isIndirect())
        leaves.emplace(node.getObjGen(), parentSet);
}

// What a page inherits through its /Parent chain (a page the walk above did
// not reach), without what the page sets itself.
SourcePageInfo inheritedThroughParents(QPDFObjectHandle page)
{
    std::vector<QPDFObjectHandle> chain;
    std::set<QPDFObjGen> seen;
    if (page.isIndirect())
        seen.insert(page.getObjGen());
    for (QPDFObjectHandle node = page.getKey("/Parent");
         node.isDictionary() && static_cast<int>(chain.size()) < MaxPageTreeDepth; node = node.getKey("/Parent")) {
        if (node.isIndirect() && !seen.insert(node.getObjGen()).second)
            break;
        chain.push_back(node);
    }
    SourcePageInfo info;
    for (auto node = chain.rbegin(); node != chain.rend(); ++node)
        inheritFrom(*node, info);
    return info;
}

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
        source->infoMode = list.boolean("infomode");
        source->input = makeInput();
        if (password.find('\0') != std::string_view::npos)
            throw Error(errc::ProtectedSource, "The source PDF is protected and the password does not open it");
        source->qpdf = std::make_unique<QPDF>();
        QPDF& q = *source->qpdf;
        q.setSuppressWarnings(true);
        q.setAttemptRecovery(true);
        std::string pw(password);
        try {
            q.processInputSource(source->input, pw.c_str());
        } catch (const QPDFExc& e) {
            if (e.getErrorCode() == qpdf_e_password)
                throw Error(errc::ProtectedSource, "The source PDF is protected and the password does not open it");
            throw unreadable();
        }
        dropWarnings(q);
        if (q.isEncrypted() && !q.ownerPasswordMatched() && !source->infoMode)
            throw Error(errc::ProtectedSource,
                        "The source PDF is protected; importing its pages needs its owner password");
        if (!q.getRoot().isDictionary())
            throw unreadable();
        sourcePages(*source);
        if (!source->infoMode && source->pages->empty()) {
            const size_t unreadable = source->pages->unreadableCount();
            throw Error(errc::SourceUnreadable,
                        unreadable == 0 ? std::string("The source PDF has no pages")
                                        : "The source PDF has no page that can be read: the " +
                                              std::to_string(unreadable) +
                                              " objects its page tree lists are damaged or missing");
        }
        return c.sources.add(std::move(source));
    } catch (const Error& e) {
        return c.recordError(e);
    } catch (const std::exception&) {
        return c.recordError(unreadable());
    }
}

}  // namespace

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

std::uint32_t SourcePageList::addInheritedSet(const SourcePageInfo& inherited)
{
    m_inheritedSets.push_back(inherited);
    return static_cast<std::uint32_t>(m_inheritedSets.size() - 1);
}

SourcePageInfo SourcePageList::at(size_t index) const
{
    const Entry& entry = m_pages.at(index);
    SourcePageInfo info = m_inheritedSets.at(entry.inheritedSet);
    inheritFrom(entry.page, info);
    info.page = entry.page;
    return info;
}

const SourcePageList& sourcePages(SourceDocument& source)
{
    if (!source.pages) {
        SourcePageList pages;
        try {
            QPDF& q = *source.qpdf;
            QPDFObjectHandle tree = q.getRoot().getKey("/Pages");
            std::set<QPDFObjGen> seen;
            if (treeDepth(tree, 0, MaxPageTreeDepth, seen) > MaxPageTreeDepth)
                throw Error(errc::SourceUnreadable, "The source PDF's page tree is nested more than " +
                                                        std::to_string(MaxPageTreeDepth) + " levels deep");
            // The pages are libqpdf's own enumeration, after its repairs: a
            // page object listed twice becomes two pages (a copy is made),
            // a leaf without /Type /Page is still a page, a node with /Kids
            // is never one. A tree it cannot enumerate (a loop) makes the
            // source unreadable.
            const std::vector<QPDFObjectHandle>* listed = nullptr;
            try {
                listed = &q.getAllPages();
            } catch (const QPDFExc& e) {
                throw Error(errc::SourceUnreadable,
                            "The source PDF is damaged beyond repair: its page tree cannot be read (" +
                                e.getMessageDetail() + ")");
            }
            const std::vector<QPDFObjectHandle>& all = *listed;
            if (all.size() > MaxPages)
                throw Error(errc::SourceUnreadable,
                            "The source PDF has more than " + std::to_string(MaxPages) + " pages");
            std::map<QPDFObjGen, std::uint32_t> inherited;
            seen.clear();
            collectInherited(tree, {}, 0, 0, seen, pages, inherited);
            pages.reserve(all.size());
            for (QPDFObjectHandle page : all) {
                // libqpdf lists a kid that is no dictionary (a number, a
                // string, a missing object) as a page too; it has nothing
                // to show.
                if (!page.isDictionary()) {
                    pages.noteUnreadable();
                    continue;
                }
                auto found = page.isIndirect() ? inherited.find(page.getObjGen()) : inherited.end();
                pages.add(page, found != inherited.end() ? found->second
                                                         : pages.addInheritedSet(inheritedThroughParents(page)));
            }
            dropWarnings(q);
        } catch (const Error&) {
            throw;
        } catch (const std::exception&) {
            throw unreadable();
        }
        source.pages = std::move(pages);
    }
    return *source.pages;
}

// ---------------------------------------------------------------------------
// Forms made from source pages

namespace {

// The decoded content streams of a page whose /Contents is an array (or
// whose one stream serves another form already), joined. They are read from
// the source now: copies in the output document may be written and freed
// with an earlier page (see plainwriter.h) before this form is written.
std::string concatenatedContent(std::vector<QPDFObjectHandle>& parts)
{
    std::string data;
    for (QPDFObjectHandle& part : parts) {
        try {
            auto buffer = part.getStreamData(qpdf_dl_generalized);
            data.append(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
        } catch (const std::exception&) {
            // A part that cannot be decoded draws nothing.
        }
        data += '\n';
    }
    return data;
}

// The data of a source stream as it is stored (decrypted, still filtered),
// read when the output is written. Holding the source keeps it readable
// after closePdi; the output writes and frees the form with its page.
class SourceStreamData : public QPDFObjectHandle::StreamDataProvider {
public:
    SourceStreamData(std::shared_ptr<SourceDocument> source, QPDFObjectHandle stream)
        : m_source(std::move(source)), m_stream(std::move(stream))
    {
    }
    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        bool filtered = false;
        if (!m_stream.pipeStreamData(pipeline, &filtered, 0, qpdf_dl_none, true, false))
            throw Error(errc::SourceUnreadable, "a content stream of the source PDF '" +
                                                    m_source->qpdf->getFilename() + "' cannot be read");
    }

private:
    std::shared_ptr<SourceDocument> m_source;
    QPDFObjectHandle m_stream;
};

// A direct object of a source as a direct object of the output (references
// resolved); null for null.
QPDFObjectHandle directCopy(QPDFObjectHandle value)
{
    if (value.isNull())
        return QPDFObjectHandle::newNull();
    if (value.isName())  // the usual /Filter, without a round trip through text
        return QPDFObjectHandle::newName(value.getName());
    return QPDFObjectHandle::parse(value.unparseResolved());
}

QPDFObjectHandle copyInto(QPDF& out, QPDF& source, QPDFObjectHandle object)
{
    if (object.isNull())
        return object;
    if (!object.isIndirect())
        object = source.makeIndirectObject(object);
    return out.copyForeignObject(object);
}

// Reads through everything `object` reaches in its source, as a copy would,
// so that damage shows when the page is imported rather than when it is
// written. Page objects and page-tree nodes are not entered (the writer
// leaves them out); objects checked for an earlier page are skipped.
void checkReachable(SourceDocument& source, QPDFObjectHandle object, int depth)
{
    if (depth > MaxTreeDepth)
        return;  // the writer's own walk needs no bound on chains of references
    if (object.isIndirect()) {
        if (!source.checkedObjects.insert(object.getObjGen()) || isPageTreeNode(object))
            return;
    }
    if (object.isStream())
        object = object.getDict();
    if (object.isArray()) {
        for (QPDFObjectHandle& item : object.getArrayAsVector())
            checkReachable(source, item, depth + 1);
    } else if (object.isDictionary()) {
        for (auto& [key, value] : object.getDictAsMap())
            checkReachable(source, value, depth + 1);
    }
}

// Sets `key` of a form's dictionary to a source page's `value`: written by
// the plain writer straight from the source, else copied into the output.
void importEntry(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, QPDFObjectHandle dict,
                 const std::string& key, QPDFObjectHandle value)
{
    QPDF& out = ctx.pageObjects();
    if (ctx.doc->writer) {
        checkReachable(*source, value, 0);
        QPDFObjectHandle placeholder = out.makeIndirectObject(QPDFObjectHandle::newInteger(0));
        ctx.doc->writer->substitute(placeholder, *source->qpdf, value, source);
        dict.replaceKey(key, placeholder);
    } else {
        dict.replaceKey(key, copyInto(out, *source->qpdf, value));
    }
}

}  // namespace

const Placeable& formForPage(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& sourceHandle, int index)
{
    QPDF& out = ctx.pageObjects();
    SourceDocument& source = *sourceHandle;
    if (source.formsForDocument != ctx.documentSerial) {
        source.forms.clear();
        source.formStreams.clear();
        source.formsForDocument = ctx.documentSerial;
    }
    if (auto found = source.forms.find(index); found != source.forms.end()) {
        SourceDocument::Form& made = found->second;
        if (made.pageObjects == ctx.pageObjectsSerial)
            return made.placeable;
        if (made.number && ctx.doc->writer) {
            // Written with an earlier page: this page names it by number.
            made.placeable.xobject = out.makeIndirectObject(QPDFObjectHandle::newInteger(0));
            ctx.doc->writer->alias(made.placeable.xobject, made.number);
            made.pageObjects = ctx.pageObjectsSerial;
            return made.placeable;
        }
        source.forms.erase(found);  // its page was never written: made again
    }
    QPDF& q = *source.qpdf;
    SourcePageInfo info = sourcePages(source).at(static_cast<size_t>(index));
    Rect media = rectOf(info.mediaBox).value_or(Rect{0, 0, 612, 792});
    Rect crop = rectOf(info.cropBox).value_or(media);
    crop = {std::max(crop.llx, media.llx), std::max(crop.lly, media.lly), std::min(crop.urx, media.urx),
            std::min(crop.ury, media.ury)};
    if (crop.width() <= 0 || crop.height() <= 0)
        crop = media;
    long long rotate = 0;
    if (info.rotate.isInteger())
        rotate = ((info.rotate.getIntValue() % 360) + 360) % 360;
    if (rotate % 90 != 0)
        rotate = 0;
    double cw = crop.width(), ch = crop.height();
    Matrix m{1, 0, 0, 1, -crop.llx, -crop.lly};
    if (rotate == 90)
        m = {0, -1, 1, 0, -crop.lly, crop.llx + cw};
    else if (rotate == 180)
        m = {-1, 0, 0, -1, cw + crop.llx, ch + crop.lly};
    else if (rotate == 270)
        m = {0, 1, -1, 0, crop.lly + ch, -crop.llx};

    std::vector<QPDFObjectHandle> streams;
    QPDFObjectHandle contents = info.page.getKey("/Contents");
    if (contents.isStream()) {
        streams.push_back(contents);
    } else if (contents.isArray()) {
        for (int i = 0, n = contents.getArrayNItems(); i < n; ++i)
            if (QPDFObjectHandle part = contents.getArrayItem(i); part.isStream())
                streams.push_back(part);
    }
    QPDFObjectHandle form;
    if (streams.size() == 1 && source.formStreams.emplace(streams.front().getObjGen(), index).second) {
        // The page's one content stream becomes the form with its data as
        // stored. A stream that serves another form already gets a copy.
        QPDFObjectHandle dict = streams.front().getDict();
        if (ctx.doc->writer) {
            // Written with its page: the data is read from the source then,
            // without a copy of the stream object in the output.
            QPDFObjectHandle filter, parms;
            try {
                filter = directCopy(dict.getKey("/Filter"));
                parms = directCopy(dict.getKey("/DecodeParms"));
            } catch (const std::exception&) {
                filter = QPDFObjectHandle();
            }
            if (filter.isInitialized()) {
                form = out.makeIndirectObject(QPDFObjectHandle::newStream(&out));
                form.replaceStreamData(std::make_shared<SourceStreamData>(sourceHandle, streams.front()), filter, parms);
            }
        }
        if (!form.isInitialized()) {
            // Written at close (security, linearization): qpdf's copy reads
            // the data from the source file then, without the whole source.
            form = out.copyForeignObject(streams.front());
            QPDFObjectHandle local = form.getDict();
            for (const std::string& key : local.getKeys())
                if (key != "/Filter" && key != "/DecodeParms" && key != "/Length")
                    local.removeKey(key);
        }
    }
    if (!form.isInitialized() || form.isNull()) {
        form = out.makeIndirectObject(QPDFObjectHandle::newStream(&out));
        form.replaceStreamData(concatenatedContent(streams), QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
    }
    QPDFObjectHandle dict = form.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    dict.replaceKey("/FormType", QPDFObjectHandle::newInteger(1));
    dict.replaceKey("/BBox", pdfRectangle(crop.llx, crop.lly, crop.urx, crop.ury));
    auto matrix = QPDFObjectHandle::newArray();
    for (double v : m)
        matrix.appendItem(pdfReal(v));
    dict.replaceKey("/Matrix", matrix);
    if (info.resources.isDictionary())
        importEntry(ctx, sourceHandle, dict, "/Resources", info.resources);
    else
        dict.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
    if (QPDFObjectHandle group = info.page.getKey("/Group"); group.isDictionary())
        importEntry(ctx, sourceHandle, dict, "/Group", group);
    dropWarnings(q);

    Placeable placeable;
    placeable.xobject = form;
    placeable.width = (rotate == 90 || rotate == 270) ? ch : cw;
    placeable.height = (rotate == 90 || rotate == 270) ? cw : ch;
    if (ctx.doc->writer) {
        ctx.currentPage("fitPdiPage").afterWrite.push_back(
            [weak = std::weak_ptr<SourceDocument>(sourceHandle), index,
             serial = ctx.pageObjectsSerial](PlainDocumentWriter& writer) {
                std::shared_ptr<SourceDocument> open = weak.lock();
                if (!open)
                    return;
                auto found = open->forms.find(index);
                if (found == open->forms.end() || found->second.pageObjects != serial)
                    return;
                // The page's objects go: only the number stays.
                found->second.number = writer.writtenNumber(found->second.placeable.xobject);
                found->second.placeable.xobject = QPDFObjectHandle();
            });
    }
    SourceDocument::Form& made = source.forms[index];
    made = SourceDocument::Form{std::move(placeable), ctx.pageObjectsSerial, 0};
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

void Context::closePdi(int document) { m_impl->sources.remove(document, "document"); }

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
        return c.recordError(unreadable());
    }
}

void Context::fitPdiPage(int page, double x, double y, std::string_view options)
{
    ContextImpl& c = *m_impl;
    FitOptions fit = parseFitOptions(options);
    SourcePage sp = c.sourcePages.get(page, "page");
    const std::shared_ptr<SourceDocument>& source = c.sources.get(sp.document, "document");
    c.currentPage("fitPdiPage");
    try {
        const Placeable& form = formForPage(c, source, sp.pageNumber - 1);
        fitObject(c, form, x, y, fit);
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
        SourcePageInfo info = sourcePages(source).at(static_cast<size_t>(sp.pageNumber - 1));
        Rect media = rectOf(info.mediaBox).value_or(Rect{0, 0, 612, 792});
        Rect crop = rectOf(info.cropBox).value_or(media);
        long long rotate = info.rotate.isInteger() ? ((info.rotate.getIntValue() % 360) + 360) % 360 : 0;
        bool swap = rotate == 90 || rotate == 270;
        return (key == "width") != swap ? crop.width() : crop.height();
    }
    throw Error(errc::UnknownParameter, "Unknown document value");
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
        dropWarnings(*source.qpdf);
        return text;
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        return {};  // damaged information reads as absent
    }
}

}  // namespace pdfengine
