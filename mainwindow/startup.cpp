// The start-up sequence of TFMain and the login panel it leaves.
#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QGuiApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QScreen>
#include <QSplitter>
#include <QTabBar>
#include <QTextEdit>

#include "common/client/clienttimeout.h"
#include "common/install/installfiles.h"
#include "common/modulewindow/modulewindow.h"
#include "common/session/password.h"
#include "common/session/servernames.h"
#include "common/session/sessionrecord.h"
#include "mainwindow/mainform.h"
#include "mainwindow/services/services.h"
#include "platform/files/files.h"
#include "platform/registry/installdir.h"
#include "platform/registry/registry.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dropdowncombo.h"
#include "session/clientdiscovery.h"
#include "session/connect.h"
#include "session/datasources.h"
#include "session/queryrunner.h"
#include "platform/ui/itemlists.h"

namespace {

constexpr const char* kKvoSqlMissing = "Velmora Client Not Found...";

std::string ReadShortDatePattern() {
    Registry registry(RootKey::CurrentUser);
    if (!registry.OpenKey("Control Panel\\International", true).ok()) return {};
    return LowerCase(registry.ReadString("sShortDate"));
}

}  // namespace

bool TFMain::FormShow() {
    const QStringList args = QCoreApplication::arguments();
    if (args.size() > 1) FData->SwitchArgSlot = args[1].toStdString();
    FData->LoginTimeout = 30;
    ClearPane();

    PwdAlphabet = ReadPasswordAlphabet();
    FData->PwdAlphabetSlot = PwdAlphabet;

    ProductConstants.Clear();
    for (int i = 0; i < 13; ++i) ProductConstants.Add("");
    ProductConstants.Set(0, "Velmora Program Setup ");
    ProductConstants.Set(4, kProductKey);
    ProductConstants.Set(7, "KVO");

    const std::string installDir = ReadInstallDirectory();
    // A registry line that does not read is said where the user looks, once.
    std::vector<std::string> registryFindings;
    for (const RegistryFileFinding& finding : TakeRegistryFindings())
        registryFindings.push_back(RegistryFindingText(finding));
    for (const std::string& line : registryFindings) REError.Add("Error:" + line);
    if (!registryFindings.empty()) AddMessageLine("");
    if (installDir.empty()) {
        ShowMessage("ErrorCode: 00");
        // The workbench closes: a broken line may be why no install directory was found.
        for (const std::string& line : registryFindings) ShowMessage(line);
        return false;
    }
    // Work files, hand-off files and passwords live here: a directory others can write is refused.
    const Status usable = CheckInstallDirectory(installDir);
    if (!usable.ok()) {
        ShowMessage(usable.message());
        return false;
    }
    QDir::setCurrent(QString::fromStdString(installDir));
    // What a killed workbench or agent left: engine scripts with passwords, writes not yet in place.
    const std::vector<std::string> swept = SweepAtStart(installDir);
    for (const std::string& path : swept) REError.Add("Info:Removed what a run of a process gone left: " + path);
    if (!swept.empty()) AddMessageLine("");
    MainInstallDir = installDir;
    // A second workbench here shares the work files and the log: said at once, the log kept.
    Status lockWhy;
    sessionLock_.reset();
    sessionLock_ = SharedLock::Take(installDir + "/" + kWorkbenchLockFile, lockWhy);
    logOnlyAdded_ = !sessionLock_;
    if (!sessionLock_ || !sessionLock_->Alone()) {
        REError.Add(sessionLock_ ? "Error:Another Velmora session runs in " + installDir +
                                       ": each keeps the work files of its own windows, and the messages of "
                                       "both are added to velmora.log"
                                 : "Error:" + lockWhy.message() + ": velmora.log is only added to");
        AddMessageLine("");
        ShowMessage("Multiple Velmora sessions are not supported.");
    }
    FData->InstallDirSlot = installDir;
    DownMessageWindow->setEnabled(false);

    const std::string shortDate = ReadShortDatePattern();
    ApplyClientTimeoutSetting();

    const DiscoveryResult discovery = DiscoverClientTools(installDir, ClientEnvironment::FromProcess());
    for (const std::string& message : discovery.messages) ShowMessage(message);
    if (!discovery.proceed) return true;

    DriverChoice drivers;
    const Status listed = ClassifyOdbcDrivers(*FData, drivers);
    if (!listed.ok()) {
        ShowMessage(listed.message());
        return false;
    }

    const std::string dateOrder = DateOrderOf(shortDate);
    SetShortDateFormat(ShortDateFormatFor(dateOrder));
    SetLongTimeFormat("HH:nn:ss");
    FData->DateOrderSlot = dateOrder;

    FData->AseDriverSlot = drivers.ase;
    FData->MssDriverSlot = drivers.mss;
    FData->OraDriverSlot = drivers.ora;

    FParams->MModule.Clear();
    CBSType->clear();
    for (const char* kind : {"ORACLE", "SYBASE", "SQLSERVER", "REPSYBASE"}) {
        FParams->MModule.Add(kind);
        CBSType->addItem(kind);
    }
    CBSType->setCurrentIndex(-1);

    const std::vector<std::string> missingClients =
        PublishClientLocations(installDir, *FData, *FParams, ClientLocationLines);
    if (!missingClients.empty()) AddBatch(missingClients);

    std::vector<std::string> skippedRows;
    const Status loaded =
        LoadDataSources(*FParams, installDir, PwdAlphabet, skippedRows, [this] { PumpWhileWaiting(); });
    if (!skippedRows.empty()) AddBatch(skippedRows);
    if (!loaded.ok()) {
        ShowMessage(loaded.message());
        // Without the repository engine the workbench cannot work at all.
        if (loaded.message().find(kKvoSqlMissing) != std::string::npos) {
            QuitWithoutAsking = true;
            return false;
        }
    }

    BBOKClick();

    const std::string lastFile = ProductConstants[7] + "connect.env";
    StringList last;
    if (FileExists(lastFile) && last.LoadFromFile(lastFile).ok() && last.Count() > 0 &&
        !Trim(last[0]).empty()) {
        SelectDataSource(last[0]);
        CBDataSrcChange();
    }
    return true;
}

