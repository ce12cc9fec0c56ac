// The backup window as the runner of a dump or load plan's walk: each step a client run on a worker
// while the window waits, its lines in the grid and the run log, the question before the first step
// that changes anything. Internal to backup/; user-interface thread.
#pragma once

#include <QPointer>

#include "backup/backupload.h"
#include "common/client/dumploadwalk.h"

class TFBackupLoad::WindowRunner : public DumpLoadRunner {
  public:
    WindowRunner(TFBackupLoad& window, RunGuard& guard, const DumpLoadRunPlan& plan)
        : window_(&window), guard_(guard), plan_(plan) {}
    StepAnswer Run(PlanStep step, const std::vector<std::string>& sql, bool headings) override;
    StepAnswer ReadDumpWithTool(const DumpLoadRunPlan& plan) override;
    bool Confirm(const std::string& question) override;
    std::vector<LocalFile> LocalFiles(const std::string& directory) override;
    bool AsksDumpDate() const override { return true; }
    std::string DumpDate(const std::string& file, const std::string& proposed) override;
    void Say(PlanStep step, const std::string& text) override;

  private:
    QPointer<TFBackupLoad> window_;
    RunGuard& guard_;
    const DumpLoadRunPlan& plan_;
};
