// The definition tabs (FlatFile, SchMapping, ColMapping, Conditions, Transformation), the run
// (TransRun) and the Save, Edit and Delete buttons of the ETL window. The handlers copy their
// controls into plain values and call etl/definitions, etl/mapping, etl/transform and
// etl/transformrun; catalogue reads and the run go to workers under the window's run guard.
#include <QAbstractItemView>
#include <QAction>
#include <QApplication>
#include <QDateTime>
#include <QDropEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QTreeWidget>
#include <algorithm>
#include <mutex>

#include "common/session/datasourcelookup.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/transfer/columnreaders.h"
#include "etl/definitions.h"
#include "etl/etlrun.h"
#include "etl/etlwindow.h"
#include "etl/mapping.h"
#include "etl/transform.h"
#include "etl/transformrun.h"
#include "platform/files/files.h"
#include "platform/text/datetime.h"
#include "platform/text/strings.h"
#include "platform/ui/combocelldelegate.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"
#include "platform/ui/itemlists.h"

namespace {

// What a running transformation hands to the window between ticks.
struct RunFeed {
    std::mutex mutex;
    std::vector<std::pair<EtlPane, std::string>> lines;
    long long processed = 0;
    long long sourceRows = -1;
};

// A catalogue read: rows of one slot run.
struct ListResult {
    std::vector<std::vector<std::string>> lists;                            // per catalogue read, in order
    std::vector<std::vector<std::pair<std::string, std::string>>> columns;  // per table, for a layout
    std::string message;
    std::vector<std::string> logLines;  // a failed client run's script and error, for REMsg
};

}  // namespace

struct EtlDefsState {
    std::string targetKindCode;  // "S", "M", "O" of the SchMapping target
    std::string targetType;      // "SYB", "SQL", "ORA" of the ColMapping layout's target
    // Conditions tab: entries and datatypes of the loaded mappings, the pickable source columns.
    std::vector<std::string> conditionColumns, sourceColumns;
    // Transformation tab: the node expanded last.
    int expandedLevel = 0;
    std::string expandedNodeText, expandedParentText;
    // TransRun
    std::vector<std::string> runMappings;
    RunParameters runParameters;
    std::shared_ptr<RunFeed> feed;
    long long runStart = 0;
    WorkerRun<EtlRunReport> run;
    WorkerRun<ListResult> list;
};

std::shared_ptr<EtlDefsState> MakeEtlDefsState() { return std::make_shared<EtlDefsState>(); }

namespace {

QString Q(const std::string& s) { return QString::fromStdString(s); }
std::string S(const QString& s) { return s.toStdString(); }

std::vector<std::string> Items(const QListWidget* list) {
    std::vector<std::string> items;
    for (int i = 0; i < list->count(); ++i) items.push_back(S(list->item(i)->text()));
    return items;
}

bool HasItem(const QListWidget* list, const std::string& text) {
    return !list->findItems(Q(text), Qt::MatchExactly).isEmpty();
}

void ReplaceComboItems(QComboBox* combo, const std::vector<std::string>& items) {
    const QString text = combo->currentText();
    combo->clear();
    AddItems(combo, items);
    combo->setCurrentText(text);
}

std::vector<std::string> EditLines(const QPlainTextEdit* edit) {
    std::vector<std::string> lines;
    const QString text = edit->toPlainText();
    if (text.isEmpty()) return lines;
    for (const QString& l : text.split('\n')) lines.push_back(S(l));
    return lines;
}

void MoveSelected(QListWidget* from, QListWidget* to) {
    for (int i = from->count() - 1; i >= 0; --i) {
        if (!from->item(i)->isSelected()) continue;
        to->addItem(from->item(i)->text());
        delete from->takeItem(i);
    }
}

void MoveAll(QListWidget* from, QListWidget* to) {
    while (from->count() > 0) {
        to->addItem(from->item(0)->text());
        delete from->takeItem(0);
    }
}

// Drops on the selection list add the column mapping expanded last, whatever was dragged.
class DropFilter : public QObject {
  public:
    DropFilter(QObject* parent, std::function<bool()> accepts, std::function<void()> drop)
        : QObject(parent), accepts_(std::move(accepts)), drop_(std::move(drop)) {}
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::DragEnter || e->type() == QEvent::DragMove) {
            auto* d = static_cast<QDropEvent*>(e);
            if (accepts_())
                d->acceptProposedAction();
            else
                d->ignore();
            return true;
        }
        if (e->type() == QEvent::Drop) {
            static_cast<QDropEvent*>(e)->acceptProposedAction();
            drop_();
            return true;
        }
        return false;
    }

  private:
    std::function<bool()> accepts_;
    std::function<void()> drop_;
};

std::vector<MappingGridRow> GridRows(const StringGrid& g) {
    std::vector<MappingGridRow> rows;
    for (int r = 1; r < g.RowCount(); ++r) {
        rows.push_back({g.Cells(0, r), g.Cells(1, r), g.Cells(2, r), g.Cells(3, r), g.Cells(4, r),
                        g.Cells(5, r), g.Cells(6, r)});
    }
    return rows;
}

void FillGrid(StringGrid& g, const std::vector<MappingGridRow>& rows) {
    g.SetRowCount(std::max<int>(2, static_cast<int>(rows.size()) + 1));
    for (int r = 1; r < g.RowCount(); ++r) {
        const MappingGridRow row = r - 1 < static_cast<int>(rows.size()) ? rows[r - 1] : MappingGridRow{};
        const std::string cells[] = {row.serial,     row.source,     row.sourceType, row.target,
                                     row.targetType, row.expression, row.dateFormat};
        for (int c = 0; c < 7; ++c) g.SetCells(c, r, cells[c]);
    }
}

// The registered target of a run or a layout: its kind and connection, refused when it is not
// registered, of no kind the window reaches, or its version is no number.
Status LookupTarget(const EtlConnections& base, const std::string& name, EtlServer& server,
                    std::string& conn) {
    const DataSourceLookup found = FParams ? LookupDataSource(FParams->MDataSrc, name) : DataSourceLookup{};
    if (found.status == DataSourceLookupStatus::NotFound)
        return Status::Error("The target data source " + name + " is not registered");
    DataSourceEntry e = found.entry;
    const std::string type = UpperCase(Trim(e.serverGroup)).substr(0, 3);
    const std::string kind = EtlKindCode(type);
    if (kind.empty())
        return Status::Error("The target data source " + name + " is a " + e.serverGroup +
                             " server, which the run cannot reach");
    // Where the server's client entry says it is now: rows never go to the address it had at
    // registration, and to no server at all once its entry is gone.
    std::string service;
    if (const Status located = EntryWhereNow(e, &service); !located.ok())
        return Status::Error("The target data source " + name + " cannot be reached: " + located.message());
    const std::optional<std::string> version = NormaliseVersion(e.version);
    if (!version)
        return Status::Error("The version \"" + e.version + "\" of the data source " + name +
                             " is not a number");
    server = {e.server, e.login, e.password, e.host, e.port, e.loginFlags, type, *version, kind, service};
    EtlConnections c = base;
    c.target = server;
    conn = EtlSlotConnectionString(1, c, "");
    return Status::Ok();
}

}  // namespace

// ---- shared helpers of the tabs ------------------------------------------------------------------

