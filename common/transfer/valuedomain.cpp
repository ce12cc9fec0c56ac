#include "common/transfer/valuedomain.h"

#include <sql.h>
#include <sqlext.h>

#include <iconv.h>

#include <algorithm>
#include <map>
#include <string_view>

#include "common/transfer/typemappings.h"
#include "platform/text/strings.h"

namespace {

// SQL Server's datetimeoffset and time(n) as its drivers describe them.
constexpr int kSsTime2 = -154;
constexpr int kSsTimestampOffset = -155;

bool Holds(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

ValueDomain Text(long long length) {
    ValueDomain d;
    d.family = DomainFamily::Text;
    d.length = length;
    return d;
}

ValueDomain Binary(long long length) {
    ValueDomain d = Text(length);
    d.family = DomainFamily::Binary;
    return d;
}

ValueDomain Integer(int bytes, bool unsignedInteger = false) {
    ValueDomain d;
    d.family = DomainFamily::Integer;
    d.bytes = bytes;
    d.unsignedInteger = unsignedInteger;
    return d;
}

ValueDomain Decimal(int precision, int scale, bool floating = false) {
    ValueDomain d;
    d.family = DomainFamily::Decimal;
    d.precision = precision;
    d.scale = floating ? 0 : scale;
    d.floating = floating;
    return d;
}

ValueDomain Float(int bits) {
    ValueDomain d;
    d.family = DomainFamily::Float;
    d.precision = bits;
    return d;
}

ValueDomain Family(DomainFamily family, int fraction = -1) {
    ValueDomain d;
    d.family = family;
    d.fraction = fraction;
    return d;
}

// The n of "TIMESTAMP(n)"; 6 when none is written.
int ParenthesisedDigits(const std::string& t, int otherwise) {
    const size_t open = t.find('(');
    if (open == std::string::npos) return otherwise;
    int n = 0;
    return TryStrToInt(t.substr(open + 1, t.find(')', open) - open - 1), n) ? n : otherwise;
}

ValueDomain Characters(ValueDomain d, TextCharacters characters) {
    d.characters = characters;
    return d;
}

// ASE's uni- types and SQL Server's n- types keep every character. SQL Server's others keep their
// collation's code page; ASE's keep the server's default character set (its n- types too), read with the
// column (TargetColumnsSql).
TextCharacters TsqlCharacters(bool ase, const std::string& t) {
    if (t.rfind("UNI", 0) == 0) return TextCharacters::Unicode;
    if (!ase && (t.rfind("N", 0) == 0 || t == "XML")) return TextCharacters::Unicode;
    return ase ? TextCharacters::Unread : TextCharacters::CodePage;
}

ValueDomain TsqlDomain(const std::string& kind, const ColumnType& type) {
    const std::string t = UpperCase(Trim(type.base));
    const bool ase = kind == "SYB";
    if (t == "TEXT" || t == "NTEXT" || t == "UNITEXT" || t == "XML")
        return Characters(Text(kUnboundedLength), TsqlCharacters(ase, t));
    if (t == "IMAGE") return Binary(kUnboundedLength);
    if (Holds(t, "CHAR"))
        return Characters(Text(type.maxLength ? kUnboundedLength : type.length), TsqlCharacters(ase, t));
    if (Holds(t, "BINARY")) return Binary(type.maxLength ? kUnboundedLength : type.length);
    if (t == "TINYINT") return Integer(1, true);
    if (t == "SMALLINT") return Integer(2);
    if (t == "INT" || t == "INTEGER") return Integer(4);
    if (t == "BIGINT") return Integer(8);
    if (t == "UNSIGNED SMALLINT") return Integer(2, true);
    if (t == "UNSIGNED INT") return Integer(4, true);
    if (t == "UNSIGNED BIGINT") return Integer(8, true);
    if (t == "MONEY") return Decimal(19, 4);
    if (t == "SMALLMONEY") return Decimal(10, 4);
    if (t == "NUMERIC" || t == "DECIMAL" || t == "DEC")
        return type.precision < 0 ? ValueDomain{} : Decimal(type.precision, std::max(type.scale, 0));
    if (t == "FLOAT" || t == "DOUBLE PRECISION") return Float(53);
    if (t == "REAL") return Float(24);
    if (t == "BIT") return Family(DomainFamily::Bit);
    if (t == "DATE") return Family(DomainFamily::Date, 0);
    if (t == "DATETIME") {
        ValueDomain d = Family(DomainFamily::Timestamp, 3);
        d.ticks = true;
        return d;
    }
    if (t == "SMALLDATETIME") {
        ValueDomain d = Family(DomainFamily::Timestamp, 0);
        d.minutes = true;
        return d;
    }
    if (t == "BIGDATETIME") return Family(DomainFamily::Timestamp, 6);
    if (t == "BIGTIME") return Family(DomainFamily::Time, 6);
    if (t == "TIME") {
        if (!ase) return Family(DomainFamily::Time, type.scale < 0 ? 7 : type.scale);
        ValueDomain d = Family(DomainFamily::Time, 3);
        d.ticks = true;
        return d;
    }
    if (t == "DATETIME2") return Family(DomainFamily::Timestamp, type.scale < 0 ? 7 : type.scale);
    if (t == "DATETIMEOFFSET") {
        ValueDomain d = Family(DomainFamily::Timestamp, type.scale < 0 ? 7 : type.scale);
        d.offset = true;
        return d;
    }
    return {};
}

ValueDomain OracleDomain(const ColumnType& type) {
    const std::string t = UpperCase(Trim(type.base));
    // The national types keep every character; the others the database's character set, not read here.
    const TextCharacters characters = t.rfind("N", 0) == 0 ? TextCharacters::Unicode : TextCharacters::Unread;
    if (t == "CLOB" || t == "NCLOB" || t == "LONG") return Characters(Text(kUnboundedLength), characters);
    if (t == "BLOB" || t == "LONG RAW") return Binary(kUnboundedLength);
    if (Holds(t, "CHAR")) return Characters(Text(type.length), characters);
    if (t == "RAW") return Binary(type.length);
    if (t == "NUMBER") {
        // NUMBER and NUMBER(*,s) hold 38 digits; a NUMBER without a scale floats.
        return Decimal(type.precision < 0 ? 38 : type.precision, type.scale, type.scale == -1);
    }
    if (t == "FLOAT") {
        // A binary precision: its decimal digits, floating.
        const int bits = type.precision < 0 ? 126 : type.precision;
        return Decimal(std::max(1, (bits * 30103 + 99999) / 100000), 0, true);
    }
    if (t == "BINARY_FLOAT") return Float(24);
    if (t == "BINARY_DOUBLE") return Float(53);
    if (t == "DATE") return Family(DomainFamily::Timestamp, 0);
    if (t.rfind("TIMESTAMP", 0) == 0) {
        ValueDomain d = Family(DomainFamily::Timestamp, ParenthesisedDigits(t, 6));
        d.offset = Holds(t, "TIME ZONE");
        return d;
    }
    return {};
}

std::string Measured(const std::string& base, long long a, long long b = -1) {
    if (a < 0) return base;
    return base + "(" + std::to_string(a) + (b < 0 ? "" : "," + std::to_string(b)) + ")";
}

// The most digits a value of an integer type may need; one fewer it has room for whatever they are.
int NeededDigits(const ValueDomain& d) {
    switch (d.bytes) {
        case 1:
            return 3;
        case 2:
            return 5;
        case 4:
            return 10;
        default:
            return d.unsignedInteger ? 20 : 19;
    }
}

int SafeDigits(const ValueDomain& d) { return NeededDigits(d) - 1; }

// Decimal digits a float of `bits` keeps whole.
int FloatDigits(int bits) { return bits <= 24 ? 6 : 15; }

bool Bounded(long long length) { return length >= 0; }

}  // namespace

ValueDomain CatalogueDomain(const std::string& kind, const ColumnType& type) {
    const std::string k = TransferKind(Trim(kind));
    ValueDomain d = k == "ORA" ? OracleDomain(type) : TsqlDomain(k, type);
    if (d.family != DomainFamily::Unknown) d.name = ColumnTypeSql(k == "ORA" ? "ORA" : k, type);
    return d;
}

ValueDomain PostgresDomain(const std::string& dataType, const std::string& charLength,
                           const std::string& precision, const std::string& scale,
                           const std::string& datetimePrecision) {
    const std::string t = LowerCase(Trim(dataType));
    int length = -1, p = -1, s = -1, f = -1;
    if (!TryStrToInt(Trim(charLength), length)) length = -1;
    if (!TryStrToInt(Trim(precision), p)) p = -1;
    if (!TryStrToInt(Trim(scale), s)) s = -1;
    if (!TryStrToInt(Trim(datetimePrecision), f)) f = -1;
    ValueDomain d;
    if (t == "character varying" || t == "character") {
        d = Text(length < 0 ? kUnboundedLength : length);
        d.name = Measured(t, length);
        return d;
    }
    if (t == "text") d = Text(kUnboundedLength);
    if (t == "bytea") d = Binary(kUnboundedLength);
    if (t == "smallint") d = Integer(2);
    if (t == "integer") d = Integer(4);
    if (t == "bigint") d = Integer(8);
    if (t == "numeric") {
        d = Decimal(p, p < 0 ? 0 : std::max(s, 0));
        d.name = Measured(t, p, p < 0 ? -1 : std::max(s, 0));
        return d;
    }
    // Whole cents, as the server's default money locale keeps them.
    if (t == "money") d = Decimal(19, 2);
    if (t == "real") d = Float(24);
    if (t == "double precision") d = Float(53);
    if (t == "boolean") d = Family(DomainFamily::Bit);
    if (t == "date") d = Family(DomainFamily::Date, 0);
    if (t.rfind("time ", 0) == 0) {
        d = Family(DomainFamily::Time, f < 0 ? 6 : f);
        d.offset = Holds(t, "with time zone");
    }
    if (t.rfind("timestamp", 0) == 0) {
        d = Family(DomainFamily::Timestamp, f < 0 ? 6 : f);
        d.offset = Holds(t, "with time zone");
    }
    d.name = t;
    // "timestamp(3) with time zone": the fraction after the type's first word.
    if (d.family == DomainFamily::Time || d.family == DomainFamily::Timestamp)
        d.name = t.substr(0, t.find(' ')) + "(" + std::to_string(d.fraction) + ")" +
                 (t.find(' ') == std::string::npos ? "" : t.substr(t.find(' ')));
    return d;
}

ValueDomain DescribedDomain(const ColumnInfo& c, bool utcSession) {
    const std::string type = LowerCase(Trim(c.typeName));
    const long long size = static_cast<long long>(c.size);
    const bool decimal = c.sqlType == SQL_DECIMAL || c.sqlType == SQL_NUMERIC;
    ValueDomain d;
    if (type == "money" || type == "smallmoney") {
        // PostgreSQL's driver describes money as a float and gives it as "$1,234.56": whole cents.
        d = decimal && size > 0 ? Decimal(static_cast<int>(size), std::max(c.decimalDigits, 0)) : Decimal(19, 2);
        d.moneyText = true;
        d.name = type;
        return d;
    }
    switch (c.sqlType) {
        case SQL_CHAR:
        case SQL_VARCHAR:
        case SQL_WCHAR:
        case SQL_WVARCHAR:
            d = Text(size > 0 ? size : -1);
            d.name = Measured(type, size > 0 ? size : -1);
            if (c.sqlType == SQL_WCHAR || c.sqlType == SQL_WVARCHAR) d.characters = TextCharacters::Unicode;
            return d;
        case SQL_LONGVARCHAR:
        case SQL_WLONGVARCHAR:
            d = Text(kUnboundedLength);
            if (c.sqlType == SQL_WLONGVARCHAR) d.characters = TextCharacters::Unicode;
            break;
        case SQL_BINARY:
        case SQL_VARBINARY:
            d = Binary(size > 0 ? size : -1);
            d.name = Measured(type, size > 0 ? size : -1);
            return d;
        case SQL_LONGVARBINARY:
            d = Binary(kUnboundedLength);
            break;
        case SQL_TINYINT:
            d = Integer(1, true);
            break;
        case SQL_SMALLINT:
            d = Integer(2);
            break;
        case SQL_INTEGER:
            d = Integer(4);
            break;
        case SQL_BIGINT:
            d = Integer(8);
            break;
        case SQL_DECIMAL:
        case SQL_NUMERIC:
            d = size > 0 ? Decimal(static_cast<int>(size), std::max(c.decimalDigits, 0)) : ValueDomain{};
            d.name = Measured(type, size > 0 ? size : -1, size > 0 ? std::max(c.decimalDigits, 0) : -1);
            return d;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE:
            // A float wider than a double (Oracle's FLOAT of 126 bits) or Oracle's NUMBER a driver
            // describes as a float comes as the driver's digits, more than a double holds.
            if ((c.sqlType == SQL_FLOAT && c.size > 53) || type == "number")
                d = Decimal(-1, 0);
            else
                d = Float(c.sqlType == SQL_REAL ? 24 : 53);
            break;
        case SQL_BIT:
            d = Family(DomainFamily::Bit);
            break;
        case SQL_TYPE_DATE:
        case SQL_DATE:
            d = Family(DomainFamily::Date, 0);
            break;
        case SQL_TYPE_TIME:
        case SQL_TIME:
        case kSsTime2:
            d = Family(DomainFamily::Time, std::max(c.decimalDigits, 0));
            break;
        case SQL_TYPE_TIMESTAMP:
        case SQL_TIMESTAMP:
        case kSsTimestampOffset:
            d = Family(DomainFamily::Timestamp, std::max(c.decimalDigits, 0));
            d.ticks = type == "datetime";
            d.minutes = type == "smalldatetime";
            if (d.minutes) d.fraction = 0;
            // "timestamptz", "timestamp with time zone", "datetimeoffset"; not "... without time zone".
            d.offset = c.sqlType == kSsTimestampOffset || type == "timestamptz" ||
                       Holds(type, "with time zone") || Holds(type, "with local time zone") ||
                       Holds(type, "offset");
            d.utc = d.offset && utcSession;
            break;
        default:
            return {};
    }
    d.name = type.empty() ? "its type" : type;
    return d;
}

std::string DomainShortfall(const ValueDomain& s, const ValueDomain& t) {
    using F = DomainFamily;
    if (s.family == F::Unknown || t.family == F::Unknown) return {};
    const std::string pair = "the source's " + s.name + " ";
    const std::string into = " " + t.name;
    switch (t.family) {
        case F::Text:
        case F::Binary:
            if (s.family == t.family && Bounded(t.length) &&
                (s.length == kUnboundedLength || s.length > t.length))
                return pair + "holds longer values than" + into;
            // The server would store '?' for each character its code page lacks, and count the row.
            if (s.family == F::Text && t.family == F::Text && s.characters == TextCharacters::Unicode &&
                t.characters == TextCharacters::CodePage && !CharsetKeepsEveryCharacter(t.charset))
                return pair + "holds characters" + into + " may not keep";
            return {};
        case F::Integer:
            if (s.family == F::Integer &&
                (s.bytes > t.bytes || (s.bytes == t.bytes && s.unsignedInteger != t.unsignedInteger)))
                return pair + "holds numbers beyond the range of" + into;
            if (s.family == F::Decimal && (s.scale > 0 || s.floating))
                return pair + "holds decimals, which" + into + " drops";
            if (s.family == F::Decimal && (s.precision < 0 || s.precision - s.scale > SafeDigits(t)))
                return pair + "holds numbers beyond the range of" + into;
            if (s.family == F::Float) return pair + "holds fractions and magnitudes beyond" + into;
            return {};
        case F::Decimal: {
            if (t.precision < 0) return {};
            if (s.family == F::Float) return pair + "holds fractions and magnitudes beyond" + into;
            int whole = 0, decimals = 0;  // what the source needs
            if (s.family == F::Integer) whole = NeededDigits(s);
            if (s.family == F::Decimal) {
                if (s.precision < 0 || s.floating) return pair + "holds more digits than" + into;
                whole = s.precision - s.scale;
                decimals = s.scale;
            }
            if (s.family != F::Integer && s.family != F::Decimal) return {};
            if (t.floating)
                return whole + decimals > t.precision ? pair + "holds more digits than" + into
                                                      : std::string();
            if (decimals > t.scale) return pair + "holds more decimals than" + into + " keeps";
            if (whole > t.precision - t.scale) return pair + "holds numbers beyond the range of" + into;
            return {};
        }
        case F::Float: {
            const int digits = FloatDigits(t.precision);
            if (s.family == F::Integer && NeededDigits(s) > digits)
                return pair + "holds more digits than" + into + " keeps";
            if (s.family == F::Decimal && (s.precision < 0 || s.precision > digits || s.scale < 0))
                return pair + "holds more digits than" + into + " keeps";
            if (s.family == F::Float && s.precision > t.precision)
                return pair + "holds more digits than" + into + " keeps";
            return {};
        }
        case F::Date:
            if (s.family == F::Timestamp) return pair + "holds times of day, which" + into + " drops";
            return {};
        case F::Time:
        case F::Timestamp:
            if (t.family == F::Time && s.family == F::Timestamp)
                return pair + "holds dates, which" + into + " drops";
            if (s.family != F::Time && s.family != F::Timestamp) return {};
            if (s.offset && !t.offset) return pair + "holds time zone offsets, which" + into + " drops";
            if (t.minutes) {
                return s.minutes ? std::string()
                                 : pair + "holds seconds, which" + into + " rounds to minutes";
            }
            if (s.minutes || s.fraction < 0 || (t.ticks && s.ticks)) return {};
            if (t.ticks ? s.fraction > 2 : (t.fraction >= 0 && s.fraction > t.fraction))
                return pair + "holds finer fractions of a second than" + into + " keeps";
            return {};
        default:
            return {};
    }
}

bool ChecksCharacters(const ValueDomain&, const ValueDomain& t) {
    return t.family == DomainFamily::Text &&
           (t.characters == TextCharacters::CodePage || t.characters == TextCharacters::Unread) &&
           !CharsetKeepsEveryCharacter(t.charset);
}

namespace {

// The name iconv knows a server's character set by; empty where it is not known here.
std::string IconvName(const std::string& charset) {
    const std::string c = UpperCase(Trim(charset));
    if (c.empty()) return {};
    if (std::all_of(c.begin(), c.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
        // SQL Server's code page: 0 is a Unicode-only collation, which keeps no narrow text.
        if (c == "0") return {};
        if (c == "65001") return "UTF-8";
        if (c == "20127") return "ASCII";
        if (c == "28591") return "ISO-8859-1";
        return "CP" + c;
    }
    static const std::pair<const char*, const char*> kNames[] = {
        // ASE
        {"UTF8", "UTF-8"}, {"ISO_1", "ISO-8859-1"}, {"ISO88592", "ISO-8859-2"}, {"ISO88595", "ISO-8859-5"},
        {"ISO88597", "ISO-8859-7"}, {"ISO88599", "ISO-8859-9"}, {"ISO15", "ISO-8859-15"},
        {"CP437", "CP437"}, {"CP850", "CP850"}, {"CP852", "CP852"}, {"CP866", "CP866"}, {"CP874", "CP874"},
        {"CP932", "CP932"}, {"CP936", "CP936"}, {"CP949", "CP949"}, {"CP950", "CP950"},
        {"CP1250", "CP1250"}, {"CP1251", "CP1251"}, {"CP1252", "CP1252"}, {"CP1253", "CP1253"},
        {"CP1254", "CP1254"}, {"CP1255", "CP1255"}, {"CP1256", "CP1256"}, {"CP1257", "CP1257"},
        {"CP1258", "CP1258"}, {"SJIS", "SHIFT_JIS"}, {"EUCJIS", "EUC-JP"}, {"EUCGB", "EUC-CN"},
        {"GB18030", "GB18030"}, {"BIG5", "BIG5"}, {"EUCKSC", "EUC-KR"}, {"KOI8", "KOI8-R"},
        {"ROMAN8", "HP-ROMAN8"}, {"MAC", "MACINTOSH"}, {"TIS620", "TIS-620"}, {"ASCII_8", "ISO-8859-1"},
        // Oracle
        {"AL32UTF8", "UTF-8"}, {"US7ASCII", "ASCII"}, {"WE8ISO8859P1", "ISO-8859-1"},
        {"WE8ISO8859P15", "ISO-8859-15"}, {"EE8ISO8859P2", "ISO-8859-2"}, {"CL8ISO8859P5", "ISO-8859-5"},
        {"EL8ISO8859P7", "ISO-8859-7"}, {"WE8ISO8859P9", "ISO-8859-9"}, {"WE8MSWIN1252", "CP1252"},
        {"EE8MSWIN1250", "CP1250"}, {"CL8MSWIN1251", "CP1251"}, {"EL8MSWIN1253", "CP1253"},
        {"TR8MSWIN1254", "CP1254"}, {"IW8MSWIN1255", "CP1255"}, {"AR8MSWIN1256", "CP1256"},
        {"BLT8MSWIN1257", "CP1257"}, {"VN8MSWIN1258", "CP1258"}, {"WE8PC850", "CP850"},
        {"JA16SJIS", "CP932"}, {"JA16SJISTILDE", "CP932"}, {"JA16EUC", "EUC-JP"}, {"ZHS16GBK", "GBK"},
        {"ZHS32GB18030", "GB18030"}, {"ZHT16MSWIN950", "CP950"}, {"ZHT16BIG5", "BIG5"},
        {"KO16MSWIN949", "CP949"}, {"KO16KSC5601", "EUC-KR"}, {"CL8KOI8R", "KOI8-R"},
        {"TH8TISASCII", "TIS-620"}, {"AL16UTF16", "UTF-8"},
    };
    for (const auto& [name, iconvName] : kNames)
        if (c == name) return iconvName;
    return {};
}

// One converter per character set and thread: opening one is dear, and a copy judges every value.
// Each is closed when its thread ends.
struct Converters {
    std::map<std::string, iconv_t> open;
    ~Converters() {
        for (const auto& [name, converter] : open)
            if (converter != reinterpret_cast<iconv_t>(-1)) iconv_close(converter);
    }
};

iconv_t ConverterTo(const std::string& iconvName) {
    thread_local Converters converters;
    auto it = converters.open.find(iconvName);
    if (it == converters.open.end())
        it = converters.open.emplace(iconvName, iconv_open(iconvName.c_str(), "UTF-8")).first;
    return it->second;
}

// The length of the UTF-8 character that starts at text[i] (1 for a byte that starts none).
size_t CharacterLength(std::string_view text, size_t i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const size_t n = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    return std::min(n, text.size() - i);
}

}  // namespace

bool CharsetKeepsEveryCharacter(const std::string& charset) { return IconvName(charset) == "UTF-8"; }

std::string CharactersNotKept(const std::string& value, const ValueDomain& target) {
    if (std::all_of(value.begin(), value.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; }))
        return {};
    const std::string name = IconvName(target.charset);
    if (name == "UTF-8") return {};
    const iconv_t converter = name.empty() ? reinterpret_cast<iconv_t>(-1) : ConverterTo(name);
    if (converter == reinterpret_cast<iconv_t>(-1)) {
        return std::string("holds characters beyond ASCII, which ") + target.name + " may not keep: " +
               (Trim(target.charset).empty() ? "the server's character set is not known"
                                             : "its character set " + Trim(target.charset) + " is not known here");
    }
    iconv(converter, nullptr, nullptr, nullptr, nullptr);
    std::string out(value.size() * 4 + 16, '\0');
    char* in = const_cast<char*>(value.data());
    size_t inLeft = value.size();
    char* to = out.data();
    size_t toLeft = out.size();
    if (iconv(converter, &in, &inLeft, &to, &toLeft) != static_cast<size_t>(-1)) return {};
    const size_t at = value.size() - inLeft;
    const std::string lacking = value.substr(at, CharacterLength(value, at));
    const size_t place = 1 + static_cast<size_t>(std::count_if(value.begin(), value.begin() + static_cast<long>(at), [](char c) {
                             return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
                         }));
    return "holds '" + lacking + "' (character " + std::to_string(place) + "), which " +
           target.name + " of the character set " + Trim(target.charset) + " does not keep";
}
