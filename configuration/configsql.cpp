#include "configuration/configsql.h"

#include <cctype>
#include <climits>

#include "common/sqltext/oraparameter.h"
#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

// Every listing reads its own rows: the work table is the connection's own #temp_config, made,
// marked and read in one batch, so listings of two windows or workstations never meet in tempdb.
struct SqlEntry {
    ConfigPurpose purpose;
    const char* kind;
    int minVersion;  // inclusive
    int maxVersion;  // inclusive
    std::vector<std::string> lines;
};

// The Replication Server listing; later versions name the comment column "comments".
std::vector<std::string> RepListing(const std::string& commentColumn) {
    return {
        "select "
        "'ConfigName'=optionname,'DefaultValue'=rv.dv,'ConfigValue'=charvalue,'RunValue'=charvalue," +
            commentColumn + " into #xx ",
        "from rs_config rc, rs_tvalues rv ",
        "where rc.optionname = rv.name ",
        "and rv.type ='CF' ",
        "and rv.value < 3 ",
        "update #xx",
        "set RunValue = rv.cv ",
        "from rs_tvalues rv ",
        "where #xx.ConfigName=rv.name",
        "and rv.type ='CF'",
        "and rv.value < 3",
        "and rv.status =1",
        "select * from #xx  ",
        "order by 1"};
}

