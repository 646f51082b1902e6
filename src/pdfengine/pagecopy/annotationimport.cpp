#include "pdfengine/pagecopy/annotationimport.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <qpdf/Constants.h>
#include <qpdf/QPDFAnnotationObjectHelper.hh>

#include "pdfengine/pagecopy/destinations.h"
#include "pdfengine/output/document.h"
#include "pdfengine/pagecopy/pdisource.h"
#include "pdfengine/pagecopy/sourceimport.h"

namespace pdfengine {

namespace {

constexpr double Tolerance = 0.01;        // points
constexpr int NeverShown = an_hidden | an_no_view;

enum class Fate { Drop, Keep, KeepVisiblePart, Flatten };

// What a page's import left out of its annotations or drew into the page:
// each annotation is counted once, by its reason, and the page's warning
// line names them all, never dropping one in silence.
struct Losses {
    int listed = 0;        // annotations the page's /Annots lists
    int copied = 0;        // copies that went into the output page's /Annots
    int unreadable = 0;    // no dictionary, no usable /Rect, or failing to read
    int outside = 0;       // wholly outside the part of the output page where the placed page shows
    int orphanPopups = 0;  // popups whose /Parent chain ends at no annotation that comes
    int noSubtype = 0;     // what cannot be told apart without its /Subtype, where the placement must
    int deadLinks = 0;     // links whose destination is no page of their source
    int linksNotHeld = 0;  // links to a page of their source that the output will not hold (announced)
    int uncopied = 0;      // failing to copy
    int undrawn = 0;       // failing to be drawn into the page
    int beyondBound = 0;   // beyond the bound of one page
    int bound = 0;         // ContextImpl::maxPageAnnotations
    int flattened = 0;     // drawn into the page: partly outside where the placed page shows
    int jumpsNotHeld = 0;  // kept without their GoTo action to a page the output will not hold

    std::string line() const
    {
        std::string text;
        const int total =
            unreadable + outside + orphanPopups + noSubtype + deadLinks + linksNotHeld + uncopied + undrawn + beyondBound;
        if (total > 0) {
            text = counted(total) + " left out:";
            const char* separator = " ";
            auto part = [&](int count, const std::string& why) {
                if (count == 0)
                    return;
                text += separator + std::to_string(count) + " " + why;
                separator = ", ";
            };
            part(unreadable, "cannot be read");
            part(outside, "outside the visible area");
            part(orphanPopups, "a popup without its parent");
            part(noSubtype, "no /Subtype");
            part(deadLinks, "a link to no page of its source");
            part(linksNotHeld, "a link to a page not in this file");
            part(uncopied, "cannot be copied");
            part(undrawn, "cannot be drawn into the page");
            part(beyondBound, "beyond the " + std::to_string(bound) + " one page may hold");
        }
        if (flattened > 0)
            text += (text.empty() ? "" : "; ") + counted(flattened) + " flattened: partly outside the visible area";
        if (jumpsNotHeld > 0)
            text += (text.empty() ? "" : "; ") + counted(jumpsNotHeld) + " kept without its jump to a page not in this file";
        return text;
    }

