// Benchmark driver for the engine's image calls: makes the test inputs and
// builds PDFs from them the way the build job does (one image per page, the
// page sized by the image). Timing and peak memory are taken by the caller
// (bench/images.sh with /usr/bin/time).
//
//   bench_images make-jpegs DIR COUNT WIDTH HEIGHT [QUALITY]
//       photo-like pictures (photolike.h), quality 92 unless given
//   bench_images make-repeated-scans FILE WIDTH HEIGHT REPEATS [grey]
//       a progressive JPEG of a smooth picture whose last scan (refining
//       the luma) follows it REPEATS more times
//   bench_images make-g4 FILE PAGES
//   bench_images make-mixed DIR COUNT
//   bench_images make-ppm FILE WIDTH HEIGHT SEED  (a photo-like picture, for opj_compress)
//   bench_images build OUT.pdf FILE...        (a multipage TIFF gives all its pages;
//                                              TAMVERO_BENCH_CHECKERS sets the check workers)
//   bench_images check FILE...                (each file's pass-through check, as a build makes it)
//   bench_images g4-read FILE                 (the CPU time of the check of every G4 page on one
//                                              core: the quick reader, then libtiff's decode)
//   bench_images scan-work FILE...            (how often the scans of each multi-scan JPEG read its
//                                              blocks: what the scan budget is set by)
//   bench_images profile-cost REPEATS         (the time one embedded colour profile's judgement by
//                                              Little CMS takes, for kinds of profile images carry)
#include <algorithm>
#include <cmath>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <random>
#include <ctime>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gif_lib.h>
#include <jpeglib.h>
#include <lcms2.h>
#include <png.h>
#include <tiffio.h>

#include "pdfengine/context.h"
#include "pdfengine/image/checkahead.h"
#include "pdfengine/image/faxscanread.h"
#include "pdfengine/image/iccprofile.h"
#include "pdfengine/image/imageloader.h"
#include "photolike.h"