const std::vector<SqlEntry>& SqlTable() {
    static const std::vector<SqlEntry> table = {
        {ConfigPurpose::Listing,
         "SYB",
         1,
         124,
         {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
              ",'DefValue'=convert(char(10),c.defvalue),"
              "'Memory_Used'=convert(char(10),c.memory_used),",
          "'Config_Value'=b.value,'Run_Value'=isnull(convert(char(90),c.value2),'0'),'Dynamic'='No ',"
          "c.status into #temp_config",
          "from master..sysconfigures b, master..syscurconfigs c",
          "where b.config = c.config and b.config not in (19,20) order by b.name",
          "update #temp_config set Dynamic='Yes' where status = 393",
          "select Parameter,DefValue,Memory_Used,Config_Value,Run_Value,Dynamic from #temp_config",
          "order by 1"}},
        {ConfigPurpose::Listing,
         "SYB",
         125,
         INT_MAX,
         {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
              ",'DefValue'=convert(char(10),c.defvalue),"
              "'Memory_Used'=convert(char(10),c.memory_used),",
          "'Config_Value'=b.value,'Run_Value'=isnull(convert(char(90),c.value2),'0'),c.type",
          "from master..sysconfigures b, master..syscurconfigs c",
          "where b.config = c.config and b.parent != 19 and b.config != 19", "and c.type is not NULL ",
          "order by 1"}},
        {ConfigPurpose::Listing,
         "SQL",
         1,
         20000,
         {"select 'parameter'=" + WholeNameSql("SQL", "dv.name") + ",'minimum'=dv.low,'maximum'=dv.high,",
          "'config_value'=b.value,'run_value'=isnull(convert(varchar(90),c.value),'0'),'dynamic'='No ',"
          "c.status into #temp_config",
          "from master..sysconfigures b, master..syscurconfigs c,master..spt_values dv",
          "where dv.type = 'C' ", " and dv.number = c.config", " and dv.number = b.config", "order by 1",
          "update #temp_config set dynamic='Yes' where " + MssDynamicStatusTest("status"),
          "select parameter,minimum,maximum,config_value,run_value,dynamic from #temp_config",
          "order by 1"}},
        {ConfigPurpose::Listing,
         "SQL",
         20001,
         INT_MAX,
         {"select 'parameter'=" + WholeNameSql("SQL", "name") + ",minimum,maximum,",
          "value as config_value,value_in_use as run_value,is_dynamic,is_advanced,description,"
          "'dynamic'='No ' ,'advanced'='No 'into #temp_config",
          "FROM sys.configurations ", "order by 1",
          "update #temp_config set dynamic='Yes' where is_dynamic = 1",
          "update #temp_config set advanced='Yes' where is_advanced = 1",
          "select parameter,minimum,maximum,config_value,run_value,dynamic,advanced,description  from "
          "#temp_config",
          "order by 1"}},
        {ConfigPurpose::Listing,
         "ORA",
         0,
         INT_MAX,
         {"select " + WholeNameSql("ORA", "name") + " Parameter,substr(value,1,90) Value,",
          "ISDEFAULT IS_DEFAULT,ISSES_MODIFIABLE Sess_Modifiable,ISSYS_MODIFIABLE Sys_Modifiable",
          ",DESCRIPTION ", "from v$parameter ", "order by 1;"}},
        {ConfigPurpose::Listing, "REP", 1, 125, RepListing("comment")},
        {ConfigPurpose::Listing, "REP", 126, INT_MAX, RepListing("comments")},
        {ConfigPurpose::Cache,
         "SYB",
         0,
         INT_MAX,
         {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
              ",'DefValue'=convert(char(10),c.defvalue),"
              "'Memory_Used'=convert(char(10),c.memory_used),",
          "'Config_Value'=b.value/1024,'Run_Value'=convert(char(60),c.value/1024),'Dynamic'='No ',c.status "
          "into #temp_config",
          "from master..sysconfigures b, master..syscurconfigs c",
          "where b.config = c.config and b.config in (19) and b.name= c.comment order by 1",
          "update #temp_config set Dynamic='Yes' where status = 393",
          "update #temp_config set DefValue= '0' where DefValue is NULL",
          "select Parameter,DefValue,Memory_Used,Config_Value,Run_Value,Dynamic from #temp_config",
          "order by Parameter asc"}},
        {ConfigPurpose::Extract,
         "SYB",
         1,
         124,
         {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
              ",'Run_Value'=isnull(convert(char(90),c.value2),'0')",
          "from master..sysconfigures b, master..syscurconfigs c ",
          "where b.config = c.config and b.config not in (19,20) ",
          "and c.defvalue != c.value2 and c.status not in (337,289,1289)",
          "and b.name not in ('configuration file')", "order by 1"}},
        {ConfigPurpose::Extract,
         "SYB",
         125,
         INT_MAX,
         {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
              ",'Run_Value'=isnull(convert(char(90),c.value2),'0')",
          "from master..sysconfigures b, master..syscurconfigs c",
          "where b.config = c.config and b.parent != 19 and b.config != 19", "and c.type is not NULL",
          "and c.defvalue != c.value2 and c.type != 'read-only' and b.name != 'configuration file'",
          "order by 1"}},
        {ConfigPurpose::Comparison,
         "SYB",
         125,
         INT_MAX,
         {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
              ",'DefValue'=convert(varchar(255),c.defvalue),",
          "'Config_Value'=b.value,'Run_Value'=isnull(convert(varchar(255),c.value2),'0'),c.type",
          "from master..sysconfigures b, master..syscurconfigs c",
          "where b.config = c.config and b.parent != 19 and b.config != 19",
          "and c.type is not NULL order by 1"}},
        {ConfigPurpose::Comparison,
         "SYB",
         1,
         124,
         {"select 'Parameter'=" + WholeNameSql("SYB", "b.name") +
              ",'DefValue'=convert(varchar(255),c.defvalue),",
          "'ConfigValue'=b.value,'RunValue'=isnull(convert(varchar(255),c.value2),'0')",
          "from master..sysconfigures b, master..syscurconfigs c",
          "where b.config = c.config and b.config not in (19,20) order by 1"}},
        {ConfigPurpose::Comparison,
         "ORA",
         0,
         INT_MAX,
         // Values whole: control_files that differ past the 70th character differ.
         {"select " + WholeNameSql("ORA", "name") + " Parameter,value Value,",
          "ISDEFAULT IS_DEFAULT,ISSES_MODIFIABLE Sess_Modifiable,ISSYS_MODIFIABLE Sys_Modifiable",
          ",DESCRIPTION ", "from v$parameter", "order by 1 ;"}},
        {ConfigPurpose::Comparison,
         "SQL",
         20001,
         INT_MAX,
         {"select 'parameter'=" + WholeNameSql("SQL", "name") + ",minimum,maximum,",
          "value as config_value,value_in_use as run_value", "FROM sys.configurations ", "order by 1"}},
        {ConfigPurpose::Comparison,
         "SQL",
         1,
         20000,
         {"select 'parameter'=" + WholeNameSql("SQL", "v.name") + ",'minimum'=v.low,'maximum'=v.high,",
          "'config_value'=b.value,'run_value'=isnull(convert(varchar(20),c.value),'0')",
          "from master..sysconfigures b, master..syscurconfigs c,master..spt_values v ",
          "where v.type = 'C'     ", "and v.number = c.config ", "and v.number = b.config", "order by 1 "}},
        {ConfigPurpose::Comparison,
         "REP",
         0,
         INT_MAX,
         {"set nocount on", "go ",
          "select "
          "'ConfigName'=optionname,'DefaultValue'=rv.dv,'ConfigValue'=convert(varchar(255),charvalue),"
          "'RunValue'=convert(varchar(255),charvalue) into #xx ",
          "from <db>..rs_config rc, <db>..rs_tvalues rv ", "where rc.optionname = rv.name ",
          "and rv.type ='CF' ", "and rv.value < 3 ", "go ", "update #xx", "set RunValue = rv.cv ",
          "from <db>..rs_tvalues rv ", "where #xx.ConfigName=rv.name", "and rv.type ='CF'",
          "and rv.value < 3", "and rv.status =1", "go", "select * from #xx  ", "order by 1", "go"}},
    };
    return table;
}

