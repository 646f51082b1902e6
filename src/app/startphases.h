#pragma once
// Where the processor time of the program's start goes, for the start-up
// benchmark (bench/startup.sh). With TAMVERO_START_PHASES naming a file,
// every mark appends one line to it:
//   <phase> <processor ms> <wall ms> fonts=<0|1>
// processor ms: the process's processor time (every thread, user and
// system) since it was started, so the first mark, at the top of main(),
// holds the dynamic loader and the static initialisers; wall ms: since that
// first mark; fonts: whether the desktop's font configuration has been
// loaded by then (its caches are mapped), which tells the phase that loaded
// it. Without the variable a mark costs one look at the environment.
namespace tamvero::app {

void markStartPhase(const char* phase);

}  // namespace tamvero::app
