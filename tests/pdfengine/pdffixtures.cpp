/*
 * Builds small PDF byte strings for tests, either through libqpdf from per-page options or by
 * concatenating hand-written object bodies, and provides a UTF-16 string helper and a process-wide
 * file-size cap. makePdf fills an empty QPDF document page by page, adds optional /Info and
 * /Metadata, then serialises it to memory, encrypting only when a password is given. makeRawPdf
 * needs no libqpdf and computes the byte offsets of its cross-reference table itself. Nothing here
 * keeps state between calls except the resource limit and signal disposition that limitFileSize
 * sets for the whole process.
 */
#include "pdffixtures.h"

#include <fstream>
#include <random>
#include <sstream>

#include <signal.h>
#include <sys/resource.h>

#include <qpdf/QPDFWriter.hh>

namespace pdfengine::test {

bool limitFileSize(std::uint64_t bytes)
{
    // Soft and hard limits are both set to `bytes`; an unprivileged process cannot raise a lowered
    // hard limit again.
    const rlimit limit{bytes, bytes};
    // SIGXFSZ is ignored first, so a write past the limit returns EFBIG instead of the signal
    // ending the process.
    return ::signal(SIGXFSZ, SIG_IGN) != SIG_ERR && ::setrlimit(RLIMIT_FSIZE, &limit) == 0;
}

std::string makePdf(const FixtureOptions& options)
{
    QPDF q;
    q.emptyPDF();
    QPDFObjectHandle pages = q.getRoot().getKey("/Pages");
    auto kids = QPDFObjectHandle::newArray();
    for (const FixturePage& p : options.pages) {
        auto page = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        page.replaceKey("/Type", QPDFObjectHandle::newName("/Page"));
        page.replaceKey("/Parent", pages);
        page.replaceKey("/MediaBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(0, 0, p.width, p.height)));
        if (p.cropBox.size() == 4)
            page.replaceKey("/CropBox", QPDFObjectHandle::newArray(QPDFObjectHandle::Rectangle(
                                            p.cropBox[0], p.cropBox[1], p.cropBox[2], p.cropBox[3])));
        if (p.rotate)
            page.replaceKey("/Rotate", QPDFObjectHandle::newInteger(p.rotate));
        // With contentParts 3 the array is [content, "% part", "% part"]: only the first stream
        // draws, and the rest let tests check that every part is kept.
        if (p.contentParts <= 1) {
            page.replaceKey("/Contents", QPDFObjectHandle::newStream(&q, p.content));
        } else {
            auto parts = QPDFObjectHandle::newArray();
            for (int i = 0; i < p.contentParts; ++i)
                parts.appendItem(QPDFObjectHandle::newStream(&q, i == 0 ? p.content : std::string("% part")));
            page.replaceKey("/Contents", parts);
        }
        page.replaceKey("/Resources", QPDFObjectHandle::newDictionary());
        kids.appendItem(page);
    }
    pages.replaceKey("/Kids", kids);
    // /Count is taken from the built array, so it always equals the number of pages in
    // options.pages.
    pages.replaceKey("/Count", QPDFObjectHandle::newInteger(kids.getArrayNItems()));
    if (!options.info.empty()) {
        auto info = q.makeIndirectObject(QPDFObjectHandle::newDictionary());
        // replaceKey overwrites, so a key given twice keeps its last value.
        for (auto& [key, value] : options.info)
            info.replaceKey(key, value);
        q.getTrailer().replaceKey("/Info", info);
    }
    if (!options.xmp.empty()) {
        auto metadata = QPDFObjectHandle::newStream(&q, options.xmp);
        metadata.getDict().replaceKey("/Type", QPDFObjectHandle::newName("/Metadata"));
        metadata.getDict().replaceKey("/Subtype", QPDFObjectHandle::newName("/XML"));
        q.getRoot().replaceKey("/Metadata", metadata);
    }
    QPDFWriter w(q);
    w.setOutputMemory();
    w.setMinimumPDFVersion(options.version);
    // A static /ID makes the written bytes the same on every run for the same options.
    w.setStaticID(true);
    // Encryption is added only when at least one password is non-empty; restrictPrint picks
    // between no printing and full printing.
    if (!options.userPassword.empty() || !options.ownerPassword.empty())
        w.setR4EncryptionParametersInsecure(options.userPassword.c_str(), options.ownerPassword.c_str(), true, true,
                                            true, true, true, true,
                                            options.restrictPrint ? qpdf_r3p_none : qpdf_r3p_full, true, true);
    w.write();
    auto buffer = w.getBufferSharedPointer();
    return std::string(reinterpret_cast<const char*>(buffer->getBuffer()), buffer->getSize());
}

std::string makeRawPdf(const std::vector<std::string>& objects, const std::string& trailerExtra)
{
    std::string pdf = "%PDF-1.4\n";
    std::vector<size_t> offsets;
    for (size_t i = 0; i < objects.size(); ++i) {
        // Offsets are taken before each object is appended. With "%PDF-1.4\n" being 9 bytes,
        // object 1 always starts at offset 9.
        offsets.push_back(pdf.size());
        pdf += std::to_string(i + 1) + " 0 obj\n" + objects[i] + "\nendobj\n";
    }
    size_t xref = pdf.size();
    // The subsection covers objects 0 to N, with object 0 as the usual free head entry.
    pdf += "xref\n0 " + std::to_string(objects.size() + 1) + "\n0000000000 65535 f \n";
    for (size_t offset : offsets) {
        char line[32];
        // Each entry is exactly 20 bytes: a ten-digit offset, a five-digit generation, "n" and a
        // two-byte end of line.
        std::snprintf(line, sizeof line, "%010zu 00000 n \n", offset);
        pdf += line;
    }
    pdf += "trailer\n<< /Size " + std::to_string(objects.size() + 1) + " /Root 1 0 R " + trailerExtra +
           " >>\nstartxref\n" + std::to_string(xref) + "\n%%EOF\n";
    return pdf;
}

QPDFObjectHandle utf16String(const std::u16string& text)
{
    std::string bytes = "\xFE\xFF";
    for (char16_t c : text) {
        // Each UTF-16 unit is written high byte first, after the FE FF mark, so the string reads
        // as big-endian.
        bytes += static_cast<char>(c >> 8);
        bytes += static_cast<char>(c & 0xFF);
    }
    return QPDFObjectHandle::newString(bytes);
}

}  // namespace pdfengine::test
