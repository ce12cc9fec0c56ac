#include "admin/common/adminform.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "admin/common/adminlist.h"
#include "admin/common/adminsql.h"
#include "common/client/clientcommand.h"
#include "common/gridsort/gridhandlers.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/servertype.h"
#include "common/text/secrets.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/icons.h"
#include "platform/ui/stringgridview.h"

namespace {

QPushButton* SpeedButton(QWidget* parent, const char* name, const char* caption) {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFixedSize(55, 25);
    b->setFlat(true);
    return b;
}

std::string InstallDir() { return FData ? FData->InstallDirSlot : std::string(); }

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
    for (QPushButton* b : {SBGet, SBOK, SBCancel, SBHelp}) bar->addWidget(b);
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

AdminFormPattern::~AdminFormPattern() = default;

void AdminFormPattern::SetBody(QWidget* body) { static_cast<QVBoxLayout*>(layout())->addWidget(body, 1); }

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
    StatementList.push_back("use " + RunDatabase);
    StatementList.push_back("go");
    Runner.DatabaseRunFlag = true;
}

void AdminFormPattern::ShowTrace(const std::vector<std::string>& lines) {
    for (const std::string& l : lines) REMesg.Add(l);
}

void AdminFormPattern::BeginRun() {
    // Runs inside an action share its cancel: a close asked for during one run stops the rest.
    if (runDepth_++ > 0) return;
    cancel_.Reset();
    clientCancel_ = false;
    installEventFilter(this);
    if (parentWidget()) parentWidget()->installEventFilter(this);
}

void AdminFormPattern::EndRun() {
    if (--runDepth_ > 0) return;
    removeEventFilter(this);
    if (parentWidget()) parentWidget()->removeEventFilter(this);
    if (deferredDelete_) {
        deferredDelete_->deleteLater();
        deferredDelete_ = nullptr;
    }
}

bool AdminFormPattern::eventFilter(QObject* watched, QEvent* event) {
    if (runDepth_ > 0 && event->type() == QEvent::DeferredDelete) {
        deferredDelete_ = watched;
        cancel_.Cancel();
        clientCancel_ = true;
        return true;
    }
    return ModuleWindow::eventFilter(watched, event);
}

void AdminFormPattern::PumpUntil(const std::function<bool()>& done) {
    while (!done()) QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void AdminFormPattern::RunOdbcScript(int mode) {
    AdminOdbcSettings settings;
    settings.sessionConnectionString = Session().ConnStr;
    settings.aseDriver = FData ? FData->AseDriverSlot : std::string();
    settings.windowDatabase = RunDatabase;
    settings.loginTimeout = FData ? FData->LoginTimeout : 0;
    settings.trace = FData && FData->DebugOn();
    const auto m = static_cast<AdminOdbcRunner::Mode>(mode >= 9 ? 9 : mode);
    std::vector<std::string> statements = StatementList;
    std::vector<std::string> executed;
    AdminRunOutcome out = RunAway([this, settings, statements, m, &executed] {
        return Runner.Run(settings, statements, m, &cancel_, &executed);
    });
    StatementList = executed;
    ResultList = out.resultLines;
    RunErrorFlag = out.status;
    ShowTrace(out.traceLines);
    for (const std::string& box : out.boxes) AppDialogs().ShowMessage(box);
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
    options.workDir = InstallDir();
    options.cancel = &clientCancel_;
    AdminClientOutcome out = RunAway([r, options] { return RunAdminClient(r, options); });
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

void AdminFormPattern::LoadAdminList(const AdminListRequest& list) {
    LoadSessionParams();
    StatementList.clear();
    if (list.inWindowDatabase) {
        UseSessionDatabase();
        StatementList.clear();
    }
    StatementList = list.lines;
    RunOdbcScript(1);
    const AdminGrid filled = FillListGrid(list.grid);
    LRowCount->setText(QString::fromStdString(
        AdminCountCaption(list.caption, filled, RunErrorFlag == 1, LRowCount->text().toStdString())));
}

AdminGrid AdminFormPattern::FillListGrid(StringGridView* grid) {
    const AdminGrid filled = FillAdminGrid(ResultList, RunErrorFlag == 1);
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
    RunOdbcScript(0);
    if (RunErrorFlag == 1) return false;
    for (const std::string& line : ResultList) {
        const std::vector<std::string> f = SplitAdminFields(line);
        box->addItem(QString::fromStdString(f.empty() ? std::string() : f[0]));
    }
    box->setEditText(text);
    return true;
}

void AdminFormPattern::MakeSortable(StringGridView* grid) {
    grid->SetRowSelect(true);
    grid->OnSelectCell = [this](int col, int row, bool& canSelect) {
        RememberGridCell(GridState, col, row, canSelect);
    };
    connect(grid, &StringGridView::DblClick, this,
            Guarded([this, grid] { SortGridByColumn(grid->Grid(), GridState); }));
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
    BeginRun();
    for (const std::vector<std::string>& script : statements) {
        const std::string text = AdminScriptText(script);
        if (text.empty()) continue;
        if (cancel_.cancelled() || clientCancel_) break;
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
    RequestHelpTopic(*FData, scratch, InstallDir(), "DBMS", kind_);
}

void AdminFormPattern::SBCancelClick() { CloseFrame(); }

void AdminFormPattern::closeEvent(QCloseEvent* event) {
    // The run still uses the window's lists: it is stopped, and the window stays until it has ended.
    if (runDepth_ > 0) {
        cancel_.Cancel();
        clientCancel_ = true;
        event->ignore();
        return;
    }
    ModuleWindow::closeEvent(event);
}

void AdminFormPattern::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_F8 || event->text() == "w") {
        Memo1->setVisible(Memo1->isHidden());
        return;
    }
    ModuleWindow::keyPressEvent(event);
}
