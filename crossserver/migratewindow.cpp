#include "crossserver/migratewindow.h"

#include <QCheckBox>
#include <QDateTime>
#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextEdit>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>

#include "common/modulewindow/messagerelay.h"
#include "common/session/datasourcelookup.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/transfer/dblists.h"
#include "common/transfer/typemappings.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/itemlists.h"

void MigrationOutbox::Add(const TransferLine& line) {
    std::lock_guard lock(mutex);
    lines.push_back(line);
}

std::vector<TransferLine> MigrationOutbox::Take() {
    std::lock_guard lock(mutex);
    return std::exchange(lines, {});
}

namespace {

DropDownComboBox* MigrateCombo(QWidget* parent, const char* name, bool enabled = true) {
    auto* box = new DropDownComboBox(parent);
    box->setObjectName(name);
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->setMaxVisibleItems(15);
    box->setEnabled(enabled);
    box->setMinimumWidth(180);
    return box;
}

QPushButton* MigrateButton(QWidget* parent, const char* name, const char* text) {
    auto* b = new QPushButton(text, parent);
    b->setObjectName(name);
    return b;
}

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

void SetItems(QComboBox* box, const std::vector<std::string>& items) {
    const QString text = box->currentText();
    box->blockSignals(true);
    box->clear();
    AddItems(box, items);
    box->setEditText(text);
    box->blockSignals(false);
}

long long NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

TFMigrate::TFMigrate(const std::string& key, QWidget* parent) : ModuleWindow(kMigrateKind, key, parent) {
    setObjectName("FMigrate");
    resize(760, 520);
    auto* layout = new QVBoxLayout(this);
    auto* groups = new QHBoxLayout;
    auto side = [&](const char* name, const char* title, const std::vector<DropDownComboBox*>& boxes,
                    const std::vector<QLabel*>& labels) {
        auto* group = new QGroupBox(title, this);
        group->setObjectName(name);
        auto* grid = new QGridLayout(group);
        for (size_t i = 0; i < boxes.size(); ++i) {
            labels[i]->setParent(group);
            boxes[i]->setParent(group);
            grid->addWidget(labels[i], static_cast<int>(i), 0);
            grid->addWidget(boxes[i], static_cast<int>(i), 1);
        }
        groups->addWidget(group, 1);
    };
    CBSServerType = MigrateCombo(this, "CBSServerType", false);
    CBSDataSrc = MigrateCombo(this, "CBSDataSrc", false);
    CBSDbTs = MigrateCombo(this, "CBSDbTs");
    CBSOwnerSchema = MigrateCombo(this, "CBSOwnerSchema");
    CBSTable = MigrateCombo(this, "CBSTable");
    LSDBTS = new QLabel("Database", this);
    LSDBTS->setObjectName("LSDBTS");
    LSOwnerSchema = new QLabel("Owner", this);
    LSOwnerSchema->setObjectName("LSOwnerSchema");
    side("GroupBox1", "Source", {CBSServerType, CBSDataSrc, CBSDbTs, CBSOwnerSchema, CBSTable},
         {new QLabel("ServerType", this), new QLabel("DataSource", this), LSDBTS, LSOwnerSchema,
          new QLabel("Table", this)});
    CBTServerType = MigrateCombo(this, "CBTServerType");
    CBTDataSrc = MigrateCombo(this, "CBTDataSrc");
    CBTDbTs = MigrateCombo(this, "CBTDbTs");
    CBTOwnerSchema = MigrateCombo(this, "CBTOwnerSchema");
    CBTTable = MigrateCombo(this, "CBTTable");
    LTDBTS = new QLabel("Database", this);
    LTDBTS->setObjectName("LTDBTS");
    LTOwnerSchema = new QLabel("Owner", this);
    LTOwnerSchema->setObjectName("LTOwnerSchema");
    side("GroupBox2", "Target", {CBTServerType, CBTDataSrc, CBTDbTs, CBTOwnerSchema, CBTTable},
         {new QLabel("ServerType", this), new QLabel("DataSource", this), LTDBTS, LTOwnerSchema,
          new QLabel("Table", this)});
    layout->addLayout(groups);

    auto* options = new QGroupBox("Options", this);
    options->setObjectName("GroupBox3");
    auto* row = new QHBoxLayout(options);
    CBoxCons = new QCheckBox("Disable/Enable Triggers", options);
    CBoxCons->setObjectName("CBoxCons");
    CBoxTruncate = new QCheckBox("Truncate Table", options);
    CBoxTruncate->setObjectName("CBoxTruncate");
    EBatchSize = new QLineEdit("100", options);
    EBatchSize->setObjectName("EBatchSize");
    EBatchSize->setMaximumWidth(70);
    row->addWidget(CBoxCons);
    row->addWidget(CBoxTruncate);
    row->addWidget(new QLabel("BatchSize", options));
    row->addWidget(EBatchSize);
    row->addStretch();
    SBRun = MigrateButton(options, "SBRun", "Run");
    SBStop = MigrateButton(options, "SBStop", "Stop");
    SBCancel = MigrateButton(options, "SBCancel", "Cancel");
    SBHelp = MigrateButton(options, "SBHelp", "Help");
    for (QPushButton* b : {SBRun, SBStop, SBCancel, SBHelp}) row->addWidget(b);
    layout->addWidget(options);
    Label4 = new QLabel("Time Elapsed :", this);
    Label4->setObjectName("Label4");
    layout->addWidget(Label4);
    REResult = new QTextEdit(this);
    REResult->setObjectName("REResult");
    REResult->setReadOnly(true);
    REResult->setLineWrapMode(QTextEdit::NoWrap);
    REResult->setFont(QFont("Courier New", 9));
    layout->addWidget(REResult, 1);
    SBRun->setEnabled(false);
    SBStop->setEnabled(false);

    CBSDbTs->OnDropDown = [this] { OpenList(MigrationList::SourceDatabases); };
    CBSOwnerSchema->OnDropDown = [this] { OpenList(MigrationList::SourceOwners); };
    CBSTable->OnDropDown = [this] { OpenList(MigrationList::SourceTables); };
    CBTDbTs->OnDropDown = [this] { OpenList(MigrationList::TargetDatabases); };
    CBTOwnerSchema->OnDropDown = [this] { OpenList(MigrationList::TargetOwners); };
    CBTTable->OnDropDown = [this] { OpenList(MigrationList::TargetTables); };
    CBTServerType->OnDropDown = [this] { SetItems(CBTServerType, {"SYBASE", "SQLSERVER", "ORACLE"}); };
    CBTDataSrc->OnDropDown = [this] {
        std::vector<std::string> names = FParams
                                             ? ListRegisteredNames(FParams->MDataSrc, Text(CBTServerType))
                                             : std::vector<std::string>{};
        std::sort(names.begin(), names.end());
        SetItems(CBTDataSrc, names);
    };
    connect(CBTServerType, &QComboBox::editTextChanged, this, Guarded([this] { CBTServerTypeChange(); }));
    connect(CBTDataSrc, &QComboBox::editTextChanged, this, Guarded([this] { CBTDataSrcChange(); }));
    connect(CBTTable, &QComboBox::editTextChanged, this, [this] {
        if (!migrating_ && !Trim(Text(CBTTable)).empty()) SBRun->setEnabled(true);
    });
    connect(SBRun, &QPushButton::clicked, this, Guarded([this] { SBRunClick(); }));
    connect(SBStop, &QPushButton::clicked, this, Guarded([this] { SBStopClick(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
    relay_ = new QTimer(this);
    relay_->setInterval(200);
    connect(relay_, &QTimer::timeout, this, [this] { Relay(); });
    FormShow();
}

void TFMigrate::FormShow() {
    if (FData) SetShortDateFormat(ShortDateFormatFor(FData->DateOrderSlot));
    for (QComboBox* box : {CBSServerType, CBSDataSrc, CBSDbTs, CBSOwnerSchema, CBSTable, CBTServerType,
                           CBTDataSrc, CBTDbTs, CBTOwnerSchema, CBTTable}) {
        box->blockSignals(true);
        box->setEditText(QString());
        box->blockSignals(false);
    }
    REResult->clear();
    sourceKind_ = Session().TypeCode;
    CBSServerType->setEditText(QString::fromStdString(MigrationKindWord(sourceKind_)));
    CBSDataSrc->setEditText(QString::fromStdString(Session().Server));
    CBTServerType->setEditText(CBSServerType->currentText());
    CBTServerTypeChange();
    CBSDbTs->setEditText(QString::fromStdString(Session().Database));
    const bool oracle = sourceKind_ == "ORA";
    LSDBTS->setText(oracle ? "Tablespace" : "Database");
    LSOwnerSchema->setText(oracle ? "Schema" : "Owner");
    LTDBTS->setText(LSDBTS->text());
    LTOwnerSchema->setText(LSOwnerSchema->text());
    mappings_ = InitTypeMappings(TransferMember::Migration, sourceKind_);
}

void TFMigrate::CBTServerTypeChange() {
    const bool oracle = Text(CBTServerType) == "ORACLE";
    LTDBTS->setText(oracle ? "Tablespace" : "Database");
    LTOwnerSchema->setText(oracle ? "Schema" : "Owner");
    CBoxCons->setText(oracle ? "Disable/Enable Constraints" : "Disable/Enable Triggers");
    // The looked-up target was of the other kind: a Run must not reach it.
    target_ = {};
    CBTDataSrcChange();
}

void TFMigrate::CBTDataSrcChange() {
    const std::string name = Trim(Text(CBTDataSrc));
    target_ = {};
    if (name.empty() || !FParams) return;
    const DataSourceLookup found = LookupDataSource(FParams->MDataSrc, name);
    // Only an entry of the chosen kind is a target.
    if (found.status != DataSourceLookupStatus::NotFound &&
        Trim(found.entry.serverGroup) == Text(CBTServerType))
        target_ = found.entry;
}

void TFMigrate::OpenList(MigrationList list) {
    const bool sourceSide = list == MigrationList::SourceDatabases || list == MigrationList::SourceOwners ||
                            list == MigrationList::SourceTables;
    DropDownComboBox* box = list == MigrationList::SourceDatabases   ? CBSDbTs
                            : list == MigrationList::SourceOwners    ? CBSOwnerSchema
                            : list == MigrationList::SourceTables    ? CBSTable
                            : list == MigrationList::TargetDatabases ? CBTDbTs
                            : list == MigrationList::TargetOwners    ? CBTOwnerSchema
                                                                     : CBTTable;
    if (list_.Running()) return;  // the list that returns drops down again
    const std::string kind = sourceSide ? sourceKind_ : TypeCodeOf(Text(CBTServerType));
    const bool oracle = kind == "ORA";
    const std::string database = sourceSide ? Text(CBSDbTs) : Text(CBTDbTs);
    const std::string owner = sourceSide ? Text(CBSOwnerSchema) : Text(CBTOwnerSchema);
    const MigrationListQuery query =
        MigrationListSql(list, kind, database, owner,
                         sourceSide ? VersionNumber(Session().Version)
                                    : VersionNumber(NormaliseVersionOrZero(target_.version)));
    if (query.lines.empty()) {
        if (list == MigrationList::TargetOwners) REResult->clear();
        return;
    }
    ReloadSession();
    std::string connection, refusal;
    if (sourceSide) {
        connection = WithDatabase(Session().ConnStr, query.database);
    } else if (FData && !target_.server.empty()) {
        connection =
            MigrationTargetConnection(target_, Text(CBTServerType), FData->AseDriverSlot,
                                      FData->MssDriverSlot, FData->OraDriverSlot, query.database, &refusal);
    }
    if (connection.empty()) {
        AppDialogs().ShowMessage(refusal.empty() ? "Select Target DataSource " : refusal);
        return;
    }
    SetItems(box, {});
    const int timeout = FData ? FData->LoginTimeout : 30;
    auto work = [connection, query, oracle, timeout](WorkerStop& stop) {
        OdbcTransferContext context(TransferCaller::Migration);
        const TransferRunResult r =
            RunMigrationQuery(context, connection, query.lines, oracle, timeout, &stop.odbc);
        ListResult out;
        if (r.errorFlag)
            out.errors = r.errorLines;
        else
            out.items = DatabaseItems(r.rows);
        return out;
    };
    QPointer<DropDownComboBox> target(box);
    auto done = [this, target](RunOutcome<ListResult>&& outcome) {
        if (outcome.closing || outcome.cancelled || !target) return;
        if (!outcome.result.errors.empty()) {
            AppDialogs().ShowMessage(outcome.result.errors.front());
            return;
        }
        SetItems(target, outcome.result.items);
        if (!outcome.result.items.empty()) target->QComboBox::showPopup();
    };
    refusal.clear();
    if (!list_.Start(*this, "The list", work, done, &refusal)) AppDialogs().ShowMessage(refusal);
}

MigrationChoices TFMigrate::Choices() const {
    MigrationChoices c;
    c.sourceKind = Text(CBSServerType);
    c.sourceServer = Session().Server;
    c.sourceDatabase = Text(CBSDbTs);
    c.sourceOwner = Text(CBSOwnerSchema);
    c.sourceTable = Text(CBSTable);
    c.targetKind = Text(CBTServerType);
    c.targetDataSource = Text(CBTDataSrc);
    c.targetServer = target_.server;
    c.targetDatabase = Text(CBTDbTs);
    c.targetOwner = Text(CBTOwnerSchema);
    c.targetTable = Text(CBTTable);
    c.sourceVersion = VersionNumber(Session().Version);
    c.targetVersion = VersionNumber(NormaliseVersionOrZero(target_.version));
    c.batchSize = EBatchSize->text().toStdString();
    c.switchConstraints = CBoxCons->isChecked();
    c.truncate = CBoxTruncate->isChecked();
    c.sourceDatabaseCaption = LSDBTS->text().toStdString();
    c.sourceOwnerCaption = LSOwnerSchema->text().toStdString();
    c.targetOwnerCaption = LTOwnerSchema->text().toStdString();
    return c;
}

std::string TFMigrate::Now() const { return DateTimeToStr(::Now()); }

void TFMigrate::AddLine(const TransferLine& line) {
    QTextCharFormat format;
    format.setForeground(line.red ? Qt::red : Qt::black);
    QTextCursor cursor = REResult->textCursor();
    cursor.movePosition(QTextCursor::End);
    if (!REResult->document()->isEmpty()) cursor.insertBlock();
    cursor.insertText(QString::fromStdString(line.text), format);
    REResult->setTextCursor(cursor);
    REResult->ensureCursorVisible();
}

void TFMigrate::Relay() {
    for (const TransferLine& line : outbox_->Take()) AddLine(line);
    if (migrating_ && run_.Running() && startedMs_ > 0)
        Label4->setText(QString::fromStdString(ElapsedTimeText((NowMs() - startedMs_) / 1000)));
}

void TFMigrate::Idle() {
    Relay();
    migrating_ = false;
    relay_->stop();
    SBRun->setEnabled(!Trim(Text(CBTTable)).empty());
    SBStop->setEnabled(false);
    for (QWidget* w : findChildren<QGroupBox*>()) w->setEnabled(true);
}

void TFMigrate::SBRunClick() {
    if (migrating_ || RunActive()) {
        AppDialogs().ShowMessage("The migration is still running; wait for it to end or stop it.");
        return;
    }
    ReloadSession();
    MigrationPlan plan;
    plan.choices = Choices();
    const Status checked = CheckMigrationChoices(plan.choices, plan.batchSize);
    if (!checked.ok()) {
        AppDialogs().ShowMessage(checked.message());
        return;
    }
    batchSize_ = plan.batchSize;
    plan.sourceConnection = Session().ConnStr;
    if (FData) {
        std::string refusal;
        plan.targetConnection = MigrationTargetConnection(
            target_, plan.choices.targetKind, FData->AseDriverSlot, FData->MssDriverSlot,
            FData->OraDriverSlot, plan.choices.targetDatabase, &refusal);
        // Nothing is read or truncated for a target that cannot be reached where it stands now.
        if (!refusal.empty()) {
            AppDialogs().ShowMessage(refusal);
            return;
        }
        plan.loginTimeoutSeconds = FData->LoginTimeout > 0 ? FData->LoginTimeout : 30;
        plan.folder = FData->InstallDirSlot.empty() ? "." : FData->InstallDirSlot;
    }
    plan.mappings = mappings_;
    REResult->clear();
    stop_->store(false);
    auto stop = stop_;
    auto outbox = outbox_;
    auto work = [plan, stop, outbox](WorkerStop& worker) {
        RunResult r;
        r.report = RunMigration(plan, &worker.odbc, stop.get(),
                                [outbox](const TransferLine& l) { outbox->Add(l); });
        return r;
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The migration", work, [this](RunOutcome<RunResult>&& o) { RunEnded(std::move(o)); },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    migrating_ = true;
    startedMs_ = NowMs();
    AddLine({"Start:" + Now() + " , Getting Source Data, please have patience..."});
    SBRun->setEnabled(false);
    SBStop->setEnabled(true);
    for (QWidget* w : findChildren<QGroupBox*>()) {
        if (w->objectName() != "GroupBox3") w->setEnabled(false);
    }
    for (QWidget* w : std::initializer_list<QWidget*>{CBoxCons, CBoxTruncate, EBatchSize})
        w->setEnabled(false);
    relay_->start();
}

void TFMigrate::RunEnded(RunOutcome<RunResult>&& outcome) {
    Relay();
    for (QWidget* w : std::initializer_list<QWidget*>{CBoxCons, CBoxTruncate, EBatchSize})
        w->setEnabled(true);
    const MigrationReport& r = outcome.result.report;
    if (!outcome.failure.empty()) AddLine({"Error: " + outcome.failure, true});
    if (outcome.cancelled && !r.stopped) AddLine({"Cancelled", true});
    for (const std::string& line : MigrationFinalLines(r, Now())) AddLine({line});
    Label4->setText(QString::fromStdString(ElapsedTimeText((NowMs() - startedMs_) / 1000)));
    std::shared_ptr<MigrationTarget> target = r.target;
    if (outcome.closing || outcome.cancelled || !target || r.failedRows < 1 || batchSize_ < 2) {
        Idle();
        return;
    }
    SBStop->setEnabled(false);
    std::string answer = "Y";
    QPointer<TFMigrate> self(this);
    const bool asked = AppDialogs().InputQuery("Continue With Failed Record", "[Y/N]", answer);
    // The workbench may have closed the window while the question was open.
    if (!self) return;
    if (!asked || answer != "Y") {
        Idle();
        return;
    }
    AddLine({"********************* Starting Failed Ones " + Now()});
    stop_->store(false);
    auto stop = stop_;
    auto outbox = outbox_;
    const std::vector<std::string> files = r.failedFiles;
    auto work = [target, files, stop, outbox](WorkerStop& worker) {
        RunResult result;
        result.retried = true;
        result.retry = RetryFailedBlocks(*target, files, &worker.odbc, stop.get(),
                                         [outbox](const TransferLine& l) { outbox->Add(l); });
        return result;
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The migration", work, [this](RunOutcome<RunResult>&& o) { RetryEnded(std::move(o)); },
            &refusal)) {
        AddLine({refusal, true});
        Idle();
        return;
    }
    SBStop->setEnabled(true);
}

void TFMigrate::RetryEnded(RunOutcome<RunResult>&& outcome) {
    if (!outcome.failure.empty()) AddLine({"Error: " + outcome.failure, true});
    Idle();
}

void TFMigrate::SBStopClick() {
    if (!migrating_) return;
    if (!AppDialogs().Confirm("Are you sure, Abort Migration ?", "Warning", MsgDlgType::Warning)) return;
    stop_->store(true);
    SBStop->setEnabled(false);
}

void TFMigrate::SBCancelClick() { CloseFrame(); }

void TFMigrate::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "DBMS", "Migrate");
}

ModuleWindow* CreateMigrate(const std::string& key) { return new TFMigrate(key); }
