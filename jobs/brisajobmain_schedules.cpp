// The Schedule tab of TFBrisaJobMain: a job's daily, weekly, monthly or one-time schedule.
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTimeEdit>
#include <QVBoxLayout>

#include "common/jobs/reposql.h"
#include "jobs/brisajobmain.h"
#include "jobs/brisajobparts.h"
#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/guard.h"
#include "platform/ui/stringgridview.h"

using namespace brisajob;

// Builds the Schedule tab and carries a job's schedule between its controls and the qj_schs table.
// Picking a job reads its row, which ReadScheduleRow turns into a ScheduleInput and
// SetScheduleControls puts on screen. ScheduleChoices goes the other way, and ScheduleAddition and
// ScheduleEditPlan encode its result for an insert or an edit that they prepare but do not run.
// The radio button handlers show and hide controls and also reset times, so stored times have to
// be set after the buttons.
void TFBrisaJobMain::BuildScheduleTab(const QFont& courier9) {
    auto* params = new QGroupBox("Parameters", TSSchedule);
    auto* p = new QHBoxLayout(params);
    CBSJobID = Combo(params, "CBSJobID");
    p->addWidget(new QLabel("JobID", params));
    p->addWidget(CBSJobID);
    auto* occurs = new QGroupBox("Occurrence", TSSchedule);
    auto* oc = new QVBoxLayout(occurs);
    RBDaily = Radio(occurs, "RBDaily", "Daily");
    RBWeekly = Radio(occurs, "RBWeekly", "Weekly");
    RBMonthly = Radio(occurs, "RBMonthly", "Monthly");
    RBOnce = Radio(occurs, "RBOnce", "Once");
    for (QRadioButton* b : {RBDaily, RBWeekly, RBMonthly, RBOnce}) oc->addWidget(b);
    GBDaily = new QGroupBox("Daily", TSSchedule);
    auto* d = new QGridLayout(GBDaily);
    CBSun = new QCheckBox("Sun", GBDaily);
    CBMon = new QCheckBox("Mon", GBDaily);
    CBTue = new QCheckBox("Tue", GBDaily);
    CBWed = new QCheckBox("Wed", GBDaily);
    CBThu = new QCheckBox("Thu", GBDaily);
    CBFri = new QCheckBox("Fri", GBDaily);
    CBSat = new QCheckBox("Sat", GBDaily);
    int day = 0;
    for (QCheckBox* c : {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat}) {
        // Four boxes to a row: Thu has index 4 and starts row 1 at column 0, and Sat, index 6,
        // lands in row 1, column 2.
        d->addWidget(c, day / 4, day % 4);
        ++day;
    }
    LMonthly = new QLabel("On Day", GBDaily);
    EMonthly = new QSpinBox(GBDaily);
    EMonthly->setObjectName("EMonthly");
    EMonthly->setRange(1, 31);
    LDate = new QLabel("On (MM/DD/YYYY)", GBDaily);
    DateTimePicker4 = new QDateEdit(QDate::currentDate(), GBDaily);
    DateTimePicker4->setObjectName("DateTimePicker4");
    DateTimePicker4->setDisplayFormat("MM/dd/yyyy");
    DateTimePicker4->setCalendarPopup(true);
    d->addWidget(LMonthly, 2, 0);
    d->addWidget(EMonthly, 2, 1);
    d->addWidget(LDate, 3, 0, 1, 2);
    d->addWidget(DateTimePicker4, 3, 2, 1, 2);

    auto* freq = new QGroupBox("Frequency", TSSchedule);
    auto* f = new QGridLayout(freq);
    RBOccurOnce = Radio(freq, "RBOccurOnce", "Once at");
    DateTimePicker1 = new QTimeEdit(freq);
    RBOccursEvery = Radio(freq, "RBOccursEvery", "Every");
    EFreq = new QSpinBox(freq);
    EFreq->setObjectName("EFreq");
    // The limit for minutes, matching the "Minute(s)" chosen below before CBSHMChange is
    // connected.
    EFreq->setRange(1, EveryMaximum(false));
    CBSHM = new QComboBox(freq);
    CBSHM->setObjectName("CBSHM");
    CBSHM->addItems({"Hour(s)", "Minute(s)"});
    CBSHM->setCurrentText("Minute(s)");
    LBetween = new QLabel("Between", freq);
    DateTimePicker2 = new QTimeEdit(freq);
    LAnd = new QLabel("and", freq);
    DateTimePicker3 = new QTimeEdit(freq);
    for (QTimeEdit* t : {DateTimePicker1, DateTimePicker2, DateTimePicker3}) {
        t->setDisplayFormat("HH:mm:ss");
        t->setMinimumWidth(100);
    }
    CBSHM->setMinimumWidth(100);
    EFreq->setMinimumWidth(60);
    DateTimePicker4->setMinimumWidth(120);
    CBSJobID->setMinimumWidth(90);
    f->addWidget(RBOccurOnce, 0, 0);
    f->addWidget(DateTimePicker1, 0, 1);
    f->addWidget(RBOccursEvery, 1, 0);
    f->addWidget(EFreq, 1, 1);
    f->addWidget(CBSHM, 1, 2);
    f->addWidget(LBetween, 2, 0);
    f->addWidget(DateTimePicker2, 2, 1);
    f->addWidget(LAnd, 2, 2);
    f->addWidget(DateTimePicker3, 2, 3);
    DateTimePicker1->hide();

    auto* top = new QHBoxLayout;
    top->addWidget(params);
    top->addWidget(occurs);
    top->addWidget(GBDaily);
    top->addWidget(freq);
    top->addStretch();
    SchGrid = Grid(TSSchedule, "SchGrid", courier9, false);
    auto* v = new QVBoxLayout(TSSchedule);
    v->addLayout(top);
    v->addWidget(SchGrid, 1);
    CBSJobID->OnDropDown = [this] { CBSJobIDDropDown(); };
    OnPickOrLeave(CBSJobID, &TFBrisaJobMain::CBSJobIDChange);
    const std::vector<std::pair<QRadioButton*, Occurrence>> occurrences = {{RBDaily, Occurrence::Daily},
                                                                           {RBWeekly, Occurrence::Weekly},
                                                                           {RBMonthly, Occurrence::Monthly},
                                                                           {RBOnce, Occurrence::Once}};
    for (const auto& [b, o] : occurrences) {
        // Switching between two buttons emits toggled for both, so only the one turned on acts.
        // The occurrence is copied into the handler because the loop variable ends with the loop.
        connect(b, &QRadioButton::toggled, this, Guarded([this, o = o](bool on) {
                    if (on) OccurrenceClick(o);
                }));
    }
    connect(RBOccurOnce, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) RBOccurOnceClick();
            }));
    connect(RBOccursEvery, &QRadioButton::toggled, this, Guarded([this](bool on) {
                if (on) RBOccursEveryClick();
            }));
    connect(CBSHM, &QComboBox::currentTextChanged, this, Guarded(this, &TFBrisaJobMain::CBSHMChange));
}

