// The image calls of the engine: loadImage turns a file into an image XObject
// of the output document, fitImage draws it through the shared fit engine.
//
// Image data is never held in the document: every image stream gets its bytes
// from a provider at write time, either from the source file (pass-through
// data, checked against the identity the file had when it was loaded) or from
// the document's spool file (decoded data, data of temporary sources). The
// provider owns the spool and the open multipage TIFF. The context holds it
// from the first image until the document is closed or discarded: pages are
// written and their streams freed as the document is built, so the streams
// alone would drop it after every page (and a multipage TIFF would be reopened
// and its directories read again from the first one for each page).
#include "pdfengine/context.h"
#include "pdfengine/output/contextimpl.h"
#include "pdfengine/output/document.h"
#include "pdfengine/image/imageerrors.h"
#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/image/tiffreadercache.h"
#include "pdfengine/pagecopy/pagegeometry.h"
#include "pdfengine/pagecopy/content/placedgroups.h"

#include <qpdf/Pipeline.hh>
#include <qpdf/QUtil.hh>

#include <cmath>
#include <map>

namespace pdfengine {

using image::ImageDescription;

// Per-document image state.
class ImageDocument {
public:
    std::optional<Error> readFailure;
    image::SpoolFile spool;
    image::TiffReaderCache tiffCache;
    // Profile bytes -> stream of the output document, shared by the images.
    std::map<std::string, QPDFObjectHandle> iccStreams;
};

std::optional<Error> imageDataFailure(const ImageDocument& images) { return images.readFailure; }

namespace {

// The stream data provider of one image stream.
class ImageStreamData : public QPDFObjectHandle::StreamDataProvider {
public:
    // `readOnce`: the document is written page by page, which reads each
    // image's data exactly once; what locates the data is then dropped as
    // soon as it is read. qpdf's own writer may read data twice
    // (linearization), so it is kept for the others.
    // Source bytes held in memory since the load are kept only for a
    // document written page by page, which frees them with the page; the
    // others read the file at the end, as every image's bytes held until
    // then would take the memory of the whole document.
    ImageStreamData(std::shared_ptr<ImageDocument> state, image::ImageData data, bool readOnce)
        : m_state(std::move(state)), m_data(std::move(data)), m_readOnce(readOnce)
    {
        if (!m_readOnce)
            m_data->held.reset();
    }

