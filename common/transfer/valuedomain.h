// What a column holds, as far as a copy must know to deliver every value as it left: the family of
// its values (text, bytes, whole numbers, decimals, floats, bits, dates, times, instants) and their
// measures (length, digits, scale, fraction of a second, offset). A target column's comes from its
// server's catalogue (through the shared column model); a source column's from the description of
// the rows the copy reads. DomainShortfall judges one against the other before any row moves.
//
// Threading: pure; any thread.
#pragma once

#include <string>

#include "common/odbc/odbc.h"
#include "common/sqltext/columntype.h"

enum class DomainFamily { Unknown, Text, Binary, Integer, Decimal, Float, Bit, Date, Time, Timestamp };

// The characters a text column keeps: every one (Unicode: nvarchar, univarchar, NVARCHAR2, a wide
// column of a result); those of a code page (SQL Server's char, varchar and text: its collation's,
// read with the column); those of the server's or the database's character set (Unread by the
// catalogue's type: ASE's char types, whose server's default set is read with the column, Oracle's
// VARCHAR2, CHAR and CLOB, whose database set is); Unknown: nothing is told (a narrow column of a
// result, PostgreSQL's text, which the server refuses rather than changes). ValueDomain::charset holds
// the set.
enum class TextCharacters { Unknown, Unicode, CodePage, Unread };

// A length with no bound: text, image, (max).
inline constexpr long long kUnboundedLength = -2;

struct ValueDomain {
    DomainFamily family = DomainFamily::Unknown;
    // Text: characters; Binary: bytes. -1: not known; kUnboundedLength: no bound.
    long long length = -1;
    // Integer: its bytes (1, 2, 4, 8), and whether it takes no sign.
    int bytes = 0;
    bool unsignedInteger = false;
    // Decimal: digits and digits after the point (Oracle's may be below 0: whole hundreds), or with
    // `floating` (Oracle's NUMBER) `precision` significant digits wherever the point stands; a
    // precision of -1 bounds nothing (PostgreSQL's numeric). Float: the mantissa's bits (24, 53).
    int precision = -1;
    int scale = 0;
    bool floating = false;
    // Time and Timestamp: digits of the second's fraction kept (-1: not known).
    int fraction = -1;
    bool ticks = false;    // ASE's and SQL Server's datetime: three-hundredths of a second
    bool minutes = false;  // smalldatetime: whole minutes
    bool offset = false;   // keeps a time zone offset
    // A source's instants of a zone that come without their offset are UTC: the source session's
    // zone was set so (RunSourceSelect).
    bool utc = false;
    // Text: see TextCharacters.
    TextCharacters characters = TextCharacters::Unknown;
    // Text of a CodePage or Unread column: its character set as the server names it (SQL Server's
    // code page number "1252", ASE's "iso_1", Oracle's "WE8MSWIN1252"); empty: not read.
    std::string charset;
    // Decimal: a source's values come as the driver's money text ("$1,234.56", "-$0.50").
    bool moneyText = false;
    std::string name;      // as the catalogue or the driver names it, for messages
};

// The domain of a column as the kind's catalogue gives it through the shared model ("SYB", "SQL",
// "ORA"); a type of no known family is Unknown.
ValueDomain CatalogueDomain(const std::string& kind, const ColumnType& type);
// A PostgreSQL column of information_schema.columns: data_type, character_maximum_length,
// numeric_precision, numeric_scale and datetime_precision as their cells (empty for NULL).
ValueDomain PostgresDomain(const std::string& dataType, const std::string& charLength,
                           const std::string& precision, const std::string& scale,
                           const std::string& datetimePrecision);
// A column of a result as its driver describes it; `utcSession`: the session that read it keeps UTC,
// so an instant of a zone that comes without its offset is UTC.
ValueDomain DescribedDomain(const ColumnInfo& column, bool utcSession = false);

// Empty when every value a column of `source` holds fits `target` unchanged; otherwise why not, as
// "the source's numeric(12,4) has more decimals than numeric(12,2) keeps". Families that the values
// themselves must answer for (text into a number, a number into text) are not judged here.
std::string DomainShortfall(const ValueDomain& source, const ValueDomain& target);

// Whether each value of a column of `source` must be checked for its characters before it goes into
// `target`: whatever the source says of itself, a text column that keeps only its character set
// (CodePage or Unread). The server would store '?' for a character its set lacks and count the row.
bool ChecksCharacters(const ValueDomain& source, const ValueDomain& target);

// Whether a character set as its server names it (SQL Server's code page number, ASE's or Oracle's
// name) keeps every character.
bool CharsetKeepsEveryCharacter(const std::string& charset);
// Why `target` cannot keep the text `value` (UTF-8) as it is, or empty: the first character its
// character set lacks, or, where the set is not read or not known here, any character beyond ASCII.
std::string CharactersNotKept(const std::string& value, const ValueDomain& target);
