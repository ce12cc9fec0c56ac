#include "common/session/servernames.h"

#include "common/session/clientfiles.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"

namespace {

void AddOnce(StringList& list, const std::string& name) {
    if (list.IndexOf(name) < 0) list.Add(name);
}

std::vector<std::string> FileLines(const std::string& path) {
    std::vector<std::string> lines;
    if (!path.empty() && FileExists(path)) ReadTextLines(path, lines);
    return lines;
}

// The SQL Server client keys do not exist on this system unless someone wrote them; a missing key
// lists nothing and is not created.
Status AddValueNames(const std::string& key, const std::string& errorCode, StringList& list, bool replace) {
    Registry registry(RootKey::LocalMachine);
    if (!registry.OpenKey(key, false)) return Status::Ok();
    std::vector<std::string> names;
    Status status = registry.GetValueNames(names);
    if (!status) return Status::Error("Unable to read registry, " + errorCode + ": " + status.message());
    if (replace) {
        list.Clear();
        for (const std::string& name : names) list.Add(name);
        return Status::Ok();
    }
    for (const std::string& name : names) {
        if (UpperCase(name) != "DSQUERY") AddOnce(list, name);
    }
    return Status::Ok();
}

}  // namespace

void AddSqlIniNames(const std::vector<std::string>& lines, StringList& list) {
    for (const std::string& line : lines) {
        if (line.empty() || line[0] != '[') continue;
        std::string up = UpperCase(line);
        if (Pos("_MS", up) > 0 || Pos("_BS", up) > 0 || Pos("_XP", up) > 0) continue;
        std::string name = line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string();
        if (!Trim(name).empty()) AddOnce(list, name);
    }
}

void AddTnsNames(const std::vector<std::string>& lines, StringList& list) {
    for (const std::string& name : EditorEntryNames(ClientFileKind::TnsNames, lines)) AddOnce(list, name);
}

Status ListServerNames(const std::string& serverGroup, StringList& list,
                       const std::vector<std::string>& clientLocations, ServerListRules rules) {
    list.Clear();
    auto location = [&](size_t i) {
        return i < clientLocations.size() ? clientLocations[i] : std::string();
    };
    if (rules == ServerListRules::Installer) {
        if (serverGroup == "SYBASE") {
            for (const std::string& line : FileLines(location(0))) {
                if (line.empty() || line[0] != '[') continue;
                const std::string up = UpperCase(line);
                if (Pos("_MS", up) > 0 || Pos("_BS", up) > 0 || Pos("_XP", up) > 0) continue;
                AddOnce(list, line.size() >= 2 ? line.substr(1, line.size() - 2) : std::string());
            }
        } else if (serverGroup == "ORACLE") {
            AddTnsNames(TnsNamesLines(location(2)), list);
        } else if (serverGroup == "SQLSERVER") {
            if (!AddValueNames("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\TDS", "Error2", list, true))
                return Status::Error("error reading registry...");
        }
        return Status::Ok();
    }
    if (serverGroup == "SYBASE" || serverGroup == "REPSYBASE") {
        AddSqlIniNames(FileLines(location(0)), list);
    } else if (serverGroup == "ORACLE") {
        AddTnsNames(TnsNamesLines(location(2)), list);
    } else if (serverGroup == "SQLSERVER") {
        Status status =
            AddValueNames("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\TDS", "Error2", list, true);
        if (!status) return status;
        Registry registry(RootKey::LocalMachine);
        if (registry.OpenKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\MSSQLSERVER", false)) {
            std::string domain = registry.ReadString("DefaultDomain");
            if (!Trim(domain).empty()) AddOnce(list, domain);
        }
        status =
            AddValueNames("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\CONNECTTO", "Error3", list, false);
        if (!status) return status;
        status = AddValueNames("SOFTWARE\\MICROSOFT\\Microsoft SQL SERVER\\instance names\\sql", "Error4",
                               list, false);
        if (!status) return status;
    }
    return Status::Ok();
}
