// The job types and what `param1`, `param2` and `outfmt` of a job mean for each: one vocabulary
// of the job window, which writes job definitions, and the job agent, which runs them. Also the
// nine types whose runs leave history lines, and the output file names proposed in the install
// directory's Data folder. Constant data and pure functions; any thread.
#pragma once

#include <optional>
#include <string>
#include <vector>

// What the list of the first box offers.
enum class JobParamList {
    None,
    Logins,           // the server's logins (Oracle: users), "ALL" first
    Spaces,           // databases (Oracle: tablespaces), "ALL" first
    PermanentSpaces,  // databases (Oracle: permanent tablespaces), "ALL" first
    Definitions,      // saved dump and load definitions of the job's kind
    GetPut,           // "GET", "PUT"
};

// The output-format box.
enum class JobOutFormat { Hidden, Formats, Direction };

// How the second box is proposed for a new job.
enum class JobDefault2 {
    None,
    Text,        // default2 as it stands
    DataFolder,  // the Data folder itself
    OutputFile,  // the Data folder, the data source and suffix
    Definition,  // the Data folder, the data source, ".", the definition name and suffix
};

struct JobTypeInfo {
    std::string word;
    std::string caption1, caption1Oracle;  // box 1's caption (the Oracle one where it differs)
    bool showBox1 = true, showCaption1 = true;
    std::string caption2;
    bool showBox2 = true, showCaption2 = true;
    std::string default1, default1Oracle;  // written into box 1 for a new job
    JobDefault2 default2 = JobDefault2::None;
    std::string default2Text;    // the text of JobDefault2::Text
    std::string suffix;          // of the output file names
    std::string definitionKind;  // dltype of the saved definitions ("DD", "E", ...)
    JobParamList list = JobParamList::None;
    bool dots1 = false, dots2 = false;  // the "..." file choosers
    JobOutFormat outFormat = JobOutFormat::Hidden;
    bool panel = true;  // false: the type has no parameters
};

// Every type, sorted by word.
const std::vector<JobTypeInfo>& JobTypes();
std::vector<std::string> JobTypeWords();
// The type of a word compared in capitals; nullptr for a word of no type.
const JobTypeInfo* FindJobType(const std::string& word);

// "FTP", "ERROR_LOG", "ALERT_LOG", compared exactly: they name a host instead of a data source.
bool IsHostJob(const std::string& word);
// The ten dump and load types.
bool IsDefinitionJob(const JobTypeInfo& type);
// "qj_bnr_ora" for EXPORT and IMPORT, else "qj_bnr_sqlsyb".
std::string DefinitionTable(const JobTypeInfo& type);

// The types whose runs the agent records line by line (the History tab's process types).
const std::vector<std::string>& HistoryJobTypes();

// The output formats of a report, and the copy directions of BCP.
const std::vector<std::string>& ReportFormats();
const std::vector<std::string>& CopyDirections();

// A bulk copy's direction as typed or stored: "in" or "out" in any case, blanks around it dropped;
// none for anything else (bcp reads "IN" as a copy in, where an exact test would take it for out).
std::optional<std::string> BcpDirection(const std::string& text);

// `<dataFolder>/<dataSource><suffix>`, or `<dataFolder>/<dataSource>.<definition><suffix>` for the
// dump and load types: the name proposed for a new job's second box.
std::string JobOutputFile(const std::string& dataFolder, const JobTypeInfo& type,
                          const std::string& dataSource, const std::string& definition);
// The second box for a new job; empty when the type proposes nothing.
std::string JobDefault2Text(const std::string& dataFolder, const JobTypeInfo& type,
                            const std::string& dataSource, const std::string& definition);
// The first box for a new job on this server type ("ORACLE" or another).
std::string JobDefault1Text(const JobTypeInfo& type, const std::string& serverType);
std::string JobCaption1(const JobTypeInfo& type, const std::string& serverType);

// The catalogue statement of a list of box 1 for the server type, as one text (no trailing ";",
// which Oracle refuses over ODBC); empty for a list that is not read from the server.
std::string JobParamListSql(JobParamList list, const std::string& serverType);
