// A source page drawn with its content streams as stored among the open
// page's own content (drawPageAsStored), and the /Contents of such a page
// when it is written (openPageContents): each stream goes into the output
// once (as it decodes where it is damaged), and what the page draws after
// them finds the state restored by what closes them (contentclosing.h) and the
// source page's transparency group drawing as it would on the page's form
// (pageGroupStays), or the page falls back to its form.
#include "pdfengine/pagecopy/content/storedpage.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include <qpdf/Pl_Buffer.hh>
#include <qpdf/Pl_Flate.hh>

#include "pdfengine/pagecopy/content/contentclosing.h"
#include "pdfengine/pagecopy/content/contentdamage.h"
#include "pdfengine/pagecopy/content/contentsource.h"
#include "pdfengine/pagecopy/content/formentries.h"
#include "pdfengine/pagecopy/content/formstreams.h"
#include "pdfengine/pagecopy/content/joinedcontent.h"
#include "pdfengine/pagecopy/content/lackingnames.h"
#include "pdfengine/pagecopy/content/madeforms.h"
#include "pdfengine/pagecopy/content/pageform.h"
#include "pdfengine/pagecopy/content/placedgroups.h"
#include "pdfengine/pagecopy/content/samevalue.h"
#include "pdfengine/pagecopy/content/sourcebudgets.h"
#include "pdfengine/pagecopy/content/streamreadings.h"
#include "pdfengine/pagecopy/pagegeometry.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

// The output's copy of `pattern`, a pattern that the content of a page of
// `source` drawn as stored paints with, as the open page names it, where
// the page's placement `toPage` moves the page: a pattern's space is the
// default space of the content that paints with it, which the "cm" of the
// placement leaves where it is (on a form, the form's /Matrix moves both).
// The copy's /Matrix carries the placement; all else is the pattern's.
// Made once for the output document for each pattern and placement: an
// indirect pattern by its object, a direct one (a dictionary held in a
// /Pattern dictionary that the pages share) by its value. A copy whose page
// went to its form after all is written only where a page still names it
// (the writer writes what the pages reach).
QPDFObjectHandle placedPattern(ContextImpl& ctx, const std::shared_ptr<ContentSource>& source,
                               SourceReferences& refs, QPDFObjectHandle pattern, const Matrix& toPage)
{
    const auto make = [&]() -> QPDFObjectHandle {
        QPDFObjectHandle copy;
        if (pattern.isStream()) {
            copy = refs.streamCopy(pattern);
        } else if (pattern.isDictionary()) {
            copy = refs.page().makeIndirectObject(QPDFObjectHandle::newDictionary());
            for (auto& [key, value] : pattern.getDictAsMap())
                if (QPDFObjectHandle item = refs.value(value, refs.page()); item.isInitialized())
                    copy.replaceKey(key, item);
        } else {
            return {};
        }
        QPDFObjectHandle dict = copy.isStream() ? copy.getDict() : copy;
        auto matrix = QPDFObjectHandle::newArray();
        for (double v : composeMatrices(matrixOf(pattern.isStream() ? pattern.getDict().getKey("/Matrix")
                                                                      : pattern.getKey("/Matrix")),
                                        toPage))
            matrix.appendItem(pdfReal(v));
        dict.replaceKey("/Matrix", matrix);
        return copy;
    };
    if (!pattern.isIndirect())
        return madeOnce(ctx, source, &ContentSource::placedDirectPatterns, std::make_pair(pattern.unparse(), toPage),
                        make);
    return madeOnce(ctx, source, &ContentSource::placedPatterns, std::make_pair(pattern.getObjGen(), toPage), make);
}

