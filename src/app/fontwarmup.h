#pragma once
// Reads the desktop's font configuration (fontconfig's configuration files
// and font caches) and fills Qt's list of the installed fonts on a thread of
// its own while the program starts: Qt's font database does both the first
// time any window measures or draws text (in every start: a list start's
// progress window too), and they are the largest single step of a small
// job's start. Begun before the application object is made, the thread
// reads the configuration beside the platform's start; once the platform
// is up (platformReady()) it fills Qt's font list beside the identity and
// settings reads. wait() is called before the first window is built, so
// neither is done twice at the same time.
//
// fontconfig's initialisation is safe on any thread; Qt's later call finds
// the configuration current. Qt's font list is filled under Qt's own font
// database lock, which every later font look-up takes too.
#include <future>
#include <thread>

namespace tamvero::app {

class FontConfigurationWarmUp {
public:
    FontConfigurationWarmUp();
    // Waits for the thread, if wait() did not; a thread still waiting for
    // the platform is released without touching Qt.
    ~FontConfigurationWarmUp();
    FontConfigurationWarmUp(const FontConfigurationWarmUp&) = delete;
    FontConfigurationWarmUp& operator=(const FontConfigurationWarmUp&) = delete;

    // The application object and its platform exist: Qt's font list may be
    // filled now. Called at most once, on the GUI thread.
    void platformReady();

    // Returns once the configuration is read (or could not be: Qt then
    // meets the same failure itself) and, after platformReady(), Qt's font
    // list is filled. Later calls return at once.
    void wait();

private:
    std::promise<bool> m_platform;
    bool m_platformAnswered = false;
    std::thread m_thread;
};

}  // namespace tamvero::app
