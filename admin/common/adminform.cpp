#include "admin/common/adminform.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include "admin/common/adminlist.h"
#include "admin/common/adminsql.h"
#include "common/client/clientcommand.h"
#include "common/gridsort/gridhandlers.h"
#include "common/gridsort/gridsortrun.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/servertype.h"
#include "common/sqltext/sqltext.h"
#include "common/text/secrets.h"
#include "platform/process/workers.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/uicall.h"

namespace {

QPushButton* SpeedButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(55, 25);
    b->setFlat(true);
    return b;
}

// While a run lasts, a deletion of the window or its frame asked for stops the run; the run state
// holds the deletion until the run has returned.
class DeleteStopsRun : public QObject {
  public:
    explicit DeleteStopsRun(ModuleWindow* window) : QObject(window), window_(window) {}
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == QEvent::DeferredDelete && window_->RunActive()) window_->CancelRun();
        return false;
    }

  private:
    ModuleWindow* window_;
};

}  // namespace

void SetActionRadios(bool found, QRadioButton* add, const std::vector<QRadioButton*>& existing,
                     QRadioButton* checkWhenFound) {
    add->setEnabled(!found);
    for (QRadioButton* b : existing) b->setEnabled(found);
    if (!found) {
        add->setChecked(true);
        return;
    }
    if (checkWhenFound) checkWhenFound->setChecked(true);
    // An exclusive group keeps one button checked unless its rule is lifted.
    add->setAutoExclusive(false);
    add->setChecked(false);
    add->setAutoExclusive(true);
}

AdminFormPattern::AdminFormPattern(const std::string& kind, const std::string& key, QWidget* parent)
    : ModuleWindow(kind, key, parent), kind_(kind) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    Panel1 = new QWidget(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(40);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    Image1d2 = new QLabel(Panel1);
    Image1d2->setObjectName("Image1d2");
    Image1d2->setFixedSize(32, 32);
    Image1d2->setPixmap(ThemeIcon({"network-server-database", "server-database"}, kind).pixmap(32, 32));
    Animate1 = new QProgressBar(Panel1);
    Animate1->setObjectName("Animate1");
    Animate1->setFixedSize(32, 12);
    Animate1->setRange(0, 0);
    Animate1->setTextVisible(false);
    Animate1->hide();
    bar->addWidget(Image1d2);
    bar->addWidget(Animate1);
    SBGet = SpeedButton(Panel1, "SBGet", "Get");
    SBOK = SpeedButton(Panel1, "SBOK", "OK");
    SBCancel = SpeedButton(Panel1, "SBCancel", "Cancel");
    SBHelp = SpeedButton(Panel1, "SBHelp", "Help");
    // Get and OK start runs: disabled together while one lasts, their own states kept.
    runButtons_ = new QWidget(Panel1);
    auto* runBar = new QHBoxLayout(runButtons_);
    runBar->setContentsMargins(0, 0, 0, 0);
    runBar->setSpacing(bar->spacing());
    SBGet->setParent(runButtons_);
    SBOK->setParent(runButtons_);
    runBar->addWidget(SBGet);
    runBar->addWidget(SBOK);
    bar->addWidget(runButtons_);
    for (QPushButton* b : {SBCancel, SBHelp}) bar->addWidget(b);
    LRowCount = new QLabel(Panel1);
    LRowCount->setObjectName("LRowCount");
    QFont courier("Courier New");
    courier.setPixelSize(12);
    LRowCount->setFont(courier);
    bar->addSpacing(16);
    bar->addWidget(LRowCount, 1);
    // Keeps the buttons together on the left in windows that hide the count.
    bar->addStretch(1);
    layout->addWidget(Panel1);
    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName("Memo1");
    Memo1->setReadOnly(true);
    Memo1->setMaximumHeight(120);
    Memo1->hide();
    layout->addWidget(Memo1);
    Timer12 = new QTimer(this);
    Timer12->setObjectName("Timer12");
    Timer12->setInterval(1000);
    connect(Timer12, &QTimer::timeout, this, Guarded(this, &AdminFormPattern::Timer12Timer));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &AdminFormPattern::SBHelpClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &AdminFormPattern::SBCancelClick));
    Timer12->start();
    setFocusPolicy(Qt::StrongFocus);
    LoadSessionParams();
}

