#include "pdfengine/image/iccprofile.h"

#include "pdfengine/image/imagedescription.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace pdfengine::image {

namespace {

std::uint32_t u32be(const std::uint8_t* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Whether four bytes are this signature (four characters).
bool is(const std::uint8_t* p, const char* signature)
{
    return std::memcmp(p, signature, 4) == 0;
}

// The tags of a profile, each where its data lies; the table is read once.
class IccTags {
public:
    // False when the table runs past the profile's end.
    bool read(const std::vector<std::uint8_t>& profile)
    {
        m_profile = &profile;
        const std::uint64_t size = profile.size();
        if (size < 132)
            return false;
        const std::uint64_t count = u32be(profile.data() + 128);
        if (count > (size - 132) / 12)
            return false;
        for (std::uint64_t i = 0; i < count; ++i) {
            const std::uint8_t* entry = profile.data() + 132 + i * 12;
            const std::uint64_t offset = u32be(entry + 4), length = u32be(entry + 8);
            if (offset > size || length > size - offset)
                return false;
        }
        m_count = count;
        return true;
    }

    // The data of the first tag of this signature whose type is `type` (any
    // type when null) and that holds at least `minimum` bytes.
    std::optional<const std::uint8_t*> find(const char* signature, const char* type, std::uint64_t minimum) const
    {
        for (std::uint64_t i = 0; i < m_count; ++i) {
            const std::uint8_t* entry = m_profile->data() + 132 + i * 12;
            if (!is(entry, signature))
                continue;
            const std::uint64_t offset = u32be(entry + 4), length = u32be(entry + 8);
            const std::uint8_t* data = m_profile->data() + offset;
            if (length >= std::max<std::uint64_t>(minimum, 4) && (!type || std::memcmp(data, type, 4) == 0))
                return data;
        }
        return std::nullopt;
    }
    bool has(const char* signature) const { return find(signature, nullptr, 8).has_value(); }

    // A tone curve: a table of points or a parametric curve.
    bool hasToneCurve(const char* signature) const
    {
        return find(signature, "curv", 12).has_value() || find(signature, "para", 16).has_value();
    }

private:
    const std::vector<std::uint8_t>* m_profile = nullptr;
    std::uint64_t m_count = 0;
};

// Whether the three colorants (s15Fixed16 X, Y, Z each) are linearly
// dependent, judged exactly on the stored numbers.
bool singular(const std::array<std::array<std::int64_t, 3>, 3>& m)
{
    using Wide = __int128;
    const Wide det = Wide(m[0][0]) * (Wide(m[1][1]) * m[2][2] - Wide(m[1][2]) * m[2][1]) -
                     Wide(m[0][1]) * (Wide(m[1][0]) * m[2][2] - Wide(m[1][2]) * m[2][0]) +
                     Wide(m[0][2]) * (Wide(m[1][0]) * m[2][1] - Wide(m[1][1]) * m[2][0]);
    return det == 0;
}

}  // namespace

std::string iccProfileFault(const std::vector<std::uint8_t>& profile)
{
    if (profile.size() < 132)
        return "it ends after its header";
    IccTags tags;
    if (!tags.read(profile))
        return "its tag table runs past its end";
    const std::uint8_t* header = profile.data();
    if (is(header + 12, "link") || is(header + 12, "abst") || is(header + 12, "nmcl"))
        return "it is a device link, abstract or named colour profile, not a colour space";
    if (!is(header + 20, "XYZ ") && !is(header + 20, "Lab "))
        return "its connection space is neither XYZ nor Lab";
    // A colour table of any rendering intent maps the colours (colour
    // engines fall back to the perceptual one).
    if (tags.has("A2B0") || tags.has("A2B1") || tags.has("A2B2"))
        return {};
    if (is(header + 16, "GRAY"))
        return tags.hasToneCurve("kTRC") ? std::string() : "it holds no grey tone curve";
    if (!is(header + 16, "RGB "))
        return "it holds no colour table";
    std::array<std::array<std::int64_t, 3>, 3> colorants {};
    int k = 0;
    for (const char* signature : {"rXYZ", "gXYZ", "bXYZ"}) {
        const auto data = tags.find(signature, "XYZ ", 20);
        if (!data)
            return "it holds neither a colour table nor the colorants of a matrix";
        for (int axis = 0; axis < 3; ++axis)
            colorants[std::size_t(axis)][std::size_t(k)] = std::int32_t(u32be(*data + 8 + 4 * axis));
        ++k;
    }
    if (!tags.hasToneCurve("rTRC") || !tags.hasToneCurve("gTRC") || !tags.hasToneCurve("bTRC"))
        return "it holds neither a colour table nor the tone curves of its matrix";
    if (singular(colorants))
        return "its red, green and blue colorants make a singular matrix";
    return {};
}

std::string iccProfileLeftOutLine(const std::string& kind, const std::string& fault)
{
    return kind + " colour profile left out: it cannot map colours (" + fault + ")";
}

std::string useIccProfile(ImageDescription& d, std::vector<std::uint8_t> profile, const std::string& kind)
{
    if (std::string fault = iccProfileFault(profile); !fault.empty())
        return iccProfileLeftOutLine(kind, fault);
    d.colorSpace.kind = ColorSpace::Kind::IccBased;
    d.colorSpace.iccProfile = std::move(profile);
    return {};
}

}  // namespace pdfengine::image
