/*
 * Loads the image with warnings off, and a negative handle gives false. Otherwise the image is
 * fitted with adjustpage on a 595 by 842 page, so the page takes its size from the image.
 */
#include "engine/imagepageplacer.h"

#include <QFile>

namespace tamvero::engine {

bool placeImagePage(pdfengine::Context& context, PDFJobSettings& /*job*/, const QString& path)
{
    context.setParameter("imagewarning", "false");
    const int image = context.loadImage("auto", QFile::encodeName(path).toStdString(), "");
    if (image < 0)
        return false;
    context.beginPage(595, 842);
    context.fitImage(image, 0, 0, "adjustpage");
    context.endPage();
    context.closeImage(image);
    return true;
}

}  // namespace tamvero::engine
