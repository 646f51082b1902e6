/*
 * Checks output PDFs against the source pages they were built from, annotation by annotation. For
 * each output page, placementsOn gives where each source page was drawn; the source annotations'
 * /Rect values are moved by those placements and indexed by subtype and rounded lower-left corner.
 * Each output annotation is then paired with a nearby source annotation and compared key by key,
 * allowing renamed field and font names and requiring geometric keys to move with the placement.
 * Source pages are consumed in the order given across all outputs, so each output's placements
 * must come in that same order. The file also builds libqpdf's own copy for comparison and writes
 * two fixture PDFs of awkward value kinds and malformed field trees.
 */
#include "support/annotationoracle.h"

#include <gtest/gtest.h>
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFAnnotationObjectHelper.hh>
#include <qpdf/QPDFFormFieldObjectHelper.hh>
#include <qpdf/QPDFOutlineDocumentHelper.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFPageObjectHelper.hh>
#include <qpdf/QPDFWriter.hh>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>
#include <tuple>

#include "support/annotatedpdf.h"
#include "support/corpus.h"
#include "support/memorypdf.h"

#include <QDir>
#include <QFile>

namespace tamvero::test {

namespace {

using Matrix = std::array<double, 6>;
using Box = std::array<double, 4>;
using ObjectPair = std::pair<QPDFObjGen, QPDFObjGen>;

// Tolerance for point lists and /RD distances, which the placement's arithmetic may round
// slightly.
constexpr double Near = 0.02;  // points, for values the placement moved
// Bound on recursion through object graphs, so that very deep or cyclic trees end.
constexpr int MaxDepth = 64;

// A handle that was never set and an explicit or missing-key null both count as missing.
bool absent(QPDFObjectHandle o) { return !o.isInitialized() || o.isNull(); }

// Page tree nodes are recognised by /Type alone, so value() can treat references to a source's
// pages specially.
bool isPageNode(QPDFObjectHandle o)
{
    if (!o.isDictionary())
        return false;
    QPDFObjectHandle type = o.getKey("/Type");
    return type.isNameAndEquals("/Page") || type.isNameAndEquals("/Pages");
}

// Indirect non-stream objects are shown resolved, so a message shows their content rather than an
// object number; the text is cut to 80 characters plus "...".
std::string shown(QPDFObjectHandle o)
{
    if (absent(o))
        return "nothing";
    std::string text = o.isIndirect() && !o.isStream() ? o.unparseResolved() : o.unparse();
    return text.size() > 80 ? text.substr(0, 80) + "..." : text;
}

bool numbersNear(double a, double b, double tolerance)
{
    // Absolute tolerance plus one millionth of the larger magnitude: with a tolerance of 0.02,
    // values 1000000 and 1000000.5 count as near, because 1 + 0.02 exceeds 0.5.
    return std::fabs(a - b) <= tolerance + 1e-6 * std::max(std::fabs(a), std::fabs(b));
}

// Yields nothing when the object is no array or any item is non-numeric, infinite or NaN; an empty
// array yields an empty vector.
std::optional<std::vector<double>> numbersOf(QPDFObjectHandle array)
{
    if (!array.isArray())
        return std::nullopt;
    std::vector<double> v;
    for (QPDFObjectHandle& item : array.getArrayAsVector()) {
        double n = 0;
        if (!item.getValueAsNumber(n) || !std::isfinite(n))
            return std::nullopt;
        v.push_back(n);
    }
    return v;
}

// Corners are normalised, so [100 50 10 20] becomes {10 20 100 50}; anything other than four
// usable numbers yields nothing.
std::optional<Box> boxOf(QPDFObjectHandle array)
{
    std::optional<std::vector<double>> v = numbersOf(array);
    if (!v || v->size() != 4)
        return std::nullopt;
    const std::vector<double>& b = *v;
    return Box{std::min(b[0], b[2]), std::min(b[1], b[3]), std::max(b[0], b[2]), std::max(b[1], b[3])};
}

std::array<double, 2> movedPoint(const Matrix& m, double x, double y)
{
    // The PDF matrix [a b c d e f] applied to a point: x' = a x + c y + e, y' = b x + d y + f.
    return {m[0] * x + m[2] * y + m[4], m[1] * x + m[3] * y + m[5]};
}

bool turns(const Matrix& m)
{
    // Any shear or rotation part, or a negative diagonal entry (a mirror or half turn), counts as
    // turning; positive scaling and moving alone do not.
    return std::fabs(m[1]) > 1e-9 || std::fabs(m[2]) > 1e-9 || m[0] < 0 || m[3] < 0;
}

// The placement's counter-clockwise turn in degrees, to the nearest quarter.
long long quarterTurn(const Matrix& m)
{
    // The angle of the image of the x axis, rounded to quarters: [0 1 -1 0 ...] gives atan2(1, 0)
    // = π/2, one quarter, 90; [-1 0 0 -1 ...] gives 180; atan2(-1, 0) gives -1 quarter, which the
    // modulo turns into 3 and so 270.
    const long long quarters = std::llround(std::atan2(m[1], m[0]) / (std::acos(-1.0) / 2));
    return ((quarters % 4 + 4) % 4) * 90;
}

bool boxesNear(const Box& a, const Box& b, double tolerance)
{
    for (std::size_t i = 0; i < 4; ++i)
        if (!numbersNear(a[i], b[i], tolerance))
            return false;
    return true;
}

// Each edge of `inner` may stick out of `outer` by up to `tolerance`.
bool inside(const Box& inner, const Box& outer, double tolerance)
{
    return inner[0] >= outer[0] - tolerance && inner[1] >= outer[1] - tolerance && inner[2] <= outer[2] + tolerance &&
           inner[3] <= outer[3] + tolerance;
}

Box intersection(const Box& a, const Box& b)
{
    // Boxes that do not meet give a result whose minimum lies above its maximum, so inside()
    // against it fails.
    return {std::max(a[0], b[0]), std::max(a[1], b[1]), std::min(a[2], b[2]), std::min(a[3], b[3])};
}

// "name" or "name+<n>": the rename rule of clashing field names.
bool renamedFrom(const std::string& out, const std::string& source)
{
    // The unchanged name is accepted as well.
    if (out == source)
        return true;
    const std::string prefix = source + "+";
    // "name+12" is accepted; "name+" fails the length test, and "name+1a" fails the digit test.
    return out.size() > prefix.size() && out.compare(0, prefix.size(), prefix) == 0 &&
           out.find_first_not_of("0123456789", prefix.size()) == std::string::npos;
}

// A default appearance whose font names may carry the /DR rename suffix
// ("/Helv" -> "/Helv_1").
bool sameAppearance(const std::string& out, const std::string& source)
{
    // Compares word by word and needs equal word counts. Differing words pass only where the
    // source word is a name and the output word is that name, "_", and at least one digit: "/Helv
    // 10 Tf" against "/Helv_1 10 Tf" passes, while "/Helv_ 10 Tf" does not.
    std::istringstream a(out), b(source);
    std::string x, y;
    while (true) {
        const bool more = static_cast<bool>(a >> x);
        if (more != static_cast<bool>(b >> y))
            return false;
        if (!more)
            return true;
        if (x == y)
            continue;
        const std::string prefix = y + "_";
        if (y.empty() || y[0] != '/' || x.size() <= prefix.size() || x.compare(0, prefix.size(), prefix) != 0 ||
            x.find_first_not_of("0123456789", prefix.size()) != std::string::npos)
            return false;
    }
}

// A default appearance without its font size (the operand before Tf),
// and that size; none where it sets none.
std::pair<std::string, std::optional<double>> withoutFontSize(const std::string& da)
{
    // Splits on whitespace; the word before each "Tf" that parses as a number is taken as the size
    // and left out of `rest`. "/Helv 12 Tf 0 g" gives rest "/Helv Tf 0 g " and size 12. A word
    // that does not parse stays in `rest`, and both sides of a comparison are built the same way,
    // trailing space included.
    std::istringstream in(da);
    std::vector<std::string> words{std::istream_iterator<std::string>(in), std::istream_iterator<std::string>()};
    std::optional<double> size;
    std::string rest;
    for (std::size_t i = 0; i < words.size(); ++i) {
        if (i + 1 < words.size() && words[i + 1] == "Tf") {
            try {
                size = std::stod(words[i]);
                continue;
            } catch (const std::exception&) {
            }
        }
        rest += words[i] + " ";
    }
    return {rest, size};
}

std::optional<std::string> streamData(QPDFObjectHandle stream, qpdf_stream_decode_level_e level)
{
    try {
        // qpdf_dl_none reads the bytes as stored; any other level decodes through the filters up
        // to that level.
        std::shared_ptr<Buffer> data = level == qpdf_dl_none ? stream.getRawStreamData() : stream.getStreamData(level);
        return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
    } catch (const std::exception&) {
        // A stream libqpdf cannot read or decode at this level yields nothing, and the caller
        // falls back.
        return std::nullopt;
    }
}

// Whether the dictionary `node` a /Parent names is no field: of a /Type other
// than an annotation's, or its document's form dictionary.
bool isNoField(QPDFObjectHandle node)
{
    QPDFObjectHandle type = node.getKey("/Type");
    // A /Parent whose /Type is a name other than /Annot (a page, the catalog) is no field; one
    // without a /Type passes this test.
    if (type.isName() && type.getName() != "/Annot")
        return true;
    QPDF* owner = node.getOwningQPDF();
    QPDFObjectHandle form = owner ? owner->getRoot().getKey("/AcroForm") : QPDFObjectHandle();
    // Matched by object number, so only an indirect form dictionary is recognised here.
    return form.isInitialized() && form.isIndirect() && form.getObjGen() == node.getObjGen();
}

// "name" or "name+<n>" before the first "." of a full field name, the rest
// the same: the rename rule of clashing top-level field names.
bool sameFullName(const std::string& out, const std::string& source)
{
    // Only the first segment may carry the "+n" suffix: "shared+1.a" matches "shared.a", but
    // "shared.a+1" does not.
    const std::size_t outDot = out.find('.'), sourceDot = source.find('.');
    return renamedFrom(out.substr(0, outDot), source.substr(0, sourceDot)) &&
           (outDot == std::string::npos ? std::string() : out.substr(outDot)) ==
               (sourceDot == std::string::npos ? std::string() : source.substr(sourceDot));
}

// The full name and value of the field of `widget` as libqpdf's form helper
// reads them ("name = value").
std::string fieldReading(QPDFAcroFormDocumentHelper& form, QPDFObjectHandle widget)
{
    // libqpdf's form helper decides which field a widget belongs to, including in malformed trees
    // where /Parent and /Kids disagree.
    QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(QPDFAnnotationObjectHelper(widget));
    if (field.isNull() && !form.hasAcroForm())
        field = QPDFFormFieldObjectHelper(widget);  // a document without a form: the widget its own field
    if (field.isNull())
        return "no field";
    QPDFObjectHandle v = field.getInheritableFieldValue("/V");
    // The value is unparsed resolved, so an indirect value is compared by its content; match()
    // compares the text after the last " = " exactly.
    return field.getFullyQualifiedName() + " = " + (v.isNull() ? std::string("null") : v.unparseResolved());
}

// One source annotation, where its page was placed.
struct SourceAnnotation {
    // Declared mutable because Comparison receives the annotation as const yet must call libqpdf
    // getters on it.
    mutable QPDFObjectHandle object;  // qpdf's getters are not const
    // The placement of this annotation's source page onto the output page.
    Matrix toPage{};
    Box visible{};  // the part of the output page where its page shows
    Box rect{};     // its /Rect moved onto the output page
    // Set when /Rect gave four usable numbers; without it `rect` stays zero and the annotation is
    // left out of the slot table.
    bool validRect = false;
    // Set once an output annotation has been paired with it, so it is not paired twice and not
    // reported lost.
    bool matched = false;
};

// Compares one output annotation (and what it reaches) with its source.
class Comparison {
public:
    // m_scale is the factor lengths change by, the square root of the determinant's magnitude:
    // [0.5 0 0 0.5 ...] gives 0.5, and [0 2 -2 0 ...] gives 2. m_sameStreams belongs to the Oracle
    // and outlives this object.
    Comparison(const Matrix& toPage, QPDFObjectHandle outputPage, const std::set<QPDFObjGen>& outputPages,
               std::map<ObjectPair, bool>& sameStreams)
        : m_toPage(toPage), m_turns(turns(toPage)),
          m_scale(std::sqrt(std::fabs(toPage[0] * toPage[3] - toPage[1] * toPage[2]))), m_page(outputPage),
          m_pages(outputPages),
          m_sameStreams(sameStreams)
    {
    }

