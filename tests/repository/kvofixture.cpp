/*
 * Drives the kvosql binary through files in a temporary directory and lets tests read or alter
 * repository bytes directly. A test calls NewRepository first; Run then saves a script, clears the
 * previous answer and hands over to RunArgs, which starts the process and collects its .out and
 * .done files. The table helpers go through Run, while the record helpers work on fixed-size pages
 * without the engine. The process runs in that same directory, so a bare file name means the same
 * file on both sides.
 */
#include "tests/repository/kvofixture.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process/process.h"
#include "common/kvo/recordfile.h"
#include "tests/support/testpaths.h"

// The name must be free, as CreateRepositoryFile never replaces a file: a test that wants a fresh
// repository removes the old one first.
void KvoSqlTest::NewRepository(const std::string& type, const std::string& name) {
    Status s =
        kvo::CreateRepositoryFile(Path(name), "~" + type + "~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00");
    ASSERT_TRUE(s.ok()) << s.message();
}

void KvoSqlTest::CreateTable(const std::string& name, const std::vector<std::string>& columns) {
    std::vector<std::string> lines = {"create table " + name, "("};
    lines.insert(lines.end(), columns.begin(), columns.end());
    lines.push_back(")");
    lines.push_back("go");
    // A script name of its own keeps the answer files of kvo9.sql, the default script, as they
    // were.
    KvoAnswer a = Run(lines, "velmora.sdb", "create9.sql");
    ASSERT_EQ(a.out, std::vector<std::string>{"Rows Affected: 1"}) << name;
}

int KvoSqlTest::DroppedTable(const std::string& db) {
    KvoAnswer made = Run({"create table dropped9 ( a char(5) null )", "go"}, db, "dropped9.sql");
    EXPECT_EQ(made.out, std::vector<std::string>{"Rows Affected: 1"});
    int id = 0;
    // Looks while the table still exists: a record "1021001 dropped9 T 1" gives id 1001, the four
    // characters after "102". Without a match the id stays 0.
    for (const std::string& text : Records(db))
        if (text.size() > 7 && text.compare(0, 3, "102") == 0 && text.ends_with(" dropped9 T 1"))
            id = std::stoi(text.substr(3, 4));
    EXPECT_EQ(Run({"drop table dropped9", "go"}, db, "dropped9.sql").out,
              std::vector<std::string>{"Rows Affected: 1"});
    return id;
}

// Adds whole pairs only, and counts `next` up only for a pair that went in, so a following call
// repeats no record number. With id 1001, next 100000 and length 192, a pair takes 12 characters
// and exactly 16 fit, leaving next at 100016.
std::string KvoSqlTest::PairsOf(int id, long& next, size_t length) {
    std::string text;
    for (;;) {
        const std::string pair = std::to_string(id) + "," + std::to_string(next) + ",";
        if (text.size() + pair.size() > length) return text;
        text += pair;
        ++next;
    }
}

void KvoSqlTest::CreateKvoDsns() { CreateTable("kvo_dsns", KvoDsnsColumns()); }

// Does not remove earlier answer files, so a caller that reuses a script name must do so or may
// read old ones. The exit code is not checked here.
KvoAnswer KvoSqlTest::RunArgs(const std::vector<std::string>& args, const std::string& script) {
    ProcessLaunch launch;
    launch.program = std::string(VELMORA_BIN) + "/kvosql";
    launch.args = args;
    launch.workingDir = dir_;
    WaitOptions wait;
    wait.timeout = std::chrono::milliseconds(120000);
    ProcessResult r = RunProcess(launch, wait);
    EXPECT_TRUE(r.status.ok()) << r.status.message();
    KvoAnswer a;
    a.outExists = std::filesystem::exists(Path(script + ".out"));
    a.doneExists = std::filesystem::exists(Path(script + ".done"));
    if (a.outExists) a.outRaw = ReadFile(script + ".out");
    if (a.doneExists) a.doneRaw = ReadFile(script + ".done");
    std::string text = a.outRaw;
    size_t start = 0;
    // A closing CR LF adds no empty last line, but an empty line in between is kept:
    // "a\r\n\r\nb\r\n" gives "a", "" and "b".
    while (start < text.size()) {
        size_t p = text.find("\r\n", start);
        if (p == std::string::npos) p = text.size();
        a.out.push_back(text.substr(start, p - start));
        start = p + 2;
    }
    return a;
}

KvoAnswer KvoSqlTest::Run(const std::vector<std::string>& lines, const std::string& db,
                          const std::string& script, const std::vector<std::string>& extra) {
    // The stream is a temporary, closed at the end of this statement, so the script is complete on
    // disk before the process starts.
    std::ofstream(Path(script), std::ios::binary | std::ios::trunc) << [&] {
        std::string t;
        for (const std::string& l : lines) t += l + "\r\n";
        return t;
    }();
    std::filesystem::remove(Path(script + ".out"));
    std::filesystem::remove(Path(script + ".done"));
    std::vector<std::string> args = {db + "," + script};
    args.insert(args.end(), extra.begin(), extra.end());
    return RunArgs(args, script);
}

// A missing file reads as an empty string, just like an empty one.
std::string KvoSqlTest::ReadFile(const std::string& name) const {
    std::ifstream in(Path(name), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A record's place in the result is its number in the file, even when a check on it fails; a
// partial page at the end is left out.
std::vector<std::string> KvoSqlTest::Records(const std::string& db) const {
    const std::string bytes = ReadFile(db);
    std::vector<std::string> texts;
    for (size_t r = 0; r + kvo::PageSize <= bytes.size(); r += kvo::PageSize) {
        EXPECT_EQ(bytes[r], '\n') << "record " << r / kvo::PageSize;
        size_t e = r + 1;
        while (e < r + kvo::PageSize && bytes[e] != '\0') ++e;
        EXPECT_LT(e, r + kvo::PageSize) << "record " << r / kvo::PageSize << " has no NUL";
        texts.push_back(bytes.substr(r + 1, e - r - 1));
    }
    return texts;
}

// The text may take at most PageSize - 2 characters, leaving room for the leading newline and a
// closing NUL.
void KvoSqlTest::WriteRecord(int r, const std::string& text, const std::string& db) const {
    std::string bytes(kvo::PageSize, '\0');
    bytes[0] = '\n';
    text.copy(&bytes[1], text.size());
    WriteRecordBytes(r, bytes, db);
}

std::string KvoSqlTest::RecordBytes(int r, const std::string& db) const {
    return ReadFile(db).substr(static_cast<size_t>(r) * kvo::PageSize, kvo::PageSize);
}

void KvoSqlTest::WriteRecordBytes(int r, const std::string& bytes, const std::string& db) const {
    ASSERT_EQ(bytes.size(), static_cast<size_t>(kvo::PageSize));
    // Opening for both reading and writing keeps the existing content; with out alone the file
    // would be emptied.
    std::fstream f(Path(db), std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(static_cast<long>(r) * kvo::PageSize);
    f.write(bytes.data(), kvo::PageSize);
}

// Throws when the file does not exist.
long KvoSqlTest::FileSize(const std::string& name) const {
    return static_cast<long>(std::filesystem::file_size(Path(name)));
}
