// The stub driver's script for an Adaptive Server Enterprise as a connect finds it: the version
// line, the roles, the login's default database and the database list. Tests take the defaults and
// change what their case needs. Plain text building; any thread.
#pragma once

#include <string>
#include <vector>

#include "tests/support/versionstatements.h"

namespace odbcstub {

struct AseAnswers {
    std::string version = "Adaptive Server Enterprise/15.7/EBF 26666/P/x86_64/Linux";
    std::string versionType = "VARCHAR";
    std::string roles = "sa_role sso_role";
    std::string loginDatabase = "pubs2";
    std::vector<std::string> databases = {"tempdb", "master", "pubs2"};
};

inline std::string AseScript(const AseAnswers& answers = {}) {
    std::string script;
    // The one version statement of every reader (the connect, the registration, the agent).
    script += std::string("match exact ") + versionstatements::kAse + "\n";
    script += "  columns version " + answers.versionType + "(255)\n";
    script += "  row " + answers.version + "\nend\n";
    script += "match exact select show_role()\n  columns VARCHAR(100)\n  row " + answers.roles + "\nend\n";
    script += "match regex master\\.\\.syslogins\n  columns VARCHAR(60)\n";
    script += "  row " + answers.loginDatabase + "\nend\n";
    script += "match exact select convert(varchar(255),name) from master..sysdatabases\n";
    script += "  columns VARCHAR(255)\n";
    for (const std::string& database : answers.databases) script += "  row " + database + "\n";
    script += "end\n";
    return script;
}

}  // namespace odbcstub
