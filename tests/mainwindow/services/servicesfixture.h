// The fixture of the services' widget tests: a private install directory, the session record and
// lists, scripted dialogs, a FakeHost and the services with their words registered in a small
// dispatcher of the test's own.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <filesystem>
#include <map>
#include <memory>

#include "common/modulewindow/commandqueue.h"
#include "common/modulewindow/documentfile.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/datasourceentry.h"
#include "explorer/dbecust.h"
#include "explorer/popup.h"
#include "fakehost.h"
#include "mainwindow/services/services.h"
#include "platform/files/files.h"
#include "platform/ui/guard.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/filereads.h"
#include "tests/support/pumpuntil.h"
#include "tests/support/testpaths.h"

inline GuardedApplication& ServicesApp() {
    static int argc = 1;
    static char name[] = "mainwindow_services_test";
    static char* argv[] = {name, nullptr};
    static auto* app = new GuardedApplication(argc, argv);
    return *app;
}

class ServicesTest : public ::testing::Test {
  protected:
    ServicesTest() { ServicesApp(); }

    void SetUp() override {
        dir_ = ::testing::TempDir() + "/services_" + std::to_string(::getpid()) + "_" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name();
        std::filesystem::remove_all(dir_);
        std::filesystem::create_directories(dir_ + "/data");
        std::filesystem::create_directories(dir_ + "/help");
        std::filesystem::copy_file(std::string(VELMORA_SOURCE_DIR) + "/help/kvohelp.hlp",
                                   dir_ + "/help/kvohelp.hlp");
        QDir::setCurrent(QString::fromStdString(dir_));
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        FData->InstallDirSlot = dir_;
        // Each kind's ODBC driver, as the start finds them: no login goes out without its kind's.
        FData->AseDriverSlot = "Adaptive Server Enterprise";
        FData->MssDriverSlot = "SQL Server";
        FData->OraDriverSlot = "Oracle";
        ClearCommandFiles();
        scoped_ = std::make_unique<ScopedAppDialogs>(&dialogs_);
        host_ = std::make_unique<FakeHost>(dir_);
        host_->factories[kPopupKind] = CreatePopup;
        host_->factories[kDBECustKind] = CreateDBECust;
        services_ = std::make_unique<WorkbenchServices>(*host_);
        services_->RegisterWords(
            [this](const std::string& w, WorkbenchServices::SlotHandler h, bool anywhere) {
                slotWords_.push_back({w, std::move(h), anywhere});
            },
            [this](const std::string& w, WorkbenchServices::FileHandler h, bool) {
                fileWords_[w] = std::move(h);
            });
        // Loaded entries start at line 0, as the load clears the memo's design line first.
        FParams->MDataSrc.Clear();
        Register("prod1", "sa", "secret", "Y", "SYBASE");
        Register("dev1", "dev", "", "N", "SYBASE");
    }

    void TearDown() override {
        services_.reset();
        host_.reset();
        scoped_.reset();
        QApplication::processEvents();
        FData = nullptr;
        FParams = nullptr;
        ClearCommandFiles();
        QDir::setCurrent(QDir::tempPath());
        std::filesystem::remove_all(dir_);
    }

    void Register(const std::string& name, const std::string& login, const std::string& password,
                  const std::string& autoConnect, const std::string& group) {
        DataSourceEntry e;
        e.server = name + "srv";
        e.key = DataSourceKey(name);
        e.login = login;
        e.password = password;
        e.envType = "DEV";
        e.autoConnect = autoConnect;
        e.confirmAction = "N";
        e.loginFlags = "NN";
        e.serverGroup = group;
        e.version = "15.7";
        e.host = "localhost";
        e.port = "5000";
        AppendDataSourceEntry(FParams->MDataSrc, e);
    }

    // Serves one slot word as the dispatcher does.
    void ServeSlot(const std::string& text) {
        for (const auto& w : slotWords_) {
            if (w.anywhere ? text.find(w.word) != std::string::npos : text == w.word) {
                w.handler(text);
                return;
            }
        }
        ADD_FAILURE() << "no slot word for " << text;
    }

    // Serves every waiting command file, oldest first; returns the words served.
    std::vector<std::string> ServeFiles() {
        std::vector<std::string> served;
        while (auto lines = TakeCommandFile()) {
            auto it = fileWords_.find(lines->LineOrEmpty(0));
            if (it == fileWords_.end()) continue;
            served.push_back(lines->LineOrEmpty(0));
            it->second(*lines);
        }
        return served;
    }

    void Post(const StringList& lines) {
        PostCommandFile(lines);
        ServeFiles();
    }

    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // File > Open loads the file off the window's thread: returns once no window loads a file.
    void OpenAndWait() {
        services_->Open1Click();
        EXPECT_TRUE(PumpUntil([] { return !FileReadLasts(); }));
    }
    void Write(const std::string& name, const std::vector<std::string>& lines) {
        ASSERT_TRUE(WriteTextLines(Path(name), lines).ok());
    }

    struct SlotWord {
        std::string word;
        WorkbenchServices::SlotHandler handler;
        bool anywhere;
    };
    std::string dir_;
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<ScopedAppDialogs> scoped_;
    std::unique_ptr<FakeHost> host_;
    std::unique_ptr<WorkbenchServices> services_;
    std::vector<SlotWord> slotWords_;
    std::map<std::string, WorkbenchServices::FileHandler> fileWords_;
};
