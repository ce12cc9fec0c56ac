// The repository engine: runs one script of the engine's small SQL dialect, batch by batch, against an
// open repository file, collecting result rows and messages in MData. One Engine serves one run of
// kvosql; it is not shared between threads. The program side (argument, output, done and LIST files)
// is in program.h.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "common/kvo/catalogue.h"
#include "common/kvo/recordfile.h"
#include "repository/columnvalue.h"
#include "repository/sqltokens.h"
#include "repository/whereclause.h"

namespace kvo {

// What the engine keeps of the index for one run, once a statement reads a table through it: read
// from the file whole and kept up to date by the statements that change it, since the run holds the
// file's lock. The catalogue is kept as ReadCatalogue gives it. An insert reads none of it: it finds
// room by looking at a few index records (Engine::FindIndexRoom).
struct IndexScan {
    std::vector<int> damaged;                        // 1-based index records that do not read, ascending
    std::vector<int> strays;                         // 1-based index records naming a table never held
    std::vector<int> twice;                          // 1-based records two pairs name, ascending
    std::vector<int> ids, records;                   // every pair read, in index order
    std::unordered_map<int, int> highest;            // table id: the highest record number it names
    // The record numbers table `id`'s pairs name, in index order.
    std::vector<int> RecordsOf(int id) const;
};
// How far this engine fills an index record's text: room left for its check value.
constexpr int kIndexFill = MaxCheckedText;

class Engine {
  public:
    explicit Engine(RecordFile& file) : file_(file) {}

    // Runs the whole script text. The repository is synced once, at the end, and MData then holds
    // the whole answer (with the reason first when the sync failed).
    void parse_sql(const std::string& text);

    const std::vector<std::string>& MData() const { return mdata_; }
    // The batches run ("go" lines met).
    int Batches() const { return batches_; }
    const std::vector<std::string>& Trace() const { return trace_; }
    // Whether trace lines are kept (the debug switch); off, a run of many rows keeps none.
    void SetTracing(bool on) { tracing_ = on; }

  private:
    enum Kind { kCreate, kInsert, kDelete, kSelect, kUpdate, kDrop, kRepo, kKinds };

    void reset_lists();
    void RunBatch();
    void RunStatement(Kind kind);
    // The kinds started in this batch ("delete, insert") when there are several, else empty.
    std::string MixedKinds() const;

    // Catalogue and index (the record layer's operations).
    const RepositoryCatalogue& Catalogue();
    IndexScan& Index();
    // Drops what was kept of the catalogue and the index, to be read again.
    void ForgetCatalogue();
    void ForgetIndex();
    // The 0-based record of "idxend" (FindIndexEnd), once a run.
    int IndexEnd();

