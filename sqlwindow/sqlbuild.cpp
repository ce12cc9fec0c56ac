/*
 * Drives a two-panel window that turns picked tables and columns into a SELECT with join lines. A
 * button handler builds a queue of steps, each a script with a callback, and gives it to RunSteps;
 * NextStep runs the front one through CatalogueRead, and its callback fills a list or extends
 * memo2_ before the next starts. Handlers that change the lists return while Busy() is true, so a
 * chain is not disturbed halfway. SessionRefresh must have filled typeCode_, version_ and
 * database_ before a script is built. Row i of TrgTable and line i of MAlias belong together.
 */
#include "sqlwindow/sqlbuild.h"
#include "sqlwindow/formtext.h"

#include <QApplication>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

#include "common/client/clientcommand.h"
#include "common/modulewindow/messagerelay.h"
#include "common/modulewindow/sqlhandoff.h"
#include "common/session/clientlogin.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "sqlwindow/sqlbuildscripts.h"
#include "platform/ui/itemlists.h"

// Points at the window constructed last and becomes null when that one is destroyed.
TFSqlBuild* FSqlBuild = nullptr;

namespace {


QPushButton* Button(QWidget* parent, const char* name, const char* caption, const char* hint = "") {
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(name);
    b->setFlat(true);
    b->setToolTip(hint);
    return b;
}

// At most one row can be selected, so the loops over selected rows move no more than one item per
// click.
QListWidget* List(QWidget* parent, const char* name) {
    auto* l = new QListWidget(parent);
    l->setObjectName(name);
    l->setSelectionMode(QAbstractItemView::SingleSelection);
    return l;
}

std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(list->item(i)->text().toStdString());
    return items;
}

// Each selected item, from the last to the first, goes to the end of the target list.
void MoveSelectedItems(QListWidget* from, QListWidget* to) {
    // Counting down keeps the indexes still to be visited valid: taking row 2 of 0..3 shifts only
    // row 3, which has been looked at already. takeItem hands the item over to the caller, hence
    // the delete.
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected()) continue;
        to->addItem(from->item(i)->text());
        delete from->takeItem(i);
    }
}

}  // namespace

