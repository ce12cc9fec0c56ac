// The Notify tab of TFBrisaJobMain: a job's e-mail notification settings.
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "common/jobs/reposql.h"
#include "common/kvo/kvorunner.h"
#include "jobs/brisajobmain.h"
#include "jobs/brisajobparts.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace brisajob;

void TFBrisaJobMain::BuildNotifyTab(const QFont& courier9) {
    auto* params = new QGroupBox("Parameters", TSNotify);
    auto* g = new QGridLayout(params);
    CBNJobID = Combo(params, "CBNJobID");
    CBNToEmail = Combo(params, "CBNToEmail");
    CBNFromEmail = Combo(params, "CBNFromEmail");
    ENMailHost = Edit(params, "ENMailHost");
    ENSubject = Edit(params, "ENSubject");
    ENAttempts = Edit(params, "ENAttempts");
    ENAttempts->setText("3");
    g->addWidget(new QLabel("JobID", params), 0, 0);
    g->addWidget(CBNJobID, 0, 1);
    g->addWidget(new QLabel("To Email", params), 0, 2);
    g->addWidget(CBNToEmail, 0, 3);
    g->addWidget(new QLabel("From Email", params), 1, 2);
    g->addWidget(CBNFromEmail, 1, 3);
    g->addWidget(new QLabel("Mail Host", params), 1, 0);
    g->addWidget(ENMailHost, 1, 1);
    g->addWidget(new QLabel("Subject", params), 2, 0);
    g->addWidget(ENSubject, 2, 1, 1, 3);
    g->addWidget(new QLabel("Max Failed Attempts", params), 3, 0);
    g->addWidget(ENAttempts, 3, 1);
    auto* when = new QGroupBox("Notify When Job", TSNotify);
    auto* w = new QVBoxLayout(when);
    RBFailed = Radio(when, "RBFailed", "Failed");
    RBSuccessful = Radio(when, "RBSuccessful", "Successful");
    RBBoth = Radio(when, "RBBoth", "Both");
    RBBoth->setChecked(true);
    w->addWidget(RBFailed);
    w->addWidget(RBSuccessful);
    w->addWidget(RBBoth);
    SBAll = new QPushButton("Change MailHost For All Jobs", TSNotify);
    SBAll->setObjectName("SBAll");
    SBAll->setEnabled(false);
    auto* top = new QHBoxLayout;
    top->addWidget(params);
    auto* right = new QVBoxLayout;
    right->addWidget(when);
    right->addWidget(SBAll);
    top->addLayout(right);
    top->addStretch();
    NotiGrid = Grid(TSNotify, "NotiGrid", courier9, false);
    // The agent reads the rows and mails nobody: a user counting on "notify on failure" must know.
    LNotSent = new QLabel(
        "Notifications are kept with the job, but the agent does not send them: "
        "no e-mail goes out when a job fails or succeeds.",
        TSNotify);
    LNotSent->setObjectName("LNotSent");
    LNotSent->setWordWrap(true);
    LNotSent->setStyleSheet("QLabel { color: red; }");
    auto* v = new QVBoxLayout(TSNotify);
    v->addWidget(LNotSent);
    v->addLayout(top);
    v->addWidget(NotiGrid, 1);
    CBNJobID->OnDropDown = [this] { CBNJobIDDropDown(); };
    OnPickOrLeave(CBNJobID, &TFBrisaJobMain::CBNJobIDChange);
    connect(SBAll, &QPushButton::clicked, this, Guarded(this, &TFBrisaJobMain::SBAllClick));
    CBNToEmail->OnDropDown = [this] { CBNToEmailDropDown(); };
    CBNFromEmail->OnDropDown = [this] { CBNFromEmailDropDown(); };
}

void TFBrisaJobMain::TSNotifyShow() {
    RecordShown = 0;  // the tab shows no stored record until one is chosen
    SBList->setEnabled(true);
    {
        const QSignalBlocker b1(CBNJobID), b2(CBNToEmail), b3(CBNFromEmail);
        for (DropDownComboBox* box : {CBNJobID, CBNToEmail, CBNFromEmail}) SetText(box, "");
    }
    ENMailHost->clear();
    ENSubject->clear();
    for (QPushButton* b : {SBAll, SBAdd, SBEdit, SBDelete}) b->setEnabled(false);
}

