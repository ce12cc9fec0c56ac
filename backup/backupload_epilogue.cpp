// The steps of a run after its load: the plan's online step and the kept users and grants put back
// from their copies, then the copies dropped.
#include "backup/backupload.h"
#include "backup/backupload_parts.h"
#include "backup/backupload_runner.h"

#include <cctype>

using namespace backupui;

bool TFBackupLoad::FinishLoad(RunGuard& guard) {
    QPointer<TFBackupLoad> self(this);
    WindowRunner runner(*this, guard, plan_);
    const WalkOutcome out = WalkAfterLoad(plan_, runner, walk_);
    if (!self) return false;
    SetStatus(2, "");
    if (out.end == WalkEnd::Done) return true;
    if (out.end == WalkEnd::Failed) {
        std::string what = PlanStepText(out.step);
        what[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(what[0])));
        StepFailed(what, out.why);
        EndRun("Epilogue failed at " + PlanStepText(out.step), true);
    } else {
        EndRun("Process Stopped", true);
    }
    return false;
}
