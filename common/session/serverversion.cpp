#include "common/session/serverversion.h"

#include "platform/text/strings.h"

std::string ServerVersionExpression(const std::string& typeCode) {
    // The whole text: ASE's @@version is at most 255 characters (also the widest varchar before
    // ASE 12.5), SQL Server's at most 300, over several lines.
    if (typeCode == "SYB") return "convert(varchar(255),@@version)";
    if (typeCode == "SQL") return "convert(varchar(300),@@version)";
    return "";
}

std::string ServerVersionStatement(const std::string& typeCode) {
    if (typeCode == "SYB" || typeCode == "SQL")
        return "select 'version'=" + ServerVersionExpression(typeCode);
    // No closing ";": Oracle's drivers refuse it (ORA-00911).
    if (typeCode == "ORA") return "select banner from v$version";
    // Replication Server's own command: it takes no SQL, over ODBC or through isql.
    if (typeCode == "REP") return "admin version";
    return "";
}

std::optional<std::string> ParseVersionText(const std::string& serverGroup, const std::string& line) {
    std::string up = UpperCase(line);
    auto sybaseForm = [&]() -> std::optional<std::string> {
        int slash = Pos("/", up);
        if (slash == 0) return std::nullopt;
        std::string rest = up.substr(slash);
        int next = Pos("/", rest);
        return next > 0 ? rest.substr(0, next - 1) : rest;
    };
    if (serverGroup == "SYBASE" || serverGroup == "SQLSERVER") {
        if (Pos("MICROSOFT", up) > 0) {
            int p = Pos("SERVER", up);
            if (p == 0) return std::nullopt;
            return SubString(up, p + 7, 5);
        }
        return sybaseForm();
    }
    if (serverGroup == "ORACLE") {
        int p = Pos("RELEASE", up);
        if (p == 0) return std::nullopt;
        return SubString(up, p + 8, 7);
    }
    if (serverGroup == "REPSYBASE") return sybaseForm();
    return std::nullopt;
}
