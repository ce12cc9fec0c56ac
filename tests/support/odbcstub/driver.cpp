// The stub ODBC driver: answers statements from a script (README.md) and logs what it received.
// unixODBC loads it like any driver; only the ANSI entry points are exported, so an ANSI
// application reaches them directly. SQLCancel may come from another thread while a statement
// waits in a scripted delay; everything else runs on the caller's thread.

#include <odbcinst.h>
#include <sql.h>
#include <sqlext.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>

#include "tests/support/odbcstub/script.h"

#define STUB_API extern "C" __attribute__((visibility("default")))

using odbcstub::ParseScript;
using odbcstub::ScriptForConnection;
using odbcstub::StubColumn;
using odbcstub::StubDiagnostic;
using odbcstub::StubItem;
using odbcstub::StubRow;
using odbcstub::StubRule;
using odbcstub::StubScript;
using odbcstub::StubValue;

namespace {

const char* const kPrefix = "[Velmora][Stub]";

struct Diagnostics {
    std::vector<StubDiagnostic> records;
    void Clear() { records.clear(); }
    void Add(const std::string& state, const std::string& message, long native = 0) {
        records.push_back({state, native, message});
    }
};

struct Env {
    Diagnostics diag;
    SQLINTEGER odbcVersion = SQL_OV_ODBC3;
};

// How SQLSetPos answers, by the "SetPos" key of the driver's odbcinst.ini section: "Yes" positions
// in a block (and SQL_GD_BOUND is reported), "Refuse" reports SQL_GD_BOUND yet refuses SQLSetPos,
// as FreeTDS does on ordinary results (the default under the name "FreeTDS"); otherwise neither.
enum class SetPosMode { Absent, Yes, Refuse };

struct Dbc {
    Env* env = nullptr;
    Diagnostics diag;
    bool connected = false;
    std::shared_ptr<StubScript> script;
    std::string logPath;
    // The connection's name in the log: the DSN or server it named.
    std::string name;
    std::string connectionString;
    std::string database;
    std::string user;
    SQLULEN loginTimeout = 0;
    SetPosMode setPos = SetPosMode::Absent;
    // The "ParamArrays" key: "No" keeps SQL_ATTR_PARAMSET_SIZE at 1 and answers 01S02.
    bool paramArrays = true;
    bool autoCommit = true;
    // Parameter rows each rule received since the last COMMIT or ROLLBACK, for `failrow`.
    std::map<const StubRule*, long long> rowsReceived;
};

struct Binding {
    SQLSMALLINT type = SQL_C_CHAR;
    SQLPOINTER target = nullptr;
    SQLLEN length = 0;
    SQLLEN* indicator = nullptr;
};

// A parameter as SQLBindParameter gave it.
struct Parameter {
    SQLSMALLINT type = SQL_C_CHAR;
    SQLPOINTER buffer = nullptr;
    SQLLEN length = 0;
    SQLLEN* indicator = nullptr;
};

struct Stmt {
    Dbc* dbc = nullptr;
    Diagnostics diag;
    std::shared_ptr<StubScript> script;
    const StubRule* rule = nullptr;
    size_t item = 0;
    bool open = false;  // a statement ran and its results are being read
    long long row = -1;
    StubRow current;
    std::string prepared;
    bool hasPrepared = false;
    SQLUSMALLINT getDataColumn = 0;
    size_t getDataOffset = 0;
    bool getDataDone = false;
    std::map<SQLUSMALLINT, Binding> bindings;
    SQLULEN rowArraySize = 1;
    SQLULEN bindType = SQL_BIND_BY_COLUMN;
    SQLULEN* rowsFetched = nullptr;
    SQLUSMALLINT* rowStatus = nullptr;
    std::vector<StubRow> rowset;  // the rows of the last fetch, for SQLSetPos
    std::map<SQLUSMALLINT, Parameter> parameters;
    SQLULEN paramsetSize = 1;
    SQLULEN paramBindType = SQL_PARAM_BIND_BY_COLUMN;
    SQLUSMALLINT* paramStatus = nullptr;
    SQLULEN* paramsProcessed = nullptr;

    std::mutex mutex;
    std::condition_variable wake;
    bool busy = false;
    bool cancel = false;

