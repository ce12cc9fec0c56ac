// Dump, load, export and import jobs: the saved definition their parameter 1 names becomes the plan
// the backup window's Run walks too (common/sqltext's dumploadplan.h), which the job's worker walks
// step by step: the dump read before anything of the target changes, the users copied by database
// and put back in one transaction, the Oracle tool of the server's version, the user of a
// whole-schema import made again as it was.
// Threading: pure functions; any thread.
#pragma once

#include <string>
#include <vector>

#include "agent/scheduler/handoff.h"
#include "common/kvo/bnrdefinitions.h"
#include "common/sqltext/dumploadplan.h"
#include "platform/text/datetime.h"

struct DumpLoadPlan {
    std::string command, flagA, flagB, devType, importUser;
    std::string kind;  // the job's kind; "IA" for an Oracle whole-user import
    // The steps the worker walks. An Oracle statement holds its USERID passwords: it goes to the
    // worker in memory and into a 0600 parameter file, never into a log.
    DumpLoadRunPlan run;
    std::string failure;  // not empty: the job ends "Error" with it
    std::vector<std::string> log;
};

// The plan of `job` (slot, id, server type, version, kind) from its definition, dated `now`. An
// Oracle parameter file's masked USERID password is the job's own for its login, else the
// definition's (its stored password, unscrambled with `passwordAlphabet`, else an older row's
// orapass); none known fails the plan.
DumpLoadPlan PlanDumpLoad(const CurrentJob& job, const DumpLoadDefinition& def, const DateTime& now,
                          const std::string& passwordAlphabet);
