#pragma once
// The process's limit of open files. A job that writes thousands of small
// files keeps each one open until its group is committed (commitgroup.h);
// the soft limit programs often start with (1024) would keep those groups
// small. Each program raises the limit once, at start-up.

namespace tamvero::sysfile {

// The soft limit of open files a program asks for at start-up.
inline constexpr unsigned long kWantedOpenFiles = 4096;

// Raises the soft limit of open files to kWantedOpenFiles, or to the hard
// limit when that is lower; never lowers it. Called once by main (the
// program's, the tests' and the benchmarks'), before other threads start:
// the limit is the whole process's. False when the limit could not be read
// or raised (the process goes on with the limit it has).
bool raiseOpenFileLimit();

}  // namespace tamvero::sysfile