TFSqlBuild::TFSqlBuild(const std::string& windowKey, QWidget* parent)
    : ModuleWindow("SqlBuild", windowKey, parent) {
    FSqlBuild = this;
    setWindowTitle(Q(windowKey));
    auto* top = new QVBoxLayout(this);
    auto* bar = new QHBoxLayout;
    SBTable = Button(this, "SBTable", "Tables");
    SBColumn = Button(this, "SBColumn", "Columns");
    SBProceed = Button(this, "SBProceed", "Proceed");
    SBReset = Button(this, "SBReset", "Reset");
    SBCancel = Button(this, "SBCancel", "Cancel");
    SBHelp = Button(this, "SBHelp", "Help");
    for (QPushButton* b : {SBTable, SBColumn, SBProceed, SBReset, SBCancel, SBHelp}) bar->addWidget(b);
    CBOwner = new DropDownComboBox(this);
    CBOwner->setObjectName("CBOwner");
    CBOwner->setEditable(true);
    // A typed owner is not added to the list. The handlers read the edit text, so an owner that is
    // not listed can be used too.
    CBOwner->setInsertPolicy(QComboBox::NoInsert);
    CBOwner->setMaxVisibleItems(15);
    CBOwner->setMinimumWidth(160);
    // BuilderTableQuery upper-cases this text and takes "ALL" as no condition on the name, so the
    // initial value does not narrow the table list.
    ETableLike = new QLineEdit("All", this);
    ETableLike->setObjectName("ETableLike");
    SBGo = Button(this, "SBGo", "Go");
    bar->addWidget(new QLabel("Owner", this));
    bar->addWidget(CBOwner, 1);
    bar->addWidget(new QLabel("Table Like", this));
    bar->addWidget(ETableLike);
    bar->addWidget(SBGo);
    top->addLayout(bar);

    PTable = new QWidget(this);
    PTable->setObjectName("PTable");
    auto* tables = new QGridLayout(PTable);
    SrcTable = List(PTable, "SrcTable");
    TrgTable = List(PTable, "TrgTable");
    MAlias = new QTextEdit(PTable);
    MAlias->setObjectName("MAlias");
    MAlias->setAcceptRichText(false);
    MAlias->setMaximumWidth(80);
    SBInclOne = Button(PTable, "SBInclOne", ">", "Move Selected to Target");
    SBInclAll = Button(PTable, "SBInclAll", ">>", "Move All to Target");
    SBExcOne = Button(PTable, "SBExcOne", "<", "Move Selected to Source");
    SBExcAll = Button(PTable, "SBExcAll", "<<", "Move All to Source");
    auto* moves = new QVBoxLayout;
    for (QPushButton* b : {SBInclOne, SBInclAll, SBExcOne, SBExcAll}) moves->addWidget(b);
    tables->addWidget(new QLabel("Source", PTable), 0, 0);
    tables->addWidget(new QLabel("Target", PTable), 0, 2);
    tables->addWidget(new QLabel("Alias", PTable), 0, 3);
    tables->addWidget(SrcTable, 1, 0);
    tables->addLayout(moves, 1, 1);
    tables->addWidget(TrgTable, 1, 2);
    tables->addWidget(MAlias, 1, 3);
    top->addWidget(PTable, 1);

    PColumn = new QWidget(this);
    PColumn->setObjectName("PColumn");
    auto* columns = new QHBoxLayout(PColumn);
    SrcColumn = List(PColumn, "SrcColumn");
    TrgColumn = List(PColumn, "TrgColumn");
    SBInclOneC = Button(PColumn, "SBInclOneC", ">", "Move Selected to Target");
    SBInclAllC = Button(PColumn, "SBInclAllC", ">>", "Move All to Target");
    SBExcOneC = Button(PColumn, "SBExcOneC", "<", "Move Selected to Source");
    SBExcAllC = Button(PColumn, "SBExcAllC", "<<", "Move All to Source");
    auto* cmoves = new QVBoxLayout;
    for (QPushButton* b : {SBInclOneC, SBInclAllC, SBExcOneC, SBExcAllC}) cmoves->addWidget(b);
    columns->addWidget(SrcColumn);
    columns->addLayout(cmoves);
    columns->addWidget(TrgColumn);
    for (QListWidget* l : {SrcColumn, TrgColumn}) {
        QPalette p = l->palette();
        p.setColor(QPalette::Text, Qt::red);
        l->setPalette(p);
    }
    top->addWidget(PColumn, 1);
    PColumn->hide();
    // GiveAliases enables Columns with the first alias it gives, and a move into TrgColumn enables
    // Proceed. Until then neither has anything to work on.
    SBColumn->setEnabled(false);
    SBProceed->setEnabled(false);

    auto on = [this](QPushButton* b, void (TFSqlBuild::*handler)()) {
        connect(b, &QPushButton::clicked, this, Guarded(this, handler));
    };
    on(SBTable, &TFSqlBuild::SBTableClick);
    on(SBColumn, &TFSqlBuild::SBColumnClick);
    on(SBProceed, &TFSqlBuild::SBProceedClick);
    on(SBReset, &TFSqlBuild::SBResetClick);
    on(SBCancel, &TFSqlBuild::SBCancelClick);
    on(SBHelp, &TFSqlBuild::SBHelpClick);
    on(SBGo, &TFSqlBuild::SBGoClick);
    on(SBInclOne, &TFSqlBuild::SBInclOneClick);
    on(SBInclAll, &TFSqlBuild::SBInclAllClick);
    on(SBExcOne, &TFSqlBuild::SBExcOneClick);
    on(SBExcAll, &TFSqlBuild::SBExcAllClick);
    on(SBInclOneC, &TFSqlBuild::SBInclOneCClick);
    on(SBInclAllC, &TFSqlBuild::SBInclAllCClick);
    on(SBExcOneC, &TFSqlBuild::SBExcOneCClick);
    on(SBExcAllC, &TFSqlBuild::SBExcAllCClick);
    connect(SrcTable, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFSqlBuild::SBInclOneClick));
    connect(TrgTable, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFSqlBuild::SBExcOneClick));
    connect(SrcColumn, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFSqlBuild::SBInclOneCClick));
    connect(TrgColumn, &QListWidget::itemDoubleClicked, this, Guarded(this, &TFSqlBuild::SBExcOneCClick));
    // textChanged also fires when the code rewrites the box, so the setPlainText calls in
    // GiveAliases and SBExcOneClick go through MAliasChange as well.
    connect(MAlias, &QTextEdit::textChanged, this, Guarded(this, &TFSqlBuild::MAliasChange));
    connect(CBOwner, &QComboBox::editTextChanged, this, Guarded(this, &TFSqlBuild::CBOwnerChange));
    CBOwner->OnDropDown = [this] { CBOwnerDropDown(); };
}