    const StubItem* Item() const {
        if (!open || !rule || item >= rule->items.size()) return nullptr;
        return &rule->items[item];
    }
};

std::string Upper(std::string text) {
    for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

std::string Text(const SQLCHAR* text, SQLINTEGER length) {
    if (!text) return std::string();
    const char* chars = reinterpret_cast<const char*>(text);
    return length == SQL_NTS ? std::string(chars) : std::string(chars, static_cast<size_t>(length));
}

// KEY=value;KEY={value;with;semicolons};... Keys are folded to upper case.
std::map<std::string, std::string> ParseConnectionString(const std::string& text) {
    std::map<std::string, std::string> keys;
    size_t i = 0;
    while (i < text.size()) {
        size_t equals = text.find('=', i);
        if (equals == std::string::npos) break;
        std::string key = text.substr(i, equals - i);
        key.erase(0, key.find_first_not_of(' '));
        std::string value;
        size_t j = equals + 1;
        if (j < text.size() && text[j] == '{') {
            size_t close = text.find('}', j);
            value = text.substr(j + 1, (close == std::string::npos ? text.size() : close) - j - 1);
            j = close == std::string::npos ? text.size() : close + 1;
            j = text.find(';', j);
        } else {
            size_t semicolon = text.find(';', j);
            value = text.substr(j, (semicolon == std::string::npos ? text.size() : semicolon) - j);
            j = semicolon;
        }
        keys[Upper(key)] = value;
        if (j == std::string::npos) break;
        i = j + 1;
    }
    return keys;
}

// One write per record with O_APPEND, so several processes can share a log. `connection` names the
// connection that sent it, when it named a DSN or server.
void LogRecord(const std::string& path, const std::string& kind, const std::string& text,
               const std::string& connection = {}) {
    if (path.empty()) return;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    if (fd < 0) return;
    std::string record = kind + " " + std::to_string(text.size()) +
                         (connection.empty() ? "" : " " + connection) + "\n" + text + "\n";
    ssize_t written = write(fd, record.data(), record.size());
    (void)written;
    close(fd);
}

SQLRETURN CopyString(const std::string& value, SQLPOINTER target, SQLLEN bufferLength, SQLLEN* length,
                     Diagnostics& diag) {
    if (length) *length = static_cast<SQLLEN>(value.size());
    if (target && bufferLength > 0) {
        size_t n = std::min(value.size(), static_cast<size_t>(bufferLength - 1));
        memcpy(target, value.data(), n);
        static_cast<char*>(target)[n] = 0;
        if (n < value.size()) {
            diag.Add("01004", std::string(kPrefix) + "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
    }
    return SQL_SUCCESS;
}

SQLRETURN CopyString16(const std::string& value, SQLPOINTER target, SQLSMALLINT bufferLength,
                       SQLSMALLINT* length, Diagnostics& diag) {
    SQLLEN full = 0;
    SQLRETURN ret = CopyString(value, target, bufferLength, &full, diag);
    if (length) *length = static_cast<SQLSMALLINT>(std::min<SQLLEN>(full, 32767));
    return ret;
}

// Waits for a scripted delay; false when SQLCancel ended it.
bool Wait(Stmt* s, int milliseconds) {
    std::unique_lock<std::mutex> lock(s->mutex);
    if (milliseconds > 0) {
        s->wake.wait_for(lock, std::chrono::milliseconds(milliseconds), [s] { return s->cancel; });
    }
    if (!s->cancel) return true;
    s->cancel = false;
    return false;
}

// A server that ignores cancels: nothing but the file's appearance ends this wait. One that
// `finishes` drops a cancel sent meanwhile, as a server that ended the statement before looking.
void Hold(Stmt* s, const std::string& path, bool finishes) {
    while (!path.empty() && access(path.c_str(), F_OK) != 0) usleep(10000);
    if (path.empty() || !finishes) return;
    std::lock_guard<std::mutex> lock(s->mutex);
    s->cancel = false;
}

// Marks the statement as running so that SQLCancel knows there is something to stop.
class Busy {
public:
    explicit Busy(Stmt* s) : s_(s) {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->busy = true;
        s_->cancel = false;
    }
    ~Busy() {
        std::lock_guard<std::mutex> lock(s_->mutex);
        s_->busy = false;
        s_->cancel = false;
    }

private:
    Stmt* s_;
};

SQLRETURN Cancelled(Stmt* s) {
    s->open = false;
    s->diag.Add("HY008", std::string(kPrefix) + "Operation canceled");
    return SQL_ERROR;
}

void CloseCursor(Stmt* s) {
    s->open = false;
    s->rule = nullptr;
    s->item = 0;
    s->row = -1;
    s->current.clear();
    s->getDataColumn = 0;
}

// Answers the current item: its delay, its records, its return code.
SQLRETURN EnterItem(Stmt* s) {
    s->row = -1;
    s->getDataColumn = 0;
    if (s->item >= s->rule->items.size()) {
        Hold(s, s->rule->finalHoldPath, s->rule->finalHoldFinishes);
        int delay = s->rule->finalDelayMs;
        if (!Wait(s, delay)) return Cancelled(s);
        if (s->item == 0) return SQL_SUCCESS;  // a statement without answers: nothing to read
        s->open = false;
        return SQL_NO_DATA;
    }
    const StubItem& item = s->rule->items[s->item];
    Hold(s, item.holdPath, item.holdFinishes);
    if (!Wait(s, item.delayMs)) return Cancelled(s);
    for (const StubDiagnostic& d : item.errors) s->diag.records.push_back(d);
    for (const StubDiagnostic& d : item.infos) s->diag.records.push_back(d);
    if (item.kind == StubItem::Kind::Error) return SQL_ERROR;
    return item.infos.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

// Row `set` of the bound parameters (column-wise, or row-wise by SQL_ATTR_PARAM_BIND_TYPE), as text.
StubRow ParameterRow(const Stmt* s, SQLULEN set) {
    StubRow row;
    for (const auto& [number, p] : s->parameters) {
        const bool byColumn = s->paramBindType == SQL_PARAM_BIND_BY_COLUMN;
        const size_t stride =
            byColumn ? static_cast<size_t>(std::max<SQLLEN>(p.length, 0)) : s->paramBindType;
        const size_t indicatorStride = byColumn ? sizeof(SQLLEN) : s->paramBindType;
        const char* value = p.buffer ? static_cast<const char*>(p.buffer) + set * stride : nullptr;
        const char* indicatorBytes = reinterpret_cast<const char*>(p.indicator);
        const SQLLEN* indicator =
            p.indicator ? reinterpret_cast<const SQLLEN*>(indicatorBytes + set * indicatorStride) : nullptr;
        if ((indicator && *indicator == SQL_NULL_DATA) || !value) {
            row.push_back(std::nullopt);
        } else if (!indicator || *indicator == SQL_NTS) {
            row.push_back(std::string(value));
        } else {
            row.push_back(std::string(value, static_cast<size_t>(std::max<SQLLEN>(*indicator, 0))));
        }
    }
    return row;
}

// A row as the log holds it: the script's row syntax, so NULL (\N) and the text "NULL" differ.
std::string RowText(const StubRow& row) {
    std::string text;
    for (size_t i = 0; i < row.size(); ++i) {
        if (i > 0) text += " | ";
        if (!row[i]) {
            text += "\\N";
            continue;
        }
        const std::string& value = *row[i];
        for (size_t c = 0; c < value.size(); ++c) {
            const char ch = value[c];
            if (ch == '\\' || ch == '|') text += std::string("\\") + ch;
            else if (ch == '\n') text += "\\n";
            else if (ch == '\r') text += "\\r";
            else if (ch == '\t') text += "\\t";
            else if (ch == ' ' && (c == 0 || c + 1 == value.size())) text += "\\s";
            else text += ch;
        }
    }
    return text;
}

// Plays the rows of a parameter set after the statement's answer `ret`: each logged, counted for
// `failrow`, its status written; the return code says whether some or all of them failed.
SQLRETURN PlayParameterSets(Stmt* s, SQLRETURN ret) {
    const SQLULEN sets = std::max<SQLULEN>(s->paramsetSize, 1);
    if (s->paramsProcessed) *s->paramsProcessed = 0;
    if (s->paramStatus) std::fill(s->paramStatus, s->paramStatus + sets, SQL_PARAM_UNUSED);
    if (ret == SQL_ERROR) return ret;  // cancelled, or an error answer: no row ran
    std::vector<StubDiagnostic> failures;
    SQLULEN processed = 0;
    bool stop = false;
    for (SQLULEN set = 0; set < sets && !stop; ++set, ++processed) {
        const long long number = ++s->dbc->rowsReceived[s->rule];
        SQLUSMALLINT status = SQL_PARAM_SUCCESS;
        for (const odbcstub::StubFailRow& fail : s->rule->failRows) {
            if (fail.row != number) continue;
            StubDiagnostic d = fail.diagnostic;
            d.row = static_cast<long>(set + 1);
            failures.push_back(d);
            status = SQL_PARAM_ERROR;
            stop = stop || fail.stop;
        }
        if (s->paramStatus) s->paramStatus[set] = status;
    }
    if (s->paramsProcessed) *s->paramsProcessed = processed;
    if (failures.empty()) return ret;
    s->diag.records.insert(s->diag.records.begin(), failures.begin(), failures.end());
    if (failures.size() < processed) return SQL_SUCCESS_WITH_INFO;
    s->open = false;
    return SQL_ERROR;
}

SQLRETURN Execute(Stmt* s, const std::string& text) {
    Busy busy(s);
    CloseCursor(s);
    LogRecord(s->dbc->logPath, "EXEC", text, s->dbc->name);
    if (!s->parameters.empty()) {
        for (SQLULEN set = 0; set < std::max<SQLULEN>(s->paramsetSize, 1); ++set) {
            LogRecord(s->dbc->logPath, "PARAMS", RowText(ParameterRow(s, set)), s->dbc->name);
        }
    }
    s->script = s->dbc->script;
    s->rule = s->script->Find(text);
    if (!s->rule) {
        s->diag.Add("42000",
                    std::string(kPrefix) + "No script entry matches the statement: " + text.substr(0, 200));
        return SQL_ERROR;
    }
    s->open = true;
    s->item = 0;
    SQLRETURN ret = EnterItem(s);
    return s->parameters.empty() ? ret : PlayParameterSets(s, ret);
}

bool ParseInteger(const std::string& text, long long& value) {
    char* end = nullptr;
    errno = 0;
    value = std::strtoll(text.c_str(), &end, 10);
    while (end && *end == ' ') ++end;
    if (errno == 0 && end && *end == 0 && !text.empty()) return true;
    // "12.0" and the like still give an integer.
    double d = std::strtod(text.c_str(), &end);
    if (end && *end == 0 && !text.empty()) {
        value = static_cast<long long>(d);
        return true;
    }
    return false;
}

// Converts one value into the application's buffer. `offset` is how much of a character value
// earlier SQLGetData calls already took.
SQLRETURN Convert(const StubValue& value, SQLSMALLINT type, SQLPOINTER target, SQLLEN bufferLength,
                  SQLLEN* indicator, size_t& offset, bool& done, Diagnostics& diag) {
    if (!value) {
        if (!indicator) {
            diag.Add("22002", std::string(kPrefix) + "Indicator variable required but not supplied");
            return SQL_ERROR;
        }
        *indicator = SQL_NULL_DATA;
        done = true;
        return SQL_SUCCESS;
    }
    const std::string& text = *value;
    if (text == odbcstub::kUnconvertibleValue) {
        diag.Add("22018", std::string(kPrefix) + "Invalid character value for conversion");
        return SQL_ERROR;
    }
    if (type == SQL_C_CHAR || type == SQL_C_DEFAULT || type == SQL_C_BINARY) {
        bool terminate = type != SQL_C_BINARY;
        size_t remaining = text.size() - std::min(offset, text.size());
        if (indicator) *indicator = static_cast<SQLLEN>(remaining);
        size_t room = bufferLength > 0 ? static_cast<size_t>(bufferLength) - (terminate ? 1 : 0) : 0;
        size_t n = std::min(remaining, room);
        if (target && bufferLength > 0) {
            memcpy(target, text.data() + offset, n);
            if (terminate) static_cast<char*>(target)[n] = 0;
        }
        offset += n;
        if (n < remaining) {
            diag.Add("01004", std::string(kPrefix) + "String data, right truncated");
            return SQL_SUCCESS_WITH_INFO;
        }
        done = true;
        return SQL_SUCCESS;
    }
    done = true;
    long long integer = 0;
    auto invalid = [&]() {
        diag.Add("22018", std::string(kPrefix) + "Invalid character value for conversion");
        return SQL_ERROR;
    };
    switch (type) {
        case SQL_C_LONG:
        case SQL_C_SLONG:
        case SQL_C_ULONG:
            if (!ParseInteger(text, integer)) return invalid();
            *static_cast<SQLINTEGER*>(target) = static_cast<SQLINTEGER>(integer);
            if (indicator) *indicator = sizeof(SQLINTEGER);
            return SQL_SUCCESS;
        case SQL_C_SHORT:
        case SQL_C_SSHORT:
        case SQL_C_USHORT:
            if (!ParseInteger(text, integer)) return invalid();
            *static_cast<SQLSMALLINT*>(target) = static_cast<SQLSMALLINT>(integer);
            if (indicator) *indicator = sizeof(SQLSMALLINT);
            return SQL_SUCCESS;
        case SQL_C_TINYINT:
        case SQL_C_STINYINT:
        case SQL_C_UTINYINT:
            if (!ParseInteger(text, integer)) return invalid();
            *static_cast<SQLSCHAR*>(target) = static_cast<SQLSCHAR>(integer);
            if (indicator) *indicator = 1;
            return SQL_SUCCESS;
        case SQL_C_SBIGINT:
        case SQL_C_UBIGINT:
            if (!ParseInteger(text, integer)) return invalid();
            *static_cast<SQLBIGINT*>(target) = static_cast<SQLBIGINT>(integer);
            if (indicator) *indicator = sizeof(SQLBIGINT);
            return SQL_SUCCESS;
        case SQL_C_BIT: {
            std::string upper = Upper(text);
            bool on = upper == "TRUE" || (ParseInteger(text, integer) && integer != 0);
            if (upper != "TRUE" && upper != "FALSE" && !ParseInteger(text, integer)) return invalid();
            *static_cast<SQLCHAR*>(target) = on ? 1 : 0;
            if (indicator) *indicator = 1;
            return SQL_SUCCESS;
        }
        case SQL_C_DOUBLE:
        case SQL_C_FLOAT: {
            char* end = nullptr;
            double d = std::strtod(text.c_str(), &end);
            if (text.empty() || !end || *end != 0) return invalid();
            if (type == SQL_C_DOUBLE) *static_cast<SQLDOUBLE*>(target) = d;
            else *static_cast<SQLREAL*>(target) = static_cast<SQLREAL>(d);
            if (indicator) *indicator = type == SQL_C_DOUBLE ? sizeof(SQLDOUBLE) : sizeof(SQLREAL);
            return SQL_SUCCESS;
        }
        default:
            diag.Add("HYC00", std::string(kPrefix) + "Conversion to C type " + std::to_string(type) +
                                  " is not supported");
            return SQL_ERROR;
    }
}

size_t CTypeSize(SQLSMALLINT type, SQLLEN length) {
    switch (type) {
        case SQL_C_LONG: case SQL_C_SLONG: case SQL_C_ULONG: return sizeof(SQLINTEGER);
        case SQL_C_SHORT: case SQL_C_SSHORT: case SQL_C_USHORT: return sizeof(SQLSMALLINT);
        case SQL_C_TINYINT: case SQL_C_STINYINT: case SQL_C_UTINYINT: case SQL_C_BIT: return 1;
        case SQL_C_SBIGINT: case SQL_C_UBIGINT: return sizeof(SQLBIGINT);
        case SQL_C_DOUBLE: return sizeof(SQLDOUBLE);
        case SQL_C_FLOAT: return sizeof(SQLREAL);
        default: return static_cast<size_t>(length);
    }
}

SQLRETURN Fetch(Stmt* s) {
    s->diag.Clear();
    const StubItem* item = s->Item();
    if (!item || item->kind != StubItem::Kind::ResultSet) {
        s->diag.Add("24000", std::string(kPrefix) + "Invalid cursor state");
        return SQL_ERROR;
    }
    Busy busy(s);
    if (!Wait(s, item->rowDelayMs)) return Cancelled(s);
    SQLULEN size = std::max<SQLULEN>(s->rowArraySize, 1);
    SQLULEN fetched = 0;
    SQLRETURN result = SQL_SUCCESS;
    s->rowset.clear();
    for (; fetched < size && s->row + 1 < item->RowTotal(); ++fetched) {
        s->current = item->RowAt(++s->row);
        if (size > 1) s->rowset.push_back(s->current);
        for (auto& [column, binding] : s->bindings) {
            if (column == 0 || column > s->current.size()) continue;
            size_t stride = s->bindType == SQL_BIND_BY_COLUMN ? CTypeSize(binding.type, binding.length)
                                                              : static_cast<size_t>(s->bindType);
            size_t indicatorStride = s->bindType == SQL_BIND_BY_COLUMN ? sizeof(SQLLEN)
                                                                       : static_cast<size_t>(s->bindType);
            char* target = binding.target ? static_cast<char*>(binding.target) + fetched * stride : nullptr;
            char* indicatorBytes = reinterpret_cast<char*>(binding.indicator);
            SQLLEN* indicator = indicatorBytes
                ? reinterpret_cast<SQLLEN*>(indicatorBytes + fetched * indicatorStride) : nullptr;
            size_t offset = 0;
            bool done = false;
            SQLRETURN ret = Convert(s->current[column - 1], binding.type, target, binding.length, indicator,
                                    offset, done, s->diag);
            if (ret == SQL_ERROR) return ret;
            if (ret == SQL_SUCCESS_WITH_INFO) result = ret;
        }
        if (s->rowStatus) s->rowStatus[fetched] = SQL_ROW_SUCCESS;
    }
    if (s->rowsFetched) *s->rowsFetched = fetched;
    if (s->rowStatus) {
        for (SQLULEN i = fetched; i < size; ++i) s->rowStatus[i] = SQL_ROW_NOROW;
    }
    s->getDataColumn = 0;
    return fetched == 0 ? SQL_NO_DATA : result;
}

std::string ReadFile(const std::string& path, bool& ok) {
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::string DsnValue(const std::string& dsn, const char* key) {
    if (dsn.empty()) return std::string();
    char value[4096] = {};
    SQLGetPrivateProfileString(dsn.c_str(), key, "", value, sizeof value, "odbc.ini");
    return value;
}

std::string FirstNonEmpty(std::initializer_list<std::string> values) {
    for (const std::string& v : values) {
        if (!v.empty()) return v;
    }
    return std::string();
}

std::string EnvValue(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string TrimBlanks(const std::string& text) {
    const size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos) return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r") - begin + 1);
}

// A key of the driver's odbcinst.ini section, upper-cased. libodbcinst keeps what it read for a
// while, so a key a test has just written is read from the file that ODBCSYSINI names.
std::string DriverKey(const std::string& driver, const char* key) {
    if (driver.empty()) return std::string();
    const std::string folder = EnvValue("ODBCSYSINI");
    if (folder.empty()) {
        char value[64] = {};
        SQLGetPrivateProfileString(driver.c_str(), key, "", value, sizeof value, "odbcinst.ini");
        return Upper(value);
    }
    std::ifstream in(folder + "/odbcinst.ini");
    bool inSection = false;
    for (std::string line; std::getline(in, line);) {
        line = TrimBlanks(line);
        if (!line.empty() && line.front() == '[') {
            inSection = Upper(line) == "[" + Upper(driver) + "]";
            continue;
        }
        const size_t equals = line.find('=');
        if (!inSection || equals == std::string::npos) continue;
        if (Upper(TrimBlanks(line.substr(0, equals))) == Upper(key)) {
            return Upper(TrimBlanks(line.substr(equals + 1)));
        }
    }
    return std::string();
}

// "No" under the driver's "ParamArrays" key: a driver without parameter arrays.
bool ParamArraysOf(const std::string& driver) { return DriverKey(driver, "ParamArrays") != "NO"; }

SetPosMode SetPosOf(const std::string& driver) {
    const std::string mode = DriverKey(driver, "SetPos");
    if (mode == "YES") return SetPosMode::Yes;
    if (mode == "REFUSE" || (mode.empty() && Upper(driver) == "FREETDS")) return SetPosMode::Refuse;
    return SetPosMode::Absent;
}

// What names the server a connection string reaches: the DSN, else the server key of the driver's
// kind (Server, ServerName for FreeTDS, Dbq for Oracle). The first one found names it in the log.
std::vector<std::string> ConnectionIds(std::map<std::string, std::string>& keys) {
    std::vector<std::string> ids;
    for (const char* key : {"DSN", "SERVER", "SERVERNAME", "DBQ"}) {
        if (!keys[key].empty()) ids.push_back(keys[key]);
    }
    return ids;
}

SQLRETURN Connect(Dbc* dbc, const std::string& connectionString) {
    dbc->diag.Clear();
    if (dbc->connected) {
        dbc->diag.Add("08002", std::string(kPrefix) + "Connection name in use");
        return SQL_ERROR;
    }
    auto keys = ParseConnectionString(connectionString);
    std::string dsn = keys["DSN"];
    std::string scriptPath =
        FirstNonEmpty({keys["SCRIPT"], DsnValue(dsn, "Script"), EnvValue("VELMORA_STUB_SCRIPT")});
    std::string logPath = FirstNonEmpty({keys["LOG"], DsnValue(dsn, "Log"), EnvValue("VELMORA_STUB_LOG")});
    const std::vector<std::string> ids = ConnectionIds(keys);
    const std::string name = ids.empty() ? std::string() : ids.front();
    if (scriptPath.empty()) {
        LogRecord(logPath, "CONNECT", connectionString, name);
        dbc->diag.Add("HY000", std::string(kPrefix) + "No script: give SCRIPT= or set VELMORA_STUB_SCRIPT");
        return SQL_ERROR;
    }
    bool readable = false;
    std::string text = ReadFile(scriptPath, readable);
    std::string error;
    std::shared_ptr<StubScript> script = readable ? ParseScript(text, error) : nullptr;
    if (script && logPath.empty()) logPath = script->logPath;
    if (script) script = ScriptForConnection(script, ids);
    LogRecord(logPath, "CONNECT", connectionString, name);
    if (!readable) {
        dbc->diag.Add("HY000", std::string(kPrefix) + "Cannot read the script " + scriptPath);
        return SQL_ERROR;
    }
    if (!script) {
        dbc->diag.Add("HY000", std::string(kPrefix) + "Script " + scriptPath + ", " + error);
        return SQL_ERROR;
    }
    if (script->Refuses(connectionString)) {
        dbc->diag.records = script->connectErrors;
        if (dbc->diag.records.empty()) dbc->diag.Add("28000", std::string(kPrefix) + "Login failed.", 4002);
        return SQL_ERROR;
    }
    dbc->script = script;
    dbc->logPath = logPath;
    dbc->name = name;
    dbc->connectionString = connectionString;
    dbc->database = keys["DATABASE"];
    dbc->user = keys["UID"];
    const std::string driver = FirstNonEmpty({keys["DRIVER"], DsnValue(dsn, "Driver")});
    dbc->setPos = SetPosOf(driver);
    dbc->paramArrays = ParamArraysOf(driver);
    dbc->autoCommit = true;
    dbc->rowsReceived.clear();
    dbc->connected = true;
    dbc->diag.records = script->connectInfos;
    return script->connectInfos.empty() ? SQL_SUCCESS : SQL_SUCCESS_WITH_INFO;
}

Diagnostics* DiagnosticsOf(SQLSMALLINT type, SQLHANDLE handle) {
    if (!handle) return nullptr;
    switch (type) {
        case SQL_HANDLE_ENV: return &static_cast<Env*>(handle)->diag;
        case SQL_HANDLE_DBC: return &static_cast<Dbc*>(handle)->diag;
        case SQL_HANDLE_STMT: return &static_cast<Stmt*>(handle)->diag;
        default: return nullptr;
    }
}

SQLRETURN ColumnAttribute(Stmt* s, SQLUSMALLINT column, SQLUSMALLINT field, std::string& text,
                          SQLLEN& number, bool& isText) {
    const StubItem* item = s->Item();
    size_t count = item && item->kind == StubItem::Kind::ResultSet ? item->columns.size() : 0;
    isText = false;
    if (field == SQL_DESC_COUNT || field == SQL_COLUMN_COUNT) {
        number = static_cast<SQLLEN>(count);
        return SQL_SUCCESS;
    }
    if (column == 0 || column > count) {
        s->diag.Add("07009", std::string(kPrefix) + "Invalid descriptor index");
        return SQL_ERROR;
    }
    const StubColumn& c = item->columns[column - 1];
    switch (field) {
        case SQL_DESC_NAME: case SQL_DESC_LABEL: case SQL_DESC_BASE_COLUMN_NAME: case SQL_COLUMN_NAME:
            isText = true;
            text = c.name;
            return SQL_SUCCESS;
        case SQL_DESC_TYPE_NAME:
            isText = true;
            text = c.typeName;
            return SQL_SUCCESS;
        case SQL_DESC_TABLE_NAME: case SQL_DESC_BASE_TABLE_NAME: case SQL_DESC_SCHEMA_NAME:
        case SQL_DESC_CATALOG_NAME: case SQL_DESC_LITERAL_PREFIX: case SQL_DESC_LITERAL_SUFFIX:
        case SQL_DESC_LOCAL_TYPE_NAME:
            isText = true;
            text.clear();
            return SQL_SUCCESS;
        case SQL_DESC_TYPE: case SQL_DESC_CONCISE_TYPE:
            number = c.sqlType;
            return SQL_SUCCESS;
        case SQL_DESC_LENGTH: case SQL_DESC_OCTET_LENGTH: case SQL_DESC_PRECISION: case SQL_COLUMN_LENGTH:
        case SQL_COLUMN_PRECISION:
            number = static_cast<SQLLEN>(c.size);
            return SQL_SUCCESS;
        case SQL_DESC_DISPLAY_SIZE:
            number = static_cast<SQLLEN>(std::max<unsigned long>(c.size, c.name.size()));
            return SQL_SUCCESS;
        case SQL_DESC_SCALE: case SQL_COLUMN_SCALE:
            number = c.digits;
            return SQL_SUCCESS;
        case SQL_DESC_NULLABLE: case SQL_COLUMN_NULLABLE:
            number = c.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
            return SQL_SUCCESS;
        case SQL_DESC_UNSIGNED:
            number = SQL_FALSE;
            return SQL_SUCCESS;
        case SQL_DESC_SEARCHABLE:
            number = SQL_PRED_SEARCHABLE;
            return SQL_SUCCESS;
        case SQL_DESC_UPDATABLE:
            number = SQL_ATTR_READONLY;
            return SQL_SUCCESS;
        default:
            number = 0;
            return SQL_SUCCESS;
    }
}

}  // namespace

STUB_API SQLRETURN SQL_API SQLAllocHandle(SQLSMALLINT type, SQLHANDLE input, SQLHANDLE* output) {
    if (!output) return SQL_ERROR;
    switch (type) {
        case SQL_HANDLE_ENV:
            *output = new Env;
            return SQL_SUCCESS;
        case SQL_HANDLE_DBC: {
            if (!input) return SQL_INVALID_HANDLE;
            auto* dbc = new Dbc;
            dbc->env = static_cast<Env*>(input);
            *output = dbc;
            return SQL_SUCCESS;
        }
        case SQL_HANDLE_STMT: {
            auto* dbc = static_cast<Dbc*>(input);
            if (!dbc) return SQL_INVALID_HANDLE;
            if (!dbc->connected) {
                dbc->diag.Add("08003", std::string(kPrefix) + "Connection not open");
                return SQL_ERROR;
            }
            auto* s = new Stmt;
            s->dbc = dbc;
            s->script = dbc->script;
            *output = s;
            return SQL_SUCCESS;
        }
        default:
            *output = SQL_NULL_HANDLE;
            return SQL_ERROR;
    }
}

STUB_API SQLRETURN SQL_API SQLFreeHandle(SQLSMALLINT type, SQLHANDLE handle) {
    if (!handle) return SQL_INVALID_HANDLE;
    switch (type) {
        case SQL_HANDLE_ENV: delete static_cast<Env*>(handle); return SQL_SUCCESS;
        case SQL_HANDLE_DBC: delete static_cast<Dbc*>(handle); return SQL_SUCCESS;
        case SQL_HANDLE_STMT: delete static_cast<Stmt*>(handle); return SQL_SUCCESS;
        default: return SQL_ERROR;
    }
}

STUB_API SQLRETURN SQL_API SQLSetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER) {
    auto* e = static_cast<Env*>(env);
    if (!e) return SQL_INVALID_HANDLE;
    if (attribute == SQL_ATTR_ODBC_VERSION) {
        e->odbcVersion = static_cast<SQLINTEGER>(reinterpret_cast<SQLLEN>(value));
    }
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLGetEnvAttr(SQLHENV env, SQLINTEGER attribute, SQLPOINTER value, SQLINTEGER,
                                         SQLINTEGER* length) {
    auto* e = static_cast<Env*>(env);
    if (!e) return SQL_INVALID_HANDLE;
    SQLINTEGER result = attribute == SQL_ATTR_ODBC_VERSION ? e->odbcVersion : 0;
    if (value) *static_cast<SQLINTEGER*>(value) = result;
    if (length) *length = sizeof(SQLINTEGER);
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLSetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                             SQLINTEGER) {
    auto* dbc = static_cast<Dbc*>(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    dbc->diag.Clear();
    if (attribute == SQL_ATTR_LOGIN_TIMEOUT) dbc->loginTimeout = reinterpret_cast<SQLULEN>(value);
    if (attribute == SQL_ATTR_AUTOCOMMIT) {
        dbc->autoCommit = reinterpret_cast<SQLULEN>(value) == SQL_AUTOCOMMIT_ON;
        LogRecord(dbc->logPath, "AUTOCOMMIT", dbc->autoCommit ? "ON" : "OFF", dbc->name);
    }
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLGetConnectAttr(SQLHDBC handle, SQLINTEGER attribute, SQLPOINTER value,
                                             SQLINTEGER bufferLength, SQLINTEGER* length) {
    auto* dbc = static_cast<Dbc*>(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    dbc->diag.Clear();
    if (attribute == SQL_ATTR_CURRENT_CATALOG) {
        SQLLEN full = 0;
        SQLRETURN ret = CopyString(dbc->database, value, bufferLength, &full, dbc->diag);
        if (length) *length = static_cast<SQLINTEGER>(full);
        return ret;
    }
    SQLULEN result = 0;
    if (attribute == SQL_ATTR_LOGIN_TIMEOUT) result = dbc->loginTimeout;
    else if (attribute == SQL_ATTR_AUTOCOMMIT)
        result = dbc->autoCommit ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    else if (attribute == SQL_ATTR_CONNECTION_DEAD) result = dbc->connected ? SQL_CD_FALSE : SQL_CD_TRUE;
    if (value) *static_cast<SQLUINTEGER*>(value) = static_cast<SQLUINTEGER>(result);
    if (length) *length = sizeof(SQLUINTEGER);
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLDriverConnect(SQLHDBC handle, SQLHWND, SQLCHAR* in, SQLSMALLINT inLength,
                                            SQLCHAR* out, SQLSMALLINT outMax, SQLSMALLINT* outLength,
                                            SQLUSMALLINT) {
    auto* dbc = static_cast<Dbc*>(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    std::string text = Text(in, inLength);
    SQLRETURN ret = Connect(dbc, text);
    if (ret == SQL_SUCCESS || ret == SQL_SUCCESS_WITH_INFO) {
        Diagnostics scratch;
        SQLLEN full = 0;
        if (CopyString(text, out, outMax, &full, scratch) == SQL_SUCCESS_WITH_INFO) {
            dbc->diag.records.push_back(scratch.records.front());
            ret = SQL_SUCCESS_WITH_INFO;
        }
        if (outLength) *outLength = static_cast<SQLSMALLINT>(std::min<SQLLEN>(full, 32767));
    }
    return ret;
}

STUB_API SQLRETURN SQL_API SQLConnect(SQLHDBC handle, SQLCHAR* dsn, SQLSMALLINT dsnLength, SQLCHAR* user,
                                      SQLSMALLINT userLength, SQLCHAR* password,
                                      SQLSMALLINT passwordLength) {
    auto* dbc = static_cast<Dbc*>(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    std::string text = "DSN=" + Text(dsn, dsnLength);
    if (user) text += ";UID=" + Text(user, userLength);
    if (password) text += ";PWD=" + Text(password, passwordLength);
    return Connect(dbc, text);
}

STUB_API SQLRETURN SQL_API SQLDisconnect(SQLHDBC handle) {
    auto* dbc = static_cast<Dbc*>(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    dbc->diag.Clear();
    if (dbc->connected) LogRecord(dbc->logPath, "DISCONNECT", "", dbc->name);
    dbc->connected = false;
    dbc->script.reset();
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLGetInfo(SQLHDBC handle, SQLUSMALLINT type, SQLPOINTER value,
                                      SQLSMALLINT bufferLength, SQLSMALLINT* length) {
    auto* dbc = static_cast<Dbc*>(handle);
    if (!dbc) return SQL_INVALID_HANDLE;
    dbc->diag.Clear();
    const StubScript* script = dbc->script.get();
    auto text = [&](const std::string& s) {
        return CopyString16(s, value, bufferLength, length, dbc->diag);
    };
    auto number16 = [&](SQLUSMALLINT n) {
        if (value) *static_cast<SQLUSMALLINT*>(value) = n;
        if (length) *length = sizeof n;
        return SQL_SUCCESS;
    };
    auto number32 = [&](SQLUINTEGER n) {
        if (value) *static_cast<SQLUINTEGER*>(value) = n;
        if (length) *length = sizeof n;
        return SQL_SUCCESS;
    };
    switch (type) {
        case SQL_DRIVER_NAME: return text("libvelmoraodbcstub.so");
        case SQL_DRIVER_VER: return text("01.00.0000");
        case SQL_DRIVER_ODBC_VER: return text("03.00");
        case SQL_ODBC_VER: return text("03.00");
        case SQL_DBMS_NAME: return text(script ? script->dbmsName : "Velmora Stub");
        case SQL_DBMS_VER: return text(script ? script->dbmsVersion : "01.00.0000");
        case SQL_SERVER_NAME: case SQL_DATA_SOURCE_NAME: return text("stub");
        case SQL_DATABASE_NAME: return text(dbc->database);
        case SQL_USER_NAME: return text(dbc->user);
        case SQL_IDENTIFIER_QUOTE_CHAR: return text("\"");
        case SQL_SEARCH_PATTERN_ESCAPE: return text("\\");
        case SQL_DATA_SOURCE_READ_ONLY: return text("N");
        case SQL_MULT_RESULT_SETS: return text("Y");
        case SQL_CATALOG_NAME_SEPARATOR: return text(".");
        case SQL_CATALOG_TERM: return text("database");
        case SQL_SCHEMA_TERM: return text("owner");
        case SQL_TABLE_TERM: return text("table");
        case SQL_PROCEDURE_TERM: return text("procedure");
        case SQL_CURSOR_COMMIT_BEHAVIOR:
        case SQL_CURSOR_ROLLBACK_BEHAVIOR: return number16(SQL_CB_PRESERVE);
        case SQL_TXN_CAPABLE: return number16(SQL_TC_ALL);
        case SQL_MAX_CONCURRENT_ACTIVITIES:
        case SQL_MAX_DRIVER_CONNECTIONS: return number16(0);
        case SQL_MAX_COLUMN_NAME_LEN:
        case SQL_MAX_TABLE_NAME_LEN:
        case SQL_MAX_SCHEMA_NAME_LEN:
        case SQL_MAX_CATALOG_NAME_LEN: return number16(255);
        case SQL_GETDATA_EXTENSIONS:
            return number32(SQL_GD_ANY_COLUMN | SQL_GD_ANY_ORDER | SQL_GD_BLOCK |
                            (dbc->setPos == SetPosMode::Absent ? 0 : SQL_GD_BOUND));
        case SQL_SCROLL_OPTIONS: return number32(SQL_SO_FORWARD_ONLY);
        case SQL_ASYNC_MODE: return number32(SQL_AM_NONE);
        case SQL_BATCH_SUPPORT: return number32(SQL_BS_SELECT_EXPLICIT | SQL_BS_ROW_COUNT_EXPLICIT);
        default:
            dbc->diag.Add("HY096", std::string(kPrefix) + "Information type out of range");
            return SQL_ERROR;
    }
}

STUB_API SQLRETURN SQL_API SQLSetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                          SQLINTEGER) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    switch (attribute) {
        case SQL_ATTR_ROW_ARRAY_SIZE: s->rowArraySize = reinterpret_cast<SQLULEN>(value); break;
        case SQL_ATTR_ROW_BIND_TYPE: s->bindType = reinterpret_cast<SQLULEN>(value); break;
        case SQL_ATTR_ROWS_FETCHED_PTR: s->rowsFetched = static_cast<SQLULEN*>(value); break;
        case SQL_ATTR_ROW_STATUS_PTR: s->rowStatus = static_cast<SQLUSMALLINT*>(value); break;
        case SQL_ATTR_PARAMSET_SIZE: {
            const auto size = reinterpret_cast<SQLULEN>(value);
            if (size == 0) {
                s->diag.Add("HY024", std::string(kPrefix) + "Invalid attribute value");
                return SQL_ERROR;
            }
            if (size > 1 && !s->dbc->paramArrays) {
                s->paramsetSize = 1;
                s->diag.Add("01S02", std::string(kPrefix) + "Option value changed");
                return SQL_SUCCESS_WITH_INFO;
            }
            s->paramsetSize = size;
            break;
        }
        case SQL_ATTR_PARAM_BIND_TYPE: s->paramBindType = reinterpret_cast<SQLULEN>(value); break;
        case SQL_ATTR_PARAM_STATUS_PTR: s->paramStatus = static_cast<SQLUSMALLINT*>(value); break;
        case SQL_ATTR_PARAMS_PROCESSED_PTR: s->paramsProcessed = static_cast<SQLULEN*>(value); break;
        default: break;
    }
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLGetStmtAttr(SQLHSTMT handle, SQLINTEGER attribute, SQLPOINTER value,
                                          SQLINTEGER, SQLINTEGER* length) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    SQLULEN result = 0;
    switch (attribute) {
        case SQL_ATTR_APP_ROW_DESC: case SQL_ATTR_APP_PARAM_DESC:
        case SQL_ATTR_IMP_ROW_DESC: case SQL_ATTR_IMP_PARAM_DESC:
            s->diag.Add("HYC00", std::string(kPrefix) + "Descriptors are not supported");
            return SQL_ERROR;
        case SQL_ATTR_ROW_ARRAY_SIZE: result = s->rowArraySize; break;
        case SQL_ATTR_ROW_BIND_TYPE: result = s->bindType; break;
        case SQL_ATTR_ROWS_FETCHED_PTR:
            if (value) *static_cast<SQLULEN**>(value) = s->rowsFetched;
            return SQL_SUCCESS;
        case SQL_ATTR_ROW_STATUS_PTR:
            if (value) *static_cast<SQLUSMALLINT**>(value) = s->rowStatus;
            return SQL_SUCCESS;
        case SQL_ATTR_PARAMSET_SIZE: result = s->paramsetSize; break;
        case SQL_ATTR_PARAM_BIND_TYPE: result = s->paramBindType; break;
        case SQL_ATTR_PARAM_STATUS_PTR:
            if (value) *static_cast<SQLUSMALLINT**>(value) = s->paramStatus;
            return SQL_SUCCESS;
        case SQL_ATTR_PARAMS_PROCESSED_PTR:
            if (value) *static_cast<SQLULEN**>(value) = s->paramsProcessed;
            return SQL_SUCCESS;
        case SQL_ATTR_ROW_NUMBER: result = static_cast<SQLULEN>(s->row + 1); break;
        case SQL_ATTR_CURSOR_TYPE: result = SQL_CURSOR_FORWARD_ONLY; break;
        case SQL_ATTR_CONCURRENCY: result = SQL_CONCUR_READ_ONLY; break;
        default: break;
    }
    if (value) *static_cast<SQLULEN*>(value) = result;
    if (length) *length = sizeof(SQLULEN);
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLExecDirect(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    return Execute(s, Text(text, length));
}

STUB_API SQLRETURN SQL_API SQLPrepare(SQLHSTMT handle, SQLCHAR* text, SQLINTEGER length) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    CloseCursor(s);
    s->prepared = Text(text, length);
    s->hasPrepared = true;
    LogRecord(s->dbc->logPath, "PREPARE", s->prepared, s->dbc->name);
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLExecute(SQLHSTMT handle) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    if (!s->hasPrepared) {
        s->diag.Add("HY010", std::string(kPrefix) + "Function sequence error");
        return SQL_ERROR;
    }
    return Execute(s, s->prepared);
}

STUB_API SQLRETURN SQL_API SQLNumResultCols(SQLHSTMT handle, SQLSMALLINT* count) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    const StubItem* item = s->Item();
    if (count) {
        bool hasColumns = item && item->kind == StubItem::Kind::ResultSet;
        *count = hasColumns ? static_cast<SQLSMALLINT>(item->columns.size()) : 0;
    }
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLDescribeCol(SQLHSTMT handle, SQLUSMALLINT column, SQLCHAR* name,
                                          SQLSMALLINT bufferLength, SQLSMALLINT* nameLength,
                                          SQLSMALLINT* dataType, SQLULEN* size, SQLSMALLINT* digits,
                                          SQLSMALLINT* nullable) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    const StubItem* item = s->Item();
    if (!item || item->kind != StubItem::Kind::ResultSet || column == 0 || column > item->columns.size()) {
        s->diag.Add("07009", std::string(kPrefix) + "Invalid descriptor index");
        return SQL_ERROR;
    }
    const StubColumn& c = item->columns[column - 1];
    if (dataType) *dataType = c.sqlType;
    if (size) *size = c.size;
    if (digits) *digits = c.digits;
    if (nullable) *nullable = c.nullable ? SQL_NULLABLE : SQL_NO_NULLS;
    return CopyString16(c.name, name, bufferLength, nameLength, s->diag);
}

STUB_API SQLRETURN SQL_API SQLColAttribute(SQLHSTMT handle, SQLUSMALLINT column, SQLUSMALLINT field,
                                           SQLPOINTER characterAttribute, SQLSMALLINT bufferLength,
                                           SQLSMALLINT* stringLength, SQLLEN* numericAttribute) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    std::string text;
    SQLLEN number = 0;
    bool isText = false;
    SQLRETURN ret = ColumnAttribute(s, column, field, text, number, isText);
    if (ret != SQL_SUCCESS) return ret;
    if (isText) return CopyString16(text, characterAttribute, bufferLength, stringLength, s->diag);
    if (numericAttribute) *numericAttribute = number;
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLRowCount(SQLHSTMT handle, SQLLEN* count) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    const StubItem* item = s->Item();
    SQLLEN result = -1;
    if (item && item->kind == StubItem::Kind::RowCount) result = static_cast<SQLLEN>(item->rowCount);
    if (item && item->kind == StubItem::Kind::ResultSet) result = static_cast<SQLLEN>(item->RowTotal());
    if (count) *count = result;
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLBindCol(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT type,
                                      SQLPOINTER target, SQLLEN length, SQLLEN* indicator) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    if (!target && !indicator) s->bindings.erase(column);
    else s->bindings[column] = Binding{type, target, length, indicator};
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLBindParameter(SQLHSTMT handle, SQLUSMALLINT number, SQLSMALLINT ioType,
                                            SQLSMALLINT valueType, SQLSMALLINT, SQLULEN, SQLSMALLINT,
                                            SQLPOINTER buffer, SQLLEN bufferLength, SQLLEN* indicator) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    if (number == 0) {
        s->diag.Add("07009", std::string(kPrefix) + "Invalid descriptor index");
        return SQL_ERROR;
    }
    // Parameters arrive as text: the stub plays what the server receives, not its conversions.
    if (ioType != SQL_PARAM_INPUT ||
        (valueType != SQL_C_CHAR && valueType != SQL_C_DEFAULT && valueType != SQL_C_BINARY)) {
        s->diag.Add("HYC00", std::string(kPrefix) + "Only character input parameters are supported");
        return SQL_ERROR;
    }
    s->parameters[number] = Parameter{valueType, buffer, bufferLength, indicator};
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLFetch(SQLHSTMT handle) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    return Fetch(s);
}

STUB_API SQLRETURN SQL_API SQLFetchScroll(SQLHSTMT handle, SQLSMALLINT orientation, SQLLEN) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    if (orientation != SQL_FETCH_NEXT) {
        s->diag.Clear();
        s->diag.Add("HY106", std::string(kPrefix) + "Fetch type out of range");
        return SQL_ERROR;
    }
    return Fetch(s);
}

STUB_API SQLRETURN SQL_API SQLGetData(SQLHSTMT handle, SQLUSMALLINT column, SQLSMALLINT type,
                                      SQLPOINTER target, SQLLEN bufferLength, SQLLEN* indicator) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    const StubItem* item = s->Item();
    if (!item || item->kind != StubItem::Kind::ResultSet || s->row < 0 || s->current.empty()) {
        s->diag.Add("24000", std::string(kPrefix) + "Invalid cursor state");
        return SQL_ERROR;
    }
    if (column == 0 || column > s->current.size()) {
        s->diag.Add("07009", std::string(kPrefix) + "Invalid descriptor index");
        return SQL_ERROR;
    }
    if (column != s->getDataColumn) {
        s->getDataColumn = column;
        s->getDataOffset = 0;
        s->getDataDone = false;
    } else if (s->getDataDone) {
        return SQL_NO_DATA;
    }
    return Convert(s->current[column - 1], type, target, bufferLength, indicator, s->getDataOffset,
                   s->getDataDone, s->diag);
}

STUB_API SQLRETURN SQL_API SQLSetPos(SQLHSTMT handle, SQLSETPOSIROW row, SQLUSMALLINT operation,
                                     SQLUSMALLINT) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    if (s->dbc->setPos != SetPosMode::Yes || operation != SQL_POSITION) {
        s->diag.Add("HYC00", std::string(kPrefix) + "Optional feature not implemented");
        return SQL_ERROR;
    }
    if (row < 1 || row > s->rowset.size()) {
        if (row == 1 && s->rowset.empty() && s->row >= 0) return SQL_SUCCESS;  // a block of one row
        s->diag.Add("HY107", std::string(kPrefix) + "Row value out of range");
        return SQL_ERROR;
    }
    s->current = s->rowset[row - 1];
    s->getDataColumn = 0;
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLMoreResults(SQLHSTMT handle) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    if (!s->open || !s->rule) return SQL_NO_DATA;
    Busy busy(s);
    ++s->item;
    return EnterItem(s);
}

STUB_API SQLRETURN SQL_API SQLCancel(SQLHSTMT handle) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    std::string logPath, connection;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        // With nothing running a cancel has no effect, as ODBC 3.5 has it.
        if (s->busy) {
            s->cancel = true;
            s->wake.notify_all();
        }
        logPath = s->dbc ? s->dbc->logPath : std::string();
        connection = s->dbc ? s->dbc->name : std::string();
    }
    LogRecord(logPath, "CANCEL", "", connection);
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLCloseCursor(SQLHSTMT handle) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    CloseCursor(s);
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLFreeStmt(SQLHSTMT handle, SQLUSMALLINT option) {
    auto* s = static_cast<Stmt*>(handle);
    if (!s) return SQL_INVALID_HANDLE;
    s->diag.Clear();
    switch (option) {
        case SQL_CLOSE: CloseCursor(s); return SQL_SUCCESS;
        case SQL_UNBIND: s->bindings.clear(); return SQL_SUCCESS;
        case SQL_RESET_PARAMS: s->parameters.clear(); return SQL_SUCCESS;
        case SQL_DROP: delete s; return SQL_SUCCESS;
        default:
            s->diag.Add("HY092", std::string(kPrefix) + "Option type out of range");
            return SQL_ERROR;
    }
}

STUB_API SQLRETURN SQL_API SQLEndTran(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT completion) {
    if (!handle) return SQL_INVALID_HANDLE;
    if (type != SQL_HANDLE_DBC) return SQL_SUCCESS;  // the driver manager ends each connection's own
    auto* dbc = static_cast<Dbc*>(handle);
    dbc->diag.Clear();
    if (completion != SQL_COMMIT && completion != SQL_ROLLBACK) {
        dbc->diag.Add("HY012", std::string(kPrefix) + "Invalid transaction operation code");
        return SQL_ERROR;
    }
    LogRecord(dbc->logPath, completion == SQL_COMMIT ? "COMMIT" : "ROLLBACK", "", dbc->name);
    dbc->rowsReceived.clear();
    return SQL_SUCCESS;
}

STUB_API SQLRETURN SQL_API SQLGetDiagRec(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                         SQLCHAR* state, SQLINTEGER* native, SQLCHAR* message,
                                         SQLSMALLINT bufferLength, SQLSMALLINT* textLength) {
    Diagnostics* diag = DiagnosticsOf(type, handle);
    if (!diag) return SQL_INVALID_HANDLE;
    if (record < 1) return SQL_ERROR;
    if (static_cast<size_t>(record) > diag->records.size()) return SQL_NO_DATA;
    const StubDiagnostic& d = diag->records[static_cast<size_t>(record) - 1];
    if (state) {
        std::string s = (d.state + "00000").substr(0, 5);
        memcpy(state, s.c_str(), 6);
    }
    if (native) *native = static_cast<SQLINTEGER>(d.nativeCode);
    Diagnostics scratch;
    return CopyString16(d.message, message, bufferLength, textLength, scratch);
}

STUB_API SQLRETURN SQL_API SQLGetDiagField(SQLSMALLINT type, SQLHANDLE handle, SQLSMALLINT record,
                                           SQLSMALLINT field, SQLPOINTER value, SQLSMALLINT bufferLength,
                                           SQLSMALLINT* length) {
    Diagnostics* diag = DiagnosticsOf(type, handle);
    if (!diag) return SQL_INVALID_HANDLE;
    Diagnostics scratch;
    if (record == 0) {
        if (field == SQL_DIAG_NUMBER) {
            if (value) *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(diag->records.size());
            return SQL_SUCCESS;
        }
        if (field == SQL_DIAG_ROW_COUNT || field == SQL_DIAG_CURSOR_ROW_COUNT) {
            if (value) *static_cast<SQLLEN*>(value) = 0;
            return SQL_SUCCESS;
        }
        if (field == SQL_DIAG_RETURNCODE) {
            if (value) *static_cast<SQLRETURN*>(value) = diag->records.empty() ? SQL_SUCCESS : SQL_ERROR;
            return SQL_SUCCESS;
        }
        return CopyString16("", value, bufferLength, length, scratch);
    }
    if (record < 0 || static_cast<size_t>(record) > diag->records.size()) return SQL_NO_DATA;
    const StubDiagnostic& d = diag->records[static_cast<size_t>(record) - 1];
    switch (field) {
        case SQL_DIAG_SQLSTATE: return CopyString16(d.state, value, bufferLength, length, scratch);
        case SQL_DIAG_MESSAGE_TEXT: return CopyString16(d.message, value, bufferLength, length, scratch);
        case SQL_DIAG_NATIVE:
            if (value) *static_cast<SQLINTEGER*>(value) = static_cast<SQLINTEGER>(d.nativeCode);
            return SQL_SUCCESS;
        case SQL_DIAG_CLASS_ORIGIN:
        case SQL_DIAG_SUBCLASS_ORIGIN: return CopyString16("ODBC 3.0", value, bufferLength, length, scratch);
        case SQL_DIAG_ROW_NUMBER:
            if (value) *static_cast<SQLLEN*>(value) = d.row > 0 ? d.row : SQL_ROW_NUMBER_UNKNOWN;
            return SQL_SUCCESS;
        case SQL_DIAG_COLUMN_NUMBER:
            if (value) *static_cast<SQLINTEGER*>(value) = SQL_COLUMN_NUMBER_UNKNOWN;
            return SQL_SUCCESS;
        default: return CopyString16("", value, bufferLength, length, scratch);
    }
}

// The ODBC 2 form: hands out the records of the most specific handle one by one.
STUB_API SQLRETURN SQL_API SQLError(SQLHENV env, SQLHDBC dbc, SQLHSTMT stmt, SQLCHAR* state,
                                    SQLINTEGER* native, SQLCHAR* message, SQLSMALLINT bufferLength,
                                    SQLSMALLINT* textLength) {
    Diagnostics* diag = stmt ? DiagnosticsOf(SQL_HANDLE_STMT, stmt)
                        : dbc ? DiagnosticsOf(SQL_HANDLE_DBC, dbc) : DiagnosticsOf(SQL_HANDLE_ENV, env);
    if (!diag) return SQL_INVALID_HANDLE;
    if (diag->records.empty()) return SQL_NO_DATA;
    SQLSMALLINT type = stmt ? SQL_HANDLE_STMT : dbc ? SQL_HANDLE_DBC : SQL_HANDLE_ENV;
    SQLHANDLE handle = stmt ? stmt : dbc ? dbc : env;
    SQLRETURN ret = SQLGetDiagRec(type, handle, 1, state, native, message, bufferLength, textLength);
    diag->records.erase(diag->records.begin());
    return ret;
}
