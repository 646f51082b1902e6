// The Context's calls on source PDFs: opening and closing them, their pages
// placed on the open page (with their annotations and layers), and what
// they tell of themselves. The reading itself is the page copy's
// (pagecopy/); this file ties it to the document being built.
#include "pdfengine/context.h"

#include <algorithm>
#include <span>
#include <vector>

#include "pdfengine/output/contextimpl.h"
#include "pdfengine/pagecopy/annotationimport.h"
#include "pdfengine/pagecopy/memoryinput.h"
#include "pdfengine/pagecopy/optionalcontent.h"
#include "pdfengine/pagecopy/pagegeometry.h"
#include "pdfengine/pagecopy/pdisource.h"
#include "pdfengine/pagecopy/content/placedgroups.h"
#include "pdfengine/pagecopy/sourceinfo.h"
#include "pdfengine/pagecopy/content/storedpage.h"

namespace pdfengine {

namespace {

// Limits against hostile files.
constexpr size_t MaxXmpBytes = 4 * 1024 * 1024;

// Reduces the source's version string to a minor number, which fitPdiPage keeps the highest of:
// "1.6" gives 6, any version starting with 2 to 9 gives 7, and an empty or other string gives 4.
int versionMinor(QPDF& q)
{
    std::string v = q.getPDFVersion();
    if (v.size() >= 3 && v[0] == '1' && v[1] == '.' && v[2] >= '0' && v[2] <= '9')
        return v[2] - '0';
    if (!v.empty() && v[0] >= '2' && v[0] <= '9')
        return 7;
    return 4;
}

// Where page `index` of `source`, placed as `placed` says, lands on the open page.
AnnotationPlacement annotationPlacement(ContextImpl& ctx, SourceDocument& source, int index,
                                        const FitPlacement& placed)
{
    const PageGeometry geometry = sourcePageGeometry(source, index);
    PageState& page = ctx.currentPage("fitPdiPage");
    AnnotationPlacement p;
    // Composes the source page's box transform with the placement's matrix, so annotation
    // rectangles follow the page content onto the open page.
    p.toPage = composeMatrices(geometry.toBox, placed.matrix);
    p.sourceRotate = geometry.rotate;
    // The open page's full size, narrowed to its CropBox when one can be read, is the area
    // visibility is judged against.
    p.page = {0, 0, page.width, page.height};
    if (std::optional<Rect> crop = readRect(page.dict.getKey("/CropBox")))
        p.page = intersection(p.page, *crop);
    // The source crop box mapped onto the open page and cut to that page area, then clipped by the
    // placement.
    p.visible = clippedToFit(placed, intersection(transformRect(p.toPage, geometry.crop), p.page));
    return p;
}

// The fit options of a source page: those of every placed object, and
// "keepuserunit".
std::span<const OptionSpec> pageFitSchema()
{
    // Built once, on the first call, as a function-local static, so the returned span stays valid
    // for the rest of the program.
    static const std::vector<OptionSpec> schema = [] {
        std::vector<OptionSpec> s(fitOptionSchema().begin(), fitOptionSchema().end());
        s.push_back({"keepuserunit", OptionType::Boolean});
        return s;
    }();
    return schema;
}

// `object`, a source page's form or upright box in the page's own units,
// placed by its true size: `unit` points a unit.
Placeable atTrueSize(Placeable object, double unit)
{
    // Only the size is scaled, and the unit is recorded beside it: a 612 by 792 box with unit 2
    // places as 1224 by 1584.
    object.width *= unit;
    object.height *= unit;
    object.unit = unit;
    return object;
}

}  // namespace

int Context::openPdi(const std::string& filename, std::string_view options, std::string_view password)
try {
    ContextImpl& c = *m_impl;
    // A stop raised anywhere during the open surfaces as Stopped, and it is recorded as an error
    // rather than thrown.
    const StopScope stopScope(c.stopCheck);
    auto budget = c.import->budget;
    // openSource calls the lambda to create the input; the lambda captures by reference, so the
    // filename and budget must outlive that call.
    return openSource(c, [&] { return SafeFileInputSource::open(filename, budget); }, options, password);
} catch (const Stopped&) {
    return m_impl->recordError(m_impl->stoppedError(false));
}

int Context::openPdiDocument(const std::string& filename, std::string_view options, std::string_view password)
{
    // The same call under another name, with the same arguments and results.
    return openPdi(filename, options, password);
}

int Context::openPdiData(std::string data, std::string_view name, std::string_view options,
                         std::string_view password)
try {
    ContextImpl& c = *m_impl;
    const StopScope stopScope(c.stopCheck);
    // The lambda reads `data`, a by-value parameter that lives until this call returns, so the
    // memory input is built from it while openSource runs.
    return openSource(
        c, [&] { return makeMemoryInput(std::string(name), data); }, options,
        password);
} catch (const Stopped&) {
    return m_impl->recordError(m_impl->stoppedError(false));
}

void Context::closePdi(int document)
{
    ContextImpl& c = *m_impl;
    // Annotation bookkeeping hears of the close while the source can still be looked up; only
    // after that is the handle removed.
    annotationsSourceClosed(c, *c.sources.get(document, "document"));
    c.sources.remove(document, "document");
}

int Context::openPdiPage(int document, int pageNumber, std::string_view options)
{
    ContextImpl& c = *m_impl;
    // Parsed against an empty schema outside the try, so a parse error propagates instead of being
    // recorded.
    OptionList::parse(options, std::initializer_list<OptionSpec>{});
    try {
        SourceDocument& source = *c.sources.get(document, "document");
        if (source.infoMode)
            throw Error(errc::InfoModeOnly, "The source PDF was opened for its information only");
        const auto& pages = sourcePages(source);
        // Page numbers are 1-based: for a three-page file, 1 to 3 pass, and 0, negatives and 4
        // fail.
        if (pageNumber < 1 || static_cast<size_t>(pageNumber) > pages.size())
            throw Error(errc::PageNotFound, "The source PDF has no page " + std::to_string(pageNumber));
        // The handle records only the document handle and page number; nothing is read from the
        // page yet.
        return c.sourcePages.add(SourcePage{document, pageNumber});
    } catch (const Error& e) {
        return c.recordError(e);
    } catch (const std::exception&) {
        // Any other exception from reading the source is recorded as an unreadable source.
        return c.recordError(unreadableSource());
    }
}

void Context::fitPdiPage(int page, double x, double y, std::string_view options)
try {
    ContextImpl& c = *m_impl;
    const StopScope stopScope(c.stopCheck);
    c.refuseStoppedDocument();
    const OptionList list = OptionList::parse(options, pageFitSchema());
    const FitOptions fit = fitOptionsFrom(list);
    const bool keepUserUnit = list.boolean("keepuserunit");
    // keepuserunit rewrites the open page's /UserUnit, so it is accepted only together with
    // adjustpage.
    if (keepUserUnit && !fit.adjustpage)
        throw Error(errc::BadOptionValue, "Bad value for option 'keepuserunit': it needs adjustpage");
    SourcePage sp = c.sourcePages.get(page, "page");
    const std::shared_ptr<SourceDocument>& source = c.sources.get(sp.document, "document");
    // Called for its check that a page is open, before any state below changes.
    c.currentPage("fitPdiPage");
    c.lastPageWarning.clear();
    // The count of unreadable names so far, so the warning reports only the names this placement
    // adds.
    const std::size_t namesBefore = source->unreadableNames.count();
    try {
        const int index = sp.pageNumber - 1;
        PlacedPageGroups& groups = placedPageGroups(c.currentPage("fitPdiPage"));
        // Its content as stored where the page copy may draw it so (alone
        // on an empty page, or after what the sheet drew before it); else
        // its form. Placed by its true size, or, keeping its user unit, in
        // its own units on a page that takes that unit.
        Placeable upright;
        const PageGeometry geometry = sourcePageGeometry(*source, index);
        // With keepuserunit the page is placed in its own units (unit 1) and the output page takes
        // the unit instead; otherwise a user unit of 2 doubles the placed size.
        const double unit = keepUserUnit ? 1 : geometry.userUnit;
        upright.width = geometry.width;
        upright.height = geometry.height;
        storedPageSharesSheet(c, groups);
        // What the page names but lacks, kept clear of what the sheet names.
        const std::optional<LackingNames> lacking = lackingNames(c, *source, index);
        FitPlacement placed;
        // The stored path is tried only when the context allows stored content, and placeObject
        // runs only then; if drawPageAsStored declines, that placement is replaced by fitObject
        // below.
        const bool stored = c.storedPageContent &&
                            drawPageAsStored(c, source, index,
                                             placed = placeObject(c, atTrueSize(upright, unit), x, y, fit), lacking);
        if (!stored) {
            // Only the form path clears the lacking names here, because the stored path was handed
            // them.
            if (lacking)
                keepLackingNamesClear(c, *lacking);
            placed = fitObject(c, atTrueSize(groups.formFor(c, source, index), unit), x, y, fit);
        }
        if (keepUserUnit) {
            QPDFObjectHandle dict = c.currentPage("fitPdiPage").dict;
            // A unit of 1 is the default, so the key is removed rather than written.
            if (geometry.userUnit != 1)
                dict.replaceKey("/UserUnit", pdfReal(geometry.userUnit));
            else
                dict.removeKey("/UserUnit");
        }
        // What the page's content lost leads the line.
        std::string warning = source->lastFormProblem;
        // Lines join in a fixed order: the form problem, the lacking names, the assumed media box,
        // then what the imports left in lastPageWarning (cleared above), then the unreadable
        // names.
        addLine(warning, lackingNamesLine(lacking));
        if (geometry.mediaBoxAssumed)
            addLine(warning, AssumedMediaBoxLine);
        const AnnotationPlacement where = annotationPlacement(c, *source, index, placed);
        // Form placements register their visible area with the groups; a stored page keeps its
        // area on its own entry instead.
        if (!stored)
            groups.placed(c, source, index, where.visible);
        importAnnotations(c, source, index, where);
        importOptionalContent(c, source);
        addLine(warning, c.lastPageWarning);
        // What the page's objects named by a name that cannot be read.
        const std::string names = source->unreadableNames.line(namesBefore);
        addLine(warning, names);
        if (stored) {
            // The stored page drawn above is the last entry, and it keeps its own warning lines
            // and visible area.
            PageState::StoredPage& storedPage = c.currentPage("fitPdiPage").storedPages.back();
            storedPage.givenLines = {source->lastFormProblem, names};
            storedPage.area = where.visible;
        }
        c.lastPageWarning = std::move(warning);
        // The output document tracks the highest minor version among the sources placed in it.
        c.highestSourceMinor = std::max(c.highestSourceMinor, versionMinor(*source->qpdf));
    } catch (const Error&) {
        // Engine errors pass through unchanged, while any other exception becomes a single
        // source-unreadable error.
        throw;
    } catch (const std::exception&) {
        throw Error(errc::SourceUnreadable, "The page of the source PDF cannot be imported");
    }
} catch (const Stopped&) {
    throw m_impl->stoppedInPage();
}

void Context::closePdiPage(int page) { m_impl->sourcePages.remove(page, "page"); }

double Context::pdiValue(std::string_view key, int document, int page)
{
    ContextImpl& c = *m_impl;
    SourceDocument& source = *c.sources.get(document, "document");
    // The page count is a document-wide key, so the page argument is not looked at.
    if (key == "/Root/Pages/Count")
        return static_cast<double>(sourcePages(source).size());
    if (key == "width" || key == "height") {
        SourcePage sp = c.sourcePages.get(page, "page");
        // The page handle must belong to this document, so that its number indexes the right page
        // list.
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
    // The page list is read first and its result dropped, so pagesWarning is filled from reading
    // the pages before it is joined in.
    sourcePages(source);
    std::string warning = source.openWarning;
    addLine(warning, source.pagesWarning);
    addLine(warning, source.unreadableNames.line());
    return warning;
}

std::string Context::pdiLeftOutWarning(int document)
{
    return sourceLeftOutLine(*m_impl->sources.get(document, "document"));
}

std::string Context::pdiParameter(std::string_view key, int document, int)
{
    ContextImpl& c = *m_impl;
    SourceDocument& source = *c.sources.get(document, "document");
    constexpr std::string_view prefix = "/Info/";
    // Only keys of the form /Info/Name are accepted, with a nonempty name and at most 70
    // characters in all; "/Info/" alone or "/Title" are rejected.
    if (key.substr(0, prefix.size()) != prefix || key.size() == prefix.size() || key.size() > 70)
        throw Error(errc::UnknownParameter, "Unknown document parameter");
    std::string field(key.substr(prefix.size()));
    try {
        QPDFObjectHandle info = source.qpdf->getTrailer().getKey("/Info");
        std::string text;
        if (info.isDictionary())
            text = textOf(info.getKey("/" + field));
        // Only these four fields fall back to the XMP metadata when the Info dictionary gives no
        // text.
        if (text.empty() && (field == "Title" || field == "Author" || field == "Subject" || field == "Keywords")) {
            if (!source.xmp) {
                // Emplaced empty first, so that a missing, oversized or unreadable metadata stream
                // is tried only once and afterwards yields no fields.
                source.xmp.emplace();
                QPDFObjectHandle metadata = source.qpdf->getRoot().getKey("/Metadata");
                if (metadata.isStream()) {
                    QPDFObjectHandle length = metadata.getDict().getKey("/Length");
                    // A declared /Length at or above the limit skips decoding; a missing or
                    // non-integer length still decodes, and the decoded size is checked again
                    // below.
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
        // Warnings gathered while reading the source are dropped before the text is returned.
        dropSourceWarnings(source);
        return text;
    } catch (const Error&) {
        throw;
    } catch (const std::exception&) {
        return {};  // damaged information reads as absent
    }
}

}  // namespace pdfengine
