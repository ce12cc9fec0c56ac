#include "common/kvo/repotables.h"

#include <map>

#include "common/kvo/recordfile.h"
#include "platform/text/strings.h"

namespace {

constexpr RepositoryColumnType Int = RepositoryColumnType::Int;
constexpr RepositoryColumnType Date = RepositoryColumnType::Date;

const std::map<std::string, std::vector<RepositoryColumn>>& Tables() {
    static const std::map<std::string, std::vector<RepositoryColumn>> tables = {
        {"kvo_dsns",
         {{"server", 30, true},
          {"dsn", 30, true},
          {"user", 30, true},
          {"pass", 200, true},
          {"envtype", 5, false},
          {"autoconn", 1, false},
          {"confirmact", 1, false},
          {"savehist", 2, false},
          {"srvrgrp", 10, false},
          // The version as the server's banner gives it ("16.0 SP04 PL05") and a host by its whole
          // DNS name.
          {"version", 30, false},
          {"hostip", 253, false},
          {"port", 6, false}}},
        {"qj_bnr_ora",
         {{"name", 20, true},
          {"dltype", 2, true},
          {"srvrtype", 3, true},
          {"srvrname", 30, true},
          {"tabname", 30, false},
          {"cmd", 120, true},
          {"devtype", 1, true},
          {"orauser", 20, false},
          {"orapass", 20, false},
          {"suffix", 15, false},
          {"orafuser", 20, false}}},
        {"qj_bnr_sqlsyb",
         {{"name", 20, true},
          {"dltype", 2, true},
          {"srvrtype", 3, true},
          {"srvrname", 30, true},
          {"dbname", 30, false},
          {"cmd", 120, true},
          {"devtype", 1, true},
          {"onlinedb", 1, false},
          {"agu", 1, false},
          {"suffix", 15, false},
          {"cmptype", 2, false},
          {"cmplevel", 2, false}}},
        // The password of an Oracle definition, scrambled (six digits a character, 30 characters),
        // one row per definition: qj_bnr_ora's orapass is too narrow for it. No srvrtype: every
        // Oracle definition has "ORA".
        {"qj_bnr_orapw",
         {{"name", 20, true}, {"dltype", 2, true}, {"srvrname", 30, true}, {"orapass", 180, true}}},
        // The job tables: a row of the widest values still fits the 252 characters of a record.
        {"qj_hosts",
         {{"type", 10, true},
          {"name", 40, true},
          {"login", 30, false},
          // The mark and six digits a character of the scrambled password (kMaxHostPasswordLength).
          {"host_pass", 133, false},
          {"created", 20, false}}},
        {"qj_procs",
         {{"jobid", 0, true, Int},
          {"server_type", 9, false},
          {"dsn_name", 30, false},
          {"proctype", 20, false},
          {"jobname", 30, false},
          {"savehist", 1, false},
          {"status", 1, false},
          {"param1", 40, false},
          {"param2", 40, false},
          {"created", 20, false},
          {"spare", 0, false, Int},
          {"outfmt", 5, false}}},
        {"qj_schs",
         {{"jobid", 0, true, Int},
          {"poccurs", 1, false},
          {"weekdays", 13, false},
          {"sttime", 11, false},
          {"endtime", 11, false},
          {"frequency", 0, false, Int},
          {"hourmin", 11, false},
          {"ddmmyy", 10, false},
          {"spare", 0, false, Int},
          {"created", 20, false}}},
        {"qj_notis",
         {{"jobid", 0, true, Int},
          {"toemail", 45, false},
          {"emailhost", 30, false},
          {"subject", 50, false},
          {"fromemail", 45, false},
          {"whenflag", 1, false},
          {"fattempts", 0, false, Int},
          {"created", 20, false}}},
        {"qj_hists",
         {{"jobid", 0, true, Int},
          {"rundate", 10, false, Date},
          {"runstart", 20, false},
          {"runend", 20, false},
          {"runstatus", 20, false},
          {"runmessage", 150, false}}},
        {"qj_hist_details",
         {{"jobid", 0, true, Int},
          {"proctype", 20, false},
          {"rundate", 10, false, Date},
          {"runstart", 20, false},
          {"runend", 20, false},
          {"resultstr", 150, false}}},
        {"qj_hist_emails",
         {{"jobid", 0, true, Int},
          {"rundate", 10, false, Date},
          {"runstart", 20, false},
          {"toemail", 45, false},
          {"subject", 50, false},
          {"sentstatus", 20, false}}},
        {"qj_counter",
         {{"jobid", 0, true, Int},
          {"proctype", 20, false},
          {"rundate", 10, false, Date},
          {"runstart", 20, false},
          {"runend", 20, false},
          {"col1", 0, false, Int},
          {"col2", 0, false, Int},
          {"col3", 0, false, Int}}},
    };
    return tables;
}

}  // namespace