    // Walks the union of the source's and the output's keys and dispatches each to its rule; the
    // returned list holds "key: what" entries and is empty when the two agree. m_differences is
    // moved out, so each Comparison serves one call.
    std::vector<std::string> annotation(const SourceAnnotation& source, QPDFObjectHandle out)
    {
        QPDFObjectHandle src = source.object;
        // A popup's /Parent names the annotation it belongs to, not a field.
        const bool isPopup = src.getKey("/Subtype").isNameAndEquals("/Popup");
        // A link whose output /Rect is more than 0.5 pt off its moved source rectangle was cut to
        // the part that shows; for it the /Rect check is relaxed and /QuadPoints must go. match()
        // only gets here with a usable output /Rect.
        const bool clippedLink = src.getKey("/Subtype").isNameAndEquals("/Link") && source.validRect &&
                                 !boxesNear(*boxOf(out.getKey("/Rect")), source.rect, 0.5);
        const bool topLevelField = src.getKey("/Subtype").isNameAndEquals("/Widget") && absent(out.getKey("/Parent"));
        // The widget itself starts the chain, so a /Parent loop leading back to it ends in
        // field().
        m_chain = {src.getObjGen()};
        for (const std::string& key : keysOf(src, out)) {
            QPDFObjectHandle s = src.getKey(key), o = out.getKey(key);
            if (key == "/StructParent" || key == "/Kids") {
                continue;  // the output keeps no structure tree; a widget's kids are fields
            } else if (key == "/P") {
                // An output /P that is missing or names another object is noted, since a missing
                // one reads as object 0 0.
                if (o.getObjGen() != m_page.getObjGen())
                    note(key, "names no page that lists it");
            } else if (key == "/Popup" || key == "/IRT" || (key == "/Parent" && isPopup)) {
                // Only the subtype of what /Popup or /IRT names is compared; where these links
                // went, nothing is noted. A source target without a subtype name is compared
                // against "/?", which present output targets do not match.
                if (!absent(o) && !o.getKey("/Subtype").isNameAndEquals(s.getKey("/Subtype").isName()
                                                                               ? s.getKey("/Subtype").getName()
                                                                               : std::string("/?")))
                    note(key, "names " + shown(o.getKey("/Subtype")) + " for " + shown(s.getKey("/Subtype")));
            } else if (key == "/Parent") {
                field(s, o, key, 0);
            } else if (key == "/Rect") {
                // Tighter than the 0.5 pt match() allowed: a pairing found within 0.5 pt that is
                // more than 0.05 pt off is still reported.
                if (!clippedLink && !boxesNear(*boxOf(o), source.rect, 0.05))
                    note(key, shown(o) + " where the placement puts " + shown(s));
            } else if (key == "/QuadPoints" && clippedLink) {
                // The source's /QuadPoints would describe parts of the link that no longer show.
                if (!absent(o))
                    note(key, "kept on a link cut to the part that shows");
            } else if (key == "/QuadPoints" || key == "/Vertices" || key == "/L" || key == "/CL") {
                points(s, o, key);
            } else if (key == "/InkList") {
                inkList(s, o);
            } else if (key == "/RD") {
                differences(src, s, o);
            } else if (key == "/MK") {
                characteristics(s, o, src.getKey("/Subtype").isNameAndEquals("/Widget"));
            } else if (key == "/Dest") {
                destination(s, o, key);
            } else if (key == "/A" && s.isDictionary() && s.getKey("/S").isNameAndEquals("/GoTo")) {
                // The GoTo action's other keys must match; its /D only has to name a page of the
                // output.
                if (absent(o))
                    continue;  // the jump went with its page; the annotation stays
                dictionary(s, o, key, 1, {"/D"});
                if (o.isDictionary())
                    destination(s.getKey("/D"), o.getKey("/D"), key + "/D");
            } else if (key == "/DA" && std::fabs(m_scale - 1) > 1e-6 && (absent(s) || s.isString())) {
                scaledAppearance(src, o);
            } else if ((key == "/DA" || key == "/Q") && absent(s) && topLevelField) {
                continue;  // the form's default, given to its top-level fields
            } else if (key == "/DR") {
                resources(s, o, key, 0);
            } else {
                named(key, s, o, key, 0);
            }
        }
        return std::move(m_differences);
    }

private:
    // Objects that are not dictionaries contribute no keys.
    static std::set<std::string> keysOf(QPDFObjectHandle a, QPDFObjectHandle b)
    {
        std::set<std::string> keys;
        for (QPDFObjectHandle d : {a, b})
            if (d.isDictionary())
                for (const std::string& key : d.getKeys())
                    keys.insert(key);
        return keys;
    }

