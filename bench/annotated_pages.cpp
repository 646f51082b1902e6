// Writes the sources of the annotation, page-resource and form-resource
// benchmarks (bench/annotations.sh, bench/split_resources.sh,
// bench/form_resources.sh) with libqpdf:
//   bench_annotated_pages links <file> <pages> <links a page>
//       pages of links: even ones jump to another page of the file (/Dest),
//       odd ones open an address (/URI action)
//   bench_annotated_pages forms <file> <pages>
//       pages of a form: on each a text field with its appearance, a link to
//       the next page and a comment (a /Text note with its /Popup)
//   bench_annotated_pages shared <file> <pages> <fonts> <images>
//       pages that share one /Resources of `fonts` standard fonts and `images`
//       images (9 KB of noise each), each page drawing one font and one image
//   bench_annotated_pages shareddr <file> <pages> <widgets> <fonts>
//       a form of `widgets` text fields spread over the pages, each widget
//       naming the form's one /DR (indirect, `fonts` standard fonts of their
//       own) as its own /DR and one of its fonts in its /DA
#include <cstdio>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

namespace {

QPDFObjectHandle name(const std::string& text) { return QPDFObjectHandle::newName(text); }

QPDFObjectHandle rect(double llx, double lly, double urx, double ury)
{
    return QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(llx, lly, urx, ury));
}

// A document whose page tree is filled by addPage() and closed by write().
class Pages {
public:
    Pages()
    {
        m_q.emptyPDF();
        m_kids = QPDFObjectHandle::newArray();
        m_font = m_q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"));
    }
    QPDF& q() { return m_q; }
    QPDFObjectHandle font() const { return m_font; }
    // Reserves the page objects first, so that links may name later pages.
    void reserve(int count)
    {
        for (int p = 0; p < count; ++p) {
            QPDFObjectHandle page = m_q.makeIndirectObject(QPDFObjectHandle::newDictionary());
            page.replaceKey("/Type", name("/Page"));
            page.replaceKey("/Parent", m_q.getRoot().getKey("/Pages"));
            page.replaceKey("/MediaBox", rect(0, 0, 612, 792));
            m_kids.appendItem(page);
        }
    }
    QPDFObjectHandle page(int index) { return m_kids.getArrayItem(index); }
    // A page of text in Helvetica, naming the font /F1 of its own resources.
    void setText(QPDFObjectHandle page, const std::string& title)
    {
        auto resources = QPDFObjectHandle::parse("<< /Font << >> >>");
        resources.getKey("/Font").replaceKey("/F1", m_font);
        page.replaceKey("/Resources", resources);
        page.replaceKey("/Contents", QPDFObjectHandle::newStream(
                                         &m_q, "BT /F1 18 Tf 72 720 Td (" + title + ") Tj ET\n"));
    }
    void write(const char* file)
    {
        QPDFObjectHandle tree = m_q.getRoot().getKey("/Pages");
        tree.replaceKey("/Kids", m_kids);
        tree.replaceKey("/Count", QPDFObjectHandle::newInteger(m_kids.getArrayNItems()));
        QPDFWriter w(m_q, file);
        w.write();
    }

private:
    QPDF m_q;
    QPDFObjectHandle m_kids;
    QPDFObjectHandle m_font;
};

// The document's /AcroForm: its fields, default resources and appearance.
void setForm(QPDF& q, QPDFObjectHandle fields, QPDFObjectHandle resources, const std::string& appearance)
{
    auto acroForm = QPDFObjectHandle::newDictionary();
    acroForm.replaceKey("/Fields", fields);
    acroForm.replaceKey("/DR", resources);
    acroForm.replaceKey("/DA", QPDFObjectHandle::newString(appearance));
    q.getRoot().replaceKey("/AcroForm", q.makeIndirectObject(acroForm));
}

// The /AP of a text field 20 points high showing `value` in the font and
// size `fontAndSize` sets ("/Helv 12 Tf") from `resources`.
QPDFObjectHandle textAppearance(QPDF& q, const std::string& fontAndSize, const std::string& value, double width,
                                QPDFObjectHandle resources)
{
    QPDFObjectHandle look =
        QPDFObjectHandle::newStream(&q, "/Tx BMC q BT " + fontAndSize + " 2 6 Td (" + value + ") Tj ET Q EMC\n");
    QPDFObjectHandle lookDict = look.getDict();
    lookDict.replaceKey("/Type", name("/XObject"));
    lookDict.replaceKey("/Subtype", name("/Form"));
    lookDict.replaceKey("/BBox", rect(0, 0, width, 20));
    lookDict.replaceKey("/Resources", resources);
    auto appearance = QPDFObjectHandle::newDictionary();
    appearance.replaceKey("/N", look);
    return appearance;
}

