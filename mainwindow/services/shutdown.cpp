#include "mainwindow/services/shutdown.h"

#include <algorithm>
#include <filesystem>
#include <regex>

#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/text/strings.h"

namespace fs = std::filesystem;

namespace {

// Fixed names of the work files the workbench and its windows write in the install directory.
const char* const kWorkFiles[] = {"kvomain9.sql",
                                  "kvomain9.sql.out",
                                  "kvomain9.sql.done",
                                  "dsn9.dat",
                                  "dsns9.dat",
                                  "doitnow9",
                                  "childinsert9",
                                  "childinsert91",
                                  "condparm9",
                                  "help9.txt",
                                  "report9.sql",
                                  "popup9",
                                  "confval9",
                                  "histfile9",
                                  "wh9.qry",
                                  "ftpparam9",
                                  "ftpftp9",
                                  "repo9",
                                  "Repo9",
                                  "kvodts9.sql",
                                  "kvodts9.sql.out",
                                  "kvodts9.sql.done",
                                  "kvocfgd9.sql",
                                  "kvocfgd9.sql.out",
                                  "kvocfgd9.sql.done",
                                  "kvomon9.sql",
                                  "kvomon9.sql.out",
                                  "kvomon9.sql.done",
                                  "kvomig9.sql",
                                  "kvomig9.sql.out",
                                  "kvomig9.sql.done",
                                  "sql9.run",
                                  "env.out"};

// A window's work files: its key (a kind and a number) followed by "9" and the rest of the name
// ("SQL29.sql", "SQL29.sql.out", "Process391.sql").
const std::regex& WindowKeyPattern() {
    static const std::regex pattern(
        "(DBExplore|SQL|Config|CfgDiff|HelpDB|Process|Schema|BackupLoad|FindColumn|GlobView|Migrate|"
        "SqlBuild|"
        "Table|SybDate|WHAdd|WHParameter|WHSelect|Ftp|DiffCmp|DataGraph|ETL|ERDiagram|Dashboard|BEdit|"
        "ShrinkDB|BrisaJobClient|Help|DBOption|DBAdmin|MDBAdmin|ODBAdmin|SRDBAdmin|ServerEntry|DataSource|"
        "Popup|DBECust|SqlCust|PMCust|ConfDlg|FtpDlg|FindDlg|ReplaceDlg|CondDlg)[0-9]+9[0-9]*\\.sql"
        "(\\.out|\\.done)?");
    return pattern;
}

}  // namespace

bool IsWorkFileName(const std::string& name) {
    for (const char* w : kWorkFiles)
        if (name == w) return true;
    return std::regex_match(name, WindowKeyPattern());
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
