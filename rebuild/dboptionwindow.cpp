/*
 * Shows a database's options as a list of check boxes and sends a changed box to the server
 * through the command-line client. The first show reads the names and the ticks, a Refresh the
 * ticks alone; both go through StartLoad to a worker and come back in ShowLoad. A double-click
 * sends the box's state by StartSet, or first reads the server's state and plans the change from
 * it in ShowState. ShowSet reports the outcome and starts a Refresh, so the ticks end up as the
 * server has them. SessionLogin comes first in each of these runs, as the steps after it use FData
 * unchecked.
 */
#include "rebuild/dboptionwindow.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPointer>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "common/modulewindow/messagerelay.h"
#include "common/session/clientlogin.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "platform/text/stringlist.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"

// Runs its queries one after another and stops at the first that fails, returning what was read up
// to then. A failure after the names were read therefore still gives a usable list: listRead is
// true, names is filled, and failed is set beside them. Nothing here touches the window, as this
// is the part that blocks on the worker.
DbOptionLoad LoadDbOptions(const ClientLogin& login, const std::string& kind, const std::string& database,
                           bool list, const std::string& scriptFile, const std::string& outputFile,
                           const std::string& workDir, const std::atomic<bool>* cancel) {
    DbOptionLoad load;
    // Each call overwrites the run it is given, so the rows must be used before the next query. On
    // a failure the error goes into `load` at once and the caller only has to return it.
    auto run = [&](const std::vector<std::string>& sql, DbOptionRun& out) {
        out = RunDbOptionQuery(login, sql, scriptFile, outputFile, workDir, cancel);
        if (!out.failed) return true;
        load.failed = true;
        // A client that did not run leaves its reason in `failure`; otherwise the server's own
        // lines are the explanation.
        load.errorLines = out.failure.empty() ? out.lines : std::vector<std::string>{out.failure};
        return false;
    };
    DbOptionRun r;
    DbOptionMasks masks;
    if (list) {
        if (!run(DbOptionMasksSql(kind), r)) return load;
        masks = ReadDbOptionMasks(r.rows);
        if (!run(DbOptionListSql(kind, masks), r)) return load;
        load.names = DbOptionNames(r.rows);
        // Set only after the names were taken, as ShowLoad empties the list on this flag: a failed
        // read leaves the list alone.
        load.listRead = true;
    }
    // The masks again, by group name: a D3 row is never taken for D2.
    if (!run(DbOptionMasksSql(kind), r)) return load;
    masks = ReadDbOptionMasks(r.rows);
    if (!run(DbOptionsSetSql(kind, database, masks), r)) return load;
    for (const auto& row : r.rows) {
        if (!row.empty()) load.ticked.push_back(row[0]);
    }
    // Group D3 lives in status3, which the set-options query does not read.
    if (kind == "SYB" && masks.d3 != 0) {
        if (!run(DbOptionsD3SetSql(database, masks.d3), r)) return load;
        for (const auto& row : r.rows) {
            if (!row.empty()) load.ticked.push_back(row[0]);
        }
    }
    return load;
}