TFSqlBuild::~TFSqlBuild() {
    // The callback held by the run points into this window, so the run goes first, while the
    // members that callback uses still exist. Left to member destruction, memo2_ would be gone
    // before read_.
    read_.reset();
    // A window created later may have taken the pointer over; then it is left alone.
    if (FSqlBuild == this) FSqlBuild = nullptr;
}

ModuleWindow* CreateSqlBuildWindow(const std::string& windowKey) { return new TFSqlBuild(windowKey); }

std::string TFSqlBuild::InstallDir() const { return FData ? FData->InstallDirSlot : std::string(); }

void TFSqlBuild::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    // Qt sends a show event each time the window reappears. Without the flag, FormShow would run
    // again and throw the user back from the column panel to the table panel.
    if (shown_) return;
    shown_ = true;
    RunGuarded([this] { FormShow(); });
}

void TFSqlBuild::closeEvent(QCloseEvent* event) {
    // A close while a client run waits stops the run; the next close closes.
    if (Busy() && !closeStopped_) {
        // Busy() looks at the queue and at the run, so both are dropped here. RunSteps sets the
        // flag back to false, which means a chain started after a stopped close again has its
        // first close turned into a stop.
        closeStopped_ = true;
        steps_.clear();
        read_.reset();
        event->ignore();
        return;
    }
    read_.reset();
    ModuleWindow::closeEvent(event);
}

void TFSqlBuild::FormShow() { SessionRefresh(); }

// Goes back to the table panel, disables Go and copies the session values the scripts are built
// from. Handlers call it before they build a query, since typeCode_ and version_ decide the
// dialect. SBProceedClick does not call it and works with the values of the last refresh.
void TFSqlBuild::SessionRefresh() {
    PColumn->hide();
    PTable->show();
    SBGo->setEnabled(false);
    ReloadSession();
    database_ = Session().Database;
    typeCode_ = Session().TypeCode;
    version_ = VersionNumber(Session().Version);
}

// Gives up after ms milliseconds and returns whether the window is idle. With ms 0 it processes no
// events and only reports the present state. Events have to run in the loop because the answer of
// a client run arrives on this thread.
bool TFSqlBuild::WaitIdle(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (Busy() && timer.elapsed() < ms) QApplication::processEvents(QEventLoop::AllEvents, 20);
    return !Busy();
}

// Replaces the whole queue, so the handlers check Busy() first; otherwise the steps of a running
// chain would be lost.
void TFSqlBuild::RunSteps(std::deque<Step> steps) {
    steps_ = std::move(steps);
    closeStopped_ = false;
    NextStep();
}

