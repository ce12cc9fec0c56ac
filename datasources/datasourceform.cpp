#include "datasources/datasourceform.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionViewItem>
#include <QSysInfo>
#include <QTimer>
#include <QVBoxLayout>

#include "common/gridsort/gridsortrun.h"
#include "common/kvo/kvorunner.h"
#include "common/kvo/kvovalues.h"
#include "common/session/connectionstrings.h"
#include "common/session/datasourceentry.h"
#include "common/session/drivers.h"
#include "common/session/password.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/servernames.h"
#include "common/session/storedversion.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "datasources/changenotice.h"
#include "common/session/clientfiles.h"
#include "datasources/registration.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

TFDataSource* FDataSource = nullptr;

void AddSortedItem(QComboBox* box, const std::string& name) {
    const QString q = QString::fromStdString(name);
    int at = 0;
    for (; at < box->count(); ++at) {
        const int c = box->itemText(at).compare(q, Qt::CaseInsensitive);
        if (c == 0) return;
        if (c > 0) break;
    }
    box->insertItem(at, q);
}

namespace {

std::string Text(const QLineEdit* e) { return e->text().toStdString(); }
std::string Text(const QComboBox* c) { return c->currentText().toStdString(); }
void SetText(QComboBox* c, const std::string& t) { c->setEditText(QString::fromStdString(t)); }

std::string JoinLines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    return text;
}

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!Trim(path).empty() && FileExists(path)) ReadTextLines(path, lines);
    return lines;
}

// The value names of a registry key; a key that does not exist lists nothing.
std::vector<std::string> ValueNames(const std::string& key) {
    std::vector<std::string> names;
    Registry registry(RootKey::LocalMachine);
    if (registry.OpenKey(key, false)) registry.GetValueNames(names);
    return names;
}

std::string ReadValue(const std::string& key, const std::string& name) {
    Registry registry(RootKey::LocalMachine);
    return registry.OpenKey(key, false) ? registry.ReadString(name) : std::string();
}

// Marks a run of the window for its whole scope; a run inside another leaves the mark as it found it.
class RunScope {
  public:
    explicit RunScope(bool& flag) : flag_(flag), before_(flag) { flag_ = true; }
    ~RunScope() { flag_ = before_; }

  private:
    bool& flag_;
    bool before_;
};

}  // namespace

TFDataSource::TFDataSource(const std::string& key, QWidget* parent)
    : ModuleWindow(kDataSourceKind, key, parent) {
    FDataSource = this;
    BuildControls();
    ConnectHandlers();
    GridState.VisibleRows = SG1->Grid().DefaultRowHeight() > 0 ? 300 / SG1->Grid().DefaultRowHeight() : 0;
}

TFDataSource::~TFDataSource() {
    if (FDataSource == this) FDataSource = nullptr;
}

void TFDataSource::BuildControls() {
    resize(884, 441);
    auto button = [this](const char* name, const char* caption, const char* hint = nullptr) {
        auto* b = new QPushButton(caption, this);
        b->setObjectName(name);
        if (hint) b->setToolTip(hint);
        return b;
    };
    SBAdd = button("SBAdd", "Save");
    SBEdit = button("SBEdit", "Edit");
    SBDelete = button("SBDelete", "Delete");
    SBPDown = button("SBPDown", "Export", "Export datasource entries for password changes");
    SBPUp = button("SBPUp", "Import", "Import datasource entries for password changes");
    SBCancel = button("SBCancel", "Cancel");
    SBHelp = button("SBHelp", "Help");
    SBTest = button("SBTest", "Test", "Verify connection parametrs are  correct");
    SBTest->setEnabled(false);

    RGGroup = new QGroupBox("Select DBMS Type", this);
    RBSybase = new QRadioButton("Sybase ASE", RGGroup);
    RBOracle = new QRadioButton("Oracle", RGGroup);
    RBSqlServer = new QRadioButton("MSSQLServer", RGGroup);
    RBRepSybase = new QRadioButton("Sybase Replication", RGGroup);
    RBSybase->setChecked(true);
    auto* rg = new QVBoxLayout(RGGroup);
    for (QRadioButton* b : {RBSybase, RBOracle, RBSqlServer, RBRepSybase}) rg->addWidget(b);

    GroupBox1 = new QGroupBox("Connection Parameters", this);
    CBSrvr = new DropDownComboBox(GroupBox1);
    CBSrvr->setEditable(true);
    CBSrvr->setMaxVisibleItems(15);
    CBSrvr->setInsertPolicy(QComboBox::NoInsert);
    CBDsn = new QComboBox(GroupBox1);
    CBDsn->setEditable(true);
    CBDsn->setInsertPolicy(QComboBox::NoInsert);
    CBDsn->setToolTip("If Empty then, type / select Datasource  and press tab key");
    ELogin = new QLineEdit(GroupBox1);
    EPassword = new QLineEdit(GroupBox1);
    EPassword->setEchoMode(QLineEdit::Password);
    CBType = new QComboBox(GroupBox1);
    CBType->setEditable(true);
    CBType->setEditText("DEV");
    CBoxRegAll = new QCheckBox("Register All DataSources Using Same User/Password", GroupBox1);
    LDSNLike = new QLabel("Datasouce like ", GroupBox1);
    EDSNLike = new QLineEdit(GroupBox1);
    EDSNLike->setToolTip("Datasource  names starts with");
    LDSNLike->hide();
    EDSNLike->hide();
    auto* g1 = new QGridLayout(GroupBox1);
    int row = 0;
    for (auto [label, w] : std::initializer_list<std::pair<const char*, QWidget*>>{{"Server", CBSrvr},
                                                                                   {"DataSource", CBDsn},
                                                                                   {"User", ELogin},
                                                                                   {"Password", EPassword},
                                                                                   {"Type", CBType}}) {
        g1->addWidget(new QLabel(label, GroupBox1), row, 0);
        g1->addWidget(w, row++, 1);
    }
    g1->addWidget(CBoxRegAll, row++, 0, 1, 2);
    g1->addWidget(LDSNLike, row, 0);
    g1->addWidget(EDSNLike, row, 1);

    GroupBox2 = new QGroupBox("Other Parameters", this);
    CheckBox1 = new QCheckBox("Auto Connect", GroupBox2);
    CheckBox1->setToolTip("Connect without asking for password");
    CheckBox2 = new QCheckBox("Confirm Action", GroupBox2);
    CheckBox2->setToolTip("SQL Editor query will be confirmed before execution ");
    CBoxIsLocal = new QCheckBox("Is Local", GroupBox2);
    CheckBox3 = new QCheckBox("Param1", GroupBox2);
    CBoxIsLocal->hide();
    CheckBox3->hide();
    auto* g2 = new QVBoxLayout(GroupBox2);
    for (QCheckBox* c : {CheckBox1, CheckBox2, CBoxIsLocal, CheckBox3}) g2->addWidget(c);
    g2->addStretch();

    SG1 = new StringGridView(this);
    SG1->setObjectName("SG1");
    StringGrid& grid = SG1->Grid();
    grid.SetColCount(13);
    grid.SetRowCount(2);
    grid.SetDefaultColWidth(48);
    grid.SetDefaultRowHeight(18);
    grid.SetFixedRows(1);
    grid.SetFixedCols(0);
    SG1->SetColSizing(true);
    SG1->setFocusPolicy(Qt::ClickFocus);

    Timer1 = new QTimer(this);
    Timer1->setInterval(1000);
    serverTyping_ = new QTimer(this);
    serverTyping_->setSingleShot(true);
    serverTyping_->setInterval(400);

    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBPDown, SBPUp, SBTest, SBHelp, SBCancel})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* top = new QHBoxLayout;
    top->addWidget(RGGroup);
    top->addWidget(GroupBox1, 1);
    top->addWidget(GroupBox2);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addLayout(top);
    layout->addWidget(SG1, 1);
}

