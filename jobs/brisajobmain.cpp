#include "jobs/brisajobmain.h"

// TFBrisaJobMain: the form, its tool bar and the protocol of the Add, Edit, Delete and List buttons,
// which build their statements from the showing tab (brisajobmain_<tab>.cpp).
#include <QCloseEvent>
#include <QComboBox>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QVBoxLayout>

#include "common/gridsort/gridsortrun.h"
#include "common/jobs/repofiles.h"
#include "common/jobs/reposql.h"
#include "common/kvo/kvorunner.h"
#include "common/modulewindow/messagerelay.h"
#include "jobs/brisajobparts.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace brisajob;

ModuleWindow* CreateBrisaJobMain(const std::string& key) { return new TFBrisaJobMain(key); }

TFBrisaJobMain::TFBrisaJobMain(const std::string& key, QWidget* parent)
    : ModuleWindow("BrisaJobClient", key, parent) {
    setWindowTitle("BrisaJob");
    resize(656, 446);
    const QFont courier9("Courier New", 9);

    Panel1 = new QWidget(this);
    auto* bar = new QHBoxLayout(Panel1);
    bar->setContentsMargins(4, 4, 4, 4);
    auto button = [this, bar](const char* name, const char* caption) {
        auto* b = new QPushButton(caption, Panel1);
        b->setObjectName(name);
        b->setFlat(true);
        bar->addWidget(b);
        return b;
    };
    SBAdd = button("SBAdd", "Add");
    SBEdit = button("SBEdit", "Edit");
    SBDelete = button("SBDelete", "Delete");
    SBList = button("SBList", "List");
    SBCancel = button("SBCancel", "Cancel");
    SBHelp = button("SBHelp", "Help");
    bar->addStretch();
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);

    PageControl7 = new QTabWidget(this);
    PageControl7->setObjectName("PageControl7");
    auto page = [this](const char* name, const char* caption) {
        auto* p = new QWidget;
        p->setObjectName(name);
        PageControl7->addTab(p, caption);
        return p;
    };
    TSHost = page("TSHost", "Host");
    TSProcess = page("TSProcess", "Process");
    TSSchedule = page("TSSchedule", "Schedule");
    TSNotify = page("TSNotify", "Notify");
    TSHistory = page("TSHistory", "History");

    BuildHostTab(courier9);
    BuildProcessTab();
    BuildScheduleTab(courier9);
    BuildNotifyTab(courier9);
    BuildHistoryTab();

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Panel1);
    layout->addWidget(PageControl7, 1);
    PageControl7->setCurrentWidget(TSProcess);

    connect(SBAdd, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBAddClick));
    connect(SBEdit, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBEditClick));
    connect(SBDelete, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBDeleteClick));
    connect(SBList, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBListClick));
    connect(SBCancel, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBCancelClick));
    connect(SBHelp, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBHelpClick));
    connect(PageControl7, &QTabWidget::currentChanged, this, Guarded([this] {
                QWidget* shown = PageControl7->currentWidget();
                if (shown == TSHost) TSHostShow();
                if (shown == TSProcess) TSProcessShow();
                if (shown == TSSchedule) TSScheduleShow();
                if (shown == TSNotify) TSNotifyShow();
                if (shown == TSHistory) TSHistoryShow();
            }));
    for (StringGridView* g : {HostGrid, ProcGrid, SchGrid, NotiGrid, HistGrid}) {
        g->OnSelectCell = [](int col, int row, bool& canSelect) {
            RememberGridCell(JobGridState(), col, row, canSelect);
        };
        connect(g, &StringGridView::DblClick, this, Guarded([this, g] {
                    if (GridChangeRefused("sort the rows")) return;
                    GridSortOptions options;
                    options.requireTitle = false;
                    StartGridSort(*this, *g, JobGridState(), options);
                }));
    }

    TSProcessShow();
    OccurrenceClick(Occurrence::Daily);
    QTimer::singleShot(0, this, Guarded(this, &TFBrisaJobMain::FormCreate));
}

TFBrisaJobMain::~TFBrisaJobMain() = default;

void TFBrisaJobMain::OnChange(DropDownComboBox* box, void (TFBrisaJobMain::*handler)()) {
    connect(box, &QComboBox::activated, this, Guarded([this, handler] {
                if (!loading_) (this->*handler)();
            }));
    connect(box->lineEdit(), &QLineEdit::textEdited, this, Guarded([this, handler] {
                if (!loading_) (this->*handler)();
            }));
}

void TFBrisaJobMain::OnPickOrLeave(DropDownComboBox* box, void (TFBrisaJobMain::*handler)()) {
    connect(box, &QComboBox::activated, this, Guarded([this, handler] {
                if (!loading_) (this->*handler)();
            }));
    connect(box->lineEdit(), &QLineEdit::returnPressed, this, Guarded([this, handler] {
                if (!loading_) (this->*handler)();
            }));
}

