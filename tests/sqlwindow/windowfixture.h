// The SQL window under test: a QApplication on the offscreen platform, a session record of its own
// whose install directory is a temporary folder, and scripted dialogs that record every question.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "common/session/sessionrecord.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/sqlrun.h"
#include "tests/support/tempdir.h"

class SqlWindowTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int argc = 1;
        static char name[] = "sqlwindow_window_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        FData->InstallDirSlot = dir_;
        FData->LoginTimeout = 10;
        FData->ServerSlot = "PG1";
        FData->LoginSlot = "velmora";
        FData->PasswordSlot = "secret";
        FData->EConfirm = "N";
        dialogs_ = std::make_unique<ScopedAppDialogs>(&scripted_);
    }
    void TearDown() override {
        dialogs_.reset();
        FData = nullptr;
        FParams = nullptr;
    }
    std::unique_ptr<TFSqlRun> Open(const std::string& key = "SQL1") {
        auto window = std::make_unique<TFSqlRun>(key);
        window->show();
        QApplication::processEvents();
        return window;
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    TempDir tmp_{"velmora-sqlwin-"};
    const std::string dir_ = tmp_.path();
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    ScriptedDialogs scripted_;
    std::unique_ptr<ScopedAppDialogs> dialogs_;
};

// Puts the SQL into the editor, presses Run and waits for the run's end (false: it did not end).
inline bool RunToEnd(TFSqlRun& w, const std::string& sql, int ms = 30000) {
    w.RichEdit1->setPlainText(QString::fromStdString(sql));
    w.SBRunClick();
    return w.WaitRunEnded(ms);
}

inline int FindRow(TFSqlRun& w, int col, const std::string& text) {
    StringGrid& g = w.SG1->Grid();
    for (int r = 0; r < g.RowCount(); ++r) {
        if (g.Cells(col, r) == text) return r;
    }
    return -1;
}
