// The constraints of a loaded table, read with the DDL library's catalogue reads through the
// designer's client: primary and unique keys (their index kind and key columns), foreign keys with
// the referenced columns and the cascade rule, and check constraints placed beside the column they
// name. Rows are what the designer's generator takes back: a key's columns in Key Details and its
// index kind in IndexType.
//
// Threading: runs on the caller's thread (the designer's worker).
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "design/tableclient.h"
#include "design/tablegen.h"
#include "schema/ddlhost.h"

// A DdlHost whose reads are client runs: the selects of one batch go in one run, a marker select
// between them, so each select still gets a result set of its own. "NULL" cells read as NULL.
class ClientDdlHost : public DdlHost {
  public:
    using Runner = std::function<DesignerRun(const std::vector<std::string>& statements)>;
    ClientDdlHost(const DdlServer& server, Runner run);
    DdlServer Server() const override { return server_; }
    const DdlSettings& Settings() const override { return settings_; }
    DdlResult Run(const std::vector<std::string>& batch, const std::string& database) override;
    void Write(const std::string&) override {}
    void Note(const std::string&) override {}

  private:
    DdlServer server_;
    DdlSettings settings_;
    Runner run_;
};

// The marker row between two result sets of one client run.
inline constexpr const char* kSetMarker = "~~next result~~";
// The batch's statements (a "select" line begins one, unless it follows a "union" line) with the
// marker select between them.
std::vector<std::string> MarkedBatch(const std::vector<std::string>& batch);

struct CheckPlacement {
    int row = -1;  // index into the column rows
    std::string name, condition;
};

struct TableConstraintLoad {
    Status status;  // the first failed read
    std::vector<DesignConstraint> rows;
    std::vector<CheckPlacement> checks;
};

// The condition of a check's stored text: "CONSTRAINT c CHECK (a > 0)" gives "(a > 0)".
std::string CheckCondition(const std::string& text);
// The first column row whose name occurs in `condition` as a whole identifier; -1 when none does.
int CheckColumn(const std::vector<DesignColumn>& columns, const std::string& condition);

TableConstraintLoad LoadTableConstraints(DdlHost& host, const std::string& owner, const std::string& table,
                                         const std::vector<DesignColumn>& columns);