    static std::string counted(int n) { return std::to_string(n) + (n == 1 ? " annotation" : " annotations"); }
};

// One annotation of the source page and what becomes of it.
struct Annotation {
    QPDFObjectHandle source;
    std::string subtype;
    Fate fate = Fate::Drop;
    Rect rect;                                   // on the output page
    std::optional<PageDestination> destination;  // of its /Dest or GoTo action
    std::string waitsIn;                         // a link's key that gets its destination once its page is placed
    QPDFObjectHandle copy;
};

bool turnsOrMirrors(const Matrix& m)
{
    return std::fabs(m[1]) > 1e-9 || std::fabs(m[2]) > 1e-9 || m[0] < 0 || m[3] < 0;
}

// The placement's turn, counter-clockwise in degrees, to the nearest quarter.
long long quarterTurn(const Matrix& m)
{
    const long long quarters = std::llround(std::atan2(m[1], m[0]) / (std::acos(-1.0) / 2));
    return ((quarters % 4 + 4) % 4) * 90;
}

// The destination of a /Dest or of a GoTo action; uninitialized without one.
QPDFObjectHandle goToTarget(QPDFObjectHandle annotation)
{
    if (annotation.hasKey("/Dest"))
        return annotation.getKey("/Dest");
    QPDFObjectHandle action = annotation.getKey("/A");
    if (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"))
        return action.getKey("/D");
    return {};
}

bool isGoTo(QPDFObjectHandle action)
{
    return action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo");
}

// A list of points (x y pairs) moved with the placement; uninitialized when it
// is no such list.
QPDFObjectHandle movedPoints(const Matrix& m, QPDFObjectHandle list)
{
    std::optional<std::vector<double>> v = numbersOf(list);
    if (!v || v->size() % 2 != 0)
        return {};
    auto moved = QPDFObjectHandle::newArray();
    for (std::size_t i = 0; i < v->size(); i += 2) {
        const Point p = transformPoint(m, {(*v)[i], (*v)[i + 1]});
        moved.appendItem(pdfReal(p.x));
        moved.appendItem(pdfReal(p.y));
    }
    return moved;
}

// /RD (the inner rectangle's distances from /Rect) once both rectangles moved.
QPDFObjectHandle movedDifferences(const Matrix& m, const Rect& rect, QPDFObjectHandle differences)
{
    std::optional<std::vector<double>> d = numbersOf(differences);
    if (!d || d->size() != 4)
        return {};
    const Rect inner{rect.llx + (*d)[0], rect.lly + (*d)[1], rect.urx - (*d)[2], rect.ury - (*d)[3]};
    if (inner.width() < 0 || inner.height() < 0)
        return {};
    const Rect outer = transformRect(m, rect), moved = transformRect(m, inner);
    return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{
        pdfReal(moved.llx - outer.llx), pdfReal(moved.lly - outer.lly), pdfReal(outer.urx - moved.urx),
        pdfReal(outer.ury - moved.ury)});
}

InteractiveDocument& interactiveDocument(ContextImpl& ctx)
{
    if (!ctx.interactive)
        ctx.interactive = std::make_unique<InteractiveDocument>();
    return *ctx.interactive;
}

SourceFields& fieldsFor(ContextImpl& ctx, SourceDocument& source)
{
    if (source.fieldsForDocument != ctx.documentSerial) {
        source.fields = SourceFields{};
        source.fieldsForDocument = ctx.documentSerial;
    }
    return source.fields;
}

// The annotations of one placed page.
class PageImport {
public:
    PageImport(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, const AnnotationPlacement& placement,
               Losses& losses)
        : m_ctx(ctx), m_source(*source), m_sourceHandle(source), m_refs(ctx, source), m_placement(placement), m_losses(losses),
          m_interactive(interactiveDocument(ctx)), m_turns(turnsOrMirrors(placement.toPage)),
          m_whole(contains(placement.visible, placement.page, Tolerance))
    {
    }

    void run(QPDFObjectHandle annots);

private:
    void collect(QPDFObjectHandle annots);
    void classify(Annotation& a);
    void classifyPopups();
    void classifyPopup(Annotation& a, const Annotation* anchor);
    void copyKept();
    void joinFields();
    void listCopies();
    void drawFlattened();
    // The annotation of the page that `reference` names, if any.
    const Annotation* listed(QPDFObjectHandle reference) const;
    QPDFObjectHandle copyOf(Annotation& a);
    // The default appearance string that holds for `a` in its source: its
    // own, else (a widget) its field's or the form's; none without one.
    std::optional<std::string> defaultAppearanceOf(Annotation& a);
    QPDFObjectHandle copiedEntry(Annotation& a, const std::string& key, QPDFObjectHandle value);
    QPDFObjectHandle destination(Annotation& a, const std::string& key);
    QPDFObjectHandle action(Annotation& a, QPDFObjectHandle action);
    QPDFObjectHandle appearance(QPDFObjectHandle appearances);
    QPDFObjectHandle turnedStream(QPDFObjectHandle stream);
    QPDFObjectHandle turnedCharacteristics(QPDFObjectHandle characteristics);
    std::string drawing(const Annotation& a);
    QPDFObjectHandle pageAnnots();