    void note(const std::string& path, const std::string& what) { m_differences.push_back(path + ": " + what); }

    // The /DA of an annotation whose placement scales it: the one that holds
    // for it in the source (its own, its field's or the form's) with the
    // font size scaled, so that a reader that draws it anew sets its text
    // as the rest of the page is scaled.
    void scaledAppearance(QPDFObjectHandle src, QPDFObjectHandle o)
    {
        // What holds is libqpdf's answer: the field it takes the widget for,
        // the field tree, then the form.
        QPDFObjectHandle holds = src.getKey("/DA");
        // Only widgets can inherit a /DA; the lookup needs the source's owning document.
        if (!holds.isString() && src.getOwningQPDF() && src.getKey("/Subtype").isNameAndEquals("/Widget")) {
            QPDFAcroFormDocumentHelper form(*src.getOwningQPDF());
            const std::string inherited =
                form.getFieldForAnnotation(QPDFAnnotationObjectHelper(src)).getDefaultAppearance();
            // An empty inherited string counts as none.
            if (!inherited.empty())
                holds = QPDFObjectHandle::newString(inherited);
        }
        if (!holds.isString()) {
            if (!absent(o))
                note("/DA", shown(o) + " where the source has none");
            return;
        }
        const auto [rest, size] = withoutFontSize(holds.getStringValue());
        if (absent(o)) {
            // An output without /DA is fine when the source's size is 0 (automatic) or unset,
            // since inheriting keeps that; a fixed size had to be scaled into an own /DA.
            if (size.value_or(0) != 0)  // an automatic size stays as it is inherited
                note("/DA", "none for " + shown(holds) + " scaled by " + std::to_string(m_scale));
            return;
        }
        if (!o.isString()) {
            note("/DA", shown(o) + " for " + shown(holds));
            return;
        }
        const auto [outRest, outSize] = withoutFontSize(o.getStringValue());
        // With "/Helv 10 Tf" and a scale of 0.5, the expected size is 5, accepted within 0.001
        // times max(1, 5), that is 0.005; a size of 0 must stay 0.
        const double expected = size.value_or(0) * m_scale;
        if (!sameAppearance(outRest, rest) || outSize.has_value() != size.has_value() ||
            (size && std::fabs(*outSize - (*size == 0 ? 0 : expected)) > 1e-3 * std::max(1.0, expected)))
            note("/DA", shown(o) + " for " + shown(holds) + " scaled by " + std::to_string(m_scale));
    }

    // A value under `key`, with the rename rules of /T and /DA.
    void named(const std::string& key, QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path, int depth)
    {
        // /T may carry the "+n" rename suffix and /DA the font rename suffix; other keys must be
        // equal.
        if (key == "/T" && s.isString() && o.isString()) {
            if (!renamedFrom(o.getUTF8Value(), s.getUTF8Value()))
                note(path, shown(o) + " for " + shown(s));
        } else if (key == "/DA" && s.isString() && o.isString()) {
            if (!sameAppearance(o.getStringValue(), s.getStringValue()))
                note(path, shown(o) + " for " + shown(s));
        } else {
            value(s, o, path, depth);
        }
    }

    // A widget's own /DR: its names follow the renames of the form's /DR
    // ("/F1" -> "/F1_1"), as the names in its /DA do; the values they name
    // are the source's. A widget whose own /DR is its form's may name the
    // output form's instead, as libqpdf's copy does: that one holds the
    // other sources' resources too, and its lists (/ProcSet) the names of
    // every source's.
    void resources(QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path, int depth)
    {
        if (!s.isDictionary() || !o.isDictionary()) {
            value(s, o, path, depth);
            return;
        }
        // When both are their documents' form /DR, the output may hold more than this source gave:
        // arrays are checked as supersets, and extra names are not reported.
        const bool outputForms = isFormResources(s) && isFormResources(o);
        for (const std::string& category : keysOf(s, o)) {
            QPDFObjectHandle from = s.getKey(category), to = o.getKey(category);
            if (outputForms && from.isArray() && to.isArray()) {
                // Items are compared by resolved text, so order and additions in the output do not
                // matter.
                std::set<std::string> held;
                for (QPDFObjectHandle& item : to.getArrayAsVector())
                    held.insert(item.unparseResolved());
                for (QPDFObjectHandle& item : from.getArrayAsVector())
                    if (!held.count(item.unparseResolved()))
                        note(path + category, "lost " + shown(item));
                continue;
            }
            // A category only the output has comes from another source.
            if (outputForms && absent(from))
                continue;  // another source's
            if (!from.isDictionary() || !to.isDictionary()) {
                value(from, to, path + category, depth + 1);
                continue;
            }
            std::set<std::string> matched;
            // Outside the form case each output name pairs with at most one source name; in the
            // form case names may be shared.
            auto free = [&](const std::string& name) {
                return to.hasKey(name) && (outputForms || !matched.count(name));
            };
            // In the output form's, the name of its own (renamed or not)
            // that holds the same value.
            auto holdsSame = [&](const std::string& name, const std::string& candidate) {
                // A trial copy compares without noting anything here; it shares the stream cache
                // but works on its own copy of the visited pairs.
                Comparison trial(*this);
                trial.m_differences.clear();
                trial.value(from.getKey(name), to.getKey(candidate), path, depth + 1);
                return trial.m_differences.empty();
            };
            for (const std::string& name : from.getKeys()) {
                // The same name is tried first, then any output name that is a rename of it, such
                // as "/F1_2" for "/F1".
                std::string found = free(name) && (!outputForms || holdsSame(name, name)) ? name : std::string();
                for (const std::string& candidate : to.getKeys())
                    if (found.empty() && free(candidate) && sameAppearance(candidate, name) &&
                        (!outputForms || holdsSame(name, candidate)))
                        found = candidate;
                if (found.empty()) {
                    note(path + category + name, "lost " + shown(from.getKey(name)));
                    continue;
                }
                matched.insert(found);
                // The rest of the path uses the output's name, so a message names what the output
                // holds.
                value(from.getKey(name), to.getKey(found), path + category + found, depth + 1);
            }
            // Outside the form case, every output name that no source name took is reported as
            // added.
            for (const std::string& name : to.getKeys())
                if (!matched.count(name) && !outputForms)
                    note(path + category + name, "added " + shown(to.getKey(name)));
        }
    }

    // Whether `resources` is the /DR of its document's form.
    static bool isFormResources(QPDFObjectHandle resources)
    {
        QPDF* owner = resources.getOwningQPDF();
        QPDFObjectHandle form = owner ? owner->getRoot().getKey("/AcroForm") : QPDFObjectHandle();
        QPDFObjectHandle formResources = form.isDictionary() ? form.getKey("/DR") : QPDFObjectHandle();
        // Both must be indirect and the same object; a direct /DR never counts as the form's.
        return resources.isIndirect() && formResources.isIndirect() &&
               formResources.getObjGen() == resources.getObjGen();
    }

