#pragma once
// Places one image source on the open destination document: one page per
// image, the page sized from the image. The single point where the job puts
// an image page, so that richer page composition can take its place.
#include "engine/pdfjobsettings.h"
#include "pdfengine/context.h"

#include <QString>

namespace tamvero::engine {

// True when the image gave a page. Throws pdfengine::Error for errors of
// the document (writing, state); a source that cannot be read gives false.
bool placeImagePage(pdfengine::Context& context, PDFJobSettings& job, const QString& path);

}  // namespace tamvero::engine
