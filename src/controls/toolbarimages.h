#pragma once
// The toolbar image filters: from one strip of 16 x 16 images on a magenta
// background the toolbars make their hot images (a little lighter) and
// disabled images (grey and much lighter). The filters work on 32-bit
// pixels (blue, green, red, reserved in memory); magenta pixels are never
// touched, so every image keeps its transparent background.
//
// All arithmetic is exact and deterministic: luminance, hue and saturation
// are 32-bit floats, and every pass truncates back to whole bytes before
// the next pass starts.
#include <QIcon>
#include <QImage>
#include <QList>

#include <cstdint>
#include <memory>
#include <vector>

namespace tamvero::controls {

// One pixel in the memory order of a 32-bit device-independent bitmap.
struct ToolBarPixel {
    std::uint8_t blue = 0;
    std::uint8_t green = 0;
    std::uint8_t red = 0;
    std::uint8_t reserved = 0;
    friend bool operator==(const ToolBarPixel&, const ToolBarPixel&) = default;
};

// A colour reference: red in the low byte, green second, blue third.
using ColorRef = std::uint32_t;
inline constexpr ColorRef kToolBarMaskColour = 0xFF00FF;
ToolBarPixel pixelFromColorRef(ColorRef colour);

// A colour held as red-green-blue and hue-saturation-luminance; each form
// is computed from the other only when it is read while stale.
class CColorHSL {
public:
    CColorHSL() = default;
    explicit CColorHSL(ColorRef colour);

    void SetRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    std::uint8_t GetRed();
    std::uint8_t GetGreen();
    std::uint8_t GetBlue();
    float GetLuminance();
    float GetHue();
    float GetSaturation();
    void SetLuminance(float luminance);

private:
    void ToHSL();
    void ToRGB();

    std::uint8_t m_red = 0;
    std::uint8_t m_green = 0;
    std::uint8_t m_blue = 0;
    float m_hue = 0;
    float m_saturation = 0;
    float m_luminance = 0;
    bool m_rgbValid = true;
    bool m_hslValid = false;
};

struct ToolBarImageSize {
    int width = 0;
    int height = 0;
};

class CToolBarImageFilter {
public:
    virtual ~CToolBarImageFilter() = default;
    void SetMaskColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue);
    bool IsMaskColour(const ToolBarPixel& pixel) const;
    virtual ToolBarImageSize CalcDestSize(ToolBarImageSize source) const { return source; }
    // Source and destination hold width x height pixels, top row first.
    virtual bool ProcessPixels(const ToolBarPixel* source, ToolBarImageSize sourceSize, ToolBarPixel* dest,
                               ToolBarImageSize destSize) const;

private:
    bool m_maskOn = false;
    std::uint8_t m_maskRed = 0;
    std::uint8_t m_maskGreen = 0;
    std::uint8_t m_maskBlue = 0;
};

// grey = (3 red + 6 green + blue) / 10, truncated.
class CToolBarGreyFilter : public CToolBarImageFilter {
public:
    bool ProcessPixels(const ToolBarPixel* source, ToolBarImageSize sourceSize, ToolBarPixel* dest,
                       ToolBarImageSize destSize) const override;
};

// Adds the amount to each pixel's luminance, held within [0, 1].
class CToolBarLightenFilter : public CToolBarImageFilter {
public:
    explicit CToolBarLightenFilter(float amount) : m_amount(amount) {}
    bool ProcessPixels(const ToolBarPixel* source, ToolBarImageSize sourceSize, ToolBarPixel* dest,
                       ToolBarImageSize destSize) const override;

private:
    float m_amount;
};

// Fills width x height pixels with a colour: 0 clears every byte, white
// sets every byte (the reserved one too), any other colour repeats its
// pixel with reserved 0.
void FillPixels(ToolBarPixel* pixels, int width, int height, ColorRef colour);

// A bitmap the filters run on, with the colour each pass starts from.
class CToolBarBitmap {
public:
    explicit CToolBarBitmap(QImage image = {}, ColorRef background = 0xFFFFFF);
    // Runs the chain in order; the image changes only when every filter
    // succeeded. An empty chain succeeds with nothing done; no image fails.
    bool ApplyFilters(const std::vector<const CToolBarImageFilter*>& chain);
    bool MakeHotImage(ColorRef mask);       // lighten 0.04, twice
    bool MakeDisabledImage(ColorRef mask);  // grey, then lighten 0.08 three times
    const QImage& image() const { return m_image; }

private:
    QImage m_image;
    ColorRef m_background;
};

// The three image sets of a toolbar strip: square images as tall as the
// strip (16 x 16, or 32 x 32 for a double-density screen) side by side.
// Pixels of the key colour become transparent. A strip with an alpha
// channel keeps it: its fully transparent pixels count as key colour, the
// filters change the colour of the others, and every image gets the
// strip's alpha back, so smooth edges stay smooth in all three sets.
struct ToolBarImageLists {
    QList<QImage> normal;
    QList<QImage> hot;
    QList<QImage> disabled;
    // An icon per image: normal, active (hot) and disabled modes.
    QIcon icon(int index) const;
    // Adds the three modes of image `index` to `icon` (nothing when out of range).
    void addTo(QIcon& icon, int index) const;
};
ToolBarImageLists CreateToolBarImageLists(const QImage& strip, ColorRef key = kToolBarMaskColour);

// One icon per image from strips of the same images at several sizes
// (each strip as above); the first strip decides the number of images.
std::vector<QIcon> CreateToolBarIcons(const QList<QImage>& strips, ColorRef key = kToolBarMaskColour);

}  // namespace tamvero::controls
