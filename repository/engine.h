// The repository engine: runs one script of the engine's small SQL dialect, batch by batch, against an
// open repository file, collecting result rows and messages in MData. One Engine serves one run of
// kvosql; it is not shared between threads. The program side (argument, output, done and LIST files)
// is in program.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/kvo/recordfile.h"
#include "repository/columnvalue.h"
#include "repository/sqltokens.h"
#include "repository/whereclause.h"

namespace kvo {

class Engine {
  public:
    explicit Engine(RecordFile& file) : file_(file) {}

    // Runs the whole script text. `saveOutput` is called with MData at every "go".
    void parse_sql(const std::string& text,
                   const std::function<void(const std::vector<std::string>&)>& saveOutput);

    const std::vector<std::string>& MData() const { return mdata_; }
    const std::vector<std::string>& Trace() const { return trace_; }

  private:
    enum Kind { kCreate, kInsert, kDelete, kSelect, kUpdate, kDrop, kRepo, kKinds };

    void reset_lists();
    void RunBatch(const std::function<void(const std::vector<std::string>&)>& saveOutput);
    void RunStatement(Kind kind);
    // The kinds started in this batch ("delete, insert") when there are several, else empty.
    std::string MixedKinds() const;

    // Catalogue and index (the record layer's operations).
    void getstru(const std::string& name);
    // getstru, saying why when the table cannot be had: not found, or a damaged catalogue.
    bool FindTable(const std::string& name);
    // The 1-based number of the first catalogue record that does not read as what its place holds
    // (a marker, a system entry, a free or dropped slot, a table entry or its columns); 0 when whole.
    int DamagedCatalogueRecord() const;
    void SayDamagedCatalogue(int recordNumber);
    std::vector<ColumnDef> Columns() const;
    // The rows of the table through the index. `damage_` says the first pair of the table that names
    // a record past the end of the file or one that is not the table's row.
    void get_rows(const std::string& name);
    void ReadIndex();
    // Every pair of the index; a pair that does not read as two numbers raises EngineError, unless
    // `skipUnreadable` leaves it out.
    std::vector<std::pair<int, int>> IndexPairs(bool skipUnreadable = false) const;
    int FindIndexRoom(const std::string& pair) const;
    // Rewrites the index, atomically and in its order, without the pairs that name no row: deleted
    // rows, rows of dropped tables, records past the end of a file cut short. False with the reason
    // when the catalogue is damaged, the rebuilt index has no room for `newPair` or the write fails.
    bool ReorganiseIndex(const std::string& newPair, std::string& why);
    // The first record after the "datarows" marker (0-based); the record count when there is none.
    int FirstDataRecord() const;
    // True when the 1-based record an index pair names is a data row of the table (or one already
    // marked deleted): a damaged index may name the header, a catalogue record or another table's row.
    bool IsRowOfTable(int recordNumber, int tableId, int firstDataRecord) const;
    // Says that an index pair names a record that is not the table's, which is left as it is.
    void SayForeignRecord(int recordNumber, const std::string& table);
    void get_systable(const std::string& name);
    void get_repo();
    int RecordOfSlot(const std::string& text) const;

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
    std::vector<std::vector<std::string>> SelectRows(const std::string& table, const WhereNode& where,
                                                     std::vector<std::string>& fullTexts);
    int MarkRecords(const std::string& table, const std::vector<std::string>& oldTexts,
                    const std::vector<std::string>& newTexts);

    void Say(const std::string& line) { mdata_.push_back(line); }
    void Log(const std::string& line) { trace_.push_back(line); }

    RecordFile& file_;
    std::vector<std::string> mdata_;
    std::vector<std::string> trace_;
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
    std::vector<std::string> rows_;
    std::string damage_;
    std::vector<std::string> idxlist_;
    std::vector<std::string> systable_;
};

}  // namespace kvo