// Starts the front step and returns at once; the step stays in the queue until its answer arrives.
// An empty queue ends the chain, and without a login for the session's server type the remaining
// steps are dropped.
void TFSqlBuild::NextStep() {
    if (steps_.empty()) return;
    const SessionCopy& s = Session();
    const std::optional<ClientLogin> login = FData ? SessionClientLogin(s, *FData) : std::nullopt;
    if (!login) {
        // Emptied before the message, so that the window no longer counts as busy while the
        // message is shown.
        steps_.clear();
        return Say("No command-line client for the server type '" + s.TypeCode + "'.");
    }
    const ClientKind kind = login->kind;
    ClientScriptRequest request;
    request.login = *login;
    request.statements = steps_.front().script;
    request.scriptFile = s.WorkSqlFile;
    request.outputFile = s.WorkOutFile;
    // An Oracle run gets no database name; the other kinds run in the database copied by
    // SessionRefresh.
    const std::string database = kind == ClientKind::Oracle ? std::string() : database_;
    ScriptFraming framing = RunScriptFraming(kind, s.WorkOutFile, false, database);
    framing.terminateOnlyWhenOpen = true;
    request.framing = framing;
    request.database = database;
    request.readsOnly = true;
    ClientRunOptions options;
    options.workDir = InstallDir();
    read_ = std::make_unique<CatalogueRead>(std::move(request), options, this,
                                            [this](const ClientRunResult& r) {
                                                // The run is released and its step taken off the
                                                // queue before done is called. That lets done
                                                // replace the remaining steps, as the failed read in
                                                // SBProceedClick does, without its own entry being
                                                // in the way, and after the last step the window is
                                                // already idle when done runs.
                                                read_.reset();
                                                if (steps_.empty()) return;
                                                Step step = std::move(steps_.front());
                                                steps_.pop_front();
                                                bool goOn = true;
                                                RunGuarded([&] { goOn = step.done(r); });
                                                if (!goOn) steps_.clear();
                                                NextStep();
                                            });
}

void TFSqlBuild::ShowClientError(const ClientRunResult& result) {
    Say(ClientFailureText(result));
}

static bool Failed(const ClientRunResult& r) { return ClientRunFailed(r); }

// Reads the owners afresh each time the list opens. The order matters: clearing the box can raise
// editTextChanged, which enables Go through CBOwnerChange, and SessionRefresh then disables it
// again.
void TFSqlBuild::CBOwnerDropDown() {
    if (Busy()) return;
    CBOwner->clear();
    SessionRefresh();
    RunSteps({{BuilderOwnerQuery(typeCode_, version_), [this](const ClientRunResult& r) {
                   if (Failed(r)) {
                       ShowClientError(r);
                       return false;
                   }
                   const QString text = CBOwner->currentText();
                   // Filling the list would change the edit text and so enable Go, although the
                   // user has chosen nothing. The text that was in the box when the answer came is
                   // put back before signals are let through again.
                   CBOwner->blockSignals(true);
                   AddItems(CBOwner, BuilderNames(r.lines));
                   CBOwner->setEditText(text);
                   CBOwner->blockSignals(false);
                   return true;
               }}});
}

void TFSqlBuild::CBOwnerChange() {
    if (!Busy()) SBGo->setEnabled(true);
}

// SessionRefresh leaves Go disabled. It is enabled again when the owner text changes or when the
// Tables button is clicked.
void TFSqlBuild::SBGoClick() {
    if (Busy()) return;
    SessionRefresh();
    SrcTable->clear();
    RunSteps({{BuilderTableQuery(typeCode_, version_, CBOwner->currentText().toStdString(),
                                 ETableLike->text().toStdString()),
               [this](const ClientRunResult& r) {
                   if (Failed(r)) {
                       ShowClientError(r);
                       return false;
                   }
                   AddItems(SrcTable, BuilderNames(r.lines));
                   return true;
               }}});
}

std::vector<std::string> TFSqlBuild::AliasLines() const {
    std::vector<std::string> lines;
    const QString text = MAlias->toPlainText();
    // Splitting an empty text would give one empty line, and the box would seem to hold an alias.
    // A trailing line break does count: "A" followed by a break gives two lines, "A" and "".
    if (text.isEmpty()) return lines;
    for (const QString& l : text.split('\n')) lines.push_back(l.toStdString());
    return lines;
}

// Appends one letter for each target table that has none yet. New tables join the end of TrgTable,
// so a line added at the end of the box lands beside its table. nextAliasIndex_ does not go back
// when a single table is removed: with tables A and B, removing A and adding another gives the
// lines "B" and "C", so a letter still in use is not handed out twice.
void TFSqlBuild::GiveAliases() {
    while (aliasCount_ < TrgTable->count()) {
        std::vector<std::string> lines = AliasLines();
        lines.push_back(AliasLetter(nextAliasIndex_));
        std::string text;
        for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
        MAlias->setPlainText(Q(text));
        ++nextAliasIndex_;
        ++aliasCount_;
        SBColumn->setEnabled(true);
    }
}