// What the one reading of each of `streams`, content streams of `source`,
// told (cachedContentEffect: once for the source, within its budget; content
// of several parts past it, where its form would read or decode every part
// whole anyway); nullopt where a stream cannot be read.
std::optional<std::vector<ContentEffect>> contentEffects(ContextImpl& ctx, ContentSource& source,
                                                         const std::vector<QPDFObjectHandle>& streams)
{
    std::vector<ContentEffect> effects;
    effects.reserve(streams.size());
    const bool pastBudget = streams.size() > 1;
    for (const QPDFObjectHandle& stream : streams) {
        const std::optional<ContentEffect>& effect = cachedContentEffect(ctx, source, stream, pastBudget);
        if (!effect)
            return std::nullopt;
        effects.push_back(*effect);
    }
    return effects;
}

// Whether the stored copy's rule (storedCopyProven) admits `streams`, the
// content streams of a page of `source`, as its reading tells.
bool storedCopyAdmitted(ContextImpl& ctx, ContentSource& source, const std::vector<QPDFObjectHandle>& streams,
                        bool fontsPaintNoPatterns)
{
    const std::optional<std::vector<ContentEffect>> effects = contentEffects(ctx, source, streams);
    return effects && storedCopyProven(*effects, fontsPaintNoPatterns);
}

// Whether no font of `fonts`, the /Font resources that a page's content
// uses, paints its glyphs with a pattern: each is no Type 3 font, or one
// whose glyphs can name no pattern and show no Type 3 text. A glyph names
// what the font's own /Resources hold and, where those lack a name, what
// the page's `pageResources` hold (poppler looks there too).
bool fontsPaintNoPatterns(QPDFObjectHandle fonts, QPDFObjectHandle pageResources)
{
    if (!fonts.isDictionary())
        return true;
    const auto isType3 = [](QPDFObjectHandle font) {
        return font.isDictionary() && font.getKey("/Subtype").isNameAndEquals("/Type3");
    };
    const auto namesPatterns = [](QPDFObjectHandle resources) {
        return resources.isDictionary() && !resources.getKey("/Pattern").isNull();
    };
    const bool pagePatterns = namesPatterns(pageResources);
    for (auto& [name, font] : fonts.getDictAsMap()) {
        if (!isType3(font))
            continue;
        QPDFObjectHandle own = font.getKey("/Resources");
        if (pagePatterns || namesPatterns(own))
            return false;
        if (QPDFObjectHandle glyphFonts = own.isDictionary() ? own.getKey("/Font") : QPDFObjectHandle();
            glyphFonts.isDictionary()) {
            for (auto& [glyphName, glyphFont] : glyphFonts.getDictAsMap())
                if (isType3(glyphFont))
                    return false;
        }
    }
    return true;
}

// Whether the page, placed on the open page as `placed` says, is the open
// page itself: the placement, the page's space and its box change nothing
// of what the open page shows (the tools' placement of a page whose boxes
// start at 0 0, on a page of its size). Its content then needs none of
// them around it.
bool placedAsTheOpenPage(const PageState& page, const FitPlacement& placed, const PageGeometry& geometry,
                         const Matrix& toPage)
{
    if (toPage != Matrix{1, 0, 0, 1, 0, 0})
        return false;
    Rect shown{0, 0, page.width, page.height};
    QPDFObjectHandle dict = page.dict;
    if (std::optional<Rect> crop = readRect(dict.getKey("/CropBox")))
        shown = intersection(shown, *crop);
    if (placed.clip) {
        const auto& [x, y, width, height] = *placed.clip;
        if (!contains(Rect{x, y, x + width, y + height}, shown, 0))
            return false;
    }
    return contains(geometry.crop, shown, 0);
}

// Pipes what it is given on, and counts it; throws once more than `limit`
// came, which ends what writes to it.
class CappedCount : public Pipeline {
public:
    CappedCount(Pipeline* to, std::uint64_t limit) : Pipeline("closing", to), m_to(to), m_limit(limit) {}
    void write(unsigned char const* data, size_t length) override
    {
        m_count += length;
        if (m_count > m_limit)
            throw std::length_error("the closing passes its bound");
        m_to->write(data, length);
    }
    void finish() override { m_to->finish(); }

private:
    Pipeline* m_to;
    std::uint64_t m_limit;
    std::uint64_t m_count = 0;
};

