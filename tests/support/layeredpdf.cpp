/*
 * Builds, with libqpdf, a two-page PDF that uses optional content in every place a copy must keep
 * it, and reads any such PDF back into a SeenLayers summary. layeredPdf creates four groups and
 * uses them through marked content, a form XObject's membership dictionary, an annotation's /OC
 * and a SetOCGState link. It writes the default configuration, with options that change how the
 * lists are shaped or whether they are declared. readLayers collects group names, the hidden set
 * and the configuration lists as text. It also walks every object of the file to count references
 * to undeclared groups and SetOCGState actions.
 */
#include "support/layeredpdf.h"

#include "support/annotatedpdf.h"

#include <algorithm>
#include <functional>
#include <set>

#include <qpdf/QPDF.hh>

namespace tamvero::test {

namespace {

QPDFObjectHandle parse(const std::string& text) { return QPDFObjectHandle::parse(text); }

// A form XObject with a square BBox of `size`, using the same coordinates as its content.
QPDFObjectHandle form(QPDF& q, const std::string& content, double size)
{
    QPDFObjectHandle stream = QPDFObjectHandle::newStream(&q, content);
    stream.getDict().replaceKey("/Type", parse("/XObject"));
    stream.getDict().replaceKey("/Subtype", parse("/Form"));
    stream.getDict().replaceKey("/BBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, size, size)));
    return stream;
}

QPDFObjectHandle list(std::initializer_list<QPDFObjectHandle> items)
{
    return QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>(items));
}

}  // namespace

std::string layeredPdf(const LayeredPdfOptions& options)
{
    QPDF q;
    q.emptyPDF();
    // Each group is an object of its own, so readLayers can tell groups apart by object number
    // rather than by name.
    auto group = [&](const std::string& name) {
        return q.makeIndirectObject(parse("<< /Type /OCG /Name (" + name + ") >>"));
    };
    QPDFObjectHandle shown = group("Shown"), hidden = group("Hidden"), watermark = group("Watermark"),
                     note = group("Note");
    // What a hidden part draws, or nothing.
    auto drawn = [&](const std::string& operators) { return options.drawHidden ? operators : std::string(); };

    // One /Properties dictionary, shared by both pages, maps /Sh and /Hi, the names the content's
    // BDC operators use, to the groups.
    QPDFObjectHandle marked = QPDFObjectHandle::newDictionary();
    marked.replaceKey("/Sh", shown);
    marked.replaceKey("/Hi", hidden);
    QPDFObjectHandle stamp = form(q, drawn("0 0.6 0 rg 10 10 80 80 re f"), 200);
    // /AnyOn with only Watermark listed makes the stamp visible exactly when Watermark is on.
    QPDFObjectHandle membership = q.makeIndirectObject(parse("<< /Type /OCMD /P /AnyOn >>"));
    membership.replaceKey("/OCGs", list({watermark}));
    stamp.getDict().replaceKey("/OC", membership);

    QPDFObjectHandle pageTree = q.getRoot().getKey("/Pages");
    std::vector<QPDFObjectHandle> pages;
    // Page 1 draws a Shown square, a Hidden square and the stamp; page 2 splits into a Hidden
    // lower half and a Shown upper half.
    const std::string contents[] = {
        "q /OC /Sh BDC 0 0 1 rg 10 110 80 80 re f EMC /OC /Hi BDC " + drawn("1 0 0 rg 110 110 80 80 re f") +
            " EMC /Wm Do Q",
        "/OC /Hi BDC " + drawn("1 0 0 rg 0 0 200 100 re f") + " EMC /OC /Sh BDC 0 0 1 rg 0 100 200 100 re f EMC",
    };
    for (const std::string& content : contents) {
        QPDFObjectHandle page = q.makeIndirectObject(parse("<< /Type /Page /MediaBox [0 0 200 200] >>"));
        page.replaceKey("/Parent", pageTree);
        auto resources = QPDFObjectHandle::newDictionary();
        resources.replaceKey("/Properties", marked);
        resources.replaceKey("/XObject", QPDFObjectHandle::newDictionary());
        resources.getKey("/XObject").replaceKey("/Wm", stamp);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
        pages.push_back(page);
    }
    pageTree.replaceKey("/Kids", QPDFObjectHandle::newArray(pages));
    pageTree.replaceKey("/Count", QPDFObjectHandle::newInteger(2));

    QPDFObjectHandle square =
        q.makeIndirectObject(parse("<< /Type /Annot /Subtype /Square /Rect [110 10 190 90] /F 4 >>"));
    square.replaceKey("/AP", QPDFObjectHandle::newDictionary());
    square.getKey("/AP").replaceKey("/N", form(q, drawn("0 g 0 0 80 80 re f"), 80));
    square.replaceKey("/OC", note);
    // The link's action toggles Hidden; it is the only SetOCGState action, and it sits on page 1
    // with the Note square.
    QPDFObjectHandle toggle =
        q.makeIndirectObject(parse("<< /Type /Annot /Subtype /Link /Rect [0 0 10 10] /Border [0 0 0] >>"));
    toggle.replaceKey("/A", parse("<< /S /SetOCGState >>"));
    toggle.getKey("/A").replaceKey("/State", list({parse("/Toggle"), hidden}));
    pages[0].replaceKey("/Annots", list({square, toggle}));

    auto config = QPDFObjectHandle::newDictionary();
    // Watermark and Note are nested one level deeper in /Order; Shown and Hidden form a
    // radio-button group; Watermark is locked.
    config.replaceKey("/Order", list({shown, hidden, list({watermark, note})}));
    config.replaceKey("/RBGroups", list({list({shown, hidden})}));
    config.replaceKey("/Locked", list({watermark}));
    // Both branches leave only Shown on: one switches everything off and lists Shown in /ON, the
    // other lists the other three in /OFF.
    if (options.baseStateOff) {
        config.replaceKey("/BaseState", parse("/OFF"));
        config.replaceKey("/ON", list({shown}));
    } else {
        config.replaceKey("/OFF", list({hidden, watermark, note}));
    }
    if (options.listsNameThemselves) {
        for (const char* key : {"/Order", "/RBGroups", "/Locked", "/OFF", "/ON"}) {
            if (!config.hasKey(key))
                continue;
            // Each list is turned into an object of its own and appended to itself twice, so for
            // example /Locked becomes [Watermark itself itself].
            QPDFObjectHandle own = q.makeIndirectObject(config.getKey(key));
            own.appendItem(own);
            own.appendItem(own);
            config.replaceKey(key, own);
        }
    }
    auto properties = QPDFObjectHandle::newDictionary();
    // When not readable, /OCGs holds the Shown dictionary alone instead of an array.
    properties.replaceKey("/OCGs", options.readable ? list({shown, hidden, watermark, note}) : shown);
    properties.replaceKey("/D", config);
    // Without `declared` the catalog has no /OCProperties, although pages and annotations still
    // use the groups.
    if (options.declared)
        q.getRoot().replaceKey("/OCProperties", properties);

    // The header version is 1.5, the PDF version that introduced optional content.
    return writtenPdf(q, "1.5");
}

SeenLayers readLayers(const std::string& path, const std::string& password)
{
    QPDF q;
    q.setSuppressWarnings(true);
    // An empty password opens the file with no password at all.
    q.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    SeenLayers seen;
    QPDFObjectHandle properties = q.getRoot().getKey("/OCProperties");
    std::set<QPDFObjGen> declared;
    // `declared` holds the object numbers of the groups in /OCGs; seen.groups keeps their names in
    // array order.
    if (QPDFObjectHandle groups = properties.getKey("/OCGs"); groups.isArray())
        for (QPDFObjectHandle& g : groups.getArrayAsVector()) {
            declared.insert(g.getObjGen());
            seen.groups.push_back(g.getKey("/Name").getUTF8Value());
        }

    // Every group an entry names must be declared; a membership dictionary
    // names its groups.
    std::function<void(QPDFObjectHandle)> check = [&](QPDFObjectHandle named) {
        if (named.isDictionary() && named.getKey("/Type").isNameAndEquals("/OCMD")) {
            QPDFObjectHandle groups = named.getKey("/OCGs");
            for (QPDFObjectHandle& g : groups.isArray() ? groups.getArrayAsVector() : std::vector{groups})
                check(g);
        } else if (!named.isIndirect() || !declared.count(named.getObjGen())) {
            ++seen.undeclared;
        }
    };
    // Renders a list as text and checks each group it meets: arrays become "[...]" with their
    // items separated by spaces, strings become "(...)", and groups become their /Name. For the
    // default file, /Order gives "[Shown Hidden [Watermark Note]]".
    std::function<std::string(QPDFObjectHandle)> names = [&](QPDFObjectHandle v) -> std::string {
        if (v.isArray()) {
            std::string text;
            for (QPDFObjectHandle& item : v.getArrayAsVector()) {
                text += text.empty() ? "" : " ";
                text += names(item);
            }
            return "[" + text + "]";
        }
        if (v.isString())
            return "(" + v.getUTF8Value() + ")";
        check(v);
        return v.getKey("/Name").getUTF8Value();
    };
    QPDFObjectHandle config = properties.getKey("/D");
    for (QPDFObjectHandle& g : properties.getKey("/OCGs").getArrayAsVector()) {
        const QPDFObjectHandle on = config.getKey("/ON"), off = config.getKey("/OFF");
        auto lists = [&g](QPDFObjectHandle list) {
            const std::vector<QPDFObjectHandle> items = list.isArray() ? list.getArrayAsVector() : std::vector<QPDFObjectHandle>{};
            return std::any_of(items.begin(), items.end(),
                               [&g](const QPDFObjectHandle& item) { return item.getObjGen() == g.getObjGen(); });
        };
        // With /BaseState /OFF, a group is hidden unless /ON lists it; otherwise it is hidden only
        // if /OFF lists it. Both configurations written above give Hidden, Note and Watermark.
        if (config.getKey("/BaseState").isNameAndEquals("/OFF") ? !lists(on) : lists(off))
            seen.hidden.push_back(g.getKey("/Name").getUTF8Value());
    }
    // Sorting makes the result independent of the order in /OCGs or in the /ON and /OFF lists.
    std::sort(seen.hidden.begin(), seen.hidden.end());
    // The text is discarded; this pass only lets `check` count undeclared groups in /ON and /OFF.
    for (const char* key : {"/ON", "/OFF"})
        if (config.getKey(key).isArray())
            names(config.getKey(key));
    if (config.getKey("/Order").isArray())
        seen.order = names(config.getKey("/Order"));
    if (config.getKey("/RBGroups").isArray())
        seen.radioButtons = names(config.getKey("/RBGroups"));
    if (config.getKey("/Locked").isArray())
        seen.locked = names(config.getKey("/Locked"));

    // The file's objects and the direct values inside them.
    std::function<void(QPDFObjectHandle, int)> visit = [&](QPDFObjectHandle v, int depth) {
        if (depth > 0 && v.isIndirect())
            return;
        if (v.isStream())
            v = v.getDict();
        if (v.isArray()) {
            for (QPDFObjectHandle& item : v.getArrayAsVector())
                visit(item, depth + 1);
            return;
        }
        if (!v.isDictionary())
            return;
        // Only an object of its own counts here: a group dictionary that /OCGs does not list.
        if (depth == 0 && v.getKey("/Type").isNameAndEquals("/OCG") && !declared.count(v.getObjGen()))
            ++seen.undeclared;
        if (v.hasKey("/OC"))
            check(v.getKey("/OC"));
        if (v.getKey("/S").isNameAndEquals("/SetOCGState")) {
            ++seen.setStateActions;
            // Names in /State such as /Toggle are operators; every other item is a group to check.
            for (QPDFObjectHandle& item : v.getKey("/State").getArrayAsVector())
                if (!item.isName())
                    check(item);
        }
        // Only /Properties entries typed as a group or a membership dictionary are checked; other
        // marked-content properties are left alone.
        if (QPDFObjectHandle marked = v.getKey("/Properties"); marked.isDictionary())
            for (auto& [key, item] : marked.getDictAsMap())
                if (item.getKey("/Type").isNameAndEquals("/OCG") || item.getKey("/Type").isNameAndEquals("/OCMD"))
                    check(item);
        for (auto& [key, item] : v.getDictAsMap())
            visit(item, depth + 1);
    };
    for (QPDFObjectHandle& object : q.getAllObjects())
        visit(object, 0);
    return seen;
}

}  // namespace tamvero::test