    void getstru(const std::string& name);
    // getstru, saying why when the table cannot be had: not found, or a damaged catalogue.
    bool FindTable(const std::string& name);
    // The 1-based number of the first catalogue record that does not read and may be any table's
    // (a table slot, a column record of a free slot); 0 when there is none.
    int DamagedCatalogueRecord();
    // Says so when `name` is a table whose entry reads and whose columns do not.
    bool SayBrokenTable(const std::string& name);
    // RepositoryDamage of the file, or that it was cut short meanwhile; empty when it reads whole.
    std::string FileDamage();
    void SayDamagedCatalogue(int recordNumber);
    std::vector<ColumnDef> Columns() const;
    // The rows of the table as read through the index, each given to `visit` with its 1-based record
    // number (the row valid during the call) and none kept: the table read a block at a time, each
    // row once. Returns the rows given. `damage_` says why some row of the table cannot be read: a
    // pair that names a record past the end of the file or one that is not the table's row, or an
    // index record that does not read while a row of the table is named by no pair that does; the
    // rows given before it was found are then no answer.
    using RowVisit = std::function<void(std::string_view row, int recordNumber)>;
    long PassRows(const std::string& name, const RowVisit& visit);
    // The damage of the first table whose pairs name records past the end of the file (the whole
    // index read): a new row would take one of those numbers and be read as that table's. Empty when
    // there is none.
    std::string PairsPastTheEnd();
    // The same, said of the pairs of the last index record in use, where a sound index keeps its
    // highest record numbers: what a file cut short at its end leaves. Once a run, before this run's
    // first row is added.
    std::string PairsPastTheEndAtTheTail();
    // The message of a pair of table `tableId` naming record `recordNumber`, past the end.
    std::string PastTheEnd(int tableId, int recordNumber);
    // The index record the pair goes into: the last in use when it has room for it and reads, else the
    // first free one after it; -1 when there is none. A sound index uses its records in order, so the
    // first free record is found by halving, and a record passed over is never looked at again.
    int FindIndexRoom(const std::string& pair);
    // The first index record that reads as free ("idx"), by halving; IndexEnd() when none.
    int FirstFreeIndexRecord();
    // Rewrites the index, atomically and in its order, without the pairs that name no row: deleted
    // rows and rows of dropped tables. Only from an index that reads whole, whose pairs all name
    // records of the file. False with the reason when the catalogue or the index is damaged, the
    // rebuilt index has no room for `newPairs` more pairs or the write fails.
    bool ReorganiseIndex(int newPairs, std::string& why);
    // Appends a row of the table and its index pair, making room in the index when it is full;
    // false, with the reason when there is one, when there is no room.
    bool AddRow(int tableId, const std::string& row, std::string& refusal);
    // The index rebuilt (ReorganiseIndex) from what the file holds, then this batch's rows added again.
    bool MakeIndexRoom(std::string& why);
    // A warning line, once a run, when the index has a quarter of its room left and could not be
    // rebuilt or grown when it is full: its catalogue or index damaged, or its disk short of room
    // for the file again. `wholeIndex`: every index record is read for the reason (the "repo"
    // request of the job window); an insert looks at what it reads anyway.
    void WarnOfIndexRoom(bool wholeIndex);
    // The first record after the "datarows" marker (0-based); the record count when there is none.
    int FirstDataRecord();
    // True when the 1-based record an index pair names is a data row of the table (or one already
    // marked deleted): a damaged index may name the header, a catalogue record or another table's row.
    bool IsRowOfTable(int recordNumber, int tableId, int firstDataRecord) const;
    // Says that an index pair names a record that is not the table's, which is left as it is.
    void SayForeignRecord(int recordNumber, const std::string& table);
    // The entry and the row of system table `name`; the damage said when a record that may be its row
    // fails its check and the row is not found whole.
    std::string get_systable(const std::string& name);
    void get_repo();
    int RecordOfSlot(const std::string& text);

    // Workers, one per statement kind.
    void gen_create();
    void gen_drop();
    void gen_insert();
    void gen_select();
    void gen_update();
    void gen_delete();

    // Shared by update and delete: the table list of one table, the clause read against its columns
    // and the rows that the clause selects.
    bool CheckSingleTable(const std::string& tableText, std::string& table);
    bool ReadWhere(const std::vector<Token>& tokens, size_t whereAt, const std::string& table,
                   WhereNode& where);
    // The record numbers of the rows the clause selects, their whole texts (table id included) and,
    // when `selected` is given, their cells; false, having said why, when the table's rows cannot all
    // be read: a write must not go by a part of the table.
    bool SelectRows(const std::string& table, const WhereNode& where,
                    std::vector<std::vector<std::string>>* selected, std::vector<int>& records,
                    std::vector<std::string>& texts);
    // Rewrites the records (1-based numbers) with the new texts; a record named twice is written once.
    int MarkRecords(const std::vector<int>& records, const std::vector<std::string>& newTexts);

    void Say(const std::string& line) { mdata_.push_back(line); }
    void Log(const std::string& line) {
        if (tracing_) trace_.push_back(line);
    }

    RecordFile& file_;
    std::vector<std::string> mdata_;
    std::vector<std::string> trace_;
    bool tracing_ = false;
    int batches_ = 0;
    std::string statement_;
    std::string collected_;
    std::vector<std::string> batchlist_;
    int counters_[kKinds] = {};
    long rowsAffected_ = 0;
    bool countmode_ = false;
    bool distinctmode_ = false;
    int nextTableId_ = 0;

    int tableId_ = 0;
    std::vector<std::string> colname_, coltype_, colLen_, nulltype_;
    std::vector<std::string> systypes_;  // the values of get_systable
    std::string damage_;
    std::vector<std::string> systable_;

    // The rows this batch appended, which reach the file with its flush.
    struct PendingRow {
        int tableId = 0;
        std::string text;
    };
    std::vector<PendingRow> batchRows_;
    bool replaying_ = false;
    std::string noRoom_;  // why this run's rebuild of the full index failed
    bool warnedOfRoom_ = false;

    bool catalogueRead_ = false;
    RepositoryCatalogue catalogue_;
    int firstData_ = -1;
    bool indexRead_ = false;
    IndexScan index_;
    int indexEnd_ = -1;
    int fill_ = -1;           // FindIndexRoom's record: none before it has room for the next pair
    bool tailChecked_ = false;
    std::string tailDamage_;  // PairsPastTheEndAtTheTail's finding
};

}  // namespace kvo
