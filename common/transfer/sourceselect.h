// The select a copy reads its source rows with, run so that each value arrives as the source holds
// it. On PostgreSQL the session keeps UTC and every date and time column comes as the server's own
// text: its driver gives an instant of a zone as the session's time without the offset, a year before
// Christ as the year after, and a year beyond 9999 as nonsense. On SQLite each REAL value comes as
// 21 digits, which read back as that number (its printf's 17 may not): its driver gives REAL as
// SQLite's text of 15 digits (as a double too, made from that text). The value reader writes a
// float of the source in its fewest digits. Elsewhere floats come as the runner reads them (exactly).
// The row copy and the ETL read their sources through it; the SQL window, the explorer's query run and
// its table load run a query through ExecuteExact, which reads SQLite's REAL values and PostgreSQL's
// dates and times (in the session's own zone) by the same rules.
//
// Threading: as RunOdbc; OdbcCancel may come from any thread.
#pragma once

#include <string>
#include <vector>

#include "common/odbc/odbc.h"
#include "common/transfer/valuedomain.h"

// Connects, readies the session as above and runs `select`. The sink sees the select's own columns
// as the source describes them. `utcSession` (when given) is set when the session keeps UTC, before
// the sink hears of any column.
OdbcRunResult RunSourceSelect(const std::string& connectionString, int loginTimeoutSeconds,
                              const std::string& select, OdbcSink& sink, OdbcCancel* cancel = nullptr,
                              const OdbcRunOptions& options = {}, bool* utcSession = nullptr);

// The same on a connection the caller holds (in the database the select reads).
OdbcRunResult RunSourceSelect(OdbcConnection& connection, const std::string& select, OdbcSink& sink,
                              OdbcCancel* cancel = nullptr, const OdbcRunOptions& options = {},
                              bool* utcSession = nullptr);

// The form of `select`, whose columns are as given, that a source of `dbms` ("PostgreSQL", "SQLite",
// as its driver names it) is read with: PostgreSQL's date and time columns cast to text, SQLite's REAL
// values as printf('%!.20e') in every column (SQLite keeps a REAL whatever a column declares), each
// column under its own name. The select as it is for another source, or where no column needs it.
std::string ExactSourceSelect(const std::string& dbms, const std::string& select,
                              const std::vector<ColumnInfo>& columns);

// The SQLite query `statement`, whose result has `columnCount` columns, so that each REAL value also
// arrives whole: its own columns as they are (values, declared types and order kept), then for each
// one its value in printf('%!.20e') where that value is a REAL and NULL where it is anything else
// (SQLite keeps a REAL in any column, and a text in a REAL one). Empty where `statement` is not one
// query as the scanner reads it (its first word select, with or values; nothing after its closing
// ";" but blanks and comments; no literal or comment left open).
std::string SqliteExactSelect(const std::string& statement, size_t columnCount);

// Runs `statement` as connection.Execute does. On SQLite, whose driver makes every REAL of 15 digits,
// a query runs as SqliteExactSelect and each REAL reaches the sink as OdbcFloatText writes it, under
// the query's own column names; a statement that cannot be so wrapped (not one query, one whose
// wrapped form SQLite refuses) runs as it is. On PostgreSQL, whose driver writes a date before Christ
// without its era, a year past 9999 and infinity as nonsense and an instant without its offset, a
// query with date or time columns runs as ExactSourceSelect makes it, each such value the server's
// text, the columns as the query describes them (a run of it that gives no row); a statement that is
// not one query, or one that could not stand inside another (SELECT INTO, a WITH that writes rows),
// runs as it is.
OdbcRunResult ExecuteExact(OdbcConnection& connection, const std::string& statement, OdbcSink& sink,
                           OdbcCancel* cancel = nullptr, const OdbcRunOptions& options = {});

// The source's columns as the values are read (DescribedDomain; `utcSession` as RunSourceSelect set it).
std::vector<ValueDomain> SourceDomains(const std::vector<ColumnInfo>& described, bool utcSession);
