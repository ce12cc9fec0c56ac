// The Database page of TFODBAdmin: the core data and temp files, the database's name and log mode,
// the files of one kind, and redo log groups and members added below a marker row or dropped.
#include <QFormLayout>
#include <QGroupBox>
#include <QVBoxLayout>
#include <algorithm>

#include "admin/oracle/odbadmin.h"
#include "admin/oracle/odbadmin_widgets.h"
#include "admin/oracle/oralogs.h"
#include "platform/text/strings.h"
#include "platform/ui/guard.h"

using namespace odb;

namespace {

std::vector<OraLogRow> LogRows(const StringGrid& g) {
    std::vector<OraLogRow> rows;
    for (int r = 1; r < g.RowCount(); ++r) rows.push_back({g.Cells(1, r), g.Cells(2, r), g.Cells(3, r)});
    return rows;
}

}  // namespace

QWidget* TFODBAdmin::BuildDatabasePage() {
    auto* page = new QWidget;
    auto* left = Named(new QWidget(page), "Panel6");
    left->setFixedWidth(545);
    auto* v = new QVBoxLayout(left);
    auto* params = Named(new QGroupBox("Database Parameters", left), "GroupBox6");
    auto* pv = new QVBoxLayout(params);
    auto* row = new QHBoxLayout;
    CBDDatabase = Combo(params, "CBDDatabase");
    CBDDatabase->setFixedWidth(250);
    row->addWidget(Caption(params, "Label2", "Name"));
    row->addWidget(CBDDatabase);
    CBoxLogMode = Named(new QCheckBox("ArchiveLogMode", params), "CBoxLogMode");
    row->addWidget(CBoxLogMode);
    row->addStretch(1);
    pv->addLayout(row);
    SG2 = Named(new StringGridView(params), "SG2");
    StringGrid& g = SG2->Grid();
    g.SetColCount(4);
    g.SetRowCount(20);
    g.SetFixedCols(1);
    g.SetFixedRows(1);
    g.SetDefaultRowHeight(21);
    const int widths[] = {64, 212, 64, 64};
    for (int c = 0; c < 4; ++c) g.SetColWidths(c, widths[c]);
    SG2->SetEditing(true);
    pv->addWidget(SG2, 1);
    v->addWidget(params, 1);
    auto* bottom = new QWidget(left);
    bottom->setFixedHeight(116);
    auto* bh = new QHBoxLayout(bottom);
    RBSystem = Radio(bottom, "RBSystem", "SYSTEM");
    RBUndoTbs = Radio(bottom, "RBUndoTbs", "UNDO");
    RBDTemp = Radio(bottom, "RBDTemp", "TEMP");
    RBLog = Radio(bottom, "RBLog", "LOGFILES");
    RBLog->setChecked(true);
    bh->addWidget(
        Group(bottom, "GroupBox7", "Tablespace and LogFiles", {RBSystem, RBUndoTbs, RBDTemp, RBLog}));
    RBDBAdd = Radio(bottom, "RBDBAdd", "Add");
    RBDBDrop = Radio(bottom, "RBDBDrop", "Drop", false);
    RBDBAlter = Radio(bottom, "RBDBAlter", "Alter", false);
    RBDBAdd->setChecked(true);
    bh->addWidget(Group(bottom, "GroupBox2", "Select", {RBDBAdd, RBDBDrop, RBDBAlter}));
    v->addWidget(bottom);
    SG3 = ListGrid(page, "SG3");
    MakeSortable(SG3);
    connect(RBSystem, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBSystemClick));
    connect(RBUndoTbs, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBUndoTbsClick));
    connect(RBDTemp, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBDTempClick));
    connect(RBLog, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBLogClick));
    connect(RBDBAdd, &QRadioButton::clicked, this, Guarded(this, &TFODBAdmin::RBDBAddClick));
    connect(CBDDatabase, &QComboBox::textActivated, this, Guarded(this, &TFODBAdmin::CBDDatabaseChange));
    SG2->OnSelectCell = [this](int col, int row, bool&) {
        RunGuarded([this, col, row] { SG2SelectCell(col, row); });
    };
    connect(SG2, &StringGridView::Click, this, [this] { ClickedRow = SG2->Row(); });
    return Split(page, left, SG3);
}

