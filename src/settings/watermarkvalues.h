#pragma once
// The values of the page watermark as the settings page keeps them and a
// build takes them, held like the header's and footer's values
// (settings/decorationvalues.h): by the page (with the face's stored list
// position), the settings snapshot and the job record. A text watermark
// uses the text values, an image watermark the image values; the position
// in the page's nine cells and the rotation of the chosen kind apply to
// both. Defaults are the page's defaults.
#include "settings/decorationvalues.h"

namespace tamvero::settings {

struct WatermarkValues {
    int Type = 0;  // 0 text, 1 image
    int HorizontalPosition = 1;  // 0 left, 1 centre, 2 right
    int VerticalPosition = 1;    // 0 top, 1 centre, 2 bottom
    QString TextContent;
    QString ImageContent;  // the image file
    QString TextWebLink;
    QString ImageWebLink;
    int ImageFitOptions = 0;
    QString FontName;
    int Effect = 0;
    int RenderMode = 0;
    quint32 Color = 0;      // colour word of the text
    int TextRotation = 0;   // degrees, 0 to 360
    int ImageRotation = 0;  // degrees, 0 to 360

    int packedColor() const { return packedColorOf(Color); }
    friend bool operator==(const WatermarkValues&, const WatermarkValues&) = default;
};

}  // namespace tamvero::settings