AdminFormPattern::~AdminFormPattern() {
    // What a run stopped by the close still had to say (a copy's report per target) would go with
    // the window: the outbox is relayed first.
    if (FParams && REMesg.Count() > 0) RelayMessages(REMesg, *FParams);
}

void AdminFormPattern::SetBody(QWidget* body) {
    body_ = body;
    static_cast<QVBoxLayout*>(layout())->addWidget(body, 1);
}

void AdminFormPattern::SetBusyAnimation(const std::string& mode) {
    const bool done = mode == "D";
    Animate1->setVisible(!done);
    Image1d2->setVisible(done);
    Panel1->setEnabled(true);
}

void AdminFormPattern::LoadSessionParams() {
    ReloadSession();
    RunDatabase = Session().Database;
    VersionNumber = ::VersionNumber(Session().Version);
}

void AdminFormPattern::UseSessionDatabase() {
    // Delimited as the server reads it: a name such as "Sales-2024" is no bare word, and ASE before
    // 15.0 takes it in double quotes only under quoted_identifier.
    for (const std::string& l : UseDatabaseLines(Session().TypeCode, RunDatabase, VersionNumber))
        StatementList.push_back(l);
    Runner.DatabaseRunFlag = true;
}

void AdminFormPattern::ShowTrace(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) REMesg.Add(l);
}

bool AdminFormPattern::BeginRun(const std::string& what) {
    if (runDepth_ > 0) {
        ++runDepth_;
        return true;
    }
    std::string refusal;
    actionGuard_ = TryBeginRun(
        what, [this] { StopWork(); }, &refusal);
    if (!actionGuard_) {
        if (!ClosePending() && !ModuleWindowsClosing()) AppDialogs().ShowMessage(refusal);
        return false;
    }
    ++runDepth_;
    // Parented to the window: it goes with it, and with the run at EndRun.
    auto* stop = new DeleteStopsRun(this);
    stop->setObjectName("DeleteStopsRun");
    installEventFilter(stop);
    if (parentWidget()) parentWidget()->installEventFilter(stop);
    if (body_) body_->setEnabled(false);
    runButtons_->setEnabled(false);
    return true;
}

void AdminFormPattern::EndRun() {
    if (--runDepth_ > 0) return;
    work_.reset();
    delete findChild<QObject*>("DeleteStopsRun", Qt::FindDirectChildrenOnly);
    if (body_) body_->setEnabled(true);
    runButtons_->setEnabled(true);
    // Last: a close put off for the run happens once this handler has returned.
    actionGuard_.Release();
}

void AdminFormPattern::StopWork() {
    std::shared_ptr<AdminWorkState> work = work_;
    if (!work) return;
    work->stop.flag = true;
    {
        std::lock_guard<std::mutex> lock(work->mutex);
        if (work->done || work->cancelSent) return;
        work->cancelSent = true;
    }
    // The driver's cancel may itself wait for the server: never on this thread.
    SendOdbcCancel(std::shared_ptr<OdbcCancel>(work, &work->stop.odbc));
}

bool AdminFormPattern::AwaitWork(const std::shared_ptr<AdminWorkState>& state, std::function<void()> run,
                                 bool evenWhenStopped) {
    if (!BeginRun("The query")) return false;
    QPointer<AdminFormPattern> self(this);
    // A run of an action the window already stopped does not start, unless it puts right what the
    // stopped one left; that one runs without the window waiting.
    if (actionGuard_.Cancelled()) {
        if (evenWhenStopped) {
            {
                std::lock_guard<std::mutex> lock(state->mutex);
                state->givenUp = true;
                state->window = this;
            }
            StartWorkerThread(std::move(run));
        }
        EndRun();
        return false;
    }
    work_ = state;
    StartWorkerThread(std::move(run));
    const auto done = [&state] { return state->done.load(); };
    const RunWaitEnd end = WaitWhileRunning(actionGuard_, done, {});
    if (end == RunWaitEnd::WindowGone) return false;
    bool returned = end == RunWaitEnd::Done;
    // A stopped worker mostly ends at once (a cancelled statement, a client killed): it is waited
    // for within the grace, so nothing of it (its work files, its connection) meets the next run.
    if (end == RunWaitEnd::Cancelled) returned = WaitForStoppedRun(done);
    if (!returned) {
        std::lock_guard<std::mutex> lock(state->mutex);
        returned = state->done;
        if (!returned) {
            state->givenUp = true;
            state->window = self.data();
            // Nobody waits for its rows any more: the run goes by the driver's own answer from
            // here, so its late lines say what the server did with the statements (a cancel the
            // server honoured late is the driver's error then, not ours).
            state->stop.odbc.Reset();
        }
    }
    if (!self) return false;
    work_.reset();
    EndRun();
    return returned;
}

