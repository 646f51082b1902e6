#pragma once
// Reads the desktop's font configuration (fontconfig's configuration files
// and font caches) on a thread of its own while the program starts: Qt's
// font database reads it the first time any window measures or draws text
// (in every start: a list start's progress window too), and its reading is
// the largest single step of a small job's start. Begun before the
// application object is made, it runs beside the platform's start and the
// settings read; wait() is called before the first window is built, so the
// configuration is read once, never twice at the same time.
//
// fontconfig's initialisation is safe on any thread; Qt's later call finds
// the configuration current and only builds its own lists from it.
#include <thread>

namespace tamvero::app {

class FontConfigurationWarmUp {
public:
    FontConfigurationWarmUp();
    // Waits for the thread, if wait() did not.
    ~FontConfigurationWarmUp();
    FontConfigurationWarmUp(const FontConfigurationWarmUp&) = delete;
    FontConfigurationWarmUp& operator=(const FontConfigurationWarmUp&) = delete;

    // Returns once the configuration is read (or could not be: Qt then
    // meets the same failure itself). Later calls return at once.
    void wait();

private:
    std::thread m_thread;
};

}  // namespace tamvero::app
