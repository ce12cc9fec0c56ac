// The indexes of an ASE or SQL Server source table as statements for the target: the table's
// indexes read from the catalogue, each index's key columns through the DDL library's reader, and the
// create index lines in the target's form.
//
// Threading: any thread; a host serves the one thread that runs the reads.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "schema/odbcddlhost.h"

// The source server as a host of the DDL library's readers (the window's work-table names).
class EtlDdlHost : public OdbcDdlHost {
  public:
    EtlDdlHost(std::string connectionString, DdlServer server, int loginTimeout,
               const std::string& workSuffix, OdbcCancel* cancel)
        : OdbcDdlHost(std::move(connectionString), std::move(server), loginTimeout,
                      DdlSettings::Explorer(workSuffix), cancel) {}
};

// The indexes of owner.table (not those of constraints' statistics): name, index id, status.
std::vector<std::string> EtlTableIndexesSql(const std::string& sessionType, const std::string& database,
                                            const std::string& owner, const std::string& table,
                                            int version = 0);

struct EtlIndexTarget {
    std::string type;  // "SYB", "SQL", "ORA"
    std::string owner, table;
    std::string tablespace;               // Oracle
    std::vector<std::string> attributes;  // Oracle
    int version = 0;                      // the target's, normalised: names as it reads them
};

// One index's statement: Oracle "create [unique] index owner.name", "ON owner.table(keys)", the
// tablespace, the attribute lines and ";"; ASE and SQL Server "create [unique] index name on
// owner.table (keys)" and "GO".
std::vector<std::string> EtlIndexStatement(const EtlIndexTarget& target, const std::string& index,
                                           bool unique, const std::string& keys);

struct EtlIndexScript {
    std::vector<std::string> lines;
    std::vector<std::string> errors;
    // Foreign keys, kept apart: each goes after every key it may name (ScriptConstraintsOfTables).
    std::vector<std::string> foreignKeys;
};

// Every index of the source table as target statements; an index whose keys cannot be read is left
// out with an error.
EtlIndexScript ScriptTableIndexes(EtlDdlHost& host, const std::string& owner, const std::string& table,
                                  const EtlIndexTarget& target);

// The constraints of an Oracle source table as whole statements on the target table: "ALTER TABLE
// owner.table ADD CONSTRAINT ..." for checks (not the NOT NULL ones), keys and foreign keys, each
// ended as the target ends a statement; the USING INDEX block and the state words for an Oracle
// target only. A foreign key names its referenced table as the target will hold it (`affix` applied).
struct EtlConstraintTarget {
    EtlIndexTarget table;
    std::string affix;
    bool prefix = true;
};
// Its foreign keys go into `foreignKeys`, the rest into `lines`.
EtlIndexScript ScriptTableConstraints(EtlDdlHost& host, const std::string& owner, const std::string& table,
                                      const EtlConstraintTarget& target);
// The constraints of every table: all the checks, primary and unique keys first, then all the foreign
// keys, so none names a key (another table's, or its own table's for a self-reference) not yet
// there. Ends early when `stop` says so.
EtlIndexScript ScriptConstraintsOfTables(EtlDdlHost& host, const std::string& owner,
                                         const std::vector<std::string>& tables,
                                         const std::function<EtlConstraintTarget(const std::string&)>& target,
                                         const std::function<bool()>& stop = {});

// What Map's "Include Index" and "Include Constraint" boxes cannot do for a source of `sessionType`,
// one message a box, so a checked box is never passed over in silence: indexes are read from ASE and
// SQL Server sources, constraints from Oracle sources.
std::vector<std::string> EtlUnservedBoxes(const std::string& sessionType, bool indexes, bool constraints);