void AdminFormPattern::PostLateLines(const std::shared_ptr<AdminWorkState>& state) {
    if (state->lateLines) state->late = state->lateLines();
    // The UI thread takes the lines under the state's lock, and the window's pointer with them: its count
    // is the UI thread's to change, a window being deleted there reads it.
    PostToUiThread(nullptr, [state] {
        QPointer<QWidget> window;
        std::vector<std::string> lines;
        {
            std::lock_guard<std::mutex> lock(state->mutex);
            window = std::move(state->window);
            lines.swap(state->late);
        }
        if (!lines.empty()) ShowLateRunLines(window, lines);
    });
}

void ShowLateRunLines(QPointer<QWidget> window, const std::vector<std::string>& lines) {
    if (auto* form = qobject_cast<AdminFormPattern*>(window.data())) {
        for (const std::string& l : lines) form->REMesg.Add(l);
        return;
    }
    if (!FParams) return;
    StringList pane;
    for (const std::string& l : lines) pane.Add(l);
    RelayMessages(pane, *FParams);
}

void AdminFormPattern::RunOdbcScript(int mode) {
    const AdminOdbcSettings settings = OdbcRunSettings();
    const auto m = static_cast<AdminOdbcRunner::Mode>(mode >= 9 ? 9 : mode);
    std::vector<std::string> statements = StatementList;
    struct Ran {
        AdminRunOutcome out;
        std::vector<std::string> executed;
        std::vector<std::string> knownDatabases;
    };
    // The worker runs a copy; the switches a run clears are cleared here whatever becomes of it.
    AdminOdbcRunner runner = Runner;
    Runner.DatabaseRunFlag = false;
    Runner.SingleUserFlag = false;
    std::optional<Ran> ran = RunAway(
        [runner, settings, statements, m](WorkerStop& stop) mutable {
            Ran r;
            r.out = runner.Run(settings, statements, m, &stop.odbc, &r.executed);
            r.knownDatabases = runner.KnownDatabases;
            return r;
        },
        [read = Reading()](const Ran& r) {
            return AdminLateRunLines(DateTimeToStr(Now()), r.executed, read, r.out.status == 1,
                                     r.out.cancelled, r.out.resultLines, r.out.traceLines);
        });
    RunRefused = false;
    if (!ran) {
        StatementList.clear();
        ResultList = {"Cancelled"};
        ResultCells.clear();
        ResultRows.clear();
        RunErrorFlag = 1;
        return;
    }
    RunRefused = ran->out.refused;
    Runner.KnownDatabases = ran->knownDatabases;
    StatementList = ran->executed;
    ResultList = ran->out.resultLines;
    ResultCells = ran->out.resultCells;
    ResultRows = ran->out.rows;
    RunErrorFlag = ran->out.status;
    ShowTrace(ran->out.traceLines);
    for (const std::string& box : ran->out.boxes) AppDialogs().ShowMessage(box);
}

void AdminFormPattern::RunClientScript(bool onTarget) {
    SetBusyAnimation("E");
    AdminClientRequest r;
    r.login.kind = ClientKind::Sybase;
    r.login.program = FData ? FData->IsqlSlot : std::string();
    r.login.login = Session().Login;
    r.login.password = Session().Password;
    r.login.server = Session().Server;
    r.onTarget = onTarget;
    r.target = Runner.TargetServer;
    r.statements = StatementList;
    r.scriptFile = Session().WorkSqlFile;
    r.outputFile = Session().WorkOutFile;
    r.keepFiles = r.trace = FData && FData->DebugOn();
    ClientRunOptions options;
    options.workDir = SessionInstallDir();
    std::optional<AdminClientOutcome> ran = RunAway([r, options](WorkerStop& stop) {
        ClientRunOptions o = options;
        o.cancel = &stop.flag;
        return RunAdminClient(r, o);
    });
    ResultCells.clear();
    ResultRows.clear();
    if (!ran) {
        ResultList = {"Cancelled"};
        RunErrorFlag = 1;
        ActionCaption = "Cancelled";
        REMesg.Add("Error:" + DateTimeToStr(Now()) + ": Cancelled");
        SetBusyAnimation("D");
        return;
    }
    const AdminClientOutcome& out = *ran;
    ShowTrace(out.traceLines);
    ResultList = out.resultLines;
    RunErrorFlag = out.failed ? 1 : 0;
    if (out.startFailed) {
        AppDialogs().ShowMessage(out.actionText);
        SetBusyAnimation("D");
    }
    if (out.failed) {
        ActionCaption = out.actionText;
        REMesg.Add("Error:" + DateTimeToStr(Now()) + ": " + out.actionText);
    }
}

