// The one application object the widget tests share (offscreen platform, set by the test runner).
#pragma once

#include "platform/ui/guard.h"

inline GuardedApplication& TestApp() {
    static int argc = 1;
    static char name[] = "platform_ui_widgets_test";
    static char* argv[] = {name, nullptr};
    // Never destroyed: tearing Qt down among other static destructors at exit is not safe.
    static auto* app = new GuardedApplication(argc, argv);
    return *app;
}

#include <gtest/gtest.h>

// Base of fixtures whose members need the application while they are built.
class AppTest : public ::testing::Test {
protected:
    AppTest() { TestApp(); }
};