    // A field above a widget: its values, its own parent. A /Parent that is
    // no field (a page, the catalog, the form dictionary) may go, and what
    // is above it with it.
    void field(QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path, int depth)
    {
        // A source /Parent that is a direct object or a non-dictionary, such as an indirect
        // number, is no field, so the output must not have one.
        if (!s.isIndirect() || !s.isDictionary()) {
            if (!absent(o))
                note(path, "a parent field where the source has none");
            return;
        }
        // The output may drop a parent that is no field, or one that loops back to the chain
        // already compared.
        if (absent(o) && (isNoField(s) || m_chain.count(s.getObjGen())))
            return;  // no field, or a loop back to the chain that ends there
        // Recorded before following it further, so a loop A -> B -> A ends when it comes back to
        // A.
        m_chain.insert(s.getObjGen());
        if (!o.isDictionary()) {
            note(path, "the parent field is lost");
            return;
        }
        // Visited pairs make a field shared by several widgets get compared only once per
        // Comparison.
        if (depth > MaxDepth || !m_visited.emplace(s.getObjGen(), o.getObjGen()).second)
            return;
        const bool topLevel = absent(o.getKey("/Parent"));
        for (const std::string& key : keysOf(s, o)) {
            // An output field's /Kids lists what the output holds, and its own /DR is allowed to
            // give way to the form's.
            if (key == "/Kids" || key == "/DR")
                continue;  // the kids the output holds; a field's own /DR gives way to the form's
            if (key == "/Parent") {
                field(s.getKey(key), o.getKey(key), path + key, depth + 1);
            } else if ((key == "/DA" || key == "/Q") && absent(s.getKey(key)) && topLevel) {
                continue;
            } else {
                named(key, s.getKey(key), o.getKey(key), path + key, depth + 1);
            }
        }
    }

    void value(QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path, int depth)
    {
        if (depth > MaxDepth)
            return;
        // Indirect pairs already compared are skipped, which ends cycles and repeats.
        if (s.isIndirect() && o.isIndirect() && !m_visited.emplace(s.getObjGen(), o.getObjGen()).second)
            return;
        // A source's page is never written: the output reads null there.
        if (!absent(s) && isPageNode(s)) {
            if (!absent(o) && !isPageNode(o))
                note(path, "a page of the source became " + shown(o));
            return;
        }
        // A value on only one side is reported as added or lost.
        if (absent(s) || absent(o)) {
            if (absent(s) != absent(o))
                note(path, absent(s) ? "added " + shown(o) : "lost " + shown(s));
            return;
        }
        if (s.isNumber() && o.isNumber()) {
            // Integers and reals are compared by value, so 1 and 1.00005 count as the same.
            if (!numbersNear(s.getNumericValue(), o.getNumericValue(), 1e-4))
                note(path, shown(o) + " for " + shown(s));
            return;
        }
        // After the numeric case, differing types are reported together with both type names.
        if (s.getTypeCode() != o.getTypeCode()) {
            note(path, std::string(o.getTypeName()) + " " + shown(o) + " for " + s.getTypeName() + " " + shown(s));
            return;
        }
        switch (s.getTypeCode()) {
        case ::ot_string:
            if (s.getStringValue() != o.getStringValue())
                note(path, shown(o) + " for " + shown(s));
            break;
        case ::ot_name:
            if (s.getName() != o.getName())
                note(path, shown(o) + " for " + shown(s));
            break;
        case ::ot_boolean:
            if (s.getBoolValue() != o.getBoolValue())
                note(path, shown(o) + " for " + shown(s));
            break;
        case ::ot_array: {
            // Arrays must have equal lengths; their items are then compared pairwise by position.
            if (s.getArrayNItems() != o.getArrayNItems()) {
                note(path, std::to_string(o.getArrayNItems()) + " items for " + std::to_string(s.getArrayNItems()));
                break;
            }
            for (int i = 0; i < s.getArrayNItems(); ++i)
                value(s.getArrayItem(i), o.getArrayItem(i), path + "[" + std::to_string(i) + "]", depth + 1);
            break;
        }
        case ::ot_dictionary:
            dictionary(s, o, path, depth, {});
            break;
        case ::ot_stream:
            stream(s, o, path, depth);
            break;
        // Null is handled above; any other type code counts as alike.
        default:
            break;
        }
    }

    void dictionary(QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path, int depth,
                    const std::set<std::string>& skip)
    {
        // The source side's keys are still walked when the output is no dictionary only through
        // the note; nothing further is compared.
        if (!o.isDictionary()) {
            note(path, shown(o) + " for a dictionary");
            return;
        }
        for (const std::string& key : keysOf(s, o))
            if (!skip.count(key))
                value(s.getKey(key), o.getKey(key), path + key, depth + 1);
    }

    void stream(QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path, int depth)
    {
        // Length and filters may change when a writer recompresses, so only the decoded data and
        // the other keys must agree.
        std::set<std::string> skip{"/Length", "/Filter", "/DecodeParms"};
        if (m_turns)
            skip.insert("/Matrix");  // turned with the placement
        dictionary(s.getDict(), o.getDict(), path, depth, skip);
        // The verdict on a source/output stream pair is computed once per oracle run and reused by
        // every later comparison of that pair.
        auto [known, first] = m_sameStreams.try_emplace({s.getObjGen(), o.getObjGen()}, true);
        if (first) {
            // Generalized decoding removes general-purpose filters, so the same content compressed
            // differently compares equal.
            std::optional<std::string> a = streamData(s, qpdf_dl_generalized);
            std::optional<std::string> b = streamData(o, qpdf_dl_generalized);
            // If either side does not decode, both are compared as stored.
            if (!a || !b) {  // data a reader cannot decode either: as stored
                a = streamData(s, qpdf_dl_none);
                b = streamData(o, qpdf_dl_none);
            }
            known->second = a == b;
        }
        if (!known->second)
            note(path, "stream data differs");
    }

    void points(QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path)
    {
        std::optional<std::vector<double>> v = numbersOf(s), w = numbersOf(o);
        // The source must be an even-length list of numbers; otherwise the output must not keep
        // the key.
        if (!v || v->size() % 2 != 0) {
            if (!absent(o))
                note(path, "kept although the source's is no list of points");
            return;
        }
        if (!w || w->size() != v->size()) {
            note(path, shown(o) + " for " + shown(s));
            return;
        }
        // Each pair is moved by the placement: with [0.5 0 0 0.5 10 20], (100, 200) must read (60,
        // 120) within Near. The first pair off is reported, once.
        for (std::size_t i = 0; i < v->size(); i += 2) {
            const auto p = movedPoint(m_toPage, (*v)[i], (*v)[i + 1]);
            if (!numbersNear(p[0], (*w)[i], Near) || !numbersNear(p[1], (*w)[i + 1], Near)) {
                note(path, shown(o) + " where the placement puts " + shown(s));
                return;
            }
        }
    }

    void inkList(QPDFObjectHandle s, QPDFObjectHandle o)
    {
        if (!s.isArray() || !o.isArray()) {
            if (s.isArray() != o.isArray())
                note("/InkList", shown(o) + " for " + shown(s));
            return;
        }
        int at = 0;
        for (QPDFObjectHandle& path : s.getArrayAsVector()) {
            std::optional<std::vector<double>> v = numbersOf(path);
            // Unusable source paths are skipped without advancing `at`, so the output must hold
            // only the usable paths, in order.
            if (!v || v->size() % 2 != 0)
                continue;  // no list of points: left out
            points(path, o.getArrayItem(at), "/InkList[" + std::to_string(at) + "]");
            ++at;
        }
        // Source [[good] [bad] [good2]] must become exactly two output paths.
        if (at != o.getArrayNItems())
            note("/InkList", std::to_string(o.getArrayNItems()) + " paths for " + std::to_string(at));
    }

