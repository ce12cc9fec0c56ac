// The Schema tab of the ETL window: source owners and tables, the target server, Map and OK; and the
// FlatFile tab's Map. Every server or client run goes to a worker under the window's run guard.
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QToolButton>
#include <filesystem>
#include <fstream>

#include "common/session/servertype.h"
#include "common/session/sessioncopy.h"
#include "common/session/sessionrecord.h"
#include "etl/etlindexes.h"
#include "etl/etlwindow.h"
#include "etl/schemamigration.h"
#include "etl/transform.h"
#include "platform/text/strings.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/itemlists.h"
#include "platform/ui/stringgridview.h"
#include "schema/ddlframe.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> Lines(const QPlainTextEdit* edit) {
    std::vector<std::string> out;
    const QStringList lines = edit->toPlainText().split('\n');
    for (const QString& l : lines) out.push_back(l.toStdString());
    if (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

void SetLines(QPlainTextEdit* edit, const std::vector<std::string>& lines) {
    QStringList list;
    for (const std::string& l : lines) list << QString::fromStdString(l);
    edit->setPlainText(list.join('\n'));
}

void AppendLines(QPlainTextEdit* edit, const std::vector<std::string>& lines) {
    for (const std::string& l : lines) edit->appendPlainText(QString::fromStdString(l));
}

void SetItems(QComboBox* box, const std::vector<std::string>& items) {
    const QString text = box->currentText();
    box->clear();
    AddItems(box, items);
    box->setCurrentText(text);
}

std::string Text(const QComboBox* box) { return box->currentText().toStdString(); }

}  // namespace

EtlConnections TFETL::Connections() const {
    EtlConnections c;
    c.sessionType = SessionType;
    c.sessionVersion = VersionNumber(SessionVersion);
    if (FData) {
        // At the address the session's client entry names now.
        c.sessionConnStr = LoadSessionParams(*FData, WindowKey()).ConnStr;
        c.aseDriver = FData->AseDriverSlot;
        c.mssDriver = FData->MssDriverSlot;
        c.oraDriver = FData->OraDriverSlot;
        c.loginTimeout = FData->LoginTimeout;
    }
    c.target = Target;
    c.lookup = Lookup;
    return c;
}

EtlClientRequest TFETL::SessionClient(int slot) const {
    EtlClientRequest r;
    r.slot = slot;
    r.server = SessionServerOf(Session());
    r.database = SessionDatabase;
    r.program = ClientToolPath;
    r.prefix = Slots[slot].File;
    r.workDir = InstallDir;
    return r;
}

std::string TFETL::BatchFile() const {
    return InstallDir.empty() ? "xx9" : (fs::path(InstallDir) / "xx9").string();
}

std::string TFETL::ColumnWorkTable() const { return WorkTableName("temp_index", WindowKey()); }

void TFETL::ShowRefusal(const std::string& refusal) {
    if (!refusal.empty()) AppDialogs().ShowMessage(refusal);
}

void TFETL::StartSlotRun(const std::string& what, int slot, std::vector<std::string> statements,
                         const std::string& database, std::function<void(const EtlOdbcResult&)> done) {
    EtlOdbcRequest request;
    const EtlConnections c = Connections();
    request.connectionString = EtlSlotConnectionString(slot, c, database);
    request.oracle = EtlSlotIsOracle(slot, c);
    request.loginTimeout = c.loginTimeout;
    request.statements = std::move(statements);
    request.batchFile = BatchFile();
    Slots[slot].Sql = request.statements;
    auto work = [request](WorkerStop& stop) { return RunEtlOdbc(request, &stop.odbc); };
    auto finished = [this, slot, done](RunOutcome<EtlOdbcResult>&& out) {
        if (out.closing || out.cancelled) return;
        Slots[slot].Rows.clear();
        for (const OdbcRow& row : out.result.rows) Slots[slot].Rows.push_back(JoinEtlRow(row));
        if (!out.failure.empty()) {
            AppDialogs().ShowMessage(out.failure);
            return;
        }
        if (out.result.failed) {
            std::string text;
            for (const std::string& line : out.result.errorLines) text += (text.empty() ? "" : "\n") + line;
            AppDialogs().ShowMessage(text.empty() ? "The run failed." : text);
            return;
        }
        done(out.result);
    };
    std::string refusal;
    if (!list_.Start(*this, what, work, finished, &refusal)) ShowRefusal(refusal);
}

// ---- source lists ---------------------------------------------------------------------------------