// `closing` deflated, where that takes at most `maxBytes`; null otherwise.
std::shared_ptr<Buffer> deflatedClosing(const Closing& closing, std::uint64_t maxBytes)
{
    Pl_Buffer buffer("closing");
    CappedCount capped(&buffer, maxBytes);
    Pl_Flate deflate("closing", &capped, Pl_Flate::a_deflate);
    try {
        const unsigned char newline = '\n';
        deflate.write(&newline, 1);
        closing.write(deflate);
        deflate.finish();
    } catch (const std::exception&) {
        return nullptr;  // libqpdf's deflate passes the bound's throw on as a plain std::exception
    }
    return buffer.getBufferSharedPointer();
}

// What closes the content of a page drawn as stored: its operators, written
// in the page's own stream after the content, or, where they would pass
// the budget, the stream `shared` that holds them deflated, written once
// for the output document for every page of the source that needs the same
// closing (a part that pages share and that leaves many q's or marked
// sequences open needs it on every page; as stored, it costs no more than
// the part's own bytes).
struct PageClosing {
    std::string operators;
    QPDFObjectHandle shared;
};

// What closes the content of `streams` of `source` (closingOf), told
// within the budget of the streams' stored bytes: its operators, and, where
// they would pass it, their deflated data (made once for the source: pages
// that share the part that needs it take about the same budget, that of the
// first is kept). Each stream is read once for the source within its budget
// (past it for content of several parts). Nullopt where the closing cannot
// be told, the content cannot be closed, or its closing even deflated would
// pass the budget.
struct ToldClosing {
    Closing closing;
    std::shared_ptr<Buffer> deflated;  // null where its operators fit the budget
};
std::optional<ToldClosing> closingWithinBudget(ContextImpl& ctx, ContentSource& source,
                                               const std::vector<QPDFObjectHandle>& streams)
{
    const std::optional<std::vector<ContentEffect>> effects = contentEffects(ctx, source, streams);
    if (!effects)
        return std::nullopt;
    std::uint64_t stored = 0;
    for (const QPDFObjectHandle& stream : streams)
        stored += storedBytes(stream);
    const std::optional<Closing> closing = closingOf(*effects);
    if (!closing)
        return std::nullopt;
    const std::uint64_t budget = addedBytesBudget(stored);
    if (closing->bytes() <= budget)
        return ToldClosing{*closing, nullptr};
    const auto [found, first] = source.closingData.try_emplace(*closing);
    if (first)
        found->second = deflatedClosing(*closing, budget);
    const std::shared_ptr<Buffer> data = found->second;
    if (!data || data->getSize() > budget)
        return std::nullopt;
    return ToldClosing{*closing, data};
}

// What closes the content of `streams` of `source` on the open page
// (closingWithinBudget): its operators, or the stream of its deflated data,
// made once for the output document for every page of the source that
// needs the same closing.
std::optional<PageClosing> contentClosing(ContextImpl& ctx, const std::shared_ptr<ContentSource>& sourceHandle,
                                          const std::vector<QPDFObjectHandle>& streams)
{
    const std::optional<ToldClosing> told = closingWithinBudget(ctx, *sourceHandle, streams);
    if (!told)
        return std::nullopt;
    if (!told->deflated)
        return PageClosing{told->closing.operators(), {}};
    const std::shared_ptr<Buffer>& data = told->deflated;
    QPDFObjectHandle shared = madeOnce(ctx, sourceHandle, &ContentSource::closingStreams, told->closing, [&] {
        QPDF& objects = ctx.pageObjects();
        QPDFObjectHandle stream = objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects));
        stream.replaceStreamData(data, QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        return stream;
    });
    return PageClosing{{}, shared};
}