void TFDataSource::ConnectHandlers() {
    auto click = [this](QPushButton* b, void (TFDataSource::*handler)()) {
        connect(b, &QPushButton::clicked, this, Guarded(this, handler));
    };
    click(SBAdd, &TFDataSource::SBAddClick);
    click(SBEdit, &TFDataSource::SBEditClick);
    click(SBDelete, &TFDataSource::SBDeleteClick);
    click(SBPDown, &TFDataSource::SBPDownClick);
    click(SBPUp, &TFDataSource::SBPUpClick);
    click(SBCancel, &TFDataSource::SBCancelClick);
    click(SBHelp, &TFDataSource::SBHelpClick);
    click(SBTest, &TFDataSource::SBTestClick);
    auto radio = [this](QRadioButton* b, void (TFDataSource::*handler)()) {
        connect(b, &QRadioButton::toggled, this, Guarded([this, handler](bool on) {
                    if (on) (this->*handler)();
                }));
    };
    radio(RBSybase, &TFDataSource::RBSybaseClick);
    radio(RBSqlServer, &TFDataSource::RBSqlServerClick);
    radio(RBOracle, &TFDataSource::RBOracleClick);
    radio(RBRepSybase, &TFDataSource::RBRepSybaseClick);
    connect(CBoxRegAll, &QCheckBox::clicked, this, Guarded(this, &TFDataSource::CBoxRegAllClick));
    connect(CBDsn->lineEdit(), &QLineEdit::editingFinished, this, Guarded(this, &TFDataSource::CBDsnExit));
    CBSrvr->OnDropDown = [this] { CBSrvrDropDown(); };
    // A pick runs the lookup at once; typing runs it when the typing pauses, not per character.
    connect(CBSrvr, &QComboBox::textActivated, this, Guarded([this] {
                serverTyping_->stop();
                CBSrvrChange();
            }));
    connect(CBSrvr->lineEdit(), &QLineEdit::textEdited, this, [this] {
        dsnTypedSinceServer_ = false;
        serverTyping_->start();
    });
    connect(CBDsn->lineEdit(), &QLineEdit::textEdited, this, [this](const QString& text) {
        if (serverTyping_->isActive()) dsnTypedSinceServer_ = true;
        if (!autoDsn_.empty()) {
            const QString automatic = QString::fromStdString(autoDsn_);
            autoDsn_.clear();
            // Keys typed into the name the server gave start a name of the user's own.
            QLineEdit* edit = CBDsn->lineEdit();
            const qsizetype added = text.size() - automatic.size();
            const qsizetype at = edit->cursorPosition() - added;
            if (added > 0 && at >= 0 && text.left(at) + text.mid(at + added) == automatic) {
                const QSignalBlocker block(CBDsn);
                edit->setText(text.mid(at, added));
            }
        }
        EnableSave(Registration().EntryLoaded == 0);
    });
    connect(CBDsn, &QComboBox::textActivated, this,
            Guarded([this](const QString& name) { CBDsnPicked(name.toStdString()); }));
    connect(serverTyping_, &QTimer::timeout, this, Guarded(this, &TFDataSource::ServerTypingDone));
    connect(Timer1, &QTimer::timeout, this, Guarded(this, &TFDataSource::Timer1Timer));
    EPassword->installEventFilter(this);
    SG1->OnSelectCell = [this](int col, int row, bool& canSelect) { SG1SelectCell(col, row, canSelect); };
    SG1->OnDrawCell = [this](QPainter* painter, const QStyleOptionViewItem& option, int col, int row) {
        const StringGrid& grid = SG1->Grid();
        DrawSortableGridCell(painter, option.rect, option.palette, grid.Cells(col, row), col, row,
                             IsTitleCell(grid, col, row), GridState);
        return true;
    };
    connect(SG1, &StringGridView::DblClick, this, Guarded(this, &TFDataSource::SG1DblClick));
    connect(SG1, &StringGridView::MouseUp, this,
            Guarded([this](Qt::MouseButton, Qt::KeyboardModifiers, int x, int y) { SG1MouseUp(x, y); }));
    connect(SG1, &StringGridView::KeyPress, this, Guarded([this](const QString& text) {
                if (!text.isEmpty()) SG1KeyPress(text.toStdString()[0]);
            }));
}

void TFDataSource::showEvent(QShowEvent* event) {
    ModuleWindow::showEvent(event);
    if (shown_) return;
    shown_ = true;
    GridState.VisibleRows = SG1->VisibleRowCount();
    QTimer::singleShot(0, this, Guarded(this, &TFDataSource::FormShow));
}

void TFDataSource::closeEvent(QCloseEvent* event) {
    // A connection test is stopped and the window closes once it has returned.
    if (CloseWaitsForRun(event)) return;
    // The handler that runs still uses the window: a running client is stopped and the window stays
    // until the run has ended, as with Cancel.
    if (running_) {
        if (clientRunning_) cancel_ = true;
        event->ignore();
        return;
    }
    ModuleWindow::closeEvent(event);
}

bool TFDataSource::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EPassword && event->type() == QEvent::MouseButtonDblClick) {
        RunGuarded([this] { EPasswordDblClick(); });
        return true;
    }
    return ModuleWindow::eventFilter(watched, event);
}

std::string TFDataSource::Dir() const { return FData ? FData->InstallDirSlot : std::string(); }

std::string TFDataSource::Alphabet() const {
    if (FData && !FData->PwdAlphabetSlot.empty()) return FData->PwdAlphabetSlot;
    return ReadPasswordAlphabet();
}

std::string TFDataSource::DriverOf(const std::string& group) const {
    if (!FData) return {};
    if (group == "SQLSERVER") return FData->MssDriverSlot;
    if (group == "ORACLE") return FData->OraDriverSlot;
    return FData->AseDriverSlot;
}

void TFDataSource::Pump() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

void TFDataSource::SendLine(const std::string& line) { SendMessageLine(*FParams, line); }

// With the debug switch the outcome goes to the message pane instead of a box.
void TFDataSource::Report(const std::string& line, bool error) {
    if (FData && FData->DebugOn()) {
        REMsg.Add(std::string(error ? "Error:" : "Info:") + MessageStamp() + ": DSN Test Result :" + line);
    } else {
        AppDialogs().ShowMessage(error ? "Error: " + line : line);
    }
}

void TFDataSource::FormShow() {
    auto& st = Registration();
    prepared_ = true;
    REMsg.Clear();
    EDSNLike->clear();
    FParams->MMsg.Clear();
    SetText(CBSrvr, "");
    Memo1.Clear();
    Memo2.Clear();
    Memo3.Clear();
    Status read = ListOdbcDrivers(st.ListedDrivers);
    if (!read) {
        AppDialogs().ShowMessage(read.message());
        return;
    }
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
    CBType->clear();
    for (const char* t : {"DEV", "DR", "PROD", "QA", "UAT", "OTHER"}) CBType->addItem(t);
    CBType->setEditText("DEV");
    const std::string type = FData ? UpperCase(Trim(FData->ServerTypeSlot)).substr(0, 3) : std::string();
    QRadioButton* chosen = type == "SYB"   ? RBSybase
                           : type == "REP" ? RBRepSybase
                           : type == "SQL" ? RBSqlServer
                           : type == "ORA" ? RBOracle
                                           : nullptr;
    // Checking a button that is not checked yet runs its handler, which refreshes the list.
    if (chosen && !chosen->isChecked()) {
        chosen->setChecked(true);
    } else {
        RefreshDataSourceList();
    }
    Timer1->start();
}

