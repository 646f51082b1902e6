#pragma once
// Shared body of the image loader fuzz targets: the input goes to a file (the
// loaders read regular files only), is loaded with the given type, placed and
// written, so that the data providers run too.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>
#include <unistd.h>

#include "pdfengine/context.h"

inline int fuzzImageLoad(const char* type, const uint8_t* data, size_t size)
{
    // A fresh file for each input, removed again before returning: the
    // fuzzer ends its run with _exit, so nothing may be left for a
    // destructor to clean up.
    char name[] = "/tmp/tamvero-fuzz-image-XXXXXX";
    const int fd = mkstemp(name);
    if (fd < 0)
        return 0;
    const std::string path = name;
    struct RemoveOnReturn {
        const std::string& path;
        ~RemoveOnReturn() { ::unlink(path.c_str()); }
    } removeOnReturn{path};
    FILE* out = ::fdopen(fd, "wb");
    if (!out) {
        ::close(fd);
        return 0;
    }
    std::fwrite(data, 1, size, out);
    std::fclose(out);
    try {
        pdfengine::Context context;
        context.setParameter("imagewarning", "false");
        if (context.beginDocument("", "") != 1)
            return 0;
        context.beginPage(595, 842);
        for (const char* attempt : {type, "auto"}) {
            const int handle = context.loadImage(attempt, path, "page=1");
            if (handle >= 0) {
                context.fitImage(handle, 0, 0, "adjustpage");
                break;
            }
        }
        context.endPage();
        context.close();
    } catch (const std::exception&) {
        // Engine errors are answers, not faults.
    }
    return 0;
}