namespace {

struct JpegOptions {
    int quality = 85;
    bool progressive = false;
    int components = 3;  // 1: grey (the picture's first channel)
};

// Writes rows of RGB (3 bytes a pixel) as a JFIF file of 300 dpi.
void writeJpeg(const std::string& path, int width, int height, const JpegOptions& options,
               const std::function<void(int y, std::vector<JSAMPLE>& rgb)>& row)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    if (!out)
        throw std::runtime_error("cannot write " + path);
    jpeg_compress_struct c {};
    jpeg_error_mgr err {};
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, out);
    c.image_width = JDIMENSION(width);
    c.image_height = JDIMENSION(height);
    c.input_components = options.components;
    c.in_color_space = options.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, options.quality, TRUE);
    c.write_JFIF_header = TRUE;
    c.density_unit = 1;
    c.X_density = c.Y_density = 300;
    if (options.progressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> rgb(std::size_t(width) * 3);
    std::vector<JSAMPLE> grey(static_cast<std::size_t>(width));
    while (c.next_scanline < c.image_height) {
        row(int(c.next_scanline), rgb);
        if (options.components == 1)
            for (int x = 0; x < width; ++x)
                grey[std::size_t(x)] = rgb[std::size_t(x) * 3];
        JSAMPROW rows[1] = {options.components == 1 ? grey.data() : rgb.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    std::fclose(out);
}

// Gradients with some noise: smaller than a photo's data, a small file.
void writeJpeg(const std::string& path, int width, int height, unsigned seed, const JpegOptions& options,
               int noiseLevels = 24)
{
    std::minstd_rand random(seed);
    writeJpeg(path, width, height, options, [&](int y, std::vector<JSAMPLE>& rgb) {
        for (int x = 0; x < width; ++x) {
            const int noise = int(random() % unsigned(noiseLevels));
            rgb[std::size_t(x) * 3] = JSAMPLE((x / 8 + noise + int(seed) * 9) & 0xFF);
            rgb[std::size_t(x) * 3 + 1] = JSAMPLE((y / 8 + noise) & 0xFF);
            rgb[std::size_t(x) * 3 + 2] = JSAMPLE(((x + y) / 16 + noise) & 0xFF);
        }
    });
}

// A photo-like picture (photolike.h) as a camera would save it.
void writePhotoJpeg(const std::string& path, int width, int height, unsigned seed, const JpegOptions& options)
{
    const tamvero::bench::PhotoLikePicture picture = tamvero::bench::photoLike(width, height, seed);
    writeJpeg(path, width, height, options, [&](int y, std::vector<JSAMPLE>& rgb) {
        const auto start = picture.rgb.begin() + std::ptrdiff_t(y) * width * 3;
        std::copy(start, start + width * 3, rgb.begin());
    });
}

// The file's last scan, header and coded data, given `repeats` more times
// before its end-of-image marker.
void repeatLastScan(const std::string& path, int repeats)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t scan = bytes.rfind("\xFF\xDA"), end = bytes.rfind("\xFF\xD9");
    if (scan == std::string::npos || end == std::string::npos || end < scan)
        throw std::runtime_error("no scan in " + path);
    std::ofstream out(path, std::ios::binary);
    out << bytes.substr(0, end);
    for (int i = 0; i < repeats; ++i)
        out << bytes.substr(scan, end - scan);
    out << bytes.substr(end);
}

// A page of "text": short black bars on white, 300 dpi A4, Group 4.
void writeG4(const std::string& path, int pages)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    const int width = 2480, height = 3508;
    std::vector<unsigned char> row(std::size_t(width + 7) / 8);
    for (int page = 0; page < pages; ++page) {
        TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
        TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
        TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 1);
        TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 1);
        TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISWHITE);
        TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_CCITTFAX4);
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
        TIFFSetField(tif, TIFFTAG_XRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_YRESOLUTION, 300.0f);
        TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
        TIFFSetField(tif, TIFFTAG_SUBFILETYPE, FILETYPE_PAGE);
        TIFFSetField(tif, TIFFTAG_PAGENUMBER, page, pages);
        std::minstd_rand random(unsigned(page + 1));
        for (int y = 0; y < height; ++y) {
            std::fill(row.begin(), row.end(), 0);
            const bool textLine = (y / 40) % 2 == 1 && y > 300 && y < height - 300;
            if (textLine)
                for (int x = 300; x < width - 300; x += 12)
                    if (random() % 3)
                        for (int k = 0; k < 7; ++k)
                            row[std::size_t(x + k) / 8] |= static_cast<unsigned char>(0x80 >> ((x + k) % 8));
            TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
        }
        TIFFWriteDirectory(tif);
    }
    TIFFClose(tif);
}

void writeSmallPng(const std::string& path, int width, int height, unsigned seed)
{
    FILE* out = std::fopen(path.c_str(), "wb");
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_init_io(png, out);
    png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, seed % 2 ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGBA,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    const int channels = seed % 2 ? 3 : 4;
    std::vector<png_byte> row(std::size_t(width) * channels);
    for (int y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = png_byte((i + std::size_t(y) * 3 + seed) & 0xFF);
        png_write_row(png, row.data());
    }
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    std::fclose(out);
}

void writeSmallGif(const std::string& path, int width, int height, unsigned seed)
{
    int error = 0;
    GifFileType* gif = EGifOpenFileName(path.c_str(), false, &error);
    std::vector<GifColorType> colours(256);
    for (int i = 0; i < 256; ++i)
        colours[std::size_t(i)] = {GifByteType(i), GifByteType(255 - i), GifByteType((i * 7 + int(seed)) & 0xFF)};
    ColorMapObject* map = GifMakeMapObject(256, colours.data());
    EGifPutScreenDesc(gif, width, height, 8, 0, map);
    EGifPutImageDesc(gif, 0, 0, width, height, false, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(width));
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x)
            line[std::size_t(x)] = GifPixelType((x + y + int(seed)) & 0xFF);
        EGifPutLine(gif, line.data(), width);
    }
    EGifCloseFile(gif, &error);
    GifFreeMapObject(map);
}