// The names of the open page's resources that its pages drawn as stored
// took, by category and name: each page's source and the source's entry
// it names (uninitialized where it is no value to share).
using TakenNames = std::multimap<std::pair<std::string, std::string>, std::pair<const ContentSource*, QPDFObjectHandle>>;
TakenNames namesTaken(const PageState& page)
{
    TakenNames taken;
    for (const PageState::StoredPage& stored : page.storedPages)
        for (const PageState::StoredPage::TakenName& name : stored.takenNames)
            taken.emplace(std::make_pair(name.category, name.name), std::make_pair(stored.source.get(), name.value));
    return taken;
}

// The page `stored`, taken off the open page (and off its stored pages),
// drawn as the form that `made` gives there instead: the open page's
// content up to the stored page's placement, the form, and what followed
// the page's streams. The names the stored page took on the open page are
// given back where no other page drawn as stored took them too, and so is
// its group. The lines of the form that the page's lines as given did not
// hold go to ctx.endPageWarning.
void drawnAsFormAfterAll(ContextImpl& ctx, const PageState::StoredPage& stored,
                         const std::function<const Placeable&()>& made)
{
    PageState& page = ctx.currentPage("Drawing a source page");
    const TakenNames takenByOthers = namesTaken(page);
    for (const auto& [category, name, value] : stored.takenNames) {
        if (takenByOthers.count({category, name}) > 0)
            continue;
        if (name.empty()) {
            page.resources.removeKey(category);
            continue;
        }
        if (QPDFObjectHandle names = page.resources.getKey(category); names.isDictionary()) {
            names.removeKey(name);
            if (names.getKeys().empty())
                page.resources.removeKey(category);
        }
    }
    if (stored.carriesGroup)
        page.dict.removeKey("/Group");
    // While its form is made, the open page holds what was drawn before
    // the page (placedgroups.h judges what was drawn before a placed page
    // by the content's length).
    const std::string placement = page.content.substr(0, stored.placementEnd);
    const std::string after = page.content.substr(stored.at);
    page.content.resize(stored.placementStart);
    ContentSource& source = *stored.source;
    const std::size_t namesBefore = source.unreadableNames.count();
    const Placeable& form = made();
    std::string lines;
    for (const std::string& line : {source.lastFormProblem, source.unreadableNames.line(namesBefore)})
        if (std::find(stored.givenLines.begin(), stored.givenLines.end(), line) == stored.givenLines.end())
            addLine(lines, line);
    if (!lines.empty())
        ctx.endPageWarning = {stored.index + 1, std::move(lines)};
    const std::string name = ctx.resourceName("/XObject", form.xobject, "Fm", form.objects);
    page.content = placement + name + " Do\nQ\n" + after;
}

// Whether the transparency group that a page drawn as stored, alone on its
// sheet, carried to the output page may stay there now that the output page
// draws after it. It may where the page had none, and where it draws what
// follows as the output page's group drawn from forms does (placedgroups.h):
// a page alone on its sheet leaves its group to the sheet there too, and
// what is drawn after it (headers, footers, stamps) then blends in that
// group's colour space either way. Not so with a knockout group: on the page
// it would knock out what is drawn over the placed page too, where on the
// form it only knocks out the page's own objects.
bool pageGroupStays(ContentSource& source, const PageState::StoredPage& stored)
{
    if (!stored.carriesGroup)
        return true;
    QPDFObjectHandle knockout =
        sourcePages(source).pageObject(static_cast<std::size_t>(stored.index)).getKey("/Group").getKey("/K");
    return !(knockout.isBool() && knockout.getBoolValue());
}

// Whether the open page draws something after `stored`, a page it holds as
// stored.
bool drawsAfterStoredPage(const PageState& page, const PageState::StoredPage& stored)
{
    return page.content.find_first_not_of(" \t\r\n", stored.at) != std::string::npos;
}

