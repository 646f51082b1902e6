/*
 * Builds, with libqpdf, a two-page fixture PDF whose page dictionaries end with a caller-given
 * /Group, and reads such files back to find where their transparency groups sit. formPdf parses
 * each page from text with the group appended. It then puts a shared profile stream into any
 * ICCBased colour space. Optionally, it moves each page's content and group into a form XObject
 * drawn by a one-line page stream. Page 1 also gets a text-field widget with a framed appearance
 * that the catalog's /AcroForm lists. groupHolders opens a written file and reports, page by page,
 * whether the page itself or its form XObjects carry a transparency group.
 */
#include "support/groupedpdf.h"

#include "support/annotatedpdf.h"

#include <qpdf/QPDF.hh>

namespace tamvero::test {

namespace {

// An indirect object can be referenced from several places, as page 1 is from the page tree's
// /Kids and from the widget's /P.
QPDFObjectHandle indirectObject(QPDF& q, const std::string& text)
{
    return q.makeIndirectObject(QPDFObjectHandle::parse(text));
}

// The fixture's pages; with `inIsolatedForms`, each page without a group
// draws its content through a form XObject that carries `group`, isolated.
std::string formPdf(const std::string& group, bool inIsolatedForms)
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle pageTree = q.getRoot().getKey("/Pages");
    const std::string contents[] = {
        "0.1 w 0 0 0 RG 1 1 1 rg 20 20 160 40 re B* 20 100 160 30 re B* 60 60 m 60 95 l S",
        "0 0 1 rg 20 20 120 120 re f /Half gs 1 0 0 rg 60 60 120 120 re f /Multiply gs 1 1 0 rg 10 90 180 40 re f",
    };
    // A stream becomes an object of the file, so both pages' ICCBased arrays point to this one
    // profile rather than each holding a copy.
    QPDFObjectHandle profile = QPDFObjectHandle::newStream(&q, std::string(128, '\0'));
    profile.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(3));
    profile.getDict().replaceKey("/Alternate", QPDFObjectHandle::newName("/DeviceRGB"));
    std::vector<QPDFObjectHandle> pages;
    for (const std::string& content : contents) {
        // `group` goes right before the closing ">>", so "" gives a page without /Group; any other
        // text must be a valid key and value for parse to succeed.
        QPDFObjectHandle page = indirectObject(q, "<< /Type /Page /MediaBox [0 0 200 200] /Resources << "
                                                  "/ExtGState << /Half << /ca 0.5 >> /Multiply << /BM /Multiply >> >> "
                                                  ">> " + group + " >>");
        QPDFObjectHandle pageGroup = page.getKey("/Group");
        // Without a group dictionary this yields null, which fails the ICCBased test below and
        // also keeps the form branch from running.
        QPDFObjectHandle space = pageGroup.isDictionary() ? pageGroup.getKey("/CS") : QPDFObjectHandle::newNull();
        if (space.isArray() && space.getArrayItem(0).isNameAndEquals("/ICCBased"))
            space.setArrayItem(1, profile);
        page.replaceKey("/Parent", pageTree);
        // Only pages that have a group are wrapped, so with "" both fixtures produce the same
        // pages.
        if (inIsolatedForms && pageGroup.isDictionary()) {
            QPDFObjectHandle form = QPDFObjectHandle::newStream(&q, content);
            QPDFObjectHandle dict = form.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 200 200]"));
            // The form takes over the page's resources so that its content's "/Half gs" and
            // "/Multiply gs" still resolve; the page is then given empty resources that hold only
            // the form.
            dict.replaceKey("/Resources", page.getKey("/Resources"));
            // /I true is set even when the group text lacks it (kUnmarkedRgbPageGroup), so the
            // form is isolated the way a page group is.
            pageGroup.replaceKey("/I", QPDFObjectHandle::newBool(true));
            dict.replaceKey("/Group", pageGroup);
            // After this only the form carries the group, so groupHolders reports "form" rather
            // than "page" for these pages.
            page.removeKey("/Group");
            auto forms = QPDFObjectHandle::newDictionary();
            forms.replaceKey("/Page", form);
            page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
            page.getKey("/Resources").replaceKey("/XObject", forms);
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, "/Page Do"));
        } else {
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, content));
        }
        pages.push_back(page);
    }
    pageTree.replaceKey("/Kids", QPDFObjectHandle::newArray(pages));
    // Two, matching the two entries of `contents`.
    pageTree.replaceKey("/Count", QPDFObjectHandle::newInteger(2));

    QPDFObjectHandle frame = QPDFObjectHandle::newStream(&q, "0.1 w 0 G 0.05 0.05 159.9 29.9 re S");
    frame.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    frame.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
    // The BBox is 160 by 30, the size of the widget's /Rect (20 to 180, 150 to 180), so the
    // appearance fills the field without scaling.
    frame.getDict().replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 160 30]"));
    QPDFObjectHandle field = indirectObject(q, "<< /Type /Annot /Subtype /Widget /FT /Tx /T (name) /V (x) /F 4 "
                                               "/Rect [20 150 180 180] /MK << /BC [0 0 0] >> /BS << /W 0.1 >> >>");
    field.replaceKey("/P", pages.front());
    field.replaceKey("/AP", QPDFObjectHandle::newDictionary());
    field.getKey("/AP").replaceKey("/N", frame);
    pages.front().replaceKey("/Annots", QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{field}));
    // The same widget object is both page 1's annotation and the form's only field.
    q.getRoot().replaceKey("/AcroForm", QPDFObjectHandle::newDictionary());
    q.getRoot().getKey("/AcroForm").replaceKey("/Fields",
                                               QPDFObjectHandle::newArray(std::vector<QPDFObjectHandle>{field}));
    return writtenPdf(q);
}

}  // namespace

std::string groupedFormPdf(const std::string& group) { return formPdf(group, false); }

std::string groupedFormPdfInIsolatedForms(const std::string& group) { return formPdf(group, true); }

// Each entry concatenates "page" for a page-level group and then "form" once for each form XObject
// with a group, so a page with both gives "pageform", two grouped forms give "formform", and a
// page with neither gives "". Forms are visited in name order, since getDictAsMap returns a
// std::map.
std::vector<std::string> groupHolders(const std::string& path)
{
    QPDF q;
    // Warnings from damaged or odd input are silenced; processFile still throws on a file it
    // cannot open or parse.
    q.setSuppressWarnings(true);
    q.processFile(path.c_str());
    std::vector<std::string> holders;
    for (QPDFObjectHandle page : q.getAllPages()) {
        std::string holder;
        if (page.getKey("/Group").getKey("/S").isNameAndEquals("/Transparency"))
            holder += "page";
        for (auto& [name, form] : page.getKey("/Resources").getKey("/XObject").getDictAsMap())
            if (form.isStream() && form.getDict().getKey("/Group").getKey("/S").isNameAndEquals("/Transparency"))
                holder += "form";
        holders.push_back(holder);
    }
    return holders;
}

}  // namespace tamvero::test
