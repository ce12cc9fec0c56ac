/*
 * Drives the copy of an ASE database into a database on another data source and shows its
 * progress. The choices are made in order: source database, target data source, target database;
 * each starts an ODBC read through StartLookup, and the last one to succeed enables Run.
 * SBRunClick freezes the choices in a request and hands it to a worker, which reports through a
 * RebuildQueue that a timer empties into the pane, labels and bar. RunEnded unlocks the window.
 * The run changes settings on the target, so a handover object shared with the worker lets
 * RestoreAfterGiveUp put them back when the worker no longer answers.
 */
#include "rebuild/dbshrinkwindow.h"

#include <unistd.h>

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QFontDatabase>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTimer>
#include <QVBoxLayout>
#include <ctime>

#include "common/modulewindow/messagerelay.h"
#include "common/session/datasourcelookup.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "common/transfer/dblists.h"
#include "common/transfer/odbctransfer.h"
#include "platform/process/workers.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

namespace {

// The box opens its list through a handler first, as the target box reads the registry then.
class DropDownBox : public QComboBox {
  public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;
    void showPopup() override {
        if (onDropDown) onDropDown();
        QComboBox::showPopup();
    }
};

// An editable box may hold typed text that is not in its list, so the text is read rather than the
// selected item; blanks alone count as empty.
std::string Text(const QComboBox* box) { return Trim(box->currentText().toStdString()); }

}  // namespace

// Swaps the whole list out under the lock, so the worker is held up only for a moment and the
// window handles the events, oldest first, without holding the lock.
std::vector<RebuildQueue::Event> RebuildQueue::Take() {
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<Event> events;
    events.swap(events_);
    return events;
}

void RebuildQueue::Add(Event e) {
    std::lock_guard<std::mutex> lock(mutex_);
    events_.push_back(std::move(e));
}