    void provideStreamData(QPDFObjGen const&, Pipeline* pipeline) override
    {
        if (!m_data)
            throw Error(errc::Internal, "image data requested twice");
        // Data read now, when the document is written: a source that changed
        // or went away since it was loaded fails the document with the reason.
        try {
            image::readImageData(*m_data, &m_state->spool, [pipeline](const unsigned char* bytes, std::size_t n) {
                pipeline->write(bytes, n);
            });
        } catch (const image::ImageDataError& e) {
            m_state->readFailure = Error(errc::ImageUnreadable, e.what());
            throw *m_state->readFailure;
        }
        pipeline->finish();
        if (m_readOnce)
            m_data.reset();
    }

private:
    std::shared_ptr<ImageDocument> m_state;
    std::optional<image::ImageData> m_data;
    bool m_readOnce;
};

// The image state of the current document; made on first use.
std::shared_ptr<ImageDocument> imageDocument(ContextImpl& ctx)
{
    if (!ctx.imageDocument)
        ctx.imageDocument = std::make_shared<ImageDocument>();
    return ctx.imageDocument;
}

QPDFObjectHandle filterName(image::Filter filter)
{
    switch (filter) {
    case image::Filter::Dct: return QPDFObjectHandle::newName("/DCTDecode");
    case image::Filter::Jpx: return QPDFObjectHandle::newName("/JPXDecode");
    case image::Filter::CcittFax: return QPDFObjectHandle::newName("/CCITTFaxDecode");
    case image::Filter::Flate: return QPDFObjectHandle::newName("/FlateDecode");
    case image::Filter::Lzw: return QPDFObjectHandle::newName("/LZWDecode");
    case image::Filter::RunLength: return QPDFObjectHandle::newName("/RunLengthDecode");
    case image::Filter::None: break;
    }
    return QPDFObjectHandle::newNull();
}

const char* deviceName(image::ColorFamily family)
{
    switch (family) {
    case image::ColorFamily::Gray: return "/DeviceGray";
    case image::ColorFamily::Rgb: return "/DeviceRGB";
    case image::ColorFamily::Cmyk: return "/DeviceCMYK";
    }
    return "/DeviceGray";
}

// The colour space of an image made in `q`; ICC profiles are streams of the
// output document, shared by the images that use them.
QPDFObjectHandle colourSpaceObject(ContextImpl& ctx, QPDF& q, ImageDocument& state, const image::ColorSpace& cs)
{
    using Kind = image::ColorSpace::Kind;
    if (cs.kind == Kind::Indexed) {
        const int base = image::componentCount(cs.family);
        const std::size_t entries = cs.palette.size() / std::size_t(base);
        auto array = QPDFObjectHandle::newArray();
        array.appendItem(QPDFObjectHandle::newName("/Indexed"));
        array.appendItem(QPDFObjectHandle::newName(deviceName(cs.family)));
        array.appendItem(QPDFObjectHandle::newInteger(static_cast<long long>(entries) - 1));
        array.appendItem(QPDFObjectHandle::newString(
            std::string(reinterpret_cast<const char*>(cs.palette.data()), entries * std::size_t(base))));
        return array;
    }
    if (cs.kind == Kind::IccBased) {
        std::string bytes(reinterpret_cast<const char*>(cs.iccProfile.data()), cs.iccProfile.size());
        auto found = state.iccStreams.find(bytes);
        QPDFObjectHandle stream;
        if (found != state.iccStreams.end()) {
            stream = found->second;
        } else {
            QPDF& out = ctx.output();
            stream = out.makeIndirectObject(QPDFObjectHandle::newStream(&out, bytes));
            stream.getDict().replaceKey("/N", QPDFObjectHandle::newInteger(image::componentCount(cs.family)));
            stream.getDict().replaceKey("/Alternate", QPDFObjectHandle::newName(deviceName(cs.family)));
            state.iccStreams.emplace(std::move(bytes), stream);
        }
        auto array = QPDFObjectHandle::newArray();
        array.appendItem(QPDFObjectHandle::newName("/ICCBased"));
        array.appendItem(ctx.referenceIn(q, stream, nullptr));
        return array;
    }
    return QPDFObjectHandle::newName(deviceName(cs.family));
}

QPDFObjectHandle imageXObject(ContextImpl& ctx, QPDF& q, const std::shared_ptr<ImageDocument>& state,
                              ImageDescription& d, bool isSoftMask)
{
    QPDFObjectHandle stream = q.makeIndirectObject(QPDFObjectHandle::newStream(&q));
    QPDFObjectHandle dict = stream.getDict();
    dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
    dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Image"));
    dict.replaceKey("/Width", QPDFObjectHandle::newInteger(d.width));
    dict.replaceKey("/Height", QPDFObjectHandle::newInteger(d.height));
    if (isSoftMask)
        dict.replaceKey("/ColorSpace", QPDFObjectHandle::newName("/DeviceGray"));
    else if (!d.colorSpaceInData)
        dict.replaceKey("/ColorSpace", colourSpaceObject(ctx, q, *state, d.colorSpace));
    if (d.bitsPerComponent > 0)
        dict.replaceKey("/BitsPerComponent", QPDFObjectHandle::newInteger(d.bitsPerComponent));
    if (!d.decode.empty()) {
        auto array = QPDFObjectHandle::newArray();
        for (double v : d.decode)
            array.appendItem(QPDFObjectHandle::newReal(v, 0, true));
        dict.replaceKey("/Decode", array);
    }
    if (!d.colorKeyMask.empty()) {
        auto array = QPDFObjectHandle::newArray();
        for (int v : d.colorKeyMask)
            array.appendItem(QPDFObjectHandle::newInteger(v));
        dict.replaceKey("/Mask", array);
    }
    if (d.smaskInData)
        dict.replaceKey("/SMaskInData", QPDFObjectHandle::newInteger(d.smaskInData));
    if (d.softMask)
        dict.replaceKey("/SMask", imageXObject(ctx, q, state, *d.softMask, true));

    QPDFObjectHandle parms = QPDFObjectHandle::newNull();
    if (!d.decodeParms.empty()) {
        parms = QPDFObjectHandle::newDictionary();
        for (const auto& [key, value] : d.decodeParms)
            parms.replaceKey("/" + key, key == "BlackIs1" ? QPDFObjectHandle::newBool(value != 0)
                                                           : QPDFObjectHandle::newInteger(value));
    }
    stream.replaceStreamData(std::make_shared<ImageStreamData>(state, std::move(d.data), ctx.doc->writer != nullptr),
                             filterName(d.filter), parms);
    // Encoded data is written exactly as provided: the writer neither tries to
    // decode it (which would read it twice) nor re-encodes it. Only raw data is
    // left to the writer's compression.
    if (d.filter != image::Filter::None)
        stream.setFilterOnWrite(false);
    return stream;
}

// Maps the image's unit square onto the unit square as the stored
// orientation asks (TIFF/Exif orientation 2..8), so that the picture stands
// upright when the unit square is drawn.
std::string orientationMatrix(int orientation)
{
    switch (orientation) {
    case 2: return "-1 0 0 1 1 0";
    case 3: return "-1 0 0 -1 1 1";
    case 4: return "1 0 0 -1 0 1";
    case 5: return "0 -1 -1 0 1 1";
    case 6: return "0 -1 1 0 0 1";
    case 7: return "0 1 1 0 0 0";
    case 8: return "0 1 -1 0 1 0";
    default: return "1 0 0 1 0 0";
    }
}

// The resolution used for the natural size: the image's own when it is a
// plausible one, else 72.
double usableDpi(double own, double other)
{
    auto plausible = [](double v) { return v >= 10.0 && v <= 50000.0; };
    if (plausible(own))
        return own;
    if (plausible(other))
        return other;
    return 72.0;
}

constexpr OptionSpec LoadSchema[] = {
    {"page", OptionType::Number},
    {"honoriccprofile", OptionType::Boolean},
    // The file is a temporary copy that may be deleted before the document is
    // written: keep all of its image data in the document's spool.
    {"temporaryfile", OptionType::Boolean},
};

}  // namespace

int Context::loadImage(std::string_view type, const std::string& filename, std::string_view options)
{
    ContextImpl& ctx = impl();
    ctx.lastImageWarning.clear();
    const StopScope stopScope(ctx.stopCheck);
    try {
        ctx.requireDocument("loadImage");
        const auto parsedType = image::parseImageType(type);
        if (!parsedType)
            throw Error(errc::UnknownImageType, "Unknown image type");
        const OptionList list = OptionList::parse(options, LoadSchema);
        image::LoadOptions load;
        if (auto page = list.number("page")) {
            if (!(*page >= 1 && *page <= 65536) || std::floor(*page) != *page)
                throw Error(errc::BadOptionValue, "Option 'page' is out of range");
            load.page = static_cast<int>(*page);
        }
        load.honorIccProfile = list.boolean("honoriccprofile", true);
        load.copySourceData = list.boolean("temporaryfile", false);
        load.pdfVersion = 10 + ctx.compatibility;

        std::shared_ptr<ImageDocument> state = imageDocument(ctx);
        image::LoadEnvironment environment {state->spool, state->tiffCache, image::ImageLimits{}, ctx.imageChecks.get()};
        image::LoadResult result = image::loadImageFile(*parsedType, filename, load, environment);
        if (!result.image)
            throw Error(errc::ImageUnreadable, "Cannot load image '" + filename + "': " + result.error);
        ImageDescription& d = *result.image;
        if (d.minimumPdfVersion > 10 + ctx.compatibility)
            ctx.requireVersion(d.minimumPdfVersion - 10,
                               d.filter == image::Filter::Jpx ? "A JPEG 2000 image" : "This image");

        // Written page by page, an image's objects live in a QPDF of their
        // own, which goes with the image once it is closed and written;
        // otherwise they are objects of the output document.
        Placeable p;
        if (ctx.doc->writer) {
            p.objects = std::make_shared<QPDF>();
            p.objects->setSuppressWarnings(true);
            ctx.doc->writer->documentSide(p.objects);
        }
        QPDF& q = p.objects ? *p.objects : ctx.output();
        const std::uint32_t pixelWidth = d.width, pixelHeight = d.height;
        const double dpiX = usableDpi(d.dpiX, d.dpiY), dpiY = usableDpi(d.dpiY, d.dpiX);
        const int orientation = d.orientation;
        QPDFObjectHandle xobject = imageXObject(ctx, q, state, d, false);

        p.unitSquare = true;
        const bool turned = orientation >= 5 && orientation <= 8;
        p.width = (turned ? pixelHeight * 72.0 / dpiY : pixelWidth * 72.0 / dpiX);
        p.height = (turned ? pixelWidth * 72.0 / dpiX : pixelHeight * 72.0 / dpiY);
        p.pixelWidth = turned ? pixelHeight : pixelWidth;
        p.pixelHeight = turned ? pixelWidth : pixelHeight;
        if (orientation != 1) {
            // A unit-square form that turns the stored rows upright.
            auto form = q.makeIndirectObject(
                QPDFObjectHandle::newStream(&q, orientationMatrix(orientation) + " cm /Im0 Do\n"));
            auto dict = form.getDict();
            dict.replaceKey("/Type", QPDFObjectHandle::newName("/XObject"));
            dict.replaceKey("/Subtype", QPDFObjectHandle::newName("/Form"));
            dict.replaceKey("/BBox", QPDFObjectHandle::parse("[0 0 1 1]"));
            auto xobjects = QPDFObjectHandle::newDictionary();
            xobjects.replaceKey("/Im0", xobject);
            auto resources = QPDFObjectHandle::newDictionary();
            resources.replaceKey("/XObject", xobjects);
            dict.replaceKey("/Resources", resources);
            xobject = form;
        }
        p.xobject = xobject;
        const int handle = ctx.images.add(std::move(p));
        ctx.lastImageWarning = std::move(result.warning);
        return handle;
    } catch (const Error& e) {
        return ctx.failSoft(e, ctx.imageWarning);
    } catch (const image::ImageDataError& e) {
        return ctx.failSoft(Error(errc::ImageUnreadable, e.what()), ctx.imageWarning);
    } catch (const std::bad_alloc&) {
        return ctx.failSoft(Error(errc::ImageUnreadable, "Not enough memory to load image '" + filename + "'"),
                            ctx.imageWarning);
    } catch (const Stopped&) {
        // What the image spooled stays unnamed in the spool.
        return ctx.failSoft(ctx.stoppedError(false), ctx.imageWarning);
    }
}

void Context::setImageChecks(std::shared_ptr<image::CodedDataChecks> checks)
{
    impl().imageChecks = std::move(checks);
}

void Context::closeImage(int image)
{
    impl().images.remove(image, "image");
}

void Context::fitImage(int image, double x, double y, std::string_view options)
{
    ContextImpl& ctx = impl();
    ctx.refuseStoppedDocument();
    const Placeable& p = ctx.images.get(image, "image");
    const std::size_t drawingStart = ctx.page ? ctx.page->content.size() : 0;
    const FitPlacement placed = fitObject(ctx, p, x, y, options);
    // An opaque image may lie beside the source pages placed on the page
    // while they leave their transparency group to it (placedgroups.h).
    placedPageGroups(ctx.currentPage("fitImage"))
        .imageDrawn(ctx, p.xobject, drawingStart, clippedToFit(placed, transformRect(placed.matrix, Rect{0, 0, 1, 1})));
}

}  // namespace pdfengine
