#include "mainwindow/services/shutdown.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

namespace {

// Fixed names of the work files the workbench, its windows and the job front end write in the
// install directory. Output, marker, error and trace files of a script are recognised by their
// endings below.
const char* const kWorkFiles[] = {
    "kvomain9.sql", "kvodts9.sql",   "kvocfgd9.sql", "kvomon9.sql",     "kvomig9.sql",
    "kvodbe9.sql",  "qja9.sql",      "dsn9.dat",     "dsns9.dat",       "doitnow9",
    "childinsert9", "childinsert91", "condparm9",    "help9.txt",       "report9.sql",
    "popup9",       "confval9",      "histfile9",    "wh9.qry",         "ftpparam9",
    "ftpftp9",      "repo9",         "Repo9",        "amd9.txt",        "sql9.run",
    "openfile9",    "BOL9",          "options9.new", "options9.dat",    "wphost9.txt",
    "x99",          "xx9",           "xx99",         "xx999",           "xx9999",
    "xxkey9",       "xxx9",          "xxx99",        "xx9.sql",         "xxx9.sql",
    "xxx99.sql",    "cache9.txt",    "etl9.log",     "bnr9.schema.sql", "LISTxxx9.log",
    "env.out"};

// What a run adds to a script's name: its output, the done marker, the error file written when the
// output cannot be saved, and the trace.
const char* const kScriptEndings[] = {".out9.err", ".trace9", ".out", ".done"};

// A window's work files: its key (a kind and a number) followed by "9", "91" for a second list,
// and ".sql" for a script ("SQL29.sql", "Process391.sql", "Dashboard29"); the password export of a
// server group ("SYBASE.pwd9", "SYBASETemp.pwd9"); the preparatory log of a backup definition
// (the definition's name followed by ".log9").
const std::regex& WorkNamePattern() {
    static const std::regex pattern(
        "(DBExplore|SQL|Config|CfgDiff|HelpDB|Process|Schema|BackupLoad|FindColumn|GlobView|Migrate|"
        "SqlBuild|Table|SybDate|WHAdd|WHParameter|WHSelect|Ftp|DiffCmp|DataGraph|ETL|ERDiagram|"
        "Dashboard|BEdit|ShrinkDB|BrisaJobClient|Help|DBOption|DBAdmin|MDBAdmin|ODBAdmin|SRDBAdmin|"
        "ServerEntry|DataSource|Popup|DBECust|SqlCust|PMCust|ConfDlg|FtpDlg|FindDlg|ReplaceDlg|CondDlg)"
        "[0-9]+91?(\\.sql)?"
        "|(SYBASE|SQLSERVER|ORACLE|REPSYBASE)(Temp)?\\.pwd9"
        "|.+\\.log9");
    return pattern;
}

bool IsBaseWorkFile(const std::string& name) {
    for (const char* w : kWorkFiles)
        if (name == w) return true;
    return std::regex_match(name, WorkNamePattern());
}

}  // namespace

bool IsWorkFileName(const std::string& name) {
    if (IsBaseWorkFile(name)) return true;
    for (const char* ending : kScriptEndings) {
        const std::string e = ending;
        if (name.size() > e.size() && name.compare(name.size() - e.size(), e.size(), e) == 0)
            return IsWorkFileName(name.substr(0, name.size() - e.size()));
    }
    return false;
}

ShutdownResult RunShutdownCleanup(const ShutdownInput& input) {
    ShutdownResult result;
    // Without a known install directory nothing is written or deleted.
    if (input.installDir.empty()) return result;
    const fs::path dir(input.installDir);

    Status rem =
        WriteFileAtomic((dir / kPaneHeightFile).string(), WriteRtf(StringList{IntToStr(input.paneHeight)}));
    if (!rem.ok()) result.errors.push_back("Error: " + std::string(kPaneHeightFile) + ": " + rem.message());

    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(dir, ec)) {
        if (!e.is_regular_file(ec)) continue;
        const std::string name = e.path().filename().string();
        if (!IsWorkFileName(name)) continue;
        if (fs::remove(e.path(), ec)) {
            result.deleted.push_back(name);
        } else if (ec) {
            result.errors.push_back("Error: " + name + ": " + ec.message());
        }
    }
    std::sort(result.deleted.begin(), result.deleted.end());

    if (!Trim(input.dataSourceText).empty() && input.rememberLast == "Y") {
        Status env = WriteTextLines((dir / kLastDataSourceFile).string(), {input.dataSourceText});
        if (!env.ok())
            result.errors.push_back("Error: " + std::string(kLastDataSourceFile) + ": " + env.message());
    }
    return result;
}
