// The one reading of a copied value, for both senders: source texts against the exact literal and
// the exact bound value per server kind (numbers with groups and decimal marks, dates by a column's
// format, instants with their fractions and offsets, bits), values against the target column that
// would change them, and the judgement of a source column against its target before any row moves.
#include "common/transfer/transfervalue.h"

#include <gtest/gtest.h>

#include "common/transfer/columnpairing.h"
#include "common/transfer/valuedomain.h"
#include "platform/text/strings.h"

namespace {

// A column type of this name alone.
ColumnType TypeNamed(const char* base) {
    // The remaining members keep their defaults, so a domain made from this type knows no length,
    // precision or scale beyond what the name itself says, as in "TIMESTAMP(3) WITH TIME ZONE",
    // where the digits are part of the name.
    ColumnType type;
    type.base = base;
    return type;
}

// One source text and what must become of it when the rule names no target or source column: the
// class, the server kind and the stated format alone decide. A row either gives both written forms
// or gives a null literal and the refusal's message.
struct ValueCase {
    const char* what;
    const char* kind;  // the target's
    const char* cls;   // the column's class
    // Decides whether a number may carry groups: " 1,234.50 " goes as 1234.50 with it set, while
    // "1,234" is refused without it. The refusal differs too, since the hint about "," as a
    // decimal mark is expected in the ETL rows and not in the copy's.
    bool etl;
    // One text with two uses. For a NUMBER "," swaps the two marks, so "1.234,56" is 1234.56 and
    // "3.14" is refused; for a date it gives the order of the parts. A STRING column with a date
    // format is read as a date as well. Empty means points as decimal marks and dates written year
    // first.
    const char* format;  // the ETL column's date format or decimal mark
    OdbcValue value;
    const char* literal;  // nullptr: the row fails with `why`
    // Compared as the bare value, without the quotes or conversion call the literal carries:
    // '20240201' in a statement is 20240201 in a parameter. Refused rows leave it empty, and it is
    // not looked at there.
    OdbcValue bound;      // as the parameter-array sender binds it
    // The whole message, compared word for word, so a change to the reader's wording has to be
    // made here too. Rows that pass leave it empty, and it is not compared for them.
    const char* why;
};

// The dates are picked so that a wrong order shows: "01/02/2024" by DD/MM/YYYY must give 20240201,
// and a reader that took the month first would give 20240102. "13/01/2024" by MM/DD/YYYY has a
// month 13 and must fail instead of being turned round. Each server kind has its own form of one
// instant: SQL Server joins day and time with a T, ASE with a blank after undashed digits, and
// Oracle gets a conversion call whose value ends in .0 when the source had no time. A bit's
// literal is quoted for Oracle and PostgreSQL and bare for the others.
const ValueCase kValues[] = {
    // "," groups three digits before the point, or is the decimal mark the column states.
    {"grouped thousands", "SYB", "NUMBER", true, "", " 1,234.50 ", "1234.50", "1234.50", ""},
    {"a comma is no point",
     "SYB",
     "NUMBER",
     true,
     "",
     "3,14",
     nullptr,
     {},
     "the value '3,14' is not a number (\",\" groups thousands unless the column states it as its decimal "
     "mark)"},
    {"a negative comma",
     "SQL",
     "NUMBER",
     true,
     "",
     "-0,25",
     nullptr,
     {},
     "the value '-0,25' is not a number (\",\" groups thousands unless the column states it as its decimal "
     "mark)"},
    {"groups of two",
     "SYB",
     "NUMBER",
     true,
     "",
     "1,23,456",
     nullptr,
     {},
     "the value '1,23,456' is not a number (\",\" groups thousands unless the column states it as its "
     "decimal mark)"},
    {"a stated decimal comma", "PostgreSQL", "NUMBER", true, ",", "3,14", "3.14", "3.14", ""},
    {"a decimal comma, negative", "ORA", "NUMBER", true, ",", "-0,25", "-0.25", "-0.25", ""},
    {"points group, the comma decimal", "SQL", "NUMBER", true, ",", "1.234,56", "1234.56", "1234.56", ""},
    {"a point is no decimal mark then",
     "SQL",
     "NUMBER",
     true,
     ",",
     "3.14",
     nullptr,
     {},
     "the value '3.14' is not a number (\".\" groups thousands where the column states \",\" as its decimal "
     "mark)"},
    {"a copy's numbers take no groups",
     "SYB",
     "NUMBER",
     false,
     "",
     "1,234",
     nullptr,
     {},
     "the value '1,234' is not a number"},
    // A column's date format read for every target and written in a language-neutral form.
    {"day first into ASE", "SYB", "DATE", true, "DD/MM/YYYY", "01/02/2024", "'20240201'", "20240201", ""},
    {"day first into SQL Server", "SQL", "DATE", true, "DD/MM/YYYY", "01/02/2024", "'20240201'", "20240201",
     ""},
    {"day first into Oracle", "ORA", "DATE", true, "DD/MM/YYYY", "01/02/2024",
     "TO_TIMESTAMP_TZ('2024-02-01 00:00:00.0','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')", "2024-02-01 00:00:00.0", ""},
    {"day first into PostgreSQL", "PostgreSQL", "DATE", true, "DD/MM/YYYY", "01/02/2024", "'2024-02-01'",
     "2024-02-01", ""},
    {"a day over twelve where the month goes",
     "SQL",
     "DATE",
     true,
     "MM/DD/YYYY",
     "13/01/2024",
     nullptr,
     {},
     "the value '13/01/2024' is not a date by the format 'MM/DD/YYYY'"},
    {"a text column given a date format is read as a date", "SQL", "STRING", true, "DD-MM-YYYY HH:MM:SS",
     "31-01-2024 17:05:09", "'2024-01-31T17:05:09'", "2024-01-31T17:05:09", ""},
    {"a format with dots", "ORA", "DATE", true, "DD.MM.YYYY", "01.02.2024",
     "TO_TIMESTAMP_TZ('2024-02-01 00:00:00.0','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')", "2024-02-01 00:00:00.0", ""},
    {"a format with dots, with time", "SYB", "DATE", true, "DD.MM.YYYY HH24:MI:SS",
     "01.02.2024 13:14:15.25", "'20240201 13:14:15.25'", "20240201 13:14:15.25", ""},
    // Oracle, a column of no known type: the fraction and the offset kept, through the one conversion
    // its parameter takes too.
    {"a fraction into Oracle", "ORA", "DATE", false, "", "2024-01-31 10:00:00.123",
     "TO_TIMESTAMP_TZ('2024-01-31 10:00:00.123','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')", "2024-01-31 10:00:00.123",
     ""},
    {"an offset into Oracle", "ORA", "DATE", true, "", "2024-01-31 10:00:00.123+05:45",
     "TO_TIMESTAMP_TZ('2024-01-31 10:00:00.123 +05:45','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')",
     "2024-01-31 10:00:00.123 +05:45", ""},
    {"whole seconds into Oracle", "ORA", "DATE", false, "", "2024-01-31 10:00:00.000",
     "TO_TIMESTAMP_TZ('2024-01-31 10:00:00.000','YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')", "2024-01-31 10:00:00.000",
     ""},
    // SQL Server and ASE read these forms alike under every login language and date format.
    {"SQL Server under a dmy login", "SQL", "DATE", false, "", "2024-02-03 10:00:00",
     "'2024-02-03T10:00:00'", "2024-02-03T10:00:00", ""},
    {"a SQL Server date alone", "SQL", "DATE", false, "", "2024-02-03", "'20240203'", "20240203", ""},
    {"an offset into SQL Server", "SQL", "DATE", false, "", "2024-02-03 10:00:00.1234567 +05:45",
     "'2024-02-03T10:00:00.1234567+05:45'", "2024-02-03T10:00:00.1234567+05:45", ""},
    {"ASE", "SYB", "DATE", false, "", "2024-02-03 10:00:00.123", "'20240203 10:00:00.123'",
     "20240203 10:00:00.123", ""},
    {"an offset into ASE",
     "SYB",
     "DATE",
     false,
     "",
     "2024-02-03 10:00:00+01:00",
     nullptr,
     {},
     "the value '2024-02-03 10:00:00+01:00' holds a time zone offset, which ASE keeps nowhere"},
    {"PostgreSQL", "PostgreSQL", "DATE", false, "", "2024-02-03 10:00:00.5-03:00",
     "'2024-02-03 10:00:00.5-03:00'", "2024-02-03 10:00:00.5-03:00", ""},
    {"no such day",
     "SQL",
     "DATE",
     false,
     "",
     "2023-02-29",
     nullptr,
     {},
     "the value '2023-02-29' is not a date or time of the form YYYY-MM-DD hh:mm:ss"},
    // Any number but zero is a set bit.
    {"bit -1", "SYB", "BIT", true, "", "-1", "1", "1", ""},
    {"bit 2", "SQL", "BIT", true, "", "2", "1", "1", ""},
    {"bit -1 into Oracle", "ORA", "BIT", true, "", "-1", "'1'", "1", ""},
    {"bit 0.0", "ORA", "BIT", false, "", "0.0", "'0'", "0", ""},
    {"bit false", "PostgreSQL", "BIT", false, "", "false", "'0'", "0", ""},
    {"a word is no bit", "SYB", "BIT", false, "", "yes", nullptr, {}, "the value 'yes' is not a bit"},
};

// `value` read by `rule`: written as `literal` and bound as `bound`, or (`literal` null) refused
// with `why`.
void ExpectReading(const char* what, const ValueRule& rule, const OdbcValue& value, const char* literal,
                   const OdbcValue& bound, const std::string& why) {
    // Reads once and writes the same TransferValue twice, so the literal and the parameter are
    // held to one reading. It has to return void, because the ASSERT macros leave the function by
    // a plain return; a failed assertion therefore ends this one case, and the loops in the
    // calling tests go on to the next row.
    TransferValue v;
    const Status s = ReadTransferValue(value, rule, v);
    // A null literal marks an expected refusal. The message is compared and nothing is written, as
    // there is no reading to write; going on would test a value the reader did not fill.
    if (!literal) {
        EXPECT_EQ(s.message(), why) << what;
        return;
    }
    ASSERT_TRUE(s.ok()) << what << ": " << s.message();
    std::string text;
    // Literal and parameter are given the same BoundFormOf(rule), the form the target column calls
    // for, so the two senders cannot drift apart for a column. For an Oracle date the literal
    // shows that form as the conversion around the value.
    ASSERT_TRUE(TransferLiteral(v, rule.kind, BoundFormOf(rule), text).ok()) << what;
    EXPECT_EQ(text, literal) << what;
    OdbcValue written;
    ASSERT_TRUE(TransferBound(v, rule.kind, BoundFormOf(rule), written).ok()) << what;
    // Compared as an OdbcValue and not as a string, so a value bound as empty or missing also
    // shows as a difference.
    EXPECT_EQ(written, bound) << what;
}

// Runs the table above through the reader and both writers. The label of the row goes with each
// assertion, since all rows share these few lines and a failure could not be placed without it.
TEST(TransferValueTest, OneReadingWrittenAndBoundPerKind) {
    for (const ValueCase& c : kValues) {
        // A fresh rule for each row, so no format or flag leaks from the row before. Its target
        // and source stay at their defaults, which leaves the checks against a column out of these
        // cases.
        ValueRule rule;
        rule.columnClass = c.cls;
        rule.kind = c.kind;
        rule.etl = c.etl;
        rule.format = c.format;
        ExpectReading(c.what, rule, c.value, c.literal, c.bound, c.why);
    }
}

// A source column as its driver describes it.
ColumnInfo Described(int sqlType, const char* typeName, unsigned long long size = 0, int digits = 0) {
    // Size and digits default to 0 for types that state none, such as int4 or text. The type's
    // name matters beside its number: timestamp and timestamptz are both given as 93 here, and
    // only the second is taken to hold offsets.
    ColumnInfo c;
    c.sqlType = sqlType;
    c.typeName = typeName;
    c.size = size;
    c.decimalDigits = digits;
    return c;
}

ValueDomain Pg(const char* type, const char* precision = "", const char* scale = "") {
    // The empty second argument is a text's length and the empty last one the digits of a second's
    // fraction, so this helper suits numbers and plain dates. A timestamp with no stated digits is
    // taken to keep six: the refusal of "24:00:00" below names timestamp(6) without time zone.
    return PostgresDomain(type, "", precision, scale, "");
}

// Values read against the columns they leave and enter, each written as a literal and bound as a
// parameter alike: numbers as the digits their column holds, the driver's money text, an instant
// of a zone without its offset, years beyond 9999 and before Christ, characters a column may not keep.
struct ColumnValueCase {
    const char* what;
    const char* kind;  // the target's
    const char* cls;
    // False in the money cases too, where "$1,234.56" still reads as 1234.56: there the source
    // column being money admits the commas, not the ETL rule for groups.
    bool etl;
    const char* format;
    // Decides the digits written. "1e1" becomes 10 for an integer and stays 1e1 for a double
    // precision. An empty domain means nothing is known of the column, and then only the server
    // kind limits the value.
    ValueDomain target;
    // What the value's own column says of it, needed where the text alone does not tell: money
    // text, and an instant that lost its offset. Empty in the cases where the source plays no
    // part.
    ValueDomain source;
    const char* value;
    const char* literal;  // nullptr: the row fails with `why`
    OdbcValue bound;
    // Only the end of the message. The loop puts "the value '...'" in front, so these texts begin
    // with a blank.
    const char* why;
};

// Adds the two columns to the rule and again expects literal and parameter to agree. The target
// may reshape a number or refuse a value its type has no place for, and the source may explain a
// text that cannot be read by itself.
TEST(TransferValueTest, OneReadingOfAValueAgainstItsColumns) {
    const ValueDomain money = DescribedDomain(Described(6, "money", 10));
    const ValueDomain zoned = DescribedDomain(Described(93, "timestamptz", 26, 6));
    // The second argument says that the session kept UTC. It is the one difference from the line
    // before, and it decides the outcome: "1900-01-01 08:00:10" gains +00:00 here, while a time
    // without an offset from the other domain is refused, because nothing tells which instant it
    // is.
    const ValueDomain zonedUtc = DescribedDomain(Described(93, "timestamptz", 26, 6), true);
    const ValueDomain wide = DescribedDomain(Described(-9, "nvarchar", 50));
    // Built without a character set, so the column counts as one whose set was not read, and
    // "omega" passes where the same word with a Greek capital fails. The length 50 and the "C"
    // show in messages as VARCHAR2(50 CHAR).
    const ValueDomain varchar2 = CatalogueDomain("ORA", OracleCatalogueType("VARCHAR2", 50, {}, {}, 50, "C"));
    const ValueDomain unknown = {};
    // Shared by the cases in which a comma after a leading zero is refused. Reading "0,125" as
    // grouped digits would silently store 125 for what was most likely an eighth, hence the
    // refusal instead of a guess.
    const char* const groupsHint =
        " is not a number (\",\" groups thousands unless the column states it as its decimal mark)";
    // Whole results of exponents lose their point and zeros: -1.50e1 is written -15, 0.2E1 is 2,
    // and 125e-4 becomes 0.0125. Brackets make money negative, so ($5.00) is -5. Years before
    // Christ have no year 0 between them and year 1, so 1 BC counts as 0, 5 BC as -4 and 4 BC as
    // -3: the first divides by four and has a 29 February, the second does not. Infinity, NaN and
    // 24:00:00 appear both with a target that holds them and with one that does not.
    const ColumnValueCase cases[] = {
        // No grouping writes a leading zero: such a comma is a decimal mark.
        {"a lone zero takes no group", "PostgreSQL", "NUMBER", true, "", Pg("numeric", "10", "3"), {},
         "0,125", nullptr, {}, groupsHint},
        {"nor a negative one", "PostgreSQL", "NUMBER", true, "", Pg("numeric", "10", "3"), {}, "-0,250",
         nullptr, {}, groupsHint},
        {"nor two zeros", "SQL", "NUMBER", true, "", unknown, {}, "00,500", nullptr, {}, groupsHint},
        {"a digit before the group", "SQL", "NUMBER", true, "", unknown, {}, "1,250", "1250", "1250", ""},
        {"the mirror under a decimal comma", "PostgreSQL", "NUMBER", true, ",", unknown, {}, "0.125", nullptr,
         {},
         " is not a number (\".\" groups thousands where the column states \",\" as its decimal mark)"},
        {"grouped under a decimal comma", "PostgreSQL", "NUMBER", true, ",", unknown, {}, "1.250,5",
         "1250.5", "1250.5", ""},
        // An integer or decimal column takes the digits it holds, in the statement and the parameter.
        {"a point and a zero into an integer", "PostgreSQL", "NUMBER", false, "", Pg("integer"), {}, "2.0",
         "2", "2", ""},
        {"an exponent into an integer", "SQL", "NUMBER", true, "", Pg("integer"), {}, "1e1", "10", "10", ""},
        {"a fraction's exponent", "SYB", "NUMBER", false, "", Pg("integer"), {}, "0.2E1", "2", "2", ""},
        {"negative zero into an integer", "PostgreSQL", "NUMBER", false, "", Pg("integer"), {}, "-0", "0",
         "0", ""},
        {"an exponent into a numeric", "ORA", "NUMBER", false, "", Pg("numeric", "10", "2"), {}, "-1.50e1",
         "-15", "-15", ""},
        {"a small exponent into a numeric", "PostgreSQL", "NUMBER", true, "", Pg("numeric", "10", "4"), {},
         "125e-4", "0.0125", "0.0125", ""},
        {"a float keeps its own form", "PostgreSQL", "NUMBER", false, "", Pg("double precision"), {},
         "1e1", "1e1", "1e1", ""},
        // The driver's money text read as the number it is.
        {"money text", "PostgreSQL", "NUMBER", false, "", Pg("money"), money, "$1,234.56", "1234.56",
         "1234.56", ""},
        {"negative money text", "PostgreSQL", "NUMBER", false, "", Pg("numeric", "12", "4"), money,
         "-$1,234.56", "-1234.56", "-1234.56", ""},
        {"money in brackets", "PostgreSQL", "NUMBER", false, "", Pg("money"), money, "($5.00)", "-5", "-5",
         ""},
        {"money of another locale", "PostgreSQL", "NUMBER", false, "", Pg("money"), money, "1.234,56 EUR",
         nullptr, {}, " is not a money value of the form $1,234.56"},
        {"cents money keeps", "PostgreSQL", "NUMBER", false, "", Pg("money"), {}, "1234.5678", nullptr, {},
         " has more decimals than money keeps"},
        // An instant of a zone without its offset: UTC where the session kept UTC, else unknown.
        {"a zone's instant in a UTC session", "PostgreSQL", "DATE", false, "",
         PostgresDomain("timestamp with time zone", "", "", "", "6"), zonedUtc, "1900-01-01 08:00:10",
         "'1900-01-01 08:00:10+00:00'", "1900-01-01 08:00:10+00:00", ""},
        {"a zone's instant with its offset", "PostgreSQL", "DATE", false, "",
         PostgresDomain("timestamp with time zone", "", "", "", "6"), zoned, "2024-01-01 13:45:10+05:45",
         "'2024-01-01 13:45:10+05:45'", "2024-01-01 13:45:10+05:45", ""},
        {"a zone's instant without it", "SQL", "DATE", false, "", {}, zoned, "2024-01-01 13:45:10", nullptr,
         {},
         " came without the time zone offset its source's timestamptz holds: which instant it is is not "
         "known"},
        // A time of a zone, years beyond 9999 and before Christ, as PostgreSQL writes them.
        {"a time with its zone", "PostgreSQL", "DATE", false, "",
         PostgresDomain("time with time zone", "", "", "", "6"), {}, "10:00:00+05:45", "'10:00:00+05:45'",
         "10:00:00+05:45", ""},
        {"a year of five digits", "PostgreSQL", "DATE", false, "", Pg("date"), {}, "10000-01-01",
         "'10000-01-01'", "10000-01-01", ""},
        {"a year before Christ", "PostgreSQL", "DATE", false, "", Pg("date"), {}, "0044-03-15 BC",
         "'0044-03-15 BC'", "0044-03-15 BC", ""},
        {"a time before Christ", "PostgreSQL", "DATE", false, "",
         PostgresDomain("timestamp with time zone", "", "", "", "6"), {}, "0044-03-15 12:00:00+00 BC",
         "'0044-03-15 12:00:00+00:00 BC'", "0044-03-15 12:00:00+00:00 BC", ""},
        {"5 BC was a leap year", "PostgreSQL", "DATE", false, "", Pg("date"), {}, "0005-02-29 BC",
         "'0005-02-29 BC'", "0005-02-29 BC", ""},
        {"4 BC was not", "PostgreSQL", "DATE", false, "", Pg("date"), {}, "0004-02-29 BC", nullptr, {},
         " is not a date or time of the form YYYY-MM-DD hh:mm:ss"},
        {"SQL Server keeps no year 10000", "SQL", "DATE", false, "", {}, {}, "10000-01-01", nullptr, {},
         " is a date outside the years 1 to 9999, which SQL Server keeps nowhere"},
        {"Oracle is written no BC", "ORA", "DATE", false, "", {}, {}, "0044-03-15 BC", nullptr, {},
         " is a date outside the years 1 to 9999, which Oracle keeps nowhere"},
        // A Unicode text into a column whose character set is not read: ASCII alone goes.
        {"beyond ASCII into VARCHAR2", "ORA", "STRING", false, "", varchar2, wide, "\xCE\xA9mega", nullptr,
         {}, " holds characters beyond ASCII, which VARCHAR2(50 CHAR) may not keep: the server's character set "
             "is not known"},
        {"ASCII into VARCHAR2", "ORA", "STRING", false, "", varchar2, wide, "omega", "'omega'", "omega", ""},
        // PostgreSQL's own values go only where the target's type holds them.
        {"infinity into PostgreSQL's timestamp", "PostgreSQL", "DATE", false, "", Pg("timestamp without time zone"),
         {}, "infinity", "'infinity'", "infinity", ""},
        {"the end of a day into PostgreSQL's time", "PostgreSQL", "DATE", false, "",
         Pg("time without time zone"), {}, "24:00:00", "'24:00:00'", "24:00:00", ""},
        {"NaN into PostgreSQL's numeric", "PostgreSQL", "NUMBER", false, "", Pg("numeric"), {}, "NaN", "'NaN'",
         "NaN", ""},
        {"infinity into SQL Server", "SQL", "DATE", false, "", CatalogueDomain("SQL", TypeNamed("datetime2")), {},
         "-infinity", nullptr, {}, " is an instant beyond every date, which datetime2 keeps nowhere"},
        {"the end of a day into PostgreSQL's timestamp", "PostgreSQL", "DATE", false, "",
         Pg("timestamp without time zone"), {}, "24:00:00", nullptr, {},
         " is the end of a day, which timestamp(6) without time zone keeps nowhere"},
        {"NaN into PostgreSQL's integer", "PostgreSQL", "NUMBER", false, "", Pg("integer"), {}, "NaN", nullptr, {},
         " is no number integer holds"},
        {"a narrow source's text is judged alike", "ORA", "STRING", false, "", varchar2, {}, "\xCE\xA9mega",
         nullptr, {},
         " holds characters beyond ASCII, which VARCHAR2(50 CHAR) may not keep: the server's character set "
         "is not known"},
    };
    for (const ColumnValueCase& c : cases) {
        ValueRule rule;
        rule.columnClass = c.cls;
        rule.kind = c.kind;
        rule.etl = c.etl;
        rule.format = c.format;
        rule.target = c.target;
        rule.source = c.source;
        // Builds the full message from the quoted value and the row's ending. It is built for
        // passing rows as well, where ExpectReading does not use it.
        ExpectReading(c.what, rule, OdbcValue(c.value), c.literal, c.bound,
                      "the value " + QuotedStr(c.value) + c.why);
    }
}

// A text is judged by its own characters against the target column's character set as the server
// reports it, whatever its source says of itself (a file's field, a narrow driver column, a
// catalogue's varchar, the SQLite driver's text): a character the set lacks fails the row naming it;
// a set not read lets ASCII alone through; Unicode columns and sets keep everything.
TEST(TransferValueTest, CharactersAreJudgedByTheTargetsCharacterSet) {
    // A NULL cell of the catalogue's answer, as opposed to a cell holding an empty text.
    const std::optional<std::string> none;
    struct Target {
        const char* what;
        const char* kind;
        // The layout belongs to each server kind and must match what ReadTargetColumns expects. In
        // these rows the last cell of SQL Server is the code page and the last of Oracle the name
        // of the character set, while the ASE row has no such cell, which is why its set counts as
        // not read.
        OdbcRow row;  // as the target column read gives it
    };
    // The order matters: the expected messages further down are found by the same index, so a
    // target added or moved here needs its entry moved there.
    const Target targets[] = {
        {"SQL Server varchar of code page 1252", "SQL", {"name", "8", "0", "0", "varchar", "0", "50", "0", "0", "1252"}},
        {"SQL Server varchar of code page 1250", "SQL", {"name", "8", "0", "0", "varchar", "0", "50", "0", "0", "1250"}},
        {"SQL Server varchar of a UTF-8 collation", "SQL",
         {"name", "8", "0", "0", "varchar", "0", "50", "0", "0", "65001"}},
        {"SQL Server nvarchar", "SQL", {"name", "8", "0", "0", "nvarchar", "0", "100", "0", "0", none}},
        {"ASE varchar", "SYB", {"name", "8", "0", "0", "varchar", "50", "0", "0"}},
        {"VARCHAR2 of WE8ISO8859P1", "ORA",
         {"NAME", "Y", none, "NO", none, "VARCHAR2", "50", none, none, "50", "C", "WE8ISO8859P1"}},
        {"VARCHAR2 of AL32UTF8", "ORA",
         {"NAME", "Y", none, "NO", none, "VARCHAR2", "200", none, none, "50", "C", "AL32UTF8"}},
        {"NVARCHAR2", "ORA", {"NAME", "Y", none, "NO", none, "NVARCHAR2", "100", none, none, "50", "C", "WE8ISO8859P1"}},
    };
    // Five ways a source may describe its text, from nothing at all to a full catalogue type. The
    // expectations have no entry per source, because the answer must be the same for each of them.
    const ValueDomain sources[] = {
        {},  // a flat file's field
        DescribedDomain(Described(12, "varchar", 50)),
        CatalogueDomain("SYB", CatalogueColumnType("SYB", "varchar", "50", "", "")),
        CatalogueDomain("ORA", OracleCatalogueType("VARCHAR2", 200, {}, {}, 50, "C")),
        DescribedDomain(Described(12, "text")),  // the SQLite driver's
    };
    // UTF-8 bytes. The first text opens with a two-byte letter that code page 1250 has and 1252
    // lacks, which tells those two apart. The second has a four-byte character after "ok ", so it
    // is character 4, counted in characters from 1. A hex escape runs on over any hex digit after
    // it; the letter u ends it here, but a letter from a to f would need the literal split.
    const std::string lukasz = "\xC5\x81ukasz", smile = "ok \xF0\x9F\x98\x80";
    // The same for both texts: with the set unknown no single character can be blamed, so the
    // message names none and gives no position.
    const std::string unread = "holds characters beyond ASCII, which varchar(50) may not keep: the server's "
                               "character set is not known";
    struct Expected {
        std::string lukasz, smile;  // "" goes
    };
    // One entry per target, in the order of the targets. The last shows that the type comes before
    // the set: the NVARCHAR2 row also carries WE8ISO8859P1, yet both texts go, while the VARCHAR2
    // of that set refuses both.
    const Expected expected[] = {
        {"holds '\xC5\x81' (character 1), which varchar(50) of the character set 1252 does not keep",
         "holds '\xF0\x9F\x98\x80' (character 4), which varchar(50) of the character set 1252 does not keep"},
        {"", "holds '\xF0\x9F\x98\x80' (character 4), which varchar(50) of the character set 1250 does not keep"},
        {"", ""},
        {"", ""},
        {unread, unread},
        {"holds '\xC5\x81' (character 1), which VARCHAR2(50 CHAR) of the character set WE8ISO8859P1 does not "
         "keep",
         "holds '\xF0\x9F\x98\x80' (character 4), which VARCHAR2(50 CHAR) of the character set WE8ISO8859P1 "
         "does not keep"},
        {"", ""},
        {"", ""},
    };
    // Every target with every source and each of three texts. The index runs over targets and is
    // used for expected too, so a shorter expected list would be read past its end.
    for (size_t t = 0; t < std::size(targets); ++t) {
        std::vector<TargetColumn> columns;
        // Goes through the real reading of the target's columns instead of building a domain by
        // hand, so the cell that holds the character set is tested along with the judgement. A
        // failure here ends the whole test, not just this target.
        ASSERT_TRUE(ReadTargetColumns(targets[t].kind, {targets[t].row}, columns).ok());
        // Guards columns[0] below, which would otherwise be read from an empty list.
        ASSERT_EQ(columns.size(), 1u);
        for (const ValueDomain& source : sources) {
            ValueRule rule;
            rule.columnClass = "STRING";
            rule.kind = targets[t].kind;
            rule.target = columns[0].domain;
            rule.source = source;
            // The third text is plain ASCII and must pass for all targets, including the ASE
            // column whose set is not known; without it a reader that refused everything there
            // would go unnoticed.
            const std::pair<std::string, std::string> values[] = {
                {lukasz, expected[t].lukasz}, {smile, expected[t].smile}, {"Lukasz", ""}};
            for (const auto& [value, why] : values) {
                TransferValue v;
                const Status s = ReadTransferValue(OdbcValue(value), rule, v);
                // An empty reason stands for a reading that succeeds, whose status has an empty
                // message. One comparison thus covers both outcomes, and a wrong refusal prints
                // its own text.
                EXPECT_EQ(s.message(), why.empty() ? "" : "the value " + QuotedStr(value) + " " + why)
                    << targets[t].what << " from " << source.name << ": " << value;
            }
        }
    }
}

// One value against one target column, where the question is whether the column would keep it
// unchanged. Kept as plain strings so that the table can hold the cells as a catalogue would give
// them.
struct FitCase {
    const char* what;
    // "POS" is a mark of this table that picks PostgresDomain; the test turns it into "PostgreSQL"
    // before it reaches the rule. The other kinds are passed on as they are.
    const char* kind;  // how the target column is read: "ORA", "SQL", "SYB", "POS"
    const char* type;
    // For the catalogue kinds this, p2 and p3 go on in that order, so decimal with "9", "12", "2"
    // is decimal(12,2): the 9 is its length and not its precision. For PostgreSQL it is the length
    // of a text, and empty for numbers and times.
    const char* p1;  // length (characters, or bytes as the catalogue gives them), or PostgreSQL's cells
    const char* p2;
    const char* p3;
    const char* cls;
    const char* value;
    const char* why;  // empty: the value fits
};

ValueDomain DomainOf(const FitCase& c) {
    // p3 is handed over twice, as a number's scale and as the digits of a second's fraction. The
    // type decides which one counts: "2" with numeric makes numeric(12,2), and "0" with a
    // timestamp makes timestamp(0).
    if (std::string(c.kind) == "POS") return PostgresDomain(c.type, c.p1, c.p2, c.p3, c.p3);
    return CatalogueDomain(c.kind, CatalogueColumnType(c.kind, c.type, c.p1, c.p2, c.p3));
}

// Most limits are tested on both sides. numeric(12,2) leaves ten whole digits, so the eleven of
// 12345678901 are too many. 16777217 is 2^24 + 1, the first whole number a real cannot hold. A
// datetime counts in ticks of a 300th of a second, so .997 is one of its own values and .001 is
// not. " 1,5" into a varchar of 4 passes because a number going into a text column is not parsed,
// and its four characters, blank included, just fit.
const FitCase kFits[] = {
    {"more decimals than kept", "POS", "numeric", "", "12", "2", "NUMBER", "1234.5678",
     "the value '1234.5678' has more decimals than numeric(12,2) keeps"},
    {"trailing zeros are no decimals", "POS", "numeric", "", "12", "2", "NUMBER", "1234.5000", ""},
    {"too many whole digits", "SQL", "decimal", "9", "12", "2", "NUMBER", "12345678901",
     "the value '12345678901' is beyond the range of decimal(12,2)"},
    {"an int's range", "SQL", "int", "4", "10", "0", "NUMBER", "2147483648",
     "the value '2147483648' is beyond the range of int"},
    {"an int's range below", "SQL", "int", "4", "10", "0", "NUMBER", "-2147483648", ""},
    {"a tinyint takes no sign", "SYB", "tinyint", "1", "", "", "NUMBER", "-1",
     "the value '-1' is beyond the range of tinyint"},
    {"decimals into an integer", "SYB", "smallint", "2", "", "", "NUMBER", "1.5",
     "the value '1.5' has decimals, which smallint drops"},
    {"an exponent is read", "SYB", "smallint", "2", "", "", "NUMBER", "1.5e3", ""},
    {"digits a double drops", "SQL", "float", "8", "", "", "NUMBER", "123456789012345678",
     "the value '123456789012345678' has more digits than float keeps"},
    {"a double's own shortest form", "SQL", "float", "8", "", "", "NUMBER", "0.30000000000000004", ""},
    {"a double's seventeen digits", "SQL", "float", "8", "", "", "NUMBER", "0.10000000000000001", ""},
    {"a real's own digits", "SQL", "real", "4", "", "", "NUMBER", "3.14159274", ""},
    {"digits a real drops", "SQL", "real", "4", "", "", "NUMBER", "16777217",
     "the value '16777217' has more digits than real keeps"},
    {"Oracle's floating NUMBER", "ORA", "NUMBER", "22", "", "", "NUMBER",
     "123456789012345678901234567890.5", ""},
    {"a text too long", "POS", "character varying", "3", "", "", "STRING", "abcd",
     "the value 'abcd' is longer than character varying(3) holds"},
    {"characters, not bytes", "POS", "character varying", "3", "", "", "STRING", "\xC3\xA9t\xC3\xA9", ""},
    {"trailing blanks count", "POS", "character varying", "3", "", "", "STRING", "ab  ",
     "the value 'ab  ' is longer than character varying(3) holds"},
    {"a number into text is its text", "SYB", "varchar", "4", "", "", "NUMBER", " 1,5", ""},
    {"whole seconds only", "POS", "timestamp without time zone", "", "", "0", "DATE",
     "2024-01-01 10:00:00.5",
     "the value '2024-01-01 10:00:00.5' holds a finer fraction of a second than timestamp(0) without time "
     "zone keeps"},
    {"a millisecond a datetime rounds", "SQL", "datetime", "8", "", "", "DATE", "2024-01-01 10:00:00.001",
     "the value '2024-01-01 10:00:00.001' holds a finer fraction of a second than datetime keeps"},
    {"a datetime's own tick", "SQL", "datetime", "8", "", "", "DATE", "2024-01-01 10:00:00.997", ""},
    {"seconds a smalldatetime rounds", "SQL", "smalldatetime", "4", "", "", "DATE", "2024-01-01 10:00:31",
     "the value '2024-01-01 10:00:31' holds seconds, which smalldatetime rounds to minutes"},
    {"a time a date drops", "POS", "date", "", "", "", "DATE", "2024-01-01 10:00:00",
     "the value '2024-01-01 10:00:00' holds a time of day, which date drops"},
    {"midnight fits a date", "SQL", "date", "3", "", "", "DATE", "2024-01-01 00:00:00.000", ""},
    {"an offset a timestamp drops", "POS", "timestamp without time zone", "", "", "6", "DATE",
     "2024-01-01 10:00:00+05:45",
     "the value '2024-01-01 10:00:00+05:45' holds a time zone offset, which timestamp(6) without time zone "
     "drops"},
    {"an offset kept", "POS", "timestamp with time zone", "", "", "6", "DATE", "2024-01-01 10:00:00+05:45",
     ""},
    {"Oracle's DATE keeps whole seconds", "ORA", "DATE", "7", "", "", "DATE", "2024-01-01 10:00:00.5",
     "the value '2024-01-01 10:00:00.5' holds a finer fraction of a second than DATE keeps"},
    {"NaN is no numeric", "SQL", "numeric", "9", "10", "2", "NUMBER", "NaN",
     "the value 'NaN' cannot be stored: the target holds no NaN or infinity"},
    {"bytes too many", "SQL", "varbinary", "2", "", "", "IMAGE", "0x010203",
     "a value of 3 bytes is longer than varbinary(2) holds"},
};

// Checks the refusal of values that the server might otherwise round, cut or drop without a word.
// Nothing is written here: the reading alone must stop the row, before either sender has anything
// to send.
TEST(TransferValueTest, AValueTheTargetWouldChangeFailsItsRow) {
    for (const FitCase& c : kFits) {
        ValueRule rule;
        rule.columnClass = c.cls;
        // The rule knows the server by its full name, while the table's short mark serves only to
        // choose how the domain is built.
        rule.kind = std::string(c.kind) == "POS" ? "PostgreSQL" : c.kind;
        rule.target = DomainOf(c);
        // A type name that was not recognised would leave nothing to judge the value by, and rows
        // expected to fit could then pass without having tested anything. The assertion makes a
        // misspelt type in the table show up as such.
        ASSERT_NE(rule.target.family, DomainFamily::Unknown) << c.what;
        TransferValue v;
        const Status s = ReadTransferValue(OdbcValue(c.value), rule, v);
        // Rows that fit have an empty reason, which equals the empty message of a reading that
        // succeeded, so both kinds of row need just this comparison.
        EXPECT_EQ(s.message(), c.why) << c.what;
    }
    // An Oracle DATE column's marker and value; an offset cannot go through it.
    ValueRule rule;
    // From here on no value is read. The marker is worked out from the rule alone, so one
    // statement can serve a whole array of parameters, and each value must then be bound in the
    // form that marker converts.
    rule.columnClass = "DATE";
    rule.kind = "ORA";
    rule.target = CatalogueDomain("ORA", TypeNamed("TIMESTAMP(3) WITH TIME ZONE"));
    EXPECT_EQ(BoundMarker(BoundFormOf(rule)), "TO_TIMESTAMP_TZ(?,'YYYY-MM-DD HH24:MI:SS.FF TZH:TZM')");
    // Without a time zone in the type the mask loses TZH:TZM and the call changes with it. The
    // fraction stays, as FF.
    rule.target = CatalogueDomain("ORA", TypeNamed("TIMESTAMP(6)"));
    EXPECT_EQ(BoundMarker(BoundFormOf(rule)), "TO_TIMESTAMP(?,'YYYY-MM-DD HH24:MI:SS.FF')");
    // A DATE has no fraction either, so FF goes too; this is the shortest of the three masks.
    rule.target = CatalogueDomain("ORA", TypeNamed("DATE"));
    EXPECT_EQ(BoundMarker(BoundFormOf(rule)), "TO_DATE(?,'YYYY-MM-DD HH24:MI:SS')");
}

// A format is checked by itself, without a value, so a bad one can be reported before any row is
// read. The accepted list includes "," and the empty text because the same field carries a number
// column's decimal mark. MM may stand twice: after the hours it means minutes, as "31-01-2024
// 17:05:09" by DD-MM-YYYY HH:MM:SS shows in the first table.
TEST(TransferValueTest, DateFormatsTheReaderTakes) {
    for (const char* format : {"DD/MM/YYYY", "MM-DD-YYYY HH:MM:SS", "YYYY/DD/MM HH24:MI:SS", "DD.MM.YYYY",
                               "YYYY-MM-DD HH24:MI:SS.FF3", ",", ""})
        EXPECT_TRUE(CheckDateFormat(format).ok()) << format;
    // The message names the part it could not read, MON, and lists those it can, so whoever wrote
    // the format can correct it without looking elsewhere.
    EXPECT_EQ(
        CheckDateFormat("DD-MON-YYYY").message(),
        "the date format 'DD-MON-YYYY' holds MON, which the run does not read (YYYY, MM, DD, HH24, MI, "
        "SS and FF)");
    // Each part is known here, but without a year no date can be made of them; this is a separate
    // refusal from the one for an unknown part.
    EXPECT_EQ(CheckDateFormat("DD/MM").message(),
              "the date format 'DD/MM' does not name a whole date or time");
}

// A pair of columns judged by their descriptions alone. The source is what a driver reports and
// the target what a catalogue says, which is how the two sides meet before a copy.
struct JudgeCase {
    const char* what;
    ColumnInfo source;
    ValueDomain target;
    // The full sentence, in which the source is named by its driver's type name and the target by
    // its domain's name, so the wording depends on both descriptions.
    const char* why;  // empty: every value fits
};


// SQL types as ODBC numbers them.
constexpr int kVarchar = 12, kNumeric = 2, kInteger = 4, kBigint = -5, kDouble = 8, kTimestamp = 93,
              kLongVarchar = -1, kDate = 91, kWvarchar = -9, kWlongVarchar = -10;

// Asks whether some value the source could hold would be changed, where the tests above ask it of
// one value at a time. An empty answer does not promise that every row will pass: a varchar into
// an integer gets none, because only the values can tell, and each is then judged as it is read.
TEST(DomainShortfallTest, ASourceColumnAgainstItsTarget) {
    // Names can matter as much as sizes. A datetime and a timestamp are both described with 23 and
    // 3, yet only the timestamp falls short of a datetime column, as it may hold any millisecond
    // and the datetime holds just the ticks the target has too. A bigint may need 19 digits, more
    // than a float keeps exactly. Unicode into a varchar is reported for SQL Server and left to
    // the values for ASE, whose character set is not read.
    const JudgeCase cases[] = {
        {"fewer decimals", Described(kNumeric, "numeric", 12, 4),
         PostgresDomain("numeric", "", "12", "2", ""),
         "the source's numeric(12,4) holds more decimals than numeric(12,2) keeps"},
        {"the same numeric", Described(kNumeric, "numeric", 12, 4),
         PostgresDomain("numeric", "", "12", "4", ""), ""},
        {"an unbounded numeric", Described(kNumeric, "numeric", 12, 4),
         PostgresDomain("numeric", "", "", "", ""), ""},
        {"whole seconds", Described(kTimestamp, "timestamp", 23, 3),
         PostgresDomain("timestamp without time zone", "", "", "", "0"),
         "the source's timestamp holds finer fractions of a second than timestamp(0) without time zone "
         "keeps"},
        {"a shorter text", Described(kVarchar, "varchar", 200),
         CatalogueDomain("SYB", CatalogueColumnType("SYB", "varchar", "100", "", "")),
         "the source's varchar(200) holds longer values than varchar(100)"},
        {"a text of no bound", Described(kLongVarchar, "text"),
         CatalogueDomain("SQL", CatalogueColumnType("SQL", "varchar", "4000", "", "")),
         "the source's text holds longer values than varchar(4000)"},
        {"a wider integer", Described(kInteger, "int4"), PostgresDomain("bigint", "", "", "", ""), ""},
        {"a narrower integer", Described(kBigint, "int8"), PostgresDomain("integer", "", "", "", ""),
         "the source's int8 holds numbers beyond the range of integer"},
        {"a bigint into a double", Described(kBigint, "bigint"),
         CatalogueDomain("SQL", CatalogueColumnType("SQL", "float", "8", "", "")),
         "the source's bigint holds more digits than float keeps"},
        {"a double into a numeric", Described(kDouble, "float8"),
         PostgresDomain("numeric", "", "18", "4", ""),
         "the source's float8 holds fractions and magnitudes beyond numeric(18,4)"},
        {"milliseconds into Oracle's DATE", Described(kTimestamp, "datetime", 23, 3),
         CatalogueDomain("ORA", TypeNamed("DATE")),
         "the source's datetime holds finer fractions of a second than DATE keeps"},
        {"a datetime into a datetime", Described(kTimestamp, "datetime", 23, 3),
         CatalogueDomain("SQL", TypeNamed("datetime")), ""},
        {"milliseconds into a datetime", Described(kTimestamp, "timestamp", 23, 3),
         CatalogueDomain("SQL", TypeNamed("datetime")),
         "the source's timestamp holds finer fractions of a second than datetime keeps"},
        {"offsets", Described(kTimestamp, "timestamptz", 26, 6),
         PostgresDomain("timestamp without time zone", "", "", "", "6"),
         "the source's timestamptz holds time zone offsets, which timestamp(6) without time zone drops"},
        {"times of day into a date", Described(kTimestamp, "timestamp", 19, 0),
         PostgresDomain("date", "", "", "", ""),
         "the source's timestamp holds times of day, which date drops"},
        {"a date into a timestamp", Described(kDate, "date"), CatalogueDomain("SQL", TypeNamed("datetime")),
         ""},
        {"text into a number: the values answer", Described(kVarchar, "varchar", 20),
         PostgresDomain("integer", "", "", "", ""), ""},
        {"Unicode into a code page", Described(kWvarchar, "nvarchar", 50),
         CatalogueDomain("SQL", CatalogueColumnType("SQL", "varchar", "50", "", "")),
         "the source's nvarchar(50) holds characters varchar(50) may not keep"},
        {"Unicode into a text of a code page", Described(kWlongVarchar, "ntext"),
         CatalogueDomain("SQL", TypeNamed("text")), "the source's ntext holds characters text may not keep"},
        {"Unicode into Unicode", Described(kWvarchar, "nvarchar", 50),
         CatalogueDomain("SQL", CatalogueColumnType("SQL", "nvarchar", "100", "", "")), ""},
        {"Unicode into ASE's univarchar", Described(kWvarchar, "nvarchar", 50),
         CatalogueDomain("SYB", CatalogueColumnType("SYB", "univarchar", "100", "", "")), ""},
        {"Unicode into a character set not read: the values answer", Described(kWvarchar, "nvarchar", 50),
         CatalogueDomain("SYB", CatalogueColumnType("SYB", "varchar", "50", "", "")), ""},
        {"a narrow text into a code page", Described(kVarchar, "varchar", 50),
         CatalogueDomain("SQL", CatalogueColumnType("SQL", "varchar", "50", "", "")), ""},
        {"Unicode into PostgreSQL, which refuses what it cannot keep", Described(kWvarchar, "nvarchar", 50),
         PostgresDomain("character varying", "50", "", "", ""), ""},
        {"money into cents", Described(kDouble, "money", 10), PostgresDomain("money", "", "", "", ""), ""},
        {"four decimals into cents", Described(kNumeric, "numeric", 12, 4),
         PostgresDomain("money", "", "", "", ""), "the source's numeric(12,4) holds more decimals than money keeps"},
        {"a time's zone kept", Described(kVarchar, "timetz", 20),
         PostgresDomain("time with time zone", "", "", "", "6"), ""},
    };
    // DescribedDomain is called without its second argument, so no case here relies on a session
    // that kept UTC. The answer is a plain text, empty when the target holds all the source can.
    for (const JudgeCase& c : cases)
        EXPECT_EQ(DomainShortfall(DescribedDomain(c.source), c.target), c.why) << c.what;
}

// One message names every column whose target would change its values, before any row moves.
TEST(JudgeColumnPairsTest, EveryShortColumnNamedAtOnce) {
    // amount and seen are each made too narrow for their source below, by decimals and by
    // fractions of a second, while id is an exact fit. Two different shortfalls are needed to show
    // that the judgement does not stop at the first.
    TargetColumn amount{"amount", false, false, IdentityKind::None,
                        PostgresDomain("numeric", "", "12", "2", "")};
    TargetColumn seen{"seen", false, false, IdentityKind::None,
                      PostgresDomain("timestamp without time zone", "", "", "", "0")};
    TargetColumn id{"id", false, false, IdentityKind::None, PostgresDomain("integer", "", "", "", "")};
    ColumnPairing pairing;
    // The targets are handed over in another order than the sources, so a pairing by position
    // would set id against a timestamp. The assertion guards the judgement below, which would mean
    // nothing on a pairing that failed.
    ASSERT_TRUE(PairColumnsByName({"id", "amount", "seen"}, {seen, id, amount}, "public.t", pairing).ok());
    // One domain per source column, in the order of the source names and not of the targets; both
    // lists go to JudgeColumnPairs together and are matched by position.
    const std::vector<ValueDomain> source = {DescribedDomain(Described(kInteger, "int4")),
                                             DescribedDomain(Described(kNumeric, "numeric", 12, 4)),
                                             DescribedDomain(Described(kTimestamp, "timestamp", 26, 3))};
    // The shortfalls come in the source's order, amount before seen, although the target list
    // began with seen. id is left out because int4 fits an integer.
    EXPECT_EQ(
        JudgeColumnPairs({"id", "amount", "seen"}, source, pairing, "public.t").message(),
        "The target table public.t would not keep every value as it left: the column amount (from "
        "amount): the source's numeric(12,4) holds more decimals than numeric(12,2) keeps; the column "
        "seen (from seen): the source's timestamp holds finer fractions of a second than timestamp(0) "
        "without time zone keeps.");
    // With no source domains there is nothing to hold against the targets, so the pairs pass even
    // though two of these targets are narrow. A source that cannot describe its columns is thus
    // not refused here, and its values are left to be judged one by one.
    EXPECT_TRUE(JudgeColumnPairs({"id", "amount", "seen"}, {}, pairing, "public.t").ok());
}

}  // namespace