// Only builds the controls. The list stays empty until the first show starts the read, so creating
// the window costs no client run.
TFDBOption::TFDBOption(const std::string& key, QWidget* parent) : ModuleWindow(kDBOptionKind, key, parent) {
    setObjectName("FDBOption");
    setWindowTitle(QString::fromStdString(key));
    resize(731, 244);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    Panel1 = new QFrame(this);
    Panel1->setObjectName("Panel1");
    Panel1->setFixedHeight(34);
    auto* buttons = new QHBoxLayout(Panel1);
    buttons->setContentsMargins(4, 2, 4, 2);
    auto button = [&](QPushButton*& b, const char* name, const char* text) {
        b = new QPushButton(text, Panel1);
        b->setObjectName(name);
        b->setFlat(true);
        buttons->addWidget(b);
    };
    button(SBRefresh, "SBRefresh", "Refresh");
    button(SBCancel, "SBCancel", "Cancel");
    button(SBHelp, "SBHelp", "Help");
    buttons->addStretch();
    layout->addWidget(Panel1);
    ListView1 = new QTreeWidget(this);
    ListView1->setObjectName("ListView1");
    ListView1->setColumnCount(1);
    ListView1->setHeaderLabels({"DBOption"});
    ListView1->setColumnWidth(0, 500);
    ListView1->setRootIsDecorated(false);
    ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
    ListView1->setToolTip(
        "Check / Uncheck the box and double click left mouse button to change selected option. ");
    layout->addWidget(ListView1, 1);
    connect(SBRefresh, &QPushButton::clicked, this, Guarded([this] { SBRefreshClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    connect(ListView1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { ListView1DblClick(); }));
}

void TFDBOption::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    // Qt sends a show event each time the window appears again; only the first one loads the list,
    // later reads are started by Refresh or after a change.
    if (shown_) return;
    shown_ = true;
    FormShow();
}

// Reads the session afresh and fills `login`, which is left untouched when the answer is false.
// True also guarantees that FData is set, which the callers rely on. Without FData it returns
// silently; a session that is neither SYB nor SQL, or that yields no client login, gets a message.
bool TFDBOption::SessionLogin(ClientLogin& login) {
    ReloadSession();
    if (!FData) return false;
    std::optional<ClientLogin> l = SessionClientLogin(Session(), *FData);
    const std::string kind = Session().TypeCode;
    if (!l || (kind != "SYB" && kind != "SQL")) {
        AppDialogs().ShowMessage("Database options are set on an ASE or SQL Server session.");
        return false;
    }
    login = *l;
    return true;
}

// Starts the worker read and returns whether it runs; on false the user has been told already,
// unless FData was absent. The button stays off until ShowLoad switches it on again.
bool TFDBOption::StartLoad(bool list) {
    ClientLogin login;
    if (!SessionLogin(login)) return false;
    const SessionCopy s = Session();
    const std::string dir = FData->InstallDirSlot;
    // Login, session and folder are captured by value: the worker must not read the window's
    // members, which the interface thread may reload meanwhile.
    auto work = [login, s, dir, list](WorkerStop& stop) {
        return LoadDbOptions(login, s.TypeCode, s.Database, list, s.WorkSqlFile, s.WorkOutFile, dir,
                             &stop.flag);
    };
    std::string refusal;
    if (!load_.Start(
            *this, list ? "The option list" : "The refresh", work,
            [this, list](RunOutcome<DbOptionLoad>&& outcome) { ShowLoad(std::move(outcome), list); },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return false;
    }
    SBRefresh->setEnabled(false);
    return true;
}

void TFDBOption::FormShow() { StartLoad(true); }

// The boxes are cleared only once the read has started, so a refused Refresh keeps the ticks on
// show. The clearing is needed because ShowLoad only adds ticks: an option switched off on the
// server would otherwise stay ticked.
void TFDBOption::SBRefreshClick() {
    if (!StartLoad(false)) return;
    for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
        ListView1->topLevelItem(i)->setCheckState(0, Qt::Unchecked);
    }
}

// Joins the lines with line breaks into one message. Each is masked first, since client output can
// carry login details.
void TFDBOption::ShowLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += (text.empty() ? "" : "\n") + MaskSecrets(l);
    AppDialogs().ShowMessage(text);
}

// Shows whatever part of the read succeeded before it reports an error. On a closing window
// nothing is drawn and no dialog opens.
void TFDBOption::ShowLoad(RunOutcome<DbOptionLoad>&& outcome, bool list) {
    SBRefresh->setEnabled(true);
    if (outcome.closing) return;
    const DbOptionLoad& load = outcome.result;
    if (list && load.listRead) {
        ListView1->clear();
        for (const std::string& name : load.names) {
            auto* item = new QTreeWidgetItem(ListView1, {QString::fromStdString(name)});
            item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
            item->setCheckState(0, Qt::Unchecked);
        }
    }
    // Names are compared exactly, including case. A set option that is not among the listed ones
    // has no box and is passed over.
    for (const std::string& name : load.ticked) {
        for (int i = 0; i < ListView1->topLevelItemCount(); ++i) {
            QTreeWidgetItem* item = ListView1->topLevelItem(i);
            if (item->text(0).toStdString() == name) item->setCheckState(0, Qt::Checked);
        }
    }
    // A cancel was the user's own wish, so it brings no message; the boxes read before it are
    // already ticked above.
    if (outcome.cancelled) return;
    if (!outcome.failure.empty())
        ShowLines({outcome.failure});
    else if (load.failed)
        ShowLines(load.errorLines);
}