void TFDataSource::SBCancelClick() {
    // A running test or client is stopped first; the window closes on the next Cancel.
    if (RunActive()) {
        CancelRun();
        return;
    }
    if (clientRunning_) {
        cancel_ = true;
        return;
    }
    if (running_) return;
    CloseFrame();
}

void TFDataSource::DbmsButtonClick(bool showParam, const char* paramCaption, bool showLocal) {
    if (running_) return;
    CBoxIsLocal->setChecked(false);
    CheckBox3->setVisible(showParam);
    if (paramCaption) CheckBox3->setText(paramCaption);
    CBoxIsLocal->setVisible(showLocal);
    if (showLocal) CBoxIsLocal->setText("Named Instance");
    StatementList.clear();
    if (prepared_) RefreshDataSourceList();
}

void TFDataSource::RBSybaseClick() { DbmsButtonClick(false, nullptr, false); }
void TFDataSource::RBSqlServerClick() { DbmsButtonClick(true, "trusted connection", true); }
void TFDataSource::RBOracleClick() { DbmsButtonClick(true, "as sysdba", false); }
void TFDataSource::RBRepSybaseClick() { DbmsButtonClick(false, nullptr, false); }

void TFDataSource::ReadServerGroup() {
    auto& st = Registration();
    if (RBSybase->isChecked()) {
        st.ServerGroup = "SYBASE";
    } else if (RBSqlServer->isChecked()) {
        st.ServerGroup = "SQLSERVER";
    } else if (RBOracle->isChecked()) {
        st.ServerGroup = "ORACLE";
    } else if (RBRepSybase->isChecked()) {
        st.ServerGroup = "REPSYBASE";
    }
}

bool TFDataSource::RunRepository(const KvoStatement& statement) {
    if (!statement.status.ok()) {
        AppDialogs().ShowMessage(statement.status.message());
        return false;
    }
    return RunRepository(statement.lines);
}

bool TFDataSource::RunRepository(const std::vector<std::string>& statements) {
    auto& st = Registration();
    StatementList = statements;
    OutputList.clear();
    KvoRunOptions options;
    options.program = kEngineProgram;
    options.installDir = Dir();
    options.pump = [this] { Pump(); };
    RunScope scope(running_);
    KvoResult answer;
    Status ran = RunKvoSql(kRepositoryFile, st.WorkScript, StatementList, options, answer);
    if (!ran) {
        AppDialogs().ShowMessage(ran.message());
        return false;
    }
    bool error = false;
    FilterKvoOutput(answer.lines, OutputList, error);
    st.RunFailed = error ? 1 : 0;
    return true;
}

void TFDataSource::SetExportButtons() {
    const bool pending = FileExists(PathInDir(Dir(), ExportFileName(Registration().ServerGroup)));
    SBPUp->setEnabled(pending);
    SBPDown->setEnabled(!pending);
}

void TFDataSource::RefreshDataSourceList() {
    auto& st = Registration();
    CBSrvr->blockSignals(true);
    const QString typed = CBSrvr->currentText();
    CBSrvr->clear();
    CBSrvr->setEditText(typed);
    CBSrvr->blockSignals(false);
    if (!RunRepository(SelectAllStatement())) return;
    if (st.RebuildSharedLists == 1) {
        for (const std::string& e : RebuildSharedLists(OutputList, Alphabet(), *FParams)) REMsg.Add(e);
    }
    StringGrid& grid = SG1->Grid();
    grid.BeginUpdate();
    grid.SetColCount(13);
    grid.Clear();
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 1; c < grid.ColCount(); ++c) grid.SetCells(c, r, " ");
    grid.SetRowCount(2);
    grid.EndUpdate();
    ReadServerGroup();
    if (!RunRepository(SelectGroupStatement(st.ServerGroup))) return;
    const std::vector<GridLine> lines = RegisteredGridLines(OutputList);
    grid.BeginUpdate();
    int counter = 0;
    for (const GridLine& line : lines) {
        if (!line.title) AddSortedItem(CBSrvr, line.cells[0]);
        grid.SetColCount(static_cast<int>(line.cells.size()) + 1);
        for (size_t n = 0; n < line.cells.size(); ++n)
            grid.SetCells(static_cast<int>(n) + 1, counter, line.cells[n]);
        grid.SetCells(0, counter, counter == 0 ? "Sr#" : IntToStr(counter));
        ++counter;
        if (counter > 2) grid.SetRowCount(counter);
    }
    // Columns are widened to their longest text, never narrowed.
    const int points = std::max(1, QFontInfo(SG1->font()).pointSize());
    for (int c = 0; c < grid.ColCount(); ++c) {
        int longest = 0;
        for (int r = 0; r < grid.RowCount(); ++r)
            longest = std::max<int>(longest, grid.CellView(c, r).size());
        if (grid.ColWidths(c) < longest * points) grid.SetColWidths(c, longest * points - 5);
    }
    grid.SetFixedRows(1);
    grid.EndUpdate();
    // Without a server chosen the name box offers every registered name of the group.
    if (typed.trimmed().isEmpty()) {
        const QSignalBlocker block(CBDsn);
        const QString typed = CBDsn->currentText();
        CBDsn->clear();
        const int dsnCol = GridColumnTitled("dsn");
        for (int r = 1; dsnCol > 0 && r < grid.RowCount(); ++r) {
            const std::string name = Trim(grid.Cells(dsnCol, r));
            if (!name.empty()) AddSortedItem(CBDsn, name);
        }
        CBDsn->setEditText(typed);
    }
    SetExportButtons();
    st.RebuildSharedLists = 0;
}

int TFDataSource::GridColumnTitled(const char* title) const {
    const StringGrid& grid = SG1->Grid();
    for (int c = 1; c < grid.ColCount(); ++c)
        if (SameText(Trim(grid.Cells(c, 0)), title)) return c;
    return -1;
}

void TFDataSource::LoadGridRow(int row) {
    if (running_) return;
    const StringGrid& grid = SG1->Grid();
    const int serverCol = GridColumnTitled("server"), dsnCol = GridColumnTitled("dsn");
    if (row <= 0 || row >= grid.RowCount() || serverCol < 0 || dsnCol < 0) return;
    const std::string server = Trim(grid.Cells(serverCol, row)), dsn = Trim(grid.Cells(dsnCol, row));
    if (server.empty() || dsn.empty()) return;
    serverTyping_->stop();
    {
        const QSignalBlocker block(CBSrvr);
        SetText(CBSrvr, server);
    }
    autoDsn_.clear();
    SetText(CBDsn, dsn);
    CBDsnExit();
}

void TFDataSource::CBDsnPicked(const std::string& dsn) {
    const StringGrid& grid = SG1->Grid();
    const int serverCol = GridColumnTitled("server"), dsnCol = GridColumnTitled("dsn");
    if (serverCol < 0 || dsnCol < 0) return;
    const std::string server = Trim(Text(CBSrvr));
    int found = -1;
    for (int r = 1; r < grid.RowCount(); ++r) {
        if (Trim(grid.Cells(dsnCol, r)) != dsn) continue;
        if (found < 0 || Trim(grid.Cells(serverCol, r)) == server) found = r;
    }
    if (found > 0) {
        LoadGridRow(found);
    } else {
        CBDsnExit();
    }
}

