// The workbench state the configuration window tests start from: an application, settings that
// point at the isql stand-in and a temporary install directory, no registered data source, and
// scripted dialogs. UI thread.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <string>

#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/clients/standinfixture.h"
#include "tests/support/tempdir.h"

class ConfigWindowFixture : public ::testing::Test {
  protected:
    explicit ConfigWindowFixture(const std::string& dirPrefix) : dir_(dirPrefix) {}

    void SetUp() override {
        static int argc = 1;
        static char name[] = "configuration_test";
        static char* argv[] = {name, nullptr};
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_.InstallDirSlot = dir_.path();
        data_.IsqlSlot = clientstandin::ToolPath("isql");
        data_.AseDriverSlot = "Adaptive Server Enterprise";
        data_.LoginTimeout = 5;
        FData = &data_;
        FParams = &params_;
        params_.MDataSrc.Clear();
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        SetAppDialogs(nullptr);
        FData = nullptr;
        FParams = nullptr;
    }
    void RegisterSource(const std::string& name, const std::string& server, const std::string& group,
                        const std::string& login, const std::string& host, const std::string& port,
                        const std::string& password, const std::string& version = "") {
        DataSourceEntry e;
        e.server = server;
        e.version = version;
        e.key = DataSourceKey(name);
        e.login = login;
        e.password = password;
        e.autoConnect = "Y";
        e.loginFlags = "NN";
        e.serverGroup = group;
        e.host = host;
        e.port = port;
        AppendDataSourceEntry(params_.MDataSrc, e);
    }

    TempDir dir_;
    TFData data_;
    TFParams params_;
    ScriptedDialogs dialogs_;
};