namespace {

DefinitionScope ScopeOf(const TFETL& w) { return {w.SessionServer, w.SessionDatabase}; }
std::string FolderOf(const TFETL& w) { return w.InstallDir.empty() ? std::string(".") : w.InstallDir; }

EtlConnections ConnectionsOf(const TFETL& w) {
    EtlConnections c;
    if (!FData) return c;
    const EtlSessionValues s = ReadEtlSession(*FData, w.WindowKey());
    c.sessionConnStr = s.Session.ConnStr;
    c.sessionType = s.Session.TypeCode;
    c.sessionVersion = VersionNumber(s.Session.Version);
    c.aseDriver = s.AseDriver;
    c.mssDriver = s.MssDriver;
    c.oraDriver = s.OraDriver;
    c.target = w.Target;
    c.lookup = w.Lookup;
    c.loginTimeout = s.LoginTimeout;
    return c;
}

void SetDefinitionButtons(TFETL& w, bool found) {
    w.SBAdd->setEnabled(!found);
    w.SBEdit->setEnabled(found);
    w.SBDelete->setEnabled(found);
}

enum class StoreMode { Save, Replace };

template <class R>
Status StoreDefinition(const TFETL& w, StoreMode mode, const std::string& name,
                       const std::vector<R>& records) {
    DefinitionStore<R> store(FolderOf(w));
    return mode == StoreMode::Save ? store.Save(name, ScopeOf(w), records)
                                   : store.Replace(name, ScopeOf(w), records);
}

}  // namespace

void TFETL::WireDefinitionTabs() {
    // FlatFile
    CBFFName->OnDropDown = [this] { RunGuarded([this] { CBFFNameDropDown(); }); };
    connect(CBFFName, &QComboBox::activated, this, Guarded([this] { CBFFNameChange(); }));
    connect(SBFFile, &QToolButton::clicked, this, Guarded([this] { SBFFileClick(); }));
    CBDlm->OnDropDown = [this] { CBDlmDropDown(); };
    connect(CBDlm, &QComboBox::activated, this, Guarded([this] { CBDlmChange(); }));
    SGFF->OnSelectCell = [this](int col, int row, bool& canSelect) { SGFFSelectCell(col, row, canSelect); };
    ComboColumn types;
    types.items = [] { return std::vector<std::string>{"STRING", "NUMBER", "DATETIME"}; };
    types.editorName = "CBFF";
    types.onCommit = [this](int col, int row, const std::string& text) { CBFFChange(col, row, text); };
    SGFFChoosers->SetColumn(2, types);
    SGFF->setItemDelegateForColumn(2, SGFFChoosers);
    // SchMapping
    CBSchMap->OnDropDown = [this] { RunGuarded([this] { CBSchMapDropDown(); }); };
    connect(CBSchMap, &QComboBox::activated, this, Guarded([this] { CBSchMapExit(); }));
    connect(CBSchMap->lineEdit(), &QLineEdit::editingFinished, this, Guarded([this] { CBSchMapExit(); }));
    CBDSOwner->OnDropDown = [this] { RunGuarded([this] { CBDSOwnerDropDown(); }); };
    connect(CBDSOwner, &QComboBox::activated, this, Guarded([this] { CBDSOwnerChange(); }));
    CBDTSrvr->OnDropDown = [this] { RunGuarded([this] { CBDTSrvrDropDown(); }); };
    connect(CBDTSrvr, &QComboBox::activated, this, Guarded([this] { CBDTSrvrChange(); }));
    connect(CBDDatabase, &QComboBox::activated, this, Guarded([this] { CBDDatabaseChange(); }));
    connect(CBDTOwner, &QComboBox::activated, this, Guarded([this] { CBDTOwnerChange(); }));
    connect(SBSI1, &QToolButton::clicked, this, Guarded([this] { SBSI1Click(); }));
    connect(SBSE1, &QToolButton::clicked, this, Guarded([this] { SBSE1Click(); }));
    connect(SBSIAll, &QToolButton::clicked, this, Guarded([this] { SBSIAllClick(); }));
    connect(SBSEAll, &QToolButton::clicked, this, Guarded([this] { SBSEAllClick(); }));
    connect(SpeedButton5, &QToolButton::clicked, this, Guarded([this] { SpeedButton5Click(); }));
    connect(SpeedButton6, &QToolButton::clicked, this, Guarded([this] { SpeedButton6Click(); }));
    connect(SpeedButton7, &QToolButton::clicked, this, Guarded([this] { SpeedButton7Click(); }));
    connect(SpeedButton8, &QToolButton::clicked, this, Guarded([this] { SpeedButton8Click(); }));
    connect(ListBox2, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox2DblClick(); }));
    connect(ListBox3, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox3DblClick(); }));
    connect(ListBox4, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox4DblClick(); }));
    connect(ListBox5, &QListWidget::itemDoubleClicked, this, Guarded([this] { ListBox5DblClick(); }));
    // ColMapping
    CBColMap->OnDropDown = [this] { RunGuarded([this] { CBColMapDropDown(); }); };
    connect(CBColMap, &QComboBox::activated, this, Guarded([this] { CBColMapExit(); }));
    connect(CBColMap->lineEdit(), &QLineEdit::editingFinished, this, Guarded([this] { CBColMapExit(); }));
    CBCSchMap->OnDropDown = [this] { RunGuarded([this] { CBCSchMapDropDown(); }); };
    connect(CBCSchMap, &QComboBox::activated, this, Guarded([this] { CBCSchMapChange(); }));
    connect(SBLink, &QToolButton::clicked, this, Guarded([this] { SBLinkClick(); }));
    SG1->OnSelectCell = [this](int col, int row, bool& canSelect) { SG1SelectCell(col, row, canSelect); };
    ComboColumn dates;
    dates.items = [this] { return TargetDateFormats(Defs->targetType); };
    dates.editorName = "CBDate";
    dates.listOnly = false;
    dates.onCommit = [this](int col, int row, const std::string& text) { CBDateExit(col, row, text); };
    SG1Choosers->SetColumn(6, dates);
    SG1->setItemDelegateForColumn(6, SG1Choosers);
    SG1->SetEditing(true);
    // Conditions
    CBCColMap->OnDropDown = [this] { RunGuarded([this] { CBCColMapDropDown(); }); };
    connect(CBCColMap, &QComboBox::activated, this, Guarded([this] { CBCColMapChange(); }));
    CBCOpr->OnDropDown = [this] { CBCOprDropDown(); };
    connect(SpeedButton9, &QToolButton::clicked, this, Guarded([this] { SpeedButton9Click(); }));
    // Transformation
    CBTName->OnDropDown = [this] { RunGuarded([this] { CBTNameDropDown(); }); };
    connect(CBTName, &QComboBox::activated, this, Guarded([this] { CBTNameExit(); }));
    connect(CBTName->lineEdit(), &QLineEdit::editingFinished, this, Guarded([this] { CBTNameExit(); }));
    connect(TV1, &QTreeWidget::itemExpanded, this,
            Guarded([this](QTreeWidgetItem* node) { TV1Expanding(node); }));
    connect(TV1, &QTreeWidget::itemDoubleClicked, this, Guarded([this] { TV1DblClick(); }));
    connect(Delete1, &QAction::triggered, this, Guarded([this] { Delete1Click(); }));
    LBTfm->viewport()->installEventFilter(new DropFilter(
        LBTfm, [this] { return Defs->expandedLevel == 0; },
        [this] { RunGuarded([this] { LBTfmDragDrop(); }); }));
    // TransRun
    CBTFName->OnDropDown = [this] { RunGuarded([this] { CBTFNameDropDown(); }); };
    connect(CBTFName, &QComboBox::activated, this, Guarded([this] { CBTFNameChange(); }));
    connect(SBRun, &QToolButton::clicked, this, Guarded([this] { SBRunClick(); }));
    connect(LBTF, &QListWidget::itemClicked, this, Guarded([this] { LBTFClick(); }));
}