// The box says what is wanted, the double-click sends it. With an option that is off, the user
// ticks its box and double-clicks the row: `on` is true and the option is set. When the change
// does not go through, the box is turned to the opposite of `on`, here back to unticked.
void TFDBOption::ListView1DblClick() {
    QTreeWidgetItem* item = ListView1->currentItem();
    if (!item) return;
    ClientLogin login;
    if (!SessionLogin(login)) return;
    const bool on = item->checkState(0) == Qt::Checked;
    const SessionCopy s = Session();
    const std::string option = item->text(0).toStdString();
    const int version = VersionNumber(s.Version);
    // A setting two options share (and offline, read only) is read first: the change goes from what
    // the server holds, never from the box alone.
    if (DbOptionReadsState(s.TypeCode, option, version)) {
        ReadStateThenSet(item, option, on);
        return;
    }
    const std::vector<std::string> sql = SetDbOptionSql(s.TypeCode, s.Database, option, on, version);
    if (sql.empty()) {
        AppDialogs().ShowMessage("The option '" + option +
                                 "' has no ALTER DATABASE setting on this SQL Server version; it is "
                                 "not changed from here.");
        // Setting the opposite of `on` restores the box, as the user had turned it before the
        // double-click.
        item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
        return;
    }
    StartSet(item, on, sql);
}

// First of two client runs for one change: this one only reads, and ShowState decides whether a
// second one follows. The item is passed on as a bare pointer, so the list must not be rebuilt
// before the callback has used it.
void TFDBOption::ReadStateThenSet(QTreeWidgetItem* item, const std::string& option, bool on) {
    ClientLogin login;
    if (!SessionLogin(login)) return;
    const SessionCopy s = Session();
    const std::string dir = FData->InstallDirSlot;
    auto work = [login, s, dir](WorkerStop& stop) {
        return RunDbOptionQuery(login, DbOptionStateSql(s.Database), s.WorkSqlFile, s.WorkOutFile, dir,
                                &stop.flag);
    };
    std::string refusal;
    const auto done = [this, item, option, on](RunOutcome<DbOptionRun>&& outcome) {
        ShowState(std::move(outcome), item, option, on);
    };
    if (!set_.Start(*this, "The option change", work, done, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
        return;
    }
    SBRefresh->setEnabled(false);
    // With the list disabled, no other box can be turned or double-clicked while this change is
    // under way.
    ListView1->setEnabled(false);
}

// Turns the state read into one of three ends: the box goes back, a message says why nothing is
// sent, or StartSet sends the planned statements. The controls are enabled first, so that each
// early return leaves a usable window.
void TFDBOption::ShowState(RunOutcome<DbOptionRun>&& outcome, QTreeWidgetItem* item,
                           const std::string& option, bool on) {
    SBRefresh->setEnabled(true);
    ListView1->setEnabled(true);
    if (outcome.closing) return;
    // Nothing is sent unless the plan below says so: the box goes back to what it showed.
    const auto back = [item, on] { item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked); };
    const DbOptionRun& r = outcome.result;
    if (outcome.cancelled) return back();
    if (!outcome.failure.empty() || r.failed) {
        back();
        ShowLines(!outcome.failure.empty() ? std::vector<std::string>{outcome.failure}
                  : r.failure.empty()      ? r.lines
                                           : std::vector<std::string>{r.failure});
        return;
    }
    const SessionCopy s = Session();
    const int version = VersionNumber(s.Version);
    const DbOptionPlan plan =
        PlanDbOptionChange(s.Database, option, on, version, ReadDbOptionState(r.rows));
    if (!plan.refusal.empty() || !plan.nothing.empty()) {
        // Nothing is sent. What the server holds decides the boxes, not the click: where the setting
        // holds already the box is not turned against it, and the ticks are read again.
        if (!plan.refusal.empty()) back();
        AppDialogs().ShowMessage(plan.refusal.empty() ? plan.nothing + ": nothing to change"
                                                      : plan.refusal);
        SBRefreshClick();
        return;
    }
    std::vector<std::string> sql = plan.statements;
    if (plan.terminates) {
        // The change waits for every other session in the database: it never waits without end.
        const DialogButton answer = AppDialogs().MessageBox(
            "Sessions using " + s.Database +
                " hold this change until they end.\n"
                "Yes: roll their open transactions back (WITH ROLLBACK IMMEDIATE).\n"
                "No: change only if no session holds it, else fail at once (WITH NO_WAIT).",
            "DBOption", dlg::kYesNoCancel, MsgDlgType::Confirmation);
        // Cancelling the question, or closing it, sends nothing; only Yes and No name a
        // termination clause.
        if (answer != DialogButton::Yes && answer != DialogButton::No) return back();
        sql = WithTermination(sql, answer == DialogButton::Yes);
    }
    // Uses set_ a second time, from the callback of its own state read, so the two client runs
    // follow one another.
    StartSet(item, on, sql);
}