AdminOdbcSettings AdminFormPattern::OdbcRunSettings() const {
    AdminOdbcSettings settings;
    settings.sessionConnectionString = Session().ConnStr;
    settings.aseDriver = FData ? FData->AseDriverSlot : std::string();
    settings.windowDatabase = RunDatabase;
    settings.loginTimeout = FData ? FData->LoginTimeout : 0;
    settings.trace = FData && FData->DebugOn();
    return settings;
}

void AdminFormPattern::LoadAdminList(const AdminListRequest& list) {
    if (RunStopped()) return;
    LoadSessionParams();
    StatementList.clear();
    if (list.inWindowDatabase) {
        UseSessionDatabase();
        StatementList.clear();
    }
    StatementList = list.lines;
    RunRead(1);
    const AdminGrid filled = FillListGrid(list.grid);
    LRowCount->setText(QString::fromStdString(
        AdminCountCaption(list.caption, filled, RunErrorFlag == 1, LRowCount->text().toStdString())));
}

void AdminFormPattern::ShowFailedList(const AdminListRequest& list) {
    ResultList.clear();
    ResultCells.clear();
    ResultRows.clear();
    RunErrorFlag = 1;
    const AdminGrid filled = FillListGrid(list.grid);
    LRowCount->setText(QString::fromStdString(
        AdminCountCaption(list.caption, filled, true, LRowCount->text().toStdString())));
    ReportFailedList();
}

bool AdminFormPattern::RunRead(int mode) {
    const bool outer = reading_;
    reading_ = true;
    RunOdbcScript(mode);
    reading_ = outer;
    if (RunErrorFlag != 1) return true;
    ReportFailedList();
    return false;
}

void AdminFormPattern::ReportFailedList() {
    for (const std::string& line : AdminListFailureLines(ResultStamp(), ResultList)) REMesg.Add(line);
}

AdminGrid AdminFormPattern::FillListGrid(StringGridView* grid) {
    // Cells where the run gave them (ODBC), else the client's "^" lines.
    const AdminGrid filled = ResultCells.size() == ResultList.size() && !ResultCells.empty()
                                 ? FillAdminGridCells(ResultCells, RunErrorFlag == 1)
                                 : FillAdminGrid(ResultList, RunErrorFlag == 1);
    StringGrid& g = grid->Grid();
    g.BeginUpdate();
    g.Clear();
    g.SetColCount(filled.Cols());
    g.SetRowCount(filled.Rows());
    for (int r = 0; r < filled.Rows(); ++r) g.SetRows(r, filled.rows[r]);
    for (int c = 0; c < filled.Cols(); ++c) g.SetColWidths(c, filled.colWidths[c]);
    g.SetFixedRows(1);
    g.SetFixedCols(1);
    g.EndUpdate();
    return filled;
}

bool AdminFormPattern::FillComboFromQuery(QComboBox* box, const std::vector<std::string>& lines,
                                          bool inWindowDatabase) {
    if (RunStopped()) return false;
    LoadSessionParams();
    const QString text = box->currentText();
    box->clear();
    box->setEditText(text);
    StatementList.clear();
    if (inWindowDatabase) {
        UseSessionDatabase();
        StatementList.clear();
    }
    StatementList = lines;
    if (!RunRead(0)) return false;
    for (const std::string& line : ResultList) {
        const std::vector<std::string> f = SplitAdminFields(line);
        box->addItem(QString::fromStdString(f.empty() ? std::string() : f[0]));
    }
    box->setEditText(text);
    return true;
}