// ---- Save, Edit, Delete --------------------------------------------------------------------------

namespace {

// Builds what the active tab shows as records and stores them; a refused form shows why.
void StoreActiveTab(TFETL& w, StoreMode mode, const std::string& targetKindCode) {
    const std::string tab = w.ActiveTab();
    Status s;
    if (tab == "FlatFile") {
        std::vector<FlatFileColumn> columns;
        const StringGrid& g = w.SGFF->Grid();
        for (int r = 1; r < g.RowCount(); ++r) columns.push_back({g.Cells(1, r), g.Cells(2, r)});
        std::vector<FlatFileRecord> records;
        const std::string name = S(w.CBFFName->currentText());
        s = BuildFlatFileRecords(name, S(w.Efname->text()), S(w.CBDlm->currentText()), columns, records);
        if (s.ok()) s = StoreDefinition(w, mode, name, records);
    } else if (tab == "SchMapping") {
        std::vector<SchemaMapRecord> records;
        const std::string name = S(w.CBSchMap->currentText());
        s = BuildSchemaMapRecords(
            name, ScopeOf(w),
            {w.SessionServer, w.SourceKindCode, S(w.CBDSOwner->currentText()), w.SessionDatabase,
             Items(w.ListBox3)},
            {S(w.CBDTSrvr->currentText()), targetKindCode, S(w.CBDTOwner->currentText()),
             S(w.CBDDatabase->currentText()), Items(w.ListBox5)},
            records);
        if (s.ok()) s = StoreDefinition(w, mode, name, records);
    } else if (tab == "ColMapping") {
        const std::string name = S(w.CBColMap->currentText());
        std::vector<ColumnMapRecord> records;
        s = name.empty() ? Status::Error("no map name ")
                         : RecordsFromGrid(GridRows(w.SG1->Grid()), S(w.CBCSchMap->currentText()), name,
                                           ScopeOf(w), records);
        if (s.ok()) s = StoreDefinition(w, mode, name, records);
    } else if (tab == "Conditions") {
        const std::string name = S(w.CBCColMap->currentText());
        s = name.empty()
                ? Status::Error("no map name ")
                : StoreDefinition(w, mode, name,
                                  BuildConditionRecords(name, ScopeOf(w), EditLines(w.MCondition)));
    } else if (tab == "Transformation") {
        const std::string name = S(w.CBTName->currentText());
        const StringGrid& g = w.SGFilter->Grid();
        const RunParameters p{g.Cells(1, 1), g.Cells(1, 2), g.Cells(1, 3), g.Cells(1, 4)};
        s = name.empty() ? Status::Error("no transformation name ")
                         : StoreDefinition(w, mode, name,
                                           BuildTransformRecords(name, ScopeOf(w), Items(w.LBTfm), p));
    } else {
        return;
    }
    if (!s.ok()) {
        AppDialogs().ShowMessage(s.message());
        return;
    }
    SetDefinitionButtons(w, true);
}

template <class R>
int DeleteDefinition(const TFETL& w, const std::string& name) {
    int removed = 0;
    Status s = DefinitionStore<R>(FolderOf(w)).Delete(name, ScopeOf(w), removed);
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
    return removed;
}

}  // namespace

void TFETL::SBAddClick() {
    SBAdd->setEnabled(false);
    StoreActiveTab(*this, StoreMode::Save, Defs->targetKindCode);
}

void TFETL::SBEditClick() {
    SBEdit->setEnabled(false);
    StoreActiveTab(*this, StoreMode::Replace, Defs->targetKindCode);
    SBEdit->setEnabled(true);
}

void TFETL::SBDeleteClick() {
    SBDelete->setEnabled(false);
    const std::string tab = ActiveTab();
    int removed = 0;
    if (tab == "FlatFile") removed = DeleteDefinition<FlatFileRecord>(*this, S(CBFFName->currentText()));
    if (tab == "SchMapping") removed = DeleteDefinition<SchemaMapRecord>(*this, S(CBSchMap->currentText()));
    if (tab == "ColMapping") removed = DeleteDefinition<ColumnMapRecord>(*this, S(CBColMap->currentText()));
    if (tab == "Conditions")
        removed = DeleteDefinition<ConditionRecord>(*this, S(CBCColMap->currentText()));
    if (tab == "Transformation")
        removed = DeleteDefinition<TransformRecord>(*this, S(CBTName->currentText()));
    DefinitionFound += removed;
    if (removed > 0) SBAdd->setEnabled(true);
}

// ---- FlatFile ------------------------------------------------------------------------------------

namespace {
template <class R>
std::vector<std::string> StoredNames(const TFETL& w) {
    std::vector<std::string> names;
    Status s = DefinitionStore<R>(FolderOf(w)).Names(ScopeOf(w), names);
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
    return names;
}
}  // namespace

void TFETL::CBFFNameDropDown() {
    FormShow();
    ReplaceComboItems(CBFFName, StoredNames<FlatFileRecord>(*this));
}

void TFETL::CBFFNameChange() {
    DefinitionFound = 0;
    StringGrid& g = SGFF->Grid();
    g.SetRowCount(2);
    for (int c = 0; c < 3; ++c) g.SetCells(c, 1, "");
    g.SetCells(0, 0, "Sr#");
    g.SetCells(1, 0, "ColumnName");
    g.SetCells(2, 0, "DataType");
    SBMap->setEnabled(false);
    std::vector<FlatFileRecord> records;
    Status s = DefinitionStore<FlatFileRecord>(FolderOf(*this))
                   .Records(S(CBFFName->currentText()), ScopeOf(*this), records);
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
    int row = 1;
    for (const FlatFileRecord& r : records) {
        DefinitionFound = 1;
        Efname->setText(Q(r.fname));
        CBDlm->setCurrentText(Q(r.delimiter));
        if (g.RowCount() <= row) g.SetRowCount(row + 1);
        g.SetCells(0, row, std::to_string(row));
        g.SetCells(1, row, r.colname);
        g.SetCells(2, row, r.coltype);
        ++row;
    }
    SetDefinitionButtons(*this, DefinitionFound != 0);
}

void TFETL::SBFFileClick() {
    std::string file;
    if (AppDialogs().GetOpenFileName("All files (*)", "", file)) Efname->setText(Q(file));
}

void TFETL::CBDlmDropDown() { ReplaceComboItems(CBDlm, DelimiterWords()); }

void TFETL::CBDlmChange() { SBMap->setEnabled(true); }

void TFETL::SGFFSelectCell(int, int, bool& canSelect) { canSelect = true; }

void TFETL::CBFFChange(int col, int row, const std::string& text) { SGFF->Grid().SetCells(col, row, text); }

// ---- SchMapping ----------------------------------------------------------------------------------