    ContextImpl& m_ctx;
    SourceDocument& m_source;
    std::shared_ptr<SourceDocument> m_sourceHandle;
    SourceReferences m_refs;
    const AnnotationPlacement& m_placement;
    Losses& m_losses;
    InteractiveDocument& m_interactive;
    const bool m_turns;
    // The placed page fills the output page alone (the tool jobs' placement,
    // a build's page of its own size): nothing of it can show over anything
    // else, so every annotation stays, as on the source page.
    const bool m_whole;
    std::map<QPDFObjGen, QPDFObjectHandle> m_turned;  // appearance streams copied with a new /Matrix
    std::vector<Annotation> m_list;                   // the page's annotations, in order
    std::map<QPDFObjGen, std::size_t> m_byObject;      // their places in m_list
};

void PageImport::run(QPDFObjectHandle annots)
{
    collect(annots);
    for (Annotation& a : m_list) {
        if (a.subtype == "/Popup")
            continue;
        try {
            classify(a);
        } catch (const std::exception&) {
            a.fate = Fate::Drop;
            ++m_losses.unreadable;
        }
    }
    classifyPopups();
    copyKept();
    if (m_ctx.annotationCopyFault)
        m_ctx.annotationCopyFault(ContextImpl::AnnotationCopyStep::Copied);
    listCopies();
    drawFlattened();
}

void PageImport::collect(QPDFObjectHandle annots)
{
    const int listed = annots.getArrayNItems();
    m_losses.listed = listed;
    m_losses.bound = m_ctx.maxPageAnnotations;
    m_losses.beyondBound = std::max(0, listed - m_losses.bound);
    const int n = std::min(listed, m_losses.bound);
    m_list.reserve(static_cast<std::size_t>(std::max(n, 0)));
    for (int i = 0; i < n; ++i) {
        QPDFObjectHandle item = annots.getArrayItem(i);
        if (!item.isDictionary()) {
            ++m_losses.unreadable;
            continue;
        }
        if (item.isIndirect() && !m_byObject.emplace(item.getObjGen(), m_list.size()).second)
            continue;  // listed twice: one copy
        QPDFObjectHandle subtype = item.getKey("/Subtype");
        Annotation a;
        a.source = item;
        a.subtype = subtype.isName() ? subtype.getName() : std::string();
        m_list.push_back(std::move(a));
    }
}

// A popup goes with its parent: it is the parent's note, often laid in the
// margin beside the page. Its /Parent may be another popup: the popup goes
// with the annotation that chain ends at, whatever order the page lists
// them in. Each chain is followed once, and every popup on it takes its end
// (a memo), so the work is linear in the page's annotations. A chain that
// ends at no annotation of the page (a loop, a popup naming itself, a
// parent the page does not list) has no anchor.
void PageImport::classifyPopups()
{
    constexpr std::size_t Unvisited = SIZE_MAX, OnChain = SIZE_MAX - 1, NoAnchor = SIZE_MAX - 2;
    std::vector<std::size_t> anchor(m_list.size(), Unvisited);
    std::vector<std::size_t> chain;
    for (std::size_t first = 0; first < m_list.size(); ++first) {
        if (m_list[first].subtype != "/Popup" || anchor[first] != Unvisited)
            continue;
        chain.clear();
        std::size_t end = NoAnchor;
        try {
            for (std::size_t at = first;;) {
                if (m_list[at].subtype != "/Popup") {
                    end = at;
                    break;
                }
                if (anchor[at] != Unvisited) {
                    end = anchor[at] == OnChain ? NoAnchor : anchor[at];  // a loop, or a chain followed before
                    break;
                }
                anchor[at] = OnChain;
                chain.push_back(at);
                const Annotation* parent = listed(m_list[at].source.getKey("/Parent"));
                if (!parent)
                    break;
                at = static_cast<std::size_t>(parent - m_list.data());
            }
        } catch (const std::exception&) {
            end = NoAnchor;  // a /Parent that cannot be read names no annotation
        }
        for (std::size_t popup : chain)
            anchor[popup] = end;
    }
    for (std::size_t i = 0; i < m_list.size(); ++i) {
        if (m_list[i].subtype != "/Popup")
            continue;
        try {
            classifyPopup(m_list[i], anchor[i] < m_list.size() ? &m_list[anchor[i]] : nullptr);
        } catch (const std::exception&) {
            m_list[i].fate = Fate::Drop;
            ++m_losses.unreadable;
        }
    }
}

// A popup stays where its anchor stays (whole or in part). Without an
// anchor it stays as it was on a page placed whole, and goes elsewhere: it
// could show only over what else the output page holds.
void PageImport::classifyPopup(Annotation& a, const Annotation* anchor)
{
    const std::optional<Rect> rect = readRect(a.source.getKey("/Rect"), true);
    if (!rect) {
        ++m_losses.unreadable;
        return;
    }
    a.rect = transformRect(m_placement.toPage, *rect);
    const bool kept = anchor ? anchor->fate == Fate::Keep || anchor->fate == Fate::KeepVisiblePart : m_whole;
    if (kept)
        a.fate = Fate::Keep;
    else
        ++m_losses.orphanPopups;
}

void PageImport::copyKept()
{
    SourceFields& fields = fieldsFor(m_ctx, m_source);
    // What the form takes back when the page is left out lives in the source.
    m_interactive.form.keepUntilPageEnds(m_sourceHandle);
    for (Annotation& a : m_list) {
        if (a.fate != Fate::Keep && a.fate != Fate::KeepVisiblePart)
            continue;
        try {
            // Widgets and free text name the form's default resources.
            if (a.subtype == "/Widget" || a.source.hasKey("/DA")) {
                m_interactive.form.addSource(m_refs, m_source.serial, fields, m_source.formIndex);
            }
            a.copy = copyOf(a);
        } catch (const std::exception&) {
            a.copy = QPDFObjectHandle();  // left out; the page still comes
            ++m_losses.uncopied;
        }
    }
}

// The widgets' copies join their fields only now, as they go onto the page:
// a copy that fails before this leaves the form without a field whose
// widget is on no page.
void PageImport::joinFields()
{
    SourceFields& fields = fieldsFor(m_ctx, m_source);
    for (Annotation& a : m_list) {
        if (a.subtype != "/Widget" || !a.copy.isInitialized())
            continue;
        try {
            m_interactive.form.addWidget(m_refs, m_source.serial, fields, m_source.formIndex, a.source, a.copy);
        } catch (const std::exception&) {
            a.copy = QPDFObjectHandle();  // left out; the page still comes
            ++m_losses.uncopied;
        }
    }
}

// The copies go into the page's /Annots, naming each other where their
// sources did; what names an annotation left out goes.
void PageImport::listCopies()
{
    joinFields();
    QPDFObjectHandle annots;
    for (Annotation& a : m_list) {
        if (!a.copy.isInitialized())
            continue;
        for (const char* key : {"/Popup", "/IRT", "/Parent"}) {
            if (std::string_view(key) == "/Parent" && a.subtype != "/Popup")
                continue;  // a widget's parent is its field
            if (const Annotation* other = listed(a.source.getKey(key)); other && other->copy.isInitialized())
                a.copy.replaceKey(key, other->copy);
        }
        if (!annots.isInitialized())
            annots = pageAnnots();
        annots.appendItem(a.copy);
        ++m_losses.copied;
        if (a.waitsIn.empty())
            continue;
        if (a.subtype == "/Link")
            m_interactive.links.wait(m_source.serial, *a.destination, a.copy, a.waitsIn, annots);
        else if (a.waitsIn == "/A")
            m_interactive.links.waitAction(m_ctx, m_source.serial, *a.destination, a.copy);
    }
}

void PageImport::drawFlattened()
{
    std::string drawn;
    for (const Annotation& a : m_list) {
        if (a.fate != Fate::Flatten)
            continue;
        try {
            drawn += drawing(a);
            ++m_losses.flattened;
        } catch (const std::exception&) {
            ++m_losses.undrawn;  // left out
        }
    }
    if (drawn.empty())
        return;
    const Rect& v = m_placement.visible;
    m_ctx.appendContent("q\n" + pdfNumber(v.llx) + " " + pdfNumber(v.lly) + " " + pdfNumber(v.width()) + " " +
                        pdfNumber(v.height()) + " re W n\n" + pdfMatrix(m_placement.toPage) + "cm\n" + drawn + "Q");
}

const Annotation* PageImport::listed(QPDFObjectHandle reference) const
{
    auto found = reference.isIndirect() ? m_byObject.find(reference.getObjGen()) : m_byObject.end();
    return found == m_byObject.end() ? nullptr : &m_list[found->second];
}

void PageImport::classify(Annotation& a)
{
    const std::optional<Rect> rect = readRect(a.source.getKey("/Rect"), true);
    if (!rect) {
        ++m_losses.unreadable;  // no place on the page: left out
        return;
    }
    a.rect = transformRect(m_placement.toPage, *rect);
    if (QPDFObjectHandle target = goToTarget(a.source); target.isInitialized()) {
        a.destination = readDestination(m_source, target);
        if (!a.destination && a.subtype == "/Link") {
            ++m_losses.deadLinks;
            return;
        }
        if (a.destination && m_interactive.links.neverPlaced(m_source.serial, a.destination->page)) {
            // The caller said that page does not come: nothing to wait for.
            if (a.subtype == "/Link") {
                ++m_losses.linksNotHeld;
                return;
            }
            a.destination.reset();  // the annotation stays, without its jump
            ++m_losses.jumpsNotHeld;
        }
    }
    if (m_whole) {
        a.fate = Fate::Keep;
        return;
    }
    if (a.subtype.empty()) {
        // Whether it may be cut, drawn or kept over the rest of the sheet
        // depends on its kind.
        ++m_losses.noSubtype;
        return;
    }
    QPDFObjectHandle flags = a.source.getKey("/F");
    if ((flags.isInteger() && (flags.getIntValue() & NeverShown)) || rect->empty()) {
        a.fate = Fate::Keep;
        return;
    }
    const Rect shown = intersection(a.rect, m_placement.visible);
    if (shown.empty()) {
        ++m_losses.outside;
        return;
    }
    if (contains(m_placement.visible, intersection(a.rect, m_placement.page), Tolerance)) {
        a.fate = Fate::Keep;  // what goes beyond the placed page goes beyond the output page too
    } else if (a.subtype == "/Link") {
        a.rect = shown;
        a.fate = Fate::KeepVisiblePart;
    } else if (QPDFAnnotationObjectHelper(a.source).getAppearanceStream("/N").isStream()) {
        a.fate = Fate::Flatten;
    } else {
        a.fate = Fate::Keep;
    }
}

QPDFObjectHandle PageImport::copyOf(Annotation& a)
{
    QPDFObjectHandle copy = m_refs.page().makeIndirectObject(QPDFObjectHandle::newDictionary());
    for (auto& [key, value] : a.source.getDictAsMap())
        if (QPDFObjectHandle entry = copiedEntry(a, key, value); entry.isInitialized())
            copy.replaceKey(key, entry);
    // A widget a reader draws anew (one without an appearance, or any with
    // /NeedAppearances) draws upright on its page unless /MK /R turns it
    // with its placement, also where the source gives no /MK.
    if (a.subtype == "/Widget" && m_turns && !a.source.getKey("/MK").isDictionary() && quarterTurn(m_placement.toPage))
        copy.replaceKey("/MK", turnedCharacteristics(QPDFObjectHandle::newDictionary()));
    // A reader that draws the annotation anew (/NeedAppearances, or no
    // appearance) sets its text at the /DA size within the moved /Rect: the
    // size is scaled with the placement, as the page's own text is.
    const Matrix& m = m_placement.toPage;
    const double scale = std::sqrt(std::fabs(m[0] * m[3] - m[1] * m[2]));
    if (std::fabs(scale - 1) > 1e-6 && scale > 0) {
        if (std::optional<std::string> da = defaultAppearanceOf(a); da) {
            const std::string named = m_interactive.form.defaultAppearance(fieldsFor(m_ctx, m_source), *da);
            if (std::string scaled = scaledDefaultAppearance(named, scale); scaled != named)
                copy.replaceKey("/DA", QPDFObjectHandle::newString(scaled));
        }
    }
    copy.replaceKey("/P", m_ctx.currentPage("Placing a page").dict);
    return copy;
}

std::optional<std::string> PageImport::defaultAppearanceOf(Annotation& a)
{
    if (QPDFObjectHandle own = a.source.getKey("/DA"); own.isString())
        return own.getStringValue();
    if (a.subtype != "/Widget")
        return std::nullopt;
    // Inherited from its field, the field's ancestors, else the form; each
    // field read once (a loop ends where it comes back).
    QPDFObjectHandle field = a.source.getKey("/Parent");
    if (field.isNull())
        field = m_source.formIndex.adoptingField(m_refs.sourceRoot(), a.source.getObjGen());
    std::set<QPDFObjGen> seen{a.source.getObjGen()};
    for (; field.isIndirect() && field.isDictionary() && seen.insert(field.getObjGen()).second;
         field = field.getKey("/Parent"))
        if (QPDFObjectHandle da = field.getKey("/DA"); da.isString())
            return da.getStringValue();
    if (QPDFObjectHandle da = m_refs.sourceRoot().getKey("/AcroForm").getKey("/DA"); da.isString())
        return da.getStringValue();
    return std::nullopt;
}

QPDFObjectHandle PageImport::copiedEntry(Annotation& a, const std::string& key, QPDFObjectHandle value)
{
    // Set once all copies are made, or by the form; the output keeps no
    // structure tree for /StructParent to name.
    if (key == "/P" || key == "/Popup" || key == "/IRT" || key == "/Parent" || key == "/StructParent" ||
        key == "/Kids")
        return {};
    const Matrix& m = m_placement.toPage;
    if (key == "/Rect")
        return pdfRectangle(a.rect.llx, a.rect.lly, a.rect.urx, a.rect.ury);
    if (key == "/QuadPoints" && a.fate == Fate::KeepVisiblePart)
        return {};  // the part that shows is the rectangle
    if (key == "/QuadPoints" || key == "/Vertices" || key == "/L" || key == "/CL")
        return movedPoints(m, value);
    if (key == "/InkList") {
        if (!value.isArray())
            return {};
        auto paths = QPDFObjectHandle::newArray();
        for (QPDFObjectHandle& path : value.getArrayAsVector())
            if (QPDFObjectHandle moved = movedPoints(m, path); moved.isInitialized())
                paths.appendItem(moved);
        return paths;
    }
    if (key == "/RD") {
        std::optional<Rect> rect = readRect(a.source.getKey("/Rect"), true);
        return rect ? movedDifferences(m, *rect, value) : QPDFObjectHandle();
    }
    if (key == "/AP")
        return appearance(value);
    if (key == "/Dest")
        return destination(a, key);
    if (key == "/A")
        return action(a, value);
    if (key == "/DA" && value.isString())
        return QPDFObjectHandle::newString(
            m_interactive.form.defaultAppearance(fieldsFor(m_ctx, m_source), value.getStringValue()));
    if (key == "/DR") {
        return m_interactive.form.ownResources(m_refs, fieldsFor(m_ctx, m_source), value, a.subtype == "/Widget");
    }
    if (key == "/MK" && m_turns && value.isDictionary())
        return turnedCharacteristics(value);
    return m_refs.value(value, m_refs.page());
}

// A widget's /MK with its content turned with the placement, as a reader
// draws it anew: on a dictionary of its own, as the source's may be shared
// (indirect).
QPDFObjectHandle PageImport::turnedCharacteristics(QPDFObjectHandle characteristics)
{
    QPDFObjectHandle copied = m_refs.value(
        characteristics.isIndirect() ? characteristics.shallowCopy() : characteristics, m_refs.page());
    QPDFObjectHandle r = copied.getKey("/R");
    const long long turned = ((r.isInteger() ? r.getIntValue() : 0) + quarterTurn(m_placement.toPage)) % 360;
    copied.replaceKey("/R", QPDFObjectHandle::newInteger((turned + 360) % 360));
    return copied;
}

// A /Dest or a GoTo action's /D: the output page where the target was
// placed, or the name that the output gives that place.
QPDFObjectHandle PageImport::destination(Annotation& a, const std::string& key)
{
    if (!a.destination)
        return {};
    QPDFObjectHandle placed = m_interactive.links.destination(m_ctx, m_source.serial, *a.destination, m_refs.page());
    if (!m_interactive.links.isPlaced(m_source.serial, a.destination->page))
        a.waitsIn = key;  // set once its page is placed, or the link (another annotation's action) goes
    return placed;
}

QPDFObjectHandle PageImport::action(Annotation& a, QPDFObjectHandle action)
{
    if (!isGoTo(action))
        return m_refs.value(action, m_refs.page());
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto& [key, item] : action.getDictAsMap())
        if (key != "/D")
            copy.replaceKey(key, m_refs.value(item, m_refs.page()));
    if (QPDFObjectHandle target = destination(a, "/A"); target.isInitialized())
        copy.replaceKey("/D", target);
    else if (a.waitsIn.empty())
        return {};  // a jump to no page of the source
    return copy;
}

QPDFObjectHandle PageImport::appearance(QPDFObjectHandle appearances)
{
    if (!m_turns || !appearances.isDictionary())
        return m_refs.value(appearances, m_refs.page());
    // A turned or mirrored placement turns the appearance inside /Rect too.
    auto copy = QPDFObjectHandle::newDictionary();
    for (auto& [which, item] : appearances.getDictAsMap()) {
        if (item.isStream()) {
            copy.replaceKey(which, turnedStream(item));
        } else if (item.isDictionary()) {
            auto states = QPDFObjectHandle::newDictionary();
            for (auto& [state, stream] : item.getDictAsMap())
                states.replaceKey(state, stream.isStream() ? turnedStream(stream) : m_refs.value(stream, m_refs.page()));
            copy.replaceKey(which, states);
        } else {
            copy.replaceKey(which, m_refs.value(item, m_refs.page()));
        }
    }
    return copy;
}

QPDFObjectHandle PageImport::turnedStream(QPDFObjectHandle stream)
{
    auto [found, made] = m_turned.try_emplace(stream.getObjGen());
    if (made) {
        found->second = m_refs.streamCopy(stream);
        QPDFObjectHandle dict = found->second.getDict();
        const Matrix m = composeMatrices(matrixOf(dict.getKey("/Matrix")), m_placement.toPage);
        auto array = QPDFObjectHandle::newArray();
        for (double v : m)
            array.appendItem(pdfReal(v));
        dict.replaceKey("/Matrix", array);
    }
    return found->second;
}

// The operators that draw an annotation's appearance in the source page's
// space; empty when there is nothing to draw.
std::string PageImport::drawing(const Annotation& a)
{
    QPDFAnnotationObjectHelper helper(a.source);
    constexpr int forbidden = an_invisible | an_hidden | an_no_view;
    if (helper.getPageContentForAppearance("/Fx", m_placement.sourceRotate, 0, forbidden).empty())
        return {};
    QPDFObjectHandle stream = helper.getAppearanceStream("/N");
    QPDFObjectHandle form;
    if (stream.getDict().getKey("/Subtype").isNameAndEquals("/Form")) {
        form = m_refs.source(stream, m_refs.page());
    } else {
        form = m_refs.streamCopy(stream);
        form.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        form.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    }
    const std::string name = m_ctx.resourceName("/XObject", form, "Fx");
    return helper.getPageContentForAppearance(name, m_placement.sourceRotate, 0, forbidden);
}

QPDFObjectHandle PageImport::pageAnnots()
{
    PageState& page = m_ctx.currentPage("Placing a page");
    QPDFObjectHandle annots = page.dict.getKey("/Annots");
    if (!annots.isArray()) {
        page.dict.replaceKey("/Annots", QPDFObjectHandle::newArray());
        annots = page.dict.getKey("/Annots");
    }
    return annots;
}

}  // namespace

