/*
 * Runs the administration window of one Oracle server as a set of tabs around shared OK and Get
 * buttons. OK asks the current tab's section for an AdminAction, confirms its script, sends the
 * statements one at a time to the session's server or a registered target, then reloads what the
 * tab shows. Tabs are told apart by their tab text, so that text is the key from show handler to
 * section to reload. The run helpers pass data through members: StatementList goes in, and
 * ResultList, RunErrorFlag, Outcome and RanBefore come out. SBOKClick clears Outcome before a
 * section runs, because sections and RunStatements add to it.
 */
#include "admin/oracle/odbadmin.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>

#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oracopy.h"
#include "common/modulewindow/messagerelay.h"
#include "common/odbc/oraclesql.h"
#include "common/session/datasourcelookup.h"
#include "common/session/roles.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

using namespace odb;

TFODBAdmin* FODBAdmin = nullptr;

namespace {

// Object names by tab position. The constructor indexes this array with the tab number, so it must
// stay in the order of the addTab calls and hold an entry for every tab.
const char* const kPages[] = {"Tablespace",    "DBLink",        "Database", "User",   "Role",
                              "ObjPermission", "SysPermission", "Monitor",  "Compare"};

// Puts a line break between lines but none at the end: "a" and "b" give "a\nb", and an empty list
// gives an empty text.
std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
    return text;
}

}  // namespace

ModuleWindow* CreateODBAdmin(const std::string& key) { return new TFODBAdmin(key); }

TFODBAdmin::TFODBAdmin(const std::string& key, QWidget* parent)
    : AdminFormPattern("ODBAdmin", key, parent) {
    setObjectName("FODBAdmin");
    setWindowTitle(Q(key));
    LRowCount->hide();
    Memo2.Add("Memo2");
    RichEdit1.Add("RichEdit1");
    PageControl1 = Named(new QTabWidget(this), "PageControl1");
    PageControl1->addTab(BuildTablespacePage(), "Tablespace");
    PageControl1->addTab(BuildDBLinkPage(), "DBLink");
    PageControl1->addTab(BuildDatabasePage(), "Database");
    PageControl1->addTab(BuildUserPage(), "User");
    PageControl1->addTab(BuildRolePage(), "Role");
    PageControl1->addTab(BuildObjPermissionPage(), "ObjPermission");
    PageControl1->addTab(BuildSysPermissionPage(), "SysPermission");
    PageControl1->addTab(BuildMonitorPage(), "Monitor");
    PageControl1->addTab(BuildComparePage(), "Compare");
    for (int i = 0; i < PageControl1->count(); ++i) PageControl1->widget(i)->setObjectName(kPages[i]);
    SetBody(PageControl1);
    // The relay sends the outbox twice a second.
    Timer12->setInterval(500);
    // Connected only after the tabs are in, because adding the first tab already emits
    // currentChanged and would start a page load inside the constructor.
    connect(PageControl1, &QTabWidget::currentChanged, this,
            Guarded([this](int index) { PageShow(index); }));
    connect(SBOK, &QPushButton::clicked, this, Guarded(this, &TFODBAdmin::SBOKClick));
    connect(SBGet, &QPushButton::clicked, this, Guarded(this, &TFODBAdmin::SBGetClick));
    // Help names this window's own topic.
    disconnect(SBHelp, &QPushButton::clicked, nullptr, nullptr);
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFODBAdmin::ODBHelpClick));
    FODBAdmin = this;
    // The first load waits for the event loop, so it runs after construction has finished; with
    // this window as context, Qt drops the call if the window is destroyed first.
    QTimer::singleShot(0, this, Guarded([this] { FormShow(); }));
}

TFODBAdmin::~TFODBAdmin() {
    // A window created later may have taken the pointer over, so it is cleared only while it still
    // names this one.
    if (FODBAdmin == this) FODBAdmin = nullptr;
}

void TFODBAdmin::FormShow() {
    if (RunInProgress()) return;
    LoadSessionParams();
    PageControl1->setCurrentIndex(0);
    // Called directly because setCurrentIndex emits nothing when the first tab is already current,
    // which is the case when the window opens.
    TablespaceShow();
}

void TFODBAdmin::PageShow(int index) {
    // The run of an OK owns the work lists; a page shown meanwhile loads on its next show.
    if (index < 0 || RunInProgress()) return;
    const std::string page = S(PageControl1->tabText(index));
    // A report Get on ObjPermission leaves OK disabled; another page has its own OK.
    SBOK->setEnabled(true);
    if (page == "Tablespace")
        TablespaceShow();
    else if (page == "DBLink")
        DBLinkShow();
    else if (page == "Database")
        DatabaseShow();
    else if (page == "User")
        UserShow();
    else if (page == "Role")
        RoleShow();
    else if (page == "ObjPermission")
        ObjPermissionShow();
    else if (page == "SysPermission")
        SysPermissionShow();
    else if (page == "Monitor")
        MonitorShow();
    else if (page == "Compare")
        CompareShow();
}