void TFSqlBuild::SBInclOneClick() {
    if (Busy()) return;
    const std::string owner = CBOwner->currentText().toStdString();
    for (int i = 0; i < SrcTable->count(); ++i) {
        if (!SrcTable->item(i)->isSelected()) continue;
        TrgTable->addItem(Q(owner + "." + SrcTable->item(i)->text().toStdString()));
        // The next row slides into index i when this one is taken, so i steps back to keep that
        // row from being skipped. The owner put in front is the one in the box at the time of the
        // move.
        delete SrcTable->takeItem(i--);
    }
    if (SrcTable->count() == 0) {
        SBInclOne->setEnabled(false);
        SBInclAll->setEnabled(false);
    }
    SBExcOne->setEnabled(true);
    SBExcAll->setEnabled(true);
    GiveAliases();
}

void TFSqlBuild::SBInclAllClick() {
    if (Busy()) return;
    const std::string owner = CBOwner->currentText().toStdString();
    for (const std::string& item : Items(SrcTable)) TrgTable->addItem(Q(owner + "." + item));
    SrcTable->clear();
    SBInclOne->setEnabled(false);
    SBInclAll->setEnabled(false);
    SBExcOne->setEnabled(true);
    SBExcAll->setEnabled(true);
    GiveAliases();
}

void TFSqlBuild::SBExcOneClick() {
    if (Busy()) return;
    for (int i = 0; i < TrgTable->count(); ++i) {
        if (!TrgTable->item(i)->isSelected()) continue;
        const std::string item = TrgTable->item(i)->text().toStdString();
        // Drops the owner that was put in front on the way in: "dbo.orders" goes back as "orders".
        // A name without a dot goes back whole.
        SrcTable->addItem(Q(item.substr(item.find('.') == std::string::npos ? 0 : item.find('.') + 1)));
        delete TrgTable->takeItem(i);
        std::vector<std::string> lines = AliasLines();
        // The alias at the same position goes with its table, which keeps the lines below beside
        // their tables. The box can be edited freely and may hold fewer lines than there are
        // tables, hence the bounds check.
        if (i < static_cast<int>(lines.size())) lines.erase(lines.begin() + i);
        std::string text;
        for (size_t k = 0; k < lines.size(); ++k) text += (k ? "\n" : "") + lines[k];
        MAlias->setPlainText(Q(text));
        --aliasCount_;
        --i;
    }
    if (TrgTable->count() == 0) {
        SBExcOne->setEnabled(false);
        SBExcAll->setEnabled(false);
    }
    SBInclOne->setEnabled(true);
    SBInclAll->setEnabled(true);
}

void TFSqlBuild::SBExcAllClick() {
    if (Busy()) return;
    for (const std::string& item : Items(TrgTable))
        SrcTable->addItem(Q(item.substr(item.find('.') == std::string::npos ? 0 : item.find('.') + 1)));
    TrgTable->clear();
    SBInclOne->setEnabled(true);
    SBInclAll->setEnabled(true);
    SBExcOne->setEnabled(false);
    SBExcAll->setEnabled(false);
    MAlias->clear();
    // With no table left both counters start over, so the next table gets "A" again.
    aliasCount_ = 0;
    nextAliasIndex_ = 0;
}

void TFSqlBuild::MAliasChange() {
    if (AliasLines().size() > 4) Say("Maximum Of Four Tables Are Supported...");
}