// Whether page `index` names an indirect /Contents array of more than a
// few streams that other pages of its source name too. Drawn as stored with
// anything around it, each such page lists the array's streams again in a
// /Contents of its own (the array cannot be named inside another); as its
// form, the pages that show the same content share one form.
bool listsSharedArray(ContentSource& source, int index)
{
    constexpr std::size_t FewStreams = 64;
    const SourcePageList& pages = sourcePages(source);
    QPDFObjectHandle contents = pages.pageObject(static_cast<std::size_t>(index)).getKey("/Contents");
    if (!contents.isArray() || !contents.isIndirect() || static_cast<std::size_t>(contents.getArrayNItems()) <= FewStreams)
        return false;
    if (!source.contentArrayUsers) {
        std::map<QPDFObjGen, int>& users = source.contentArrayUsers.emplace();
        for (std::size_t i = 0; i < pages.size(); ++i)
            if (QPDFObjectHandle named = pages.pageObject(i).getKey("/Contents"); named.isArray() && named.isIndirect())
                ++users[named.getObjGen()];
    }
    const auto found = source.contentArrayUsers->find(contents.getObjGen());
    return found != source.contentArrayUsers->end() && found->second > 1;
}

// Whether a page drawn as stored may stay so beside other drawing on its
// sheet. A page with a transparency group would carry it to what is drawn
// beside it, and a page without one would be drawn in the group the sheet
// took from another: on its form, each keeps to its own (placedgroups.h). A
// page of one content stream goes as its form: that is its stream as stored
// too (pageform.h), where as stored it would cost a stream of the sheet's
// own content more. Content of several parts stays stored, where its form
// would draw it part by part, setting again what a part leaves for each
// page, or joined. Such pages go as stored only as the sheet's first
// drawing, and to their forms once anything else is drawn there.
bool staysStoredBesideOthers(bool groupOnSheet, std::size_t streamCount)
{
    return !groupOnSheet && streamCount > 1;
}

// Whether the open page may take the names of `categories`, the resources
// that the content of a page of `source` uses, as its own: each is free on
// the open page, or names there the very value that a page of the same
// source drawn as stored took under it (pages that share their /Resources,
// and the same pattern where `patternsMoved` is false). The content is not
// rewritten: a name that names anything else there rules the page out, and
// so does a name that a page placed before lacks.
bool namesFitOpenPage(const PageState& page, const ContentSource& source,
                      const std::map<std::string, QPDFObjectHandle>& categories, bool patternsMoved)
{
    const TakenNames taken = namesTaken(page);
    const auto takenAlike = [&](const std::string& category, const std::string& name, QPDFObjectHandle value) {
        if (category == "/Pattern" && patternsMoved)
            return false;
        const auto [from, to] = taken.equal_range({category, name});
        return std::any_of(from, to, [&](const TakenNames::value_type& entry) {
            const auto& [takenSource, takenValue] = entry.second;
            return takenSource == &source && takenValue.isInitialized() && pdfengine::sameValue(takenValue, value);
        });
    };
    for (auto [category, entries] : categories) {
        // What pages placed before lack stays clear (lackingnames.h).
        if (auto clear = page.keptClear.find(category); clear != page.keptClear.end())
            if (!entries.isDictionary() || namesAnyOf(entries, clear->second))
                return false;
        QPDFObjectHandle own = QPDFObjectHandle(page.resources).getKey(category);
        if (own.isNull() || !entries.isDictionary())
            continue;  // free, or a category taken whole that the page passes over where it is not
        if (!own.isDictionary())
            return false;
        for (auto& [name, entry] : entries.getDictAsMap())
            if (own.hasKey(name) && !takenAlike(category, name, entry))
                return false;
    }
    return true;
}

// Makes the output's copies of the content streams of `stored` (made when
// the open page's contents are written, where its /Contents as it stands
// does not serve); false where they cannot be made.
bool copiedAsStored(ContextImpl& ctx, PageState::StoredPage& stored)
{
    if (!stored.streams.empty())
        return true;
    SourceReferences refs(ctx, stored.source);
    try {
        for (const QPDFObjectHandle& stream : stored.parts->listed)
            stored.streams.push_back(refs.sourceAsStored(stream));
    } catch (const std::exception&) {
        stored.streams.clear();
        return false;
    }
    return true;
}

