// The host of the DDL generators: what a window (the explorer, the schema window, the rebuild, the
// designer) lends them. A generator asks the host to run each catalogue read and hands it the lines
// it writes; the SQL of every read and the lines of every object are built by pure functions, so a
// generator holds no widget, connection, file or global of its own.
//
// Threading: a generator runs on one thread (a host runs it off the UI thread) and calls its host on
// that thread only; StopRequested() is the one call a host answers from state another thread sets.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "platform/text/status.h"

struct ScriptRunResult;

// The server a run scripts: kind ("SYB" ASE, "SQL" SQL Server, "ORA" Oracle; the first three letters
// count), the normalised version ("119", "125", "150", "70", "20000", "20050", "20080") and the
// database whose catalogue is read. `scriptVersion` is the normalised version of the server the
// written lines run on when that is another server than the one read (the rebuild's target); empty:
// the same. Names in written lines take the form it reads; names in reads follow `version`.
struct DdlServer {
    std::string typeCode;
    std::string version;
    std::string database;
    std::string scriptVersion = {};

    bool IsAse() const;
    bool IsOracle() const;
    int Version() const;        // the version as a whole number, 0 when unreadable
    int ScriptVersion() const;  // scriptVersion, or the version, as a whole number
};

// Which window's form of a generator runs: the explorer's (one object, appended to its script) or
// the schema window's (modes, every object of a kind, one file per object).
enum class DdlForm { Explorer, Schema };

// What differs between the hosts of one generator; everything else is common.
struct DdlSettings {
    DdlForm form = DdlForm::Explorer;
    // Appended to every work-table name so two hosts on one server never share a table.
    std::string workSuffix;
    // Work-table names before the suffix.
    std::string columnTable;  // "kvotemp1" / "kvo_temp1": one row per column
    std::string tableTable;   // "kvotemp2" / "kvo_temp2": one row per table
    std::string indexTable;   // "temp_index" / "kvo_temp2": one row per index
    // "use" + database and "go" at the head of the batches that open a generator's work (a host
    // that keeps its connection between reads); otherwise every read names its database.
    bool useLines = false;
    // A failed read ends the routine (schema window); otherwise it yields no rows and the routine
    // goes on (explorer).
    bool stopOnFailedRead = false;
    // System tables (type 'S') are scripted too, their CREATE commented out.
    bool systemTables = false;
    // The table script starts with a guarded drop of the table.
    bool dropGuard = false;
    // An ASE check clause that does not name its constraint gets ",CONSTRAINT name " in front.
    bool namedCheckClause = false;
    // The first key-column batch starts "set nocount on " / "go".
    bool keyColumnPreamble = false;
    // The schema window's CREATE TABLE carries the table's keys and default bindings; a host that
    // adds them itself once every object exists leaves them out.
    bool tableCompanions = true;

    static DdlSettings Explorer(const std::string& workSuffix);
    static DdlSettings Schema(const std::string& workSuffix);
};

// The choice of a schema window run. An empty owner means every owner; a name of "ALL" every object.
struct DdlSelection {
    std::string mode = "CREATE";  // "SHOW", "CREATE", "DROP", "GRANT" or "REVOKE"
    std::string kind;             // "TABLE", "TBLINDEX", "INDEX", "USER", "GROUP" ...
    std::string owner;
    std::string name = "ALL";
    std::string grantee;  // "ALL" or empty: every grantee
    bool grant = true;    // the Grant choice; false: Revoke
    bool forLoad = false;  // DATABASE in CREATE: databases created for load
};

// The outcome of one read: the rows of every result set that had columns, in order. Values come
// whole, padded as the server sent them; NULL is an empty optional.
struct DdlResult {
    Status status;
    std::vector<std::vector<OdbcRow>> resultSets;
};

// The rows of every result set of an ODBC script run, NULL cells as empty values. The status is left
// Ok: each host words a failed read its own way.
DdlResult DdlResultOf(const ScriptRunResult& run);

class DdlHost {
  public:
    virtual ~DdlHost() = default;

    virtual DdlServer Server() const = 0;
    virtual const DdlSettings& Settings() const = 0;
    virtual DdlSelection Selection() const { return {}; }

    // Runs one batch: the lines joined by line breaks, a line that reads "go" in any case ending a
    // batch where the host's runner needs that. `database` names the database to run in; empty runs
    // in the login's default database (or, on a kept connection, wherever the last "use" left it).
    // The host reports nothing itself: the generator notes a failure.
    virtual DdlResult Run(const std::vector<std::string>& batch, const std::string& database) = 0;

    // One line of the script (never holds a line break).
    virtual void Write(const std::string& line) = 0;
    // True when each object is saved in a file of its own; EndObject then saves the lines written
    // since the last object under `fileName` (one path component, see SaveObjectFile) and clears
    // them. A file that cannot be written is an error naming it.
    virtual bool SavesObjects() const { return false; }
    virtual Status EndObject(const std::string& fileName) {
        (void)fileName;
        return Status::Ok();
    }
    // The same for an object whose lines hold password hashes: the file is readable by the user alone.
    virtual Status EndSecretObject(const std::string& fileName) { return EndObject(fileName); }
    // After EndObject has taken an object's lines: which object they were.
    virtual void ObjectEnded(const std::string& owner, const std::string& name) {
        (void)owner;
        (void)name;
    }
    // Lines that must follow every object of the extraction: foreign keys, which need the tables
    // they reference. A host that appends several objects to one script keeps them to its end; by
    // default they follow at once.
    virtual void Deferred(const std::vector<std::string>& lines) {
        for (const std::string& line : lines) Write(line);
    }
    // The object names a SHOW run found, for the host's name list (called only with names).
    virtual void ShowNames(const std::vector<std::string>& names) { (void)names; }
    // "Error: ..." and "Info: ..." lines for the host's message pane.
    virtual void Note(const std::string& line) = 0;
    // A batch kept for diagnosis under a work-file name ("xx9", "xxx9", "xx9.sql"); a host that
    // keeps them writes them 0600 in its work directory.
    virtual void WorkFile(const std::string& name, const std::vector<std::string>& lines) {
        (void)name;
        (void)lines;
    }
    virtual void Progress(int position, int maximum) {
        (void)position;
        (void)maximum;
    }
    // Polled before every object; a run that sees it stops, its work tables still dropped.
    virtual bool StopRequested() { return false; }

    // Whether the script written so far, by every generator run on this host, leaves its session
    // under "set quoted_identifier on" (kept by DdlRun::Out).
    bool quotedIdentifiers = false;
};
