#include "admin/common/adminsql.h"

#include <cstdint>
#include <cstdio>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

std::vector<std::string> SingleUserBlock(const std::string& database, bool on, int version) {
    std::vector<std::string> s = {
        "use master", "go",
        "exec sp_dboption " + QuotedStr(database) + ",'single user', " + (on ? "true" : "false"), "go"};
    const std::vector<std::string> use = UseDatabaseLines("SYB", database, version);
    s.insert(s.end(), use.begin(), use.end());
    s.insert(s.end(), {"checkpoint", "go"});
    return s;
}

std::optional<std::vector<std::string>> WrapSingleUser(const std::vector<std::string>& statements,
                                                       const std::string& database,
                                                       const std::vector<std::string>& known, int version) {
    bool listed = false;
    for (const std::string& k : known) listed = listed || k == database;
    if (!listed || database.empty()) return std::nullopt;
    std::vector<std::string> s = {"set nocount on", "go"};
    for (const std::string& l : SingleUserBlock(database, true, version)) s.push_back(l);
    s.insert(s.end(), statements.begin(), statements.end());
    for (const std::string& l : SingleUserBlock(database, false, version)) s.push_back(l);
    return s;
}

std::string WorkTableToken(const std::string& host, long long pid, const std::string& windowKey) {
    // FNV-1a: stable across runs and builds, unlike std::hash.
    std::uint32_t h = 2166136261u;
    const std::string all = host + '\n' + std::to_string(pid) + '\n' + windowKey;
    for (unsigned char c : all) h = (h ^ c) * 16777619u;
    char buf[9];
    std::snprintf(buf, sizeof buf, "%08x", h);
    return buf;
}

std::string BoxTextProblem(const std::string& boxCaption, const std::string& text) {
    if (text.find_first_of(std::string("\r\n\0", 3)) == std::string::npos) return "";
    return boxCaption + " must be one line of text";
}

std::vector<std::string> DropTempdbTableSql(const std::string& table) {
    return {"if exists(select name from tempdb..sysobjects where name = " + QuotedStr(table) + ")",
            "      drop table tempdb.." + table, "go"};
}
