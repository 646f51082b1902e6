/*
 * Writes the fixture by hand with rawPdf and rawStream, and reads an output back in three passes.
 * The first pass takes the form's default fonts, the second each page's content, stamps and
 * widgets, and the third every object of the file for resource keys and form-stream operands.
 * Names are gathered into sets, so a name met in many places counts once and the order of finding
 * does not matter.
 */
#include "support/namedpdf.h"

#include "support/annotatedpdf.h"

#include <qpdf/BufferInputSource.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFAcroFormDocumentHelper.hh>
#include <qpdf/QPDFTokenizer.hh>

#include <memory>
#include <vector>

namespace tamvero::test {

namespace {

// The operands of Tf and Do in `content` (a content stream or a /DA).
std::vector<std::string> drawnNames(const std::string& content)
{
    auto input = std::make_shared<BufferInputSource>("content", content);
    QPDFTokenizer tokenizer;
    // allowEOF turns the end of the input into a tt_eof token. Passing true to readToken lets a
    // bad token come back as tt_bad, which also ends the scan.
    tokenizer.allowEOF();
    std::vector<QPDFTokenizer::Token> recent;
    std::vector<std::string> names;
    for (;;) {
        QPDFTokenizer::Token token = tokenizer.readToken(input, "content", true);
        if (token.getType() == QPDFTokenizer::tt_eof || token.getType() == QPDFTokenizer::tt_bad)
            break;
        if (token.getType() == QPDFTokenizer::tt_word) {
            // Tf takes the token two back and Do the token one back. For "/F1 12 Tf", recent ends
            // with /F1 12, so back 2 picks /F1. A non-name in that place adds nothing.
            const std::size_t back = token.getValue() == "Tf" ? 2 : token.getValue() == "Do" ? 1 : 0;
            if (back && recent.size() >= back && recent[recent.size() - back].getType() == QPDFTokenizer::tt_name)
                names.push_back(recent[recent.size() - back].getValue());
        }
        recent.push_back(token);
    }
    return names;
}

std::string decoded(QPDFObjectHandle stream)
{
    // qpdf_dl_generalized undoes general filters such as FlateDecode, so a compressed form stream
    // is scanned as its operators.
    auto data = stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(data->getBuffer()), data->getSize());
}

void insertNameOf(std::set<std::string>& into, QPDFObjectHandle value)
{
    if (value.isName())
        into.insert(value.getName());
}

}  // namespace

std::string namedRolesPdf(const std::string& n)
{
    // The check box's appearance is a blue square and an "x" drawn in the spelled font, whose Tf
    // operand the form-stream pass reads.
    const std::string appearance = rawStream(
        "/Type /XObject /Subtype /Form /BBox [0 0 20 20] /Resources << /Font << " + n + " 4 0 R >> >>",
        "0 0 1 rg 2 2 16 16 re f BT " + n + " 12 Tf 4 5 Td (x) Tj ET");
    // The form /DA uses size 0, PDF's automatic size, so its font name appears there as well. Both
    // /AP /N states and the stamp's /AP point at the same 8 0 R. The first page draws "Names" in
    // the spelled font and then, moved to 100 300, the gray form by Do.
    return rawPdf({
        "<< /Type /Catalog /Pages 2 0 R /AcroForm << /Fields [6 0 R] /DR << /Font << " + n +
            " 4 0 R >> >> /DA (" + n + " 0 Tf 0 g) >> >>",
        "<< /Type /Pages /Kids [3 0 R 10 0 R] /Count 2 >>",
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << /Font << " + n +
            " 4 0 R >> /XObject << " + n + " 5 0 R >> >> /Contents 9 0 R /Annots [6 0 R 7 0 R] >>",
        "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /Encoding /WinAnsiEncoding >>",
        rawStream("/Type /XObject /Subtype /Form /BBox [0 0 100 100]", "0.5 g 0 0 100 100 re f"),
        "<< /Type /Annot /Subtype /Widget /FT /Btn /T (box) /Rect [300 600 320 620] /F 4 /P 3 0 R /V " + n +
            " /DV " + n + " /AS " + n + " /DA (" + n + " 12 Tf 0 g) /AP << /N << " + n + " 8 0 R /Off 8 0 R >> >> >>",
        "<< /Type /Annot /Subtype /Stamp /Rect [72 500 92 520] /F 4 /P 3 0 R /Name " + n +
            " /AP << /N 8 0 R >> >>",
        appearance,
        rawStream("", "BT " + n + " 24 Tf 72 700 Td (Names) Tj ET q 1 0 0 1 100 300 cm " + n + " Do Q"),
        "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Resources << >> /Contents 11 0 R >>",
        rawStream("", "0 0 m 612 792 l S"),
    }, "%PDF-1.7\n%\xE2\xE3\xCF\xD3\n");
}

