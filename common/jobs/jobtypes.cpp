#include "common/jobs/jobtypes.h"

#include <algorithm>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

JobTypeInfo Dump(const std::string& word, const std::string& kind, const std::string& suffix) {
    JobTypeInfo t;
    t.word = word;
    t.caption1 = "Name";
    t.caption2 = "OutPut";
    t.default2 = JobDefault2::Definition;
    t.suffix = suffix;
    t.definitionKind = kind;
    t.list = JobParamList::Definitions;
    return t;
}

// A type that only writes a file: box 1 and its caption hidden.
JobTypeInfo Script(const std::string& word, const std::string& suffix, bool dots2) {
    JobTypeInfo t;
    t.word = word;
    t.showBox1 = t.showCaption1 = false;
    t.caption2 = "OutPut File ";
    t.default2 = JobDefault2::OutputFile;
    t.suffix = suffix;
    t.dots2 = dots2;
    return t;
}

std::vector<JobTypeInfo> BuildTypes() {
    std::vector<JobTypeInfo> v;
    JobTypeInfo t;

    t = {};
    t.word = "AUDITING";
    t.caption1 = "Users";
    t.caption2 = "Commands";
    t.list = JobParamList::Logins;
    v.push_back(t);

    t = {};
    t.word = "BCP";
    t.caption1 = "DB.Owner.Table";
    t.caption2 = "Output Location";
    t.default2 = JobDefault2::DataFolder;
    t.outFormat = JobOutFormat::Direction;
    v.push_back(t);

    t = {};
    t.word = "BLOCKED_PROCESSES";
    t.caption1 = "Duration";
    t.showBox1 = false;
    t.caption2 = "(Minutes)";
    t.default2 = JobDefault2::Text;
    t.default2Text = "10";
    v.push_back(t);

    t = {};
    t.word = "LONG_RUNNING_TRANS";
    t.showBox1 = t.showCaption1 = false;
    t.caption2 = "Duration (Minutes)";
    t.default2 = JobDefault2::Text;
    t.default2Text = "20";
    v.push_back(t);

    t = {};
    t.word = "DBSPACE_FULL";
    t.caption1 = "Database(s)";
    t.caption1Oracle = "Tablespace(s)";
    t.caption2 = "Full%";
    t.default2 = JobDefault2::Text;
    t.default2Text = "80";
    t.list = JobParamList::Spaces;
    v.push_back(t);

    t = {};
    t.word = "DATABASE_GROWTH";
    t.caption1 = "Database";
    t.caption1Oracle = "TableSpace";
    t.showBox2 = t.showCaption2 = false;
    t.list = JobParamList::PermanentSpaces;
    v.push_back(t);

    for (const char* word : {"ERROR_LOG", "ALERT_LOG"}) {
        t = {};
        t.word = word;
        t.caption1 = "Search Word seperated by ; ";
        t.caption2 = "File Location";
        t.default1 = "shutdown;enough;dopen;fail;corrupt";
        t.default1Oracle = "ora-;shutdown;error";
        t.dots2 = true;
        v.push_back(t);
    }

    t = {};
    t.word = "FTP";
    t.caption1 = "PUT/GET ";
    t.caption2 = "File ";
    t.default1 = "GET";
    t.list = JobParamList::GetPut;
    v.push_back(t);

    t = {};
    t.word = "EXTERNAL_EXE";
    t.caption1 = "Exe File";
    t.caption2 = "ParamFile";
    t.dots1 = t.dots2 = true;
    v.push_back(t);

    t = {};
    t.word = "SQL_SCRIPT";
    t.caption1 = "Script Name";
    t.caption2 = "OutPut File ";
    t.dots1 = t.dots2 = true;
    t.outFormat = JobOutFormat::Formats;
    v.push_back(t);

    v.push_back(Dump("DUMP_DATABASE", "DD", ".dmp.log"));
    v.push_back(Dump("DUMP_TRAN", "DT", ".dtr.log"));
    v.push_back(Dump("LOAD_DATABASE", "LD", ".ld.log"));
    v.push_back(Dump("LOAD_TRAN", "LT", ".ltr.log"));
    v.push_back(Dump("BACKUP_DATABASE", "DD", ".bak.log"));
    v.push_back(Dump("BACKUP_TRAN", "DT", ".btr.log"));
    v.push_back(Dump("RESTORE_DATABASE", "LD", ".res.log"));
    v.push_back(Dump("RESTORE_TRAN", "LT", ".rtr.log"));
    v.push_back(Dump("EXPORT", "E", ".exp.log"));
    v.push_back(Dump("IMPORT", "I", ".imp.log"));

    v.push_back(Script("DISKINIT", ".dev", false));
    v.push_back(Script("CREATE_DATABASE", ".db", true));
    v.push_back(Script("DATABASE_OWNERS", ".dbo", true));
    v.push_back(Script("DBOPTIONS", ".dbopt", true));
    v.push_back(Script("TABLESPACE", ".ts", true));
    v.push_back(Script("FILELIST", ".fl", true));
    v.push_back(Script("SCHEMA", ".sch", true));
    v.push_back(Script("CONFIGURATION", ".cfg", true));

    for (const char* word : {"MAX_CONNECTIONS", "CONFIGURATION_MON"}) {
        t = {};
        t.word = word;
        t.panel = false;
        v.push_back(t);
    }
    std::sort(v.begin(), v.end(),
              [](const JobTypeInfo& a, const JobTypeInfo& b) { return a.word < b.word; });
    return v;
}

}  // namespace

