#include "pdfengine/image/jpegdecoder.h"

#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace pdfengine::image {

namespace {

// Progressive files repeat scans; more than this many is a file made to
// spend the decoder's time, not a picture.
constexpr int MaxScans = 1000;
constexpr std::size_t ReadChunk = 64 * 1024;

// Everything libjpeg may leave by longjmp lives here, so that no destructor
// is skipped: the decoding routine itself holds no object of its own.
struct JpegSession {
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr errors {};
    jpeg_source_mgr source {};
    jpeg_progress_mgr progress {};
    std::jmp_buf jump {};
    const SourceFile* file = nullptr;
    std::uint64_t position = 0;
    std::vector<JOCTET> buffer = std::vector<JOCTET>(ReadChunk);
    std::vector<JSAMPLE> row;
    std::unique_ptr<DecodedRowSpool> out;
    bool created = false;
    bool tooManyScans = false;
    int failureCode = 0;
    char failure[JMSG_LENGTH_MAX] = {};
    char warning[JMSG_LENGTH_MAX] = {};
};

JpegSession& sessionOf(j_common_ptr cinfo)
{
    return *static_cast<JpegSession*>(cinfo->client_data);
}

const JOCTET fakeEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// At the end of the file libjpeg is handed an end-of-image marker and told
// that the data ended early, as its own file source does.
boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    JpegSession& s = sessionOf(reinterpret_cast<j_common_ptr>(cinfo));
    const std::size_t n = s.file->readSome(s.position, s.buffer.data(), s.buffer.size());
    if (n == 0) {
        WARNMS(cinfo, JWRN_JPEG_EOF);
        s.source.next_input_byte = fakeEndOfImage;
        s.source.bytes_in_buffer = sizeof fakeEndOfImage;
        return TRUE;
    }
    s.position += n;
    s.source.next_input_byte = s.buffer.data();
    s.source.bytes_in_buffer = n;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    JpegSession& s = sessionOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (count <= 0)
        return;
    const auto wanted = static_cast<std::uint64_t>(count);
    if (wanted <= s.source.bytes_in_buffer) {
        s.source.next_input_byte += wanted;
        s.source.bytes_in_buffer -= static_cast<std::size_t>(wanted);
        return;
    }
    // Past the buffer: the next fill reads from there (or finds the end).
    s.position += wanted - s.source.bytes_in_buffer;
    s.source.bytes_in_buffer = 0;
}

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    JpegSession& s = sessionOf(cinfo);
    s.failureCode = cinfo->err->msg_code;
    (*cinfo->err->format_message)(cinfo, s.failure);
    std::longjmp(s.jump, 1);
}

// Only the warnings of data that ends early are kept (the first one); the
// others (stray bytes between markers, say) change nothing of the picture.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    ++cinfo->err->num_warnings;
    JpegSession& s = sessionOf(cinfo);
    const int code = cinfo->err->msg_code;
    if ((code == JWRN_JPEG_EOF || code == JWRN_HIT_MARKER) && s.warning[0] == '\0')
        (*cinfo->err->format_message)(cinfo, s.warning);
}

void progressMonitor(j_common_ptr cinfo)
{
    JpegSession& s = sessionOf(cinfo);
    if (s.cinfo.input_scan_number > MaxScans) {
        s.tooManyScans = true;
        std::longjmp(s.jump, 1);
    }
}

J_COLOR_SPACE outputSpace(int components)
{
    return components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
}

// The libjpeg calls; false on a libjpeg error. Holds no object of its own
// (see JpegSession).
bool runDecode(JpegSession& s, const ImageLimits& limits, ImageDescription& d, SpoolFile& spool)
{
    if (setjmp(s.jump))
        return false;
    jpeg_create_decompress(&s.cinfo);
    s.created = true;
    // libjpeg keeps the coefficients of multi-scan files in memory and has
    // no backing store: past this, it refuses the file.
    s.cinfo.mem->max_memory_to_use = static_cast<long>(std::min<std::uint64_t>(limits.maxDecodedBytes, 1ull << 40));
    s.source.init_source = initSource;
    s.source.fill_input_buffer = fillInputBuffer;
    s.source.skip_input_data = skipInputData;
    s.source.resync_to_restart = jpeg_resync_to_restart;
    s.source.term_source = termSource;
    s.cinfo.src = &s.source;
    s.progress.progress_monitor = progressMonitor;
    s.cinfo.progress = &s.progress;
    jpeg_read_header(&s.cinfo, TRUE);
    const int components = componentCount(d.colorSpace.family);
    if (s.cinfo.image_width != d.width || s.cinfo.image_height != d.height || s.cinfo.num_components != components)
        ERREXIT(&s.cinfo, JERR_BAD_LENGTH);
    s.cinfo.out_color_space = outputSpace(components);
    jpeg_start_decompress(&s.cinfo);
    if (s.cinfo.output_components != components || s.cinfo.output_width != d.width)
        ERREXIT(&s.cinfo, JERR_BAD_LENGTH);
    s.row.resize(std::size_t(d.width) * std::size_t(components));
    s.out = std::make_unique<DecodedRowSpool>(spool, d, false);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        JSAMPROW rows[1] = {s.row.data()};
        if (jpeg_read_scanlines(&s.cinfo, rows, 1) != 1)
            ERREXIT(&s.cinfo, JERR_INPUT_EMPTY);
        s.out->writeRow(s.row.data(), s.row.size(), nullptr, 0);
    }
    // Every row is out: what may follow the last scan changes nothing.
    return true;
}

}  // namespace

JpegDecodeResult decodeJpegSamples(const SourceFile& file, SpoolFile& spool, const ImageLimits& limits,
                                   ImageDescription& d)
{
    JpegDecodeResult result;
    auto session = std::make_unique<JpegSession>();
    JpegSession& s = *session;
    s.file = &file;
    s.cinfo.client_data = &s;
    s.cinfo.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = errorExit;
    s.errors.emit_message = emitMessage;
    d.filter = Filter::Flate;
    d.bitsPerComponent = 8;
    d.data = ImageData {};
    bool ok = false;
    try {
        ok = runDecode(s, limits, d, spool);
        if (ok)
            s.out->finish(8);
    } catch (...) {
        if (s.created)
            jpeg_destroy_decompress(&s.cinfo);
        throw;
    }
    if (s.created)
        jpeg_destroy_decompress(&s.cinfo);
    if (!ok) {
        if (s.tooManyScans)
            result.error = "JPEG file with too many scans";
        else if (s.failureCode == JERR_NO_BACKING_STORE || s.failureCode == JERR_OUT_OF_MEMORY)
            result.error = "JPEG image too large to decode";
        else
            result.error = std::string("damaged JPEG data: ") + s.failure;
        return result;
    }
    result.ok = true;
    result.warning = s.warning;
    return result;
}

}  // namespace pdfengine::image