std::string WithDatabase(std::string text, const std::string& database) {
    const std::string mark = "<db>";
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + database.size()))
        text.replace(at, mark.size(), database);
    return text;
}

bool IsWholeNumber(const std::string& text) {
    size_t i = (!text.empty() && text[0] == '-') ? 1 : 0;
    if (i >= text.size() || text.size() - i > 18) return false;
    for (; i < text.size(); ++i)
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

// The value part of an ASE sp_configure call: a whole number as it is, any other text as the
// character value behind a 0 (the form ASE takes for its character parameters).
std::string AseConfigureValue(const std::string& value) {
    const std::string v = Trim(value);
    return IsWholeNumber(v) ? v : "0," + QuotedStr(v);
}

// A name Oracle takes unquoted in "alter system set": a letter, then letters, digits, "_", "$", "#".
bool IsOracleParameterName(const std::string& name) {
    if (name.empty() || !std::isalpha(static_cast<unsigned char>(name[0]))) return false;
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return false;
    return true;
}

}  // namespace

std::string UnreadableVersionMessage() {
    return "The server version of this session cannot be read; nothing is listed.";
}

ConfigStatements ConfigSql(ConfigPurpose purpose, const std::string& kind, int version,
                           const std::string& rssdDatabase) {
    ConfigStatements out;
    if (kind != "ORA" && version <= 0) {
        out.error = UnreadableVersionMessage();
        return out;
    }
    for (const SqlEntry& e : SqlTable()) {
        if (e.purpose != purpose || kind != e.kind || version < e.minVersion || version > e.maxVersion)
            continue;
        out.lines = e.lines;
        break;
    }
    if (out.lines.empty()) {
        out.error = "Nothing of this kind is listed for a " + kind + " server.";
        return out;
    }
    if (purpose == ConfigPurpose::Comparison && kind == "REP") {
        if (!IsPlainIdentifier(rssdDatabase)) {
            out.lines.clear();
            out.error = "The RSSD database '" + rssdDatabase + "' is not a plain name; nothing is run.";
            return out;
        }
        for (std::string& l : out.lines) l = WithDatabase(l, rssdDatabase);
    }
    return out;
}

ConfRequest ReadConfRequest(const std::vector<std::string>& lines) {
    auto l = [&](size_t i) { return i < lines.size() ? lines[i] : std::string(); };
    ConfRequest r{l(0), l(1), l(2), l(3), l(4), l(5), l(6), l(7), "", "", l(10)};
    if (r.origin == "Config" && r.kind == "REP") {
        r.login = l(8);
        r.password = l(9);
    }
    return r;
}

ConfigRowRequest ConfigRequestFromRow(const std::string& kind, int version,
                                      const std::vector<std::string>& cells, const std::string& server,
                                      const RssdLogin& rssd) {
    ConfigRowRequest out;
    auto c = [&](size_t col) {
        return col >= 1 && col <= cells.size() ? Trim(cells[col - 1]) : std::string();
    };
    auto whole = [&](size_t col, std::string& into) {
        const std::string v = c(col);
        int n = 0;
        if (!TryStrToInt(v, n)) {
            if (out.error.empty()) out.error = "'" + v + "' is not a valid integer value";
            return;
        }
        into = std::to_string(n);
    };
    std::string l1, l4;
    if (kind == "SYB") {
        // A character parameter's default is its text ("allpages").
        l1 = c(2);
        if (IsWholeNumber(l1)) whole(2, l1);
        whole(4, l4);
        out.lines = {c(1), l1, c(5), c(6), l4, "SYB", server, "Config", "", "", ""};
    } else if (kind == "SQL") {
        if (version > 20000)
            l1 = "0";
        else
            whole(2, l1);
        whole(4, l4);
        out.lines = {
            c(1), l1, c(5), c(6), l4, "SQL", server, "Config", "", "", version > 20000 ? c(7) : ""};
    } else if (kind == "ORA") {
        // A static parameter too: it is changed in the server parameter file.
        out.lines = {c(1), c(2), c(4), c(5), "", "ORA", server, "Config", "", ""};
    } else if (kind == "REP") {
        out.lines = {c(1),        c(2),     c(3),       "unknown",     c(4),         "REP",
                     rssd.server, "Config", rssd.login, rssd.password, rssd.database};
    } else {
        out.none = true;
    }
    // confval9 is read line by line: a value with a line break would shift every line after it.
    for (const std::string& l : out.lines)
        if (out.error.empty() && l.find_first_of("\r\n") != std::string::npos)
            out.error = "A value of this row holds a line break; it cannot be handed to the change dialog.";
    if (!out.error.empty()) out.lines.clear();
    return out;
}

