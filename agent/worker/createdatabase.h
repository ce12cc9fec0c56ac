// The create-database script: per database a listing run through the server's client, whose rows
// (ASE fragments, SQL Server files, Oracle log members) become "create database" statements, plus
// the ASE segments and the Oracle settings read over the worker's session. The statements and the
// row rules are pure functions over plain data; any thread.
#pragma once

#include <string>
#include <vector>

#include "agent/worker/catalogscripts.h"

// The listing script of one database ("#temp_dev" + slot on ASE and SQL Server; Oracle spools to
// `outputFile`). `serverType` carries the version ("SYB160"): ASE fragments join their devices by it.
std::vector<std::string> CreateListingScript(const std::string& serverType, const std::string& db, int slot,
                                             const std::string& outputFile);

// Rows split into their trimmed fields.
using FieldRows = std::vector<std::vector<std::string>>;

// ASE: "create database" with its "on" and "log on" lines and the "alter database" statements of
// later log runs, "with override" where data and log share a device.
std::vector<std::string> AseCreateLines(const FieldRows& rows);
// The user segments of `db` with their devices on a server of `serverType` ("SYB160"), as the
// explorer reads them (AseSegmentDevicesSql): segment, device.
std::string AseSegmentSql(const std::string& serverType, const std::string& db);
// "sp_addsegment" for a segment's first device, "sp_extendsegment" for each further one.
std::vector<std::string> AseSegmentLines(const CatalogRows& rows, const std::string& db);

// SQL Server: one "on"/"log on" file entry per row, sizes in MB.
std::vector<std::string> SqlServerCreateLines(const FieldRows& rows);

// Oracle: "CREATE DATABASE" and its log groups (the last group stays open in `pending`, with `size`).
struct OracleLogGroups {
    std::vector<std::string> lines;
    std::string pending;
    long long size = 0;
};
OracleLogGroups OracleLogLines(const FieldRows& rows, const std::string& server);
// The settings after the log groups: the last group, the limits, character sets, SYSTEM, undo and
// temporary files. Stops at a failed query (`ok` false).
CatalogScript OracleSettingLines(const OracleLogGroups& groups, const CatalogQuery& query);
