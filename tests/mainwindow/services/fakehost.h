// A WorkbenchHost over a bare multiple-document area for the services' widget tests: window keys
// per kind, module windows from the services' own factory, the message pane as a list of lines,
// the session routines with a query runner that answers from a script.
#pragma once

#include <QMainWindow>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "common/session/datasourcelookup.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/services/standins.h"
#include "mainwindow/services/workbenchhost.h"
#include "session/connect.h"

// Answers the version query with a server banner unless told to fail; records every statement.
class ScriptedRunner : public QueryRunner {
  public:
    bool fail = false;
    std::vector<std::string> connStrings;
    MainQueryResult RunQuery(const std::string& connStr, const std::string& statement, int,
                             const std::string&) override {
        connStrings.push_back(connStr);
        MainQueryResult r;
        r.ran = true;
        if (fail) {
            r.status = 1;
            r.errorText = "Login failed";
            r.lines = StringList{"Login failed"};
            return r;
        }
        if (statement.find("@@version") != std::string::npos) {
            r.lines = StringList{"Adaptive Server Enterprise/15.7/EBF 1/P/x86_64/Enterprise Linux"};
        } else {
            r.lines = StringList{"master"};
        }
        return r;
    }
    MainQueryResult RunClient(const MainClientLogin&, const StringList&, const std::string&) override {
        MainQueryResult r;
        r.status = 2;
        return r;
    }
};

class FakeHost : public WorkbenchHost, public MessageSink {
  public:
    explicit FakeHost(const std::string& installDir) : installDir_(installDir) {
        main_.resize(1000, 700);
        area_ = new QMdiArea(&main_);
        main_.setCentralWidget(area_);
        main_.show();
    }

    // ---- what tests look at ----
    std::vector<std::string> pane;
    std::vector<std::string> openedKinds;
    bool mainEnabled = true;
    bool passwordReplyHandled = false;
    int reloads = 0;
    std::string dataSourceText, databaseText;
    bool databaseEnabled = true;
    int dataSourceChanges = 0;
    MainSession session;
    ScriptedRunner runner;
    QMdiArea* area() { return area_; }

    // ---- WorkbenchHost ----
    QWidget* MainWidget() override { return &main_; }
    std::string InstallDir() const override { return installDir_; }
    void AddMessageLine(const std::string& text) override { pane.push_back(text); }
    void AddBatch(const std::vector<std::string>& lines) override {
        pane.insert(pane.end(), lines.begin(), lines.end());
    }
    void AddPaneLine(const std::string& text, PaneColour) override { pane.push_back(text); }
    std::string OpenMenuItem(const std::string& kind) override {
        const std::string key = kind + std::to_string(++counters_[kind]);
        if (FData) FData->WindowKeySlot = key;
        session.SelectedWindowKey = key;
        return key;
    }
    QWidget* OpenModuleWindow(const std::string& kind, bool maximised) override {
        const std::string key = OpenMenuItem(kind);
        ModuleWindow* w = CreateServiceWindow(kind, key);
        if (!w) return nullptr;
        openedKinds.push_back(kind);
        QMdiSubWindow* sub = area_->addSubWindow(w);
        sub->setAttribute(Qt::WA_DeleteOnClose);
        sub->setWindowTitle(QString::fromStdString(key));
        sub->show();
        if (maximised) sub->showMaximized();
        area_->setActiveSubWindow(sub);
        return w;
    }
    QWidget* ActiveModuleWindow() override {
        QMdiSubWindow* sub = area_->activeSubWindow();
        if (!sub) {
            const auto list = area_->subWindowList();
            sub = list.isEmpty() ? nullptr : list.last();
        }
        return sub ? sub->widget() : nullptr;
    }
    std::vector<QWidget*> ModuleWindows() override {
        std::vector<QWidget*> out;
        for (QMdiSubWindow* s : area_->subWindowList())
            if (s->widget()) out.push_back(s->widget());
        return out;
    }
    void SetTimerEnabled(bool) override {}
    void SetMainEnabled(bool on) override { mainEnabled = on; }
    SessionContext Context() override { return {*FData, *FParams, session, runner, *this}; }
    void ApplyUpdate(const ToolbarUpdate& u) override {
        if (u.dataSourceText) dataSourceText = *u.dataSourceText;
    }
    std::string DataSourceText() override { return dataSourceText; }
    std::string DatabaseText() override { return databaseText; }
    void SelectDataSource(const std::string& name) override {
        const bool listed =
            LookupDataSource(FParams->MDataSrc, name).status != DataSourceLookupStatus::NotFound;
        dataSourceText = listed ? name : "";
    }
    void SetDataSourceText(const std::string& text) override { dataSourceText = text; }
    void DataSourceChange() override {
        ++dataSourceChanges;
        SessionContext ctx = Context();
        ApplyUpdate(ChooseDataSource(ctx, dataSourceText, databaseText));
    }
    void SetDatabaseText(const std::string& text) override { databaseText = text; }
    void DatabaseChange() override {}
    void SetDatabaseEnabled(bool on) override { databaseEnabled = on; }
    void EnableServerMenus() override {}
    void ReloadDataSources() override { ++reloads; }
    void MarkPasswordReplyHandled() override { passwordReplyHandled = true; }

    // ---- MessageSink ----
    void ShowMessage(const std::string& text) override { pane.push_back(text); }
    std::string Stamp() const override { return "01/02/2026 10:00:00"; }

    bool PaneHas(const std::string& text) const {
        for (const std::string& l : pane)
            if (l.find(text) != std::string::npos) return true;
        return false;
    }

  private:
    std::string installDir_;
    QMainWindow main_;
    QMdiArea* area_ = nullptr;
    std::map<std::string, int> counters_;
};
