/*
 * Builds toolbar icons from image strips. Each strip is cut into square images, and two filter
 * chains run over copies of the strip to make the disabled and hot forms. CToolBarBitmap turns a
 * QImage into a flat array of blue-green-red pixels and runs each filter on the previous filter's
 * output, writing into a background-filled buffer; only the final output goes back into the image.
 * CColorHSL converts one pixel between RGB and hue-saturation-luminance on demand, recomputing a
 * side only when its valid flag is off, so the lighten filter can move luminance and read the
 * colour back. Strips of several sizes merge into one QIcon per image index.
 */
#include "controls/toolbarimages.h"

#include <QPixmap>

#include <algorithm>

namespace tamvero::controls {
namespace {

std::uint8_t toByte(float value)
{
    // Truncation to a whole byte, as the bitmap holds it.
    const float scaled = value * 255.0f;
    // The negated test also sends NaN to 0. Example: 0.5 scales to 127.5 and truncates to 127; 1.0
    // and above give 255.
    if (!(scaled > 0.0f))
        return 0;
    return scaled >= 255.0f ? std::uint8_t(255) : static_cast<std::uint8_t>(scaled);
}

float hueToChannel(float m1, float m2, float h)
{
    // Wraps once only: ToHSL's hues lie in 0..360, so the ±120 offsets stay within -120..480,
    // which one 360 step brings back into range.
    if (h > 360.0f)
        h -= 360.0f;
    else if (h < 0.0f)
        h += 360.0f;
    // A piecewise ramp: it rises from m1 to m2 over 0..60, holds m2 up to 180, falls back to m1 by
    // 240 and stays at m1 after that.
    if (h < 60.0f)
        return m1 + (m2 - m1) * h / 60.0f;
    if (h < 180.0f)
        return m2;
    if (h < 240.0f)
        return m1 + (m2 - m1) * (240.0f - h) / 60.0f;
    return m1;
}

// QImage's ARGB32 pixels are 0xAARRGGBB words; the filters read them as
// blue, green, red, reserved.
ToolBarPixel fromArgb(QRgb rgb)
{
    return {std::uint8_t(qBlue(rgb)), std::uint8_t(qGreen(rgb)), std::uint8_t(qRed(rgb)), 0};
}

}  // namespace

ToolBarPixel pixelFromColorRef(ColorRef colour)
{
    // A ColorRef holds red in its low byte and blue in bits 16..23, so 0x0000FF gives a pixel with
    // red 255.
    return {std::uint8_t((colour >> 16) & 0xFF), std::uint8_t((colour >> 8) & 0xFF), std::uint8_t(colour & 0xFF), 0};
}

// ------------------------------------------------------------------ CColorHSL

CColorHSL::CColorHSL(ColorRef colour)
    : m_red(std::uint8_t(colour & 0xFF)), m_green(std::uint8_t((colour >> 8) & 0xFF)),
      m_blue(std::uint8_t((colour >> 16) & 0xFF))
{
}

void CColorHSL::SetRGB(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    m_red = red;
    m_green = green;
    m_blue = blue;
    // New RGB makes the cached HSL stale; the next luminance, hue or saturation read recomputes
    // it.
    m_rgbValid = true;
    m_hslValid = false;
}

std::uint8_t CColorHSL::GetRed()
{
    ToRGB();
    return m_red;
}

std::uint8_t CColorHSL::GetGreen()
{
    ToRGB();
    return m_green;
}

std::uint8_t CColorHSL::GetBlue()
{
    ToRGB();
    return m_blue;
}

float CColorHSL::GetLuminance()
{
    ToHSL();
    return m_luminance;
}

float CColorHSL::GetHue()
{
    ToHSL();
    return m_hue;
}

float CColorHSL::GetSaturation()
{
    ToHSL();
    return m_saturation;
}

void CColorHSL::SetLuminance(float luminance)
{
    ToHSL();
    // ToHSL runs first, so hue and saturation come from the current RGB before the RGB side is
    // marked stale.
    m_luminance = luminance;
    m_rgbValid = false;
}

void CColorHSL::ToHSL()
{
    if (m_hslValid)
        return;
    const int r = m_red;
    const int g = m_green;
    const int b = m_blue;
    const int max = std::max({r, g, b});
    const int min = std::min({r, g, b});
    // Luminance is (max + min) / 2 scaled to 0..1; for example, (0, 255, 0) gives 255 / 510 = 0.5.
    m_luminance = float(max + min) / 510.0f;
    if (max == min) {
        m_saturation = 0.0f;
        m_hue = 0.0f;
    } else {
        const float d = float(max - min);
        // For (0, 255, 0): d = 255, and luminance 0.5 takes the first branch, so saturation is 255
        // / 255 = 1.
        m_saturation = m_luminance <= 0.5f ? d / float(max + min) : d / float(510 - (max + min));
        const float rn = float(max - r) / d;
        const float gn = float(max - g) / d;
        const float bn = float(max - b) / d;
        // Later matches override earlier ones.
        if (r == max)
            m_hue = 60.0f * (6.0f + bn - gn);
        // For (0, 255, 0): rn = 1 and bn = 1, so hue = 60 * (2 + 1 - 1) = 120.
        if (g == max)
            m_hue = 60.0f * (2.0f + rn - bn);
        if (b == max)
            m_hue = 60.0f * (4.0f + gn - rn);
        // Red-max hues come out in 300..420; those above 360 wrap to 0..60.
        if (m_hue > 360.0f)
            m_hue -= 360.0f;
    }
    m_hslValid = true;
}

void CColorHSL::ToRGB()
{
    if (m_rgbValid)
        return;
    if (m_saturation == 0.0f) {
        // Grey: all three channels take the luminance byte.
        m_red = m_green = m_blue = toByte(m_luminance);
    } else {
        // For luminance 0.5 and saturation 1: m2 = 1 and m1 = 0. With hue 120, red reads h = 240
        // and gets 0, green reads 120 and gets 255, and blue reads 0 and gets 0, which gives back
        // (0, 255, 0).
        const float m2 = m_luminance <= 0.5f ? m_luminance + m_luminance * m_saturation
                                             : m_luminance + m_saturation - m_luminance * m_saturation;
        const float m1 = 2.0f * m_luminance - m2;
        m_red = toByte(hueToChannel(m1, m2, m_hue + 120.0f));
        m_green = toByte(hueToChannel(m1, m2, m_hue));
        m_blue = toByte(hueToChannel(m1, m2, m_hue - 120.0f));
    }
    m_rgbValid = true;
}

// -------------------------------------------------------------------- filters

void CToolBarImageFilter::SetMaskColour(std::uint8_t red, std::uint8_t green, std::uint8_t blue)
{
    m_maskOn = true;
    m_maskRed = red;
    m_maskGreen = green;
    m_maskBlue = blue;
}

bool CToolBarImageFilter::IsMaskColour(const ToolBarPixel& pixel) const
{
    // Matching is exact on red, green and blue and is off until SetMaskColour is called; the
    // reserved byte is ignored.
    return m_maskOn && pixel.red == m_maskRed && pixel.green == m_maskGreen && pixel.blue == m_maskBlue;
}

bool CToolBarImageFilter::ProcessPixels(const ToolBarPixel* source, ToolBarImageSize sourceSize, ToolBarPixel* dest,
                                        ToolBarImageSize /*destSize*/) const
{
    // Copies the source unchanged; ApplyFilters has already checked that source and destination
    // sizes agree.
    std::copy(source, source + std::size_t(sourceSize.width) * std::size_t(sourceSize.height), dest);
    return true;
}

bool CToolBarGreyFilter::ProcessPixels(const ToolBarPixel* source, ToolBarImageSize size, ToolBarPixel* dest,
                                       ToolBarImageSize /*destSize*/) const
{
    const std::size_t count = std::size_t(size.width) * std::size_t(size.height);
    for (std::size_t i = 0; i < count; ++i) {
        const ToolBarPixel& in = source[i];
        if (IsMaskColour(in)) {
            // Mask pixels pass through unchanged, reserved byte included.
            dest[i] = in;
            continue;
        }
        // Weights 3:6:1 out of 10, truncated. For example, (100, 200, 50) gives (300 + 1200 + 50)
        // / 10 = 155, and the largest possible result, 2550 / 10 = 255, still fits a byte.
        const auto grey = std::uint8_t((3 * in.red + 6 * in.green + in.blue) / 10);
        dest[i] = {grey, grey, grey, 0};
    }
    return true;
}

bool CToolBarLightenFilter::ProcessPixels(const ToolBarPixel* source, ToolBarImageSize size, ToolBarPixel* dest,
                                          ToolBarImageSize /*destSize*/) const
{
    const std::size_t count = std::size_t(size.width) * std::size_t(size.height);
    for (std::size_t i = 0; i < count; ++i) {
        const ToolBarPixel& in = source[i];
        if (IsMaskColour(in)) {
            dest[i] = in;
            continue;
        }
        CColorHSL colour;
        colour.SetRGB(in.red, in.green, in.blue);
        float l = colour.GetLuminance();
        // Luminance moves by m_amount and is clamped to 0..1. A pixel already at the limit in that
        // direction, or any pixel when the amount is 0, keeps its exact bytes, since the RGB side
        // then stays valid from SetRGB.
        if (m_amount > 0.0f && l < 1.0f) {
            l += m_amount;
            colour.SetLuminance(l > 1.0f ? 1.0f : l);
        } else if (m_amount < 0.0f && l > 0.0f) {
            l += m_amount;
            colour.SetLuminance(l < 0.0f ? 0.0f : l);
        }
        // Copied whole first so the reserved byte carries over.
        dest[i] = in;
        dest[i].red = colour.GetRed();
        dest[i].green = colour.GetGreen();
        dest[i].blue = colour.GetBlue();
    }
    return true;
}

void FillPixels(ToolBarPixel* pixels, int width, int height, ColorRef colour)
{
    // A negative width or height counts as zero pixels.
    const std::size_t count = std::size_t(std::max(width, 0)) * std::size_t(std::max(height, 0));
    // Black and white have their own fills; white also sets the reserved byte to 255, while the
    // general path leaves it 0.
    if (colour == 0) {
        std::fill(pixels, pixels + count, ToolBarPixel{});
    } else if (colour == 0xFFFFFF || colour == 0xFFFFFFFF) {
        std::fill(pixels, pixels + count, ToolBarPixel{255, 255, 255, 255});
    } else {
        std::fill(pixels, pixels + count, pixelFromColorRef(colour));
    }
}

// ------------------------------------------------------------- CToolBarBitmap

CToolBarBitmap::CToolBarBitmap(QImage image, ColorRef background)
    : m_image(std::move(image)), m_background(background)
{
}

bool CToolBarBitmap::ApplyFilters(const std::vector<const CToolBarImageFilter*>& chain)
{
    if (m_image.isNull())
        return false;
    if (chain.empty())
        return true;
    ToolBarImageSize size{m_image.width(), m_image.height()};
    if (size.width <= 0 || size.height <= 0)
        return false;
    // Converting to RGB32 gives one QRgb per pixel on each scan line, whatever the input format;
    // alpha does not survive.
    const QImage argb = m_image.convertToFormat(QImage::Format_RGB32);
    const std::size_t count = std::size_t(size.width) * std::size_t(size.height);
    std::vector<ToolBarPixel> source(count);
    for (int y = 0; y < size.height; ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        for (int x = 0; x < size.width; ++x)
            source[std::size_t(y) * std::size_t(size.width) + std::size_t(x)] = fromArgb(line[x]);
    }
    std::vector<ToolBarPixel> dest(count);
    // Each filter writes into a buffer pre-filled with the background, so any pixel a filter does
    // not write keeps that colour.
    FillPixels(dest.data(), size.width, size.height, m_background);
    bool first = true;
    for (const CToolBarImageFilter* filter : chain) {
        if (!first) {
            // From the second filter on, the previous output becomes the input. The disabled
            // chain, for example, runs grey and then lighten three times over the accumulating
            // result.
            source = dest;
            FillPixels(dest.data(), size.width, size.height, m_background);
        }
        first = false;
        const ToolBarImageSize destSize = filter->CalcDestSize(size);
        // A filter that would change the size fails the chain before m_image is touched.
        if (destSize.width != size.width || destSize.height != size.height)
            return false;  // every filter of the program keeps the size
        if (!filter->ProcessPixels(source.data(), size, dest.data(), destSize))
            return false;
    }
    QImage result(size.width, size.height, QImage::Format_RGB32);
    for (int y = 0; y < size.height; ++y) {
        auto* line = reinterpret_cast<QRgb*>(result.scanLine(y));
        for (int x = 0; x < size.width; ++x) {
            const ToolBarPixel& p = dest[std::size_t(y) * std::size_t(size.width) + std::size_t(x)];
            line[x] = qRgb(p.red, p.green, p.blue);
        }
    }
    // Only a complete chain replaces the image; every failure above returns with m_image
    // unchanged.
    m_image = std::move(result);
    return true;
}

bool CToolBarBitmap::MakeHotImage(ColorRef mask)
{
    CToolBarLightenFilter lighten(0.04f);
    const ToolBarPixel m = pixelFromColorRef(mask);
    lighten.SetMaskColour(m.red, m.green, m.blue);
    // Two passes of 0.04 raise luminance by up to 0.08 in all, while mask pixels stay as they are.
    return ApplyFilters({&lighten, &lighten});
}

bool CToolBarBitmap::MakeDisabledImage(ColorRef mask)
{
    CToolBarGreyFilter grey;
    CToolBarLightenFilter lighten(0.08f);
    const ToolBarPixel m = pixelFromColorRef(mask);
    grey.SetMaskColour(m.red, m.green, m.blue);
    lighten.SetMaskColour(m.red, m.green, m.blue);
    // Grey first, then three passes of 0.08, so luminance rises by up to 0.24, clamped at 1.
    return ApplyFilters({&grey, &lighten, &lighten, &lighten});
}

// ----------------------------------------------------------------- image lists

namespace {

QRgb rgbOf(ColorRef colour)
{
    // The low byte is red, the reverse of a QRgb's byte order.
    return qRgb(int(colour & 0xFF), int((colour >> 8) & 0xFF), int((colour >> 16) & 0xFF));
}

// Compares red, green and blue only; the alpha byte is masked off.
bool isKey(QRgb pixel, QRgb key) { return (pixel & 0xFFFFFF) == (key & 0xFFFFFF); }

// The strip as the filters take it: opaque, with the key colour wherever
// the strip is fully transparent.
QImage keyedStrip(const QImage& argb, ColorRef key)
{
    QImage keyed(argb.size(), QImage::Format_RGB32);
    const QRgb keyRgb = rgbOf(key);
    for (int y = 0; y < argb.height(); ++y) {
        const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
        auto* out = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        // Fully transparent pixels take the key colour, and all others become opaque with their
        // RGB kept; their alpha survives only in the separate ARGB copy.
        for (int x = 0; x < argb.width(); ++x)
            out[x] = qAlpha(in[x]) == 0 ? keyRgb : (in[x] | 0xFF000000u);
    }
    return keyed;
}

// Cuts the filtered strip into its images; key pixels become transparent
// and, when `alpha` is not null (the strip's own ARGB form), every other
// pixel takes its alpha from there.
QList<QImage> splitStrip(const QImage& strip, const QImage& alpha, ColorRef key)
{
    QList<QImage> images;
    // Images are squares with the strip's height as their side. For example, a strip 16 high and
    // 100 wide yields 6 images, and the last 4 columns are dropped.
    const int cell = strip.height();
    if (cell <= 0)
        return images;
    const QImage argb = strip.convertToFormat(QImage::Format_ARGB32);
    const QRgb keyRgb = rgbOf(key);
    for (int left = 0; left + cell <= argb.width(); left += cell) {
        QImage image(cell, cell, QImage::Format_ARGB32);
        for (int y = 0; y < cell; ++y) {
            const auto* in = reinterpret_cast<const QRgb*>(argb.constScanLine(y)) + left;
            const QRgb* mask =
                alpha.isNull() ? nullptr : reinterpret_cast<const QRgb*>(alpha.constScanLine(y)) + left;
            auto* out = reinterpret_cast<QRgb*>(image.scanLine(y));
            for (int x = 0; x < cell; ++x) {
                // Without an alpha image, every pixel that is not the key is fully opaque.
                const QRgb opacity = mask ? QRgb(qAlpha(mask[x])) << 24 : 0xFF000000u;
                // Any pixel matching the key becomes fully transparent, even one that was opaque
                // in the original strip.
                out[x] = isKey(in[x], keyRgb) ? 0 : (in[x] & 0xFFFFFFu) | opacity;
            }
        }
        images.append(image);
    }
    return images;
}

}  // namespace

void ToolBarImageLists::addTo(QIcon& icon, int index) const
{
    // normal decides which indexes exist; the hot and disabled forms are added only when their
    // lists reach that index.
    if (index < 0 || index >= normal.size())
        return;
    icon.addPixmap(QPixmap::fromImage(normal[index]), QIcon::Normal);
    if (index < hot.size())
        icon.addPixmap(QPixmap::fromImage(hot[index]), QIcon::Active);
    if (index < disabled.size())
        icon.addPixmap(QPixmap::fromImage(disabled[index]), QIcon::Disabled);
}

QIcon ToolBarImageLists::icon(int index) const
{
    QIcon result;
    addTo(result, index);
    return result;
}

ToolBarImageLists CreateToolBarImageLists(const QImage& strip, ColorRef key)
{
    ToolBarImageLists lists;
    QImage alpha;
    QImage source = strip;
    // Only a strip with an alpha channel is keyed here. An opaque strip reaches the filters as it
    // is, and its key colour becomes transparent when splitStrip cuts it.
    if (strip.hasAlphaChannel()) {
        alpha = strip.convertToFormat(QImage::Format_ARGB32);
        source = keyedStrip(alpha, key);
    }
    lists.normal = splitStrip(source, alpha, key);
    // A failing chain leaves its images unfiltered.
    CToolBarBitmap disabled(source);
    // Each form starts from the keyed source, never from another form's output.
    disabled.MakeDisabledImage(kToolBarMaskColour);
    lists.disabled = splitStrip(disabled.image(), alpha, key);
    CToolBarBitmap hot(source);
    hot.MakeHotImage(kToolBarMaskColour);
    lists.hot = splitStrip(hot.image(), alpha, key);
    return lists;
}

std::vector<QIcon> CreateToolBarIcons(const QList<QImage>& strips, ColorRef key)
{
    std::vector<ToolBarImageLists> sizes;
    for (const QImage& strip : strips)
        sizes.push_back(CreateToolBarImageLists(strip, key));
    std::vector<QIcon> icons;
    if (sizes.empty())
        return icons;
    // The first strip decides how many icons there are. Each icon collects the pixmaps at its
    // index from every strip, so one QIcon holds all sizes, and a strip with fewer images simply
    // adds nothing.
    for (int index = 0; index < sizes.front().normal.size(); ++index) {
        QIcon icon;
        for (const ToolBarImageLists& lists : sizes)
            lists.addTo(icon, index);
        icons.push_back(icon);
    }
    return icons;
}

}  // namespace tamvero::controls