namespace {

// One catalogue list of a chain read on one worker. A failed read skips the rest of its group: the
// lists of one server that would only fail again.
struct CatalogueRead {
    int slot = 0;
    std::vector<std::string> sql;
    std::string database;
    int group = 0;
};

// Runs catalogue lists in order on a worker and hands their trimmed rows (empty for a failed or
// skipped read) to `done` on the UI thread, after the failures' messages.
void ListsOnWorker(TFETL& w, WorkerRun<ListResult>& list, const std::vector<CatalogueRead>& reads,
                   std::function<void(const std::vector<std::vector<std::string>>&)> done) {
    const EtlConnections c = ConnectionsOf(w);
    std::vector<std::pair<int, EtlOdbcRequest>> requests;
    for (const CatalogueRead& read : reads) {
        EtlOdbcRequest request;
        request.connectionString = EtlSlotConnectionString(read.slot, c, read.database);
        request.oracle = EtlSlotIsOracle(read.slot, c);
        request.loginTimeout = c.loginTimeout;
        request.statements = read.sql;
        if (request.connectionString.empty()) {
            AppDialogs().ShowMessage("The target data source is of no kind the window reaches.");
            return;
        }
        requests.emplace_back(read.group, std::move(request));
    }
    auto work = [requests](WorkerStop& stop) {
        ListResult r;
        std::vector<int> failedGroups;
        for (const auto& [group, request] : requests) {
            r.lists.emplace_back();
            if (std::find(failedGroups.begin(), failedGroups.end(), group) != failedGroups.end()) continue;
            const EtlOdbcResult got = RunEtlOdbc(request, &stop.odbc);
            if (got.failed) {
                failedGroups.push_back(group);
                for (const std::string& l : got.errorLines) r.message += l + "\n";
                continue;
            }
            for (const OdbcRow& row : got.rows) {
                // A NULL is no name to list.
                std::string entry = Trim(JoinEtlRow(row));
                if (!entry.empty()) r.lists.back().push_back(std::move(entry));
            }
        }
        return r;
    };
    auto finish = [done](RunOutcome<ListResult>&& out) {
        if (out.closing || out.cancelled) return;
        if (!out.failure.empty()) out.result.message = out.failure;
        if (!out.result.message.empty()) AppDialogs().ShowMessage(out.result.message);
        done(out.result.lists);
    };
    std::string refusal;
    if (!list.Start(w, "The catalogue read", work, finish, &refusal)) AppDialogs().ShowMessage(refusal);
}

// One catalogue list on a worker.
void ListOnWorker(TFETL& w, WorkerRun<ListResult>& list, int slot, std::vector<std::string> sql,
                  const std::string& database, std::function<void(const std::vector<std::string>&)> done) {
    ListsOnWorker(w, list, {{slot, std::move(sql), database, 0}},
                  [done](const std::vector<std::vector<std::string>>& lists) { done(lists.front()); });
}

void AddFlatFiles(const TFETL& w, QListWidget* list) {
    for (const std::string& name : StoredNames<FlatFileRecord>(w)) {
        if (!HasItem(list, "FF->" + name)) list->addItem(Q("FF->" + name));
    }
}

}  // namespace

void TFETL::SchMappingShow() {
    FormShow();
    SBOK->setVisible(false);
}

void TFETL::CBSchMapDropDown() {
    FormShow();
    ReplaceComboItems(CBSchMap, StoredNames<SchemaMapRecord>(*this));
}

void TFETL::CBSchMapExit() {
    const std::string name = S(CBSchMap->currentText());
    if (name.empty()) return;
    ListBox3->clear();
    ListBox5->clear();
    DefinitionFound = 0;
    std::vector<SchemaMapRecord> records;
    Status s = DefinitionStore<SchemaMapRecord>(FolderOf(*this)).Records(name, ScopeOf(*this), records);
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
    for (const SchemaMapRecord& r : records) {
        DefinitionFound = 1;
        if (r.side == "S") {
            CBDSOwner->setCurrentText(Q(r.owner));
            if (!HasItem(ListBox3, r.tabname)) ListBox3->addItem(Q(r.tabname));
        } else {
            CBDTSrvr->setCurrentText(Q(r.srvrname));
            CBDTOwner->setCurrentText(Q(r.owner));
            CBDDatabase->setCurrentText(Q(r.dbname));
            Defs->targetKindCode = r.srvrkind;
            if (!HasItem(ListBox5, r.tabname)) ListBox5->addItem(Q(r.tabname));
        }
    }
    SetDefinitionButtons(*this, DefinitionFound != 0);
    if (DefinitionFound != 0) RefillSchemaMapLists();
}

void TFETL::RefillSchemaMapLists() {
    // One chain on one worker: the source owner's tables, then the stored target's databases, owners
    // and tables, so the loaded mapping can be changed as if its boxes had been chosen by hand.
    // Enter in the name box comes as both its activation and the end of its editing: the second
    // finds the first's reads under way, and they fill the same lists.
    if (Defs->list.Running()) return;
    enum { kSourceLists, kTargetLists };
    std::vector<CatalogueRead> reads;
    std::vector<QWidget*> into;
    const std::string sourceOwner = S(CBDSOwner->currentText());
    if (!sourceOwner.empty()) {
        ListBox2->clear();
        reads.push_back({0,
                         SchemaListSql(SchemaList::SourceTables, SessionType, SessionDatabase, sourceOwner,
                                       VersionNumber(SessionVersion)),
                         SessionType == "ORA" ? "" : SessionDatabase, kSourceLists});
        into.push_back(ListBox2);
    }
    const std::string name = S(CBDTSrvr->currentText());
    std::string conn;
    EtlServer server;
    Status found = name.empty() ? Status::Ok() : LookupTarget(ConnectionsOf(*this), name, server, conn);
    if (!found.ok()) AppDialogs().ShowMessage(found.message() + ".");
    if (!name.empty() && found.ok()) {
        Target = server;
        Defs->targetKindCode = server.DriverKind;
        const bool oracle = server.Type == "ORA";
        LDDatabase->setVisible(!oracle);
        CBDDatabase->setVisible(!oracle);
        TargetDatabase = oracle ? SessionDatabase : S(CBDDatabase->currentText());
        const std::string db = oracle ? "" : TargetDatabase;
        const std::string owner = S(CBDTOwner->currentText());
        CBDDatabase->clear();
        CBDTOwner->clear();
        ListBox4->clear();
        if (!oracle) {
            reads.push_back({1,
                             SchemaListSql(SchemaList::TargetDatabases, server.Type, "", "",
                                           VersionNumber(server.Version)),
                             "", kTargetLists});
            into.push_back(CBDDatabase);
        }
        if (oracle || !db.empty()) {
            reads.push_back({1,
                             SchemaListSql(SchemaList::TargetOwners, server.Type, db, "",
                                           VersionNumber(server.Version)),
                             db, kTargetLists});
            into.push_back(CBDTOwner);
        }
        if (!owner.empty()) {
            reads.push_back({1,
                             SchemaListSql(SchemaList::TargetTables, server.Type, "", owner,
                                           VersionNumber(server.Version)),
                             db, kTargetLists});
            into.push_back(ListBox4);
        }
        // The stored texts stay in the boxes while their lists are refilled.
        CBDDatabase->setCurrentText(Q(db));
        CBDTOwner->setCurrentText(Q(owner));
    }
    if (reads.empty()) return;
    ListsOnWorker(*this, Defs->list, reads,
                  [this, into](const std::vector<std::vector<std::string>>& lists) {
                      for (size_t i = 0; i < into.size() && i < lists.size(); ++i) {
                          if (auto* box = qobject_cast<QComboBox*>(into[i])) {
                              ReplaceComboItems(box, lists[i]);
                              continue;
                          }
                          auto* list = static_cast<QListWidget*>(into[i]);
                          AddItems(list, lists[i]);
                          AddFlatFiles(*this, list);
                      }
                  });
}

