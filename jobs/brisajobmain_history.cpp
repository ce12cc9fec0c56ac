// The History tab of TFBrisaJobMain: the runs, result lines and notifications the agent recorded,
// by day, job and job type, with the database growth report.
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "common/jobs/reposql.h"
#include "jobs/brisajobmain.h"
#include "jobs/brisajobparts.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace brisajob;

void TFBrisaJobMain::BuildHistoryTab() {
    auto* type = new QGroupBox("Type", TSHistory);
    auto* t = new QVBoxLayout(type);
    RBJobHist = Radio(type, "RBJobHist", "Job");
    RBDtlHist = Radio(type, "RBDtlHist", "Job Detailed");
    RBEMailHist = Radio(type, "RBEMailHist", "EMail");
    RBJobHist->setChecked(true);
    t->addWidget(RBJobHist);
    t->addWidget(RBDtlHist);
    t->addWidget(RBEMailHist);
    auto* select = new QGroupBox("Select", TSHistory);
    auto* s = new QGridLayout(select);
    EDate = Edit(select, "EDate");
    LHPType = new QLabel("ProcessType", select);
    CBHPType = Combo(select, "CBHPType");
    CBHJobID = Combo(select, "CBHJobID");
    s->addWidget(new QLabel("Date", select), 0, 0);
    s->addWidget(EDate, 0, 1);
    s->addWidget(LHPType, 0, 2);
    s->addWidget(CBHPType, 0, 3);
    s->addWidget(new QLabel("JobID", select), 0, 4);
    s->addWidget(CBHJobID, 0, 5);
    auto* top = new QHBoxLayout;
    top->addWidget(type);
    top->addWidget(select);
    top->addStretch();
    HistGrid = Grid(TSHistory, "HistGrid", QFont("Courier New", 8), true);
    auto* v = new QVBoxLayout(TSHistory);
    v->addLayout(top);
    v->addWidget(HistGrid, 1);
    for (QRadioButton* b : {RBJobHist, RBDtlHist, RBEMailHist})
        connect(b, &QRadioButton::toggled, this, Guarded([this](bool on) {
                    if (on) HistoryViewClick();
                }));
    CBHPType->OnDropDown = [this] { CBHPTypeDropDown(); };
    connect(CBHPType, &QComboBox::currentTextChanged, this, [this] { CBHJobID->setEditText(""); });
    CBHJobID->OnDropDown = [this] { CBHJobIDDropDown(); };
    OnPickOrLeave(CBHJobID, &TFBrisaJobMain::CBHJobIDChange);
}

void TFBrisaJobMain::TSHistoryShow() {
    SBList->setEnabled(false);
    // The date is month first here only: the workbench's short date format stays as it is.
    SetText(EDate, QDate::currentDate().toString("MM/dd/yyyy").toStdString());
    {
        const QSignalBlocker b1(CBHPType), b2(CBHJobID);
        SetText(CBHPType, "");
        SetText(CBHJobID, "");
    }
    RBJobHist->setChecked(true);
    HistoryViewClick();
}

namespace {

HistoryView ViewOf(const TFBrisaJobMain& w) {
    return w.RBDtlHist->isChecked()     ? HistoryView::Detailed
           : w.RBEMailHist->isChecked() ? HistoryView::Email
                                        : HistoryView::Job;
}

}  // namespace

void TFBrisaJobMain::HistoryViewClick() {
    const bool detailed = RBDtlHist->isChecked();
    CBHPType->setEnabled(detailed);
    LHPType->setEnabled(detailed);
    if (RBEMailHist->isChecked()) SetText(CBHPType, "");
}

void TFBrisaJobMain::CBHPTypeDropDown() {
    bool gone = false;
    std::optional<Lines> answer = RunRepo(HistoryTypesBatch(Kind()), true, gone);
    if (gone) return;
    SetSortedItems(CBHPType, Distinct(answer ? DataLines(*answer) : Lines{}));
}