    // /RD: the inner rectangle's distances from /Rect, both moved.
    void differences(QPDFObjectHandle annotation, QPDFObjectHandle s, QPDFObjectHandle o)
    {
        std::optional<Box> rect = boxOf(annotation.getKey("/Rect"));
        std::optional<std::vector<double>> d = numbersOf(s), e = numbersOf(o);
        if (!rect || !d || d->size() != 4) {
            if (!absent(o))
                note("/RD", "kept although the source's is unusable");
            return;
        }
        // /RD holds the distances of the inner rectangle from /Rect on the left, bottom, right and
        // top sides.
        const Box inner{(*rect)[0] + (*d)[0], (*rect)[1] + (*d)[1], (*rect)[2] - (*d)[2], (*rect)[3] - (*d)[3]};
        // Distances that cross over leave no inner rectangle, so the output must drop /RD.
        if (inner[2] < inner[0] || inner[3] < inner[1]) {
            if (!absent(o))
                note("/RD", "kept although the source's is unusable");
            return;
        }
        const Box outer = movedRect(m_toPage, *rect), in = movedRect(m_toPage, inner);
        // Both rectangles are moved and the distances are taken again: for /Rect [0 0 100 50], /RD
        // [5 5 5 5] and a scale of 2, the outer box is [0 0 200 100] and the inner [10 10 190 90],
        // so /RD [10 10 10 10] is expected. A quarter turn moves each distance to another side.
        const Box expected{in[0] - outer[0], in[1] - outer[1], outer[2] - in[2], outer[3] - in[3]};
        if (!e || e->size() != 4 || !boxesNear({(*e)[0], (*e)[1], (*e)[2], (*e)[3]}, expected, Near))
            note("/RD", shown(o) + " where the placement puts " + shown(s));
    }

    // /MK: the widget's content turns with a turned placement, also where
    // the source's widget has no /MK (a reader drawing it anew would draw it
    // upright).
    void characteristics(QPDFObjectHandle s, QPDFObjectHandle o, bool widget)
    {
        // Where a turned placement meets a widget without /MK, the output must hold exactly << /R
        // n >> with n the turn, such as << /R 90 >>.
        if (!s.isDictionary() && widget && m_turns && quarterTurn(m_toPage) != 0) {
            if (!o.isDictionary() || o.getKeys() != std::set<std::string>{"/R"} || !o.getKey("/R").isInteger() ||
                o.getKey("/R").getIntValue() != quarterTurn(m_toPage))
                note("/MK", shown(o) + " where the placement turns the widget by " +
                                std::to_string(quarterTurn(m_toPage)));
            return;
        }
        if (!s.isDictionary()) {
            value(s, o, "/MK", 0);
            return;
        }
        if (!o.isDictionary()) {
            note("/MK", shown(o) + " for " + shown(s));
            return;
        }
        // Keys other than /R must be equal.
        dictionary(s, o, "/MK", 0, {"/R"});
        QPDFObjectHandle r = s.getKey("/R");
        if (!m_turns) {
            value(r, o.getKey("/R"), "/MK/R", 1);
            return;
        }
        // The source's /R, or 0, plus the turn: 90 under a 90 turn gives 180, and 270 under a 180
        // turn gives 90. A mirror counts as turning but has a quarter turn of 0, so it keeps the
        // source's /R.
        const long long expected = ((r.isInteger() ? r.getIntValue() : 0) + quarterTurn(m_toPage)) % 360;
        QPDFObjectHandle turned = o.getKey("/R");
        // Negative values are brought into 0..359 on both sides, so -90 matches 270.
        if (!turned.isInteger() || (turned.getIntValue() % 360 + 360) % 360 != (expected + 360) % 360)
            note("/MK/R", shown(turned) + " where the placement turns " + shown(r) + " to " + std::to_string(expected));
    }

    void destination(QPDFObjectHandle s, QPDFObjectHandle o, const std::string& path)
    {
        if (absent(o))
            return;  // the jump went with its page
        // A named destination must keep its kind (name or string) and its spelling, or that
        // spelling followed by "+" and at least one more character.
        if (o.isName() || o.isString()) {
            // A named destination keeps its name (a second source's with
            // the suffix "+n"), which the output's names take to its page.
            const auto spelling = [](QPDFObjectHandle name) {
                return name.isName() ? name.getName() : name.isString() ? name.getStringValue() : std::string();
            };
            const std::string kept = spelling(o), was = spelling(s);
            const bool renamed = kept.size() > was.size() + 1 && kept.compare(0, was.size() + 1, was + "+") == 0;
            if (o.isName() != s.isName() || o.isString() != s.isString() || (kept != was && !renamed))
                note(path, shown(o) + " names the destination " + shown(s) + " named");
            // The name is resolved through the output document, and a dictionary result gives its
            // /D.
            o = QPDFOutlineDocumentHelper(*m_page.getOwningQPDF()).resolveNamedDest(o);
            if (o.isDictionary())
                o = o.getKey("/D");
        }
        QPDFObjectHandle page = o.isArray() && o.getArrayNItems() > 0 ? o.getArrayItem(0) : QPDFObjectHandle();
        // The first item must be an indirect object that is one of the output's pages.
        if (!page.isInitialized() || !page.isIndirect() || !m_pages.count(page.getObjGen()))
            note(path, shown(o) + " names no page of the output");
    }

    const Matrix m_toPage;
    const bool m_turns;
    const double m_scale;  // of lengths, by the placement
    QPDFObjectHandle m_page;
    const std::set<QPDFObjGen>& m_pages;
    std::map<ObjectPair, bool>& m_sameStreams;
    // Source/output object pairs already compared, shared across the keys of one annotation.
    std::set<ObjectPair> m_visited;
    std::set<QPDFObjGen> m_chain;  // the source's widget and the fields above it compared so far
    std::vector<std::string> m_differences;
};

// Key of the table of a page's source annotations: subtype and the lower
// left corner on the output page, to the point.
using Slot = std::tuple<std::string, long long, long long>;

Slot slotOf(const std::string& subtype, const Box& rect)
{
    // Rounded to the point, so 99.6 falls in slot 100; match() searches the neighbouring slots
    // too, so values rounding to either side of a boundary still meet.
    return {subtype, std::llround(rect[0]), std::llround(rect[1])};
}

std::string subtypeOf(QPDFObjectHandle annotation)
{
    QPDFObjectHandle subtype = annotation.getKey("/Subtype");
    // Empty where /Subtype is missing or no name.
    return subtype.isName() ? subtype.getName() : std::string();
}

bool mayGo(QPDFObjectHandle annotation)
{
    // A link or a jump goes with a target page the output does not hold.
    QPDFObjectHandle action = annotation.getKey("/A");
    // Such an annotation may legitimately be missing from the output, so mustStay never requires
    // it.
    return subtypeOf(annotation) == "/Link" || annotation.hasKey("/Dest") ||
           (action.isDictionary() && action.getKey("/S").isNameAndEquals("/GoTo"));
}

// Walks the outputs page by page, takes the placed source pages in order, pairs and compares
// annotations, and collects every difference as one text line.
class Oracle {
public:
    Oracle(const std::vector<PlacedSourcePage>& placed, const std::string& password)
        : m_placed(placed), m_password(password)
    {
    }

    std::vector<std::string> run(const std::vector<std::string>& outputs)
    {
        for (const std::string& output : outputs) {
            QPDF q;
            q.setSuppressWarnings(true);
            // Each output is read with the one output password; the source pages carry their own.
            processInMemory(q, output, m_password.c_str());
            std::vector<QPDFObjectHandle> pages = q.getAllPages();
            std::set<QPDFObjGen> pageSet;
            for (QPDFObjectHandle& page : pages)
                pageSet.insert(page.getObjGen());
            // Widgets not reachable from /Fields are reported per page.
            const std::set<QPDFObjGen> inForm = formFields(q);
            // The helper is built on `q` and reset before `q` goes out of scope at the end of the
            // loop body.
            m_outputForm = std::make_unique<QPDFAcroFormDocumentHelper>(q);
            for (std::size_t p = 0; p < pages.size(); ++p)
                page(output + " page " + std::to_string(p + 1), pages[p], pageSet, inForm);
            m_outputForm.reset();
            for (const std::string& field : fieldsOnNoPage(q))
                m_differences.push_back(output + ": " + field);
        }
        // m_next counts source pages consumed across all outputs; each placed page must be drawn
        // once somewhere.
        if (m_next != m_placed.size())
            m_differences.push_back(std::to_string(m_placed.size() - m_next) + " source pages were never placed");
        return std::move(m_differences);
    }

private:
    static std::set<QPDFObjGen> formFields(QPDF& q)
    {
        std::set<QPDFObjGen> reached;
        std::function<void(QPDFObjectHandle, int)> walk = [&](QPDFObjectHandle node, int depth) {
            // Every dictionary reachable from /Fields through /Kids; the reached set ends loops
            // and the depth bound ends deep trees.
            if (depth > MaxDepth || !node.isDictionary() || !reached.insert(node.getObjGen()).second)
                return;
            if (QPDFObjectHandle kids = node.getKey("/Kids"); kids.isArray())
                for (QPDFObjectHandle& kid : kids.getArrayAsVector())
                    walk(kid, depth + 1);
        };
        QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
        if (fields.isArray())
            for (QPDFObjectHandle& field : fields.getArrayAsVector())
                walk(field, 0);
        return reached;
    }

