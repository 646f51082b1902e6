#include "pdfengine/image/jpegdecoder.h"

#include "pdfengine/image/imageloader.h"
#include "pdfengine/image/jpegscanread.h"
#include "pdfengine/image/sourcefile.h"
#include "pdfengine/image/spoolfile.h"
#include "pdfengine/stop.h"

#include <algorithm>
#include <array>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include <jpeglib.h>
#include <jerror.h>

namespace pdfengine::image {

namespace {

constexpr std::size_t ReadChunk = 64 * 1024;
// Each scan costs its set-up besides its blocks (tables built, markers
// read): counted as this many blocks, so that a small picture cannot be
// given scans without end either.
constexpr std::uint64_t ScanSetUpBlocks = 256;
// The budget of a small picture: well under a second of reading.
constexpr std::uint64_t MinimumBlockReads = 1u << 18;

// Everything libjpeg may leave by longjmp lives here, so that no destructor
// is skipped: the routines that call libjpeg hold no object of their own.
struct JpegSession {
    jpeg_decompress_struct cinfo {};
    jpeg_error_mgr errors {};
    jpeg_source_mgr source {};
    std::jmp_buf jump {};
    const SourceFile* file = nullptr;
    const ImageData* stream = nullptr;
    std::size_t segment = 0;             // the run of the stream read next
    std::uint64_t segmentOffset = 0;     // how far into it
    std::vector<JOCTET> buffer = std::vector<JOCTET>(ReadChunk);
    std::vector<JSAMPLE> rows;
    std::unique_ptr<DecodedRowSpool> out;
    bool created = false;
    bool multiScan = false;
    bool stopAtWarning = false;          // a check: the first warning decides
    bool overBudget = false;             // a scan was left unread for the budget
    bool drawn = false;                  // a decode: every row is out
    bool readQuickly = false;            // a check: the scan reader found the scan clean
    std::uint64_t pictureBlocks = 0;
    std::uint64_t blockReads = 0;        // charged to the scans begun
    std::uint64_t blockReadBudget = 0;
    int completedScans = 0;              // in buffered-image mode
    int failureCode = 0;
    int warningCode = 0;
    char failure[JMSG_LENGTH_MAX] = {};
    char warning[JMSG_LENGTH_MAX] = {};  // the first one

