// The catalogue of a repository file read from its records: the tables it names and every catalogue
// record that cannot be read. After the index end ("idxend"): five system entries ("10[1-5] <word>"),
// the table slots up to "sysobjend" (slot k: "sysobjid<1000+k>" free, "10299" dropped,
// "102<1000+k> <name> T 1"), five system entries, the column slots up to "syscolend" ("syscolid"
// free, "10399" dropped, "103<id> " and groups of number from 1, name, type char/int/double/float,
// length, null flag 0/1, at most one per table), then "datarows". A record whose check value fails
// (RecordFile::Intact) is damaged whatever its text. The engine and the installer read the catalogue
// through this one reader, so they name the same damaged records.
#pragma once

#include <string>
#include <vector>

#include "common/kvo/recordfile.h"
#include "platform/text/status.h"

struct CatalogueTable {
    int id = 0;
    std::string name;
    int record = 0;                    // 1-based record number of its table record
    std::vector<std::string> columns;  // column names in order
    // Of each column in order: its type as written ("char", "INT"...), its length and null flag
    // ("1": not null) as the record holds them.
    std::vector<std::string> types, lengths, nulls;
    int columnRecord = 0;  // 1-based record number of its column record; 0: none
};

struct RepositoryCatalogue {
    std::vector<CatalogueTable> tables;  // the tables whose entry and columns read whole
    std::vector<int> dropped;            // ids of the dropped tables' slots
    // 1-based numbers, ascending, of the records that are none of the forms above, of a column record
    // without its table and, when no column record is damaged, of a table without its column record;
    // a missing marker counts as the record after the last.
    std::vector<int> damaged;
    // The first of them in the catalogue's frame (the index end, the system entries, the markers):
    // without it no table can be found. 0: none.
    int frame = 0;
    // Tables whose entry reads and whose columns do not (a damaged column record may be theirs, or two
    // claim them): `record` is the first record that cannot be read.
    struct Broken {
        int id = 0;
        std::string name;
        int record = 0;
    };
    std::vector<Broken> broken;
    // Damaged records that may hold any table's name or id: a table slot that does not read, a column
    // record of a free slot. Ascending.
    std::vector<int> nameless;
    // A create an earlier engine was stopped in after its table record: the entry reads, no column
    // record is its and none is damaged. It holds no column and so no row.
    std::vector<CatalogueTable> unfinished;
    // The ids of every slot in use, dropped ones aside: the tables, broken, unfinished and those whose
    // slot does not read. Rows of these are some table's.
    std::vector<int> held;

    const CatalogueTable* Find(const std::string& name) const;
    const Broken* FindBroken(const std::string& name) const;
    const CatalogueTable* FindUnfinished(const std::string& name) const;
};

// The record (from 0) that holds "idxend", the record count when none does. An index is made of 500
// or 10,000 records and only grows by doubling, so the marker is looked for first where such an
// index ends: a few records read whatever the size of the index. A file laid out otherwise is read
// from its start.
int FindIndexEnd(const kvo::RecordFile& file);

// Reads the records it needs, from the index end to "datarows". A catalogue that does not
// read to "datarows" keeps no table: a table without its column record cannot be served.
RepositoryCatalogue ReadCatalogue(const kvo::RecordFile& file);

// Whether the file reads whole where every statement depends on it: its header record (the job
// repository's kind, server, login and password) and its catalogue's frame. Empty when it does, else
// what does not read ("header, record 1 cannot be read", "catalogue, record 577 cannot be read"). The
// engine asks it before every statement and the installer before it changes the file; a table whose
// own records do not read is said by the statements that name it (RepositoryCatalogue::broken).
std::string RepositoryDamage(const kvo::RecordFile& file, const RepositoryCatalogue& catalogue);

// Gives each column of WidenedColumns() that the repository file's table holds narrower the width
// of its table here: that table's column record is rewritten, its rows and every other record stay.
// Under the engine's lock, the file replaced whole (RecordFile::Rewrite), so a stop leaves the old
// file or the new one. A damaged catalogue, or a table whose columns are not today's, is left as it
// is. The lock is waited for at most `lockWait`.
Status WidenRepositoryColumns(const std::string& file, std::chrono::milliseconds lockWait = kvo::kLockWait);