    // libqpdf's form helper of the source document holding `object`.
    QPDFAcroFormDocumentHelper& sourceForm(QPDFObjectHandle object)
    {
        QPDF* owner = object.getOwningQPDF();
        // One helper per source document, keyed by the address m_sources' unique_ptr keeps stable.
        auto [found, made] = m_sourceForms.try_emplace(owner);
        if (made)
            found->second = std::make_unique<QPDFAcroFormDocumentHelper>(*owner);
        return *found->second;
    }

    QPDF& source(const PlacedSourcePage& placed)
    {
        // Each source is parsed once per oracle and reused for every placement of its pages.
        auto [found, made] = m_sources.try_emplace(placed.file);
        if (made) {
            found->second = std::make_unique<QPDF>();
            found->second->setSuppressWarnings(true);
            processInMemory(*found->second, placed.file, placed.password.c_str());
        }
        return *found->second;
    }

    void page(const std::string& where, QPDFObjectHandle page, const std::set<QPDFObjGen>& pageSet,
              const std::set<QPDFObjGen>& inForm)
    {
        // Placements come in drawing order, and each takes the next placed source page.
        const std::vector<Matrix> placements = placementsOn(page, pageContent(page));
        // The crop box where the page has one, else the media box; the output page is assumed to
        // carry a usable one.
        const Box pageBox = *boxOf(page.getKey("/CropBox").isArray() ? page.getKey("/CropBox") : page.getKey("/MediaBox"));
        std::vector<SourceAnnotation> sources;
        std::map<Slot, std::vector<std::size_t>> slots;
        for (const Matrix& m : placements) {
            // Stops checking this page, since no source page is left to pair the remaining
            // placements with.
            if (m_next >= m_placed.size()) {
                m_differences.push_back(where + ": more placements than source pages placed");
                return;
            }
            const PlacedSourcePage& placed = m_placed[m_next++];
            std::vector<QPDFObjectHandle> sourcePages = source(placed).getAllPages();
            // std::vector::at throws when the placed page index is out of range.
            QPDFObjectHandle sourcePage = sourcePages.at(static_cast<std::size_t>(placed.page));
            QPDFPageObjectHelper helper(sourcePage);
            std::optional<Box> crop = boxOf(helper.getCropBox(true));
            // Where the source page's crop box is unusable, the whole output page counts as where
            // it shows.
            const Box visible = crop ? intersection(movedRect(m, *crop), pageBox) : pageBox;
            std::set<QPDFObjGen> listed;
            QPDFObjectHandle annots = sourcePage.getKey("/Annots");
            for (QPDFObjectHandle& a : annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{}) {
                // Non-dictionaries are skipped, and so are repeats of the same indirect annotation
                // in one /Annots.
                if (!a.isDictionary() || (a.isIndirect() && !listed.insert(a.getObjGen()).second))
                    continue;
                SourceAnnotation s;
                s.object = a;
                s.toPage = m;
                s.visible = visible;
                if (std::optional<Box> rect = boxOf(a.getKey("/Rect"))) {
                    s.rect = movedRect(m, *rect);
                    s.validRect = true;
                    // Only annotations with a usable /Rect can be found by position.
                    slots[slotOf(subtypeOf(a), s.rect)].push_back(sources.size());
                }
                sources.push_back(s);
            }
        }
        QPDFObjectHandle annots = page.getKey("/Annots");
        for (QPDFObjectHandle& out : annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{}) {
            if (!out.isDictionary()) {
                m_differences.push_back(where + ": an annotation that is no dictionary: " + shown(out));
                continue;
            }
            const std::string label = where + " " + subtypeOf(out) + " " + shown(out.getKey("/Rect"));
            if (subtypeOf(out) == "/Widget" && !inForm.count(out.getObjGen()))
                m_differences.push_back(label + ": not reachable from /AcroForm /Fields");
            match(label, out, page, pageSet, sources, slots);
        }
        // Source annotations left unpaired are reported only where mustStay says they had to
        // arrive.
        for (const SourceAnnotation& s : sources)
            if (!s.matched && mustStay(s, sources))
                m_differences.push_back(where + ": the source's " + subtypeOf(s.object) + " " +
                                        shown(s.object.getKey("/Rect")) + " is lost");
    }

    void match(const std::string& label, QPDFObjectHandle out, QPDFObjectHandle page,
               const std::set<QPDFObjGen>& pageSet, std::vector<SourceAnnotation>& sources,
               const std::map<Slot, std::vector<std::size_t>>& slots)
    {
        // An output annotation without a usable /Rect cannot be placed against any source.
        std::optional<Box> rect = boxOf(out.getKey("/Rect"));
        if (!rect) {
            m_differences.push_back(label + ": no /Rect");
            return;
        }
        std::vector<std::size_t> candidates;
        const std::string subtype = subtypeOf(out);
        const Slot at = slotOf(subtype, *rect);
        // Searches the 3 x 3 neighbouring slots for unpaired sources of the same subtype within
        // 0.5 pt on every edge.
        for (long long dx = -1; dx <= 1; ++dx)
            for (long long dy = -1; dy <= 1; ++dy)
                if (auto found = slots.find({subtype, std::get<1>(at) + dx, std::get<2>(at) + dy}); found != slots.end())
                    for (std::size_t i : found->second)
                        if (!sources[i].matched && boxesNear(sources[i].rect, *rect, 0.5))
                            candidates.push_back(i);
        // A link cut to what shows lies inside its moved source rectangle, so a linear scan finds
        // it there.
        if (candidates.empty() && subtype == "/Link") {
            // A link cut to the part of it that shows.
            for (std::size_t i = 0; i < sources.size(); ++i)
                if (!sources[i].matched && sources[i].validRect && subtypeOf(sources[i].object) == subtype &&
                    inside(*rect, sources[i].rect, 0.5))
                    candidates.push_back(i);
        }
        // Sorted so that the earliest in source order is tried first and serves as the fallback.
        std::sort(candidates.begin(), candidates.end());
        if (candidates.empty()) {
            m_differences.push_back(label + ": no annotation of its source pages is there");
            return;
        }
        std::vector<std::string> first;
        // The first candidate that compares clean is taken; otherwise the first candidate is taken
        // and its differences are reported.
        for (std::size_t i : candidates) {
            Comparison comparison(sources[i].toPage, page, pageSet, m_sameStreams);
            std::vector<std::string> differences = comparison.annotation(sources[i], out);
            if (subtype == "/Widget") {
                // The field a reader takes the widget for, malformed trees
                // of the source included.
                const std::string read = fieldReading(*m_outputForm, out);
                const std::string expected = fieldReading(sourceForm(sources[i].object), sources[i].object);
                // Values after the last " = " must be equal, and names before it must match under
                // sameFullName.
                const std::size_t readAt = read.rfind(" = "), expectedAt = expected.rfind(" = ");
                if (readAt == std::string::npos || expectedAt == std::string::npos ||
                    read.substr(readAt) != expected.substr(expectedAt) ||
                    !sameFullName(read.substr(0, readAt), expected.substr(0, expectedAt)))
                    differences.push_back("field (libqpdf's form helper): " + read + " for " + expected);
            }
            if (differences.empty()) {
                sources[i].matched = true;
                return;
            }
            if (first.empty())
                first = std::move(differences);
        }
        // Marked as paired even when differing, so it is neither reported lost nor paired again.
        sources[candidates.front()].matched = true;
        for (const std::string& d : first)
            m_differences.push_back(label + " " + d);
    }

