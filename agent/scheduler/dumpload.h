// Dump, load, export and import jobs: the saved definition their parameter 1 names becomes the
// job's client script (or Oracle parameter file) as the backup window's Run composes it (its
// compression level, the date suffix in every file it names, the database or user it names),
// the steps that bring a loaded database online and keep its users, and the query listing the
// sessions to end first. A restore that keeps SQL Server users copies them with two bcp steps the
// worker runs as argument vectors, so no password reaches a command line or a script.
// Threading: pure functions; any thread.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "agent/scheduler/handoff.h"
#include "common/kvo/bnrdefinitions.h"
#include "platform/text/datetime.h"

struct DumpLoadPlan {
    std::string command, flagA, flagB, devType, importUser;
    // the job's kind; "IA" for an Oracle whole-user import, "LT" for a load that only lists its dump
    std::string kind;
    std::vector<std::string> script;       // the job id + ".sql8"
    std::vector<std::string> sessionList;  // the job id + ".sql81" (empty: none)
    std::vector<std::string> beforeBcp;    // the job id + ".sql84": the copies, before the load
    std::vector<BcpStep> bcpSteps;         // SQL Server retained users
    std::vector<std::string> afterBcp;     // the job id + ".sql83"
    bool wholeUserImport = false;          // the job id + ".sql82" comes from the dictionary
    std::vector<std::string> definition;   // the definition's lines as framed for the client
    std::string failure;                   // not empty: the job ends "Error" with it
    std::vector<std::string> log;
};

// The plan of `job` (slot, id, server type, version, kind, parameter 2) from its definition. An
// Oracle parameter file's masked USERID password is the job's own for its login, else the
// definition's (its stored password, unscrambled with `passwordAlphabet`, else an older row's
// orapass); none known fails the plan.
DumpLoadPlan PlanDumpLoad(const CurrentJob& job, const DumpLoadDefinition& def, const DateTime& now,
                          const std::string& passwordAlphabet);

using DictionaryRows = std::vector<std::vector<std::string>>;
// Runs selects on a data source (the connection string holds its login) and answers each one's
// rows, every value as text.
using DictionaryFn =
    std::function<Status(const std::string& connection, const std::vector<std::string>& sql,
                         std::vector<DictionaryRows>& answers)>;
// The one over ODBC: a login time-out of 30 s; the password stays in the connection string.
Status ReadDictionary(const std::string& connection, const std::vector<std::string>& sql,
                      std::vector<DictionaryRows>& answers);

// The three dictionary selects of an Oracle user: its definition with quotas, its roles, its system
// privileges.
std::vector<std::string> OracleUserQueries(const std::string& user);
// The script that drops and re-creates `user` from the rows those selects answered: users,
// tablespaces, roles and the profile as Oracle identifiers (a predefined role or profile bare), a
// system privilege only as its words. Refused, with `script` empty and before anything is dropped,
// without the user's row or password hash, or when a value holds a line break or a name a double
// quote.
Status OracleUserScript(const std::string& jobId, const std::string& user, const DictionaryRows& userRows,
                        const DictionaryRows& roleRows, const DictionaryRows& privilegeRows,
                        std::vector<std::string>& script);
