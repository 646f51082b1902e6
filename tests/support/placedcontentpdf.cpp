/*
 * Builds PDF fixtures with libqpdf through a Builder that fills an empty document, appending pages
 * in call order. placedContentPdf writes twelve pages in the order of placedContentPages' labels:
 * pattern fills, then content with unmatched Q or missing operands. sheetSharingPdf makes pairs of
 * pages whose content arrays share their first stream. sheetSharingOtherPdf makes pages naming one
 * Courier font under two keys.
 */
#include "support/placedcontentpdf.h"

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include "support/annotatedpdf.h"

namespace tamvero::test {

namespace {

// Two triangles of a free-form mesh over [0 300]^2: 16-bit coordinates,
// 8-bit flag and colour components.
std::string meshData()
{
    // Each vertex takes 8 bytes: a flag, x and y high byte first, then r g b, so six vertices make
    // 48. Through /Decode, 65535 maps to 300, so the triangles are (0,0) (300,0) (0,300) and
    // (300,0) (300,300) (0,300), splitting the square along its diagonal.
    std::string data;
    const auto vertex = [&data](unsigned x, unsigned y, unsigned char r, unsigned char g, unsigned char b) {
        data.push_back('\0');  // flag: a new triangle's vertex
        for (unsigned v : {x, y}) {
            data.push_back(static_cast<char>(v >> 8));
            data.push_back(static_cast<char>(v & 0xff));
        }
        for (unsigned char c : {r, g, b})
            data.push_back(static_cast<char>(c));
    };
    vertex(0, 0, 255, 0, 0);
    vertex(65535, 0, 0, 255, 0);
    vertex(0, 65535, 0, 0, 255);
    vertex(65535, 0, 0, 255, 0);
    vertex(65535, 65535, 255, 255, 0);
    vertex(0, 65535, 0, 0, 255);
    return data;
}

class Builder {
public:
    explicit Builder(const std::string& baseFont = "/Helvetica")
    {
        m_q.emptyPDF();
        // The font object exists before any page, so every page that gets /F1 shares it.
        m_font = m_q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont " + baseFont + " >>"));
    }

    QPDFObjectHandle font() const { return m_font; }

    QPDFObjectHandle stream(const std::string& data, const std::string& dict = "<< >>")
    {
        // The data is stored through deflated with /FlateDecode and no decode parameters. Every
        // key of dict is then copied onto the stream's dictionary, which is how a form or tiling
        // pattern gets its keys.
        QPDFObjectHandle s = m_q.makeIndirectObject(QPDFObjectHandle::newStream(&m_q));
        s.replaceStreamData(deflated(data), QPDFObjectHandle::newName("/FlateDecode"), QPDFObjectHandle::newNull());
        for (auto& [key, value] : QPDFObjectHandle::parse(dict).getDictAsMap())
            s.getDict().replaceKey(key, value);
        return s;
    }

    QPDFObjectHandle object(const std::string& text) { return m_q.makeIndirectObject(QPDFObjectHandle::parse(text)); }

    QPDFObjectHandle axialPattern(double width)
    {
        // The gradient runs white at x 0 to black at x = width, extended both ways. std::to_string
        // writes 300 as 300.000000, a valid PDF real.
        return object("<< /PatternType 2 /Shading << /ShadingType 2 /ColorSpace /DeviceRGB /Coords [0 0 " +
                      std::to_string(width) +
                      " 0] /Function << /FunctionType 2 /Domain [0 1] /C0 [1 1 1] /C1 [0 0 0] /N 1 >> "
                      "/Extend [true true] >> >>");
    }

    // A page of `contents` (one stream, or an array of them) with
    // `resources` (where they name no fonts, the builder's as /F1), its
    // media box `box`.
    void page(QPDFObjectHandle contents, QPDFObjectHandle resources, const std::string& box = "[0 0 300 300]",
              const std::string& extra = "")
    {
        QPDFObjectHandle page =
            object("<< /Type /Page /MediaBox " + box + " " + extra + " >>");
        // resources is changed in place. Resources that already hold /Font get no /F1, as in
        // sheetSharingOtherPdf.
        if (!resources.hasKey("/Font")) {
            resources.replaceKey("/Font", QPDFObjectHandle::parse("<< >>"));
            resources.getKey("/Font").replaceKey("/F1", m_font);
        }
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", contents);
        // Passing false appends after the existing pages, so pages come in call order.
        QPDFPageDocumentHelper(m_q).addPage(QPDFPageObjectHelper(page), false);
    }

    QPDFObjectHandle patterns(QPDFObjectHandle pattern)
    {
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Pattern << >> >>");
        resources.getKey("/Pattern").replaceKey("/P0", pattern);
        return resources;
    }