void TFBrisaJobMain::TSScheduleShow() {
    RecordShown = 0;  // the tab shows no stored record until one is chosen
    SBList->setEnabled(true);
    SBAdd->setEnabled(false);
    SBEdit->setEnabled(false);
    SBDelete->setEnabled(false);
    {
        // Clearing the box must not pass for a pick, so its signals are held back for this block.
        const QSignalBlocker block(CBSJobID);
        SetText(CBSJobID, "");
    }
    LDate->hide();
    // Called directly because setChecked emits nothing when the button is already checked, and the
    // times and visible controls must be reset each time the tab is shown.
    RBOccursEveryClick();
    RBOccursEvery->setChecked(true);
    // The same holds for Daily: if it is already checked the handler is called here, otherwise the
    // setChecked below triggers it.
    if (RBDaily->isChecked()) OccurrenceClick(Occurrence::Daily);
    RBDaily->setChecked(true);
}

void TFBrisaJobMain::CBSJobIDDropDown() { FillJobIds(CBSJobID); }

void TFBrisaJobMain::SetScheduleControls(const ScheduleInput& in) {
    // The unit comes first, since changing it runs CBSHMChange, which would overwrite the maximum
    // set on the next line.
    CBSHM->setCurrentText(in.hours ? "Hour(s)" : "Minute(s)");
    // A stored count above the usual limit widens the range, or the spin box would clamp it: with
    // a limit of 50, a stored 80 makes the maximum 80. An empty or zero count shows as 1, the
    // minimum.
    EFreq->setMaximum(std::max(EveryMaximum(in.hours), std::atoi(in.every.c_str())));
    EFreq->setValue(std::atoi(in.every.c_str()));
    QRadioButton* occurrence = in.occurrence == Occurrence::Weekly    ? RBWeekly
                               : in.occurrence == Occurrence::Monthly ? RBMonthly
                               : in.occurrence == Occurrence::Once    ? RBOnce
                                                                      : RBDaily;
    occurrence->setChecked(true);
    // Repeats what the toggled signal does, for the case where the button was already checked and
    // no signal came.
    OccurrenceClick(in.occurrence);
    const std::vector<QCheckBox*> days = {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat};
    // Only the controls of the stored occurrence are filled; the day boxes, month day and date of
    // the other kinds keep their previous values.
    if (in.occurrence == Occurrence::Weekly)
        for (int d = 0; d < 7; ++d) days[d]->setChecked(in.days[d]);
    if (in.occurrence == Occurrence::Monthly) EMonthly->setValue(std::atoi(in.monthDay.c_str()));
    if (in.occurrence == Occurrence::Once)
        DateTimePicker4->setDate(QDate(in.onceDate.year, in.onceDate.month, in.onceDate.day));
    if (in.onceAt) {
        RBOccurOnce->setChecked(true);
        RBOccurOnceClick();
    } else {
        RBOccursEveryClick();
        RBOccursEvery->setChecked(true);
    }
    // A DayTime counts seconds from midnight: 45296 gives hour 12, then 754 minutes modulo 60 is
    // 34, and 56 seconds are left, so 12:34:56.
    auto time = [](DayTime t) { return QTime(t / 3600, t / 60 % 60, t % 60); };
    // These come last because RBOccurOnceClick puts in the current time and RBOccursEveryClick the
    // full day, either of which would replace the stored times.
    DateTimePicker1->setTime(time(in.onceTime));
    DateTimePicker2->setTime(time(in.start));
    DateTimePicker3->setTime(time(in.end));
}