void writeSmallBmp(const std::string& path, int width, int height, unsigned seed)
{
    const std::uint32_t stride = std::uint32_t(width * 3 + 3) / 4 * 4;
    std::string file(54 + std::size_t(stride) * height, '\0');
    auto put32 = [&](std::size_t at, std::uint32_t v) { for (int i = 0; i < 4; ++i) file[at + i] = char((v >> (8 * i)) & 0xFF); };
    file[0] = 'B', file[1] = 'M';
    put32(2, std::uint32_t(file.size()));
    put32(10, 54);
    put32(14, 40);
    put32(18, std::uint32_t(width));
    put32(22, std::uint32_t(height));
    file[26] = 1, file[28] = 24;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width * 3; ++x)
            file[54 + std::size_t(y) * stride + std::size_t(x)] = char((x + y * 5 + int(seed)) & 0xFF);
    std::ofstream(path, std::ios::binary) << file;
}

void writeSmallTiff(const std::string& path, int width, int height, unsigned seed)
{
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW);
    TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, height);
    std::vector<unsigned char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < row.size(); ++i)
            row[i] = static_cast<unsigned char>((i / 3 + std::size_t(y) + seed) & 0xFF);
        TIFFWriteScanline(tif, row.data(), uint32_t(y), 0);
    }
    TIFFClose(tif);
}

// Smooth gradients with a little noise, as a photo codes.
void writePpm(const std::string& path, int width, int height, unsigned seed)
{
    std::ofstream out(path, std::ios::binary);
    out << "P6\n" << width << " " << height << "\n255\n";
    std::minstd_rand noise(seed);
    std::vector<char> row(std::size_t(width) * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const unsigned n = noise() % 8;
            row[std::size_t(x) * 3] = char((x * 255 / width + n + seed) & 0xFF);
            row[std::size_t(x) * 3 + 1] = char((y * 255 / height + n) & 0xFF);
            row[std::size_t(x) * 3 + 2] = char(((x + y) * 127 / (width + height) + 64 + n) & 0xFF);
        }
        out.write(row.data(), std::streamsize(row.size()));
    }
}

// How many times the scans of each multi-scan JPEG read every block of its
// picture on average: the blocks each scan covers (8 x 8 samples of one
// component), summed over the scans, over the picture's blocks. This is
// what the engine's scan budget counts (jpegdecoder.h), set scans aside.
int scanWork(const std::vector<std::string>& inputs)
{
    struct Quiet {
        jpeg_error_mgr errors {};
        std::jmp_buf jump {};
    };
    // Kept across libjpeg's longjmp out of a damaged file.
    volatile double most = 0;
    volatile int measured = 0;
    for (const std::string& input : inputs) {
        FILE* in = std::fopen(input.c_str(), "rb");
        if (!in)
            continue;
        jpeg_decompress_struct c {};
        Quiet quiet;
        c.err = jpeg_std_error(&quiet.errors);
        quiet.errors.error_exit = [](j_common_ptr info) { std::longjmp(static_cast<Quiet*>(info->client_data)->jump, 1); };
        quiet.errors.emit_message = [](j_common_ptr, int) {};
        c.client_data = &quiet;
        jpeg_create_decompress(&c);
        if (setjmp(quiet.jump) == 0) {
            jpeg_stdio_src(&c, in);
            jpeg_read_header(&c, TRUE);
            const auto blocks = [](const jpeg_component_info& k) { return double(k.width_in_blocks) * k.height_in_blocks; };
            double picture = 0, read = 0;
            for (int i = 0; i < c.num_components; ++i)
                picture += blocks(c.comp_info[i]);
            if (jpeg_has_multiple_scans(&c)) {
                c.buffered_image = TRUE;
                jpeg_start_decompress(&c);
                int scans = 0;
                for (int state = JPEG_REACHED_SOS; state != JPEG_REACHED_EOI && state != JPEG_SUSPENDED;
                     state = jpeg_consume_input(&c)) {
                    if (state != JPEG_REACHED_SOS)
                        continue;
                    ++scans;
                    for (int i = 0; i < c.comps_in_scan; ++i)
                        read += blocks(*c.cur_comp_info[i]);
                }
                std::printf("%6.2f readings of each block  %4d scans  %ux%u  %s\n", read / picture, scans,
                            c.image_width, c.image_height, input.c_str());
                most = std::max(double(most), read / picture);
                measured = measured + 1;
            }
        }
        jpeg_destroy_decompress(&c);
        std::fclose(in);
    }
    std::printf("multi-scan files %d, most readings of each block %.2f\n", int(measured), double(most));
    return 0;
}