    std::string written() { return writtenPdfAsStored(m_q); }

private:
    QPDF m_q;
    QPDFObjectHandle m_font;
};

const std::string FilledWithPattern = "/Pattern cs /P0 scn 20 20 260 260 re f";
const std::string Squares = "0 0 1 rg 20 20 100 100 re f 1 0 0 rg 180 180 100 100 re f";

}  // namespace

const std::vector<PlacedContentPage>& placedContentPages()
{
    // Holds one label per page of placedContentPdf, in the same order.
    static const std::vector<PlacedContentPage> pages = {
        {"an axial pattern"},
        {"a radial pattern"},
        {"a tiling pattern of large steps"},
        {"a mesh pattern"},
        {"a pattern inside a form"},
        {"pattern-filled text, boxes from 50 70", true},
        {"a stray Q first"},
        {"a stray Q in the middle"},
        {"a stray Q first in a second stream"},
        {"an operator short of operands"},
        {"TD outside q, shared part (1)"},
        {"TD outside q, shared part (2)"},
    };
    return pages;
}

std::string placedContentPdf()
{
    Builder b;
    b.page(b.stream(FilledWithPattern), b.patterns(b.axialPattern(300)));
    b.page(b.stream(FilledWithPattern),
           b.patterns(b.object("<< /PatternType 2 /Shading << /ShadingType 3 /ColorSpace /DeviceRGB "
                               "/Coords [150 150 0 150 150 150] /Function << /FunctionType 2 /Domain [0 1] "
                               "/C0 [1 1 0] /C1 [0 0.5 0] /N 1 >> /Extend [true true] >> >>")));
    // A coloured 40 by 40 cell repeats every 100 points, leaving 60-point gaps.
    b.page(b.stream(FilledWithPattern),
           b.patterns(b.stream("0 0 0 rg 0 0 40 40 re f 1 0 0 rg 10 10 20 20 re f",
                               "<< /PatternType 1 /PaintType 1 /TilingType 1 /BBox [0 0 40 40] /XStep 100 "
                               "/YStep 100 /Resources << >> >>")));
    {
        QPDFObjectHandle mesh = b.object("<< /PatternType 2 >>");
        mesh.replaceKey("/Shading", b.stream(meshData(), "<< /ShadingType 4 /ColorSpace /DeviceRGB "
                                                         "/BitsPerCoordinate 16 /BitsPerComponent 8 /BitsPerFlag 8 "
                                                         "/Decode [0 300 0 300 0 1 0 1 0 1] >>"));
        b.page(b.stream(FilledWithPattern), b.patterns(mesh));
    }
    {
        // The form keeps the pattern in its own resources. The page halves it and shifts it by 75,
        // so the fill from 20 to 280 lands on 85 to 215.
        QPDFObjectHandle form = b.stream(FilledWithPattern, "<< /Type /XObject /Subtype /Form /BBox [0 0 300 300] >>");
        form.getDict().replaceKey("/Resources", b.patterns(b.axialPattern(300)));
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /XObject << >> >>");
        resources.getKey("/XObject").replaceKey("/Fm0", form);
        b.page(b.stream("q 0.5 0 0 0.5 75 75 cm /Fm0 Do Q"), resources);
    }
    // The page is 400 by 400 with a crop box from 50 70. The text and the box, both inside it, are
    // filled from a 200-wide gradient.
    b.page(b.stream("/Pattern cs /P0 scn BT /F1 60 Tf 70 250 Td (Text) Tj ET 70 90 200 120 re f"),
           b.patterns(b.axialPattern(200)), "[0 0 400 400]", "/CropBox [50 70 350 370]");
    b.page(b.stream("Q 0 0 1 rg 100 100 200 200 re f"), QPDFObjectHandle::newDictionary());
    b.page(b.stream("1 0 0 rg q 20 20 100 100 re f Q Q 0 0 1 rg 180 180 100 100 re f"),
           QPDFObjectHandle::newDictionary());
    {
        auto parts = QPDFObjectHandle::newArray();
        parts.appendItem(b.stream("0 1 0 rg 20 20 100 100 re f"));
        parts.appendItem(b.stream("Q 0 0 1 rg 180 180 100 100 re f"));
        // The first stream opens no q, so the Q starting the second stream is unmatched.
        b.page(parts, QPDFObjectHandle::newDictionary());
    }
    // EGS9 has no slash, so it is an operator token and gs gets no operand.
    b.page(b.stream("0 0 1 rg 20 20 100 100 re f q EGS9 gs Q 1 0 0 rg 180 180 100 100 re f"),
           QPDFObjectHandle::parse("<< /ExtGState << /GS9 << /CA 1 >> >> >>"));
    {
        // Its only state left is the leading, which TD sets.
        QPDFObjectHandle shared = b.stream("q BT /F1 24 Tf 20 250 Td (a) Tj ET Q BT 0 -60 TD ET");
        // Both pages reuse one shared stream object. TD with -60 sets the leading to 60, so T* in
        // each own part moves from y 120 to 60.
        for (const char* own :
             {"BT /F1 24 Tf 20 120 Td (b) Tj T* (c) Tj ET", "BT /F1 24 Tf 150 120 Td (d) Tj T* (e) Tj ET"}) {
            auto parts = QPDFObjectHandle::newArray();
            parts.appendItem(shared);
            parts.appendItem(b.stream(own));
            b.page(parts, QPDFObjectHandle::newDictionary());
        }
    }
    return b.written();
}

const std::vector<std::string>& sheetSharingParts()
{
    // Built once. The first part opens q, the middle one repeats "/Span <<>> BDC" 2000 times with
    // no EMC, and the third opens BT; no part closes what it opens.
    static const std::vector<std::string> parts = [] {
        std::string marked;
        for (int i = 0; i < 2000; ++i)
            marked += "/Span <<>> BDC\n";
        return std::vector<std::string>{"q 0 0.7 0 rg 1 0 0 1 10 -10 cm", marked + "0.7 0 0 rg",
                                        "BT /F1 24 Tf 20 250 Td (Shared) Tj"};
    }();
    return parts;
}

std::string sheetSharingPdf()
{
    Builder b;
    const std::vector<std::string>& shared = sheetSharingParts();
    // The third own text continues the BT that the third shared part opened, moves 40 down and
    // ends it with ET.
    const std::vector<std::string> own = {"20 20 120 60 re f BT /F1 24 Tf 20 200 Td (Page %) Tj ET",
                                          "40 40 100 100 re f BT /F1 24 Tf 20 200 Td (Page %) Tj ET",
                                          "0 -40 Td (Page %) Tj ET 0 0 1 rg 150 20 100 100 re f"};
    // Each shared part is one stream object used by two pages, and % becomes the page number: kind
    // 0 gives pages 1 and 2, kind 2 gives pages 5 and 6.
    int number = 0;
    for (std::size_t kind = 0; kind < shared.size(); ++kind) {
        QPDFObjectHandle part = b.stream(shared[kind]);
        for (int twice = 0; twice < 2; ++twice) {
            std::string text = own[kind];
            text.replace(text.find('%'), 1, std::to_string(++number));
            auto parts = QPDFObjectHandle::newArray();
            parts.appendItem(part);
            parts.appendItem(b.stream(text));
            b.page(parts, QPDFObjectHandle::newDictionary());
        }
    }
    auto strayQ = QPDFObjectHandle::newArray();
    strayQ.appendItem(b.stream("0 0 1 rg 20 20 100 100 re f"));
    strayQ.appendItem(b.stream("Q 1 0 0 rg 180 180 100 100 re f"));
    b.page(strayQ, QPDFObjectHandle::newDictionary());
    // The second stream paints half-opaque with Multiply over the first, inside an RGB
    // transparency group.
    auto grouped = QPDFObjectHandle::newArray();
    grouped.appendItem(b.stream("0 0 1 rg 20 20 150 150 re f"));
    grouped.appendItem(b.stream("/GS1 gs 1 0 0 rg 100 100 150 150 re f"));
    b.page(grouped, QPDFObjectHandle::parse("<< /ExtGState << /GS1 << /ca 0.5 /BM /Multiply >> >> >>"),
           "[0 0 300 300]", "/Group << /S /Transparency /CS /DeviceRGB >>");
    return b.written();
}

std::string sheetSharingOtherPdf()
{
    Builder b("/Courier");
    // /F1 and /C9 both name the one Courier font object. Because resources already hold /Font,
    // page() adds no /F1.
    for (const char* name : {"/F1", "/C9"}) {
        QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
        resources.getKey("/Font").replaceKey(name, b.font());
        auto parts = QPDFObjectHandle::newArray();
        parts.appendItem(b.stream("0.5 g 60 60 180 60 re f"));
        parts.appendItem(b.stream(std::string("BT ") + name + " 24 Tf 20 200 Td (Courier " + name + ") Tj ET"));
        b.page(parts, resources);
    }
    QPDFObjectHandle resources = QPDFObjectHandle::parse("<< /Font << >> >>");
    resources.getKey("/Font").replaceKey("/C9", b.font());
    b.page(b.stream("0.3 g 60 160 180 60 re f BT /C9 24 Tf 20 100 Td (One stream) Tj ET"), resources);
    return b.written();
}

}  // namespace tamvero::test
