#include <sys/stat.h>
#include <unistd.h>

#include "agent/scheduler/agentform.h"
#include "agent/worker/slotworker.h"
#include "platform/files/files.h"
#include "platform/process/coredumps.h"
#include "platform/ui/guard.h"

int main(int argc, char** argv) {
    // What the agent and its clients write holds passwords and data: ours alone. A job's own program
    // and the reports the jobs name take the umask the agent was started with.
    UsePrivateUmask();
    // The agent holds logins: no core file may keep them.
    ForbidCoreDumps();
    GuardedApplication app(argc, argv);
    app.setApplicationName("velmoraagent");
    int code = 1;
    {
        AgentOptions options;
        options.makeRunner = MakeSlotWorkers;
        TFKVOQJAMAIN board(std::move(options));
        // A stop by signal (a logout, kill, Ctrl+C) ends the runs as the stop file does.
        board.WatchStopSignals();
        if (board.FormCreate()) {
            board.show();
            code = app.exec();
            if (board.Failed()) code = 1;
        } else if (board.Stopped()) {
            code = 0;  // stopped during its start-up
        }
    }
    // Released clients and any worker past its bound are not waited for.
    ::_exit(code);
}