void links(const char* file, int pageCount, int perPage)
{
    Pages doc;
    doc.reserve(pageCount);
    for (int p = 0; p < pageCount; ++p) {
        QPDFObjectHandle page = doc.page(p);
        doc.setText(page, "Page " + std::to_string(p + 1) + " of links");
        auto annots = QPDFObjectHandle::newArray();
        for (int k = 0; k < perPage; ++k) {
            // A grid of small boxes over the page.
            const double x = 20 + (k % 128) * 4.5, y = 20 + (k / 128 % 256) * 2.9;
            auto link = QPDFObjectHandle::newDictionary();
            link.replaceKey("/Type", name("/Annot"));
            link.replaceKey("/Subtype", name("/Link"));
            link.replaceKey("/Rect", rect(x, y, x + 4, y + 2.5));
            link.replaceKey("/Border", QPDFObjectHandle::parse("[0 0 0]"));
            if (k % 2 == 0) {
                auto dest = QPDFObjectHandle::newArray();
                dest.appendItem(doc.page((p * 31 + k) % pageCount));
                dest.appendItem(name("/XYZ"));
                dest.appendItem(QPDFObjectHandle::newInteger(0));
                dest.appendItem(QPDFObjectHandle::newInteger(792));
                dest.appendItem(QPDFObjectHandle::newNull());
                link.replaceKey("/Dest", dest);
            } else {
                link.replaceKey("/A", QPDFObjectHandle::parse("<< /S /URI /URI (https://example.com/" +
                                                              std::to_string(p) + "/" + std::to_string(k) + ") >>"));
            }
            annots.appendItem(doc.q().makeIndirectObject(link));
        }
        if (perPage > 0)
            page.replaceKey("/Annots", annots);
    }
    doc.write(file);
}

void forms(const char* file, int pageCount)
{
    Pages doc;
    doc.reserve(pageCount);
    QPDF& q = doc.q();
    auto fields = QPDFObjectHandle::newArray();
    auto formResources = QPDFObjectHandle::parse("<< /Font << >> >>");
    formResources.getKey("/Font").replaceKey("/Helv", doc.font());
    for (int p = 0; p < pageCount; ++p) {
        QPDFObjectHandle page = doc.page(p);
        doc.setText(page, "Form page " + std::to_string(p + 1));
        const std::string value = "Value of page " + std::to_string(p + 1);
        QPDFObjectHandle appearance = textAppearance(q, "/Helv 12 Tf", value, 200, formResources);
        auto widget = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 /DA (/Helv 12 Tf 0 g) /Rect [72 600 272 620] >>"));
        widget.replaceKey("/T", QPDFObjectHandle::newString("field" + std::to_string(p + 1)));
        widget.replaceKey("/V", QPDFObjectHandle::newString(value));
        widget.replaceKey("/AP", appearance);
        widget.replaceKey("/P", page);
        fields.appendItem(widget);

        auto link = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Link /Rect [72 500 172 520] /Border [0 0 0] >>"));
        auto dest = QPDFObjectHandle::newArray();
        dest.appendItem(doc.page((p + 1) % pageCount));
        dest.appendItem(name("/Fit"));
        link.replaceKey("/Dest", dest);

        auto note = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Text /Rect [400 700 420 720] /Name /Comment /C [1 1 0] >>"));
        note.replaceKey("/Contents", QPDFObjectHandle::newString("Note on page " + std::to_string(p + 1)));
        note.replaceKey("/P", page);
        auto popup = q.makeIndirectObject(QPDFObjectHandle::parse(
            "<< /Type /Annot /Subtype /Popup /Rect [420 600 580 700] /Open false >>"));
        popup.replaceKey("/Parent", note);
        popup.replaceKey("/P", page);
        note.replaceKey("/Popup", popup);

        auto annots = QPDFObjectHandle::newArray();
        for (auto& annotation : {widget, link, note, popup})
            annots.appendItem(annotation);
        page.replaceKey("/Annots", annots);
    }
    setForm(q, fields, formResources, "/Helv 0 Tf 0 g");
    doc.write(file);
}

// A standard font under a name of its own.
QPDFObjectHandle standardFont(QPDF& q, int index)
{
    static const char* const names[] = {"Helvetica", "Times-Roman", "Courier", "Helvetica-Bold", "Times-Bold"};
    auto font = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Type /Font /Subtype /Type1 >>"));
    font.replaceKey("/BaseFont", name(std::string("/") + names[index % 5]));
    return font;
}