void TFBrisaJobMain::UpdateJobButtons() {
    const bool shown = RecordShown == 1;
    if (!shown) {
        const QSignalBlocker block(CBPJobID);
        CBPJobID->setEditText("");
    }
    SBAdd->setEnabled(!shown);
    SBEdit->setEnabled(shown);
    SBDelete->setEnabled(shown);
    GBoxPOpt->setEnabled(shown);
}

void TFBrisaJobMain::SBCancelClick() { CancelOrClose(); }

void TFBrisaJobMain::SBHelpClick() {
    if (!FData) return;
    const Status s = RequestHelpTopic(*FData, HelpScratch, InstallDir(), "Tools", "scheduler");
    if (!s.ok()) AppDialogs().ShowMessage(s.message());
}

void TFBrisaJobMain::closeEvent(QCloseEvent* event) {
    if (CloseWaitsForRun(event)) return;
    ModuleWindow::closeEvent(event);
}

bool TFBrisaJobMain::eventFilter(QObject* watched, QEvent* event) {
    if (watched == EHPassword && event->type() == QEvent::MouseButtonDblClick) EHPasswordDblClick();
    if ((watched == CBPJobName || watched == CBPJobName->lineEdit()) && event->type() == QEvent::FocusOut &&
        !CBPJobName->hasFocus() && !CBPJobName->lineEdit()->hasFocus() && !RunActive() && !loading_)
        QTimer::singleShot(0, this, Guarded(this, &TFBrisaJobMain::CBPJobNameExit));
    return ModuleWindow::eventFilter(watched, event);
}

void TFBrisaJobMain::SBAddClick() {
    SBAdd->setEnabled(false);
    SBLbl2->hide();
    if (!repo_) return;
    const std::string k = Kind();
    if (Text(CBPProcType) == "FTP") TakeHostType(HostRows, Text(CBPDataSrc), JobServerType);
    QWidget* tab = PageControl7->currentWidget();
    Lines batch;  // History: the empty batch, which changes nothing
    NewJobBatch newJob;
    RepoWork insert;
    Status checked;
    bool gone = false;
    // The host password's column is widened first: the width it keeps decides what fits.
    if (tab == TSHost && !WidenRepository(gone)) return;
    if (tab == TSHost) {
        HostAddition(k, batch, checked);
    } else if (tab == TSProcess) {
        ProcessAddition(k, newJob, checked);
        if (checked.ok()) checked = DatedLoadRefusal(gone);
        if (gone) return;
    } else if (tab == TSSchedule) {
        if (!ScheduleAddition(k, insert, checked)) return;
        if (checked.ok()) checked = ScheduleDumpRefusal(Trim(Text(CBSJobID)), gone);
        if (gone) return;
    } else if (tab == TSNotify) {
        NotifyAddition(k, batch, checked);
    }
    if (!checked.ok()) return AppDialogs().ShowMessage(checked.message());
    std::optional<Lines> answer = newJob   ? RunNewJob(newJob, gone)
                                  : insert ? RunRepoWork(insert, false, gone)
                                           : RunRepo(batch, false, gone);
    if (gone || !answer) return;
    // The agent reloads only for a row that was stored.
    if (AnswerChangedRows(*answer)) ChangeSignal();
    ShowAnswer(WithScheduleNote(tab, *answer));
}

void TFBrisaJobMain::JobIdDeletion(DropDownComboBox* box, const std::string& table, const char* journal,
                                   Lines& batch, Status& checked) {
    const std::string id = Trim(Text(box));
    checked = CheckWholeNumber("JobID", id);
    batch = {"delete from " + table, "where jobid =" + id};
    if (checked.ok() && journal) checked = AppendUniqueLine(InstallDir() + "/" + journal, id);
}

void TFBrisaJobMain::SBDeleteClick() {
    if (AppDialogs().MessageBox("Are you sure, Delete Record ?", "Warning", dlg::kYesNo,
                                MsgDlgType::Warning) != DialogButton::Yes)
        return;
    SBDelete->setEnabled(false);
    if (!repo_) return;
    const std::string k = Kind();
    QWidget* tab = PageControl7->currentWidget();
    Lines batch;
    Status checked;
    if (tab == TSHost) {
        HostDeletion(k, batch, checked);
    } else if (tab == TSProcess) {
        JobIdDeletion(CBPJobID, "qj_procs", "proc.txt", batch, checked);
    } else if (tab == TSSchedule) {
        JobIdDeletion(CBSJobID, "qj_schs", "sched.txt", batch, checked);
    } else if (tab == TSNotify) {
        JobIdDeletion(CBNJobID, "qj_notis", nullptr, batch, checked);
    } else {
        HistoryDeletion(k, batch, checked);
    }
    if (!checked.ok()) return AppDialogs().ShowMessage(checked.message());
    bool gone = false;
    std::optional<Lines> answer = RunRepo(batch, false, gone);
    if (gone || !answer) return;
    ShowAnswer(*answer);
    if (tab != TSHistory && AnswerChangedRows(*answer)) ChangeSignal();
}