void TFODBAdmin::DatabaseShow() {
    SBGet->setEnabled(false);
    LoadSessionParams();
    AdminListRequest list;
    list.grid = SG3;
    list.lines = OraCoreFilesSql(VersionNumber);
    LoadAdminList(list);
    if (RunErrorFlag != 0) return;
    CBDDatabase->clear();
    StatementList = OraDatabaseNameSql();
    if (!RunRead(0)) return;
    std::string mode;
    for (const std::string& line : ResultList) {
        const std::vector<std::string> f = SplitAdminFields(line);
        if (f.empty()) continue;
        CBDDatabase->addItem(Q(f[0]));
        CBDDatabase->setEditText(Q(f[0]));
        mode = f.size() > 1 ? f[1] : "";
    }
    CBoxLogMode->setChecked(mode == "ARCHIVELOG");
    CBoxLogMode->setEnabled(false);
    CBDDatabase->setEnabled(false);
    RBLogClick();
}

// The file list of a kind in SG2, filled as the list grids are, without a count.
static void LoadKind(TFODBAdmin& w, OraFileKind kind) {
    w.StatementList = OraFileKindSql(kind);
    w.RunRead(1);
    w.FillListGrid(w.SG2);
}

void TFODBAdmin::RBSystemClick() {
    RBDBAdd->setEnabled(false);
    RBDBDrop->setEnabled(false);
    LoadKind(*this, OraFileKind::System);
}

void TFODBAdmin::RBUndoTbsClick() {
    if (VersionNumber < 90) return;
    RBDBAdd->setEnabled(false);
    RBDBDrop->setEnabled(false);
    LoadKind(*this, OraFileKind::Undo);
}

void TFODBAdmin::RBDTempClick() {
    RBDBAdd->setEnabled(false);
    RBDBDrop->setEnabled(false);
    LoadKind(*this, OraFileKind::Temp);
}

void TFODBAdmin::RBLogClick() {
    RBDBAdd->setEnabled(true);
    RBDBDrop->setEnabled(true);
    Uncheck(RBDBAdd);
    LoadKind(*this, OraFileKind::Log);
    ListedMembers = RunErrorFlag != 0 ? 0 : std::max(0, static_cast<int>(ResultList.size()) - 1);
}

void TFODBAdmin::RBDBAddClick() {
    StringGrid& g = SG2->Grid();
    const int marker = ListedMembers + 1;
    if (g.ColCount() < 4) g.SetColCount(5);
    g.SetRowCount(marker + 5);
    g.SetCells(1, marker, "Add Below");
}

void TFODBAdmin::SG2SelectCell(int col, int row) {
    if (col != 2) return;
    StringGrid& g = SG2->Grid();
    // Only a new file's row starts from the first member: a listed member keeps its own name.
    const int marker = OraLogMarkerRow(LogRows(g));
    if (marker == 0 || row <= marker || row >= g.RowCount()) return;
    g.SetCells(2, row, g.Cells(2, 1));
    g.SetCells(3, row, g.Cells(3, 1));
}

void TFODBAdmin::CBDDatabaseChange() {
    StringGrid& g = SG2->Grid();
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 0; c < 3 && c < g.ColCount(); ++c) g.SetCells(c, r, " ");
    // The window's own login decides, not the one the main window connected last.
    if (WindowHasDba()) RBLogClick();
}

AdminAction TFODBAdmin::DatabaseSection() {
    AdminAction action;
    const std::string database = S(CBDDatabase->currentText());
    const StringGrid& g = SG2->Grid();
    std::string problem;
    // The buttons' own state: the tabs as a whole are disabled while the action runs.
    if (RBDBAdd->isChecked() && RBDBAdd->isEnabledTo(PageControl1) && RBLog->isChecked()) {
        action.statements = OraLogAdd(database, LogRows(g), problem);
        if (!action.statements.empty()) action.caption = "Add LOGFILE ";
    } else if (RBDBDrop->isChecked() && RBDBDrop->isEnabledTo(PageControl1) && RBLog->isChecked()) {
        if (ClickedRow < 1 || ClickedRow >= g.RowCount())
            return AdminAction::Stop("Select the member to drop");
        action.caption = "Drop LOGFILE ";
        action.statements = OraLogDrop(database, g.Cells(2, ClickedRow));
    }
    if (!problem.empty()) return AdminAction::Stop(problem);
    return action;
}
