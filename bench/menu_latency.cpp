// How soon a window answers a user's keys: Alt+F sent through the X server
// (XTest) every 130 ms, as a user presses it, each timed until the menu's
// popup window appears on the screen (its MapNotify), then closed again with
// Escape. No Qt here: the probe must not share the GUI thread it measures.
//
//   bench_menu_latency [--return] <seconds>
//
// With --return, Return is sent first and the first Alt+F follows at once:
// the answers while the window works on what Return started (a listing
// typed into the address bar). The window with the keyboard focus gets the
// keys; it must have a menu that Alt+F opens. Prints every answer slower
// than 100 ms, then the slowest, the median and the count. Needs DISPLAY.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kPressEvery = std::chrono::milliseconds(130);
// An answer that never comes ends the probe instead of hanging it.
constexpr auto kGiveUpAfter = std::chrono::seconds(60);

double msBetween(Clock::time_point from, Clock::time_point to)
{
    return std::chrono::duration<double, std::milli>(to - from).count();
}

class KeyProbe {
public:
    explicit KeyProbe(Display* display) : m_display(display)
    {
        XSelectInput(m_display, DefaultRootWindow(m_display), SubstructureNotifyMask);
        XSync(m_display, False);
    }

    void tap(KeySym key, KeySym modifier = NoSymbol)
    {
        const KeyCode modifierCode = modifier == NoSymbol ? KeyCode{0} : XKeysymToKeycode(m_display, modifier);
        const KeyCode keyCode = XKeysymToKeycode(m_display, key);
        if (modifierCode)
            XTestFakeKeyEvent(m_display, modifierCode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, keyCode, True, CurrentTime);
        XTestFakeKeyEvent(m_display, keyCode, False, CurrentTime);
        if (modifierCode)
            XTestFakeKeyEvent(m_display, modifierCode, False, CurrentTime);
        XFlush(m_display);
    }

    // The next top-level popup (an override-redirect window) mapped, or its
    // unmapping when `window` is given; false after kGiveUpAfter.
    bool waitForPopup(bool mapped, Window* window)
    {
        const auto deadline = Clock::now() + kGiveUpAfter;
        for (;;) {
            while (XPending(m_display) > 0) {
                XEvent event;
                XNextEvent(m_display, &event);
                if (mapped && event.type == MapNotify && event.xmap.override_redirect) {
                    *window = event.xmap.window;
                    return true;
                }
                if (!mapped && event.type == UnmapNotify && event.xunmap.window == *window)
                    return true;
            }
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0)
                return false;
            pollfd connection{ConnectionNumber(m_display), POLLIN, 0};
            ::poll(&connection, 1, static_cast<int>(std::min<long long>(left.count(), 100)));
        }
    }

private:
    Display* m_display;
};

}  // namespace

int main(int argc, char** argv)
{
    bool sendReturn = false;
    int argument = 1;
    if (argc > argument && std::strcmp(argv[argument], "--return") == 0) {
        sendReturn = true;
        ++argument;
    }
    if (argc != argument + 1) {
        std::fprintf(stderr, "usage: %s [--return] <seconds>\n", argv[0]);
        return 2;
    }
    const double seconds = std::atof(argv[argument]);
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "bench_menu_latency: no X display\n");
        return 1;
    }
    int event = 0, error = 0, major = 0, minor = 0;
    if (!XTestQueryExtension(display, &event, &error, &major, &minor)) {
        std::fprintf(stderr, "bench_menu_latency: the X server has no XTest\n");
        return 1;
    }
    KeyProbe probe(display);
    std::vector<double> answers;
    const Clock::time_point start = Clock::now();
    if (sendReturn)
        probe.tap(XK_Return);
    Clock::time_point press = start;
    while (msBetween(start, Clock::now()) < seconds * 1000.0) {
        press = Clock::now();
        probe.tap(XK_f, XK_Alt_L);
        Window menu = 0;
        if (!probe.waitForPopup(true, &menu)) {
            std::fprintf(stderr, "bench_menu_latency: no menu appeared within a minute\n");
            return 1;
        }
        const double answer = msBetween(press, Clock::now());
        answers.push_back(answer);
        if (answer > 100.0)
            std::printf("  answer %.1f ms, %.0f ms after the start\n", answer, msBetween(start, press));
        probe.tap(XK_Escape);
        if (!probe.waitForPopup(false, &menu)) {
            std::fprintf(stderr, "bench_menu_latency: the menu did not close within a minute\n");
            return 1;
        }
        std::this_thread::sleep_until(press + kPressEvery);
    }
    XCloseDisplay(display);
    if (answers.empty())
        return 1;
    std::vector<double> sorted = answers;
    std::sort(sorted.begin(), sorted.end());
    std::printf("slowest %.1f ms  median %.1f ms  presses %zu  (first %.1f ms)\n", sorted.back(),
                sorted[sorted.size() / 2], sorted.size(), answers.front());
    return 0;
}
