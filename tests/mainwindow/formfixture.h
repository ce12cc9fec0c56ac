// The main window under test on the offscreen platform: a Qt application, fresh session record and
// shared lists, scripted dialogs, and a new TFMain; everything is put back when the test ends.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <memory>
#include <string>

#include "common/session/sessionrecord.h"
#include "mainwindow/mainform.h"
#include "platform/ui/scripteddialogs.h"

// Creates the application object once per test program.
void EnsureQtApp();
// True when a line of the message pane holds the text.
bool PaneHas(const TFMain& form, const std::string& text);

class MainFormFixture : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    // Registers the module kinds the test opens; called before the form is made.
    virtual void RegisterKinds() = 0;

    ScriptedDialogs dialogs_;
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    std::unique_ptr<TFMain> form_;

  private:
    QString previousDir_;
};
