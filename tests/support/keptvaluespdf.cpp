/*
 * Writes small PDFs by hand through rawPdf and rawStream, with each page, destination and number
 * spelled out as literal text, and reads named destinations back with libqpdf. The writers list
 * objects in order, so an object's place in the list fixes its number. That is why /Contents and
 * other references are computed from list positions or written as fixed numbers that must match
 * the list. namedPages resolves each named destination of a file to a page number, which lets a
 * test compare a copy against its source.
 */
#include "support/keptvaluespdf.h"

#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFNameTreeObjectHelper.hh>

#include "support/annotatedpdf.h"

namespace tamvero::test {

namespace {

// Formats a double without trailing zeros: std::to_string gives six decimals, so 2.5 becomes
// "2.500000", then "2.5"; 3 becomes "3.000000", then "3.", then "3"; 0 ends as "0". Digits beyond
// the sixth decimal are lost to rounding.
std::string number(double value)
{
    std::string text = std::to_string(value);
    text.erase(text.find_last_not_of('0') + 1);
    if (text.back() == '.')
        text.pop_back();
    return text;
}

}  // namespace

std::string userUnitPdf(bool twin)
{
    struct Page {
        double width, height;
        std::string crop;  // "" or four numbers
        int rotate;
        double unit;
    };
    // Width, height, crop box, rotation and unit for each of the three pages described in the
    // header.
    const Page pages[] = {{100, 100, "", 0, 3}, {200, 100, "", 0, 1}, {120, 80, "10 10 110 70", 90, 2.5}};
    // Objects: 1 catalog, 2 page tree, then for each page its dictionary
    // and its content stream.
    std::vector<std::string> objects{"<< /Type /Catalog /Pages 2 0 R >>",
                                     "<< /Type /Pages /Kids [3 0 R 5 0 R 7 0 R] /Count 3 >>"};
    // Each page adds two objects, its dictionary and then its content, so with two objects already
    // listed, page 1 is object 3 with content 4, page 2 is 5 and 6, and page 3 is 7 and 8,
    // matching /Kids [3 5 7].
    for (const Page& p : pages) {
        const double scale = twin ? p.unit : 1;
        // Splits a box on single spaces and scales each number; for the third page with `twin`,
        // "10 10 110 70" at 2.5 becomes "25 25 275 175".
        const auto scaled = [&](const std::string& box) {
            std::string out;
            std::size_t at = 0;
            while (at < box.size()) {
                std::size_t end = box.find(' ', at);
                if (end == std::string::npos)
                    end = box.size();
                out += (out.empty() ? "" : " ") + number(std::stod(box.substr(at, end - at)) * scale);
                at = end + 1;
            }
            return out;
        };
        std::string page = "<< /Type /Page /Parent 2 0 R /MediaBox [" +
                           scaled("0 0 " + number(p.width) + " " + number(p.height)) + "] /Contents " +
                           std::to_string(objects.size() + 2) + " 0 R /Resources << >>";
        if (!p.crop.empty())
            page += " /CropBox [" + scaled(p.crop) + "]";
        if (p.rotate)
            page += " /Rotate " + std::to_string(p.rotate);
        // Page 2 has unit 1 and so never carries /UserUnit; twin pages never do, since their scale
        // is built into boxes and content instead.
        if (!twin && p.unit != 1)
            page += " /UserUnit " + number(p.unit);
        objects.push_back(page + " >>");
        // The twin's content is scaled by the same factor through cm, so the unscaled coordinates
        // below, including the bar at height minus 25, land where a /UserUnit page would draw
        // them.
        std::string content = twin ? number(scale) + " 0 0 " + number(scale) + " 0 0 cm\n" : "";
        content += "0 0 1 rg 15 15 40 30 re f\n1 0 0 rg 20 " + number(p.height - 25) + " 60 8 re f";
        objects.push_back(rawStream("", content));
    }
    return rawPdf(objects);
}

// Gives `digits` digits in all, one before the point; 4 gives "2.000". `digits` must be at least
// 1.
std::string longNumber(int digits)
{
    return "2." + std::string(static_cast<std::size_t>(digits - 1), '0');
}

std::string longNumberPdf(int digits)
{
    // The /G0 line width applies only between q and Q, that is, to the stroked square; the filled
    // square after Q is not affected.
    const std::string content = "q /G0 gs 0 0 1 RG 20 20 100 60 re S Q 0 0 1 rg 40 40 20 20 re f";
    // Object 5, the long number, is referenced from the ExtGState's /LW, both pages' /Group /Foo,
    // both annotations' /Border, and the layer configuration's /Order and /Foo. Both pages inherit
    // their media box and resources (object 6) from the page tree.
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R /OCProperties << /OCGs [9 0 R] /D << /Order [9 0 R 5 0 R] /Foo 5 0 R >> >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 /MediaBox [0 0 140 100] /Resources 6 0 R >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Annots [8 0 R] /Group << /S /Transparency /Foo 5 0 R >> >>",
        "<< /Type /Page /Parent 2 0 R /Contents 7 0 R /Annots [10 0 R] /Group << /S /Transparency /Foo 5 0 R >> >>",
        longNumber(digits),
        "<< /ExtGState << /G0 << /Type /ExtGState /LW 5 0 R >> >> >>",
        rawStream("", content),
        "<< /Type /Annot /Subtype /Square /Rect [90 70 130 95] /Border [0 0 5 0 R] /C [1 0 0] >>",
        "<< /Type /OCG /Name (layer) >>",
        "<< /Type /Annot /Subtype /Square /Rect [90 70 130 95] /Border [0 0 5 0 R] /C [0 1 0] >>",
    });
}