void TFETL::CBSOwnerDropDown() {
    SlotIndex = 0;
    FormShow();
    SG2->hide();
    ListBox1->show();
    CBSOwner->clear();
    const std::string db = SessionType == "ORA" ? "" : SessionDatabase;
    StartSlotRun("The owner list", 0,
                 SourceOwnersSql(SessionType, SessionDatabase, VersionNumber(SessionVersion)), db,
                 [this](const EtlOdbcResult& r) {
                     const std::vector<std::string> owners = FirstValues(r.rows);
                     SetItems(CBSOwner, owners);
                     if (owners.size() == 1) CBSOwner->setCurrentText(QString::fromStdString(owners[0]));
                 });
}

void TFETL::CBSOwnerChange() {
    const std::string owner = Text(CBSOwner);
    if (owner.empty()) {
        AppDialogs().ShowMessage("No Owner ?");
        return;
    }
    CBSTable->clear();
    ListBox1->clear();
    SG2->hide();
    ListBox1->show();
    SlotIndex = 0;
    const std::string db = SessionType == "ORA" ? "" : SessionDatabase;
    StartSlotRun("The table list", 0,
                 SourceTablesSql(SessionType, SessionDatabase, owner, CBoxIndex->isChecked(),
                                 VersionNumber(SessionVersion)),
                 db, [this](const EtlOdbcResult& r) {
                     const std::vector<std::string> tables = FirstValues(r.rows);
                     AddItems(CBSTable, tables);
                     AddItems(ListBox1, tables);
                     CBSTable->setCurrentText("");
                 });
}

void TFETL::ShowColumns(const std::vector<std::vector<std::string>>& rows) {
    StringGrid& g = SG2->Grid();
    size_t width = 0;
    for (const auto& r : rows) width = std::max(width, r.size());
    g.SetColCount(static_cast<int>(width) + 1);
    g.SetRowCount(std::max<int>(2, static_cast<int>(rows.size())));
    g.SetFixedRows(0);
    g.SetFixedCols(0);
    for (size_t i = 0; i < rows.size(); ++i) {
        g.SetCells(0, static_cast<int>(i), i == 0 ? "Sr#" : std::to_string(i));
        for (size_t c = 0; c < rows[i].size(); ++c)
            g.SetCells(static_cast<int>(c) + 1, static_cast<int>(i), rows[i][c]);
    }
    const QFontMetrics fm(SG2->font());
    for (int c = 0; c < g.ColCount(); ++c) {
        int w = 30;
        for (int r = 0; r < g.RowCount(); ++r)
            w = std::max(w, fm.horizontalAdvance(QString::fromStdString(g.Cells(c, r))) + 12);
        g.SetColWidths(c, w);
    }
}

void TFETL::CBSTableChange() {
    SBMap->setEnabled(true);
    const std::string owner = Text(CBSOwner), table = Text(CBSTable);
    if (owner.empty()) {
        AppDialogs().ShowMessage("No OwnerName ");
        return;
    }
    if (table.empty()) {
        SG2->hide();
        ListBox1->show();
        return;
    }
    ListBox1->hide();
    SG2->show();
    EtlColumnRequest r;
    r.connections = Connections();
    r.sessionDatabase = SessionDatabase;
    r.owner = owner;
    r.table = table;
    r.workTable = ColumnWorkTable();
    r.client = SessionClient(3);
    r.batchFile = BatchFile();
    auto work = [r](WorkerStop& stop) { return ReadEtlColumnTypes(r, &stop.odbc, &stop.flag); };
    auto done = [this](RunOutcome<EtlColumnRead>&& out) {
        if (out.closing || out.cancelled || out.result.cancelled) return;
        for (const std::string& l : out.result.logLines) REMsg.Add(l);
        if (!out.failure.empty() || out.result.failed) {
            AppDialogs().ShowMessage(!out.failure.empty() ? out.failure : out.result.error);
            return;
        }
        ShowColumns(out.result.rows);
    };
    std::string refusal;
    if (!columns_.Start(*this, "The column read", work, done, &refusal)) ShowRefusal(refusal);
}

void TFETL::ListBox1Click() { SBMap->setEnabled(true); }

// ---- target ---------------------------------------------------------------------------------------

void TFETL::CBTSrvrDropDown() {
    if (!FParams) return;
    SetItems(CBTSrvr, EtlDataSourceNames(FParams->MDataSrc));
}

