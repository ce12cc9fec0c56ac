// The repository calls the tabs of TFBrisaJobMain share: the run off the UI thread, the opening
// read of the repository record, the answer box and the change signal.
#include <QDir>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <atomic>

#include "common/client/clienttimeout.h"
#include "common/jobs/repofiles.h"
#include "common/jobs/reposql.h"
#include "common/kvo/kvorunner.h"
#include "common/odbc/odbc.h"
#include "common/session/sessionrecord.h"
#include "jobs/brisajobmain.h"
#include "jobs/brisajobparts.h"
#include "jobs/jobbatches.h"
#include "platform/process/workers.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/dropdowncombo.h"

using namespace brisajob;

// Runs the tabs' repository work on a worker thread while the window waits, and turns each outcome
// into lines, a message or silence. FormCreate reads the repository record through a temporary
// JobRepository and only then sets repo_; until that has happened RunRepo, RunRepoWork and
// RunNewJob return nullopt. They all go through Await, which blocks the controls, applies a time
// limit and reports a closed window through gone. Once gone is true a caller may no longer touch
// members. A wait that ended early leaves abandoned_ set, on which the callers replace repo_.
std::string TFBrisaJobMain::InstallDir() const {
    if (FData && !FData->InstallDirSlot.empty()) return FData->InstallDirSlot;
    return QDir::currentPath().toStdString();
}

std::string TFBrisaJobMain::DataFolder() const { return InstallDir() + "/Data"; }

void TFBrisaJobMain::SetBusy(bool busy) {
    PageControl7->setEnabled(!busy);
    // The buttons ignore the mouse instead of being disabled, so the enabled state a tab gave them
    // is still there when the run ends.
    for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBList, SBHelp})
        b->setAttribute(Qt::WA_TransparentForMouseEvents, busy);
}

std::optional<Lines> TFBrisaJobMain::Await(const std::string& what, Work work, bool server, bool& gone,
                                           bool* unknown) {
    gone = false;
    if (unknown) *unknown = false;
    // Owned jointly by the wait, the stop callback and the worker, because after a timeout or a
    // closed window the worker may still write its answer here.
    struct State {
        std::atomic<bool> flag{false};
        OdbcCancel odbc;
        std::atomic<bool> done{false};
        RepoAnswer answer;
    };
    auto state = std::make_shared<State>();
    auto stop = [state] {
        state->flag = true;
        // The pointer aims at the odbc member but shares ownership of the whole State, which
        // therefore stays alive as long as the cancel holds it.
        SendOdbcCancel(std::shared_ptr<OdbcCancel>(state, &state->odbc));
    };
    std::string refusal;
    RunGuard guard = TryBeginRun(what, stop, &refusal);
    // A refused run has sent nothing, so gone and unknown stay false and the caller gets only
    // nullopt.
    if (!guard) {
        if (!ClosePending() && !ModuleWindowsClosing()) AppDialogs().ShowMessage(refusal);
        return std::nullopt;
    }
    SetBusy(true);
    StartWorkerThread([state, work = std::move(work)] {
        RepoAnswer answer = work(RepoStop{&state->flag, &state->odbc});
        state->answer = std::move(answer);
        // Set after the answer is stored: a waiter that sees done can then read a complete answer.
        state->done = true;
    });
    // Work that does not wait on a server gets 70 s; the rest gets the client timeout setting, or
    // 60 s where none is set.
    std::chrono::milliseconds limit{70000};
    if (server) limit = std::chrono::seconds(ReadClientTimeoutSetting().value_or(std::chrono::seconds(60)));
    const RunWaitEnd end = WaitWhileRunning(
        guard, [state] { return state->done.load(); }, limit);
    // The test stops at the first condition unless the run is done, so the answer is not read
    // while the worker could still be writing it.
    if (unknown) *unknown = end != RunWaitEnd::Done || state->answer.cancelled || state->answer.unanswered;
    // Leaves before SetBusy and abandoned_, since both belong to a window that no longer exists.
    if (end == RunWaitEnd::WindowGone) {
        gone = true;
        return std::nullopt;
    }
    SetBusy(false);
    abandoned_ = end != RunWaitEnd::Done;
    if (end == RunWaitEnd::TimedOut) {
        stop();
        guard.Release();
        AppDialogs().ShowMessage("The repository gave no answer within " +
                                 std::to_string(limit.count() / 1000) + " s; the run was cancelled.");
        return std::nullopt;
    }
    guard.Release();
    if (end != RunWaitEnd::Done) return std::nullopt;
    const RepoAnswer& a = state->answer;
    if (!a.status.ok()) {
        // A cancelled run ends without a message; the caller sees nullopt, as it does after a
        // failure.
        if (a.cancelled) return std::nullopt;
        // The engine's failure quotes its whole answer, whose echoed rows carry stored passwords.
        AppDialogs().ShowMessage(MaskedText(FailureWithoutEchoedRows(a.status.message()), Secrets()));
        return std::nullopt;
    }
    return a.lines;
}