void TFSqlBuild::SBColumnClick() {
    if (Busy()) return;
    // Done before the checks because it shows the table panel: when an alias check refuses, the
    // user is still where the aliases can be corrected.
    SessionRefresh();
    SrcColumn->clear();
    TrgColumn->clear();
    const std::vector<std::string> aliases = AliasLines();
    if (aliases.empty() || aliases[0].empty()) return Say(" No Alias Name ");
    // The loop below reads aliases[i] for each target table, so the counts must agree. With tables
    // "dbo.a" and "dbo.b", a box holding "A", "B" and an empty last line is refused as 3 against
    // 2.
    if (static_cast<int>(aliases.size()) != TrgTable->count())
        return Say(" Mismatch In Tables and Aliases");
    PTable->hide();
    PColumn->show();
    std::deque<Step> steps;
    const std::vector<std::string> targets = Items(TrgTable);
    for (size_t i = 0; i < targets.size(); ++i) {
        const size_t dot = targets[i].find('.');
        const std::string owner = dot == std::string::npos ? std::string() : targets[i].substr(0, dot);
        const std::string table = dot == std::string::npos ? targets[i] : targets[i].substr(dot + 1);
        const std::string alias = aliases[i];
        const std::vector<std::string> read = BuilderColumnQuery(typeCode_, version_, owner, table);
        // One run per table, in target order. Each callback keeps its own copy of the alias, since
        // it runs after this method has returned. A failed run ends the chain, and the columns of
        // the tables read before it stay in the list.
        steps.push_back({read, [this, alias](const ClientRunResult& r) {
                             if (Failed(r)) {
                                 ShowClientError(r);
                                 return false;
                             }
                             for (const std::string& name : BuilderNames(r.lines))
                                 SrcColumn->addItem(Q(alias + "." + name));
                             return true;
                         }});
    }
    RunSteps(std::move(steps));
}

void TFSqlBuild::SBInclOneCClick() {
    if (Busy()) return;
    MoveSelectedItems(SrcColumn, TrgColumn);
    // Enabled even when no row was selected; SBProceedClick checks for an empty target list
    // itself.
    SBProceed->setEnabled(true);
}

void TFSqlBuild::SBInclAllCClick() {
    if (Busy()) return;
    AddItems(TrgColumn, Items(SrcColumn));
    SrcColumn->clear();
    SBProceed->setEnabled(true);
}

void TFSqlBuild::SBExcOneCClick() {
    if (Busy()) return;
    MoveSelectedItems(TrgColumn, SrcColumn);
}

void TFSqlBuild::SBExcAllCClick() {
    if (Busy()) return;
    AddItems(SrcColumn, Items(TrgColumn));
    TrgColumn->clear();
}

void TFSqlBuild::SBTableClick() {
    if (Busy()) return;
    PColumn->hide();
    PTable->show();
    SBGo->setEnabled(true);
}

void TFSqlBuild::SBResetClick() {
    if (Busy()) return;
    for (QListWidget* l : {SrcTable, TrgTable, SrcColumn, TrgColumn}) l->clear();
    MAlias->clear();
    // Both counters have to be reset together with the lists. With an old aliasCount_ of 2,
    // GiveAliases would give no letter to the next two tables.
    nextAliasIndex_ = 0;
    aliasCount_ = 0;
}

void TFSqlBuild::SBCancelClick() {
    // While a client run waits, Cancel stops it and keeps the window.
    if (Busy()) {
        steps_.clear();
        read_.reset();
        return;
    }
    CloseFrame();
}

void TFSqlBuild::SBHelpClick() {
    if (Busy() || !FData) return;
    Status st = RequestHelpTopic(*FData, scratch_, InstallDir(), "DBMS", "SqlBuilder");
    if (!st.ok()) Say(st.message());
}

// Last stage of Proceed. The settings are worked out from the table, column and join names, so
// this runs after the join lines have been added. memo2_ is framed before FData is tested, so
// GeneratedText() has the framed text without FData too.
void TFSqlBuild::HandOver() {
    memo2_ = Framed(BuilderSettings(typeCode_, version_, Items(TrgTable), Items(TrgColumn), joinColumns_),
                    memo2_);
    std::string script;
    for (const std::string& line : memo2_) script += line + "\n";
    if (!FData) return;
    Status st = OpenScriptInSqlWindow(*FData, InstallDir(), script);
    if (!st.ok()) Say(st.message());
}

