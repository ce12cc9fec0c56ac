#include "common/transfer/targettable.h"

#include <algorithm>

#include "common/transfer/rowtransfer.h"
#include "common/transfer/typemappings.h"
#include "platform/text/strings.h"

namespace {

// A delimited identifier's name, its doubled closing character read as one.
bool Delimited(const std::string& text, std::string& name) {
    if (text.size() < 2) return false;
    const char open = text.front();
    const char close = open == '[' ? ']' : open == '"' ? '"' : '\0';
    if (!close || text.back() != close) return false;
    name.clear();
    for (size_t i = 1; i + 1 < text.size(); ++i) {
        name += text[i];
        if (text[i] == close) ++i;
    }
    return true;
}

// One part as the server reads the text the runners send for it.
std::string ReadPart(const std::string& kind, int version, const std::string& part) {
    const std::string k = TransferKind(kind);
    if (k == "SYB" || k == "SQL") return UpperCase(part);
    if (part.empty()) return part;
    const std::string sent = TargetIdentifier(kind, part, version);
    std::string name;
    if (Delimited(sent, name)) return name;
    return k == "ORA" ? UpperCase(sent) : LowerCase(sent);
}

// A registered server is looked up by its name trimmed, case ignored.
std::string ServerKey(const std::string& server) { return UpperCase(Trim(server)); }

}  // namespace

TargetTableName TargetTableOf(const std::string& kind, int version, const std::string& database,
                              const std::string& owner, const std::string& table) {
    TargetTableName name;
    if (TransferKind(kind) != "ORA") name.database = ReadPart(kind, version, database);
    name.owner = ReadPart(kind, version, owner);
    name.table = ReadPart(kind, version, table);
    return name;
}

bool MayBeSameTable(const TargetTableName& a, const TargetTableName& b) {
    return a.database == b.database && a.table == b.table &&
           (a.owner.empty() || b.owner.empty() || a.owner == b.owner);
}

bool EmptiedTables::Holds(const std::string& server, const TargetTableName& table) const {
    const auto found = owners_.find({ServerKey(server), table.database, table.table});
    if (found == owners_.end()) return false;
    const std::vector<std::string>& owners = found->second;
    return table.owner.empty() || std::find(owners.begin(), owners.end(), table.owner) != owners.end() ||
           std::find(owners.begin(), owners.end(), std::string()) != owners.end();
}

void EmptiedTables::Add(const std::string& server, const TargetTableName& table) {
    std::vector<std::string>& owners = owners_[{ServerKey(server), table.database, table.table}];
    if (std::find(owners.begin(), owners.end(), table.owner) == owners.end()) owners.push_back(table.owner);
}