NamesSeen namesSeen(const std::string& path, const std::string& password)
{
    QPDF q;
    q.setSuppressWarnings(true);
    // An empty password is passed as nullptr, meaning none.
    q.processFile(path.c_str(), password.empty() ? nullptr : password.c_str());
    NamesSeen seen;
    // The form helper maps each widget to its field, so /V and /DV inherited from a parent field
    // are found.
    QPDFAcroFormDocumentHelper form(q);
    // A missing /AcroForm, /DR or /Font leaves a non-dictionary, which adds no fonts.
    if (QPDFObjectHandle fonts = q.getRoot().getKey("/AcroForm").getKey("/DR").getKey("/Font"); fonts.isDictionary())
        for (const std::string& key : fonts.getKeys())
            seen.formFonts.insert(key);

    for (QPDFObjectHandle page : q.getAllPages()) {
        for (const std::string& name : drawnNames(pageContent(page)))
            seen.contentNames.insert(name);
        QPDFObjectHandle annots = page.getKey("/Annots");
        // A page without an /Annots array loops over an empty vector.
        for (QPDFObjectHandle& annot : annots.isArray() ? annots.getArrayAsVector() : std::vector<QPDFObjectHandle>{}) {
            if (annot.getKey("/Subtype").isNameAndEquals("/Stamp"))
                insertNameOf(seen.stampNames, annot.getKey("/Name"));
            if (!annot.getKey("/Subtype").isNameAndEquals("/Widget"))
                continue;
            QPDFFormFieldObjectHelper field = form.getFieldForAnnotation(QPDFAnnotationObjectHelper(annot));
            insertNameOf(seen.values, field.getInheritableFieldValue("/V"));
            insertNameOf(seen.defaults, field.getInheritableFieldValue("/DV"));
            insertNameOf(seen.states, annot.getKey("/AS"));
            // Keys of the normal appearance other than /Off are the on-state names.
            if (QPDFObjectHandle normal = annot.getKey("/AP").getKey("/N"); normal.isDictionary())
                for (const std::string& key : normal.getKeys())
                    if (key != "/Off")
                        seen.stateKeys.insert(key);
            // The Tf operand of the field's /DA string joins appearanceFonts.
            for (const std::string& name : drawnNames(field.getDefaultAppearance()))
                seen.appearanceFonts.insert(name);
        }
    }
    for (QPDFObjectHandle& object : q.getAllObjects()) {
        // A stream keeps its keys in its dictionary, and other non-dictionary objects are skipped.
        // Page dictionaries, form XObjects and appearance streams all pass here, so their
        // /Resources keys count.
        QPDFObjectHandle dictionary = object.isStream() ? object.getDict() : object;
        if (!dictionary.isDictionary())
            continue;
        if (QPDFObjectHandle resources = dictionary.getKey("/Resources"); resources.isDictionary())
            for (const char* category : {"/Font", "/XObject"})
                if (QPDFObjectHandle entries = resources.getKey(category); entries.isDictionary())
                    for (const std::string& key : entries.getKeys())
                        seen.resourceNames.insert(key);
        // Only /Form streams are parsed here, since page content was read per page above. In the
        // fixture this adds the appearance stream's Tf operand.
        if (object.isStream() && dictionary.getKey("/Subtype").isNameAndEquals("/Form"))
            for (const std::string& name : drawnNames(decoded(object)))
                seen.contentNames.insert(name);
    }
    return seen;
}

}  // namespace tamvero::test