int check(const std::vector<std::string>& inputs)
{
    int passable = 0;
    for (const std::string& input : inputs) {
        pdfengine::image::FileIdentity identity;
        const auto verdict = pdfengine::image::checkImageFile(input, pdfengine::image::ImageLimits {}, identity);
        passable += verdict && verdict->passable;
    }
    std::printf("passable %d of %zu\n", passable, inputs.size());
    return 0;
}

// The check of every G4 page of a TIFF on this thread, timed by the CPU
// clock: the quick reader on the strips read first, and libtiff decoding
// every row without drawing its runs (as the check does where the reader is
// unsure).
void drawNoRuns(unsigned char*, std::uint32_t*, std::uint32_t*, std::uint32_t) {}

double threadSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

int g4Read(const std::string& input)
{
    TIFF* tif = TIFFOpen(input.c_str(), "rm");
    if (!tif)
        return 1;
    double quick = 0, libtiff = 0;
    int pages = 0, clean = 0, decoded = 0;
    do {
        std::uint32_t width = 0, height = 0;
        TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
        TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
        std::vector<std::uint8_t> strip(std::size_t(TIFFGetStrileByteCount(tif, 0)));
        TIFFReadRawStrip(tif, 0, strip.data(), tmsize_t(strip.size()));
        double start = threadSeconds();
        clean += pdfengine::image::readG4Rows(strip.data(), strip.size(), width, height) ==
                 pdfengine::image::FaxReading::Clean;
        quick += threadSeconds() - start;
        TIFFSetField(tif, TIFFTAG_FAXFILLFUNC, drawNoRuns);
        std::vector<std::uint8_t> row(std::size_t(TIFFScanlineSize64(tif)));
        start = threadSeconds();
        bool read = true;
        for (std::uint32_t y = 0; y < height && read; ++y)
            read = TIFFReadScanline(tif, row.data(), y, 0) >= 0;
        libtiff += threadSeconds() - start;
        decoded += read;
        ++pages;
    } while (TIFFReadDirectory(tif));
    TIFFClose(tif);
    std::printf("quick reader  %.3f s CPU, %d of %d pages clean\n", quick, clean, pages);
    std::printf("libtiff  %.3f s CPU, %d of %d pages read\n", libtiff, decoded, pages);
    return 0;
}

int build(const std::string& output, const std::vector<std::string>& inputs)
{
    pdfengine::Context c;
    c.setParameter("imagewarning", "false");
    // As a build does: the coded data checked on the other cores ahead.
    const char* workers = std::getenv("TAMVERO_BENCH_CHECKERS");
    const unsigned checkers = workers ? unsigned(std::max(1, std::atoi(workers)))
                                      : pdfengine::image::CheckAhead::workersBesideTheWriter();
    c.setImageChecks(std::make_shared<pdfengine::image::CheckAhead>(inputs, checkers, 2 * std::size_t(checkers) + 2));
    if (c.beginDocument(output, "") != 1) {
        std::fprintf(stderr, "%s\n", c.errmsg().c_str());
        return 1;
    }
    int pages = 0, failed = 0;
    auto place = [&](int handle) {
        c.beginPage(595, 842);
        c.fitImage(handle, 0, 0, "adjustpage");
        c.closeImage(handle);
        c.endPage();
        ++pages;
    };
    for (const auto& input : inputs) {
        const bool tiff = input.ends_with(".tif") || input.ends_with(".tiff");
        if (tiff) {
            int page = 1;
            for (;; ++page) {
                const int handle = c.loadImage("tiff", input, "page=" + std::to_string(page));
                if (handle < 0)
                    break;
                place(handle);
            }
            failed += page == 1;
            continue;
        }
        const int handle = c.loadImage("auto", input, "");
        if (handle < 0) {
            ++failed;
            continue;
        }
        place(handle);
    }
    c.close();
    std::printf("pages %d failed %d\n", pages, failed);
    return failed ? 1 : 0;
}