void TFETL::CBDSOwnerDropDown() {
    FormShow();
    ListOnWorker(*this, Defs->list, 0,
                 SchemaListSql(SchemaList::SourceOwners, SessionType, SessionDatabase, "",
                               VersionNumber(SessionVersion)),
                 SessionType == "ORA" ? "" : SessionDatabase, [this](const std::vector<std::string>& rows) {
                     ReplaceComboItems(CBDSOwner, rows);
                     // The popup again with the owners, without a drop-down's read: that one would
                     // open it once more when it returns, and so on for ever.
                     if (CBDSOwner->view()->isVisible()) CBDSOwner->QComboBox::showPopup();
                 });
}

void TFETL::CBDSOwnerChange() {
    const std::string owner = S(CBDSOwner->currentText());
    if (owner.empty()) {
        AppDialogs().ShowMessage("No Owner ?");
        return;
    }
    ListBox2->clear();
    ListOnWorker(*this, Defs->list, 0,
                 SchemaListSql(SchemaList::SourceTables, SessionType, SessionDatabase, owner,
                               VersionNumber(SessionVersion)),
                 SessionType == "ORA" ? "" : SessionDatabase, [this](const std::vector<std::string>& rows) {
                     AddItems(ListBox2, rows);
                     AddFlatFiles(*this, ListBox2);
                 });
}

void TFETL::CBDTSrvrDropDown() {
    std::vector<std::string> names;
    if (FParams) {
        for (int i = 1; i < FParams->MDataSrc.Count(); i += kDataSourceEntryLines) {
            const std::string key = FParams->MDataSrc[i];
            if (key.size() > 4) names.push_back(key.substr(0, key.size() - 4));
        }
    }
    ReplaceComboItems(CBDTSrvr, names);
}

void TFETL::CBDTSrvrChange() {
    ListBox5->clear();
    const std::string name = S(CBDTSrvr->currentText());
    if (name.empty()) return;
    std::string conn;
    EtlServer server;
    Status s = LookupTarget(ConnectionsOf(*this), name, server, conn);
    if (!s.ok()) {
        AppDialogs().ShowMessage(s.message() + ".");
        return;
    }
    Target = server;
    TargetDatabase = SessionDatabase;
    Defs->targetKindCode = server.DriverKind;
    const bool oracle = server.Type == "ORA";
    LDDatabase->setVisible(!oracle);
    CBDDatabase->setVisible(!oracle);
    CBDDatabase->clear();
    CBDTOwner->clear();
    if (oracle) {
        ListOnWorker(*this, Defs->list, 1, SchemaListSql(SchemaList::TargetOwners, "ORA", "", ""), "",
                     [this](const std::vector<std::string>& rows) { ReplaceComboItems(CBDTOwner, rows); });
    } else {
        ListOnWorker(
            *this, Defs->list, 1,
            SchemaListSql(SchemaList::TargetDatabases, server.Type, "", "", VersionNumber(server.Version)),
            "", [this](const std::vector<std::string>& rows) { ReplaceComboItems(CBDDatabase, rows); });
    }
}

void TFETL::CBDDatabaseChange() {
    TargetDatabase = S(CBDDatabase->currentText());
    if (TargetDatabase.empty()) return;
    ListOnWorker(*this, Defs->list, 1,
                 SchemaListSql(SchemaList::TargetOwners, Target.Type, TargetDatabase, "",
                               VersionNumber(Target.Version)),
                 TargetDatabase,
                 [this](const std::vector<std::string>& rows) { ReplaceComboItems(CBDTOwner, rows); });
}

void TFETL::CBDTOwnerChange() {
    ListBox4->clear();
    const bool oracle = Target.Type == "ORA";
    TargetDatabase = S(CBDDatabase->currentText());
    ListOnWorker(*this, Defs->list, 1,
                 SchemaListSql(SchemaList::TargetTables, Target.Type, "", S(CBDTOwner->currentText()),
                               VersionNumber(Target.Version)),
                 oracle ? "" : TargetDatabase, [this](const std::vector<std::string>& rows) {
                     AddItems(ListBox4, rows);
                     AddFlatFiles(*this, ListBox4);
                 });
}

void TFETL::SBSI1Click() { MoveSelected(ListBox2, ListBox3); }
void TFETL::SBSE1Click() { MoveSelected(ListBox3, ListBox2); }
void TFETL::SBSIAllClick() { MoveAll(ListBox2, ListBox3); }
void TFETL::SBSEAllClick() { MoveAll(ListBox3, ListBox2); }
void TFETL::SpeedButton5Click() { MoveSelected(ListBox4, ListBox5); }
void TFETL::SpeedButton6Click() { MoveAll(ListBox4, ListBox5); }
void TFETL::SpeedButton7Click() { MoveSelected(ListBox5, ListBox4); }
void TFETL::SpeedButton8Click() { MoveAll(ListBox5, ListBox4); }
void TFETL::ListBox2DblClick() {
    MoveSelected(ListBox2, ListBox3);
    SBAdd->setEnabled(true);
}
void TFETL::ListBox3DblClick() { MoveSelected(ListBox3, ListBox2); }
void TFETL::ListBox4DblClick() {
    MoveSelected(ListBox4, ListBox5);
    SBAdd->setEnabled(true);
}
void TFETL::ListBox5DblClick() { MoveSelected(ListBox5, ListBox4); }

// ---- ColMapping ----------------------------------------------------------------------------------

namespace {

// Loads a stored column mapping into the grid and the lists the Conditions tab uses.
LoadedColumnMapping LoadMapping(TFETL& w, const std::string& name, bool intoGrid) {
    std::vector<ColumnMapRecord> records;
    Status s = DefinitionStore<ColumnMapRecord>(FolderOf(w)).Records(name, ScopeOf(w), records);
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
    if (!records.empty()) w.DefinitionFound = 1;
    const LoadedColumnMapping m = LoadColumnMapping(records);
    if (records.empty()) return m;
    if (intoGrid) {
        FillGrid(w.SG1->Grid(), GridFromRecords(records));
        WidenColumnsToText(*w.SG1);
        w.CBCSchMap->setCurrentText(Q(m.schemaMapping));
    }
    w.SourceTypeList.clear();
    for (const SelectItem& item : m.items) w.SourceTypeList.push_back(item.sourceType);
    w.Memo3.Clear();
    for (const std::string& c : ColumnClassLines(m)) w.Memo3.Add(c);
    WriteTextLines(FolderOf(w) + "/map.txt", ColumnClassLines(m));
    return m;
}

}  // namespace

void TFETL::ColMappingShow() {
    FormShow();
    SBOK->setVisible(false);
}

