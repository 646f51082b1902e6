#pragma once
// Helpers of the text, font and link tests: outside tools as oracles
// (pdftotext, qpdf --check, pdftoppm) and reading output documents.

#include <memory>
#include <string>
#include <vector>

#include <qpdf/QPDF.hh>

namespace pdfengine::test {

// Runs a program (no shell) and answers its standard output; `status` gets
// the exit status (-1 when it could not run).
std::string runProgram(const std::vector<std::string>& argv, int* status = nullptr);
bool haveProgram(const std::string& name);
// The reason a required program or font is missing: every one of them is a
// dependency the tests need, not an option.
inline constexpr const char* kInstalledByInstallDeps = "scripts/install-deps.sh installs it";

std::string extractText(const std::string& pdfPath);  // pdftotext, whole document
bool qpdfCheckPasses(const std::string& pdfPath);      // qpdf --check exit status 0

std::unique_ptr<QPDF> openPdf(const std::string& path);
// The decoded content of page `index` (0-based).
std::string pageContent(QPDF& pdf, int index = 0);
// Whether fontconfig knows an installed family of that name (fc-list).
bool familyInstalled(const std::string& family);

}  // namespace pdfengine::test
