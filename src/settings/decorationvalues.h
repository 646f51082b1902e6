#pragma once
// The values of one page header or footer in the form a build takes them:
// the settings snapshot copies them out of the header and footer page, and
// the job record keeps them as they were when the job started. Defaults are
// the page's defaults.
#include <QString>

namespace tamvero::settings {

// Red + 256 x green + 65536 x blue: the packed colour the PDF engine takes.
constexpr int packColor(int red, int green, int blue)
{
    return red + 256 * green + 65536 * blue;
}

struct DecorationValues {
    int Type = 0;  // 0 text, 1 image
    int Position = 1;
    int FitMode = 1;
    QString TextContent;
    QString ImageContent;  // the image file
    QString WebLink;
    int ImageFitOptions = 0;
    QString FontName;
    int Size = 0;  // text size index; 0 "Auto size"
    int Effect = 0;
    int RenderMode = 0;
    int ColorR = 0, ColorG = 0, ColorB = 0;

    int packedColor() const { return packColor(ColorR, ColorG, ColorB); }
};

}  // namespace tamvero::settings