// The bytes of a profile Little CMS made (version 2.1, as cameras write
// them), which it closes.
std::vector<std::uint8_t> savedProfile(cmsHPROFILE profile)
{
    cmsSetProfileVersion(profile, 2.1);
    cmsUInt32Number size = 0;
    cmsSaveProfileToMem(profile, nullptr, &size);
    std::vector<std::uint8_t> bytes(size);
    cmsSaveProfileToMem(profile, bytes.data(), &size);
    cmsCloseProfile(profile);
    return bytes;
}

// An RGB matrix profile of sRGB's primaries whose tone curves are tables of
// `points` entries (1024 in the sRGB profiles cameras embed; 2 entries of 0:
// a profile that maps every colour to black).
std::vector<std::uint8_t> matrixProfile(int points, bool constant)
{
    std::vector<cmsUInt16Number> table(std::size_t(points), 0);
    for (std::size_t i = 0; i < table.size() && !constant; ++i)
        table[i] = cmsUInt16Number(65535.0 * std::pow(double(i) / double(points - 1), 2.2));
    cmsToneCurve* curve = cmsBuildTabulatedToneCurve16(nullptr, cmsUInt32Number(points), table.data());
    cmsToneCurve* curves[3] = {curve, curve, curve};
    const cmsCIExyYTRIPLE primaries = {{0.64, 0.33, 1}, {0.30, 0.60, 1}, {0.15, 0.06, 1}};
    std::vector<std::uint8_t> bytes = savedProfile(cmsCreateRGBProfile(cmsD50_xyY(), &primaries, curves));
    cmsFreeToneCurve(curve);
    return bytes;
}

// A colour table profile of `inputs` channels (3: RGB, 4: CMYK) to Lab of
// `grid` points an axis in its A2B0, A2B1 and A2B2 tags (a printer's or a
// scanner's profile; CMYK photos carry one of 17 points, some megabytes).
std::vector<std::uint8_t> tableProfile(int inputs, int grid)
{
    cmsHPROFILE profile = cmsCreateProfilePlaceholder(nullptr);
    cmsSetDeviceClass(profile, inputs == 4 ? cmsSigOutputClass : cmsSigInputClass);
    cmsSetColorSpace(profile, inputs == 4 ? cmsSigCmykData : cmsSigRgbData);
    cmsSetPCS(profile, cmsSigLabData);
    cmsWriteTag(profile, cmsSigMediaWhitePointTag, cmsD50_XYZ());
    cmsPipeline* table = cmsPipelineAlloc(nullptr, cmsUInt32Number(inputs), 3);
    cmsStage* points = cmsStageAllocCLut16bit(nullptr, cmsUInt32Number(grid), cmsUInt32Number(inputs), 3, nullptr);
    cmsStageSampleCLut16bit(
        points,
        [](const cmsUInt16Number in[], cmsUInt16Number out[], void* channels) -> cmsInt32Number {
            const int n = *static_cast<int*>(channels);
            int ink = 0;
            for (int k = 0; k < n; ++k)
                ink += in[k];
            out[0] = cmsUInt16Number(n == 4 ? 65535 - std::min(65535, ink / 2) : ink / 3);
            out[1] = cmsUInt16Number(0x8080 + (int(in[0]) - int(in[1])) / 4);
            out[2] = cmsUInt16Number(0x8080 + (int(in[1]) - int(in[2])) / 4);
            return 1;
        },
        &inputs, 0);
    cmsPipelineInsertStage(table, cmsAT_END, points);
    for (cmsTagSignature tag : {cmsSigAToB0Tag, cmsSigAToB1Tag, cmsSigAToB2Tag})
        cmsWriteTag(profile, tag, table);
    cmsPipelineFree(table);
    return savedProfile(profile);
}