TFDBShrink::TFDBShrink(const std::string& key, QWidget* parent) : ModuleWindow(kShrinkDBKind, key, parent) {
    setObjectName("FDBShrink");
    setWindowTitle(QString::fromStdString(key));
    resize(640, 520);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(41);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 2, 4, 2);
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(text, Panel1);
        b->setObjectName(name);
        b->setFlat(true);
        bar->addWidget(b);
    };
    button(SBRun, "SBRun", "Run");
    button(SBCancel, "SBCancel", "Cancel");
    button(SBHelp, "SBHelp", "Help");
    bar->addStretch();
    Label5 = new QLabel("Time ", Panel1);
    Label5->setObjectName("Label5");
    bar->addWidget(Label5);
    layout->addWidget(Panel1);
    // Stays off until CBDatabaseTChange has read the target database's figures.
    SBRun->setEnabled(false);

    Panel2 = new QFrame(this);
    Panel2->setObjectName("Panel2");
    auto* details = new QGridLayout(Panel2);
    details->setContentsMargins(6, 4, 6, 4);
    // Builds one side of the form and stores its controls in the members passed by reference. Both
    // boxes are made as DropDownBox, which the cast further down depends on.
    auto group = [&](QGroupBox*& g, const char* name, const char* title, QComboBox*& source, const char* sname,
                     QComboBox*& database, const char* dname) {
        g = new QGroupBox(title, Panel2);
        g->setObjectName(name);
        auto* grid = new QGridLayout(g);
        grid->addWidget(new QLabel("DataSource", g), 0, 0);
        grid->addWidget(new QLabel("Database", g), 1, 0);
        source = new DropDownBox(g);
        source->setObjectName(sname);
        database = new DropDownBox(g);
        database->setObjectName(dname);
        for (QComboBox* box : {source, database}) {
            box->setMaxVisibleItems(15);
            box->setMinimumWidth(180);
            box->setEditable(true);
            // Typed text is used as it is but does not become a list entry.
            box->setInsertPolicy(QComboBox::NoInsert);
        }
        grid->addWidget(source, 0, 1);
        grid->addWidget(database, 1, 1);
    };
    group(GroupBox1, "GroupBox1", "Source Details", CBDataSrcS, "CBDataSrcS", CBDatabaseS, "CBDatabaseS");
    group(GroupBox2, "GroupBox2", "Target Details", CBDataSrcT, "CBDataSrcT", CBDatabaseT, "CBDatabaseT");
    // The source server is the session's own and cannot be changed here; only its database can.
    CBDataSrcS->setEnabled(false);
    details->addWidget(GroupBox1, 0, 0);
    details->addWidget(GroupBox2, 0, 1);
    Label6 = new QLabel("Object", Panel2);
    Label6->setObjectName("Label6");
    ProgressBar1 = new QProgressBar(Panel2);
    ProgressBar1->setObjectName("ProgressBar1");
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    Label7 = new QLabel("Current Object", Panel2);
    Label7->setObjectName("Label7");
    Label8 = new QLabel(Panel2);
    Label8->setObjectName("Label8");
    details->addWidget(Label6, 1, 0);
    details->addWidget(ProgressBar1, 1, 1);
    details->addWidget(Label7, 2, 0, 1, 2);
    details->addWidget(Label8, 3, 0, 1, 2);
    // Never shown, yet Request reads it: its checked state is what turns useBcp on.
    CBoxUseBCP = new QCheckBox("Use BCP", Panel2);
    CBoxUseBCP->setObjectName("CBoxUseBCP");
    CBoxUseBCP->setChecked(true);
    CBoxUseBCP->hide();
    layout->addWidget(Panel2);

    REResult = new QPlainTextEdit(this);
    REResult->setObjectName("REResult");
    REResult->setReadOnly(true);
    REResult->setLineWrapMode(QPlainTextEdit::NoWrap);
    QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    REResult->setFont(fixed);
    layout->addWidget(REResult, 1);

    // Ticks once a second for the clock, while Drain fetches the worker's events ten times a
    // second. Both run only during a rebuild.
    Timer1m = new QTimer(this);
    Timer1m->setInterval(1000);
    Drain = new QTimer(this);
    Drain->setInterval(100);

    connect(SBRun, &QPushButton::clicked, this, Guarded([this] { SBRunClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    // `activated` comes from a choice by the user, not from code that fills a box or sets its
    // index. Filling the lists therefore starts no reads, and code that wants one calls the
    // handler itself, as FormShow does.
    connect(CBDatabaseS, &QComboBox::activated, this, Guarded([this] { CBDatabaseSChange(); }));
    connect(CBDataSrcT, &QComboBox::activated, this, Guarded([this] { CBDataSrcTChange(); }));
    connect(CBDatabaseT, &QComboBox::activated, this, Guarded([this] { CBDatabaseTChange(); }));
    // The member is a plain QComboBox pointer; the cast holds because `group` created a
    // DropDownBox.
    static_cast<DropDownBox*>(CBDataSrcT)->onDropDown = [this] { CBDataSrcTDropDown(); };
    connect(Timer1m, &QTimer::timeout, this, Guarded([this] { Timer1mTimer(); }));
    connect(Drain, &QTimer::timeout, this, Guarded([this] { DrainEvents(); }));
}

void TFDBShrink::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// Runs one query on a worker against the source or the target and passes the result to `show` on
// success and on failure alike, so a callback that must not use a failed read checks `failed`
// itself. Error lines are already in the pane by then. After a cancel or on a closing window
// `show` is not called. False means that the read did not start.
bool TFDBShrink::StartLookup(const std::string& what, bool target, std::vector<std::string> sql, bool packet,
                             std::function<void(ShrinkLookup&&)> show) {
    if (!FData) return false;
    // The connection string is put together here, before the worker starts, so a later change of
    // target_ cannot redirect a read under way.
    const std::string conn =
        target ? RebuildTargetConnectionString("SYB", FData->AseDriverSlot, FData->MssDriverSlot,
                                               FData->OraDriverSlot, target_)
               : Session().ConnStr;
    const int timeout = FData->LoginTimeout;
    auto work = [conn, sql, packet, timeout](WorkerStop& stop) {
        ShrinkLookup out;
        OdbcTransferContext context(TransferCaller::RebuildMain);
        TransferRunResult run = context.Run(conn, sql, timeout, &stop.odbc);
        out.rows = std::move(run.rows);
        // A cancelled read counts as failed, since its rows may be incomplete.
        out.failed = run.errorFlag != 0 || run.cancelled;
        out.errorLines = run.errorLines;
        // The packet size is an extra: if its query fails, packetRows stays empty and the main
        // result still counts.
        if (packet && !out.failed) {
            TransferRunResult p = context.Run(conn, PacketSizeSql(), timeout, &stop.odbc);
            if (p.errorFlag == 0) out.packetRows = std::move(p.rows);
        }
        return out;
    };
    std::string refusal;
    if (!lookup_.Start(
            *this, what, work,
            [this, show](RunOutcome<ShrinkLookup>&& outcome) {
                if (outcome.closing || outcome.cancelled) return;
                for (const std::string& line : outcome.result.errorLines) AddPaneLine(line);
                show(std::move(outcome.result));
            },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return false;
    }
    return true;
}

// Replaces the list but keeps the selection when the name still exists.
void TFDBShrink::SetDatabases(QComboBox* box, const std::vector<OdbcRow>& rows) {
    const QString current = box->currentText();
    box->clear();
    QStringList items;
    for (const std::string& name : DatabaseItems(rows)) items << QString::fromStdString(name);
    items.sort();
    box->addItems(items);
    // Adding items to an empty box makes Qt select the first one. Setting the index undoes that: a
    // name that is gone gives -1, hence no selection rather than a database nobody chose.
    box->setCurrentIndex(box->findText(current));
}

// Fills the source side from the session and empties the target side. On a session that is not ASE
// it stops with a line in the pane.
void TFDBShrink::FormShow() {
    // Once: a later show must not clear what the user chose and the pane of a run.
    shown_ = true;
    ReloadSession();
    const SessionCopy& s = Session();
    CBDataSrcS->clear();
    CBDataSrcS->addItem(QString::fromStdString(s.Server));
    CBDatabaseS->clear();
    CBDataSrcT->clear();
    CBDatabaseT->clear();
    REResult->clear();
    if (s.TypeCode != "SYB") {
        AddPaneLine("Error: the rebuild copies an ASE database: open it on an ASE session.");
        return;
    }
    // The source's databases, then its space: one read on the worker at a time.
    StartLookup("The database list", false, ListDatabasesOrTablespacesSql("SYB"), false,
                [this](ShrinkLookup&& list) {
                    SetDatabases(CBDatabaseS, list.rows);
                    CBDatabaseS->setCurrentIndex(CBDatabaseS->findText(QString::fromStdString(Session().Database)));
                    // The session's database may be missing from the list; its name is then
                    // entered as text, so that the space check still has something to read.
                    if (CBDatabaseS->currentIndex() < 0)
                        CBDatabaseS->setEditText(QString::fromStdString(Session().Database));
                    // Called from the list's callback, so the space check starts after the list
                    // has been read.
                    CBDatabaseSChange();
                });
}

void TFDBShrink::CBDatabaseSChange() {
    const std::string db = Text(CBDatabaseS);
    if (db.empty()) return;
    // The old figure goes before the read starts; if the read fails, no figure stands beside the
    // wrong database.
    sourceSpace_.clear();
    ShowSpace();
    StartLookup("The space check", false, RebuildSpaceSql(0, db), false, [this](ShrinkLookup&& space) {
        if (space.failed) return;
        for (const OdbcRow& row : space.rows)
            sourceSpace_ = "Source Used DataSize(MB) :" + TrimValueRight(row.empty() || !row[0] ? "" : *row[0]);
        ShowSpace();
    });
}

// Joins the figures that are known: with both there is " , " between them, with one it stands
// alone, with none the label is emptied.
void TFDBShrink::ShowSpace() {
    std::string text = sourceSpace_;
    if (!targetSpace_.empty()) text += (text.empty() ? "" : " , ") + targetSpace_;
    Label8->setText(QString::fromStdString(text));
}

// Reads the registered names again at each opening, so servers added since then appear. The
// earlier choice is selected again if it is still registered.
void TFDBShrink::CBDataSrcTDropDown() {
    if (!FParams) return;
    const QString current = CBDataSrcT->currentText();
    CBDataSrcT->clear();
    QStringList names;
    for (const std::string& n : ListRegisteredNames(FParams->MDataSrc, "SYBASE")) names << QString::fromStdString(n);
    names.sort(Qt::CaseInsensitive);
    CBDataSrcT->addItems(names);
    CBDataSrcT->setCurrentIndex(CBDataSrcT->findText(current));
}

// Steps from a name to a usable target: look up the entry, locate it, then read its databases.
// targetKnown_ turns true only after the first two succeed, and the other handlers refuse to work
// on the target until then.
void TFDBShrink::CBDataSrcTChange() {
    // Whatever was chosen before is forgotten first: a run never goes to an earlier target.
    targetSpace_.clear();
    ShowSpace();
    targetKnown_ = false;
    target_ = {};
    targetEntry_ = {};
    targetVersion_.clear();
    packetSize_ = 0;
    SBRun->setEnabled(false);
    CBDatabaseT->clear();
    const std::string name = Text(CBDataSrcT);
    if (name.empty()) return;
    const RegisteredServerLookup found = FindRegisteredServer(FParams ? FParams->MDataSrc : StringList(), name);
    if (!found.Usable()) {
        AppDialogs().ShowMessage(found.message);
        return;
    }
    // The entry is kept as registered, so that LocateTarget can work out the address again when a
    // run starts.
    targetEntry_ = found.entry;
    if (!LocateTarget()) return;
    targetVersion_ = NormaliseVersionOrZero(targetEntry_.version);
    targetKnown_ = true;
    StartLookup("The database list", true, ListDatabasesOrTablespacesSql("SYB"), false,
                [this](ShrinkLookup&& list) { SetDatabases(CBDatabaseT, list.rows); });
}

// Works on a copy, so the registered entry stays as it was. target_ is written only on success;
// after a false the caller must stop, as target_ may still hold an earlier address.
bool TFDBShrink::LocateTarget() {
    DataSourceEntry e = targetEntry_;
    if (const Status located = EntryWhereNow(e); !located.ok()) {
        AppDialogs().ShowMessage(located.message());
        return false;
    }
    target_ = {e.server, e.login, e.password, e.host, e.port};
    return true;
}

// Reads the free space and the packet size of the target in one lookup, and enables Run when the
// space could be read.
void TFDBShrink::CBDatabaseTChange() {
    const std::string db = Text(CBDatabaseT);
    if (db.empty() || !targetKnown_) return;
    // Only figures are read here; the target's settings change when a run starts.
    // The figure of the database chosen now, never one after another.
    targetSpace_.clear();
    ShowSpace();
    StartLookup("The space check", true, RebuildSpaceSql(1, db), true, [this](ShrinkLookup&& space) {
        if (space.failed) return;
        for (const OdbcRow& row : space.rows)
            targetSpace_ = "Target Available DataSize(MB) :" + TrimValueRight(row.empty() || !row[0] ? "" : *row[0]);
        ShowSpace();
        for (const OdbcRow& row : space.packetRows) {
            int size = 0;
            // Only a whole number replaces packetSize_; a null or unreadable value leaves what was
            // there, which is 0 after a new choice of data source.
            if (!row.empty() && row[0] && TryStrToInt(Trim(*row[0]), size)) packetSize_ = size;
        }
        SBRun->setEnabled(true);
    });
}

// Gathers all that the run needs into one value, so the worker never looks at the widgets or the
// session. It can also be called before a target is known; the target fields are then empty and
// the checks in SBRunClick have to catch that.
RebuildRequest TFDBShrink::Request() {
    const SessionCopy& s = Session();
    RebuildRequest r;
    r.sourceName = Text(CBDataSrcS);
    r.sourceDatabase = Text(CBDatabaseS);
    r.targetName = Text(CBDataSrcT);
    r.targetDatabase = Text(CBDatabaseT);
    r.targetVersion = targetVersion_;
    r.sourceVersion = FData && !FData->ServerVersionSlot.empty() ? FData->ServerVersionSlot : s.Version;
    r.source.connectionString = s.ConnStr;
    r.source.bcp = {s.Server, s.Login, s.Password};
    r.source.host = s.Host;
    r.source.port = s.Port;
    if (FData)
        r.target.connectionString = RebuildTargetConnectionString("SYB", FData->AseDriverSlot, FData->MssDriverSlot,
                                                                  FData->OraDriverSlot, target_);
    r.target.bcp = {target_.server, target_.login, target_.password};
    r.target.host = target_.host;
    r.target.port = target_.port;
    r.bcpProgram = FData ? BcpProgram(FData->IsqlSlot) : "";
    r.workDir = FData ? FData->InstallDirSlot : "";
    r.loginTimeout = FData ? FData->LoginTimeout : 30;
    r.packetSize = packetSize_;
    r.useBcp = CBoxUseBCP->isChecked();
    // The process id keeps the work names of two running programs apart: process 4711 gives
    // "rb4711".
    r.workSuffix = "rb" + IntToStr(static_cast<long long>(::getpid()));
    return r;
}

// The order matters: checks that need no resource come first, then the slot that lets one rebuild
// run at a time, then the question, then the start. The members that describe a running rebuild
// are set only after the start has succeeded, so each earlier return leaves the window idle.
void TFDBShrink::SBRunClick() {
    ReloadSession();
    REResult->clear();
    // The target is reached where its client entry says it is at the start of the run.
    if (targetKnown_ && !LocateTarget()) return;
    const RebuildRequest request = Request();
    const std::string refusal = RebuildRefusal(request, request.source.bcp.server, request.target.bcp.server);
    if (!refusal.empty()) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    if (!targetKnown_) {
        AppDialogs().ShowMessage("Select Target DataSource ");
        return;
    }
    // Taken before the question, so that no other rebuild can take it while the dialog is open.
    RebuildSlot slot = RebuildSlot::TryTake();
    if (!slot) {
        AppDialogs().ShowMessage(kRebuildBusy);
        return;
    }
    // Shared, because the worker and this window both need it and either may be the last to let
    // go.
    auto handover = std::make_shared<RebuildHandover>(std::move(slot));
    if (!AppDialogs().Confirm("The rebuild switches on 'allow updates' on server " + request.target.bcp.server +
                                  " and 'select into/bulkcopy' and 'trunc log on chkpt' on database " +
                                  request.targetDatabase +
                                  " while it runs, and puts them back at its end.\nStart the rebuild ?",
                              "Rebuild"))
        return;
    // Each run gets its own queue, kept alive by the worker as well. A worker that was given up
    // can go on adding to its old queue without its lines turning up in the next run.
    queue_ = std::make_shared<RebuildQueue>();
    auto queue = queue_;
    startTime_ = static_cast<long long>(std::time(nullptr));
    RebuildRequest timed = request;
    // The log's last line reads the window's clock.
    timed.elapsed = [start = startTime_] {
        return ElapsedTimeText(static_cast<long long>(std::time(nullptr)) - start);
    };
    auto work = [request = timed, queue, handover](WorkerStop& stop) {
        // A destructor reports the end, so the handover hears of it on a normal return and on an
        // exception alike.
        struct Ended {
            RebuildHandover& handover;
            ~Ended() { handover.RunEnded(); }
        } ended{*handover};
        return RunRebuild(request, *queue, &stop.odbc, &stop.flag, handover.get());
    };
    std::string busy;
    if (!run_.Start(
            *this, "The rebuild", work,
            [this](RunOutcome<RebuildOutcome>&& outcome) { RunEnded(std::move(outcome)); }, &busy)) {
        AppDialogs().ShowMessage(busy);
        return;
    }
    handover_ = handover;
    // Kept for RestoreAfterGiveUp, which must reach the same target even if the boxes have changed
    // by then.
    runRequest_ = timed;
    running_ = true;
    Label5->setText("Time ");
    SBRun->setEnabled(false);
    // Locked during the run, so that target_ and the labels keep describing the rebuild that is
    // running.
    for (QComboBox* box : {CBDatabaseS, CBDataSrcT, CBDatabaseT}) box->setEnabled(false);
    Timer1m->start();
    Drain->start();
}

void TFDBShrink::DrainEvents() {
    if (!queue_) return;
    for (const RebuildQueue::Event& e : queue_->Take()) {
        switch (e.kind) {
            case RebuildQueue::Event::Pane: AddPaneLine(e.text); break;
            case RebuildQueue::Event::Phase: Label6->setText(QString::fromStdString(e.text)); break;
            case RebuildQueue::Event::Current: Label7->setText(QString::fromStdString(e.text)); break;
            case RebuildQueue::Event::Progress:
                // The upper end is at least 1, because Qt shows a range of 0 to 0 as an endless
                // busy bar. The position is capped, as setValue ignores a value beyond the range:
                // position 7 of 5 shows 5 of 5, and position 3 of 0 shows 1 of 1.
                ProgressBar1->setRange(0, std::max(e.maximum, 1));
                ProgressBar1->setValue(std::min(e.position, std::max(e.maximum, 1)));
                break;
        }
    }
}

// Brings the window back to idle for each way a run can end: finished, failed, cancelled or given
// up. The queue is emptied first, since the Drain timer stops here and the last lines would
// otherwise be lost.
void TFDBShrink::RunEnded(RunOutcome<RebuildOutcome>&& outcome) {
    DrainEvents();
    running_ = false;
    // One more reading of the clock, so the label shows the time at the end and not that of the
    // last tick.
    Timer1mTimer();
    if (outcome.result.completed) ProgressBar1->setValue(ProgressBar1->maximum());
    Timer1m->stop();
    Drain->stop();
    SBRun->setEnabled(targetKnown_);
    for (QComboBox* box : {CBDatabaseS, CBDataSrcT, CBDatabaseT}) box->setEnabled(true);
    // The worker may still be stuck in a call to the server, so the handover is not simply dropped
    // as in the normal case below.
    if (outcome.givenUp) {
        AddPaneLine("Error: Process given up: the server did not answer the cancel.");
        // At the workbench's close the settings must be back before the program ends.
        RestoreAfterGiveUp(ModuleWindowsClosing());
        return;
    }
    handover_.reset();
    if (outcome.closing) return;
    // An exception or start failure takes precedence over the run's own message, and that message
    // is left out when the user cancelled.
    if (!outcome.failure.empty())
        AppDialogs().ShowMessage(outcome.failure);
    else if (!outcome.result.message.empty() && !outcome.cancelled)
        AppDialogs().ShowMessage(outcome.result.message);
}

// Puts the target's settings back on a new connection after the run's own connection stopped
// answering. Moving handover_ out makes a second call do nothing. With `waitForIt` the call blocks
// for a limited time; otherwise it returns at once and the pane hears of the result later.
void TFDBShrink::RestoreAfterGiveUp(bool waitForIt) {
    std::shared_ptr<RebuildHandover> handover = std::move(handover_);
    if (!handover) return;
    const std::optional<TargetSettings> settings = handover->GiveUp();
    struct Restored {
        std::atomic<bool> done{false};
        std::string paneLine;  // the window's pane
    };
    // Shared by the thread and the timer, so it outlives whichever of them ends first.
    auto restored = std::make_shared<Restored>();
    // The thread captures no pointer to the window, which may be closed before the server answers.
    // Without settings to restore it only frees the slot.
    StartWorkerThread([handover, settings, restored, request = runRequest_] {
        if (settings) {
            const Status back = RestoreTargetSettings(request, *settings);
            const std::string text =
                back.ok() ? "The target's settings were put back on a new connection."
                          : "The target's settings could not be put back ('allow updates' may still be on): " +
                                back.message();
            restored->paneLine = (back.ok() ? "Info: " : "Error: ") + text;
            PostPaneLine((back.ok() ? "Info:" : "Error:") + DateTimeToStr(Now()) + ": The rebuild: " + text);
        }
        // Only now may another rebuild read the target's settings.
        handover->FreeSlot();
        // Must come last: whoever sees `done` may read paneLine, which is not written after this
        // point.
        restored->done = true;
    });
    if (waitForIt) {
        // The program is about to end and would take the thread with it, so the close waits,
        // though no longer than kExitRunWait.
        WaitForStoppedRun([&restored] { return restored->done.load(); }, kExitRunWait);
        return;
    }
    // The window's pane hears of it once it is done, while the window lasts.
    auto* poll = new QTimer(this);
    // The timer is a child of the window and the window is the connection's context, so closing it
    // ends the polling and no line goes to a deleted pane.
    connect(poll, &QTimer::timeout, this, [this, poll, restored] {
        if (!restored->done) return;
        poll->stop();
        poll->deleteLater();
        if (!restored->paneLine.empty()) AddPaneLine(restored->paneLine);
    });
    poll->start(100);
}

// Adds one line at the end of the pane, masked. Only the beginning of the line decides the colour:
// "Error: no space" is red, "Info: Error count 0" is not.
void TFDBShrink::AddPaneLine(const std::string& line) {
    QTextCharFormat format;
    const bool error = line.rfind("Error", 0) == 0 || line.rfind("Failed SQL", 0) == 0;
    format.setForeground(error ? QColor(Qt::red) : palette().color(QPalette::Text));
    QTextCursor cursor(REResult->document());
    cursor.movePosition(QTextCursor::End);
    // The first line goes into the block an empty document already has; a new block there would
    // leave a blank line on top.
    if (!REResult->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(QString::fromStdString(MaskSecrets(line)), format);
    // The caret follows the lines the run adds.
    REResult->setTextCursor(cursor);
    REResult->ensureCursorVisible();
}

void TFDBShrink::Timer1mTimer() {
    Label5->setText(QString::fromStdString(ElapsedTimeText(static_cast<long long>(std::time(nullptr)) - startTime_)));
}

// Has two meanings: during a rebuild it asks the run to stop and the window stays open for the
// result; when idle it closes the window.
void TFDBShrink::SBCancelClick() {
    if (running_) {
        CancelRun();
        return;
    }
    CloseFrame();
}

void TFDBShrink::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "TOOLS", "DBShrink");
}

ModuleWindow* CreateDBShrink(const std::string& key) { return new TFDBShrink(key); }
