#include "repository/program.h"

#include <unistd.h>

#include "platform/files/files.h"
#include "repository/engine.h"
#include "common/kvo/recordfile.h"

namespace kvo {

namespace {

// Atomic, so a caller never reads half a file; 0600, as the output of a select or an update carries
// the stored passwords.
bool SaveLines(const std::string& path, const std::vector<std::string>& lines) {
    return WriteFileAtomic(path, JoinCrLf(lines), kSecretFileMode).ok();
}

void WriteDone(const std::string& doneFile, const std::vector<std::string>& lines,
               const std::vector<std::string>& fallback) {
    if (!SaveLines(doneFile, lines)) SaveLines(doneFile, fallback);
}

// The done file tells the caller its answer is whole: it follows only an answer on the disk. One that
// could not be saved (a full disk) leaves no done file and the exit code 1, and the caller reports
// the failed run instead of reading no rows as the answer.
int Answer(const std::string& outFile, const std::string& doneFile, const std::vector<std::string>& lines) {
    if (!SaveLines(outFile, lines)) return 1;
    WriteDone(doneFile, {}, lines);
    return 0;
}

// Each record text with "->" and its length, after two lines for the empty reads before the first one.
void ListDump(const RecordFile& file, const std::string& dumpFile) {
    std::vector<std::string> lines = {"->0", "->0"};
    for (int r = 0; r < file.RecordCount(); ++r) {
        const std::string_view text = file.Text(r);
        lines.push_back(std::string(text) + "->" + std::to_string(text.size()));
    }
    SaveLines(dumpFile, lines);
}

}  // namespace

int RunKvoSqlProgram(const std::vector<std::string>& args) {
    if (args.empty()) return 0;
    const std::string& arg = args[0];
    const bool debug = args.size() > 1 && args[1] == "-d";
    const size_t comma = arg.find(',');
    const std::string dbFile = comma == std::string::npos ? std::string() : arg.substr(0, comma);
    const std::string sqlFile = comma == std::string::npos ? arg : arg.substr(comma + 1);
    const std::string outFile = sqlFile + ".out";
    const std::string doneFile = sqlFile + ".done";
    const std::string errFile = sqlFile + ".out9.err";

    if (!FileExists(dbFile)) return Answer(outFile, doneFile, {"Database <" + dbFile + "> is missing..."});
    RecordFile file;
    if (Status s = file.Open(dbFile); !s.ok()) {
        // Running against a file that cannot be written would report writes that never happened.
        return Answer(outFile, doneFile,
                      {"Database <" + dbFile + "> cannot be opened for writing: " + s.message()});
    }
    if (sqlFile == "LIST") {
        ListDump(file, "LISTxxx9.log");
        return 0;
    }
    std::string text;
    if (!FileExists(sqlFile) || !ReadFileText(sqlFile, text).ok()) {
        WriteDone(doneFile, {">>> File not found..." + sqlFile}, {});
        return 0;
    }

    Engine engine(file);
    engine.SetTracing(debug);
    bool answered = false;  // a "go" gave an answer
    engine.parse_sql(text, [&](const std::vector<std::string>& mdata) {
        // The answer so far, for a look while the run lasts: the caller reads only the whole one, saved
        // and synced below, so a run of many batches pays for one sync, not one a batch.
        ::unlink(outFile.c_str());
        if (!WriteScratchFile(outFile, JoinCrLf(mdata)).ok()) SaveLines(errFile, mdata);
        answered = true;
    });
    file.Close();
    // The done file says the answer is whole: one that cannot be saved (a full disk) leaves no done
    // file, no part of itself and the exit code 1.
    const bool saved = !answered || SaveLines(outFile, engine.MData());
    if (!saved) {
        ::unlink(outFile.c_str());
        SaveLines(errFile, engine.MData());
    }
    if (debug) SaveLines(sqlFile + ".trace9", engine.Trace());
    if (!saved) return 1;
    WriteDone(doneFile, {}, engine.MData());
    return 0;
}

}  // namespace kvo
