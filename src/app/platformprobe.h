#pragma once
// Whether a Qt platform starts, asked in a child process before the program
// makes its application object. Qt falls back to the next platform of its
// list only when a platform refuses to be made (xcb and wayland with no
// display to reach). Others end the process inside that construction when
// they find no device (eglfs, minimalegl: an abort) or start without any
// screen (linuxfb without a framebuffer), which no window, dialog or build
// survives; a child that makes the application object in their place tells
// which.
#include <QByteArray>

namespace tamvero::app {

// True for a platform list (Qt's form, "xcb;wayland", options after a
// colon) each of whose platforms either refuses to be made when it cannot
// start (xcb, wayland and its variants) or needs no display (offscreen,
// minimal): Qt's own fallback covers it, and no probe is needed.
bool fallsBackByItself(const QByteArray& platforms);

// Makes an application object on `platforms` (Qt's list form) in a child
// process and answers whether it started with a screen. The child says
// nothing (its output goes nowhere), leaves no core file, and is ended
// after 20 s. Call before any thread starts.
bool platformStartsWithScreen(const QByteArray& platforms);

}  // namespace tamvero::app