void AdminFormPattern::ReadSnapshotAgain(AdminSnapshot& snapshot, QComboBox* box, const std::string& added,
                                         const std::function<void(const std::string&)>& read) {
    const std::string object = snapshot.Named() ? snapshot.Object() : Trim(added);
    if (object.empty()) return;
    if (RunStopped()) {
        if (snapshot.Named()) snapshot.Stopped();
        return;
    }
    {
        const QSignalBlocker block(box);
        box->setEditText(QString::fromStdString(object));
    }
    read(object);
}

void AdminFormPattern::ReadSnapshotAgain(AdminSnapshot& snapshot, const std::function<void()>& read) {
    if (!snapshot.Named()) return;
    if (RunStopped()) {
        snapshot.Stopped();
        return;
    }
    read();
}

void AdminFormPattern::MakeSortable(StringGridView* grid) {
    grid->SetRowSelect(true);
    grid->OnSelectCell = [this](int col, int row, bool& canSelect) {
        RememberGridCell(GridState, col, row, canSelect);
    };
    connect(grid, &StringGridView::DblClick, this,
            Guarded([this, grid] {
                if (!GridChangeRefused("sort the rows")) StartGridSort(*this, *grid, GridState);
            }));
    connect(grid, &StringGridView::MouseDown, this,
            Guarded([grid](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                grid->MouseToCell(x, y, col, row);
                GridHeaderMouseDown(grid->Grid(), row);
            }));
    connect(grid, &StringGridView::MouseMove, this, Guarded([grid](Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                grid->MouseToCell(x, y, col, row);
                GridHeaderMouseMove(grid->Grid(), row);
            }));
    connect(grid, &StringGridView::MouseUp, this,
            Guarded([grid](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) {
                int col = -1, row = -1;
                grid->MouseToCell(x, y, col, row);
                GridHeaderMouseUp(grid->Grid(), row);
            }));
}

bool AdminFormPattern::CheckBoxText(const std::string& caption, const std::string& text) {
    const std::string problem = BoxTextProblem(caption, text);
    if (problem.empty()) return true;
    AppDialogs().ShowMessage(problem);
    return false;
}

bool AdminFormPattern::ConfirmSessionAction() {
    if (!FData || FData->EConfirm != "Y") return true;
    return AppDialogs().MessageBox("Are you sure execute query ?", "Confirm Action Warning", dlg::kYesNo,
                                   MsgDlgType::Warning) == DialogButton::Yes;
}

bool AdminFormPattern::ConfirmScript(const std::string& caption, const std::string& script) {
    return AppDialogs().MessageBox(MaskSecrets(script), caption, dlg::kYesNo) == DialogButton::Yes;
}

std::string AdminFormPattern::ResultStamp() { return DateTimeToStr(Now()); }

AdminFormPattern::RunEachOutcome AdminFormPattern::RunEach(
    const std::vector<std::vector<std::string>>& statements, bool onTarget, bool stopOnFailure,
    const std::string& caption, bool announce) {
    RunEachOutcome out;
    const bool inDatabase = Runner.DatabaseRunFlag;
    // Held over the loop, so a close between two runs also stops the rest.
    if (!BeginRun("The action")) return out;
    for (const std::vector<std::string>& script : statements) {
        const std::string text = AdminScriptText(script);
        if (text.empty()) continue;
        if (RunStopped()) break;
        if (announce) REMesg.Add(ResultStamp() + ": " + MaskSecrets(text));
        StatementList = script;
        Runner.DatabaseRunFlag = inDatabase;
        RunOdbcScript(onTarget ? 9 : 0);
        ++out.runs;
        const bool failed = RunErrorFlag > 0;
        if (failed) ++out.failed;
        if (!caption.empty()) REMesg.Add(AdminResultLine(ResultStamp(), caption, failed, ResultList));
        if (failed && stopOnFailure) break;
    }
    EndRun();
    StatementList.clear();
    Runner.DatabaseRunFlag = false;
    return out;
}

void AdminFormPattern::Timer12Timer() {
    if (!FParams) return;
    Timer12->stop();
    RelayMessages(REMesg, *FParams);
    Timer12->start();
}

void AdminFormPattern::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, SessionInstallDir(), "DBMS", kind_);
}

void AdminFormPattern::SBCancelClick() { CancelOrClose(); }

void AdminFormPattern::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F8 || event->text() == "w") {
        Memo1->setVisible(Memo1->isHidden());
        return;
    }
    ModuleWindow::keyPressEvent(event);
}
