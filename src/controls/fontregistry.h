#pragma once
// The desktop's fonts for the process-wide font catalog
// (platform/fontregistry.h), and the faces in which the font lists draw a
// catalog entry.
//
// The catalog lists what the PDF engine writes: installed families whose
// outlines it embeds or names (TrueType and CFF, as its font lookup takes
// them, pdfengine/font/fontsystem.cpp), each family once under the name
// fontconfig gives it, the name the engine finds it by. The desktop's font
// database would add its own names for one family kept by several foundries
// ("C059 [UKWN]", "C059 [urw]"), which no font lookup knows, and the
// generic aliases ("Sans Serif"), which are no font: a face chosen by such a
// name was written in another font.
#include "platform/fontregistry.h"

#include <QFont>

#include <vector>

namespace tamvero::controls {

// One installed face as fontconfig lists it: its family names with their
// languages, in fontconfig's order, and its outline format ("TrueType",
// "CFF", "Type 1", ... ; empty for a bitmap face).
struct InstalledFace {
    std::vector<std::pair<QString, QString>> families;  // name, language
    QString format;
    bool scalable = false;
};

// The catalog's fonts of `faces`: each face under its English family names
// (its first name where it has none in English), an outline font where its
// outlines are TrueType or CFF. A family kept in several files, formats or
// foundries is reported once for each, which the catalog joins.
std::vector<platform::ReportedFont> reportedFonts(const std::vector<InstalledFace>& faces);

// The installed faces (fontconfig), reported as above.
std::vector<platform::ReportedFont> desktopFonts();
// The catalog, made from the desktop's fonts unless another source was
// installed first (tests). GUI thread, after the QApplication exists.
platform::CFontRegistry& fontRegistry();

// The face of a catalog entry at a pixel height (0: the catalog's sample
// height): normal weight, no italic, antialiased. Kept per face name and
// made again only when another non-zero height is asked for, so drawing a
// list never builds the same face twice in a row. GUI thread.
QFont displayFont(const QString& faceName, int pixelHeight = 0);

}  // namespace tamvero::controls