void TFDataSource::EnableSave(bool entryFree) {
    SBAdd->setEnabled(entryFree && (CBoxRegAll->isChecked() || !Trim(Text(CBDsn)).empty()));
}

void TFDataSource::CBDsnExit() {
    if (running_) return;
    auto& st = Registration();
    ReadServerGroup();
    st.EntryLoaded = 0;
    const std::string server = Text(CBSrvr), dsn = Text(CBDsn);
    // A value that cannot be registered cannot be looked up either.
    if (CheckStatementValue("Server", server) && CheckStatementValue("DataSource", dsn)) {
        if (!RunRepository(EntryLookupStatement(server, st.ServerGroup, dsn))) return;
        for (const std::string& row : KvoResultRows(OutputList)) {
            RowFields = datasources::RowFields(row);
            RowFields.resize(std::max<size_t>(RowFields.size(), 12));
            st.EntryLoaded = 1;
            ELogin->setText(QString::fromStdString(RowFields[2]));
            st.ScrambledPassword = RowFields[3];
            st.ClearPassword = UnscramblePassword(st.ScrambledPassword, Alphabet());
            EPassword->setText(QString::fromStdString(st.ClearPassword));
            CBType->setEditText(QString::fromStdString(RowFields[4]));
            CheckBox1->setChecked(RowFields[5] == "Y");
            CheckBox2->setChecked(RowFields[6] == "Y");
            CBoxIsLocal->setChecked(RowFields[7].size() > 0 && RowFields[7][0] == 'L');
            CheckBox3->setChecked(RowFields[7].size() > 1 && RowFields[7][1] == 'Y');
            st.EntryHost = RowFields[10];
            st.EntryPort = RowFields[11];
            StoredFields = RowFields;
        }
    }
    const bool found = st.EntryLoaded == 1;
    if (found) st.EntryServer = server;
    EnableSave(!found);
    SBDelete->setEnabled(found);
    SBEdit->setEnabled(found);
    SBTest->setEnabled(found);
    CBoxRegAll->setEnabled(!found);
    // A new name leaves Auto Connect and trusted connection / as sysdba as the DBA set them: ticked
    // here, every connection would go out trusted or as sysdba instead of with the login typed.
    if (!found) CBType->setEditText("DEV");
}

void TFDataSource::EPasswordDblClick() {
    auto& st = Registration();
    st.PasswordToggleCount += 1;
    if (st.PasswordToggleCount == 1) {
        const bool masked = EPassword->echoMode() == QLineEdit::Password;
        EPassword->setEchoMode(masked ? QLineEdit::Normal : QLineEdit::Password);
    } else if (st.PasswordToggleCount >= 2) {
        EPassword->setEchoMode(QLineEdit::Password);
        st.PasswordToggleCount = 0;
    }
}

void TFDataSource::SG1MouseUp(int x, int y) {
    int col = -1, row = -1;
    SG1->MouseToCell(x, y, col, row);
    StringGrid& grid = SG1->Grid();
    if (row == 0) {
        grid.SetFixedRows(0);
        grid.SetFixedCols(0);
    } else {
        grid.SetFixedRows(1);
        grid.SetFixedCols(1);
        // A click on a registered row loads it, so Edit, Delete and Test act on it.
        LoadGridRow(row);
    }
}

void TFDataSource::CBoxRegAllClick() {
    const bool on = CBoxRegAll->isChecked();
    LDSNLike->setVisible(on);
    EDSNLike->setVisible(on);
    if (on) EDSNLike->clear();
    EnableSave(Registration().EntryLoaded == 0);
}

void TFDataSource::SG1SelectCell(int col, int row, bool& canSelect) {
    RememberGridCell(GridState, col, row, canSelect);
    SG1->viewport()->update();
}

void TFDataSource::SG1DblClick() {
    if (GridChangeRefused("sort the rows")) return;
    GridSortOptions options;
    options.dropEmptyKeys = true;
    StartGridSort(*this, *SG1, GridState, options, [this] { SG1->viewport()->update(); });
}

void TFDataSource::SG1KeyPress(char key) {
    StringGrid& grid = SG1->Grid();
    SG1->SetTopRow(grid.FixedRows());
    const int found = FindRowByFirstChar(grid, GridState.SelectedCol, key);
    if (found > 0) {
        GridState.FoundRow = found;
        if (found > GridState.VisibleRows - GridState.VisibleRows / 2) {
            grid.SetFixedRows(1);
            SG1->SetTopRow(std::max(1, found - (GridState.VisibleRows - GridState.VisibleRows / 2) + 1));
        }
    }
    SG1->viewport()->update();
}

void TFDataSource::ServerTypingDone() {
    // The lookup belongs before a name the user typed after the server: that name stays.
    const bool keep = dsnTypedSinceServer_;
    const QString typed = CBDsn->currentText();
    dsnTypedSinceServer_ = false;
    CBSrvrChange();
    if (keep) CBDsn->setEditText(typed);
}

void TFDataSource::FlushServerChange() {
    // A server name typed just before a command is looked up first, as if the pause had come.
    if (!serverTyping_->isActive()) return;
    serverTyping_->stop();
    ServerTypingDone();
}

void TFDataSource::SBHelpClick() {
    Status s = RequestHelpTopic(*FData, Memo1, Dir(), "Misc", "Datasource");
    if (!s) AppDialogs().ShowMessage(s.message());
}

void TFDataSource::Timer1Timer() {
    if (REMsg.Count() == 0) return;
    Timer1->stop();
    RelayMessages(REMsg, *FParams);
    Timer1->start();
}

void TFDataSource::CheckServerEntry() {
    auto& st = Registration();
    // Nothing found is "X", never what an earlier server left.
    st.EntryHost = "X";
    st.EntryPort = "X";
    // The address does not depend on the driver: it is read all the same.
    // A driver unixODBC lists is installed, whether or not it states a version; the message names
    // only a driver the connection test will not find.
    const char* setting = st.ServerGroup == "SYBASE"      ? "AseDriver"
                          : st.ServerGroup == "SQLSERVER" ? "MssDriver"
                          : st.ServerGroup == "ORACLE"    ? "OraDriver"
                                                          : nullptr;
    if (setting && !DriverListed(DriverOf(st.ServerGroup), st.ListedDrivers))
        AppDialogs().ShowMessage(MissingDriverText(setting));
    if (!FData) return;
    ServerAddress address;
    const std::string file = ServerFile();
    if (st.ServerGroup == "SYBASE" || st.ServerGroup == "SQLSERVER") {
        if (!FileExists(file)) return;
        // The host as the entry writes it, as every connection reads it (LocateServerNow).
        address = FindSectionAddress(FileLines(file), st.CurrentServer, {.keepCase = true});
        if (!address.entryFound)
            AppDialogs().ShowMessage("Server entry missing for " + st.CurrentServer + " in " + file);
    } else if (st.ServerGroup == "ORACLE") {
        // As every connection reads it: a name the file does not hold goes to the client as it is.
        ConnectionInput where{"ORA", "", "", st.CurrentServer, "X", "X", "", ""};
        if (!LocateServerNow(where, ClientEntryFilesOf(*FData)).ok() || where.host.empty()) return;
        address.host = where.host;
        address.port = where.port;
    } else {
        return;
    }
    st.EntryHost = address.host;
    st.EntryPort = address.port;
}