namespace {

// A change the window sent whose outcome it never learnt: the repository may hold it, so the agent
// reads its job lists again. Without `show` (the window went) a failure is not shown.
void SignalUnknownChange(const std::string& dir, bool show) {
    Status s = WriteChangeSignal(dir);
    if (!s.ok() && show) AppDialogs().ShowMessage(s.message());
}

// Set once the window has given up on a change's answer. The agent may read its lists before a
// repository that ignored the cancel makes the change, so the work signals again when it does end.
struct GivenUp {
    std::atomic<bool> flag{false};
    void SignalIfGivenUp(const std::string& dir) const {
        if (flag.load()) (void)WriteChangeSignal(dir);
    }
};

}  // namespace

// The batch is copied into the work, which can outlive this call when the wait is given up.
std::optional<Lines> TFBrisaJobMain::RunRepo(const Lines& batch, bool select, bool& gone) {
    return RunRepoWork(
        [batch, select](JobRepository& repo, const RepoStop& stop) { return repo.Run(batch, select, stop); },
        select, gone);
}

std::optional<Lines> TFBrisaJobMain::RunRepoWork(const RepoWork& work, bool select, bool& gone) {
    gone = false;
    if (!repo_) return std::nullopt;
    // This reference keeps the repository alive for the worker even if repo_ is replaced or the
    // window closes. The folder below is copied for the same reason.
    std::shared_ptr<JobRepository> repo = repo_;
    const std::string dir = InstallDir();
    bool unknown = false;
    auto givenUp = std::make_shared<GivenUp>();
    std::optional<Lines> answer = Await(
        "The repository run",
        [repo, work, select, dir, givenUp](const RepoStop& stop) {
            RepoAnswer a = work(*repo, stop);
            if (!select) givenUp->SignalIfGivenUp(dir);
            return a;
        },
        !repo->FileStore(), gone, &unknown);
    if (unknown && !select) {
        // The flag must be set before the signal. A change that ended earlier is covered by the
        // signal on the next line; one that ends later finds the flag and signals by itself.
        givenUp->flag = true;
        SignalUnknownChange(dir, !gone);
    }
    if (gone) return std::nullopt;
    // A statement given up still holds its connection: the next run opens another.
    if (abandoned_ && !repo->FileStore()) repo_ = std::make_shared<JobRepository>(repo->Settings());
    // A failed run empties ResultRows, so rows of an earlier answer are not taken for this one's.
    ResultRows = answer ? *answer : Lines{};
    return answer;
}

std::optional<Lines> TFBrisaJobMain::RunNewJob(const NewJobBatch& batchFor, bool& gone) {
    gone = false;
    if (!repo_) return std::nullopt;
    std::shared_ptr<JobRepository> repo = repo_;
    // Shared with the worker, which may still store an id here after the wait was given up.
    auto given = std::make_shared<long long>(0);
    const long long floor = MaxJobId;
    const std::string dir = InstallDir();
    bool unknown = false;
    auto givenUp = std::make_shared<GivenUp>();
    std::optional<Lines> answer = Await(
        "The repository run",
        [repo, batchFor, floor, given, dir, givenUp](const RepoStop& stop) {
            NewJobAnswer added = repo->InsertNewJob(floor, batchFor, stop);
            *given = added.jobId;
            givenUp->SignalIfGivenUp(dir);
            return added.answer;
        },
        !repo->FileStore(), gone, &unknown);
    if (unknown) {
        givenUp->flag = true;
        SignalUnknownChange(dir, !gone);
    }
    if (gone) return std::nullopt;
    if (abandoned_ && !repo->FileStore()) repo_ = std::make_shared<JobRepository>(repo->Settings());
    // The id is read only once the run has returned it; an id handed out is never given again.
    if (answer && *given > 0) {
        // The highest id never goes down: with MaxJobId at 40, a given 43 raises it to 43, while
        // 38 would leave 40.
        MaxJobId = std::max(MaxJobId, *given);
        const QSignalBlocker block(CBPJobID);
        SetText(CBPJobID, std::to_string(*given));
    }
    ResultRows = answer ? *answer : Lines{};
    return answer;
}