OracleRunSettings TFODBAdmin::RunSettings() const {
    OracleRunSettings s;
    s.sessionConnectionString = Session().ConnStr;
    s.oraDriver = FData ? FData->OraDriverSlot : std::string();
    s.loginTimeout = FData ? FData->LoginTimeout : 0;
    s.trace = FData && FData->DebugOn();
    return s;
}

// Sends StatementList once and waits for the outcome. Mode 9 and above goes to
// Runner.TargetServer, anything lower to the session's connection, and mode 1 also sets the names
// flag. The settings, lines and target are copied first and captured by value, so the worker reads
// none of the window's members while it runs.
void TFODBAdmin::RunOdbcScript(int mode) {
    const OracleRunSettings settings = RunSettings();
    const std::vector<std::string> lines = StatementList;
    const bool onTarget = mode >= 9;
    const bool names = mode == 1;
    const AdminTarget target = Runner.TargetServer;
    std::optional<OracleRunOutcome> ran = RunAway(
        [settings, lines, names, onTarget, target](WorkerStop& stop) {
            return RunOracleScript(settings, lines, names, onTarget, target, &stop.odbc);
        },
        [lines, read = Reading()](const OracleRunOutcome& late) {
            return AdminLateRunLines(DateTimeToStr(Now()), lines, read, late.status == 1, late.cancelled,
                                     late.resultLines, late.traceLines);
        });
    // An empty result means the run was given up before it answered. It is turned into a failed
    // outcome with status 1, so RunStatements counts it as a failure and a stopping loop ends
    // there.
    if (!ran) {
        OracleRunOutcome stopped;
        stopped.status = 1;
        stopped.cancelled = true;
        stopped.resultLines = {"Cancelled"};
        ran = stopped;
    }
    const OracleRunOutcome& out = *ran;
    ResultList = out.resultLines;
    ResultCells = out.resultCells;
    ResultRows = out.rows;
    RunErrorFlag = out.status;
    ShowTrace(out.traceLines);
    for (const std::string& box : out.boxes) AppDialogs().ShowMessage(box);
}

// Runs the statements in order and gathers their result lines. With three statements of which the
// second fails, stopOnFailure leaves failed at 1, Outcome.ran up by 2, one entry in RanBefore and
// RanTotal at 3. Without it the third runs too, but RanBefore still holds one entry, since it
// stops growing at the first failure.
int TFODBAdmin::RunStatements(const std::vector<std::string>& lines, bool onTarget, bool stopOnFailure) {
    int failed = 0;
    std::vector<std::string> results;
    RanBefore.clear();
    const std::vector<std::vector<std::string>> statements = SplitStatements(lines);
    for (const std::vector<std::string>& statement : statements) {
        StatementList = statement;
        RunOdbcScript(onTarget ? 9 : 0);
        ++Outcome.ran;
        results.insert(results.end(), ResultList.begin(), ResultList.end());
        if (RunErrorFlag != 0) {
            ++failed;
            ++Outcome.failed;
            if (stopOnFailure) break;
        } else if (failed == 0) {
            RanBefore.push_back(AdminScriptText(statement));
        }
    }
    // The loop left the last single statement and its results in the shared members. The whole
    // list and the collected lines are put back; cells and rows belonged to one statement only, so
    // they are emptied.
    StatementList = lines;
    ResultList = results;
    ResultCells.clear();
    ResultRows.clear();
    RunErrorFlag = failed ? 1 : 0;
    RanTotal = statements.size();
    return failed;
}

bool TFODBAdmin::LookupTarget(const std::string& name) {
    const RegisteredServerLookup found =
        FindRegisteredServer(FParams ? FParams->MDataSrc : StringList(), name);
    // Nothing of an earlier target stays for a name that may not be used.
    Runner.TargetServer = found.Usable() ? AdminTargetOf(found.entry) : AdminTarget{};
    if (!found.Usable()) AppDialogs().ShowMessage(found.message);
    return found.Usable();
}

std::vector<std::string> TFODBAdmin::OtherOracleServers() const {
    if (!FParams) return {};
    return OraTargetNames(FParams->MDataSrc, Session().Server, false, false);
}

bool TFODBAdmin::WindowHasDba() const { return HasDbaRole(Session().Role); }

void TFODBAdmin::ODBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "DBMS", "odbadmin");
}

void TFODBAdmin::SBGetClick() {
    const std::string page = S(PageControl1->tabText(PageControl1->currentIndex()));
    if (page == "ObjPermission")
        ObjPermissionGet();
    else if (page == "SysPermission")
        SysPermissionGet();
}