void importAnnotations(ContextImpl& ctx, const std::shared_ptr<SourceDocument>& source, int index,
                       const AnnotationPlacement& placement)
{
    SourceDocument& s = *source;
    Losses losses;
    const auto at = static_cast<std::size_t>(index);
    if (s.pagesPlaced.size() <= at)
        s.pagesPlaced.resize(at + 1, false);
    if (!s.pagesPlaced[at]) {
        s.pagesPlaced[at] = true;
        ctx.currentPage("fitPdiPage").undoOnDrop.push_back([source, at] { source->pagesPlaced[at] = false; });
    }
    try {
        if (!s.hasAnnotations)
            s.hasAnnotations = sourcePages(s).anyPageHas("/Annots");
        const SourceNamedDestinations& names = sourceNamedDestinations(s);
        if (!*s.hasAnnotations && names.byPage.empty()) {
            dropSourceWarnings(s);
            return;  // nothing to copy, and no page for a link or a name to name
        }
        // What the page gave links, names and the form beyond itself goes
        // with it when it is left out (pagelinks.h, formfields.h).
        ctx.currentPage("fitPdiPage").undoOnDrop.push_back([&ctx] { annotationsPageDropped(ctx); });
        // Counted first: a failure at any later step names them all.
        QPDFObjectHandle annots = sourcePages(s).pageObject(at).getKey("/Annots");
        losses.listed = annots.isArray() ? annots.getArrayNItems() : 0;
        interactiveDocument(ctx).links.pagePlaced(ctx, s.serial, index, placement.toPage, names.on(index));
        if (ctx.annotationCopyFault)
            ctx.annotationCopyFault(ContextImpl::AnnotationCopyStep::Begun);
        if (annots.isArray())
            PageImport(ctx, source, placement, losses).run(annots);
        ctx.lastPageWarning = losses.line();
    } catch (const std::exception&) {
        // The page's content is placed already: it stays, and the line says
        // what of its annotations did not come.
        const int lost = std::max(losses.listed - losses.copied, 0);
        ctx.lastPageWarning = "the annotations cannot all be copied: " + std::to_string(lost) + " left out";
    }
    dropSourceWarnings(s);
}