// Sends the finished statements, whether they came straight from the double-click or from a plan.
// The session is read again here, because a dialog may have stood open since the last reading.
void TFDBOption::StartSet(QTreeWidgetItem* item, bool on, const std::vector<std::string>& sql) {
    ClientLogin login;
    if (!SessionLogin(login)) return;
    const SessionCopy s = Session();
    const std::string dir = FData->InstallDirSlot;
    auto work = [login, s, dir, sql](WorkerStop& stop) {
        return RunDbOptionQuery(login, sql, s.WorkSqlFile, s.WorkOutFile, dir, &stop.flag);
    };
    std::string refusal;
    if (!set_.Start(
            *this, "The option change", work,
            [this, item, on](RunOutcome<DbOptionRun>&& outcome) { ShowSet(std::move(outcome), item, on); },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        // The box goes back to what the server holds as far as the window knows.
        item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
        return;
    }
    SBRefresh->setEnabled(false);
    ListView1->setEnabled(false);
}

// Last step of a change. A cancel restores the box without a message, while an error or a success
// is reported.
void TFDBOption::ShowSet(RunOutcome<DbOptionRun>&& outcome, QTreeWidgetItem* item, bool on) {
    SBRefresh->setEnabled(true);
    ListView1->setEnabled(true);
    if (outcome.closing) return;
    const DbOptionRun& r = outcome.result;
    // All three must hold: the run was not stopped, the worker raised no failure, and the client
    // returned no error.
    const bool done = !outcome.cancelled && outcome.failure.empty() && !r.failed;
    // Items are only removed by a show, which cannot run meanwhile.
    if (!done) item->setCheckState(0, on ? Qt::Unchecked : Qt::Checked);
    if (!outcome.cancelled) {
        if (!outcome.failure.empty())
            ShowLines({outcome.failure});
        else if (r.failed)
            ShowLines(r.failure.empty() ? r.lines : std::vector<std::string>{r.failure});
        else
            AppDialogs().ShowMessage(DbOptionSetMessage(on));
    }
    // Whatever became of the change (it may have changed more than its own box, or been carried out
    // by the server after a cancel or a failure the client reported), the ticks are read again from
    // the server.
    SBRefreshClick();
}

void TFDBOption::SBCancelClick() { CloseFrame(); }

void TFDBOption::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "Misc", "SetDBOption");
}

ModuleWindow* CreateDBOption(const std::string& key) { return new TFDBOption(key); }
