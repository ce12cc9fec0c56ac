// Oracle views, triggers, check constraints and comments, in both forms: the explorer's (CREATE of
// one object, no "/": the explorer closes each object itself) and the schema window's (modes, every
// object of an owner, "/" after each statement, one file per object). Texts the dictionary keeps as
// long values (view text, trigger body, check condition) are written whole, broken at their line
// feeds.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlframe.h"

std::vector<std::string> OraViewsSql(const std::string& owner, const std::string& name,
                                     const std::string& mode);
// A table's or view's columns in their defined order.
std::vector<std::string> OraViewColumnsSql(const std::string& owner, const std::string& view);
std::vector<std::string> OraTriggersSql(const std::string& owner, const std::string& name,
                                        const std::string& mode);
std::vector<std::string> OraCheckConstraintsSql(const std::string& owner, const std::string& name,
                                                const std::string& mode);
std::vector<std::string> OraTableCommentsSql(const std::string& owner, const std::string& name,
                                             const std::string& mode);
std::vector<std::string> OraColumnCommentsSql(const std::string& owner, const std::string& table);

// A long text as script lines: broken at its line feeds (a CR before one dropped), blanks and line
// breaks at both ends removed.
std::vector<std::string> OraTextLines(const std::string& text);
// The description of a trigger without the trigger's own name at its start (plain, quoted or
// owner-qualified), so the schema window can put owner.name in its place.
std::string OraStripTriggerName(const std::string& description);

// The view's CREATE OR REPLACE VIEW statement from its column rows and text, without "/"; a text
// holding a blank line gets "SET SQLBLANKLINES ON" in front.
std::vector<std::string> OraViewLines(const std::string& owner, const std::string& view,
                                      const std::vector<OdbcRow>& columns, const std::string& text);

std::vector<std::string> OraMViewsSql(const std::string& owner, const std::string& name,
                                      const std::string& mode);
std::vector<std::string> OraMViewTableSql(const std::string& owner, const std::string& mview);
std::vector<std::string> OraMViewIndexSql(const std::string& owner, const std::string& mview);
// The scheduled refresh of a materialized view: its next refresh ("YYYY-MM-DD HH24:MI:SS") and the
// interval expression; no row where none is scheduled.
std::vector<std::string> OraMViewRefreshSql(const std::string& owner, const std::string& mview);
// The CREATE MATERIALIZED VIEW lines from its row (name, build mode, use_no_index, refresh method,
// refresh mode, rewrite, query), its container table's row and its first index row (either may be
// missing: no storage lines then) and its scheduled refresh's row (none: refreshed as its mode says),
// without "/"; SET SQLBLANKLINES ON in front as for a view. As Oracle's grammar has them: a prebuilt
// one ON PREBUILT TABLE (the table keeps its own storage), one never refreshed NEVER REFRESH, a
// scheduled one with its START WITH and NEXT.
std::vector<std::string> OraMViewLines(const std::string& owner, const OdbcRow& mview, const OdbcRow* table,
                                       const OdbcRow* index, const OdbcRow* refresh = nullptr);

// Kinds "VIEW", "TRIGGER", "CHECK CONSTRAINT", "COMMENTS" and "MATERIALIZED VIEW": the selection's
// mode, owner and name.
Status ScriptOraMView(DdlHost& host);
Status ScriptOraView(DdlHost& host);
Status ScriptOraTrigger(DdlHost& host);
Status ScriptOraCheckConstraints(DdlHost& host);
Status ScriptOraComments(DdlHost& host);