// Writes the SELECT first and then queues the search for join columns. For three tables that is
// ten runs: three column lists (kvo_temp1 to kvo_temp3), three common-column tables, three reads
// and one clean-up. The reads append to memo2_, whose last line is "where 1 = 1", so each join
// line can start with "and".
void TFSqlBuild::SBProceedClick() {
    if (Busy()) return;
    if (TrgColumn->count() == 0) return Say(" No Column Selected");
    SBProceed->setEnabled(false);
    const std::vector<std::string> tables = Items(TrgTable);
    const std::vector<std::string> aliases = AliasLines();
    memo2_ = BuilderSelectText(typeCode_, version_, database_, tables, aliases, Items(TrgColumn));
    joinColumns_.clear();
    const int n = static_cast<int>(tables.size());
    if (n == 0) return HandOver();
    std::deque<Step> steps;
    // Builds column lists for the first four tables at most, as BuilderPairs knows no larger set.
    // The results of these runs and of the pair runs are not looked at: on Oracle their script
    // begins with a plain drop, which reports an error when the table does not exist yet.
    for (int i = 0; i < n && i < 4; ++i) {
        const size_t dot = tables[i].find('.');
        const std::string owner = dot == std::string::npos ? std::string() : tables[i].substr(0, dot);
        const std::string table = dot == std::string::npos ? tables[i] : tables[i].substr(dot + 1);
        steps.push_back({ColumnListTableScript(typeCode_, version_, database_, owner, table,
                                               "kvo_temp" + std::to_string(i + 1)),
                         [](const ClientRunResult&) { return true; }});
    }
    const std::vector<BuilderPair> pairs = BuilderPairs(n);
    if (pairs.empty()) {
        // One table, or more than four: the statement without join lines.
        steps.back().done = [this](const ClientRunResult&) {
            HandOver();
            return true;
        };
        return RunSteps(std::move(steps));
    }
    std::vector<std::string> workTables;
    for (const BuilderPair& p : pairs) {
        workTables.push_back(p.table);
        // Pair indexes count from 0 and work table names from 1: the pair {kvo_common2, 0, 2}
        // compares kvo_temp1 with kvo_temp3. The column lists it compares were queued earlier and
        // exist by then.
        steps.push_back(
            {CommonColumnTableScript(typeCode_, p.table, "kvo_temp" + std::to_string(p.first + 1),
                                     "kvo_temp" + std::to_string(p.second + 1)),
             [](const ClientRunResult&) { return true; }});
    }
    for (int i = 0; i < n; ++i) workTables.push_back("kvo_temp" + std::to_string(i + 1));
    // The alias count is checked only in SBColumnClick and the box may have been edited since, so
    // a position past the end gives an empty alias instead of reading outside the vector.
    auto alias = [aliases](int i) {
        return i < static_cast<int>(aliases.size()) ? aliases[i] : std::string();
    };
    // Makes the step that drops the work tables, with or without a hand-over after it. The
    // callbacks keep copies of it, since they run after this method has returned.
    auto cleanup = [this, workTables](bool handOver) {
        return Step{WorkTableCleanup(typeCode_, workTables), [this, handOver](const ClientRunResult& r) {
                        // A failed clean-up is reported; the finished query is still handed over.
                        if (Failed(r)) ShowClientError(r);
                        if (handOver) HandOver();
                        return true;
                    }};
    };
    for (const BuilderPair& p : pairs) {
        const std::string a = alias(p.first), b = alias(p.second);
        steps.push_back(
            {CommonColumnReadScript(typeCode_, p.table), [this, a, b, cleanup](const ClientRunResult& r) {
                 if (Failed(r)) {
                     // The client's error, then the work tables go; no query is handed over.
                     ShowClientError(r);
                     steps_.clear();
                     steps_.push_back(cleanup(false));
                     // Returning false would make NextStep empty the queue, and the clean-up just
                     // put there would not run.
                     return true;
                 }
                 // For a pair with aliases A and B, a common column cust_id adds "and A.cust_id =
                 // B.cust_id" unless the name needs quoting. A pair with nothing in common adds no
                 // line.
                 for (const std::string& column : BuilderNames(r.lines)) {
                     memo2_.push_back(BuilderJoinLine(typeCode_, version_, a, b, column));
                     joinColumns_.push_back(column);
                 }
                 return true;
             }});
    }
    steps.push_back(cleanup(true));
    RunSteps(std::move(steps));
}