void TFBrisaJobMain::CBSJobIDChange() {
    const std::optional<std::string> picked = PickedJobId(CBSJobID);
    if (!picked) return;
    const std::string& id = *picked;
    DateTimePicker2->setTime(QTime(0, 0));
    DateTimePicker3->setTime(QTime(23, 59));
    // Stays 0 unless a row is read and shown, so a failed run or a job without a schedule does not
    // count as a shown record.
    RecordShown = 0;
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select * from qj_schs where jobid =" + id}, true, gone);
    if (gone) return;
    // If several rows come back, each one replaces the previous on screen and in KeptRows; a row
    // that cannot be read ends the loop.
    for (const std::string& line : answer ? DataLines(*answer) : Lines{}) {
        const Lines f = Fields(line);
        KeptRows = f;
        // Starts from what the controls hold now, so anything ReadScheduleRow does not set keeps
        // its present value.
        ScheduleInput in = ScheduleChoices();
        if (Status s = ReadScheduleRow(f, in); !s.ok()) {
            AppDialogs().ShowMessage(s.message());
            break;
        }
        SetScheduleControls(in);
        RecordShown = 1;
    }
    UpdateJobButtons();
}

void TFBrisaJobMain::OccurrenceClick(Occurrence o) {
    const bool daily = o == Occurrence::Daily;
    for (QCheckBox* c : {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat})
        c->setEnabled(o == Occurrence::Weekly);
    LMonthly->setVisible(o == Occurrence::Monthly);
    EMonthly->setVisible(o == Occurrence::Monthly);
    LDate->setVisible(o == Occurrence::Once);
    DateTimePicker4->setVisible(o == Occurrence::Once);
    // Repeating within the day is offered for Daily only; the other kinds are switched to a single
    // time below.
    RBOccursEvery->setVisible(daily);
    GBDaily->setTitle(daily                      ? "Daily"
                      : o == Occurrence::Weekly  ? "Weekly"
                      : o == Occurrence::Monthly ? "Monthly"
                                                 : "Once");
    if (daily) {
        // Checking the button runs RBOccursEveryClick through its signal. If it is already checked
        // nothing runs, and the chosen time window is kept.
        if (!RBOccursEvery->isChecked()) RBOccursEvery->setChecked(true);
        return;
    }
    RBOccurOnce->show();
    // An already checked button emits no signal, so its handler is called here; otherwise the next
    // line triggers it. Either way it runs once.
    if (RBOccurOnce->isChecked()) RBOccurOnceClick();
    RBOccurOnce->setChecked(true);
}