    static bool mustStay(const SourceAnnotation& s, const std::vector<SourceAnnotation>& all)
    {
        // Annotations without a usable /Rect, and links and jumps, may go.
        if (!s.validRect || mayGo(s.object))
            return false;
        // A popup must arrive only where the annotation its /Parent names was paired; it may lie
        // outside the shown area, such as in the margin.
        if (subtypeOf(s.object) == "/Popup") {
            QPDFObjectHandle parent = s.object.getKey("/Parent");
            for (const SourceAnnotation& other : all)
                if (parent.isIndirect() && other.object.isIndirect() && other.object.getObjGen() == parent.getObjGen())
                    return other.matched;
            return false;
        }
        QPDFObjectHandle flags = s.object.getKey("/F");
        // The /F bits the code takes as never shown (2 and 32), and empty rectangles, cannot be
        // clipped away, so such annotations must stay; others must stay when they lie within 0.5
        // pt of where their page shows.
        const bool neverShown = flags.isInteger() && (flags.getIntValue() & (2 | 32));
        const bool empty = s.rect[2] - s.rect[0] <= 0 || s.rect[3] - s.rect[1] <= 0;
        return neverShown || empty || inside(s.rect, s.visible, 0.5);
    }

    const std::vector<PlacedSourcePage>& m_placed;
    const std::string m_password;
    // Index of the next placed source page to pair with a placement.
    std::size_t m_next = 0;
    std::map<std::string, std::unique_ptr<QPDF>> m_sources;
    // Keyed by the QPDF addresses held in m_sources, so entries stay valid while the oracle lives.
    std::map<QPDF*, std::unique_ptr<QPDFAcroFormDocumentHelper>> m_sourceForms;
    std::unique_ptr<QPDFAcroFormDocumentHelper> m_outputForm;  // of the output being read
    // Stream verdicts per source/output pair, shared by every Comparison of the run.
    std::map<ObjectPair, bool> m_sameStreams;
    std::vector<std::string> m_differences;
};

}  // namespace

// Builds libqpdf's own merge of the sources, page after page, in the order given, as a reference
// output; reports a non-fatal test failure naming the first source and answers false when libqpdf
// throws.
bool writeLibraryCopy(const std::vector<std::string>& sources, const std::string& target)
{
    try {
        QPDF into;
        into.setSuppressWarnings(true);
        into.emptyPDF();
        QPDFAcroFormDocumentHelper intoForm(into);
        // Kept open until the copy is written: it reads their streams.
        std::vector<std::unique_ptr<QPDF>> opened;
        for (const std::string& source : sources) {
            QPDF& from = *opened.emplace_back(std::make_unique<QPDF>());
            from.setSuppressWarnings(true);
            from.processFile(source.c_str());
            QPDFAcroFormDocumentHelper fromForm(from);
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(from).getAllPages()) {
                // Each page is copied into the target, appended at the end, and its annotations
                // and their fields are carried into the target's form.
                QPDFPageObjectHelper copy(into.copyForeignObject(page.getObjectHandle()));
                QPDFPageDocumentHelper(into).addPage(copy, false);
                intoForm.fixCopiedAnnotations(copy.getObjectHandle(), page.getObjectHandle(), fromForm);
            }
        }
        QPDFWriter w(into, target.c_str());
        w.write();
        return true;
    } catch (const std::exception& e) {
        ADD_FAILURE() << sources.front() << ": libqpdf's own copy failed: " << e.what();
        return false;
    }
}

// Walks the /Fields tree, building each full name from the /T values joined with ".", and reports
// each terminal node (no /Kids or an empty one) that no page's /Annots lists. The seen set makes a
// node reached twice get reported once and ends loops.
std::vector<std::string> fieldsOnNoPage(QPDF& q)
{
    std::set<QPDFObjGen> onPages;
    for (QPDFObjectHandle page : q.getAllPages())
        if (QPDFObjectHandle annots = page.getKey("/Annots"); annots.isArray())
            for (QPDFObjectHandle& a : annots.getArrayAsVector())
                onPages.insert(a.getObjGen());
    std::vector<std::string> lost;
    std::set<QPDFObjGen> seen;
    std::function<void(QPDFObjectHandle, const std::string&, int)> walk = [&](QPDFObjectHandle node,
                                                                               std::string name, int depth) {
        if (depth > MaxDepth || !node.isDictionary() || !seen.insert(node.getObjGen()).second)
            return;
        if (QPDFObjectHandle title = node.getKey("/T"); title.isString())
            name += (name.empty() ? "" : ".") + title.getUTF8Value();
        QPDFObjectHandle kids = node.getKey("/Kids");
        if (kids.isArray() && kids.getArrayNItems() > 0) {
            for (QPDFObjectHandle& kid : kids.getArrayAsVector())
                walk(kid, name, depth + 1);
        } else if (!onPages.count(node.getObjGen())) {
            lost.push_back("the field '" + name + "' has its widget on no page");
        }
    };
    QPDFObjectHandle fields = q.getRoot().getKey("/AcroForm").getKey("/Fields");
    for (QPDFObjectHandle& field : fields.isArray() ? fields.getArrayAsVector() : std::vector<QPDFObjectHandle>{})
        walk(field, {}, 0);
    return lost;
}

std::vector<std::string> annotationDifferences(const std::vector<std::string>& outputs,
                                               const std::vector<PlacedSourcePage>& placed,
                                               const std::string& outputPassword)
{
    // A fresh oracle per call, so nothing carries over between checks.
    return Oracle(placed, outputPassword).run(outputs);
}

// Corpus files expected to yield pages that have at least one page with a non-empty /Annots, each
// with its page count.
std::vector<std::pair<std::string, int>> annotatedCorpusFiles()
{
    std::vector<std::pair<std::string, int>> files;
    const QString folder = corpusDir() + QStringLiteral("/pdf");
    for (const auto& [name, outcome] : expectedCorpusOutcomes()) {
        if (outcome.kind != CorpusOutcome::Kind::Pages)
            continue;
        // encodeName gives the path in the file system's encoding.
        const std::string path = QFile::encodeName(QDir(folder).filePath(name)).toStdString();
        QPDF q;
        q.setSuppressWarnings(true);
        try {
            q.processFile(path.c_str());
            const std::vector<QPDFObjectHandle> pages = q.getAllPages();
            for (QPDFObjectHandle page : pages)
                if (page.getKey("/Annots").isArray() && page.getKey("/Annots").getArrayNItems() > 0) {
                    files.emplace_back(path, static_cast<int>(pages.size()));
                    break;
                }
        } catch (const std::exception&) {
            // Not readable page by page: the corpus test covers it.
        }
    }
    return files;
}

const std::vector<std::string>& valueKindKeys()
{
    // The order sets the rows of valueKindsPdf.
    static const std::vector<std::string> keys{"/T",  "/TU", "/V", "/DV", "/Contents", "/URI", "/DA",
                                               "/Q",  "/Ff", "/Opt", "/AS", "/MK",      "/F"};
    return keys;
}

