// libFuzzer target: the "bmp" image loader on arbitrary bytes, through the
// engine's loadImage into an in-memory document.
#include "imagefuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzImageLoad("bmp", data, size);
}