bool TFBrisaJobMain::WidenRepository(bool& gone) {
    gone = false;
    // Nothing to widen counts as success; false is left for a closed window or a run that gave no
    // answer.
    if (!repo_ || repo_->ColumnsWidened()) return true;
    std::shared_ptr<JobRepository> repo = repo_;
    std::optional<Lines> said = Await(
        "The repository run", [repo](const RepoStop& stop) { return repo->WidenColumns(stop); }, true,
        gone);
    if (gone) return false;
    if (abandoned_) repo_ = std::make_shared<JobRepository>(repo->Settings());
    if (!said) return false;
    for (const std::string& line : *said) AppDialogs().ShowMessage(MaskedText(line, Secrets()));
    return true;
}

std::map<std::string, int> TFBrisaJobMain::NarrowColumns() const {
    return repo_ ? repo_->NarrowColumns() : std::map<std::string, int>{};
}

void TFBrisaJobMain::FormCreate() {
    // Only the first three letters decide, so "ORACLE" selects Oracle; an unknown or empty type
    // leaves the radio buttons as they are.
    const std::string type = FData ? FData->ServerTypeSlot.substr(0, 3) : std::string();
    if (type == "SQL") RBPSqlServer->setChecked(true);
    if (type == "ORA") RBPOracle->setChecked(true);
    if (type == "SYB") RBPSybase->setChecked(true);
    std::error_code ec;
    JobRepoSettings settings;
    settings.installDir = InstallDir();
    settings.program = "bin/kvosql";
    if (FData && FData->LoginTimeout > 0) settings.loginTimeoutSeconds = FData->LoginTimeout;
    // This repository has no record yet, because its one task is to fetch it; the lasting one is
    // made at the end from the same settings plus the record.
    auto opener = std::make_shared<JobRepository>(settings);
    bool gone = false;
    std::optional<Lines> answer = Await(
        "The repository record",
        [opener](const RepoStop& stop) { return opener->RunFile("brisajob.sdb", {"repo"}, stop); }, false,
        gone);
    if (gone) return;
    RepoRecord record;
    // The empty error stands for a run that gave no lines. Await has already shown what there was
    // to show, so no second message follows.
    Status read = answer ? ReadRepoRecord(*answer, record) : Status::Error("");
    if (!read.ok()) {
        // Without the five repository values no tab can work.
        if (!read.message().empty()) AppDialogs().ShowMessage(read.message());
        PageControl7->setEnabled(false);
        for (QPushButton* b : {SBAdd, SBEdit, SBDelete, SBList}) b->setEnabled(false);
        return;
    }
    if (Status s = WriteRepoFile(InstallDir(), record); !s.ok()) AppDialogs().ShowMessage(s.message());
    // The repository's index nearly full and unable to grow: the history stops once it is full.
    for (const std::string& line : *answer)
        if (IsKvoWarningLine(line)) AppDialogs().ShowMessage(line);
    Repo = record;
    settings.record = record;
    repo_ = std::make_shared<JobRepository>(settings);
}

std::vector<std::string> TFBrisaJobMain::Secrets() const {
    Lines secrets = {Text(EHPassword), Repo.password};
    // Field 3 of the host rows is masked along with the typed host password and the repository's
    // own.
    for (const Lines* rows : {&hostTabRows_, &HostRows})
        for (const std::string& line : *rows) secrets.push_back(Field(Fields(line), 3));
    return secrets;
}

void TFBrisaJobMain::ShowAnswer(const Lines& lines) {
    std::string text;
    for (const std::string& l : MaskedAnswer(lines, Secrets())) text += (text.empty() ? "" : "\n") + l;
    AppDialogs().ShowMessage(text);
}

void TFBrisaJobMain::ChangeSignal() {
    if (Status s = WriteChangeSignal(InstallDir()); !s.ok()) AppDialogs().ShowMessage(s.message());
}

// True only when the list was read. A failed read empties the box, but a closed window returns
// before the box is touched, as it may be gone too.
bool TFBrisaJobMain::FillJobIds(DropDownComboBox* box) {
    bool gone = false;
    std::optional<Lines> answer = RunRepo({"select jobid from qj_procs"}, true, gone);
    if (gone) return false;
    SetSortedItems(box, answer ? DataLines(*answer) : Lines{});
    return answer.has_value();
}
