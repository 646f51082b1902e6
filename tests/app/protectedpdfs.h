#pragma once
// Protected PDFs made with libqpdf for the tests of the built program: the
// kinds of protection outside PDFs come with, each on a one-page document.
#include <QString>

#include <vector>

namespace tamvero::test {

enum class Protection {
    OwnerOnlyR2,    // RC4 40-bit, empty user password
    OwnerOnlyR3,    // RC4 128-bit, empty user password
    OwnerOnlyR6,    // AES-256, empty user password
    UserAndOwner,   // AES-256, both passwords set
    DamagedEncrypt  // AES-128 with an /Encrypt dictionary no reader can use
};

struct ProtectedPdf {
    const char* name;  // a file name for the kind, "owner-r2.pdf", ...
    Protection protection;
};
// One of each kind.
const std::vector<ProtectedPdf>& protectedPdfKinds();

// Writes a one-page PDF protected as asked (fails the test on error).
void writeProtectedPdf(const QString& path, Protection protection);

}  // namespace tamvero::test
