#pragma once
// Small PDFs built in code with libqpdf, and a temporary folder per test.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFObjectHandle.hh>

#include "support/annotatedpdf.h"
#include "support/tempdir.h"

namespace pdfengine::test {

struct FixturePage {
    double width = 612, height = 792;
    std::vector<double> cropBox;  // empty: none
    int rotate = 0;
    std::string content = "0 0 m 10 10 l S";
    int contentParts = 1;         // >1: /Contents is an array
};

struct FixtureOptions {
    std::vector<FixturePage> pages{FixturePage{}};
    std::vector<std::pair<std::string, QPDFObjectHandle>> info;  // /Info entries
    std::string xmp;               // /Metadata stream, if not empty
    std::string userPassword, ownerPassword;  // encrypt (R4 AES) when either is set
    bool restrictPrint = false;
    std::string version = "1.4";
};

// A PDF written by hand from numbered object bodies ("<< /Type /Catalog ... >>"
// for object 1, ...), with a correct cross-reference table; the trailer gets
// /Root 1 0 R plus `trailerExtra`.
std::string makeRawPdf(const std::vector<std::string>& objects, const std::string& trailerExtra = "");
// `data` compressed with Flate, as a /FlateDecode stream holds it.
using tamvero::test::deflated;

// Bytes of a PDF made as the options say.
std::string makePdf(const FixtureOptions& options);

// The temporary folder and the file helpers of every suite.
using tamvero::test::readFile;
using tamvero::test::TempDir;
using tamvero::test::writeFile;

// Limits every file this process writes to `bytes`: a write beyond fails
// with EFBIG, as on a full disk, instead of ending the process. The limit is
// the whole process's: for a child alone (support/childprocess.h). False
// where the system refused it.
bool limitFileSize(std::uint64_t bytes);

// A PDF string holding UTF-16BE with BOM.
QPDFObjectHandle utf16String(const std::u16string& text);

}  // namespace pdfengine::test
