// The create statement of the repository's data-source table kvo_dsns as the installer sends it to
// kvosql, for fixtures that build a repository by hand (link common_kvo). Constant data; any thread.
#pragma once

#include <string>
#include <vector>

#include "common/kvo/repotables.h"

// "create table kvo_dsns", "(", the column lines, ")": the statement without its "go".
inline std::vector<std::string> KvoDsnsCreateLines() { return RepositoryTableScript("kvo_dsns"); }

// The column lines, each as the installer writes it.
inline std::vector<std::string> KvoDsnsColumns() {
    const std::vector<std::string> lines = KvoDsnsCreateLines();
    return std::vector<std::string>(lines.begin() + 2, lines.end() - 1);
}