void TFETL::CBColMapDropDown() {
    FormShow();
    ReplaceComboItems(CBColMap, StoredNames<ColumnMapRecord>(*this));
}

void TFETL::CBColMapExit() {
    const std::string name = S(CBColMap->currentText());
    if (name.empty()) return;
    DefinitionFound = 0;
    FillGrid(SG1->Grid(), {});
    LoadMapping(*this, name, true);
    SetDefinitionButtons(*this, DefinitionFound != 0);
}

void TFETL::CBCSchMapDropDown() {
    ReplaceComboItems(CBCSchMap, StoredNames<SchemaMapRecord>(*this));
    CBColMap->clear();
}

void TFETL::CBCSchMapChange() {
    const std::string name = Trim(S(CBCSchMap->currentText()));
    if (name.empty()) return;
    std::vector<SchemaMapRecord> all;
    std::vector<LookupRecord> lookups;
    Status s = DefinitionStore<SchemaMapRecord>(FolderOf(*this)).ReadAll(all);
    if (s.ok()) s = DefinitionStore<LookupRecord>(FolderOf(*this)).Records(name, ScopeOf(*this), lookups);
    if (!s.ok()) {
        AppDialogs().ShowMessage(s.message());
        return;
    }
    const SchemaMapEnds ends = ReadSchemaMapEnds(all, name, ScopeOf(*this));
    if (!ends.found) return;
    EtlConnections c = ConnectionsOf(*this);
    std::string targetConn;
    EtlServer server;
    if (Status t = LookupTarget(c, ends.targetServer, server, targetConn); !t.ok()) {
        AppDialogs().ShowMessage(t.message() + ".");
        return;
    }
    Target = server;
    TargetDatabase = ends.targetDatabase;
    Defs->targetType = server.Type;
    c.target = server;
    // The columns of every table are read on the worker, the flat files' from their definitions. A
    // source table of the session's database goes through the column reader: on ASE and SQL Server
    // the client builds the window's work table, which is then read over ODBC and dropped.
    struct ColumnRead {
        std::string owner, table, connection, kind, database;
        bool oracle = false;
        bool source = false;
        int version = 0;  // the server's, normalised: its database named as it reads it
    };
    std::vector<ColumnRead> tables;
    std::vector<MappedTable> sources, targets, lookupTables;
    auto add = [&](const std::pair<std::string, std::string>& t, int slot, const std::string& type,
                   const std::string& db, std::vector<MappedTable>& into, int version) {
        into.push_back({t.first, t.second, {}});
        if (t.first == "FF->") {
            std::vector<FlatFileRecord> ff;
            DefinitionStore<FlatFileRecord>(FolderOf(*this))
                .Records(t.second.substr(4), ScopeOf(*this), ff);
            for (const FlatFileRecord& r : ff) into.back().columns.emplace_back(r.colname, r.coltype);
            return;
        }
        tables.push_back({t.first, t.second, EtlSlotConnectionString(slot, c, db), type, db, type == "ORA",
                          slot == 0, version});
    };
    for (const auto& t : ends.sourceTables)
        add(t, 0, SessionType, SessionType == "ORA" ? "" : SessionDatabase, sources,
            VersionNumber(SessionVersion));
    for (const auto& t : ends.targetTables)
        add(t, 1, server.Type, server.Type == "ORA" ? "" : TargetDatabase, targets,
            VersionNumber(server.Version));
    for (const LookupRecord& l : lookups) {
        EtlServer ls;
        std::string lconn;
        if (!LookupTarget(c, l.srvrname, ls, lconn).ok()) continue;
        EtlConnections lc = c;
        lc.lookup = ls;
        lookupTables.push_back({l.owner, l.tabname, {}});
        tables.push_back({l.owner, l.tabname, EtlSlotConnectionString(2, lc, l.dbname), ls.Type, l.dbname,
                          ls.Type == "ORA", false, VersionNumber(ls.Version)});
    }
    EtlColumnRequest sourceRead;
    sourceRead.connections = Connections();
    sourceRead.sessionDatabase = SessionDatabase;
    sourceRead.workTable = ColumnWorkTable();
    sourceRead.client = SessionClient(3);
    sourceRead.batchFile = BatchFile();
    const int timeout = c.loginTimeout;
    auto work = [tables, timeout, sourceRead](WorkerStop& stop) {
        ListResult r;
        for (const ColumnRead& t : tables) {
            if (stop.Requested()) break;
            r.columns.emplace_back();
            auto fail = [&r](const std::string& text) {
                if (r.message.empty()) r.message = text;
            };
            if (t.source) {
                EtlColumnRequest q = sourceRead;
                q.owner = t.owner;
                q.table = t.table;
                const EtlColumnRead got = ReadEtlColumnTypes(q, &stop.odbc, &stop.flag);
                r.logLines.insert(r.logLines.end(), got.logLines.begin(), got.logLines.end());
                if (got.failed) fail(t.owner + "." + t.table + ": " + got.error);
                for (const std::vector<std::string>& row : got.rows) {
                    if (row.size() >= 2) r.columns.back().emplace_back(Trim(row[0]), Trim(row[1]));
                }
                continue;
            }
            EtlOdbcRequest q;
            q.connectionString = t.connection;
            q.oracle = t.oracle;
            q.loginTimeout = timeout;
            q.statements =
                ListTableColumnsSql(TransferMember::Etl, t.kind, t.owner, t.table, t.database, t.version);
            const EtlOdbcResult got = RunEtlOdbc(q, &stop.odbc);
            for (const OdbcRow& row : got.rows) {
                if (row.size() >= 2)
                    r.columns.back().emplace_back(Trim(EtlValue(row[0])), Trim(EtlValue(row[1])));
            }
            if (got.failed) {
                std::string text;
                for (const std::string& l : got.errorLines) text += l + "\n";
                fail(text);
            }
        }
        return r;
    };
    auto done = [this, sources, targets, lookupTables](RunOutcome<ListResult>&& out) mutable {
        if (out.closing || out.cancelled) return;
        for (const std::string& l : out.result.logLines) REMsg.Add(l);
        size_t next = 0;
        for (auto* side : {&sources, &targets, &lookupTables}) {
            for (MappedTable& t : *side) {
                if (t.owner == "FF->") continue;
                if (next < out.result.columns.size()) t.columns = out.result.columns[next];
                ++next;
            }
        }
        std::vector<MappingGridRow> grid;
        Status laid = LayOutMapping(sources, lookupTables, targets, grid);
        if (!laid.ok()) {
            AppDialogs().ShowMessage(laid.message());
            return;
        }
        FillGrid(SG1->Grid(), grid);
        WidenColumnsToText(*SG1);
        if (!out.result.message.empty()) AppDialogs().ShowMessage(out.result.message);
    };
    std::string refusal;
    if (!Defs->list.Start(*this, "The column read", work, done, &refusal))
        AppDialogs().ShowMessage(refusal);
}

void TFETL::SBLinkClick() {
    SBAdd->setEnabled(true);
    std::vector<MappingGridRow> rows = GridRows(SG1->Grid());
    LinkExpressions(rows);
    StringGrid& g = SG1->Grid();
    for (size_t i = 0; i < rows.size(); ++i) g.SetCells(5, static_cast<int>(i) + 1, rows[i].expression);
}

void TFETL::SG1SelectCell(int, int, bool& canSelect) { canSelect = true; }