// Judges each kind of profile REPEATS times, five times over, and prints the
// fastest run's time a judgement (the others are the machine's noise).
int profileCost(int repeats)
{
    const struct {
        const char* name;
        std::vector<std::uint8_t> profile;
    } kinds[] = {
        {"sRGB matrix, curves of 1024 points", matrixProfile(1024, false)},
        {"constant curves (left out)", matrixProfile(2, true)},
        {"RGB colour tables of 33 points", tableProfile(3, 33)},
        {"CMYK colour tables of 17 points", tableProfile(4, 17)},
    };
    for (const auto& kind : kinds) {
        double best = 1e30;
        std::string verdict;
        for (int run = 0; run < 5; ++run) {
            timespec start {}, end {};
            clock_gettime(CLOCK_MONOTONIC, &start);
            for (int i = 0; i < repeats; ++i)
                verdict = pdfengine::image::iccProfileFault(kind.profile);
            clock_gettime(CLOCK_MONOTONIC, &end);
            const double seconds = double(end.tv_sec - start.tv_sec) + double(end.tv_nsec - start.tv_nsec) * 1e-9;
            best = std::min(best, seconds / repeats);
        }
        std::printf("%-40s %8zu bytes  %9.1f us  %s\n", kind.name, kind.profile.size(), best * 1e6,
                    verdict.empty() ? "kept" : verdict.c_str());
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() >= 5 && args[0] == "make-jpegs") {
        std::filesystem::create_directories(args[1]);
        const int count = std::stoi(args[2]);
        const int width = std::stoi(args[3]), height = std::stoi(args[4]);
        const JpegOptions options {.quality = args.size() >= 6 ? std::stoi(args[5]) : 92};
        // Each picture takes a second or two to make: on every core.
        std::atomic<int> next {0};
        std::vector<std::thread> makers;
        for (unsigned t = 0; t < std::max(1u, std::thread::hardware_concurrency()); ++t)
            makers.emplace_back([&] {
                for (int i = next++; i < count; i = next++) {
                    char name[32];
                    std::snprintf(name, sizeof name, "/%04d.jpg", i);
                    writePhotoJpeg(args[1] + name, width, height, unsigned(i), options);
                }
            });
        for (std::thread& maker : makers)
            maker.join();
        return 0;
    }
    if (args.size() >= 5 && args[0] == "make-repeated-scans") {
        const JpegOptions options {.progressive = true, .components = args.size() >= 6 && args[5] == "grey" ? 1 : 3};
        writeJpeg(args[1], std::stoi(args[2]), std::stoi(args[3]), 0, options, 1);
        repeatLastScan(args[1], std::stoi(args[4]));
        return 0;
    }
    if (args.size() >= 3 && args[0] == "make-g4") {
        writeG4(args[1], std::stoi(args[2]));
        return 0;
    }
    if (args.size() >= 3 && args[0] == "make-mixed") {
        std::filesystem::create_directories(args[1]);
        const int count = std::stoi(args[2]);
        for (int i = 0; i < count; ++i) {
            const int width = 200 + (i * 37) % 400, height = 150 + (i * 53) % 300;
            char name[32];
            const unsigned seed = unsigned(i);
            switch (i % 5) {
            case 0: std::snprintf(name, sizeof name, "/%04d.jpg", i); writeJpeg(args[1] + name, width, height, seed, JpegOptions {}); break;
            case 1: std::snprintf(name, sizeof name, "/%04d.png", i); writeSmallPng(args[1] + name, width, height, seed); break;
            case 2: std::snprintf(name, sizeof name, "/%04d.gif", i); writeSmallGif(args[1] + name, width, height, seed); break;
            case 3: std::snprintf(name, sizeof name, "/%04d.bmp", i); writeSmallBmp(args[1] + name, width, height, seed); break;
            default: std::snprintf(name, sizeof name, "/%04d.tif", i); writeSmallTiff(args[1] + name, width, height, seed); break;
            }
        }
        return 0;
    }
    if (args.size() >= 5 && args[0] == "make-ppm") {
        writePpm(args[1], std::stoi(args[2]), std::stoi(args[3]), unsigned(std::stoul(args[4])));
        return 0;
    }
    if (args.size() >= 2 && args[0] == "scan-work")
        return scanWork(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() == 2 && args[0] == "profile-cost")
        return profileCost(std::max(1, std::stoi(args[1])));
    if (args.size() == 2 && args[0] == "g4-read")
        return g4Read(args[1]);
    if (args.size() >= 2 && args[0] == "check")
        return check(std::vector<std::string>(args.begin() + 1, args.end()));
    if (args.size() >= 2 && args[0] == "build")
        return build(args[1], std::vector<std::string>(args.begin() + 2, args.end()));
    std::fprintf(stderr, "usage: see the head of bench/images.cpp\n");
    return 2;
}
