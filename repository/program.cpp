#include "repository/program.h"

#include <unistd.h>

#include <cstdio>

#include "common/kvo/kvorunner.h"
#include "common/kvo/recordfile.h"
#include "platform/files/files.h"
#include "repository/engine.h"

namespace kvo {

namespace {

// Every file a run writes goes through here: atomic, so a caller never reads half a file, through
// the temporary name the runner removes with the run's files, so a run killed midway leaves no copy
// of an answer; 0600, as the output of a select or an update carries the stored passwords. Without
// `syncFolder` the caller flushes the folder once for the files it writes together.
bool SaveLines(const std::string& path, const std::vector<std::string>& lines, bool syncFolder = true) {
    return WriteFileAtomicVia(path, KvoTempOf(path), JoinCrLf(lines), kSecretFileMode, syncFolder).ok();
}

// The one answer writer: the output file once, whole, then the done file, which tells the caller its
// answer is whole and so follows only an answer on the disk. One that cannot be saved (a full disk)
// goes to the error file instead and leaves no done file and the exit code 1, so the caller reports
// the failed run rather than read no rows as the answer. The answer of a run that wrote to the
// repository is synced with it; one that only read holds nothing a crash could lose (its caller
// goes with it, and reads it at once), so its names are put in place without a wait for the disk.
class AnswerFiles {
  public:
    explicit AnswerFiles(const std::string& sqlFile)
        : out_(sqlFile + ".out"), done_(sqlFile + ".done"), err_(sqlFile + ".out9.err") {}

    int Answer(const std::vector<std::string>& lines, bool durable = true) const {
        const Status saved =
            durable ? WriteFileAtomicVia(out_, KvoTempOf(out_), JoinCrLf(lines), kSecretFileMode, false)
                    : PutFileInPlace(out_, KvoTempOf(out_), JoinCrLf(lines), kSecretFileMode);
        if (!saved.ok()) {
            ::unlink(out_.c_str());
            SaveLines(err_, lines);
            return 1;
        }
        // An empty file is whole as soon as it has its name; one flush of the folder then keeps
        // both names.
        if (!WriteScratchFile(done_, "", kSecretFileMode).ok()) {
            Done({}, lines);
            return 0;
        }
        if (durable) SyncFolderOf(done_);
        return 0;
    }
    // The done file alone (the script is missing); `fallback` is saved under its name when the
    // lines cannot be.
    void Done(const std::vector<std::string>& lines, const std::vector<std::string>& fallback) const {
        if (!SaveLines(done_, lines)) SaveLines(done_, fallback);
    }

  private:
    std::string out_, done_, err_;
};

// Each record text with "->" and its length, after two lines for the empty reads before the first one.
void ListDump(const RecordFile& file, const std::string& dumpFile) {
    std::vector<std::string> lines = {"->0", "->0"};
    try {
        for (int r = 0; r < file.RecordCount(); ++r) {
            const std::string_view text = file.Text(r);
            lines.push_back(std::string(text) + "->" + std::to_string(text.size()));
        }
    } catch (const EngineError& e) {
        lines.push_back(e.what());
    }
    SaveLines(dumpFile, lines);
}

}  // namespace

const char* const kUsage =
    "usage: kvosql REPOSITORY,SCRIPT [-d]\n"
    "  runs the statements of SCRIPT against the repository file REPOSITORY and answers in\n"
    "  SCRIPT.out, then SCRIPT.done; SCRIPT LIST dumps the records into LISTxxx9.log; -d also\n"
    "  writes the engine's trace into SCRIPT.trace9\n";

int RunKvoSqlProgram(const std::vector<std::string>& args) {
    // A first argument other than "file,script" is a slip (a lone file, --help): answer files named
    // after it would land where nobody reads them, beside a repository or in the current folder.
    const size_t comma = args.empty() ? std::string::npos : args[0].find(',');
    if (args.empty() || comma == std::string::npos || comma == 0 || comma + 1 == args[0].size()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    const std::string& arg = args[0];
    const bool debug = args.size() > 1 && args[1] == "-d";
    const std::string dbFile = arg.substr(0, comma);
    const std::string sqlFile = arg.substr(comma + 1);
    const AnswerFiles answer(sqlFile);

    if (!FileExists(dbFile)) return answer.Answer({"Database <" + dbFile + "> is missing..."});
    RecordFile file;
    if (Status s = file.Open(dbFile); !s.ok()) {
        // Running against a file that cannot be written would report writes that never happened.
        return answer.Answer({"Database <" + dbFile + "> cannot be opened for writing: " + s.message()});
    }
    if (sqlFile == "LIST") {
        ListDump(file, "LISTxxx9.log");
        return 0;
    }
    std::string text;
    if (!FileExists(sqlFile) || !ReadFileText(sqlFile, text).ok()) {
        answer.Done({">>> File not found..." + sqlFile}, {});
        return 0;
    }

    Engine engine(file);
    engine.SetTracing(debug);
    // Nobody reads the answer before the done file: it is written once, after the last batch, so a
    // run of many batches costs no more than its lines.
    engine.parse_sql(text);
    const bool wrote = file.Wrote();
    file.Close();
    if (debug) SaveLines(sqlFile + ".trace9", engine.Trace());
    // A script without "go" ran nothing and has no answer, only its done file.
    if (engine.Batches() == 0) {
        answer.Done({}, {});
        return 0;
    }
    return answer.Answer(engine.MData(), wrote);
}

}  // namespace kvo