std::string TFDataSource::ServerFile() const {
    if (!FData) return {};
    const std::string& group = Registration().ServerGroup;
    if (group == "ORACLE") return FData->TnsNamesSlot;
    return group == "SQLSERVER" ? FData->SqlMsSlot : FData->SqlIniSlot;
}

void TFDataSource::TestOdbcConnection() {
    auto& st = Registration();
    BusyCursorScope busy;
    OutputList.clear();
    st.RunFailed = 0;
    st.RegistrationOutcome = 0;
    testCancelled_ = false;
    if (st.EntryLoaded == 0) CheckServerEntry();
    ConnectionTestRequest request;
    request.group = st.ServerGroup;
    request.driver = DriverOf(st.ServerGroup);
    // No login without the kind's own driver: the test, and so the registration, stops here.
    if (const Status driver = CheckKindDriver(TypeCodeOf(st.ServerGroup), request.driver); !driver.ok()) {
        OutputList = {driver.message()};
        st.RunFailed = 1;
        st.RegistrationOutcome = 1;
        return;
    }
    request.server = st.EntryServer;
    request.host = st.EntryHost;
    request.port = st.EntryPort;
    request.login = Text(ELogin);
    request.password = Text(EPassword);
    request.local = CBoxIsLocal->isChecked();
    request.trusted = CheckBox3->isChecked();
    // A registered entry too is tried where its client entry says the server is now.
    if (FData) {
        ConnectionInput where{TypeCodeOf(st.ServerGroup), "", "", request.server, request.host, request.port, "", ""};
        if (const Status located = LocateServerNow(where, ClientEntryFilesOf(*FData)); !located.ok()) {
            OutputList = {located.message()};
            st.RunFailed = 1;
            st.RegistrationOutcome = 1;
            return;
        }
        request.host = where.host;
        request.port = where.port;
        request.service = where.service;
    }
    std::string statement;
    for (const std::string& l : StatementList) statement += (statement.empty() ? "" : "\r\n") + l;
    request.statement = statement;
    request.loginTimeout = FData && FData->LoginTimeout > 0 ? FData->LoginTimeout : 30;
    if (FData && FData->DebugOn()) {
        REMsg.Add(MessageStamp() +
                  ": DSN Connection String :" + MaskSecrets(TestConnectionString(request)));
    }
    // Under the run state, so Cancel and a close end it; the wait serves the window's events.
    std::string refusal;
    RunGuard guard = TryBeginRun(
        "The connection test", [] {}, &refusal);
    if (!guard) {
        OutputList = {refusal};
        st.RunFailed = 1;
        st.RegistrationOutcome = 1;
        return;
    }
    const bool wasRunning = running_;
    running_ = true;
    bool gone = false;
    auto wait = [&guard, &gone](const std::function<bool()>& done, std::chrono::milliseconds limit) {
        if (gone) return false;
        const RunWaitEnd end = WaitWhileRunning(guard, done, limit);
        gone = end == RunWaitEnd::WindowGone;
        return end == RunWaitEnd::Done || end == RunWaitEnd::TimedOut;
    };
    TestOutcome outcome = TestOdbcConnectionWithin(request, ClientTimeoutSetting(), wait);
    // Destroyed meanwhile: nothing of the window may be touched.
    if (gone) return;
    running_ = wasRunning;
    OutputList = outcome.lines;
    st.RunFailed = outcome.failed ? 1 : 0;
    testCancelled_ = outcome.cancelled;
    if (outcome.failed) st.RegistrationOutcome = 1;
}

void TFDataSource::RunNativeVersion(const std::string& server) {
    auto& st = Registration();
    NativeTestRequest request;
    request.isql = FData ? FData->IsqlSlot : std::string();
    request.login = Text(ELogin);
    request.password = Text(EPassword);
    request.server = server;
    request.installDir = Dir();
    request.workScript = st.WorkScript;
    request.cancel = &cancel_;
    request.pump = [] { QCoreApplication::processEvents(); };
    cancel_ = false;
    st.ClientTool = request.isql;
    st.ClientCommand = CommandLineText(NativeTestInvocation(request));
    if (FData && FData->DebugOn()) {
        REMsg.Add("Native Connection String :" + MessageStamp() + ":  " + st.ClientCommand);
    }
    st.ClientStatus = "Running";
    TestOutcome outcome;
    {
        RunScope scope(running_);
        RunScope client(clientRunning_);
        std::string commandLine;
        outcome = RunNativeTest(request, commandLine);
    }
    st.ClientStatus = "DONE";
    OutputList = outcome.lines;
    st.RunFailed = outcome.failed ? 1 : 0;
    testCancelled_ = outcome.cancelled;
}

void TFDataSource::KeepTestedVersion(const std::string& server, const std::string& dsn) {
    auto& st = Registration();
    if (st.RunFailed == 1 || StoredFields.size() < 10) return;
    const std::string read = VersionText(st.ServerGroup, OutputList.size() > 1 ? OutputList[1] : "", "");
    if (!VersionToStore(StoredFields[9], read)) return;
    SendLine(MessageStamp() + ": " + VersionChangeText(dsn, StoredFields[9], read));
    bool written = false;
    Status stored;
    {
        RunScope scope(running_);
        stored = StoreServerVersion({server, dsn, st.ServerGroup}, StoredFields[9], read, Dir(), written,
                                    [this] { Pump(); });
    }
    if (!stored.ok()) {
        SendLine("Error:" + stored.message());
        return;
    }
    StoredFields[9] = Trim(read);
    st.RebuildSharedLists = 1;
    RefreshDataSourceList();
    SendChangeNotice(*FParams, "redsn91.txt");
}

void TFDataSource::SBTestClick() {
    if (running_) return;
    FlushServerChange();
    auto& st = Registration();
    ReadServerGroup();
    StatementList = {RegistrationStatement(st.ServerGroup)};
    st.CurrentServer = Text(CBSrvr);
    if (st.ServerGroup == "REPSYBASE") {
        RunNativeVersion(st.CurrentServer);
    } else {
        TestOdbcConnection();
        // Closed meanwhile: the test was stopped and the window goes without a box.
        if (ClosePending() || ModuleWindowsClosing()) return;
    }
    if (st.RunFailed == 1) {
        Report(MaskSecrets(JoinLines(OutputList)), true);
    } else {
        const std::vector<std::string> answer = OutputList;
        // Only the row the window loaded: the typed names are what the repository finds it by.
        if (st.EntryLoaded == 1 && StoredFields.size() > 9 && Text(CBSrvr) == StoredFields[0] &&
            Text(CBDsn) == StoredFields[1])
            KeepTestedVersion(StoredFields[0], StoredFields[1]);
        OutputList = answer;
        Report("Connection Successful...", false);
    }
}

