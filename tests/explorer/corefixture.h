// The explorer's core on a tree in memory with a main window played by the test: the pump answers
// the command files the explorer posts ("dbedsn.19" makes the named data source current with the
// stub driver's connection string), so expansions, switches and hand-offs run as in the program.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "explorer/core.h"
#include "platform/ui/scripteddialogs.h"
#include "tests/support/tempdir.h"

struct FakeServer {
    std::string name;
    std::string group;  // SYBASE, SQLSERVER, ORACLE, REPSYBASE
    std::string version = "15.7";
    std::string env = "DEV";
    std::string autoConnect = "Y";
    std::string connStr;  // what the main window's session gets
    std::string roles;
    std::string password = "pw";
};

class CoreFixture : public ::testing::Test {
  protected:
    void SetUp() override {
        ClearCommandFiles();
        ResetListers();
        ResetExtractors();
        SetReplicationFolders(nullptr);
        dir_ = std::make_unique<TempDir>("velmora-explorer-");
        // The program replaces these lists whole; they do not keep their memo names.
        params_.MDataSrc.Clear();
        params_.MMisc.Clear();
        params_.MModule = StringList{"ORACLE", "SYBASE", "SQLSERVER", "REPSYBASE"};
        previousDialogs_ = &AppDialogs();
        SetAppDialogs(&dialogs_);
    }
    void TearDown() override {
        core_.reset();
        SetAppDialogs(nullptr);
        ClearCommandFiles();
        ResetListers();
        ResetExtractors();
        SetReplicationFolders(nullptr);
    }

    void Register(const FakeServer& s) {
        servers_[s.name] = s;
        DataSourceEntry e;
        e.server = s.name + "_SRV";
        e.key = DataSourceKey(s.name);
        e.login = "sa";
        e.password = s.password;
        e.envType = s.env;
        e.autoConnect = s.autoConnect;
        e.confirmAction = "N";
        e.loginFlags = "NN";
        e.serverGroup = s.group;
        e.version = s.version;
        AppendDataSourceEntry(params_.MDataSrc, e);
        params_.LBDSN.Add(s.name + "," + s.env + "," + s.group);
        params_.LBEnvType.Add(s.env + "," + s.name + "," + s.group);
    }

    ExplorerCore& Core() {
        if (!core_) {
            ExplorerServices services;
            services.data = &data_;
            services.params = &params_;
            services.installDir = dir_->path();
            services.pump = [this] { Pump(); };
            services.switchTimeout = switchTimeout_;
            services.handOffTimeout = switchTimeout_;
            core_ = std::make_unique<ExplorerCore>(tree_, services);
        }
        return *core_;
    }

    // The main window's side of the command files.
    void Pump() {
        if (onPump_) onPump_();
        while (auto file = TakeCommandFile()) {
            requests_.push_back(file->Lines());
            if (file->LineOrEmpty(0) == "dbedsn.19" && answerSwitches_) MakeCurrent(file->LineOrEmpty(1));
        }
    }

    void MakeCurrent(const std::string& name) {
        auto it = servers_.find(name);
        if (it == servers_.end() || failSwitch_) {
            data_.ConnResultSlot = "Err";
            data_.SwitchStateSlot = "Y";
            return;
        }
        const FakeServer& s = it->second;
        data_.DsnKeySlot = DataSourceKey(name);
        data_.ConnStrSlot = s.connStr;
        data_.AutoConnectSlot = "Y";
        data_.RoleSlot = s.roles;
        data_.ServerSlot = name;
        data_.ServerVersionSlot = NormaliseVersionOrZero(s.version);
        data_.SwitchStateSlot = "Y";
    }

    // The nodes of a path, expanded from the top.
    TreeNode Open(const std::vector<std::string>& path) {
        TreeNode node = nullptr;
        std::vector<std::string> sofar;
        for (const std::string& p : path) {
            sofar.push_back(p);
            node = tree_.Find(sofar);
            EXPECT_NE(node, nullptr) << p;
            if (!node) return nullptr;
            Core().TreeView1Expanding(node);
        }
        return node;
    }

    // Expands the last node of the path only.
    TreeNode Expand(const std::vector<std::string>& path) {
        TreeNode node = tree_.Find(path);
        EXPECT_NE(node, nullptr) << path.back();
        if (node) Core().TreeView1Expanding(node);
        return node;
    }

    std::vector<std::string> Requests(const std::string& word) const {
        std::vector<std::string> names;
        for (const auto& r : requests_)
            if (!r.empty() && r[0] == word) names.push_back(r.size() > 1 ? r[1] : "");
        return names;
    }

    std::string Path(const std::string& name) const { return (*dir_) / name; }

    TFData data_;
    TFParams params_;
    MemoryTree tree_;
    ScriptedDialogs dialogs_;
    std::unique_ptr<TempDir> dir_;
    std::unique_ptr<ExplorerCore> core_;
    std::map<std::string, FakeServer> servers_;
    std::vector<std::vector<std::string>> requests_;
    std::function<void()> onPump_;
    bool answerSwitches_ = true;
    bool failSwitch_ = false;
    std::chrono::milliseconds switchTimeout_{std::chrono::seconds(20)};
    Dialogs* previousDialogs_ = nullptr;
};