ConfChange ConfChangeStatements(const ConfRequest& r, const std::string& value) {
    ConfChange out;
    if (value.empty()) {
        out.error = "you must enter value ";
        return out;
    }
    const std::string number = Trim(value);
    const std::string notWhole = "The new value of " + r.parameter + " must be a whole number.";
    if (r.origin != "Config") {
        // A cache size in megabytes; no window writes such a request today.
        if (r.kind != "SYB") {
            out.error = "Changes of this kind are not made here.";
        } else if (!IsWholeNumber(number)) {
            out.error = notWhole;
        } else {
            out.statements = {"sp_cacheconfig " + QuotedStr(r.parameter) + " , '" + number + "M'"};
        }
        return out;
    }
    if (r.kind == "SYB" || r.kind == "SQL") {
        // SQL Server's parameters are all numbers; ASE also has character ones.
        if (r.kind == "SQL" && !IsWholeNumber(number)) {
            out.error = notWhole;
            return out;
        }
        if (value.find_first_of("\r\n") != std::string::npos) {
            out.error = "The new value of " + r.parameter + " must not hold a line break.";
            return out;
        }
        out.statements = {"use master ", "go"};
        const std::string set = "exec sp_configure " + QuotedStr(r.parameter) + "," +
                                (r.kind == "SYB" ? AseConfigureValue(number) : number);
        if (r.kind == "SQL" && r.advanced() == "Yes") {
            // An advanced option is set with 'show advanced options' on, which is put back as it was:
            // one batch, so the value read first is the one restored whatever the change answered.
            out.statements.insert(out.statements.end(),
                                  {"declare @shown int",
                                   "select @shown = convert(int,value_in_use) from sys.configurations "
                                   "where name = 'show advanced options'",
                                   "if @shown = 0", "begin", "exec sp_configure 'show advanced options',1",
                                   "reconfigure with override ", "end", set, "reconfigure with override",
                                   "if @shown = 0", "begin", "exec sp_configure 'show advanced options',0",
                                   "reconfigure with override ", "end"});
            out.showsAdvanced = true;
            return out;
        }
        out.statements.push_back(set);
        if (r.kind == "SQL") out.statements.push_back("reconfigure with override");
    } else if (r.kind == "ORA") {
        if (!IsOracleParameterName(r.parameter)) {
            out.error = "The parameter name " + r.parameter + " cannot be used in a statement.";
        } else if (value.find_first_of(";\r\n") != std::string::npos || Trim(value) == "/") {
            out.error = "The new value must not hold \";\", \"/\" alone or a line break.";
        } else {
            // A session change would end with sqlplus: the system's, as the parameter takes it.
            out.statements = {OraAlterSystemSet(r.parameter, value, r.dynamic)};
            if (OraParameterNeedsRestart(r.dynamic))
                out.note = "The new value of " + r.parameter +
                           " is written to the server parameter file: it takes effect when the instance "
                           "next starts.";
        }
    } else if (r.kind == "REP") {
        out.statements = {"rs_configure " + QuotedStr(r.parameter) + "," + QuotedStr(value)};
    } else {
        out.error = "Changes to this server kind are not made here.";
    }
    return out;
}

std::vector<std::string> ShowAdvancedReadStatements() {
    return {"select 'shown=' + convert(varchar(12),convert(int,value_in_use)) from sys.configurations "
            "where name = 'show advanced options'"};
}

std::optional<bool> ShowAdvancedShown(const std::vector<std::string>& lines) {
    for (const std::string& line : lines) {
        const std::string t = Trim(line);
        if (t == "shown=0") return false;
        if (t == "shown=1") return true;
    }
    return std::nullopt;
}

std::vector<std::string> ShowAdvancedRestoreStatements() {
    return {"use master ", "go", "exec sp_configure 'show advanced options',0", "reconfigure with override"};
}

std::vector<std::string> ExtractScript(const std::vector<std::vector<std::string>>& rows) {
    std::vector<std::string> script;
    for (const auto& row : rows) {
        if (row.empty()) continue;
        script.push_back("sp_configure " + QuotedStr(Trim(row[0])) + "," +
                         AseConfigureValue(row.size() > 1 ? row[1] : ""));
    }
    return script;
}