void TFBrisaJobMain::CBNJobIDDropDown() {
    // A running agent reloads its job lists whenever this list is opened.
    if (FillJobIds(CBNJobID)) ChangeSignal();
}

void TFBrisaJobMain::CBNJobIDChange() {
    const std::optional<std::string> picked = PickedJobId(CBNJobID);
    if (!picked) return;
    const std::string& id = *picked;
    KeptRows.clear();
    RecordShown = 0;
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select * from qj_notis where jobid=" + id}, true, gone);
    if (gone) return;
    for (const std::string& line : answer ? DataLines(*answer) : Lines{}) {
        Lines f = Fields(line);
        f.resize(std::max<size_t>(f.size(), 8));
        SetText(CBNToEmail, f[1]);
        SetText(ENMailHost, f[2]);
        SetText(ENSubject, f[3]);
        SetText(CBNFromEmail, f[4]);
        SetText(ENAttempts, f[6]);
        KeptRows = f;
        (f[5] == "F" ? RBFailed : f[5] == "S" ? RBSuccessful : RBBoth)->setChecked(true);
        RecordShown = 1;
    }
    UpdateJobButtons();
}

void TFBrisaJobMain::CBNToEmailDropDown() {
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select toemail from qj_notis"}, true, gone);
    if (!gone) SetItems(CBNToEmail, answer ? DataLines(*answer) : Lines{});
}

void TFBrisaJobMain::CBNFromEmailDropDown() {
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select fromemail from qj_notis"}, true, gone);
    if (!gone) SetItems(CBNFromEmail, answer ? DataLines(*answer) : Lines{});
}

void TFBrisaJobMain::SBAllClick() {
    const std::string host = Text(ENMailHost);
    if (host.empty()) return;
    if (Status s = CheckRepoValue(Kind(), "Mail Host", host); !s.ok())
        return AppDialogs().ShowMessage(s.message());
    bool gone = false;
    std::optional<Lines> answer =
        RunRepo({"update qj_notis", "set emailhost =" + RepoText(Kind(), host)}, false, gone);
    if (gone || !answer) return;
    for (const std::string& line : *answer)
        if (IsKvoCountLine(line)) AppDialogs().ShowMessage(line);
    if (AnswerChangedRows(*answer)) ChangeSignal();
}

namespace {

std::vector<TabValue> NotifyFields(const TFBrisaJobMain& w) {
    return {{"toemail", Text(w.CBNToEmail), true, true, "To Email"},
            {"emailhost", Text(w.ENMailHost), true, true, "Mail Host"},
            {"subject", Text(w.ENSubject), true, true, "Subject"},
            {"fromemail", Text(w.CBNFromEmail), true, true, "From Email"},
            {"whenflag", w.RBFailed->isChecked()       ? "F"
                         : w.RBSuccessful->isChecked() ? "S"
                                                       : "B"},
            {"fattempts", Trim(Text(w.ENAttempts)), false, true, "Max Failed Attempts"}};
}

}  // namespace

void TFBrisaJobMain::NotifyAddition(const std::string& kind, Lines& batch, Status& checked) {
    std::vector<TabValue> values = {{"jobid", Trim(Text(CBNJobID)), false, false, "JobID"}};
    for (const TabValue& v : NotifyFields(*this)) values.push_back(v);
    values.push_back({"created", Created()});
    checked = CheckTabValues(kind, "qj_notis", values, NarrowColumns());
    batch = InsertBatch(kind, "qj_notis", values);
}

void TFBrisaJobMain::NotifyEditPlan(const Lines& kept, EditPlan& plan) {
    plan.table = "qj_notis";
    plan.values = NotifyFields(*this);
    plan.columns = {2, 3, 4, 5, 6, 7};
    plan.checked = CheckWholeNumber("JobID", kept[0]);
    plan.conditions = {"where jobid=" + kept[0]};
}