std::string namedDestinationsPdf()
{
    const auto page = [](int n, const std::string& annots) {
        // Page n's content is object 6 + n; object 6 is the "null" entry, which places markers 1
        // to 3 at 7 to 9 ahead of the name tree at 10.
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(6 + n) +
               " 0 R /Resources << /Font << /F1 11 0 R >> >> /Annots [" + annots + "] >>";
    };
    const auto marker = [](int n) {
        // Each marker's blue bar is 40 × n wide, so the pages differ in what they draw as well as
        // in their text.
        return rawStream("", "BT /F1 12 Tf 20 150 Td (nd-p" + std::to_string(n) + ") Tj ET 0 0 1 rg 20 20 " +
                              std::to_string(40 * n) + " 30 re f");
    };
    const auto link = [](int y, const std::string& target) {
        return "<< /Type /Annot /Subtype /Link /Rect [20 " + std::to_string(y) + " 80 " + std::to_string(y + 10) +
               "] /Border [0 0 0] " + target + " >>";
    };
    // Page 1's links are objects 12 to 15 and 17, object 16 is the /D dictionary that /third
    // names, and page 2's link is 18.
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 10 0 R >> /Dests << /third 16 0 R >> >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R] /Count 3 >>",
        page(1, "12 0 R 13 0 R 14 0 R 15 0 R 17 0 R"),
        page(2, "18 0 R"),
        page(3, ""),
        "null",
        marker(1),
        marker(2),
        marker(3),
        "<< /Names [(first) [3 0 R /Fit] (second) [4 0 R /XYZ 0 50 0]] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        link(40, "/Dest (second)"),
        link(60, "/Dest /third"),
        link(80, "/Dest (first)"),
        link(100, "/A << /S /GoTo /D (second) >>"),
        "<< /D [5 0 R /Fit] >>",
        link(120, "/Dest [5 0 R /Fit]"),
        link(40, "/Dest /third"),
    });
}

std::string unlinkedNamesPdf(bool outlines)
{
    const auto page = [](int n) {
        return "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 200] /Contents " + std::to_string(6 + n) +
               " 0 R /Resources << /Font << /F1 11 0 R >> >> >>";
    };
    const auto marker = [](int n) {
        return rawStream("", "BT /F1 12 Tf 20 150 Td (nm-p" + std::to_string(n) + ") Tj ET");
    };
    // Object 12 is the tree's root, whose /Kids are 13 and 14; 14's /Kids are 15 and 12 again.
    // Object 16 is /gamma's array and 17 and 18 the optional outline.
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R /Names << /Dests 12 0 R >> /Dests << /alpha [3 0 R /Fit] /beta << /D [4 0 R "
        "/XYZ 0 100 0] >> /gamma 16 0 R >>" +
            std::string(outlines ? " /Outlines 17 0 R" : "") + " >>",
        "<< /Type /Pages /Kids [3 0 R 4 0 R 5 0 R 6 0 R] /Count 4 >>",
        page(1), page(2), page(3), page(4),
        marker(1), marker(2), marker(3), marker(4),
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
        "<< /Kids [13 0 R 14 0 R] >>",
        "<< /Limits [(one) (two)] /Names [(one) [3 0 R /Fit] (two) << /D [4 0 R /FitH 50] >>] >>",
        "<< /Limits [(four) (three)] /Kids [15 0 R 12 0 R] >>",
        "<< /Limits [(four) (three)] /Names [(four) [6 0 R /Fit] (three) [5 0 R /XYZ null null null]] >>",
        "[5 0 R /Fit]",
        "<< /Type /Outlines /First 18 0 R /Last 18 0 R /Count 1 >>",
        "<< /Title (First) /Parent 17 0 R /Dest [3 0 R /Fit] >>",
    });
}

// Entries from the name tree are wrapped in parentheses; entries from the catalog's /Dests keep
// the leading slash that getDictAsMap's keys carry. A std::set orders the entries and merges exact
// duplicates.
std::set<std::string> namedPages(const std::string& path)
{
    QPDF q;
    q.processFile(path.c_str());
    const std::vector<QPDFObjectHandle> pages = q.getAllPages();
    // A dictionary destination is replaced by its /D; an array matches a page when its first item
    // is that page's object. Anything else, including an array whose first item is no page, gives
    // "0".
    const auto pageOf = [&pages](QPDFObjectHandle destination) {
        if (destination.isDictionary())
            destination = destination.getKey("/D");
        for (std::size_t p = 0; destination.isArray() && p < pages.size(); ++p)
            if (pages[p].getObjGen() == destination.getArrayItem(0).getObjGen())
                return std::to_string(p + 1);
        return std::string("0");
    };
    std::set<std::string> names;
    QPDFObjectHandle tree = q.getRoot().getKey("/Names").getKey("/Dests");
    if (tree.isDictionary())
        for (auto& [name, destination] : QPDFNameTreeObjectHelper(tree, q))
            names.insert("(" + name + ") " + pageOf(destination));
    QPDFObjectHandle dests = q.getRoot().getKey("/Dests");
    if (dests.isDictionary())
        for (auto& [name, destination] : dests.getDictAsMap())
            names.insert(name + " " + pageOf(destination));
    return names;
}

}  // namespace tamvero::test