void TFBrisaJobMain::SBEditClick() {
    SBEdit->setEnabled(false);
    if (!repo_) return;
    const std::string k = Kind();
    QWidget* tab = PageControl7->currentWidget();
    Lines kept = KeptRows;
    kept.resize(std::max<size_t>(kept.size(), 12));
    EditPlan plan;
    bool gone = false;
    if (tab == TSHost && !WidenRepository(gone)) return;
    if (tab == TSHost) {
        HostEditPlan(k, kept, plan);
    } else if (tab == TSProcess) {
        ProcessEditPlan(k, kept, plan);
    } else if (tab == TSSchedule) {
        ScheduleEditPlan(kept, plan);
    } else if (tab == TSNotify) {
        NotifyEditPlan(kept, plan);
    } else {
        return;
    }
    Status& checked = plan.checked;
    if (checked.ok()) checked = CheckTabValues(k, plan.table, plan.values, NarrowColumns());
    // A change of many jobs' status leaves their definitions as they are.
    if (checked.ok() && tab == TSProcess && !plan.many) {
        checked = DatedLoadRefusal(gone, kept[0]);
        if (gone) return;
    }
    if (checked.ok() && tab == TSSchedule) {
        checked = ScheduleDumpRefusal(kept[0], gone);
        if (gone) return;
    }
    if (!checked.ok()) {
        SBEdit->setEnabled(true);
        return AppDialogs().ShowMessage(checked.message());
    }
    // A status change of many jobs sets the status alone, whatever else differs.
    const Lines assignments = plan.many ? Lines{"status=" + RepoText(k, plan.manyStatus)}
                                        : ChangedAssignments(k, plan.values, plan.columns, kept);
    const Lines batch = UpdateBatch(plan.table, assignments, plan.conditions);
    if (plan.many && AppDialogs().MessageBox("Are you sure, Modify All Status ?", "Warning", dlg::kYesNo,
                                             MsgDlgType::Warning) != DialogButton::Yes)
        return;
    if (batch.size() == 1) {
        AppDialogs().ShowMessage("nothing changed...");
        SBEdit->setEnabled(true);
        return;
    }
    if (!plan.journal.empty()) {
        if (Status s = AppendUniqueLine(InstallDir() + "/" + plan.journal, plan.journalKey); !s.ok())
            return AppDialogs().ShowMessage(s.message());
    }
    std::optional<Lines> answer = RunRepo(batch, false, gone);
    if (gone || !answer) return;
    // The whole answer, as Add and Delete show it: a refusal stands beside its count line.
    ShowAnswer(WithScheduleNote(tab, *answer));
    if (AnswerChangedRows(*answer)) ChangeSignal();
}

void TFBrisaJobMain::FillList(StringGridView* view, int gridKind) {
    static const char* const tables[] = {"qj_hosts", "qj_procs", "qj_schs", "qj_notis"};
    StringGrid& grid = view->Grid();
    grid.BeginUpdate();
    for (int r = 1; r < grid.RowCount(); ++r)
        for (int c = 0; c < grid.ColCount(); ++c) grid.SetCells(c, r, " ");
    grid.EndUpdate();
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo({"select * from " + std::string(tables[gridKind]) + " "}, true, gone);
    if (gone || !answer) return;
    grid.BeginUpdate();
    int row = 0;
    const Lines body = KvoAnswerBody(*answer);
    for (size_t i = 0; i < body.size(); ++i) {
        const std::string& line = body[i];
        if (Trim(line).empty()) continue;
        const Lines f = Fields(line);
        if (f.empty() || f[0].empty()) continue;
        grid.SetRowCount(std::max<int>(2, static_cast<int>(answer->size())));
        grid.SetColCount(static_cast<int>(f.size()) + 1);
        for (size_t k = 0; k < f.size(); ++k) {
            std::string cell = f[k];
            if (gridKind == kHostGrid && k == 3 && row > 0) cell = "********";
            if (gridKind == kProcGrid && k == 8 && i > 0)
                cell = cell.size() > 2 ? cell.substr(2) : std::string();
            grid.SetCells(static_cast<int>(k) + 1, row, cell);
        }
        grid.SetCells(0, row, row == 0 ? "Sr#" : std::to_string(row));
        ++row;
    }
    const int points = view->font().pointSize();
    for (int c = 0; c < grid.ColCount(); ++c) {
        int longest = 0;
        for (int r = 0; r < grid.RowCount(); ++r) longest = std::max<int>(longest, grid.Cells(c, r).size());
        grid.SetColWidths(c, gridKind == kProcGrid ? ProcColumnWidth(longest, points)
                                                   : ListColumnWidth(longest, points, grid.ColWidths(c)));
    }
    grid.EndUpdate();
}

void TFBrisaJobMain::SBListClick() {
    QWidget* tab = PageControl7->currentWidget();
    if (tab == TSHost) FillList(HostGrid, kHostGrid);
    if (tab == TSProcess) FillList(ProcGrid, kProcGrid);
    if (tab == TSSchedule) FillList(SchGrid, kSchGrid);
    if (tab == TSNotify) FillList(NotiGrid, kNotiGrid);
}
