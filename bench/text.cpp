// Decorated pages: every page gets a header, a footer and a turned watermark
// with a web link, as a build draws them, in an embedded and subset font.
// Usage: bench_text <output.pdf> <pages> plain|standard|embedded [font family]
//   plain     the same pages without any text (the baseline)
//   standard  Helvetica-Bold, not embedded
//   embedded  the family (default DejaVu Sans) embedded as a subset
// Prints the wall time of the whole document and the output size.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "pdfengine/context.h"

using namespace pdfengine;

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s output.pdf pages plain|standard|embedded [family]\n", argv[0]);
        return 2;
    }
    std::string output = argv[1];
    int pages = std::atoi(argv[2]);
    std::string mode = argv[3];
    std::string family = argc > 4 ? argv[4] : "DejaVu Sans";
    auto start = std::chrono::steady_clock::now();
    try {
        Context c;
        c.setParameter("fontwarning", "false");
        c.setParameter("autosubsetting", "true");
        c.setParameter("base", "https://example.org/");
        if (c.beginDocument(output, "") != 1) {
            std::fprintf(stderr, "cannot create %s: %s\n", output.c_str(), c.errmsg().c_str());
            return 1;
        }
        int font = -1;
        if (mode == "embedded") {
            font = c.loadFont(family, "host", "embedding true");
            if (font < 0)
                font = c.loadFont("Helvetica-Bold", "host", "embedding true");
        } else if (mode == "standard") {
            font = c.loadFont("Helvetica-Bold", "host", "embedding false");
        }
        const double w = 595, h = 842;
        for (int page = 1; page <= pages; ++page) {
            c.beginPage(w, h);
            if (font >= 0) {
                c.setFont(font, 10);
                c.setColor("fill", "rgb", 0.1, 0.1, 0.5);
                c.fitTextline("Page " + std::to_string(page) + " of scan-" + std::to_string(page % 97) + ".tif",
                              0, h * 0.95, "boxsize {583.1 37.9} position {50 50} fitmethod clip underline false");
                c.setFont(font, 58);
                c.fitTextline("Überprüft am 14/12/2026 — Seite " + std::to_string(page), 0, h * 0.015,
                              "boxsize {583.1 37.9} position {100 50} fitmethod meet");
                c.setBorderColor(1, 0, 0);
                c.setBorderStyle("dashed", 0);
                c.setBorderDash(1, 1);
                c.addWeblink(0, 0, w, h * 0.06, "footer.html");
                c.setParameter("usercoordinates", "true");
                c.save();
                c.translate(w / 6, h / 3);
                c.rotate(45);
                c.setFont(font, 58);
                c.setColor("fill", "rgb", 0.8, 0.8, 0.8);
                c.fitTextline("CONFIDENTIAL", 0, 0, "boxsize {396.7 93.6} position {50 50} fitmethod meet textrendering 1");
                c.addWeblink(0, 0, 396.7, 93.6, "https://example.org/watermark");
                c.restore();
                c.setParameter("usercoordinates", "false");
            }
            c.endPage();
        }
        c.close();
    } catch (const Error& e) {
        std::fprintf(stderr, "engine error %d: %s\n", e.number(), e.what());
        return 1;
    }
    double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    struct stat st {};
    stat(output.c_str(), &st);
    std::printf("%-9s %6d pages %8.3f s %10lld bytes\n", mode.c_str(), pages, seconds,
                static_cast<long long>(st.st_size));
    return 0;
}
