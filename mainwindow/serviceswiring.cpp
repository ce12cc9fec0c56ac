// The main window's side of the workbench services: the host they reach TFMain through, and the
// building of their menus, buttons, words and idle-time menu state.
#include <QComboBox>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QTimer>

#include "common/modulewindow/modulewindow.h"
#include "mainwindow/mainform.h"
#include "mainwindow/services/services.h"
#include "mainwindow/services/shutdown.h"
#include "mainwindow/services/workbenchhost.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "session/datasources.h"

namespace {

LineColour ColourOf(PaneColour c) {
    switch (c) {
        case PaneColour::Red:
            return LineColour::Red;
        case PaneColour::Maroon:
            return LineColour::Maroon;
        case PaneColour::Black:
            break;
    }
    return LineColour::Black;
}

class MainWindowHost : public WorkbenchHost {
  public:
    explicit MainWindowHost(TFMain& main) : m_(main) {}

    QWidget* MainWidget() override { return &m_; }
    std::string InstallDir() const override { return m_.MainInstallDir; }
    void AddMessageLine(const std::string& text) override { m_.AddMessageLine(text); }
    void AddBatch(const std::vector<std::string>& lines) override { m_.AddBatch(lines); }
    void AddPaneLine(const std::string& text, PaneColour colour) override {
        m_.WritePaneLine({text, ColourOf(colour)});
    }
    std::string OpenMenuItem(const std::string& kind) override { return m_.OpenMenuItem(kind); }
    QWidget* OpenModuleWindow(const std::string& kind, bool maximised) override {
        return m_.OpenModuleWindow(kind, maximised);
    }
    QWidget* ActiveModuleWindow() override {
        // The current window stays the target while a dialog of the workbench has the focus.
        QMdiSubWindow* sub = m_.MdiArea->currentSubWindow();
        return sub ? sub->widget() : nullptr;
    }
    std::vector<QWidget*> ModuleWindows() override {
        std::vector<QWidget*> out;
        for (QMdiSubWindow* sub : m_.MdiArea->subWindowList())
            if (sub->widget()) out.push_back(sub->widget());
        return out;
    }
    void SetTimerEnabled(bool on) override { m_.SetTimer(on); }
    void SetMainEnabled(bool on) override { m_.setEnabled(on); }
    SessionContext Context() override { return m_.Context(); }
    void ApplyUpdate(const ToolbarUpdate& update) override { m_.ApplyToolbarUpdate(update); }
    std::string DataSourceText() override { return m_.CBDataSrc->currentText().toStdString(); }
    std::string DatabaseText() override { return m_.CBDatabase->currentText().toStdString(); }
    void SelectDataSource(const std::string& name) override { m_.SelectDataSource(name); }
    void SetDataSourceText(const std::string& text) override {
        ToolbarUpdate u;
        u.dataSourceText = text;
        m_.ApplyToolbarUpdate(u);
    }
    void DataSourceChange() override { m_.CBDataSrcChange(); }
    void SetDatabaseText(const std::string& text) override {
        m_.CBDatabase->setEditText(QString::fromStdString(text));
    }
    void DatabaseChange() override { m_.CBDatabaseChange(); }
    void SetDatabaseEnabled(bool on) override { m_.CBDatabase->setEnabled(on); }
    void EnableServerMenus() override { m_.EnableServerMenus(); }
    void ReloadDataSources() override { m_.ReloadDataSources(); }
    void MarkPasswordReplyHandled() override { m_.PasswordReplyHandled = true; }

  private:
    TFMain& m_;
};

}  // namespace

void TFMain::BuildServices() {
    ServicesHost = std::make_unique<MainWindowHost>(*this);
    Services = std::make_unique<WorkbenchServices>(*ServicesHost);
    const ServiceMenus menus{File1,  Edit1,       Insert1,         Search1,
                             Set1,   DataSource1, DBMS1,           QryWorld1,
                             Tools1, Help1,       ModuleButtonRow, EditorButtonRow};
    Services->BuildMenus(menus);
    Services->RegisterWords(
        [this](const std::string& word, WorkbenchServices::SlotHandler handler, bool anywhere) {
            RegisterSlotWord(word, std::move(handler), anywhere);
        },
        [this](const std::string& word, WorkbenchServices::FileHandler handler, bool setsHandled) {
            RegisterFileWord(word, std::move(handler), setsHandled);
        });
    OnWindowChange = [this] { Services->WindowChanged(ActiveChildName); };

    // The menu state follows the focus while the workbench is idle.
    IdleMenuTimer = new QTimer(this);
    IdleMenuTimer->setObjectName("IdleMenuTimer");
    IdleMenuTimer->setInterval(100);
    connect(IdleMenuTimer, &QTimer::timeout, this, Guarded([this] { IdleMenuRefresh(); }));
    IdleMenuTimer->start();
}

void TFMain::IdleMenuRefresh() {
    if (Session.LoginDone && Services && isEnabled()) Services->UpdateEditorMenus();
}

void TFMain::ReloadDataSources() {
    std::vector<std::string> skippedRows;
    const Status loaded =
        LoadDataSources(*FParams, MainInstallDir, PwdAlphabet, skippedRows, [this] { PumpWhileWaiting(); });
    if (!skippedRows.empty()) AddBatch(skippedRows);
    if (!loaded.ok()) AddBatch({"Error:" + loaded.message()});
}

void TFMain::CleanUpAtExit() {
    ShutdownInput input;
    input.installDir = MainInstallDir;
    input.paneHeight = PaneHeight();
    input.dataSourceText = CBDataSrc->currentText().toStdString();
    input.rememberLast = RememberLastDataSource;
    input.windowKeys = KeyLocks.Keys();
    // No lock at all: whether another runs is not known, so nothing shared is deleted.
    input.othersRun = !sessionLock_ || !sessionLock_->Alone();
    const ShutdownResult result = RunShutdownCleanup(input);
    // The program ends anyway; what could not be kept is said once.
    if (!result.errors.empty()) {
        std::string text;
        for (const std::string& e : result.errors) text += e + "\n";
        AppDialogs().ShowMessage(text);
    }
}