void TFBrisaJobMain::RBOccurOnceClick() {
    for (QWidget* w :
         std::initializer_list<QWidget*>{EFreq, CBSHM, LBetween, DateTimePicker2, LAnd, DateTimePicker3})
        w->hide();
    const QTime now = QTime::currentTime();
    // Built from whole seconds, which drops the milliseconds of the current time. This is only a
    // starting value; SetScheduleControls writes a stored time over it.
    DateTimePicker1->setTime(QTime(now.hour(), now.minute(), now.second()));
    DateTimePicker1->show();
}

// Resets the window to 00:00 through 23:59 as well as showing it, so a caller with times of its
// own must set them after this call.
void TFBrisaJobMain::RBOccursEveryClick() {
    EFreq->show();
    CBSHM->show();
    DateTimePicker1->hide();
    DateTimePicker2->setTime(QTime(0, 0));
    DateTimePicker3->setTime(QTime(23, 59));
    for (QWidget* w : std::initializer_list<QWidget*>{LBetween, DateTimePicker2, LAnd, DateTimePicker3})
        w->show();
}

void TFBrisaJobMain::CBSHMChange() {
    // The number typed is held to the up-down's range, so 99 minutes can never read as a single run.
    EFreq->setMaximum(EveryMaximum(CBSHM->currentText() != "Minute(s)"));
}

ScheduleInput TFBrisaJobMain::ScheduleChoices() const {
    ScheduleInput in;
    // Daily is the fallback when none of the other three is checked, as it is in
    // SetScheduleControls.
    in.occurrence = RBWeekly->isChecked()    ? Occurrence::Weekly
                    : RBMonthly->isChecked() ? Occurrence::Monthly
                    : RBOnce->isChecked()    ? Occurrence::Once
                                             : Occurrence::Daily;
    const std::vector<QCheckBox*> days = {CBSun, CBMon, CBTue, CBWed, CBThu, CBFri, CBSat};
    // Index 0 is Sunday, the same order in which SetScheduleControls fills the boxes. They are
    // read for every occurrence, even while disabled, so occurrence has to be looked at along with
    // them.
    for (int d = 0; d < 7; ++d) in.days[d] = days[d]->isChecked();
    in.monthDay = EMonthly->text().toStdString();
    const QDate date = DateTimePicker4->date();
    in.onceDate = {date.year(), date.month(), date.day()};
    in.onceAt = RBOccurOnce->isChecked();
    // The inverse of the conversion in SetScheduleControls: 12:34:56 is 45296000 ms, which gives
    // 45296.
    auto secs = [](const QTimeEdit* e) { return e->time().msecsSinceStartOfDay() / 1000; };
    in.onceTime = secs(DateTimePicker1);
    in.every = EFreq->text().toStdString();
    // Any text but "Minute(s)" counts as hours, the same test CBSHMChange uses for the limit.
    in.hours = CBSHM->currentText() != "Minute(s)";
    in.start = secs(DateTimePicker2);
    in.end = secs(DateTimePicker3);
    return in;
}

