#pragma once
// The file-type filter of a list: "Show all files", or only the ticked types.
#include <QString>

#include "filelists/filelistitem.h"

namespace tamvero::filelists {

struct FilterChoices {
    bool showAllFiles = true;
    bool showJPG = false;
    bool showJPG2K = false;
    bool showTIF = false;
    bool showBMP = false;
    bool showPNG = false;
    bool showGIF = false;
    bool showPDF = false;

    // The fixed choices of the lists that hold PDF files only.
    static FilterChoices pdfOnly();

    // Whether a switch is on; "Apply file filtering criteria" with no type
    // ticked shows every file.
    bool anyTypeOn() const;
    // Whether the filter rejects the record. Folders always pass.
    bool IsFilteredOut(const FileListItem& item) const;
    // The extension-key lists the filter lets through, as one text: every
    // accepted type when all files are shown or no type is ticked, otherwise
    // the ticked types' lists in the order JPEG, JPEG 2000, TIFF, BMP, PNG,
    // GIF, PDF.
    QString GetEnabledExtensions() const;

    friend bool operator==(const FilterChoices&, const FilterChoices&) = default;
};

}  // namespace tamvero::filelists