void TFODBAdmin::SBOKClick() {
    if (RunInProgress()) return;
    ActionScope scope(*this);
    if (!scope) return;
    if (!ConfirmSessionAction()) return;
    // Everything a section or run reports through members is reset before the section is called,
    // so a note, count or ended flag from the previous OK can't reach this one's messages.
    ActionCaption.clear();
    ActionEnded = false;
    CompletionNote.clear();
    Outcome = {};
    SetBusyAnimation("E");
    LoadSessionParams();
    RunTarget = "F";
    if (UpperCase(Session().TypeCode) != "ORA") {
        SetBusyAnimation("D");
        return;
    }
    StatementList.clear();
    const std::string caption = S(PageControl1->tabText(PageControl1->currentIndex()));
    AdminAction action;
    if (caption == "Tablespace")
        action = TablespaceSection();
    else if (caption == "DBLink")
        action = DBLinkSection();
    else if (caption == "Database")
        action = DatabaseSection();
    else if (caption == "User")
        action = UserSection();
    else if (caption == "Role")
        action = RoleSection();
    else if (caption == "ObjPermission")
        action = ObjPermissionSection();
    else if (caption == "SysPermission")
        action = SysPermissionSection();
    // Whatever ran, however the action ends, the page shows what the server holds now: its list and
    // the object it had loaded, so the next action starts from there.
    const auto readAgain = [this, &caption](bool list) {
        // Nothing was sent, so the server is unchanged and what the user has entered on the page
        // is left alone.
        if (Outcome.ran == 0) return;
        if (list) ReloadAfterRun(caption);
        ReadObjectAgain(caption);
    };
    if (!action.stop.empty()) AppDialogs().ShowMessage(action.stop);
    // A section may have sent statements itself before it stopped, so the page is read again here
    // too. ActionEnded without a stop text ends the click with no further message.
    if (!action.stop.empty() || ActionEnded) {
        readAgain(true);
        SetBusyAnimation("D");
        return;
    }
    if (!action.caption.empty()) ActionCaption = action.caption;
    // The empty value means the section has already run its statements; the confirm and run step
    // below is then skipped.
    RunTarget = action.runner == AdminRunner::Session  ? "F"
                : action.runner == AdminRunner::Target ? "T"
                                                       : "";
    StatementList = action.statements;
    const std::string script = AdminScriptText(action.statements);
    // The memo shows what the confirmation shows: the passwords stay with the server.
    Memo1->setPlainText(Q(MaskSecrets(script)));
    bool listed = false;
    if (!RunTarget.empty() && !Trim(script).empty()) {
        if (!ConfirmScript(ActionCaption, script)) {
            SetBusyAnimation("D");
            return;
        }
        const bool onTarget = RunTarget == "T";
        // Oracle takes one statement per execution; the first failure ends the action. The server's
        // box said why; what ran before it is said too, and the page shows the server's state.
        if (RunStatements(action.statements, onTarget, true) > 0) {
            const std::string before = AdminRanBeforeText(RanBefore, RanTotal);
            if (!before.empty()) AppDialogs().ShowMessage(ActionCaption + ": " + before);
            // The list is reloaded only if some statement went through before the failure. When
            // the first one fails, RanBefore is empty and just the loaded object is read again. A
            // run on the target changed nothing this page lists.
            if (!onTarget) readAgain(!RanBefore.empty());
            SetBusyAnimation("D");
            return;
        }
        if (!onTarget) {
            AppDialogs().ShowMessage("Result: " + JoinLines(ResultList));
            ReloadAfterRun(caption);
            listed = true;
        }
    }
    // For the User tab this sends the role step that follows the main run, so it must come before
    // the final read for the page to show its effect. When it returns false, no completion message
    // appears.
    const bool afterRun = caption != "User" || UserAfterRun(action);
    // listed is true when the list was already reloaded after "Result: ", which leaves only the
    // object to read. For a section that ran its own statements it is still false, so both are
    // read.
    if (RunTarget != "T") readAgain(!listed);
    if (afterRun) AppDialogs().ShowMessage(AdminCompletionText(ActionCaption, Outcome, CompletionNote));
    SetBusyAnimation("D");
}

// The permission tabs have no branch here because they keep no list of their own to refresh;
// ReadObjectAgain covers them.
void TFODBAdmin::ReloadAfterRun(const std::string& caption) {
    if (caption == "Tablespace")
        LoadTablespaceList(KindWord);
    else if (caption == "DBLink")
        DBLinkShow();
    else if (caption == "Database")
        CBDDatabaseChange();
    else if (caption == "User")
        LoadUserList();
    else if (caption == "Role")
        LoadRoleList();
}

// Complements ReloadAfterRun with the detail of the loaded user or grantee. ObjPermission is read
// again only while its list panel is the one in use, and other tabs need nothing here.
void TFODBAdmin::ReadObjectAgain(const std::string& caption) {
    if (caption == "User")
        ReadUserAgain();
    else if (caption == "ObjPermission" && PListBox->isVisibleTo(this))
        // After a stopped action the Get reads nothing and the lists keep nothing of the one before.
        ObjPermissionGet();
    else if (caption == "SysPermission")
        ReadSnapshotAgain(SysSnapshot, [this] { CBUserGroup1Change(); });
}