// Returns false only when no job is chosen. Every other problem is reported through checked while
// the result is still true, so the caller must look at checked before it runs insert.
bool TFBrisaJobMain::ScheduleAddition(const std::string& kind, RepoWork& insert, Status& checked) {
    const std::string id = Trim(Text(CBSJobID));
    if (id.empty()) {
        AppDialogs().ShowMessage("select JobID");
        return false;
    }
    ScheduleValues s;
    checked = CheckWholeNumber("JobID", id);
    // The checks run in turn and the first failure is kept. After one, the values and the batch
    // below are still built, from whatever s holds, and are not meant to be sent.
    if (checked.ok()) checked = EncodeSchedule(ScheduleChoices(), s, Now());
    const std::vector<TabValue> values = {{"jobid", id, false},     {"poccurs", s.poccurs},
                                          {"weekdays", s.weekdays}, {"sttime", s.sttime},
                                          {"endtime", s.endtime},   {"frequency", s.frequency, false},
                                          {"hourmin", s.hourmin},   {"ddmmyy", s.ddmmyy},
                                          {"spare", "0", false},    {"created", Created()}};
    if (checked.ok()) checked = CheckTabValues(kind, "qj_schs", values, NarrowColumns());
    // One schedule per job: a second row would never run.
    const Lines batch = InsertBatch(kind, "qj_schs", values);
    const Lines row = ValueTexts(kind, values);
    // Everything is captured by value, because the work is called after this method has returned
    // and its locals are gone.
    insert = [id, batch, row](JobRepository& repo, const RepoStop& stop) {
        return repo.InsertJobRow("qj_schs", id, batch, row, stop);
    };
    return true;
}

// Fills the plan even when a check fails, so plan.checked decides whether it may be used. The kept
// row must have at least one field, as its first is the job id.
void TFBrisaJobMain::ScheduleEditPlan(const Lines& kept, EditPlan& plan) {
    plan.table = "qj_schs";
    ScheduleValues s;
    plan.checked = EncodeSchedule(ScheduleChoices(), s, Now());
    plan.values = {{"poccurs", s.poccurs}, {"weekdays", s.weekdays},          {"sttime", s.sttime},
                   {"endtime", s.endtime}, {"frequency", s.frequency, false}, {"hourmin", s.hourmin},
                   {"ddmmyy", s.ddmmyy}};
    // Seven columns for the seven values above, in the same order: poccurs stands with 2,
    // frequency with 6 and ddmmyy with 8. A value added to one list needs its entry in the other.
    plan.columns = {2, 3, 4, 5, 6, 7, 8};
    // The id goes into the condition below without quotes, so it has to be a whole number. It
    // comes from the kept row, not the JobID box, whose text may have changed since.
    if (plan.checked.ok()) plan.checked = CheckWholeNumber("JobID", kept[0]);
    plan.conditions = {"where jobid=" + kept[0]};
    plan.journal = "sched.txt";
    plan.journalKey = kept[0];
}

Lines TFBrisaJobMain::WithScheduleNote(QWidget* tab, const Lines& answer) const {
    ScheduleValues s;
    // The answer passes through unchanged on another tab, when no rows were changed, or when the
    // controls do not encode to a valid schedule.
    if (tab != TSSchedule || !AnswerChangedRows(answer) || !EncodeSchedule(ScheduleChoices(), s).ok())
        return answer;
    Lines shown = answer;
    // The note is worked out from the controls as they stand now, and is added as a last line to a
    // copy only if there is one.
    if (const std::string note = ScheduleNote(s); !note.empty()) shown.push_back(note);
    return shown;
}
