#pragma once
// The values of one page header or footer as the settings page keeps them
// and a build takes them: the page holds them (with the face's stored list
// position, which only the page needs), the settings snapshot copies them
// out of the page, and the job record keeps them as they were when the job
// started. Defaults are the page's defaults.
#include <QString>
#include <QtGlobal>

namespace tamvero::settings {

// The packed colour the PDF engine takes (red + 256 x green + 65536 x
// blue) of a colour word as the settings keep it: red in the low byte, then
// green, then blue. A mark in the high byte, such as the colour picker's
// "Automatic", is not a colour: it is dropped, which leaves black.
constexpr int packedColorOf(quint32 colorWord)
{
    return int(colorWord & 0xFFFFFFu);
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
    quint32 Color = 0;  // colour word

    int packedColor() const { return packedColorOf(Color); }
    friend bool operator==(const DecorationValues&, const DecorationValues&) = default;
};

}  // namespace tamvero::settings
