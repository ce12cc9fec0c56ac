// The create statement of the repository's data-source table kvo_dsns as the installer sends it to
// kvosql, for fixtures that build a repository by hand. Constant data; any thread.
#pragma once

#include <string>
#include <vector>

// The column lines, each as the installer writes it.
inline const std::vector<std::string>& KvoDsnsColumns() {
    static const std::vector<std::string> columns = {
        "server\t    char(30)\tnot null,", "dsn\t    char(30)\tnot null,", "user\t    char(30)\tnot null,",
        "pass\t    char(60)\tnot null,",   "envtype\t    char(5)\tnull,",  "autoconn\t    char(1)\tnull,",
        "confirmact\t    char(1)\tnull,",  "savehist\t    char(2)\tnull,", "srvrgrp\t    char(10)\tnull,",
        "version\t    char(10)\tnull,",    "hostip\t    char(30)\tnull,",  "port\t    char(6)\tnull"};
    return columns;
}

// "create table kvo_dsns", "(", the column lines, ")": the statement without its "go".
inline std::vector<std::string> KvoDsnsCreateLines() {
    std::vector<std::string> lines = {"create table kvo_dsns", "("};
    lines.insert(lines.end(), KvoDsnsColumns().begin(), KvoDsnsColumns().end());
    lines.push_back(")");
    return lines;
}
