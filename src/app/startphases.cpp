/*
 * Appends one timing line per start-up phase to the file the environment variable names, reading
 * the process and monotonic clocks and scanning this process's memory map for fontconfig caches.
 */
#include "app/startphases.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace tamvero::app {

namespace {

double milliseconds(clockid_t clock)
{
    timespec now{};
    clock_gettime(clock, &now);
    return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Fontconfig maps the cache file of every font folder it loads.
bool fontConfigurationLoaded()
{
    std::FILE* maps = std::fopen("/proc/self/maps", "r");
    if (!maps)
        return false;
    char line[4096];
    bool found = false;
    while (!found && std::fgets(line, sizeof line, maps))
        found = std::strstr(line, "fontconfig") && std::strstr(line, ".cache-");
    std::fclose(maps);
    return found;
}

}  // namespace

void markStartPhase(const char* phase)
{
    // Static, so the environment is read once per process; setting the variable later has no
    // effect.
    static const char* const path = std::getenv("TAMVERO_START_PHASES");
    if (!path || !*path)
        return;
    // Set by the first mark that gets past the check, so that mark's wall time is 0.0.
    static const double firstWall = milliseconds(CLOCK_MONOTONIC);
    const double processor = milliseconds(CLOCK_PROCESS_CPUTIME_ID);
    const double wall = milliseconds(CLOCK_MONOTONIC) - firstWall;
    if (std::FILE* out = std::fopen(path, "a")) {
        std::fprintf(out, "%s %.1f %.1f fonts=%d\n", phase, processor, wall, fontConfigurationLoaded() ? 1 : 0);
        std::fclose(out);
    }
}

}  // namespace tamvero::app
