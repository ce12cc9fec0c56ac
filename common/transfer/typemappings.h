// Datatype pairs of the data-transfer windows: each member's ordered default list per direction, and
// the lookup of one type name forward, in reverse or as a check. The last matching pair wins.
// Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "common/sqltext/columntype.h"

enum class TransferMember { Rebuild, Migration, Etl, Installer };

// The rebuild fills its list when its window is made and again, from another table, at each run.
enum class MappingTable { Run, WindowCreation };

enum class MapMode { Forward, Validate, Reverse };

// The three-letter kind of a kind code or word: "SYBASE" -> "SYB", "SQLSERVER" -> "SQL",
// "ORACLE" -> "ORA"; any other text its first three letters in capitals.
std::string TransferKind(const std::string& kind);

// The member's default pairs ("SOURCE,TARGET", capitals) for a source kind code; "ORA" picks the
// Oracle-source table, any other code the T-SQL one. The installer has one table.
std::vector<std::string> InitTypeMappings(TransferMember member, const std::string& sourceKind,
                                          MappingTable table = MappingTable::Run);

// Looks `type` up (compared whole and case-sensitively). True and `result` set by the last matching
// pair; false and `result` untouched when none matches.
bool MapDataType(const std::vector<std::string>& mappings, const std::string& type, MapMode mode,
                 std::string& result);

// The mode a member uses for its source and target kinds ("SYB"/"SYBASE", "SQL"/"SQLSERVER",
// "ORA"/"ORACLE").
MapMode MappingModeFor(TransferMember member, const std::string& sourceKind, const std::string& targetKind);

// How a missing type is reported: the rebuild's pane line, or the others' message text.
std::string MappingNotFoundText(TransferMember member, const std::string& type);

// ---- faithful column types ----------------------------------------------------------------------

// The type of `targetKind` ("SYB", "SQL", "ORA" or the words; `targetVersion` normalised, 0 not
// known: the current forms) that holds every value of a column of `source` (as the shared column
// model reads it from its kind's catalogue) unchanged: the same digits, characters, bytes and
// instant. The same kind keeps the type; across kinds text goes to types of the same reach (Oracle's
// to SQL Server's and ASE's Unicode types, so no character becomes "?"), numbers to exact types of
// their precision and scale, instants to types keeping their fraction and offset. Nullability,
// identity and default are copied. False, with `why`, where no type of the target holds every value
// (Oracle's floating NUMBER on ASE or SQL Server, a time of day on Oracle).
bool FaithfulColumnType(const std::string& sourceKind, const ColumnType& source,
                        const std::string& targetKind, int targetVersion, ColumnType& target,
                        std::string& why);

// A column default as a catalogue holds its text (ASE's "DEFAULT x" or "create default d as x", SQL
// Server's "((x))", Oracle's data_default), as the expression alone.
std::string CatalogueDefault(const std::string& text);
// The default of a column of `sourceKind` written for `targetKind`: the same kind (and ASE and SQL
// Server between them) keeps it, numbers, quoted texts and NULL go as they are, the current date and
// time becomes the target's; false where the target has no expression known to mean the same.
bool CarriedDefault(const std::string& sourceKind, const std::string& expression,
                    const std::string& targetKind, std::string& carried);