void TFDataSource::SBAddClick() {
    if (running_) return;
    FlushServerChange();
    auto& st = Registration();
    ReadServerGroup();
    SBAdd->setEnabled(false);
    // A failed Save leaves every field as it was: Save and Test are there again for the retry.
    bool anyFailed = false;
    // Every server stored is published, whatever became of the last one tried, also when a failure
    // ends the command early.
    struct PublishStored {
        TFDataSource& window;
        bool stored = false;
        ~PublishStored() {
            if (!stored) return;
            window.RefreshDataSourceList();
            SendChangeNotice(*FParams, kChangeNotice);
        }
    } published{*this};
    struct RetryAfterFailure {
        TFDataSource& window;
        const bool& failed;
        ~RetryAfterFailure() {
            if (!failed) return;
            window.EnableSave(true);
            window.SBTest->setEnabled(true);
        }
    } retry{*this, anyFailed};
    Memo3.Clear();
    FParams->MMsg.Clear();
    const bool all = CBoxRegAll->isChecked();
    std::vector<std::string> servers = all ? RegisterServers : std::vector<std::string>{Text(CBSrvr)};
    const std::string prefix = Trim(Text(EDSNLike));
    if (!prefix.empty()) {
        std::erase_if(servers, [&](const std::string& s) { return s.rfind(prefix, 0) != 0; });
    }
    // Typed values are checked before anything is written; the names the repository finds rows by
    // must be ones it can find again.
    Status typed = CheckConditionValue("User", Text(ELogin));
    if (typed) typed = CheckStatementValue("Type", Text(CBType));
    if (typed && !all && Trim(Text(CBDsn)).empty())
        typed = Status::Error("Enter the DataSource name before Save");
    if (typed && !all) typed = CheckConditionValue("DataSource", Text(CBDsn));
    for (const std::string& s : servers) {
        if (typed) typed = CheckConditionValue("Server", s);
    }
    // A value or password the repository cannot hold is said now, before any server is asked with
    // it; each server's address is counted once its entry is read.
    for (const std::string& s : servers) {
        if (!typed) break;
        const DsnRow row{s,
                         all ? s : Text(CBDsn),
                         Text(ELogin),
                         "",
                         Text(CBType),
                         "N",
                         "N",
                         "NN",
                         st.ServerGroup,
                         "",
                         "",
                         ""};
        typed = CheckRowWidths(row);
        if (typed) typed = CheckPasswordRoom(row, Text(EPassword), Alphabet());
    }
    if (!typed) {
        AppDialogs().ShowMessage(typed.message());
        SBAdd->setEnabled(true);
        return;
    }
    // A failure that ends the command: the name's key goes out of MDataSrc again.
    auto fail = [&](const std::string& line) {
        SendLine(line);
        UnlistDataSource(FParams->MDataSrc, st.CurrentDsn);
        st.RegistrationOutcome = 1;
        anyFailed = true;
    };
    for (const std::string& server : servers) {
        st.RegistrationOutcome = 0;
        DeleteFileIfExists(PathInDir(Dir(), st.WorkOutput));
        st.CurrentServer = st.EntryServer = server;
        st.CurrentDsn = all ? server : Text(CBDsn);
        CheckServerEntry();
        SendLine(MessageStamp() + ": Registering DataSource " + st.CurrentDsn);
        // A name registered already is refused; a second login of the same server is not.
        if (DataSourceListed(FParams->MDataSrc, st.CurrentDsn)) {
            SendLine(MessageStamp() + ": ** DataSource Already Registered " + st.CurrentDsn);
            st.RegistrationOutcome = 2;
            continue;
        }
        // An entry without an address would be stored as "X" and connect to Server=X;Port=X. (A name
        // registered already was refused above: a failure here must not take its entry out of the list.)
        // Oracle's client resolves a name its file does not hold (LDAP, Easy Connect, an include).
        if (st.ServerGroup != "REPSYBASE" && st.ServerGroup != "ORACLE") {
            const Status address = CheckServerAddress(server, st.EntryHost, st.EntryPort, ServerFile());
            if (!address) {
                if (!(FData && FData->DebugOn())) AppDialogs().ShowMessage("Error: " + address.message());
                fail("Error:" + address.message());
                continue;
            }
        }
        // The row with this server's address fits, or the server is not asked.
        {
            const DsnRow row{server, st.CurrentDsn, Text(ELogin),   "", Text(CBType), "N",
                             "N",    "NN",          st.ServerGroup, "", st.EntryHost, st.EntryPort};
            Status fits = CheckRowWidths(row);
            if (fits) fits = CheckPasswordRoom(row, Text(EPassword), Alphabet());
            if (!fits) {
                if (!(FData && FData->DebugOn())) AppDialogs().ShowMessage("Error: " + fits.message());
                fail("Error:" + fits.message());
                continue;
            }
        }
        if (st.ServerGroup == "REPSYBASE") {
            StatementList = {"admin version", "go"};
            RunNativeVersion(st.EntryServer);
        } else {
            StatementList = {RegistrationStatement(st.ServerGroup)};
            TestOdbcConnection();
            // Closed meanwhile: the test was stopped; nothing more is registered or asked.
            if (ClosePending() || ModuleWindowsClosing()) {
                UnlistDataSource(FParams->MDataSrc, st.CurrentDsn);
                SBAdd->setEnabled(true);
                return;
            }
        }
        if (st.RunFailed == 1) {
            const std::string text = "Error: " + MaskSecrets(JoinLines(OutputList));
            if (!(FData && FData->DebugOn())) AppDialogs().ShowMessage(text);
            SendLine(text);
            st.RegistrationOutcome = 1;
            anyFailed = true;
            // A Cancel stops Register All too: no later server is asked.
            if (testCancelled_) return;
            continue;
        }
        ListPendingDataSource(FParams->MDataSrc, st.CurrentServer, st.CurrentDsn);
        // The test's run status said whether the server answered; its lines are the server's titles
        // and values, whatever words they hold.
        if (OutputList.empty()) {
            UnlistDataSource(FParams->MDataSrc, st.CurrentDsn);
            AppDialogs().ShowMessage("Client Location Needs To Be Changed");
            anyFailed = true;
            return;
        }
        // This server's answer alone: a version another server gave is no fact about this one.
        st.FoundVersion = VersionText(st.ServerGroup, OutputList.size() > 1 ? OutputList[1] : "", "");
        st.ClearPassword = Text(EPassword);
        Status scrambled = ScramblePassword(st.ClearPassword, Alphabet(), st.ScrambledPassword);
        if (!scrambled) return fail("Error:" + scrambled.message());
        DsnRow row{st.CurrentServer,
                   st.CurrentDsn,
                   Text(ELogin),
                   st.ScrambledPassword,
                   Text(CBType),
                   CheckBox1->isChecked() ? "Y" : "N",
                   CheckBox2->isChecked() ? "Y" : "N",
                   LoginFlagsText(CBoxIsLocal->isChecked(), CheckBox3->isChecked()),
                   st.ServerGroup,
                   st.FoundVersion,
                   st.EntryHost.empty() ? "X" : st.EntryHost,
                   st.EntryPort.empty() ? "X" : st.EntryPort};
        Status values = CheckRowValues(row);
        if (values) values = CheckRowWidths(row);
        if (!values) return fail("Error:" + values.message());
        const KvoStatement insert = InsertStatement(row);
        if (!insert.status.ok()) return fail("Error:" + insert.status.message());
        // The statement holds the scrambled password: its copy is for debugging only, and private.
        if (FData && FData->DebugOn())
            WriteTextLines(PathInDir(Dir(), "xx9.sql"), insert.lines, kSecretFileMode);
        if (!RunRepository(insert)) return fail("Error:Unable to run the repository engine");
        const std::optional<std::string> result = ResultLine(OutputList);
        if (AffectedRows(OutputList) <= 0) {
            return fail("Error:" + result.value_or("The repository stored nothing for " + st.CurrentDsn));
        }
        SendLine(*result);
        st.LastRegisteredServer = st.EntryServer;
        published.stored = true;
    }
    SBAdd->setEnabled(false);
    SBDelete->setEnabled(false);
    SBEdit->setEnabled(false);
    st.RebuildSharedLists = 1;
    if (all) AppDialogs().ShowMessage("Multiple DataSource Register Is Complete");
}

