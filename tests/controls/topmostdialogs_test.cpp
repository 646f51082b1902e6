// Dialogs, boxes and modal windows that open while a window of the program
// stays on top open on top as well (and only for as long as they show);
// with no such window, and for plain windows, nothing changes.
#include "controls/topmostdialogs.h"

#include <QDialog>
#include <QMessageBox>
#include <QWidget>
#include <QWindow>

#include <functional>
#include <memory>

#include <gtest/gtest.h>

using namespace tamvero::controls;

namespace {

bool handleOnTop(const QWidget& window)
{
    return window.windowHandle() && window.windowHandle()->flags().testFlag(Qt::WindowStaysOnTopHint);
}

TEST(TopmostDialogKeeperTest, WhatOpensWhileAWindowStaysOnTopOpensOnTop)
{
    installTopmostDialogKeeper();
    QWidget topmost(nullptr, Qt::Window | Qt::WindowStaysOnTopHint);
    const struct {
        const char* window;
        bool topmostShown;
        std::function<std::unique_ptr<QWidget>()> make;
        bool keptOnTop;
    } rows[] = {
        {"dialog of the topmost window", true, [&] { return std::make_unique<QDialog>(&topmost); }, true},
        {"box without a parent", true, [] { return std::make_unique<QMessageBox>(); }, true},
        {"modal window", true,
         [] {
             auto window = std::make_unique<QWidget>();
             window->setWindowModality(Qt::ApplicationModal);
             return window;
         },
         true},
        {"plain window", true, [] { return std::make_unique<QWidget>(); }, false},
        {"dialog with no window on top", false, [] { return std::make_unique<QDialog>(); }, false},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.window);
        topmost.setVisible(row.topmostShown);
        const std::unique_ptr<QWidget> window = row.make();
        window->show();
        EXPECT_EQ(handleOnTop(*window), row.keptOnTop);
        EXPECT_EQ(staysOnTop(window.get()), row.keptOnTop);
        EXPECT_FALSE(window->windowFlags().testFlag(Qt::WindowStaysOnTopHint)) << "the widget keeps its flags";
        window->hide();
        EXPECT_FALSE(handleOnTop(*window)) << "not on top once it is gone";
    }

    // A dialog shown again takes the state of that moment.
    QDialog dialog;
    topmost.show();
    dialog.show();
    EXPECT_TRUE(handleOnTop(dialog));
    dialog.hide();
    topmost.hide();
    dialog.show();
    EXPECT_FALSE(handleOnTop(dialog));
    dialog.hide();

    // A box opened from a dialog kept on top stays on top too, even once
    // the window that stays on top has gone.
    topmost.show();
    dialog.show();
    topmost.hide();
    QMessageBox box(&dialog);
    box.show();
    EXPECT_TRUE(handleOnTop(box));
}

}  // namespace
