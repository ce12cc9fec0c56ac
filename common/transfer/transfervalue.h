// The one reading of every value a copy moves, for both senders: a value is read once by its
// column's rule into what it is (a text, a number, an instant with its fraction and offset, a bit,
// bytes), checked against the column it goes into, and only then written as the target kind's
// literal (the text batches, the failed-statement files) or bound as its parameter (the arrays). A
// value that does not read, or that the target column would change (round, cut, move to another
// instant), is refused: its row fails with the reason.
//
// Instants are written in forms every login language and date setting reads alike: SQL Server
// 'YYYY-MM-DDThh:mm:ss.f' (a date alone 'YYYYMMDD'), ASE 'YYYYMMDD hh:mm:ss.f', Oracle through
// TO_DATE, TO_TIMESTAMP or TO_TIMESTAMP_TZ with their masks, other servers ISO 8601 with the year
// as long as it is and " BC" after a year before Christ, as PostgreSQL writes them (ASE, SQL Server
// and Oracle keep neither: such a value is refused for them).
//
// Threading: pure; any thread.
#pragma once

#include <string>

#include "common/odbc/odbc.h"
#include "common/transfer/valuedomain.h"
#include "platform/text/status.h"

// A date, a time of day, or both, as read.
struct TransferInstant {
    bool hasDate = false, hasTime = false;
    int year = 0, month = 0, day = 0;
    int hour = 0, minute = 0, second = 0;
    std::string fraction;  // the second's fraction, its digits as read
    bool hasOffset = false;
    int offsetMinutes = 0;  // east of UTC
    bool bc = false;        // the year is before Christ (1 BC is the year before 1)
};

struct TransferValue {
    // Null: the source's NULL (written NULL); None: no value (an empty number or date, a row
    // version; written null).
    enum class Kind { Null, None, Text, Number, Instant, Bit, Bytes };
    Kind kind = Kind::Null;
    // Text: as it came. Number: sign, digits, "." and exponent ("-1234.50", "1e5"), or a float's
    // special value as read ("NaN", "-Infinity", "-0"); for an integer or decimal column its digits
    // alone ("-1234.5", "2" for "2.0" or "0.2e1"), which every server reads and binds alike. Bytes:
    // the hex digits.
    std::string text;
    TransferInstant instant;
    bool bit = false;
};

// How the values of one column are read.
struct ValueRule {
    // "STRING", "TEXT", "NUMBER", "IDENTITY", "DATE", "TIMESTAMP" (the row version), "BIT", "IMAGE".
    std::string columnClass;
    // The target kind ("SYB", "SQL", "ORA", "PostgreSQL", ...): NaN and the infinities only where it
    // holds them.
    std::string kind;
    // The ETL's values: trimmed; a number's "," groups three digits before the point; `format` is the
    // column's date format ("DD/MM/YYYY HH24:MI:SS") or a number's decimal mark ("," or ".").
    bool etl = false;
    std::string format;
    // The column the value goes into. Known, it decides what the value is read as: a number column
    // takes numbers, a date column instants, a bit column bits, a text column the text as it came
    // (a bit as 1 or 0); Unknown, the class alone decides.
    ValueDomain target;
    // The column the value comes from, as the source describes it (Unknown where not described): a
    // money column's values are its driver's money text; an instant of a column of zones that comes
    // without its offset is UTC where the session kept UTC and refused otherwise. A text into a column
    // of a character set is judged by its own characters, whatever the source (ChecksCharacters).
    ValueDomain source;
};

// Reads `value` by `rule` and checks it against the rule's target column. An error says why the
// value cannot be written (the caller names the column).
Status ReadTransferValue(const OdbcValue& value, const ValueRule& rule, TransferValue& out);

// A column's format that states a date (not empty, no decimal mark), and whether the reader takes
// it: its parts are YYYY, MM, DD, HH24 (HH), MI (MM after an hour), SS and FF with any marks between.
bool IsDateFormat(const std::string& format);
Status CheckDateFormat(const std::string& format);

// How a column's parameter is marked in a prepared INSERT and what its values are bound as: plain
// ("?", the value's text or bytes), or on Oracle through the conversion its column needs.
enum class BoundForm { Plain, OracleDate, OracleTimestamp, OracleTimestampTz };

// The value as the target kind's INSERT literal for a column of `form` (BoundFormOf): an Oracle
// instant goes through the conversion its parameter is bound through, with the text it is bound as,
// so both senders write one reading of it. An error where that conversion cannot carry the value.
Status TransferLiteral(const TransferValue& value, const std::string& kind, BoundForm form,
                       std::string& literal);
BoundForm BoundFormOf(const ValueRule& rule);
// Whether the column's values are bound as bytes (binary data) rather than text.
bool BoundAsBytes(const ValueRule& rule);
// Whether the column's values are numbers (written bare in the INSERT's text).
bool BoundAsNumber(const ValueRule& rule);
std::string BoundMarker(BoundForm form);
// The value as its parameter takes it (the same instant and digits as its literal); an error when
// the form cannot carry it (an offset into an Oracle DATE).
Status TransferBound(const TransferValue& value, const std::string& kind, BoundForm form, OdbcValue& bound);