void TFDataSource::SBEditClick() {
    if (running_) return;
    FlushServerChange();
    auto& st = Registration();
    SBEdit->setEnabled(false);
    Memo2.Clear();
    ReadServerGroup();
    StoredFields.resize(std::max<size_t>(StoredFields.size(), 12));
    const std::string server = Text(CBSrvr), dsn = Text(CBDsn), user = Text(ELogin), type = Text(CBType);
    auto refuse = [&](const std::string& text) {
        AppDialogs().ShowMessage(text);
        SBEdit->setEnabled(true);
    };
    Status typed = CheckStatementValue("Server", server);
    if (typed) typed = CheckStatementValue("DataSource", dsn);
    if (typed) typed = CheckStatementValue("User", user);
    if (typed) typed = CheckStatementValue("Type", type);
    if (!typed) return refuse(typed.message());
    // A rename may not take a name that is registered already.
    if (!SameText(dsn, StoredFields[1]) && DataSourceListed(FParams->MDataSrc, dsn)) {
        return refuse(MessageStamp() + ": ** DataSource Already Registered " + dsn);
    }
    std::vector<DsnChange> changes;
    auto change = [&](const char* column, const std::string& value, const std::string& stored) {
        if (value != stored) changes.push_back({column, value});
    };
    change("dsn", dsn, StoredFields[1]);
    change("user", user, StoredFields[2]);
    st.ClearPassword = Text(EPassword);
    // The stored form is drawn at random: the password changed when its clear text did.
    const bool passwordChanged = st.ClearPassword != UnscramblePassword(StoredFields[3], Alphabet());
    if (passwordChanged) {
        DsnRow row{server, dsn, user, "", type, "N", "N", "NN", st.ServerGroup, StoredFields[9], StoredFields[10],
                   StoredFields[11]};
        if (Status room = CheckPasswordRoom(row, st.ClearPassword, Alphabet()); !room) return refuse(room.message());
        Status scrambled = ScramblePassword(st.ClearPassword, Alphabet(), st.ScrambledPassword);
        if (!scrambled) return refuse(scrambled.message());
        changes.push_back({"pass", st.ScrambledPassword});
    }
    change("envtype", type, StoredFields[4]);
    const std::string autoconn = CheckBox1->isChecked() ? "Y" : "N";
    const std::string confirmact = CheckBox2->isChecked() ? "Y" : "N";
    change("autoconn", autoconn, StoredFields[5]);
    if (FData && dsn == DataSourceNameOfKey(FData->DsnKeySlot)) {
        FData->EConfirm = confirmact;
        FData->EAutoConnect = autoconn;
    }
    change("confirmact", confirmact, StoredFields[6]);
    change("savehist", LoginFlagsText(CBoxIsLocal->isChecked(), CheckBox3->isChecked()), StoredFields[7]);
    // The address kept is a copy of the client entry's: refreshed to where the entry says now.
    std::string host = StoredFields[10], port = StoredFields[11];
    if (FData && st.ServerGroup != "REPSYBASE") {
        ConnectionInput where{TypeCodeOf(st.ServerGroup), "", "", server, StoredFields[10], StoredFields[11], "", ""};
        if (LocateServerNow(where, ClientEntryFilesOf(*FData)).ok()) {
            host = where.host;
            port = where.port;
            change("hostip", host, StoredFields[10]);
            change("port", port, StoredFields[11]);
        }
    }
    if (changes.empty()) return refuse("nothing changed...");
    // The repository would refuse the whole update for one value wider than its column.
    const DsnRow edited{server,          dsn,  user, "", type, autoconn, confirmact, "NN", st.ServerGroup,
                        StoredFields[9], host, port};
    if (Status fits = CheckRowWidths(edited); !fits) return refuse(fits.message());
    // A changed login or password is tried as Save tries it, before it is stored: one the server
    // refuses would fail every window and job of the data source.
    std::vector<std::string> tested;
    if (user != StoredFields[2] || passwordChanged) {
        st.EntryServer = server;
        if (st.ServerGroup == "REPSYBASE") {
            StatementList = {"admin version", "go"};
            RunNativeVersion(server);
        } else {
            StatementList = {RegistrationStatement(st.ServerGroup)};
            TestOdbcConnection();
            if (ClosePending() || ModuleWindowsClosing()) return;
        }
        if (st.RunFailed != 1) tested = OutputList;
        // Stopped by the user: nothing is stored, and nothing asked about storing.
        if (testCancelled_) {
            AppDialogs().ShowMessage("Error: " + JoinLines(OutputList));
            SBEdit->setEnabled(true);
            return;
        }
        if (st.RunFailed == 1 &&
            AppDialogs().MessageBox("The server refused the login of " + dsn + ":\n" +
                                        MaskSecrets(JoinLines(OutputList)) + "\n\nStore it all the same?",
                                    "Warning", dlg::kYesNo, MsgDlgType::Warning,
                                    DialogButton::No) != DialogButton::Yes) {
            SBEdit->setEnabled(true);
            return;
        }
    }
    // Every value through the repository's writer, the address read from the client entry too.
    const KvoStatement update = UpdateStatement(changes, server, StoredFields[1], StoredFields[2]);
    if (!update.status.ok()) return refuse(update.status.message());
    if (FData && FData->DebugOn())
        WriteTextLines(PathInDir(Dir(), "xx.sql"), update.lines, kSecretFileMode);
    if (!RunRepository(update)) return;
    if (std::optional<std::string> result = ResultLine(OutputList)) AppDialogs().ShowMessage(*result);
    // The version the login test read is kept under the row's name as it now stands.
    if (!tested.empty()) {
        StoredFields[1] = dsn;
        OutputList = tested;
        st.RunFailed = 0;
        KeepTestedVersion(server, dsn);
    }
    RefreshDataSourceList();
    SendChangeNotice(*FParams, "redsn91.txt");
}

