// libFuzzer target: the "png" image loader on arbitrary bytes, through the
// engine's loadImage into an in-memory document.
#include "imagefuzzcommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    return fuzzImageLoad("png", data, size);
}