// One row per key, five columns: the value given directly, then held in an indirect string,
// number, name or array. The point is how each key's value survives when it is indirect or of an
// unexpected type.
std::string valueKindsPdf()
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle page = q.makeIndirectObject(QPDFObjectHandle::parse(
        "<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
    page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 m 612 792 l S"));
    auto annots = QPDFObjectHandle::newArray();
    auto fields = QPDFObjectHandle::newArray();
    struct Form {
        const char* name;
        const char* value;  // "" for the row's direct value
    };
    const Form forms[] = {{"direct", ""},
                          {"indirect-string", "(held apart)"},
                          {"indirect-number", "7"},
                          {"indirect-name", "/Held"},
                          {"indirect-array", "[(one) 2 /Three]"}};
    int row = 0;
    for (const std::string& key : valueKindKeys()) {
        int column = 0;
        for (const Form& form : forms) {
            // Column 3 of row 2 ("/V") lies at x = 365, y = 708, giving /Rect [365 708 465 728];
            // the thirteenth row lies at y = 448.
            const double x = 20 + 115.0 * column++, y = 760 - 26.0 * row;
            const std::string id = key.substr(1) + "-" + form.name;
            // /Contents sits on a Text annotation, /URI in a link's URI action, and every other
            // key on a text field widget.
            const char* subtype = key == "/Contents" ? "/Text" : key == "/URI" ? "/Link" : "/Widget";
            QPDFObjectHandle a = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            a.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
            a.replaceKey("/Subtype", QPDFObjectHandle::newName(subtype));
            a.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(x, y, x + 100, y + 20)));
            a.replaceKey("/P", page);
            QPDFObjectHandle holder = a;
            if (key == "/URI") {
                holder = QPDFObjectHandle::newDictionary();
                holder.replaceKey("/S", QPDFObjectHandle::newName("/URI"));
                a.replaceKey("/A", holder);
            }
            if (std::string_view(subtype) == "/Widget") {
                a.replaceKey("/FT", QPDFObjectHandle::newName("/Tx"));
                // In the /T row, the key under test supplies the name, so it is not overwritten
                // with the id.
                if (key != "/T")
                    a.replaceKey("/T", QPDFObjectHandle::newString(id));
                fields.appendItem(a);
            }
            // The direct value suits its key: a string for names and texts, a URI, a /DA, a number
            // for /Q, /Ff and /F, an /Opt list, an /AS name and an /MK dictionary.
            const std::string direct = key == "/T" || key == "/TU" || key == "/V" || key == "/DV" || key == "/Contents"
                                           ? "(" + id + ")"
                                       : key == "/URI" ? "(https://example.com/" + id + ")"
                                       : key == "/DA"  ? "(/Helv 10 Tf 0 g)"
                                       : key == "/Q" || key == "/Ff" || key == "/F" ? "4"
                                       : key == "/Opt" ? "[(a) (b)]"
                                       : key == "/AS"  ? "/Off"
                                                       : "<< /R 90 /BG [1 1 0] /CA (x) >>";
            // A column with a value stores that text as an indirect object under the key, so
            // "/Q-indirect-name" holds an indirect /Held.
            QPDFObjectHandle value = QPDFObjectHandle::parse(*form.value ? form.value : direct);
            holder.replaceKey(key, *form.value ? q.makeIndirectObject(value) : value);
            annots.appendItem(a);
        }
        ++row;
    }
    page.replaceKey("/Annots", annots);
    // The form sets an automatic font size and a /Helv font, and lists every widget directly as a
    // top-level field.
    QPDFObjectHandle acroForm = QPDFObjectHandle::parse("<< /DA (/Helv 0 Tf 0 g) >>");
    acroForm.replaceKey("/DR", QPDFObjectHandle::parse(
                                   "<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
    acroForm.replaceKey("/Fields", fields);
    q.getRoot().replaceKey("/AcroForm", acroForm);
    q.addPage(page, false);
    return writtenPdf(q);
}

std::string malformedFieldsPdf()
{
    QPDF q;
    q.emptyPDF();
    std::vector<QPDFObjectHandle> pages;
    for (int p = 0; p < 2; ++p) {
        QPDFObjectHandle page = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Page /MediaBox [0 0 612 792] /Resources << >> >>"));
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "0 0 m 612 792 l S"));
        q.addPage(page, false);
        // The handle is taken from the page list after addPage, so the widgets' /P names the page
        // object the document holds.
        pages.push_back(q.getAllPages().back());
    }
    auto object = [&q](const std::string& text) { return q.makeIndirectObject(QPDFObjectHandle::parse(text)); };
    // A 20 x 20 form XObject used as one appearance state of a radio button.
    auto state = [&q](const std::string& content) {
        QPDFObjectHandle stream = QPDFObjectHandle::newStream(&q, content);
        stream.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
        stream.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
        stream.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 20 20]"));
        return stream;
    };
    std::vector<QPDFObjectHandle> annots[2];
    int row = 0;
    // A widget of page `page` in the next row, from `text`.
    auto widget = [&](int page, const std::string& text) {
        QPDFObjectHandle w = object(text);
        // Rows count across both pages, so each widget gets its own height: row 0 at 740, each
        // further row 40 pt lower.
        const double y = 740 - 40.0 * row++;
        w.replaceKey("/Type", QPDFObjectHandle::newName("/Annot"));
        w.replaceKey("/Subtype", QPDFObjectHandle::newName("/Widget"));
        w.replaceKey("/Rect", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(40, y, 240, y + 20)));
        w.replaceKey("/F", QPDFObjectHandle::newInteger(4));
        w.replaceKey("/P", pages[static_cast<std::size_t>(page)]);
        annots[page].push_back(w);
        return w;
    };
    std::vector<QPDFObjectHandle> fields;

    // A radio group whose kids repeat its name and name no parent; one kid
    // on each page.
    QPDFObjectHandle radio = object("<< /FT /Btn /Ff 49152 /T (choice) /V /Choice2 >>");
    auto kids = QPDFObjectHandle::newArray();
    for (int k = 1; k <= 2; ++k) {
        const std::string on = "/Choice" + std::to_string(k);
        // Kid 2 is on, with value and state /Choice2, and kid 1 is off; both repeat the group's /T
        // and name no /Parent.
        QPDFObjectHandle kid = widget(k - 1, "<< /T (choice) /V " + std::string(k == 2 ? on : "/Off") + " /AS " +
                                                 (k == 2 ? on : "/Off") + " >>");
        auto states = QPDFObjectHandle::newDictionary();
        states.replaceKey(on, state("0 g 5 5 10 10 re f"));
        states.replaceKey("/Off", state("0 g 0.5 0.5 19 19 re S"));
        kid.replaceKey("/AP", QPDFObjectHandle::newDictionary());
        kid.getKey("/AP").replaceKey("/N", states);
        kids.appendItem(kid);
    }
    radio.replaceKey("/Kids", kids);
    fields.push_back(radio);

    // A text field whose kid has a name and a value of its own and names no
    // parent; the kid is also listed, later, under a second field.
    QPDFObjectHandle text = object("<< /FT /Tx /T (text) /V (inherited) /DA (/Helv 10 Tf 0 g) >>");
    // The same widget is listed as a kid of both "text" and "second".
    QPDFObjectHandle stray = widget(0, "<< /T (own) /V (own value) >>");
    text.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{stray}));
    fields.push_back(text);
    QPDFObjectHandle second = object("<< /FT /Tx /T (second) /V (second value) >>");
    second.replaceKey("/Kids", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{stray}));
    fields.push_back(second);

    // Widgets whose /Parent is no field: the page, the form dictionary, a
    // number, a field the form does not list, each other.
    QPDFObjectHandle form = object("<< /DA (/Helv 0 Tf 0 g) >>");
    QPDFObjectHandle onPage = widget(0, "<< /FT /Tx /T (onpage) /V (page parent) >>");
    onPage.replaceKey("/Parent", pages[0]);
    QPDFObjectHandle onForm = widget(0, "<< /FT /Tx /T (onform) /V (form parent) >>");
    onForm.replaceKey("/Parent", form);
    QPDFObjectHandle onNumber = widget(1, "<< /FT /Tx /T (onnumber) /V (number parent) >>");
    // The parent is an indirect number.
    onNumber.replaceKey("/Parent", object("5"));
    QPDFObjectHandle unlisted = widget(1, "<< /FT /Tx /T (leaf) >>");
    // A parent with a value that /Fields does not list.
    unlisted.replaceKey("/Parent", object("<< /T (unlisted) /V (from the unlisted field) >>"));
    QPDFObjectHandle loopA = widget(1, "<< /FT /Tx /T (a) /V (loop) >>");
    QPDFObjectHandle loopB = object("<< /T (b) >>");
    loopA.replaceKey("/Parent", loopB);
    // Each names the other as parent, so walking /Parent up never reaches a top.
    loopB.replaceKey("/Parent", loopA);
    // The widgets with odd parents are listed as top-level fields themselves.
    for (QPDFObjectHandle f : {onPage, onForm, onNumber, unlisted, loopA})
        fields.push_back(f);

    for (int p = 0; p < 2; ++p)
        pages[static_cast<std::size_t>(p)].replaceKey("/Annots", QPDFObjectHandle::newArray(annots[p]));
    form.replaceKey("/Fields", QPDFObjectHandle::newArray(fields));
    form.replaceKey("/DR", QPDFObjectHandle::parse(
                               "<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>"));
    q.getRoot().replaceKey("/AcroForm", form);
    return writtenPdf(q);
}

}  // namespace tamvero::test