void TFETL::CBTSrvrChange() {
    const std::string name = Text(CBTSrvr);
    if (name.empty() || !FParams) return;
    const EtlServerLookup found = LookupEtlServer(FParams->MDataSrc, name);
    // Nothing of an earlier target stays behind a choice that cannot be used.
    Target = {};
    TargetDatabase.clear();
    CBTTblSpc->clear();
    CBTOwner->clear();
    OwnerTablespaces.clear();
    if (!found.found) {
        AppDialogs().ShowMessage(found.message);
        return;
    }
    Target = found.server;
    TargetDatabase = SessionDatabase;
    SlotIndex = 1;
    const bool oracle = Target.Type == "ORA";
    EtlOdbcRequest request;
    const EtlConnections c = Connections();
    request.connectionString = EtlSlotConnectionString(1, c, "");
    request.oracle = oracle;
    request.loginTimeout = c.loginTimeout;
    request.batchFile = BatchFile();
    auto work = [request, oracle](WorkerStop& stop) {
        TargetLists lists;
        EtlOdbcRequest q = request;
        if (oracle) {
            q.statements = TargetUsersSql();
            lists.users = RunEtlOdbc(q, &stop.odbc);
            if (lists.users.cancelled) return lists;
            q.statements = TargetTablespacesSql();
        } else {
            q.statements = TargetDatabasesSql();
        }
        lists.spaces = RunEtlOdbc(q, &stop.odbc);
        return lists;
    };
    auto done = [this, oracle](RunOutcome<TargetLists>&& out) {
        if (out.closing || out.cancelled) return;
        std::vector<std::string> errors = out.result.users.errorLines;
        errors.insert(errors.end(), out.result.spaces.errorLines.begin(),
                      out.result.spaces.errorLines.end());
        if (!out.result.users.failed) {
            for (const auto& row : RowTexts(out.result.users.rows)) {
                if (row.empty()) continue;
                CBTOwner->addItem(QString::fromStdString(row[0]));
                OwnerTablespaces.emplace_back(row[0], row.size() > 1 ? row[1] : "");
            }
        }
        if (!out.result.spaces.failed) SetItems(CBTTblSpc, FirstValues(out.result.spaces.rows));
        Label5->setText(oracle ? "Tablespace" : "Database");
        Label5->show();
        CBTTblSpc->show();
        // An Oracle tablespace follows the owner.
        CBTTblSpc->setEnabled(!oracle);
        Label4->show();
        CBTOwner->show();
        if (!errors.empty()) {
            std::string text;
            for (const std::string& e : errors) text += (text.empty() ? "" : "\n") + e;
            AppDialogs().ShowMessage(text);
        }
    };
    std::string refusal;
    if (!target_.Start(*this, "The target lists", work, done, &refusal)) ShowRefusal(refusal);
}

void TFETL::CBTOwnerDropDown() {
    if (Target.DriverKind.empty()) return;
    SlotIndex = 1;
    CBTOwner->clear();
    StartSlotRun("The owner list", 1,
                 TargetOwnersSql(Target.Type, Text(CBTTblSpc), VersionNumber(Target.Version)), "",
                 [this](const EtlOdbcResult& r) {
                     const std::vector<std::string> owners = FirstValues(r.rows);
                     SetItems(CBTOwner, owners);
                     if (owners.size() == 1) CBTOwner->setCurrentText(QString::fromStdString(owners[0]));
                 });
}

void TFETL::CBTOwnerChange() {
    const std::string owner = Text(CBTOwner);
    if (owner.empty() || Target.Type != "ORA") return;
    for (const auto& [name, space] : OwnerTablespaces) {
        if (name != owner) continue;
        CBTTblSpc->setCurrentText(QString::fromStdString(space));
        CBTTblSpcChange();
        return;
    }
}

void TFETL::CBTTblSpcChange() {
    RichEdit2->clear();
    TargetDatabase = Text(CBTTblSpc);
    SetLines(RichEdit2, TargetAttributeLines(Target.Type));
    if (Target.Type != "ORA") {
        Label4->show();
        CBTOwner->show();
        CBTOwner->clear();
    }
    GBAttributes->setVisible(!TargetDatabase.empty());
}

// ---- Map ------------------------------------------------------------------------------------------