// Makes the output's copy of each distinct content stream of `stored`, a
// page whose /Contents goes into the output as it stands (each copy keeps
// its data as stored however the document is written); false where one
// cannot be made. A stream the /Contents lists again is the same copy.
bool distinctPartsCopied(ContextImpl& ctx, const PageState::StoredPage& stored)
{
    SourceReferences refs(ctx, stored.source);
    try {
        for (const QPDFObjectHandle& stream : stored.parts->distinct)
            refs.sourceAsStored(stream);
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

}  // namespace

bool drawPageAsStored(ContextImpl& ctx, const std::shared_ptr<ContentSource>& sourceHandle, int index,
                      const FitPlacement& placed, const std::optional<LackingNames>& lacking)
{
    PageState& page = ctx.currentPage("fitPdiPage");
    if (!ctx.storedPageContent)
        return false;
    // What it lacks must be told whole and free on the open page: readers
    // would look it up among what the open page names.
    if (!lacking || !lacking->whole || !lackingNamesFree(page, *lacking))
        return false;
    // The open page's first drawing, or one after what it drew already
    // (pages drawn as stored or as their forms, headers).
    const bool first = page.content.empty();
    ContentSource& source = *sourceHandle;
    formsForDocument(ctx, source);
    SourcePageInfo info = sourcePages(source).at(static_cast<size_t>(index));
    QPDFObjectHandle group = info.page.getKey("/Group");
    if (group.isDictionary() && page.dict.hasKey("/Group"))
        return false;
    const std::shared_ptr<const ContentParts> parts = pageContentParts(source, info.page);
    const std::vector<QPDFObjectHandle>& streams = parts->listed;
    if (!first && !staysStoredBesideOthers(group.isDictionary() || page.dict.hasKey("/Group"), streams.size()))
        return false;
    const auto inForm = [&](const QPDFObjectHandle& stream) {
        return source.partsInForms.count(stream.getObjGen()) > 0;
    };
    if (streams.empty() || std::any_of(parts->distinct.begin(), parts->distinct.end(), inForm))
        return false;
    const SourceResourceUse::NamesRead read = streamNamesRead(ctx, source, streams);
    QPDFObjectHandle resources =
        info.resources.isDictionary()
            ? source.resourceUse.forPage(ctx.documentSerial, info.page, info.resources, streams,
                                         &namesBudget(ctx, source), &read)
            : QPDFObjectHandle::newDictionary();
    std::map<std::string, QPDFObjectHandle> categories = resources.getDictAsMap();
    const PageGeometry geometry = sourcePageGeometry(source, index);
    const Matrix toPage = composeMatrices(geometry.toBox, placed.matrix);
    const bool patternsMoved = toPage != Matrix{1, 0, 0, 1, 0, 0};
    if (!namesFitOpenPage(page, source, categories, patternsMoved))
        return false;
    const bool ownPage = first && placedAsTheOpenPage(page, placed, geometry, toPage);
    // The page as the open page itself draws as the source page draws; any
    // other goes as stored where the stored copy's rule admits it.
    const auto usedFonts = categories.find("/Font");
    const bool fontsClear =
        fontsPaintNoPatterns(usedFonts == categories.end() ? QPDFObjectHandle() : usedFonts->second, info.resources);
    if (!ownPage && !storedCopyAdmitted(ctx, source, streams, fontsClear))
        return false;
    // After other drawing, what closes the page must be told now: the
    // drawing before it is closed so (or goes as its form), what is drawn
    // after it finds the state as it was.
    if (!first && (listsSharedArray(source, index) || !closingWithinBudget(ctx, source, streams)))
        return false;
    SourceReferences refs(ctx, sourceHandle);
    std::vector<PageState::StoredPage::TakenName> taken;
    for (auto& [category, entries] : categories) {
        if (entries.isDictionary()) {
            QPDFObjectHandle own = page.resources.getKey(category);
            if (!own.isDictionary()) {
                own = QPDFObjectHandle::newDictionary();
                page.resources.replaceKey(category, own);
            }
            const bool placedCopy = category == "/Pattern" && patternsMoved;
            for (auto& [name, entry] : entries.getDictAsMap()) {
                // Named alike by a page drawn before it (namesFitOpenPage).
                if (own.hasKey(name)) {
                    taken.push_back({category, name, entry});
                    continue;
                }
                QPDFObjectHandle copy = placedCopy ? placedPattern(ctx, sourceHandle, refs, entry, toPage)
                                                   : refs.value(entry, refs.page());
                if (copy.isInitialized()) {
                    own.replaceKey(name, copy);
                    taken.push_back({category, name, placedCopy ? QPDFObjectHandle() : entry});
                }
            }
        } else if (!page.resources.hasKey(category)) {
            if (QPDFObjectHandle copy = refs.value(entries, refs.page()); copy.isInitialized()) {
                page.resources.replaceKey(category, copy);
                taken.push_back({category, std::string(), QPDFObjectHandle()});
            }
        }
    }
    dropSourceWarnings(source);
    keepLackingNamesClear(ctx, *lacking);

    // The placement, then the page's own space and box, as its form's
    // /Matrix and /BBox would give them.
    if (!page.content.empty() && page.content.back() != '\n')
        page.content.push_back('\n');
    const std::size_t placementStart = page.content.size();
    const Rect& crop = geometry.crop;
    const std::string placement = placed.openingOperators();
    ctx.appendContent(placement + pdfMatrix(geometry.toBox) + "cm\n" + pdfNumber(crop.llx) + " " +
                      pdfNumber(crop.lly) + " " + pdfNumber(crop.urx - crop.llx) + " " +
                      pdfNumber(crop.ury - crop.lly) + " re W n");
    PageState::StoredPage& stored = page.storedPages.emplace_back();
    stored.source = sourceHandle;
    stored.index = index;
    stored.placementStart = placementStart;
    stored.placementEnd = placementStart + placement.size();
    stored.at = page.content.size();
    stored.parts = parts;
    stored.takenNames = std::move(taken);
    stored.carriesGroup = group.isDictionary();
    stored.ownPage = ownPage;
    stored.fontsPaintNoPatterns = fontsClear;
    // As libqpdf's copy of the page keeps it: the page's group, with our
    // placement (a matrix and a clip) inside it.
    if (group.isDictionary())
        importEntry(ctx, sourceHandle, page.dict, "/Group", group);
    source.lastFormProblem = damagedPartsLine(ctx, source, *parts);
    return true;
}

void storedPageSharesSheet(ContextImpl& ctx, PlacedPageGroups& groups)
{
    PageState& page = ctx.currentPage("fitPdiPage");
    // Only the open page's first drawing may be a page drawn as stored
    // that cannot stay so beside other drawing (drawPageAsStored).
    if (page.storedPages.empty())
        return;
    const PageState::StoredPage& first = page.storedPages.front();
    if (first.sharesSheet || staysStoredBesideOthers(first.carriesGroup, first.parts->listed.size()))
        return;
    if (page.storedPages.size() > 1 || drawsAfterStoredPage(page, page.storedPages.front())) {
        // What was drawn after it follows the streams' place in the
        // content: the page goes to its form with the content's end.
        page.storedPages.front().sharesSheet = true;
        return;
    }
    const PageState::StoredPage stored = std::move(page.storedPages.front());
    page.storedPages.clear();
    drawnAsFormAfterAll(ctx, stored,
                        [&]() -> const Placeable& { return groups.formFor(ctx, stored.source, stored.index); });
    groups.placed(ctx, stored.source, stored.index, stored.area);
}

QPDFObjectHandle openPageContents(ContextImpl& ctx)
{
    PageState& page = ctx.currentPage("endPage");
    QPDF& objects = page.objects ? *page.objects : *ctx.out;
    if (page.storedPages.empty())
        return QPDFObjectHandle::newStream(&objects, page.content);
    if (page.storedPages.size() == 1 && page.storedPages.front().ownPage && !page.storedPages.front().namesClash &&
        !drawsAfterStoredPage(page, page.storedPages.front())) {
        // The source page's /Contents as it stands: an array that several
        // pages name goes into the output once.
        PageState::StoredPage& stored = page.storedPages.front();
        SourceReferences refs(ctx, stored.source);
        // The streams' copies first: they keep their data as stored however
        // the document is written (SourceReferences::sourceAsStored).
        try {
            if (!distinctPartsCopied(ctx, stored))
                throw std::runtime_error("the page's streams cannot be copied");
            QPDFObjectHandle contents = refs.value(
                sourcePages(*stored.source).pageObject(static_cast<std::size_t>(stored.index)).getKey("/Contents"),
                refs.page());
            page.storedPages.clear();
            return contents;
        } catch (const std::exception&) {
            // Its streams cannot be copied: it goes as its form (below).
        }
    }
    // What closes each page that stays as stored, where the page draws after
    // it. The others are drawn as their forms instead, with their groups,
    // the last first: the content before a page keeps its place.
    std::vector<std::optional<PageClosing>> closings(page.storedPages.size());
    for (std::size_t i = page.storedPages.size(); i-- > 0;) {
        PageState::StoredPage& stored = page.storedPages[i];
        bool stays = !stored.namesClash && !listsSharedArray(*stored.source, stored.index) && copiedAsStored(ctx, stored);
        if (stays && drawsAfterStoredPage(page, stored)) {
            closings[i] = !stored.sharesSheet && pageGroupStays(*stored.source, stored) &&
                                  storedCopyAdmitted(ctx, *stored.source, stored.parts->listed,
                                                     stored.fontsPaintNoPatterns)
                              ? contentClosing(ctx, stored.source, stored.parts->listed)
                              : std::nullopt;
            // What the page draws after it then finds the state as it was.
            stays = closings[i].has_value();
        }
        if (stays)
            continue;
        const PageState::StoredPage form = std::move(page.storedPages[i]);
        page.storedPages.erase(page.storedPages.begin() + static_cast<std::ptrdiff_t>(i));
        closings.erase(closings.begin() + static_cast<std::ptrdiff_t>(i));
        const std::size_t before = page.content.size();
        drawnAsFormAfterAll(ctx, form, [&]() -> const Placeable& {
            return formForPage(ctx, form.source, form.index, true);
        });
        // The pages after it moved with what followed it.
        for (std::size_t later = i; later < page.storedPages.size(); ++later) {
            PageState::StoredPage& moved = page.storedPages[later];
            for (std::size_t* offset : {&moved.placementStart, &moved.placementEnd, &moved.at})
                *offset = *offset + page.content.size() - before;
        }
    }
    std::vector<PageState::StoredPage> stored = std::move(page.storedPages);
    page.storedPages.clear();
    if (stored.empty())
        return QPDFObjectHandle::newStream(&objects, page.content);
    // The open page's content up to the first page's streams, each page's
    // streams followed by what closes them (its own stream, or one shared
    // with the source's other pages, and the placement's Q) and the open
    // page's content up to the next page's streams or its end.
    auto contents = QPDFObjectHandle::newArray();
    const auto ownContent = [&](const std::string& text) {
        contents.appendItem(objects.makeIndirectObject(QPDFObjectHandle::newStream(&objects, text)));
    };
    std::size_t from = 0;
    std::string closing;
    for (std::size_t i = 0; i < stored.size(); ++i) {
        ownContent(closing + page.content.substr(from, stored[i].at - from));
        for (QPDFObjectHandle& stream : stored[i].streams)
            contents.appendItem(stream);
        closing.clear();
        if (closings[i]) {
            if (closings[i]->shared.isInitialized())
                contents.appendItem(closings[i]->shared);
            closing = "\n" + closings[i]->operators + "Q\n";
        }
        from = stored[i].at;
    }
    if (!closing.empty())
        ownContent(closing + page.content.substr(from));
    return contents;
}

}  // namespace pdfengine
