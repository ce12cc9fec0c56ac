#include "crossserver/findcolumnwindow.h"

#include <QFont>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/gridsort/gridhandlers.h"
#include "common/modulewindow/messagerelay.h"
#include "common/session/servertype.h"
#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"
#include "crossserver/findcolumn.h"
#include "platform/ui/busycursor.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

TFFindColumn::TFFindColumn(const std::string& key, QWidget* parent)
    : ModuleWindow(kFindColumnKind, key, parent) {
    setObjectName("FFindColumn");
    resize(591, 258);
    auto* layout = new QVBoxLayout(this);
    auto* panel = new QWidget(this);
    panel->setObjectName("Panel2");
    auto* bar = new QHBoxLayout(panel);
    bar->setContentsMargins(4, 2, 4, 2);
    auto* label = new QLabel("Name", panel);
    label->setObjectName("Label2");
    Edit1 = new QLineEdit(panel);
    Edit1->setObjectName("Edit1");
    Edit1->setMinimumWidth(170);
    SBCancel = new QPushButton("Cancel", panel);
    SBCancel->setObjectName("SBCancel");
    SBHelp = new QPushButton("Help", panel);
    SBHelp->setObjectName("SBHelp");
    bar->addWidget(label);
    bar->addWidget(Edit1);
    bar->addStretch();
    bar->addWidget(SBCancel);
    bar->addWidget(SBHelp);
    layout->addWidget(panel);
    SG1 = new StringGridView(this);
    SG1->setObjectName("SG1");
    SG1->setFont(QFont("Courier New", 9));
    SG1->Grid().SetColCount(2);
    SG1->Grid().SetRowCount(2);
    layout->addWidget(SG1, 1);
    connect(Edit1, &QLineEdit::textChanged, this, [](const QString& text) {
        if (text.isEmpty()) AppDialogs().ShowMessage("Enetr Column Name");
    });
    connect(Edit1, &QLineEdit::returnPressed, this, Guarded([this] { Search(); }));
    connect(SBCancel, &QPushButton::clicked, this, Guarded([this] { SBCancelClick(); }));
    connect(SBHelp, &QPushButton::clicked, this, Guarded([this] { SBHelpClick(); }));
}

void TFFindColumn::Search() {
    const std::string entry = Edit1->text().toStdString();
    // An empty list is only the server's syntax error.
    if (FindColumnNames(entry).empty() && entry.find('%') == std::string::npos) {
        AppDialogs().ShowMessage("Enetr Column Name");
        return;
    }
    ReloadSession();
    const SessionCopy& s = Session();
    const std::vector<std::string> lines = FindColumnSql(s.TypeCode, VersionNumber(s.Version), entry);
    const std::string connection = FindColumnConnection(s.TypeCode, s.ConnStr, s.Database);
    const int timeout = FData ? FData->LoginTimeout : 30;
    auto work = [lines, connection, timeout](WorkerStop& stop) {
        OdbcScriptRunner runner;
        Found found;
        found.run = runner.Run(lines, OdbcScriptRunner::Choice::Own, connection, timeout, &stop.odbc);
        const auto rows = FindColumnGrid(found.run);
        size_t cols = 2;
        for (const auto& row : rows) cols = std::max(cols, row.size());
        found.grid = std::make_shared<StringGrid>(static_cast<int>(cols), static_cast<int>(rows.size()));
        std::vector<std::string_view> cells;
        std::vector<CellMark> marks;
        for (size_t i = 0; i < rows.size(); ++i) {
            cells.clear();
            marks.clear();
            for (const ScriptCell& cell : rows[i]) {
                cells.push_back(cell.null ? std::string_view("NULL") : std::string_view(cell.text));
                marks.push_back(cell.null ? CellMark::Null : CellMark::None);
            }
            found.grid->SetRowCells(static_cast<int>(i), cells.data(), static_cast<int>(cells.size()),
                                    marks.data());
        }
        found.rows = static_cast<int>(rows.size());
        return found;
    };
    std::string refusal;
    if (!run_.Start(
            *this, "The search", work, [this](RunOutcome<Found>&& o) { Show(std::move(o)); },
            &refusal)) {
        AppDialogs().ShowMessage(refusal);
        return;
    }
    StringGrid& grid = SG1->Grid();
    grid.SetColCount(2);
    grid.SetRowCount(2);
    for (int r = 0; r < 2; ++r)
        for (int c = 0; c < 2; ++c) grid.SetCells(c, r, "");
}

void TFFindColumn::Show(RunOutcome<Found>&& outcome) {
    if (outcome.closing) return;
    const ScriptRunResult& r = outcome.result.run;
    StringGrid& grid = SG1->Grid();
    if (outcome.result.grid) {
        grid.SwapCells(*outcome.result.grid);
        FinishGridLayout(grid, outcome.result.rows);
    }
    if (!outcome.failure.empty()) AppDialogs().ShowMessage(outcome.failure);
    if (!outcome.cancelled) {
        for (const std::string& m : r.messages) AppDialogs().ShowMessage(MaskSecrets(m));
    }
}

void TFFindColumn::SBCancelClick() { CloseFrame(); }

void TFFindColumn::SBHelpClick() {
    if (!FData) return;
    StringList scratch;
    RequestHelpTopic(*FData, scratch, FData->InstallDirSlot, "DBMS", "FindColumn");
}

ModuleWindow* CreateFindColumn(const std::string& key) { return new TFFindColumn(key); }
