// The one table of how a column type is written: which types carry a length, in bytes or in
// characters, which take "max", which carry precision and scale. The table script builds its type
// texts on the server from it (TypeTextUpdates); the datatype and designer scripts build theirs on
// the client (TypeText). Pure functions; thread-safe.
#pragma once

#include <string>
#include <vector>

#include "schema/ddlhost.h"

enum class LengthRule {
    Bytes,          // char, varchar, binary, varbinary: the length as stored
    NationalChars,  // nchar, nvarchar: SQL Server bytes / 2, ASE bytes / @@ncharsize
    UnicodeChars,   // unichar, univarchar (ASE 12.5 on): bytes / @@unicharsize
    PrecisionScale,   // decimal, numeric
    FractionalSeconds  // datetime2, time, datetimeoffset (SQL Server 2008 on): the scale
};

struct TypeRule {
    const char* name;
    LengthRule rule;
    bool takesMax;  // a length of -1 is "max" (SQL Server 2005 on)
};

const std::vector<TypeRule>& TypeTable();

// The type as DDL writes it: "varchar(30)", "nvarchar(10)", "varbinary(max)", "numeric(10,2)", or
// "datetime2(3)" (SQL Server 2008 on), or the bare name for every other type (user types included). `ncharSize` and `unicharSize` are the
// server's bytes per character (ASE's @@ncharsize and @@unicharsize).
std::string TypeText(const DdlServer& server, const std::string& type, long long length,
                     long long precision, long long scale, int ncharSize = 1, int unicharSize = 2);

// The updates that set txt of the column work table to the type text, in this order: lengths,
// national lengths, unicode lengths (ASE 12.5 on), "max" (SQL Server 2005 on), precision and
// scale, fractional seconds (SQL Server 2008 on), every other type bare.
std::vector<std::string> TypeTextUpdates(const DdlServer& server, const std::string& workTable);
