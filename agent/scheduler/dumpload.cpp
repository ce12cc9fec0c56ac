#include "agent/scheduler/dumpload.h"

#include <algorithm>
#include <cstdlib>

#include "common/session/bnrpassword.h"
#include "common/text/secrets.h"
#include "platform/text/strings.h"

DumpLoadPlan PlanDumpLoad(const CurrentJob& job, const DumpLoadDefinition& def, const DateTime& now,
                          const std::string& passwordAlphabet) {
    DumpLoadPlan p;
    const bool oracle = job.serverType == "ORA";
    p.kind = job.dumpLoadKind;
    p.devType = def.devtype;
    p.flagA = oracle ? def.orauser : def.onlinedb;
    p.flagB = oracle ? def.orapass : def.agu;
    p.log.push_back("Get Dump/Load SQL " + def.name + "," + job.dumpLoadKind);
    // The plan the window's Run walks on the same definition.
    DumpLoadRequest r;
    r.kind = job.serverType;
    r.version = std::atoi(job.version.c_str());
    r.op = job.dumpLoadKind;
    r.lines = def.lines;
    r.box = oracle ? def.orauser : def.dbname;
    r.cmptype = def.cmptype;
    r.cmplevel = def.cmplevel;
    r.suffix = {def.suffix, DateSuffix(def.suffix, now)};
    r.when = now;
    r.online = def.onlinedb == "Y";
    r.keepUsers = def.agu == "Y";
    r.wholeUser = def.devtype == "A";
    if (Status planned = PlanDumpLoadRun(r, p.run); !planned) {
        p.failure = planned.message();
        return p;
    }
    // A job saved before the jobs window refused it.
    if (const std::string problem = DatedLoadProblem(r.kind, r.op, p.run.composed, def.suffix, r.version);
        !problem.empty()) {
        p.failure = problem;
        return p;
    }
    p.command = oracle ? def.dbname : p.run.target;
    p.importUser = oracle ? p.run.target : p.flagA;
    if (p.run.wholeUser) p.kind = "IA";
    // The workbench keeps USERID's password masked: the parameter file (0600) gets the job's own for
    // its login, else the one kept with the definition.
    const std::vector<std::string> shown = oracle ? MaskUseridLines(p.run.statement) : p.run.statement;
    if (oracle) {
        std::vector<std::string> filled;
        if (Status st = FillUseridPasswords(p.run.statement, job.login, job.password,
                                            DefinitionPassword(def, passwordAlphabet), filled);
            !st) {
            p.failure = st.message().find("double quote") != std::string::npos
                            ? st.message()
                            : "password_not_stored.." + def.orauser;
            return p;
        }
        p.run.statement = filled;
        // The statement is dated again from this when the newest dump is found.
        if (Status again = FillUseridPasswords(p.run.composed, job.login, job.password,
                                               DefinitionPassword(def, passwordAlphabet), filled);
            again)
            p.run.composed = filled;
    }
    p.log.push_back("Final DumpLoad SQL:");
    for (const std::string& line : shown) p.log.push_back(MaskSecrets(line));
    // An Oracle definition's flag B is the import user's password.
    p.log.push_back("online agu imptype impuser: " + p.flagA + "," + (oracle ? "****" : p.flagB) + "," +
                    p.devType + "," + p.importUser);
    const auto has = [&](PlanStep step) {
        return std::find(p.run.steps.begin(), p.run.steps.end(), step) != p.run.steps.end();
    };
    if (has(PlanStep::EndSessions))
        p.log.push_back(oracle ? "-- Import All , killing processes" : "-- Load Database , killing processes");
    return p;
}