void TFETL::SBMapClick() {
    if (ActiveTab() == "FlatFile") {
        FlatFileMap();
        return;
    }
    RichEdit1->clear();
    Memo2.Clear();
    if (ActiveTab() != "Schema") {
        CBSTable->setCurrentText("");
        SBMap->setEnabled(false);
        return;
    }
    const std::string refusal = MapRefusal(Text(CBTOwner), Text(CBTTblSpc), Text(CBSTable));
    if (!refusal.empty()) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    std::vector<std::string> tables;
    for (int i = 0; i < ListBox1->count(); ++i)
        if (ListBox1->item(i)->isSelected()) tables.push_back(ListBox1->item(i)->text().toStdString());
    EtlColumnRequest read;
    read.connections = Connections();
    read.sessionDatabase = SessionDatabase;
    read.owner = Text(CBSOwner);
    read.workTable = ColumnWorkTable();
    read.client = SessionClient(3);
    read.batchFile = BatchFile();
    EtlTableScriptInput script;
    script.sessionType = SessionType;
    script.targetType = Target.Type;
    script.targetVersion = VersionNumber(Target.Version);
    script.owner = Text(CBTOwner);
    script.tablespace = Text(CBTTblSpc);
    script.attributes = Lines(RichEdit2);
    script.dropIfExists = CBoxTDrop->isChecked();
    const std::string affix = EPrefixSuffix->text().toStdString();
    const bool prefix = RBPrefix->isChecked();
    // Index statements follow each table of an ASE or SQL Server source; an Oracle source's constraints
    // follow every table (a foreign key needs the table it names). A box a source cannot serve is said.
    const bool indexes = CBoxIndex->isChecked() && SessionType != "ORA";
    const bool constraints = CBoxCons->isChecked() && SessionType == "ORA";
    const std::vector<std::string> unserved =
        EtlUnservedBoxes(SessionType, CBoxIndex->isChecked(), CBoxCons->isChecked());
    const DdlServer source{SessionType, SessionVersion, SessionDatabase};
    const std::string sourceConnection = EtlSlotConnectionString(0, read.connections, "");
    const int loginTimeout = read.connections.loginTimeout;
    const std::string workSuffix = WindowKey();
    SBOK->setEnabled(true);
    auto work = [read, script, tables, affix, prefix, indexes, constraints, unserved, source,
                 sourceConnection, loginTimeout, workSuffix](WorkerStop& stop) {
        MapOutcome out;
        out.errors = unserved;
        EtlDdlHost host(sourceConnection, source, loginTimeout, workSuffix, &stop.odbc);
        auto target = [&](const std::string& table) {
            return EtlIndexTarget{script.targetType, script.owner,      AffixedName(table, affix, prefix),
                                  script.tablespace, script.attributes, script.targetVersion};
        };
        auto add = [&](const EtlIndexScript& extra) {
            out.lines.insert(out.lines.end(), extra.lines.begin(), extra.lines.end());
            out.errors.insert(out.errors.end(), extra.errors.begin(), extra.errors.end());
        };
        for (const std::string& table : tables) {
            if (stop.Requested()) break;
            EtlColumnRequest r = read;
            r.table = table;
            const EtlColumnRead columns = ReadEtlColumnTypes(r, &stop.odbc, &stop.flag);
            if (columns.failed) out.errors.push_back(table + ": " + columns.error);
            EtlTableScriptInput s = script;
            s.table = AffixedName(table, affix, prefix);
            s.rows = columns.rows;
            const EtlTableScript lines = ScriptTargetTable(s);
            out.lines.insert(out.lines.end(), lines.lines.begin(), lines.lines.end());
            for (const std::string& m : lines.missing)
                if (std::find(out.missing.begin(), out.missing.end(), m) == out.missing.end())
                    out.missing.push_back(m);
            if (indexes && !columns.failed && !stop.Requested())
                add(ScriptTableIndexes(host, read.owner, table, target(table)));
        }
        if (constraints && !stop.Requested())
            add(ScriptConstraintsOfTables(
                host, read.owner, tables,
                [&](const std::string& table) { return EtlConstraintTarget{target(table), affix, prefix}; },
                [&] { return stop.Requested(); }));
        return out;
    };
    auto done = [this](RunOutcome<MapOutcome>&& out) {
        if (out.closing) return;
        SetLines(RichEdit1, out.result.lines);
        std::vector<std::string> problems = out.result.missing;
        problems.insert(problems.end(), out.result.errors.begin(), out.result.errors.end());
        if (!out.failure.empty()) problems.push_back(out.failure);
        if (!out.cancelled && !problems.empty()) {
            std::string text;
            for (const std::string& p : problems) text += (text.empty() ? "" : "\n") + p;
            AppDialogs().ShowMessage(text);
        }
        CBSTable->setCurrentText("");
        SBMap->setEnabled(false);
    };
    std::string refusalText;
    if (!map_.Start(*this, "Map", work, done, &refusalText)) ShowRefusal(refusalText);
}

