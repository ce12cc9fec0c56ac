#include "repository/program.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "repository/engine.h"
#include "repository/recordfile.h"

namespace kvo {

namespace {

std::string CrLfText(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) text += line + "\r\n";
    return text;
}

// Writes under a temporary name and renames it into place, so a caller never reads half a file.
// Mode 0600: the output of a select or an update carries the stored passwords.
bool SaveFile(const std::string& path, const std::string& text) {
    const std::string temp = path + ".tmp" + std::to_string(getpid());
    int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    const char* data = text.data();
    size_t left = text.size();
    bool ok = true;
    while (left > 0) {
        ssize_t n = ::write(fd, data, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        data += n;
        left -= static_cast<size_t>(n);
    }
    ok = (::close(fd) == 0) && ok;
    if (ok && std::rename(temp.c_str(), path.c_str()) == 0) return true;
    ::unlink(temp.c_str());
    return false;
}

bool FileExists(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

void WriteDone(const std::string& doneFile, const std::vector<std::string>& lines,
               const std::vector<std::string>& fallback) {
    if (!SaveFile(doneFile, CrLfText(lines))) SaveFile(doneFile, CrLfText(fallback));
}

// Each record text with "->" and its length, after two lines for the empty reads before the first one.
void ListDump(const RecordFile& file, const std::string& dumpFile) {
    std::vector<std::string> lines = {"->0", "->0"};
    for (const std::string& text : file.Texts()) lines.push_back(text + "->" + std::to_string(text.size()));
    SaveFile(dumpFile, CrLfText(lines));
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

    if (!FileExists(dbFile)) {
        const std::vector<std::string> lines = {"Database <" + dbFile + "> is missing..."};
        SaveFile(outFile, CrLfText(lines));
        WriteDone(doneFile, {}, lines);
        return 0;
    }
    RecordFile file;
    if (Status s = file.Open(dbFile); !s.ok()) {
        // Running against a file that cannot be written would report writes that never happened.
        const std::vector<std::string> lines = {"Database <" + dbFile + "> cannot be opened for writing: " +
                                                s.message()};
        SaveFile(outFile, CrLfText(lines));
        WriteDone(doneFile, {}, lines);
        return 0;
    }
    if (sqlFile == "LIST") {
        ListDump(file, "LISTxxx9.log");
        return 0;
    }
    std::ifstream in(sqlFile, std::ios::binary);
    if (!in) {
        WriteDone(doneFile, {">>> File not found..." + sqlFile}, {});
        return 0;
    }
    std::stringstream text;
    text << in.rdbuf();

    Engine engine(file);
    engine.parse_sql(text.str(), [&](const std::vector<std::string>& mdata) {
        ::unlink(outFile.c_str());
        if (!SaveFile(outFile, CrLfText(mdata))) SaveFile(errFile, CrLfText(mdata));
    });
    file.Close();
    if (debug) SaveFile(sqlFile + ".trace9", CrLfText(engine.Trace()));
    WriteDone(doneFile, {}, engine.MData());
    return 0;
}

}  // namespace kvo
