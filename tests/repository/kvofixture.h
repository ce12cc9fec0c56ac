// Runs the real kvosql binary in a temporary directory on repositories built by the engine itself.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/kvodsns.h"
#include "tests/support/tempdir.h"

struct KvoAnswer {
    bool outExists = false;
    bool doneExists = false;
    std::string outRaw;
    std::string doneRaw;
    std::vector<std::string> out;  // output lines without their CR LF
};

class KvoSqlTest : public ::testing::Test {
  protected:
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }

    // A new repository with the header "~<type>~repsrv~repdb~sa~secret~~~14/12/2026 10:00:00".
    void NewRepository(const std::string& type = "SYBASE", const std::string& name = "velmora.sdb");
    // The installer's create statement of kvo_dsns, in a run of its own.
    void CreateKvoDsns();
    // Creates table `name` with the given column lines ("a char(10) null,"), in a run of its own.
    void CreateTable(const std::string& name, const std::vector<std::string>& columns);

    // A table of the file created and dropped, its id returned: what a full index of earlier rows
    // holds pairs of. Runs in a run of its own.
    int DroppedTable(const std::string& db = "velmora.sdb");
    // Pairs of table `id`, each naming a record of its own from `next` on (counted up), filling at most
    // `length` characters: index records that a rebuild reclaims when `id` is a dropped table's.
    static std::string PairsOf(int id, long& next, size_t length);

    // Writes the script lines (CR LF) and runs "db,script" with any extra arguments.
    KvoAnswer Run(const std::vector<std::string>& lines, const std::string& db = "velmora.sdb",
                  const std::string& script = "kvo9.sql", const std::vector<std::string>& extra = {});
    KvoAnswer RunArgs(const std::vector<std::string>& args, const std::string& script);

    // The record texts of a repository, read one record at a time.
    std::vector<std::string> Records(const std::string& db = "velmora.sdb") const;
    std::string ReadFile(const std::string& name) const;
    void WriteRecord(int r, const std::string& text, const std::string& db = "velmora.sdb") const;
    // The 254 bytes of record r as they are in the file, and written back as given.
    std::string RecordBytes(int r, const std::string& db = "velmora.sdb") const;
    void WriteRecordBytes(int r, const std::string& bytes, const std::string& db = "velmora.sdb") const;
    long FileSize(const std::string& name) const;

    TempDir tmp_{"kvosqltest"};
    const std::string dir_ = tmp_.path();
};