void TFETL::FlatFileMap() {
    RichEdit1->clear();
    Memo2.Clear();
    const std::string file = Efname->text().toStdString();
    if (file.empty() || !fs::is_regular_file(file)) {
        AppDialogs().ShowMessage("File Does Not Exists " + file);
        return;
    }
    // The titles as the run reads them, which pairs columns by them; the rest of a large file is
    // never read.
    std::vector<std::string> fields;
    if (const Status read = ReadDelimitedTitles(file, Text(CBDlm), fields); !read.ok()) {
        AppDialogs().ShowMessage(read.message());
        return;
    }
    StringGrid& g = SGFF->Grid();
    g.SetCells(0, 0, "Sr#");
    g.SetCells(1, 0, "ColumnName");
    g.SetCells(2, 0, "DataType");
    for (size_t n = 1; n <= fields.size(); ++n) {
        if (g.RowCount() < static_cast<int>(n) + 1) g.SetRowCount(static_cast<int>(n) + 1);
        if (Trim(fields[n - 1]).empty()) continue;
        // As the run pairs a title with a column: without its surrounding blanks.
        g.SetRows(static_cast<int>(n), {std::to_string(n), Trim(fields[n - 1]), "STRING"});
    }
    CBSTable->setCurrentText("");
    SBMap->setEnabled(false);
}

// ---- OK -------------------------------------------------------------------------------------------

void TFETL::SBOKClick() {
    RichEdit1->ensureCursorVisible();
    SlotIndex = 1;
    if (ActiveTab() != "Schema") return;
    if (Target.DriverKind.empty()) {
        AppDialogs().ShowMessage("No target server is chosen.");
        return;
    }
    const bool oracle = Target.Type == "ORA";
    if (!oracle) TargetDatabase = Text(CBTTblSpc);
    const std::vector<std::string> script = Lines(RichEdit1);
    const std::vector<std::string> dropped = DroppedTables(script);
    if (!dropped.empty()) {
        std::string names;
        for (const std::string& d : dropped) names += "\n  " + d;
        const std::string where = Target.Server + (oracle ? "" : ", database " + TargetDatabase);
        if (AppDialogs().MessageBox("The script drops these tables on " + where + ":" + names + "\nRun it?",
                                    "Confirm", dlg::kYesNo, MsgDlgType::Confirmation) != DialogButton::Yes)
            return;
    }
    SBMap->setEnabled(false);
    SBOK->setEnabled(false);
    EtlOdbcRequest request;
    const EtlConnections c = Connections();
    request.connectionString = EtlSlotConnectionString(1, c, oracle ? "" : TargetDatabase);
    request.oracle = oracle;
    request.loginTimeout = c.loginTimeout;
    request.batchFile = BatchFile();
    const ScriptBatches batches = SplitTargetScript(script, oracle);
    auto work = [request, batches, oracle](WorkerStop& stop) {
        OkOutcome out;
        std::vector<std::string> lastErrors;
        for (const std::vector<std::string>& batch : batches.batches) {
            if (stop.Requested()) break;
            EtlOdbcRequest q = request;
            q.statements = batch;
            const EtlOdbcResult r = RunEtlOdbc(q, &stop.odbc);
            if (!r.failed) continue;
            if (oracle) {
                out.lines.push_back("--");
                out.lines.insert(out.lines.end(), r.errorLines.begin(), r.errorLines.end());
            }
            lastErrors.insert(lastErrors.end(), r.errorLines.begin(), r.errorLines.end());
            if (BatchFailureCounts(batch, r.errorLines, oracle)) out.failed = true;
        }
        if (stop.Requested()) out.failed = true;
        if (out.failed) {
            out.lines.push_back("-- Error:***");
            if (!oracle) out.lines.insert(out.lines.end(), lastErrors.begin(), lastErrors.end());
        } else {
            out.lines.push_back("-- table(s) created successfully");
        }
        return out;
    };
    auto done = [this](RunOutcome<OkOutcome>&& out) {
        if (out.closing) return;
        AppendLines(RichEdit1, out.result.lines);
        if (out.cancelled)
            AppendLines(RichEdit1, {"-- Cancelled: the statements after the one running were not sent"});
        if (!out.failure.empty()) AppDialogs().ShowMessage(out.failure);
    };
    std::string refusal;
    if (!ok_.Start(*this, "OK", work, done, &refusal)) ShowRefusal(refusal);
}