void TFETL::CBDateDropDown() {}

void TFETL::CBDateExit(int col, int row, const std::string& text) {
    // Only a date column takes a format.
    if (UpperCase(SG1->Grid().Cells(4, row)).find("DATE") == std::string::npos) return;
    SG1->Grid().SetCells(col, row, text);
}

// ---- Conditions ----------------------------------------------------------------------------------

void TFETL::ConditionsShow() {
    CBCCol1->clear();
    CBCCol2->clear();
    CBCOpr->setCurrentText("");
    CBCColMap->setCurrentText("");
    MCondition->clear();
    Defs->conditionColumns.clear();
    Defs->sourceColumns.clear();
}

void TFETL::CBCColMapDropDown() {
    FormShow();
    const std::vector<std::string> names = StoredNames<ColumnMapRecord>(*this);
    ReplaceComboItems(CBCColMap, names);
    ReplaceComboItems(CBColMap, names);
}

void TFETL::CBCColMapChange() {
    MCondition->clear();
    const std::string name = S(CBCColMap->currentText());
    DefinitionFound = 0;
    if (!name.empty()) {
        const LoadedColumnMapping m = LoadMapping(*this, name, false);
        Defs->conditionColumns.insert(Defs->conditionColumns.end(), m.conditionColumns.begin(),
                                      m.conditionColumns.end());
        for (const std::string& c : m.sourceColumns) {
            Defs->sourceColumns.push_back(c);
            CBCCol1->addItem(Q(c));
            CBCCol2->addItem(Q(c));
        }
        // One source table: the right operand is a typed value.
        if (m.sourceTables.size() == 1) CBCCol2->clear();
        DefinitionFound = 0;
        std::vector<ConditionRecord> records;
        DefinitionStore<ConditionRecord>(FolderOf(*this)).Records(name, ScopeOf(*this), records);
        QStringList lines;
        for (const ConditionRecord& r : records) lines << Q(r.condition);
        if (!records.empty()) {
            DefinitionFound = 1;
            MCondition->setPlainText(lines.join('\n'));
        }
    }
    SetDefinitionButtons(*this, DefinitionFound != 0);
}

void TFETL::CBCOprDropDown() { ReplaceComboItems(CBCOpr, ConditionOperators()); }

void TFETL::SpeedButton9Click() {
    std::vector<std::string> pickable;
    for (int i = 0; i < CBCCol2->count(); ++i) pickable.push_back(S(CBCCol2->itemText(i)));
    const std::string line =
        BuildConditionLine(S(CBCCol1->currentText()), S(CBCOpr->currentText()), S(CBCCol2->currentText()),
                           Defs->conditionColumns, pickable);
    if (!line.empty()) MCondition->appendPlainText(Q(line));
}

// ---- Transformation ------------------------------------------------------------------------------

namespace {

void DefaultParameters(StringGrid& g) {
    const RunParameters d;
    const std::string rows[4][2] = {{"Row Count", d.rowCount},
                                    {"Truncate Target Table", d.truncate},
                                    {"Delete Target Table", d.del},
                                    {"Disbale/Enable Constraints/Triggers", d.constraints}};
    g.SetRowCount(5);
    for (int r = 0; r < 4; ++r) {
        g.SetCells(0, r + 1, rows[r][0]);
        g.SetCells(1, r + 1, rows[r][1]);
    }
}

void LoadTree(TFETL& w) {
    w.TV1->clear();
    for (const std::string& name : StoredNames<ColumnMapRecord>(w)) {
        auto* node = new QTreeWidgetItem(w.TV1, QStringList{Q(name)});
        new QTreeWidgetItem(node, QStringList{"Done"});
    }
}

}  // namespace

void TFETL::TransformationShow() {
    SBOK->setVisible(false);
    FormShow();
    LoadTree(*this);
    DefaultParameters(SGFilter->Grid());
    WidenColumnsToText(*SGFilter);
}

void TFETL::CBTNameDropDown() {
    FormShow();
    ReplaceComboItems(CBTName, StoredNames<TransformRecord>(*this));
}

void TFETL::CBTNameExit() {
    DefinitionFound = 0;
    SGFilter->Grid().SetCells(0, 1, "Row Count");
    SGFilter->Grid().SetCells(1, 1, "1000");
    LBTfm->clear();
    const std::string name = S(CBTName->currentText());
    if (!name.empty()) {
        std::vector<TransformRecord> records;
        DefinitionStore<TransformRecord>(FolderOf(*this)).Records(name, ScopeOf(*this), records);
        std::vector<std::string> mappings;
        RunParameters p;
        ReadTransform(records, mappings, p);
        if (!records.empty()) {
            DefinitionFound = 1;
            const std::string values[] = {p.rowCount, p.truncate, p.del, p.constraints};
            for (int r = 0; r < 4; ++r) SGFilter->Grid().SetCells(1, r + 1, values[r]);
        }
        AddItems(LBTfm, mappings);
        SBRun->setEnabled(DefinitionFound == 1);
    }
    SetDefinitionButtons(*this, DefinitionFound != 0);
    LoadTree(*this);
}

void TFETL::TV1Expanding(QTreeWidgetItem* node) {
    if (!node) return;
    std::vector<ColumnMapRecord> records;
    if (!node->parent()) {
        Defs->expandedLevel = 0;
        Defs->expandedNodeText = S(node->text(0));
        DefinitionStore<ColumnMapRecord>(FolderOf(*this))
            .Records(Defs->expandedNodeText, ScopeOf(*this), records);
        qDeleteAll(node->takeChildren());
        for (const std::string& t : MappingTreeTables(records)) {
            auto* table = new QTreeWidgetItem(node, QStringList{Q(t)});
            new QTreeWidgetItem(table, QStringList{"Done"});
        }
        return;
    }
    if (node->parent()->parent()) return;
    Defs->expandedLevel = 1;
    Defs->expandedNodeText = S(node->text(0));
    Defs->expandedParentText = S(node->parent()->text(0));
    DefinitionStore<ColumnMapRecord>(FolderOf(*this))
        .Records(Defs->expandedParentText, ScopeOf(*this), records);
    qDeleteAll(node->takeChildren());
    for (const auto& [column, type] : MappingTreeColumns(records, Defs->expandedNodeText)) {
        auto* c = new QTreeWidgetItem(node, QStringList{Q(column)});
        new QTreeWidgetItem(c, QStringList{Q(type)});
    }
}

void TFETL::TV1DblClick() {}

void TFETL::LBTfmDragDrop() {
    if (Defs->expandedLevel != 0 || Defs->expandedNodeText.empty()) return;
    if (!HasItem(LBTfm, Defs->expandedNodeText)) LBTfm->addItem(Q(Defs->expandedNodeText));
}

void TFETL::Delete1Click() { delete LBTfm->takeItem(LBTfm->currentRow()); }

// ---- TransRun ------------------------------------------------------------------------------------

void TFETL::TransRunShow() {
    REResult->clear();
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
}

void TFETL::CBTFNameDropDown() {
    FormShow();
    ReplaceComboItems(CBTFName, StoredNames<TransformRecord>(*this));
}

