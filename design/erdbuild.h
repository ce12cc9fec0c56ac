// The entity-relationship diagram's catalogue side: which objects get a box, what rows each box
// holds (columns with type and nullability, or related objects) and which columns carry key
// markers. Every catalogue read is built by a pure function of the server kind and the choice; a
// build walks the objects and asks a DiagramQueryHost for each read, so tests drive it with the
// stub driver or with canned rows. Names from the boxes or the request file enter SQL only as
// literals with their quotes doubled.
//
// Threading: the builders run on the caller's thread (a worker, for the window); the host is
// called on that thread only.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "schema/ddlhost.h"

// The relationship base of a build (the text of CBBase).
enum class DiagramBase { ColumnName, ColumnDataType, IndexKey, IndexKeyMatch, Dependency, Unknown };
DiagramBase DiagramBaseOf(const std::string& text);

// One row of a box: a column (name, type text, "NULL" or "NOT NULL") or a related object (name,
// its kind word, " ").
struct DiagramRow {
    std::string name, type, nullability;
};

struct DiagramBox {
    std::string name;
    std::vector<DiagramRow> rows;
};

// A key marker: the column (or check text row) `column` of box `table` has the kind `kind`
// ("T", "D", "R", "I1".., "PK", "FK", "PKC", "UKC", "FKC", "CC").
struct KeyMarker {
    std::string table, column, kind;
    bool operator==(const KeyMarker&) const = default;
};

struct DiagramModel {
    std::vector<DiagramBox> boxes;
    std::vector<KeyMarker> markers;
};

// What a Start hands the builder: the choices of the window as plain values.
struct DiagramRequest {
    DdlServer server;
    std::string objectType = "Table";  // "Table", "Procedure", "Trigger", "View"
    DiagramBase base = DiagramBase::ColumnName;
    std::string owner;
    // The objects to draw: the selection list, or the listed objects of "ALL" or a pattern.
    std::vector<std::string> objects;
    bool highlightKeys = true;
    // Oracle: the login holds DBA and reads dba_dependencies; without it all_dependencies, which
    // holds what it can see.
    bool dbaRole = true;
};

// What the builder asks its host. A failed read carries the driver's message in its status.
class DiagramQueryHost {
  public:
    virtual ~DiagramQueryHost() = default;
    virtual DdlResult Query(const std::vector<std::string>& lines) = 0;
    virtual bool StopRequested() { return false; }
    // "Processing < name >" and the place in the object list.
    virtual void Progress(const std::string& text, int position, int count) {
        (void)text;
        (void)position;
        (void)count;
    }
};

struct DiagramBuild {
    DiagramModel model;
    Status status;  // the first failed read: the build ended there
    bool stopped = false;
};

// ---- catalogue reads, per server kind -----------------------------------------------------------

// The owners of tables.
std::vector<std::string> OwnerListSql(const DdlServer& server);
// The objects of one type and owner ("ALL": every owner); tables of `tableType` ("U" or "S").
std::vector<std::string> ObjectListSql(const DdlServer& server, const std::string& objectType,
                                       const std::string& owner, const std::string& tableType);
// The objects of `owner` ("ALL": every owner) whose name matches a "%" pattern.
std::vector<std::string> PatternListSql(const DdlServer& server, const std::string& objectType,
                                        const std::string& owner, const std::string& pattern);
// Columns of one table of `owner` (`table` "ALL": every table of the owner).
std::vector<std::string> DiagramColumnsSql(const DdlServer& server, const std::string& owner,
                                           const std::string& table);
// Indexes of one table: ASE and SQL Server table and index id; Oracle index name and owner.
std::vector<std::string> DiagramIndexListSql(const DdlServer& server, const std::string& owner,
                                             const std::string& table);
// Oracle: a table's dependents by its owner and name (referenced_owner, referenced_name), from
// dba_dependencies, or all_dependencies for a login without DBA.
std::vector<std::string> DependencySql(const DdlServer& server, const std::string& objectType,
                                       const std::string& owner, const std::string& object,
                                       bool dbaRole = true);

// The type text of a row of DiagramColumnsSql as the shared column model writes it: lengths in
// characters ("nvarchar(50)" whatever the bytes per character), "varchar(max)", "numeric(10,2)",
// "VARCHAR2(10 CHAR)", Oracle's "NUMBER", "NUMBER(*,2)".
std::string DiagramTypeText(const DdlServer& server, const OdbcRow& row);
// The kind word of a dependency's type code.
std::string DependencyKindWord(const std::string& code);

// The first cell of every row, trimmed, in order (the drop-down lists).
std::vector<std::string> FirstCells(const DdlResult& result);

// One Start: the builder the base chooses. Stops at the first failed read or the host's stop; the
// boxes read until then stay.
DiagramBuild BuildDiagram(const DiagramRequest& request, DiagramQueryHost& host);

// ---- the ODBC host ------------------------------------------------------------------------------

// The statement texts of a read as the server's driver takes them: for Oracle one per statement,
// without the closing ";"; for the others the lines joined, one text per "go" batch.
std::vector<std::string> DiagramStatements(const DdlServer& server, const std::vector<std::string>& lines);
// The session's connection string, naming the database for ASE and SQL Server.
std::string DiagramConnectionString(const std::string& sessionString, const DdlServer& server);

// What a worker sees of its window's stop.
struct WorkerStopView {
    OdbcCancel* odbc = nullptr;
    const std::atomic<bool>* flag = nullptr;
};

// Runs the reads of a build (or one drop-down list) on one connection, opened at the first read and
// closed with the host. A refused connect fails that read and every later one without a statement.
class OdbcDiagramHost : public DiagramQueryHost {
  public:
    OdbcDiagramHost(const DdlServer& server, const std::string& connectionString, int loginTimeout,
                    WorkerStopView stop = {});
    DdlResult Query(const std::vector<std::string>& lines) override;
    bool StopRequested() override;
    void Progress(const std::string& text, int position, int count) override;
    void OnProgress(std::function<void(const std::string&, int, int)> progress) {
        progress_ = std::move(progress);
    }

  private:
    DdlServer server_;
    std::string connectionString_;
    int loginTimeout_ = 0;
    WorkerStopView stop_;
    OdbcConnection connection_;
    bool connected_ = false;
    bool refused_ = false;
    Status connectStatus_;
    int queries_ = 0;
    std::function<void(const std::string&, int, int)> progress_;
};
