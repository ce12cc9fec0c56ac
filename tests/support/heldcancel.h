// A window's own Cancel pressed while one of its runs is held at a step (a sort of its grid at its
// first step, a file's load once the file is read): the run stops and the window stays, with no
// close put off and no question asked. The caller starts the run and checks what the window shows
// afterwards (the rows or the text as they were).
//
// Threading: UI thread; the gate holds the run's worker.
#pragma once

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCoreApplication>
#include <QPointer>
#include <functional>
#include <memory>

#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/modulewindow.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/rescue.h"
#include "tests/support/stepgate.h"

enum class HeldRun { Sort, Load };

// Starts the run with `start`, holds it, clicks `cancel` and waits for the run to end; `dialogs`, the
// boxes in force, must be asked nothing meanwhile. False when the window went or the run did not end
// (a failure is recorded).
inline bool CancelHeldRun(ModuleWindow& window, HeldRun kind, const std::function<void()>& start,
                          QAbstractButton& cancel, const ScriptedDialogs& dialogs) {
    auto gate = std::make_shared<StepGate>();
    const auto hook = [kind](std::function<void()> hold) {
        if (kind == HeldRun::Sort)
            SetGridSortStepHook(hold ? [hold](int) { hold(); } : std::function<void(int)>());
        else
            SetDocumentLoadHook(std::move(hold));
    };
    hook([gate] { gate->Hold(); });
    struct Unhook {
        std::function<void(std::function<void()>)> hook;
        ~Unhook() { hook({}); }
    } unhook{hook};
    Rescue rescue([gate] { gate->Open(); });
    QPointer<ModuleWindow> alive(&window);
    const auto running = [&] {
        return alive && (kind == HeldRun::Sort ? GridSortRunning(*alive) : DocumentLoading(*alive));
    };
    const size_t asked = dialogs.Asked().size();
    start();
    EXPECT_TRUE(PumpUntil([&] { return gate->Reached(); }));
    EXPECT_TRUE(running());
    cancel.click();
    EXPECT_TRUE(alive && !alive->ClosePending()) << "the Cancel closes the window";
    gate->Open();
    const bool ended = PumpUntil([&] { return !running(); });
    EXPECT_TRUE(ended);
    EXPECT_TRUE(rescue.Done());
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(alive) << "the window went with the run";
    EXPECT_EQ(dialogs.Asked().size(), asked) << "the Cancel asked " << dialogs.Asked().back().text;
    return ended && alive;
}
