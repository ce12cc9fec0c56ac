#include "common/kvo/repotables.h"

#include <map>

namespace {

const std::map<std::string, std::vector<RepositoryColumn>>& Tables() {
    static const std::map<std::string, std::vector<RepositoryColumn>> tables = {
        {"kvo_dsns",
         {{"server", 30, true},
          {"dsn", 30, true},
          {"user", 30, true},
          {"pass", 60, true},
          {"envtype", 5, false},
          {"autoconn", 1, false},
          {"confirmact", 1, false},
          {"savehist", 2, false},
          {"srvrgrp", 10, false},
          {"version", 10, false},
          {"hostip", 30, false},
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
    };
    return tables;
}

}  // namespace

const std::vector<std::string>& RepositoryTableNames() {
    static const std::vector<std::string> names = {"kvo_dsns", "qj_bnr_ora", "qj_bnr_sqlsyb"};
    return names;
}

const std::vector<RepositoryColumn>& RepositoryTableColumns(const std::string& table) {
    static const std::vector<RepositoryColumn> none;
    const auto found = Tables().find(table);
    return found == Tables().end() ? none : found->second;
}

std::vector<std::string> RepositoryTableScript(const std::string& table) {
    const std::vector<RepositoryColumn>& columns = RepositoryTableColumns(table);
    if (columns.empty()) return {};
    std::vector<std::string> lines = {"create table " + table, "("};
    for (size_t i = 0; i < columns.size(); ++i) {
        const RepositoryColumn& c = columns[i];
        lines.push_back(c.name + "\t    char(" + std::to_string(c.width) + ")\t" +
                        (c.notNull ? "not null" : "null") + (i + 1 < columns.size() ? "," : ""));
    }
    // The installer's script of qj_bnr_sqlsyb closes with a blank after the parenthesis.
    lines.push_back(table == "qj_bnr_sqlsyb" ? ") " : ")");
    return lines;
}