void TFDataSource::SBDeleteClick() {
    if (running_) return;
    FlushServerChange();
    auto& st = Registration();
    if (AppDialogs().MessageBox("Are you sure, Delete Record ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes)
        return;
    const std::string server = Text(CBSrvr), dsn = Text(CBDsn);
    Status typed = CheckStatementValue("Server", server);
    if (typed) typed = CheckStatementValue("DataSource", dsn);
    if (!typed) return AppDialogs().ShowMessage(typed.message());
    SBDelete->setEnabled(false);
    SendLine(MessageStamp() + ": Deleting DataSource " + dsn);
    if (!RunRepository(DeleteStatement(server, dsn))) return;
    if (std::optional<std::string> result = ResultLine(OutputList)) SendLine(*result);
    st.RebuildSharedLists = 1;
    st.LastRegisteredServer.clear();
    RefreshDataSourceList();
    SendChangeNotice(*FParams, "redsn91.txt");
}

void TFDataSource::SBPDownClick() {
    if (running_) return;
    auto& st = Registration();
    Memo1.Clear();
    ReadServerGroup();
    if (!RunRepository(ExportStatement(st.ServerGroup))) return;
    const std::vector<std::string> lines = ExportLines(OutputList, Alphabet());
    for (const std::string& l : lines) Memo1.Add(l);
    // Both files hold passwords in clear: private to the user, and removed by the import.
    Status s = WriteTextLines(PathInDir(Dir(), ExportFileName(st.ServerGroup)), lines, kSecretFileMode);
    if (s) s = WriteTextLines(PathInDir(Dir(), ExportCopyName(st.ServerGroup)), lines, kSecretFileMode);
    if (!s) AppDialogs().ShowMessage(s.message());
    SetExportButtons();
}

void TFDataSource::SBPUpClick() {
    if (running_) return;
    auto& st = Registration();
    ReadServerGroup();
    struct Finish {
        TFDataSource* w;
        ~Finish() { w->SetExportButtons(); }
    } finish{this};
    BusyCursorScope busy;
    if (AppDialogs().MessageBox("Are you sure, Update Passwords ?", "Warning", dlg::kYesNo) !=
        DialogButton::Yes)
        return;
    Memo3.Clear();
    StatementList.clear();
    const std::string copy = PathInDir(Dir(), ExportCopyName(st.ServerGroup));
    const std::string edited = PathInDir(Dir(), ExportFileName(st.ServerGroup));
    if (!FileExists(copy))
        return AppDialogs().ShowMessage("file not found, exiting " + ExportCopyName(st.ServerGroup));
    Memo2.LoadFromFile(copy);
    if (!FileExists(edited))
        return AppDialogs().ShowMessage("import file not found ..." + ExportFileName(st.ServerGroup));
    Memo3.LoadFromFile(edited);
    // The files hold the typed passwords: they go only when every changed row was stored, so a
    // failed row can be mended and imported again.
    std::vector<std::string> failed;
    for (const std::string& line : ChangedImportLines(Memo3, Memo2)) {
        ImportRecord record;
        Status s = ParseImportLine(line, record);
        if (s) s = CheckStatementValue("User", record.user);
        if (s) s = CheckStatementValue("Server", record.server);
        if (s) s = CheckStatementValue("DataSource", record.dsn);
        if (s) {
            st.ClearPassword = record.password;
            s = ScramblePassword(st.ClearPassword, Alphabet(), st.ScrambledPassword);
        }
        if (!s) return AppDialogs().ShowMessage(s.message());
        const std::string row = ImportRowName(record);
        FParams->MMsg.Clear();
        SendLine(MessageStamp() + ": Importing Password for  " + record.dsn);
        if (!RunRepository(ImportStatement(st.ServerGroup, record.server, record.dsn, record.user,
                                           st.ScrambledPassword))) {
            failed.push_back(row);
            break;
        }
        const int n = AffectedRows(OutputList);
        if (n > 0) {
            SendLine(MessageStamp() + ": " + OutputList.back());
            continue;
        }
        failed.push_back(row);
        if (n == 0 && OutputList.size() >= 2) {
            SendLine("Error: " + OutputList[OutputList.size() - 2]);
        } else if (n == 0) {
            SendLine("Error: " + MessageStamp() + ": No registered entry matches " + row);
        } else {
            SendLine("Error: " + MessageStamp() + ": No answer from the repository for " + row);
        }
    }
    if (!failed.empty()) {
        SendLine(ImportFailedLine(MessageStamp(), st.ServerGroup, failed));
        return;
    }
    DeleteFileIfExists(copy);
    DeleteFileIfExists(edited);
}

void TFDataSource::CBSrvrDropDown() {
    if (running_ || !FData) return;
    auto& st = Registration();
    CBDsn->clear();
    RowFields.clear();
    ReadServerGroup();
    StringList names;
    const QString typed = CBSrvr->currentText();
    QSignalBlocker block(CBSrvr);
    if (st.ServerGroup == "SYBASE" || st.ServerGroup == "REPSYBASE") {
        AddSqlIniNames(FileLines(FData->SqlIniSlot), names);
    } else if (st.ServerGroup == "ORACLE") {
        AddTnsNames(TnsNamesLines(FData->TnsNamesSlot), names);
    } else {
        Status listed = ListServerNames("SQLSERVER", names, {});
        if (!listed) {
            AppDialogs().ShowMessage(listed.message());
            return;
        }
        CBSrvr->clear();
        // The local instance: the last instance or client alias the registry names, else its domain,
        // else the first TDS name. On a machine without those keys there is none.
        std::string local;
        std::vector<std::string> tds = ValueNames("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\TDS");
        std::sort(tds.begin(), tds.end(),
                  [](const std::string& a, const std::string& b) { return CompareText(a, b) < 0; });
        if (!tds.empty()) local = tds.front();
        const std::string domain =
            Trim(ReadValue("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\MSSQLSERVER", "DefaultDomain"));
        if (!domain.empty()) local = domain;
        for (const char* key : {"SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\CONNECTTO",
                                "SOFTWARE\\MICROSOFT\\Microsoft SQL SERVER\\instance names\\sql"}) {
            for (const std::string& n : ValueNames(key))
                if (UpperCase(n) != "DSQUERY") local = n;
        }
        std::vector<std::string> sqlMs = FileLines(FData->SqlMsSlot);
        for (const std::string& n : EditorEntryNames(ClientFileKind::SqlMs, sqlMs)) {
            if (names.IndexOf(n) < 0) names.Add(n);
        }
        const std::string port = ReadValue(
            "SOFTWARE\\MICROSOFT\\Microsoft SQL SERVER\\" + local + "\\MSSQLServer\\SuperSocketNetLib\\Tcp",
            "TcpPort");
        const char* computer = std::getenv("COMPUTERNAME");
        const std::string host = computer ? computer : QSysInfo::machineHostName().toStdString();
        if (!Trim(FData->SqlMsSlot).empty() && AppendLocalInstance(sqlMs, local, host, port)) {
            Status saved = WriteTextLines(FData->SqlMsSlot, sqlMs);
            if (!saved) AppDialogs().ShowMessage(saved.message());
        }
    }
    for (const std::string& n : names) AddSortedItem(CBSrvr, n);
    CBSrvr->setEditText(typed);
}

void TFDataSource::CBSrvrChange() {
    if (running_) return;
    auto& st = Registration();
    CBoxRegAll->setChecked(false);
    CBoxRegAllClick();
    SBTest->setEnabled(false);
    st.PasswordToggleCount = 0;
    // A name the user typed stays; the one an earlier server gave may be replaced.
    const std::string typedDsn = Text(CBDsn);
    const bool mayFill = Trim(typedDsn).empty() || typedDsn == autoDsn_;
    autoDsn_.clear();
    CBDsn->clear();
    Memo1.Clear();
    st.EntryLoaded = 0;
    ReadServerGroup();
    StatementList.clear();
    const std::string server = Text(CBSrvr);
    std::vector<std::string> dsns;
    if (CheckStatementValue("Server", server)) {
        if (!RunRepository(ServerDsnsStatement(server, st.ServerGroup))) return;
        for (const std::string& row : KvoResultRows(OutputList)) {
            RowFields = datasources::RowFields(row);
            if (RowFields.size() > 1 && RowFields[0] == server) {
                dsns.push_back(RowFields[1]);
                CBDsn->addItem(QString::fromStdString(RowFields[1]));
            }
        }
    }
    if (dsns.size() == 1) {
        StoredFields = RowFields;
        SetText(CBDsn, dsns[0]);
        CBDsnExit();
    } else if (dsns.size() > 1) {
        SetText(CBDsn, "");
        CBDsnExit();
    } else {
        SetText(CBDsn, mayFill ? server : typedDsn);
        if (mayFill) autoDsn_ = server;
        EnableSave(true);
        SBTest->setEnabled(false);
        SBDelete->setEnabled(false);
        SBEdit->setEnabled(false);
        CheckBox1->setChecked(true);
        CheckBox3->setChecked(false);
        CBoxRegAll->setEnabled(true);
    }
    RegisterServers.clear();
    for (int i = 0; i < CBSrvr->count(); ++i) RegisterServers.push_back(CBSrvr->itemText(i).toStdString());
}

ModuleWindow* CreateDataSource(const std::string& key) { return new TFDataSource(key); }