void TFBrisaJobMain::CBHJobIDDropDown() {
    const std::string day = Trim(Text(EDate));
    if (!day.empty()) {
        if (Status s = CheckHistoryDate(day); !s.ok()) return AppDialogs().ShowMessage(s.message());
    }
    const std::string type = CBHPType->isEnabled() ? Text(CBHPType) : std::string();
    if (Status s = CheckRepoCondition(Kind(), "ProcessType", type); !s.ok())
        return AppDialogs().ShowMessage(s.message());
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo(HistoryJobListBatch(Kind(), ViewOf(*this), day, type), true, gone);
    if (gone) return;
    SetSortedItems(CBHJobID, DistinctFirstFields(answer ? DataLines(*answer) : Lines{}));
}

void TFBrisaJobMain::CBHJobIDChange() {
    const std::string id = Trim(Text(CBHJobID));
    if (id.empty()) return;
    const std::string day = Trim(Text(EDate));
    if (Status s = CheckWholeNumber("JobID", id); !s.ok()) return AppDialogs().ShowMessage(s.message());
    if (!day.empty()) {
        if (Status s = CheckHistoryDate(day); !s.ok()) return AppDialogs().ShowMessage(s.message());
    }
    SBDelete->setEnabled(true);
    bool gone = false;
    const HistoryView view = ViewOf(*this);
    std::optional<Lines> answer = RunRepo(HistoryRowsBatch(Kind(), view, id, day), true, gone);
    if (gone) return;
    const Lines lines = answer ? DataLines(*answer, {false}) : Lines{};
    const bool detailed = view == HistoryView::Detailed;
    const bool growth = detailed && Text(CBHPType) == "DATABASE_GROWTH";
    std::vector<Lines> rows;
    if (detailed) {
        rows = DetailGridRows(Kind(), lines, growth);
    } else {
        for (const std::string& line : lines) rows.push_back(Fields(line));
    }
    size_t widest = 0;
    for (const Lines& f : rows) widest = std::max(widest, f.size());
    StringGrid& grid = HistGrid->Grid();
    grid.BeginUpdate();
    grid.Clear();
    grid.SetRowCount(std::max<int>(2, static_cast<int>(rows.size())));
    grid.SetColCount(static_cast<int>(widest) + 1 + (growth && rows.size() > 1 ? 1 : 0));
    if (growth && rows.size() > 1) grid.SetCells(grid.ColCount() - 1, 0, "Growth%");
    GrowthBaseline baseline;
    for (size_t j = 0; j < rows.size(); ++j) {
        const Lines& f = rows[j];
        const int row = static_cast<int>(j);
        grid.SetCells(0, row, row == 0 ? "Sr#" : std::to_string(row));
        for (size_t i = 0; i < f.size() && static_cast<int>(i) + 1 < grid.ColCount(); ++i)
            grid.SetCells(static_cast<int>(i) + 1, row, f[i]);
        if (!growth) continue;
        if (j >= 1) {
            std::string error;
            const std::string cell = GrowthCell(baseline, f, error);
            if (!error.empty()) {
                AppDialogs().ShowMessage("Error: " + error);
            } else {
                grid.SetCells(grid.ColCount() - 1, row, cell);
            }
        }
    }
    const int points = HistGrid->font().pointSize();
    for (int c = 0; c < grid.ColCount(); ++c) {
        int longest = 1;
        for (int r = 0; r < grid.RowCount(); ++r) longest = std::max<int>(longest, grid.Cells(c, r).size());
        if (grid.ColWidths(c) < longest * points) grid.SetColWidths(c, longest * points);
    }
    grid.EndUpdate();
}

void TFBrisaJobMain::HistoryDeletion(const std::string& kind, Lines& batch, Status& checked) {
    const std::string id = Trim(Text(CBHJobID)), day = Trim(Text(EDate));
    checked = CheckWholeNumber("JobID", id);
    if (checked.ok() && !day.empty()) checked = CheckHistoryDate(day);
    batch = HistoryDeleteBatch(kind, ViewOf(*this), id, day);
}
