#pragma once
// The document-information read that the lists use for ".pdf" files.
#include "filelists/filebatchloader.h"

namespace tamvero::filelists {

// The six texts of one PDF through the engine's probe; thread-safe.
PdfInfoTexts readPdfInfoTexts(const QString& path);

// readPdfInfoTexts as a PdfInfoReader.
PdfInfoReader enginePdfInfoReader();

}  // namespace tamvero::filelists