void TFETL::CBTFNameChange() {
    const std::string name = S(CBTFName->currentText());
    if (name.empty()) return;
    SBRun->setEnabled(true);
    DefinitionFound = 0;
    RESql->clear();
    REResult->clear();
    LBTF->clear();
    std::vector<TransformRecord> records;
    Status s = DefinitionStore<TransformRecord>(FolderOf(*this)).Records(name, ScopeOf(*this), records);
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
    ReadTransform(records, Defs->runMappings, Defs->runParameters);
    for (const std::string& m : Defs->runMappings) {
        if (!HasItem(LBTF, m)) LBTF->addItem(Q(m));
    }
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
}

void TFETL::LBTFClick() {
    QListWidgetItem* item = LBTF->currentItem();
    if (!item) {
        AppDialogs().ShowMessage("You Must Select ColMapping ");
        return;
    }
    EtlRunEnvironment env;
    env.folder = FolderOf(*this);
    env.scope = ScopeOf(*this);
    const std::string name = S(item->text());
    std::vector<ColumnMapRecord> rows;
    std::vector<ConditionRecord> conditions;
    DefinitionStore<ColumnMapRecord>(env.folder).Records(name, env.scope, rows);
    DefinitionStore<ConditionRecord>(env.folder).Records(name, env.scope, conditions);
    std::vector<std::string> lines;
    for (const ConditionRecord& c : conditions) lines.push_back(c.condition);
    RESql->clear();
    for (const std::string& l :
         BuildSourceSelect(LoadColumnMapping(rows), SplitStoredConditions(lines).where, SessionType,
                           VersionNumber(SessionVersion)))
        RESql->appendPlainText(Q(l));
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
}

void TFETL::SBRunClick() {
    if (Defs->run.Running() || RunActive()) {
        AppDialogs().ShowMessage(
            "The transformation run is still running; wait for it to end or cancel it.");
        return;
    }
    long long batch = 0;
    if (Status s = BatchSizeOf(Defs->runParameters, batch); !s.ok()) {
        AppDialogs().ShowMessage(s.message());
        return;
    }
    if (Defs->runMappings.empty()) {
        REResult->setPlainText("---> Transformation Result <---");
        return;
    }
    const RunParameters p = Defs->runParameters;
    if (p.truncate == "Y" || p.del == "Y") {
        // Emptying tables loses rows: name where before anything is sent.
        std::string targets;
        for (const std::string& m : Defs->runMappings) {
            EtlMappingPlan plan;
            EtlRunEnvironment probe;
            probe.folder = FolderOf(*this);
            probe.scope = ScopeOf(*this);
            probe.lookupTarget = [](const std::string&, EtlTargetConnection&) { return Status::Ok(); };
            if (PlanMapping(probe, m, plan).ok())
                targets += "\n" + plan.targetServer + " " + plan.targetDatabase + " " + plan.targetOwner +
                           "." + plan.targetTable;
        }
        const DialogButton answer =
            AppDialogs().MessageBox(std::string(p.truncate == "Y" ? "Truncate" : "Delete") +
                                        " the target tables before the run?" + targets,
                                    "Confirm", dlg::kYesNo, MsgDlgType::Confirmation);
        if (answer != DialogButton::Yes) return;
    }
    EtlRunEnvironment env;
    env.folder = FolderOf(*this);
    env.scope = ScopeOf(*this);
    const EtlConnections c = ConnectionsOf(*this);
    env.sessionConnection = c.sessionConnStr;
    env.sessionVersion = c.sessionVersion;
    env.sessionKind = SourceKindCode;
    env.loginTimeoutSeconds = c.loginTimeout;
    // The session's date order, never the process-wide format other windows may set.
    const std::string stamp =
        (ShortDateFormat.empty() ? std::string("MM/DD/YYYY") : ShortDateFormat) + " hh:nn:ss";
    env.now = [stamp] { return FormatDateTime(stamp, Now()); };
    env.lookupTarget = [c](const std::string& name, EtlTargetConnection& out) {
        EtlServer server;
        std::string conn;
        Status s = LookupTarget(c, name, server, conn);
        if (s.ok()) out = {server.DriverKind, conn, VersionNumber(server.Version)};
        return s;
    };
    auto feed = std::make_shared<RunFeed>();
    Defs->feed = feed;
    const std::vector<std::string> mappings = Defs->runMappings;
    auto work = [env, mappings, p, feed](WorkerStop& stop) {
        EtlRunCallbacks callbacks;
        callbacks.line = [feed](EtlPane pane, const std::string& text) {
            std::lock_guard<std::mutex> lock(feed->mutex);
            feed->lines.emplace_back(pane, text);
        };
        callbacks.progress = [feed](long long processed, long long sourceRows) {
            std::lock_guard<std::mutex> lock(feed->mutex);
            feed->processed = processed;
            if (sourceRows >= 0) feed->sourceRows = sourceRows;
        };
        return RunTransformation(env, mappings, p, &stop.odbc, callbacks);
    };
    auto done = [this](RunOutcome<EtlRunReport>&& out) {
        Timer80Timer();
        Timer80->stop();
        SBEdit->setEnabled(false);
        SBDelete->setEnabled(false);
        if (out.closing) return;
        // The finished panes: "Source Rows :" stands where the count belongs, not where it arrived.
        const auto show = [](QPlainTextEdit* pane, const std::vector<std::string>& lines) {
            QStringList text;
            for (const std::string& l : lines) text << Q(l);
            pane->setPlainText(text.join('\n'));
        };
        if (!out.result.result.empty()) show(REResult, out.result.result);
        if (!out.result.sql.empty()) show(RESql, out.result.sql);
        REMsg.Clear();
        for (const std::string& l : out.result.msg) REMsg.Add(l);
        if (out.cancelled || out.result.cancelled) {
            SBRun->setEnabled(true);
            // A cancel still leaves the table as it is: what stays disabled is said.
            if (!out.result.leftDisabled.empty()) AppDialogs().ShowMessage(out.result.status.message());
            return;
        }
        if (!out.failure.empty())
            AppDialogs().ShowMessage(out.failure);
        else if (!out.result.status.ok())
            AppDialogs().ShowMessage(out.result.status.message());
    };
    RESql->clear();
    REResult->clear();
    Defs->runStart = QDateTime::currentSecsSinceEpoch();
    std::string refusal;
    if (!Defs->run.Start(*this, "The transformation run", work, done, &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    SBRun->setEnabled(false);
    Timer80->start();
}

void TFETL::Timer80Timer() {
    std::shared_ptr<RunFeed> feed = Defs->feed;
    if (!feed) return;
    std::vector<std::pair<EtlPane, std::string>> lines;
    long long processed = 0, sourceRows = -1;
    {
        std::lock_guard<std::mutex> lock(feed->mutex);
        lines.swap(feed->lines);
        processed = feed->processed;
        sourceRows = feed->sourceRows;
    }
    for (const auto& [pane, text] : lines) {
        if (pane == EtlPane::Result) REResult->appendPlainText(Q(text));
        if (pane == EtlPane::Sql) RESql->appendPlainText(Q(text));
        if (pane == EtlPane::Msg) REMsg.Add(text);
    }
    Label18->setText(Q(sourceRows >= 0 ? std::to_string(processed) + "/" + std::to_string(sourceRows)
                                       : std::to_string(processed)));
    Label24->setText(
        Q("Time Elapsed: " + DurationText(QDateTime::currentSecsSinceEpoch() - Defs->runStart)));
}
