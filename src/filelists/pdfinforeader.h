#pragma once
// The document-information read that the lists use for ".pdf" files.
#include "filelists/filebatchloader.h"

namespace tamvero::filelists {

// The six texts of one PDF through the engine's probe; thread-safe.
PdfInfoTexts readPdfInfoTexts(const QString& path);

// readPdfInfoTexts as a PdfInfoReader.
PdfInfoReader enginePdfInfoReader();

// `reader`'s read of `path`, whose engine work (a source whose object
// stream decodes to a gigabyte, say) ends soon after `stop` answers true:
// the read then answers the unreadable texts. `stop` is asked on the
// calling thread, often.
PdfInfoTexts readPdfInfoUnlessStopped(const PdfInfoReader& reader, const QString& path,
                                      const std::function<bool()>& stop);

}  // namespace tamvero::filelists