    JpegSession(const SourceFile& f, const ImageData& s) : file(&f), stream(&s) {}
    ~JpegSession()
    {
        if (created)
            jpeg_destroy_decompress(&cinfo);
    }
    JpegSession(const JpegSession&) = delete;
    JpegSession& operator=(const JpegSession&) = delete;
    bool failed() const { return failure[0] != '\0'; }
    // libjpeg's first complaint: the error it stopped at comes after any
    // warning it gave on the way there.
    std::string damage() const { return warning[0] ? warning : failure; }
};

JpegSession& sessionOf(j_common_ptr cinfo)
{
    return *static_cast<JpegSession*>(cinfo->client_data);
}

const JOCTET fakeEndOfImage[2] = {0xFF, JPEG_EOI};

void initSource(j_decompress_ptr) {}
void termSource(j_decompress_ptr) {}

// At the end of the stream libjpeg is handed an end-of-image marker and told
// that the data ended early, as its own file source does.
boolean fillInputBuffer(j_decompress_ptr cinfo)
{
    JpegSession& s = sessionOf(reinterpret_cast<j_common_ptr>(cinfo));
    const std::vector<DataSegment>& segments = s.stream->segments;
    while (s.segment < segments.size()) {
        const DataSegment& run = segments[s.segment];
        if (run.origin != DataSegment::Origin::SourceFile || s.segmentOffset >= run.length) {
            ++s.segment;
            s.segmentOffset = 0;
            continue;
        }
        const std::size_t wanted = static_cast<std::size_t>(std::min<std::uint64_t>(run.length - s.segmentOffset, s.buffer.size()));
        const std::size_t n = s.file->readSome(run.offset + s.segmentOffset, s.buffer.data(), wanted);
        if (n == 0)
            break;  // the file is shorter than it was: the stream ends here
        s.segmentOffset += n;
        s.source.next_input_byte = s.buffer.data();
        s.source.bytes_in_buffer = n;
        return TRUE;
    }
    s.segment = segments.size();
    WARNMS(cinfo, JWRN_JPEG_EOF);
    s.source.next_input_byte = fakeEndOfImage;
    s.source.bytes_in_buffer = sizeof fakeEndOfImage;
    return TRUE;
}

void skipInputData(j_decompress_ptr cinfo, long count)
{
    JpegSession& s = sessionOf(reinterpret_cast<j_common_ptr>(cinfo));
    if (count <= 0)
        return;
    auto wanted = static_cast<std::uint64_t>(count);
    if (wanted <= s.source.bytes_in_buffer) {
        s.source.next_input_byte += wanted;
        s.source.bytes_in_buffer -= static_cast<std::size_t>(wanted);
        return;
    }
    // Past the buffer: the next fill reads from there (or finds the end).
    wanted -= s.source.bytes_in_buffer;
    s.source.bytes_in_buffer = 0;
    const std::vector<DataSegment>& segments = s.stream->segments;
    while (wanted > 0 && s.segment < segments.size()) {
        const std::uint64_t left = segments[s.segment].length - std::min(s.segmentOffset, segments[s.segment].length);
        if (wanted < left) {
            s.segmentOffset += wanted;
            return;
        }
        wanted -= left;
        ++s.segment;
        s.segmentOffset = 0;
    }
}

[[noreturn]] void errorExit(j_common_ptr cinfo)
{
    JpegSession& s = sessionOf(cinfo);
    s.failureCode = cinfo->err->msg_code;
    (*cinfo->err->format_message)(cinfo, s.failure);
    std::longjmp(s.jump, 1);
}

// Warnings are counted and the first one kept (a check stops at it); trace
// messages are dropped.
void emitMessage(j_common_ptr cinfo, int level)
{
    if (level >= 0)
        return;
    ++cinfo->err->num_warnings;
    JpegSession& s = sessionOf(cinfo);
    if (s.warning[0] == '\0') {
        s.warningCode = cinfo->err->msg_code;
        (*cinfo->err->format_message)(cinfo, s.warning);
    }
    if (s.stopAtWarning)
        std::longjmp(s.jump, 1);
}

std::uint64_t blocksOf(const jpeg_component_info& component)
{
    return std::uint64_t(component.width_in_blocks) * std::uint64_t(component.height_in_blocks);
}

// Charges the scan whose header libjpeg has just read to the budget; false
// (and nothing charged) where it would go past it.
bool chargeScan(JpegSession& s)
{
    std::uint64_t blocks = ScanSetUpBlocks;
    for (int i = 0; i < s.cinfo.comps_in_scan; ++i)
        blocks += blocksOf(*s.cinfo.cur_comp_info[i]);
    if (s.blockReads + blocks > s.blockReadBudget)
        return false;
    s.blockReads += blocks;
    return true;
}

// Creates the decompressor with the session's source and error handlers,
// reads the header and sets the work budget, charged with the first scan.
// Only called under the session's setjmp.
void startSession(JpegSession& s, const ImageLimits& limits)
{
    s.cinfo.client_data = &s;
    s.cinfo.err = jpeg_std_error(&s.errors);
    s.errors.error_exit = errorExit;
    s.errors.emit_message = emitMessage;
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
    jpeg_read_header(&s.cinfo, TRUE);
    s.multiScan = jpeg_has_multiple_scans(&s.cinfo) != 0;
    for (int i = 0; i < s.cinfo.num_components; ++i)
        s.pictureBlocks += blocksOf(s.cinfo.comp_info[i]);
    s.blockReadBudget = std::max(MinimumBlockReads, s.pictureBlocks * JpegBlockReadsPerBlock);
    chargeScan(s);
}

// Reads the scans of a multi-scan stream into libjpeg's coefficients (in
// buffered-image mode, decompression started), up to the end of the image,
// to the end of scan `stopAfterScans` (when above 0) or to the first scan
// past the budget, which is left unread.
void consumeScans(JpegSession& s, int stopAfterScans)
{
    for (;;) {
        // A row of blocks a call: the scans of a large progressive picture
        // take seconds, and a stop is asked between rows as when they are
        // decoded (readAllRows).
        pollStop();
        const int read = jpeg_consume_input(&s.cinfo);
        if (read == JPEG_REACHED_EOI)
            return;
        if (read == JPEG_SUSPENDED)
            ERREXIT(&s.cinfo, JERR_INPUT_EMPTY);
        if (read == JPEG_REACHED_SOS && !chargeScan(s)) {
            s.overBudget = true;
            return;
        }
        if (read == JPEG_SCAN_COMPLETED && ++s.completedScans == stopAfterScans)
            return;
    }
}

// Reads every row the decompressor gives into the session's row buffer,
// handing each to `row` (null: dropped).
void readAllRows(JpegSession& s, bool keep)
{
    const std::size_t stride = std::size_t(s.cinfo.output_width) * std::size_t(s.cinfo.output_components);
    const int band = std::max(1, s.cinfo.rec_outbuf_height);
    s.rows.resize(stride * std::size_t(band));
    JSAMPROW rows[16];
    for (int i = 0; i < band && i < 16; ++i)
        rows[i] = s.rows.data() + stride * std::size_t(i);
    while (s.cinfo.output_scanline < s.cinfo.output_height) {
        pollStop();
        const JDIMENSION got = jpeg_read_scanlines(&s.cinfo, rows, JDIMENSION(std::min(band, 16)));
        if (got == 0)
            ERREXIT(&s.cinfo, JERR_INPUT_EMPTY);
        for (JDIMENSION i = 0; keep && i < got; ++i)
            s.out->writeRow(rows[i], stride, nullptr, 0);
    }
}

// The entropy-coded data of the session's single scan from where libjpeg
// stands, up to the end of the stream, where the file's bytes are in memory
// and the scan is the stream's last run; null otherwise.
const std::uint8_t* scanData(const JpegSession& s, std::size_t& size)
{
    const std::vector<DataSegment>& segments = s.stream->segments;
    const SourceBytes* bytes = s.file->bytes().get();
    if (!bytes || segments.empty() || s.segment != segments.size() - 1 ||
        segments.back().origin != DataSegment::Origin::SourceFile)
        return nullptr;
    const DataSegment& run = segments.back();
    std::uint64_t at = run.offset + s.segmentOffset;  // where the next fill reads
    if (s.source.bytes_in_buffer > 0) {
        const JOCTET* start = s.buffer.data();
        if (s.source.next_input_byte < start || s.source.next_input_byte + s.source.bytes_in_buffer > start + s.buffer.size())
            return nullptr;  // libjpeg reads the end-of-image marker made up at the end
        at -= s.source.bytes_in_buffer;
    }
    const std::uint64_t end = run.offset + run.length;
    if (end > bytes->size() || at < run.offset || at > end)
        return nullptr;
    size = static_cast<std::size_t>(end - at);
    return bytes->data() + at;
}

HuffmanTableSpec tableSpec(const JHUFF_TBL& table)
{
    HuffmanTableSpec spec;
    std::size_t symbols = 0;
    for (std::size_t length = 1; length <= 16; ++length) {
        spec.counts[length] = table.bits[length];
        symbols += table.bits[length];
    }
    spec.symbols.assign(table.huffval, table.huffval + std::min<std::size_t>(symbols, 256));
    return spec;
}

// The check of a single sequential Huffman scan by the scan reader, once
// libjpeg has read the markers and set up the scan (its tables checked, its
// MCUs laid out) and before it reads any of the scan's data: true where the
// reader finds it clean. Otherwise libjpeg reads the scan, from where it
// stands, and tells what it meets.
bool quickReadIsClean(const JpegSession& s)
{
    const jpeg_decompress_struct& c = s.cinfo;
    if (c.progressive_mode || c.arith_code || c.data_precision != 8 || c.comps_in_scan != c.num_components ||
        c.unread_marker != 0 || c.blocks_in_MCU > D_MAX_BLOCKS_IN_MCU)
        return false;
    std::size_t size = 0;
    const std::uint8_t* data = scanData(s, size);
    if (!data)
        return false;
    std::array<HuffmanTableSpec, 4> dcSpecs, acSpecs;
    std::array<const HuffmanTableSpec*, 4> dc {}, ac {};
    HuffmanScanLayout layout;
    for (int b = 0; b < c.blocks_in_MCU; ++b) {
        const jpeg_component_info* component = c.cur_comp_info[c.MCU_membership[b]];
        const auto dcTable = std::size_t(component->dc_tbl_no), acTable = std::size_t(component->ac_tbl_no);
        if (dcTable >= 4 || acTable >= 4 || !c.dc_huff_tbl_ptrs[dcTable] || !c.ac_huff_tbl_ptrs[acTable])
            return false;
        if (!dc[dcTable]) {
            dcSpecs[dcTable] = tableSpec(*c.dc_huff_tbl_ptrs[dcTable]);
            dc[dcTable] = &dcSpecs[dcTable];
        }
        if (!ac[acTable]) {
            acSpecs[acTable] = tableSpec(*c.ac_huff_tbl_ptrs[acTable]);
            ac[acTable] = &acSpecs[acTable];
        }
        layout.mcuBlocks.push_back({int(dcTable), int(acTable)});
    }
    layout.mcus = std::uint64_t(c.MCUs_per_row) * std::uint64_t(c.MCU_rows_in_scan);
    layout.restartInterval = c.restart_interval;
    return HuffmanScanReader(dc, ac).read(data, size, layout) == ScanReading::Clean;
}

// The first scan header of a progressive stream whose bands libjpeg finds
// inconsistent with the scans before it (jdphuff.c: each scan's successive
// approximation must take up the bits the scans before it left), walked in
// the stream's bytes in memory before libjpeg reads any scan or holds the
// picture's coefficients: the component and coefficient of libjpeg's
// warning, which its check would stop at. Null where there is none, where
// the walk meets anything but scans and tables on the way, or where the
// scans before it go past the work budget: libjpeg then reads the scans.
// (Kept out of the check's frame, which libjpeg's longjmp returns to.)
[[gnu::noinline]] std::optional<std::pair<int, int>> inconsistentProgression(const JpegSession& s)
{
    const jpeg_decompress_struct& c = s.cinfo;
    const std::vector<DataSegment>& segments = s.stream->segments;
    const SourceBytes* bytes = s.file->bytes().get();
    if (!c.progressive_mode || !bytes || segments.empty() || segments.back().origin != DataSegment::Origin::SourceFile ||
        segments.back().offset + segments.back().length > bytes->size())
        return std::nullopt;
    // The stream's last run holds its scans, and the header before them
    // where it has no stray bytes left out.
    const std::uint8_t* p = bytes->data() + segments.back().offset;
    const std::uint8_t* const end = p + segments.back().length;
    bool scanned = false;
    std::vector<std::array<int, 64>> bits(std::size_t(c.num_components));
    for (auto& component : bits)
        component.fill(-1);
    std::uint64_t charged = 0;
    const auto length = [&] { return end - p >= 2 ? (std::size_t(p[0]) << 8) | p[1] : 0; };
    for (;;) {
        if (end - p < 2 || p[0] != 0xFF)
            return std::nullopt;
        while (p < end && *p == 0xFF)
            ++p;
        if (p == end)
            return std::nullopt;
        const std::uint8_t marker = *p++;
        if (marker == 0xD8 && !scanned)
            continue;
        const std::size_t size = length();
        if (size < 2 || size > std::size_t(end - p))
            return std::nullopt;
        const bool frame = marker == 0xC2 && !scanned;
        if (frame || marker == 0xC4 || marker == 0xDB || marker == 0xDD || marker == 0xFE ||
            (marker >= 0xE0 && marker <= 0xEF)) {
            p += size;
            continue;
        }
        if (marker != 0xDA)
            return std::nullopt;  // the end, or a marker libjpeg may refuse
        const int count = size >= 3 ? p[2] : 0;
        if (count < 1 || count > MAX_COMPS_IN_SCAN || size != std::size_t(6 + 2 * count))
            return std::nullopt;
        std::array<int, MAX_COMPS_IN_SCAN> indices {};
        std::uint64_t blocks = ScanSetUpBlocks;
        for (int i = 0; i < count; ++i) {
            const int id = p[3 + 2 * i];
            indices[std::size_t(i)] = -1;
            for (int k = 0; k < c.num_components; ++k)
                if (c.comp_info[k].component_id == id)
                    indices[std::size_t(i)] = k;
            for (int j = 0; j < i; ++j)
                if (indices[std::size_t(j)] == indices[std::size_t(i)])
                    return std::nullopt;
            if (indices[std::size_t(i)] < 0)
                return std::nullopt;
            blocks += blocksOf(c.comp_info[indices[std::size_t(i)]]);
        }
        const int ss = p[3 + 2 * count], se = p[4 + 2 * count], ah = p[5 + 2 * count] >> 4, al = p[5 + 2 * count] & 15;
        const bool dc = ss == 0;
        if ((dc ? se != 0 : ss > se || se > 63 || count != 1) || (ah != 0 && al != ah - 1) || al > 13)
            return std::nullopt;  // libjpeg's error, not a warning
        for (int i = 0; i < count; ++i) {
            std::array<int, 64>& known = bits[std::size_t(indices[std::size_t(i)])];
            if (!dc && known[0] < 0)
                return std::make_pair(indices[std::size_t(i)], 0);
            for (int k = ss; k <= se; ++k) {
                if (ah != std::max(known[std::size_t(k)], 0))
                    return std::make_pair(indices[std::size_t(i)], k);
                known[std::size_t(k)] = al;
            }
        }
        charged += blocks;
        if (charged > s.blockReadBudget)
            return std::nullopt;
        scanned = true;
        // Past the scan's data to the next marker.
        p += size;
        while (end - p >= 2 && !(p[0] == 0xFF && p[1] != 0 && (p[1] & 0xF8) != 0xD0))
            ++p;
    }
}

// The check's libjpeg calls; false where libjpeg stopped at an error or at
// a warning, or the scans went past the budget.
bool runCheck(JpegSession& s, const ImageLimits& limits)
{
    s.stopAtWarning = true;
    if (setjmp(s.jump))
        return false;
    startSession(s, limits);
    // At an eighth of the size each block's samples are its DC value alone,
    // and grey output leaves the colour components undrawn; the entropy
    // decoder still reads every coded value of every component.
    s.cinfo.scale_num = 1;
    s.cinfo.scale_denom = 8;
    if (s.cinfo.jpeg_color_space == JCS_YCbCr || s.cinfo.jpeg_color_space == JCS_GRAYSCALE)
        s.cinfo.out_color_space = JCS_GRAYSCALE;
    s.cinfo.do_fancy_upsampling = FALSE;
    s.cinfo.do_block_smoothing = FALSE;
    if (s.multiScan) {
        // A scan libjpeg will warn of is found first from the headers, so
        // that a file made to spend a decoder's time costs no decode here.
        if (const auto warning = inconsistentProgression(s)) {
            s.warningCode = JWRN_BOGUS_PROGRESSION;
            s.errors.msg_code = JWRN_BOGUS_PROGRESSION;
            s.errors.msg_parm.i[0] = warning->first;
            s.errors.msg_parm.i[1] = warning->second;
            (*s.errors.format_message)(reinterpret_cast<j_common_ptr>(&s.cinfo), s.warning);
            ++s.errors.num_warnings;
            return false;
        }
        // Reading the scans is the whole check: what they draw is not asked.
        s.cinfo.buffered_image = TRUE;
        jpeg_start_decompress(&s.cinfo);
        consumeScans(s, 0);
        return !s.overBudget;
    }
    jpeg_start_decompress(&s.cinfo);
    if (quickReadIsClean(s)) {
        s.readQuickly = true;
        return true;
    }
    readAllRows(s, false);
    // Up to the end-of-image marker: what stands between the last scan and
    // the marker counts too.
    jpeg_finish_decompress(&s.cinfo);
    return true;
}

J_COLOR_SPACE outputSpace(int components)
{
    return components == 1 ? JCS_GRAYSCALE : components == 3 ? JCS_RGB : JCS_CMYK;
}

// One decode: a single-scan stream as libjpeg draws it; a multi-scan one in
// buffered-image mode, the picture after its every scan, after the first
// `stopAfterScans` (when above 0) or after those before the budget ran out.
// False on a libjpeg error before every row was out.
bool runDecode(JpegSession& s, const ImageLimits& limits, ImageDescription& d, SpoolFile& spool, int stopAfterScans)
{
    if (setjmp(s.jump))
        return s.drawn;
    startSession(s, limits);
    const int components = componentCount(d.colorSpace.family);
    if (s.cinfo.image_width != d.width || s.cinfo.image_height != d.height || s.cinfo.num_components != components)
        ERREXIT(&s.cinfo, JERR_BAD_LENGTH);
    s.cinfo.out_color_space = outputSpace(components);
    s.cinfo.buffered_image = s.multiScan ? TRUE : FALSE;
    jpeg_start_decompress(&s.cinfo);
    if (s.cinfo.output_components != components || s.cinfo.output_width != d.width)
        ERREXIT(&s.cinfo, JERR_BAD_LENGTH);
    if (s.multiScan) {
        consumeScans(s, stopAfterScans);
        // The coefficients of the scans read whole; one left unread for the
        // budget has had its header read, nothing more.
        jpeg_start_output(&s.cinfo, std::max(1, s.completedScans));
    }
    s.out = std::make_unique<DecodedRowSpool>(spool, d, false);
    readAllRows(s, true);
    s.drawn = true;
    // What follows the only scan, up to the end-of-image marker, changes
    // nothing drawn, but libjpeg names damage there too (a second frame
    // header, no end marker): an error now leaves the picture as it is. A
    // multi-scan stream has been read to its end, or to the scan it stops
    // at, which is left unread.
    if (!s.multiScan)
        jpeg_finish_decompress(&s.cinfo);
    return true;
}

// The budget in readings of each block: JpegBlockReadsPerBlock, more for a
// small picture.
std::string overBudgetDamage(const JpegSession& s)
{
    const std::uint64_t readings = s.blockReadBudget / std::max<std::uint64_t>(1, s.pictureBlocks);
    return "JPEG scans past the work of reading each block " + std::to_string(readings) + " times";
}

JpegMarkers::Coding codingOf(J_COLOR_SPACE space)
{
    switch (space) {
    case JCS_GRAYSCALE: return JpegMarkers::Coding::Gray;
    case JCS_YCbCr: return JpegMarkers::Coding::YCbCr;
    case JCS_RGB: return JpegMarkers::Coding::Rgb;
    case JCS_CMYK: return JpegMarkers::Coding::Cmyk;
    case JCS_YCCK: return JpegMarkers::Coding::Ycck;
    default: return JpegMarkers::Coding::Other;
    }
}

bool runMarkers(JpegSession& s, const ImageLimits& limits, JpegMarkers& markers)
{
    if (setjmp(s.jump))
        return false;
    startSession(s, limits);
    markers.coding = codingOf(s.cinfo.jpeg_color_space);
    markers.adobe = s.cinfo.saw_Adobe_marker != 0;
    markers.adobeTransform = s.cinfo.Adobe_transform;
    return true;
}

}  // namespace

JpegMarkers readJpegMarkers(const SourceFile& file, const ImageData& stream, const ImageLimits& limits)
{
    auto session = std::make_unique<JpegSession>(file, stream);
    JpegMarkers markers;
    markers.read = runMarkers(*session, limits, markers);
    if (session->warningCode == JWRN_EXTRANEOUS_DATA)
        markers.strayBytes = session->warning;
    return markers;
}

JpegReadCheck checkJpegStream(const SourceFile& file, const ImageData& stream, const ImageLimits& limits)
{
    auto session = std::make_unique<JpegSession>(file, stream);
    JpegReadCheck check;
    check.clean = runCheck(*session, limits) && session->errors.num_warnings == 0;
    check.readQuickly = check.clean && session->readQuickly;
    if (!check.clean)
        check.damage = session->overBudget ? overBudgetDamage(*session) : session->damage();
    return check;
}

JpegDecodeResult decodeJpegSamples(const SourceFile& file, const ImageData& stream, SpoolFile& spool,
                                   const ImageLimits& limits, ImageDescription& d)
{
    JpegDecodeResult result;
    d.filter = Filter::Flate;
    d.bitsPerComponent = 8;
    auto attempt = [&](int stopAfterScans) {
        d.data = ImageData {};
        auto session = std::make_unique<JpegSession>(file, stream);
        if (runDecode(*session, limits, d, spool, stopAfterScans))
            session->out->finish(8);
        return session;
    };
    auto drawnFrom = [](int scans) { return std::to_string(scans) + (scans == 1 ? " scan" : " scans"); };
    std::unique_ptr<JpegSession> s = attempt(0);
    const bool outOfMemory = s->failureCode == JERR_NO_BACKING_STORE || s->failureCode == JERR_OUT_OF_MEMORY;
    const bool undrawn = s->failed() && !s->drawn;
    if (undrawn && !outOfMemory && s->completedScans > 0) {
        // The scans before the one libjpeg stopped at still make a picture.
        const int whole = s->completedScans;
        std::unique_ptr<JpegSession> partial = attempt(whole);
        if (!partial->failed()) {
            result.ok = true;
            result.warning = "damaged JPEG data, drawn from its first " + drawnFrom(whole) + " (libjpeg: " +
                             s->damage() + ")";
            return result;
        }
    }
    if (undrawn) {
        d.data = ImageData {};
        if (outOfMemory)
            result.error = "JPEG image too large to decode";
        else
            result.error = "damaged JPEG data: " + s->damage();
        return result;
    }
    result.ok = true;
    if (s->overBudget) {
        result.warning = overBudgetDamage(*s) + ": drawn from its first " + drawnFrom(s->completedScans);
        if (s->warning[0] != '\0')
            result.warning += std::string(" (libjpeg: ") + s->warning + ")";
    } else if (s->warningCode == JWRN_JPEG_EOF) {
        // Data ending early keeps libjpeg's own words, the line users know.
        result.warning = s->warning;
    } else if (!s->damage().empty()) {
        result.warning = "damaged JPEG data, drawn as libjpeg decodes it (libjpeg: " + s->damage() + ")";
    }
    return result;
}

}  // namespace pdfengine::image
