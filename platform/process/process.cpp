#include "platform/process/process.h"

Process::~Process() = default;
Status Process::Start(const ProcessSpec& what) { return Status::Error("Unable to Execute: " + what.program); }
ProcessResult Process::Wait(const WaitOptions&) { return {}; }
void Process::Terminate(std::chrono::milliseconds) {}
void Process::Kill() {}
bool Process::PollOnce(int) { return false; }
void Process::SignalGroup(int) {}
bool Process::TryReap() { return false; }
void Process::CloseFds() {}
ProcessResult RunProcess(const ProcessSpec& what, const WaitOptions& options) {
    Process p;
    ProcessResult r;
    r.status = p.Start(what);
    if (r.status) r = p.Wait(options);
    return r;
}
Status StartDetached(const ProcessSpec& what) { return Status::Error("Unable to Execute: " + what.program); }
std::string ResolveProgram(const std::string& name, const std::string&) { return name; }
std::string RunningProgramDir() { return {}; }