const std::vector<JobTypeInfo>& JobTypes() {
    static const std::vector<JobTypeInfo> types = BuildTypes();
    return types;
}

std::vector<std::string> JobTypeWords() {
    std::vector<std::string> words;
    for (const JobTypeInfo& t : JobTypes()) words.push_back(t.word);
    return words;
}

const JobTypeInfo* FindJobType(const std::string& word) {
    const std::string upper = UpperCase(word);
    for (const JobTypeInfo& t : JobTypes()) {
        if (t.word == upper) return &t;
    }
    return nullptr;
}

bool IsHostJob(const std::string& word) {
    return word == "FTP" || word == "ERROR_LOG" || word == "ALERT_LOG";
}

bool IsDefinitionJob(const JobTypeInfo& type) { return type.list == JobParamList::Definitions; }

std::string DefinitionTable(const JobTypeInfo& type) {
    return type.word == "EXPORT" || type.word == "IMPORT" ? "qj_bnr_ora" : "qj_bnr_sqlsyb";
}

const std::vector<std::string>& HistoryJobTypes() {
    static const std::vector<std::string> types = {
        "AUDITING",          "BLOCKED_PROCESSES", "LONG_RUNNING_TRANS", "DBSPACE_FULL", "DATABASE_GROWTH",
        "CONFIGURATION_MON", "MAX_CONNECTIONS",   "ERROR_LOG",          "ALERT_LOG"};
    return types;
}

const std::vector<std::string>& ReportFormats() {
    static const std::vector<std::string> formats = {".htm", ".xls", ".tab", ".dlm"};
    return formats;
}

const std::vector<std::string>& CopyDirections() {
    static const std::vector<std::string> directions = {"in", "out"};
    return directions;
}

std::optional<std::string> BcpDirection(const std::string& text) {
    const std::string direction = LowerCase(Trim(text));
    for (const std::string& known : CopyDirections())
        if (direction == known) return known;
    return std::nullopt;
}

std::string JobOutputFile(const std::string& dataFolder, const JobTypeInfo& type,
                          const std::string& dataSource, const std::string& definition) {
    std::string name = dataFolder + "/" + dataSource;
    if (IsDefinitionJob(type)) name += "." + definition;
    return name + type.suffix;
}

std::string JobDefault2Text(const std::string& dataFolder, const JobTypeInfo& type,
                            const std::string& dataSource, const std::string& definition) {
    switch (type.default2) {
        case JobDefault2::Text:
            return type.default2Text;
        case JobDefault2::DataFolder:
            return dataFolder;
        case JobDefault2::OutputFile:
        case JobDefault2::Definition:
            return JobOutputFile(dataFolder, type, dataSource, definition);
        case JobDefault2::None:
            break;
    }
    return {};
}

std::string JobDefault1Text(const JobTypeInfo& type, const std::string& serverType) {
    return serverType == "ORACLE" && !type.default1Oracle.empty() ? type.default1Oracle : type.default1;
}

std::string JobCaption1(const JobTypeInfo& type, const std::string& serverType) {
    return serverType == "ORACLE" && !type.caption1Oracle.empty() ? type.caption1Oracle : type.caption1;
}

std::string JobParamListSql(JobParamList list, const std::string& serverType) {
    const bool oracle = serverType == "ORACLE";
    switch (list) {
        case JobParamList::Logins:
            return oracle ? "select username from all_users\r\norder by 1"
                          : "select " + WholeNameSql(serverType, "name") +
                                " from master..syslogins\r\norder by 1";
        case JobParamList::Spaces:
            return oracle ? "select tablespace_name from dba_tablespaces\r\norder by 1"
                          : "select " + WholeNameSql(serverType, "name") +
                                " from master..sysdatabases\r\norder by 1";
        case JobParamList::PermanentSpaces:
            return oracle ? "select tablespace_name from dba_tablespaces\r\nwhere contents = 'PERMANENT' "
                            "order by 1"
                          : "select " + WholeNameSql(serverType, "name") +
                                " from master..sysdatabases\r\norder by 1";
        default:
            break;
    }
    return {};
}