const std::vector<std::string>& RepositoryTableNames() {
    static const std::vector<std::string> names = {"kvo_dsns", "qj_bnr_ora", "qj_bnr_sqlsyb",
                                                   "qj_bnr_orapw"};
    return names;
}

const std::vector<std::string>& JobRepositoryTableNames() {
    static const std::vector<std::string> names = {"qj_hosts",       "qj_procs",  "qj_schs",
                                                   "qj_notis",       "qj_hists",  "qj_hist_details",
                                                   "qj_hist_emails", "qj_counter"};
    return names;
}

const std::vector<RepositoryColumn>& RepositoryTableColumns(const std::string& table) {
    static const std::vector<RepositoryColumn> none;
    const auto found = Tables().find(table);
    return found == Tables().end() ? none : found->second;
}

size_t StoredRowLength(const std::string& table, const std::vector<std::string>& values) {
    const std::vector<RepositoryColumn>& columns = RepositoryTableColumns(table);
    // A table id has four digits (1000 on).
    size_t length = 4;
    for (size_t i = 0; i < values.size(); ++i) {
        const bool number = i < columns.size() && columns[i].type == RepositoryColumnType::Int;
        // A char value goes between double quotes, which keep its blanks.
        length += 1 + (number ? Trim(values[i]).size() : values[i].size() + 2);
    }
    return length;
}

size_t StoredRowRoom() { return static_cast<size_t>(kvo::MaxCheckedText); }

const std::vector<WidenedColumn>& WidenedColumns() {
    // The host password was 40 wide while it was kept in clear; its scrambled form takes 133. A data
    // source's password took 60 while it could hold ten characters; its byte form takes 200. A data
    // source's version took 10, which a patched ASE 16's "16.0 SP04 PL05" exceeds, and its host 30,
    // short of many a DNS name.
    static const std::vector<WidenedColumn> columns = {
        {"qj_hosts", "host_pass"}, {"kvo_dsns", "pass"}, {"kvo_dsns", "version"}, {"kvo_dsns", "hostip"}};
    return columns;
}

std::vector<std::string> RepositoryTableScript(const std::string& table) {
    const std::vector<RepositoryColumn>& columns = RepositoryTableColumns(table);
    if (columns.empty()) return {};
    std::vector<std::string> lines = {"create table " + table, "("};
    for (size_t i = 0; i < columns.size(); ++i) {
        const RepositoryColumn& c = columns[i];
        const std::string type =
            c.type == RepositoryColumnType::Int ? "int" : "char(" + std::to_string(c.width) + ")";
        lines.push_back(c.name + "\t    " + type + "\t" + (c.notNull ? "not null" : "null") +
                        (i + 1 < columns.size() ? "," : ""));
    }
    // The installer's script of qj_bnr_sqlsyb closes with a blank after the parenthesis.
    lines.push_back(table == "qj_bnr_sqlsyb" ? ") " : ")");
    return lines;
}