// A grey image of 96 x 96 pixels of noise, which no filter makes smaller:
// it weighs in the output what it weighs here.
QPDFObjectHandle image(QPDF& q, int index)
{
    std::string pixels(96 * 96, '\0');
    unsigned state = 2463534242u + static_cast<unsigned>(index);
    for (char& pixel : pixels) {
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        pixel = static_cast<char>(state & 0xFF);
    }
    auto stream = QPDFObjectHandle::newStream(&q, pixels);
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", name("/XObject"));
    dict.replaceKey("/Subtype", name("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(96));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(96));
    dict.replaceKey("/ColorSpace", name("/DeviceGray"));
    dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(8));
    return stream;
}

void shared(const char* file, int pageCount, int fontCount, int imageCount)
{
    Pages doc;
    doc.reserve(pageCount);
    QPDF& q = doc.q();
    auto resources = q.makeIndirectObject(QPDFObjectHandle::parse("<< /Font << >> /XObject << >> >>"));
    for (int f = 0; f < fontCount; ++f)
        resources.getKey("/Font").replaceKey("/F" + std::to_string(f), standardFont(q, f));
    for (int i = 0; i < imageCount; ++i)
        resources.getKey("/XObject").replaceKey("/Im" + std::to_string(i), image(q, i));
    for (int p = 0; p < pageCount; ++p) {
        QPDFObjectHandle page = doc.page(p);
        page.replaceKey("/Resources", resources);
        const std::string font = "/F" + std::to_string(p % fontCount);
        const std::string picture = "/Im" + std::to_string(p % imageCount);
        page.replaceKey("/Contents",
                        QPDFObjectHandle::newStream(&q, "q 200 0 0 200 72 400 cm " + picture + " Do Q\nBT " + font +
                                                            " 24 Tf 72 700 Td (Page " + std::to_string(p + 1) +
                                                            ") Tj ET\n"));
    }
    doc.write(file);
}

void sharedDefaultResources(const char* file, int pageCount, int widgetCount, int fontCount)
{
    Pages doc;
    doc.reserve(pageCount);
    QPDF& q = doc.q();
    auto fonts = QPDFObjectHandle::newDictionary();
    for (int f = 0; f < fontCount; ++f)
        fonts.replaceKey("/F" + std::to_string(f), standardFont(q, f));
    auto formResources = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
    formResources.replaceKey("/Font", fonts);
    std::vector<QPDFObjectHandle> annots(static_cast<std::size_t>(pageCount));
    for (int p = 0; p < pageCount; ++p) {
        doc.setText(doc.page(p), "Form page " + std::to_string(p + 1));
        annots[static_cast<std::size_t>(p)] = QPDFObjectHandle::newArray();
    }
    auto fields = QPDFObjectHandle::newArray();
    const int perPage = (widgetCount + pageCount - 1) / pageCount;
    for (int w = 0; w < widgetCount; ++w) {
        const int p = w / perPage, row = w % perPage;
        QPDFObjectHandle page = doc.page(p);
        const std::string font = "/F" + std::to_string(w * 7 % fontCount);
        const std::string value = "Value " + std::to_string(w + 1);
        // Four columns of fields down the page.
        const double x = 30 + row % 4 * 140, y = 680 - row / 4 * 26;
        auto lookResources = QPDFObjectHandle::newDictionary();
        lookResources.replaceKey("/Font", QPDFObjectHandle::newDictionary());
        lookResources.getKey("/Font").replaceKey(font, fonts.getKey(font));
        QPDFObjectHandle appearance = textAppearance(q, font + " 10 Tf", value, 130, lookResources);
        auto widget = q.makeIndirectObject(
            QPDFObjectHandle::parse("<< /Type /Annot /Subtype /Widget /FT /Tx /F 4 >>"));
        widget.replaceKey("/T", QPDFObjectHandle::newString("field" + std::to_string(w + 1)));
        widget.replaceKey("/V", QPDFObjectHandle::newString(value));
        widget.replaceKey("/DA", QPDFObjectHandle::newString(font + " 10 Tf 0 g"));
        widget.replaceKey("/DR", formResources);
        widget.replaceKey("/Rect", rect(x, y, x + 130, y + 20));
        widget.replaceKey("/AP", appearance);
        widget.replaceKey("/P", page);
        fields.appendItem(widget);
        annots[static_cast<std::size_t>(p)].appendItem(widget);
    }
    for (int p = 0; p < pageCount; ++p)
        doc.page(p).replaceKey("/Annots", annots[static_cast<std::size_t>(p)]);
    setForm(q, fields, formResources, "/F0 0 Tf 0 g");
    doc.write(file);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "links" && argc == 5) {
        links(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
        return 0;
    }
    if (mode == "forms" && argc == 4) {
        forms(argv[2], std::stoi(argv[3]));
        return 0;
    }
    if (mode == "shared" && argc == 6) {
        shared(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
        return 0;
    }
    if (mode == "shareddr" && argc == 6) {
        sharedDefaultResources(argv[2], std::stoi(argv[3]), std::stoi(argv[4]), std::stoi(argv[5]));
        return 0;
    }
    std::fprintf(stderr,
                 "usage: %s links <file> <pages> <links a page> | forms <file> <pages> |"
                 " shared <file> <pages> <fonts> <images> | shareddr <file> <pages> <widgets> <fonts>\n",
                 argv[0]);
    return 2;
}