void TFMain::BBOKClick() {
    // A second press (the start-up presses OK itself) would open a second explorer.
    if (Session.LoginDone) return;
    BusyCursorScope busy;
    TabSet1->setFixedHeight(20);
    Pstart->hide();
    PLogo->hide();
    PLogin->hide();
    PMenu->show();
    Splitter1->show();
    TabSet1->show();
    for (QMenu* menu :
         {File1, Edit1, Insert1, Search1, Set1, DataSource1, DBMS1, QryWorld1, Tools1, Windows1, Help1})
        menu->menuAction()->setVisible(true);
    PMessage->show();
    SetPaneHeight(100);
    DownMessageWindow->setEnabled(true);
    UpMessageWindow->setEnabled(false);

    StringList settings;
    if (FileExists("dbecust.dat") && settings.LoadFromFile("dbecust.dat").ok()) {
        RememberLastDataSource = settings.LineOrEmpty(6);
        int timeout = 0;
        if (settings.Count() > 7 && !Trim(settings[7]).empty()) {
            if (TryStrToInt(Trim(settings[7]), timeout) && timeout >= 0) {
                FData->LoginTimeout = timeout;
            } else {
                REError.Add("Info:dbecust.dat line 8 is not a number of seconds; the login timeout stays " +
                            IntToStr(FData->LoginTimeout));
                AddMessageLine("");
            }
        }
    }

    FDBExplore = OpenModuleWindow("DBExplore", true);
    HandledWindowKey = "FDBExplore";
    DsnRe->setVisible(false);

    if (QScreen* screen = QGuiApplication::primaryScreen()) {
        const QRect area = screen->availableGeometry();
        setGeometry(area.left() + 10, area.top() + 25, area.width() - 50, area.height() - 50);
    }

    Session.LoginDone = true;
    // The editor commands wait for a window that can take them.
    if (Services) {
        for (const char* group :
             {"DisableEditorCommands", "DisableInsertMenu", "DisableSaveCommands", "DisableFormatCommands"})
            Services->SwitchGroup(group);
    }
    Session.CurrentServerGroup = CBSType->currentText().toStdString();
    EnableServerMenus();
    SetTimer(true);
}

void TFMain::CBDSNDropDown() {
    StringList names;
    names.SetSorted(true);
    const Status listed =
        ListServerNames(CBSType->currentText().toStdString(), names, ClientLocationLines.Lines());
    const QString text = CBDSN->currentText();
    CBDSN->clear();
    AddItems(CBDSN, names.Lines());
    CBDSN->setEditText(text);
    if (!listed.ok()) {
        ShowMessage(listed.message());
        // The program ends here whatever the answer to the closing question.
        CloseApplication();
        if (CloseAnswer == 888) {
            QuitWithoutAsking = true;
            CloseApplication();
        }
    }
}
