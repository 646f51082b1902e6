/*
 * Raises the soft open-file limit to kWantedOpenFiles or the lower hard limit; with hard 2048,
 * soft becomes 2048; a soft limit already high enough is left unchanged.
 */
#include "sysfile/openfilelimit.h"

#include <sys/resource.h>

namespace tamvero::sysfile {

bool raiseOpenFileLimit()
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_NOFILE, &limit) != 0)
        return false;
    const rlim_t wanted = limit.rlim_max < kWantedOpenFiles ? limit.rlim_max : kWantedOpenFiles;
    if (limit.rlim_cur >= wanted)
        return true;
    limit.rlim_cur = wanted;
    return ::setrlimit(RLIMIT_NOFILE, &limit) == 0;
}

}  // namespace tamvero::sysfile