std::string sourceLeftOutLine(SourceDocument& source)
{
    if (std::find(source.pagesPlaced.begin(), source.pagesPlaced.end(), true) == source.pagesPlaced.end())
        return {};  // nothing of it came: its own line says so
    std::string line;
    try {
        std::size_t names = 0;
        for (const PageDestination& name : sourceNamedDestinations(source).byPage) {
            const auto page = static_cast<std::size_t>(name.page);
            if (page >= source.pagesPlaced.size() || !source.pagesPlaced[page])
                ++names;
        }
        if (names > 0)
            line = std::to_string(names) +
                   (names == 1 ? " named destination left out: its page is not in the output"
                               : " named destinations left out: their pages are not in the output");
        QPDFObjectHandle outlines = source.qpdf->getRoot().getKey("/Outlines");
        if (outlines.isDictionary() && outlines.getKey("/First").isDictionary())
            line += (line.empty() ? "" : "; ") + std::string("its outlines (bookmarks) are left out");
    } catch (const std::exception&) {
        // What cannot be read was not carried either; nothing more to say.
    }
    dropSourceWarnings(source);
    return line;
}

void announceSourcePages(ContextImpl& ctx, const SourceDocument& source, const std::vector<int>& pageNumbers)
{
    std::vector<int> indexes;
    indexes.reserve(pageNumbers.size());
    for (int number : pageNumbers)
        if (number >= 1)
            indexes.push_back(number - 1);
    interactiveDocument(ctx).links.announce(source.serial, std::move(indexes));
}

void annotationsPageEnding(ContextImpl& ctx)
{
    if (ctx.interactive)
        ctx.interactive->links.pageEnding(ctx);
}

void annotationsPageDropped(ContextImpl& ctx)
{
    if (!ctx.interactive)
        return;
    ctx.interactive->links.pageDropped();
    ctx.interactive->form.pageDropped();
}

void annotationsPageWritten(ContextImpl& ctx)
{
    if (!ctx.interactive)
        return;
    ctx.interactive->links.pageWritten(ctx);
    ctx.interactive->form.pageWritten(ctx);
}

void annotationsSourceClosed(ContextImpl& ctx, const SourceDocument& source)
{
    if (!ctx.interactive || !ctx.out)
        return;
    ctx.interactive->links.sourceClosed(ctx, source.serial);
    ctx.interactive->form.sourceClosed(ctx, source.serial);
}

void finishAnnotations(ContextImpl& ctx)
{
    if (!ctx.interactive)
        return;
    ctx.interactive->links.finish(ctx);
    ctx.interactive->form.finish(ctx);
}

}  // namespace pdfengine
