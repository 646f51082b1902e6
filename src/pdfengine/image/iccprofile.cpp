/*
 * Judges an embedded ICC profile in two ways. The header alone decides whether the profile is
 * whole and whether it names the colour space that an image of so many components needs. Little
 * CMS, in a context of its own, decides whether the profile can be opened, linked to a grey or
 * sRGB target, and still keep a fixed set of test colours apart. Each verdict comes back as words
 * for a line, empty when there is nothing to say. useIccProfile attaches the profile to an image
 * description only when the Little CMS verdict is empty.
 */
#include "pdfengine/image/iccprofile.h"

#include "pdfengine/image/imagedescription.h"

#include <lcms2.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <map>
#include <memory>
#include <utility>

namespace pdfengine::image {

namespace {

std::uint32_t u32be(const std::uint8_t* p)
{
    // Reads a big-endian number, the byte order ICC uses throughout its header.
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// What a header's colour space signature names, in words.
std::string spaceName(const std::uint8_t* signature)
{
    if (std::memcmp(signature, "GRAY", 4) == 0)
        return "grey";
    if (std::memcmp(signature, "RGB ", 4) == 0)
        return "RGB";
    if (std::memcmp(signature, "CMYK", 4) == 0)
        return "CMYK";
    // Any other signature is quoted, with each unprintable byte shown as '?', so damaged bytes
    // still give a printable line.
    std::string text(reinterpret_cast<const char*>(signature), 4);
    for (char& c : text)
        c = (c >= 0x20 && c < 0x7F) ? c : '?';
    return "'" + text + "'";
}

const char* componentsName(int components)
{
    return components == 1 ? "grey" : components == 3 ? "RGB" : components == 4 ? "CMYK" : "other";
}

// Damage to the header itself: cut short, or a size or signature a profile
// cannot have. Empty when the header is whole.
std::string headerDamage(const std::vector<std::uint8_t>& profile)
{
    const std::string size = std::to_string(profile.size());
    // The checks run in this order, so a short buffer is called short before its declared size is
    // read. A 200-byte profile declaring 3144 bytes gives "it is cut short, 200 of its 3144
    // bytes".
    if (profile.size() < 128)
        return "it is cut short, " + size + " bytes, less than a profile's header";
    const std::uint32_t declared = u32be(profile.data());
    if (declared > profile.size())
        return "it is cut short, " + size + " of its " + std::to_string(declared) + " bytes";
    if (declared < profile.size())
        return "it is damaged, its header gives a size of " + std::to_string(declared) + " bytes for its " + size;
    // The declared size equals the data here, so only a profile of 128 to 131 bytes gets this far;
    // it lacks the tag count that follows the header.
    if (profile.size() < 132)
        return "it is cut short, it ends after its header";
    // Offset 36 holds the profile file signature; offset 16, read by the callers, holds the data
    // colour space.
    if (std::memcmp(profile.data() + 36, "acsp", 4) != 0)
        return "it is damaged, its header lacks the profile signature";
    return {};
}

// A Little CMS context of one judgement: the engine's errors are kept for
// the line, never printed, and its allocations end with it.
class ColourEngine {
public:
    // The context's user data is this object, which record uses to find where to keep the text.
    // Copying is deleted so that the pointer the context holds stays this object's.
    ColourEngine() : m_context(cmsCreateContext(nullptr, this))
    {
        // A null context gets no handler; iccProfileFault checks context() before using it.
        if (m_context)
            cmsSetLogErrorHandlerTHR(m_context, &ColourEngine::record);
    }
    ~ColourEngine()
    {
        if (m_context)
            cmsDeleteContext(m_context);
    }
    ColourEngine(const ColourEngine&) = delete;
    ColourEngine& operator=(const ColourEngine&) = delete;

    cmsContext context() const { return m_context; }
    // The engine's first report, in parentheses; empty when it made none.
    std::string report() const { return m_report.empty() ? std::string() : " (Little CMS: " + m_report + ")"; }

private:
    static void record(cmsContext context, cmsUInt32Number, const char* text)
    {
        auto* self = static_cast<ColourEngine*>(cmsGetContextUserData(context));
        // Only the first report is kept, and a null text is ignored.
        if (self && self->m_report.empty() && text)
            self->m_report = text;
    }

    cmsContext m_context;
    std::string m_report;
};

// Profiles and transforms are Little CMS handles, plain void pointers, so unique_ptr with these
// deleters closes each one on every return path of iccProfileFault.
struct ProfileCloser {
    void operator()(void* profile) const { cmsCloseProfile(profile); }
};
struct TransformDeleter {
    void operator()(void* transform) const { cmsDeleteTransform(transform); }
};
using Profile = std::unique_ptr<void, ProfileCloser>;
using Transform = std::unique_ptr<void, TransformDeleter>;

// The colours pushed through a profile, 8 bits a component, with their
// names for a line. Each family's set is distinct in any profile that maps
// colours: its primaries, their mixes, paper and black.
struct TestColour {
    const char* name;
    std::array<std::uint8_t, 4> value;
};
constexpr TestColour kGreyColours[] = {
    {"black", {0}}, {"dark grey", {64}}, {"mid grey", {128}}, {"light grey", {192}}, {"white", {255}},
};
constexpr TestColour kRgbColours[] = {
    {"black", {0, 0, 0}},       {"white", {255, 255, 255}}, {"red", {255, 0, 0}},      {"green", {0, 255, 0}},
    {"blue", {0, 0, 255}},      {"cyan", {0, 255, 255}},    {"magenta", {255, 0, 255}}, {"yellow", {255, 255, 0}},
    {"mid grey", {128, 128, 128}},
};
constexpr TestColour kCmykColours[] = {
    {"paper", {0, 0, 0, 0}},      {"cyan", {255, 0, 0, 0}},   {"magenta", {0, 255, 0, 0}}, {"yellow", {0, 0, 255, 0}},
    {"mid grey", {0, 0, 0, 128}}, {"black", {0, 0, 0, 255}}, {"blue", {255, 255, 0, 0}},  {"red", {0, 255, 255, 0}},
};

// "a, b and c".
std::string listed(const std::vector<const char*>& names)
{
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += std::string(i == 0 ? "" : i + 1 == names.size() ? " and " : ", ") + names[i];
    return text;
}

// Whether the transform keeps the test colours apart; the line's words when
// it does not, naming the largest set it maps to one colour.
std::string collapsedColours(void* transform, const TestColour* colours, std::size_t count, int outChannels)
{
    // Results are keyed by three output bytes. A grey result is copied into all three so that grey
    // and RGB outputs share one key type.
    std::map<std::array<std::uint8_t, 3>, std::vector<const char*>> byOutput;
    for (std::size_t i = 0; i < count; ++i) {
        std::array<std::uint8_t, 3> out {};
        // One pixel per call. The buffer has room for three bytes, and a grey transform writes
        // only the first.
        cmsDoTransform(transform, colours[i].value.data(), out.data(), 1);
        if (outChannels == 1)
            out[1] = out[2] = out[0];
        byOutput[out].push_back(colours[i].name);
    }
    // One group per colour means that no two test colours collided.
    if (byOutput.size() == count)
        return {};
    // On a tie, max_element keeps the first group, the one whose output sorts lowest. For example,
    // constant tone curves send all nine RGB colours to 0,0,0, which makes one group and gives "it
    // maps every colour to black".
    const auto largest = std::max_element(byOutput.begin(), byOutput.end(),
                                          [](const auto& a, const auto& b) { return a.second.size() < b.second.size(); });
    const std::array<std::uint8_t, 3>& out = largest->first;
    const std::string to = out == std::array<std::uint8_t, 3> {0, 0, 0}         ? "black"
                           : out == std::array<std::uint8_t, 3> {255, 255, 255} ? "white"
                                                                                : "one colour";
    if (byOutput.size() == 1)
        return "it maps every colour to " + to;
    return "it maps " + listed(largest->second) + " to " + to;
}

}  // namespace

std::string iccProfileMisfit(const std::vector<std::uint8_t>& profile, int components)
{
    if (std::string damage = headerDamage(profile); !damage.empty())
        return damage;
    static const char* const spaces[] = {"GRAY", "RGB ", "CMYK"};
    // Components other than 1, 3 or 4 have no device space, so every profile is a misfit for them,
    // named as a profile for "other" colours.
    const char* wanted = components == 1 ? spaces[0] : components == 3 ? spaces[1] : components == 4 ? spaces[2] : nullptr;
    if (wanted && std::memcmp(profile.data() + 16, wanted, 4) == 0)
        return {};
    return "it does not fit the image's colour space, a " + spaceName(profile.data() + 16) + " profile for " +
           componentsName(components) + " colours";
}

bool iccProfileFits(const std::vector<std::uint8_t>& profile, int components)
{
    return iccProfileMisfit(profile, components).empty();
}

std::string iccProfileRefusal(const std::string& misfit)
{
    return "embedded ICC profile refused: " + misfit;
}

std::string iccProfileFault(const std::vector<std::uint8_t>& profile)
{
    if (std::string damage = headerDamage(profile); !damage.empty())
        return damage;
    ColourEngine engine;
    if (!engine.context())
        return "it cannot be read (Little CMS has no memory for it)";
    // The profile is opened in this judgement's context, so any error it raises ends up in
    // engine.report().
    const Profile source(cmsOpenProfileFromMemTHR(engine.context(), profile.data(), cmsUInt32Number(profile.size())));
    if (!source)
        return "it cannot be read" + engine.report();
    const cmsProfileClassSignature kind = cmsGetDeviceClass(source.get());
    // These classes describe no colour space an image can be drawn in, so no transform is tried.
    if (kind == cmsSigLinkClass || kind == cmsSigAbstractClass || kind == cmsSigNamedColorClass)
        return "it is a device link, abstract or named colour profile, not a colour space";

    // Grey goes to grey, as readers draw a grey image; the rest to sRGB.
    const cmsColorSpaceSignature space = cmsGetColorSpace(source.get());
    const TestColour* colours = nullptr;
    std::size_t count = 0;
    cmsUInt32Number inFormat = 0;
    if (space == cmsSigGrayData)
        colours = kGreyColours, count = std::size(kGreyColours), inFormat = TYPE_GRAY_8;
    else if (space == cmsSigRgbData)
        colours = kRgbColours, count = std::size(kRgbColours), inFormat = TYPE_RGB_8;
    else if (space == cmsSigCmykData)
        colours = kCmykColours, count = std::size(kCmykColours), inFormat = TYPE_CMYK_8;
    else
        return "its colour space is neither grey, RGB nor CMYK";
    const bool grey = space == cmsSigGrayData;
    Profile target;
    if (grey) {
        // The grey target has gamma 2.2 on the D50 white point. If the curve cannot be built,
        // target stays empty and the "cannot be linked" line follows.
        cmsToneCurve* gamma = cmsBuildGamma(engine.context(), 2.2);
        if (gamma)
            target.reset(cmsCreateGrayProfileTHR(engine.context(), cmsD50_xyY(), gamma));
        cmsFreeToneCurve(gamma);
    } else {
        target.reset(cmsCreate_sRGBProfileTHR(engine.context()));
    }
    if (!target)
        return "it cannot be linked" + engine.report();
    // Relative colorimetric: the intent PDF gives an image that names none.
    // The few test colours are computed through the whole pipeline, not
    // through tables sampled from it.
    const Transform transform(cmsCreateTransformTHR(engine.context(), source.get(), inFormat, target.get(),
                                                    grey ? TYPE_GRAY_8 : TYPE_RGB_8, INTENT_RELATIVE_COLORIMETRIC,
                                                    cmsFLAGS_NOOPTIMIZE | cmsFLAGS_NOCACHE));
    if (!transform)
        return std::string("it cannot be linked to ") + (grey ? "grey" : "sRGB") + engine.report();
    // The last test: a profile that links still fails if it merges any of its family's test
    // colours.
    return collapsedColours(transform.get(), colours, count, grey ? 1 : 3);
}

std::string iccProfileLeftOutLine(const std::string& kind, const std::string& cause)
{
    return kind + " colour profile left out: " + cause;
}

std::string useIccProfile(ImageDescription& d, std::vector<std::uint8_t> profile, const std::string& kind)
{
    // Only iccProfileFault is consulted here; the fit of the profile's colour space to the image's
    // components is not checked.
    if (std::string fault = iccProfileFault(profile); !fault.empty())
        return iccProfileLeftOutLine(kind, fault);
    // The device family already set stays as the alternate space.
    d.colorSpace.kind = ColorSpace::Kind::IccBased;
    d.colorSpace.iccProfile = std::move(profile);
    return {};
}

}  // namespace pdfengine::image
