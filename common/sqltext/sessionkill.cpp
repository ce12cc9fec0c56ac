#include "common/sqltext/sessionkill.h"

#include <algorithm>
#include <cctype>

#include "common/sqltext/sqltext.h"
#include "platform/text/strings.h"

namespace {

bool AseLoginTime(int version) { return version >= 150; }

// The start of a session as both the read and the check write it, so the two compare as text.
std::string StartedExpression(const std::string& kind, int version) {
    if (kind == "SQL") return "convert(varchar(23),login_time,121)";
    return AseLoginTime(version) ? "isnull(convert(varchar(30),loggedindatetime,109),'')"
                                 : "convert(varchar(12),kpid)";
}

std::string LoginExpression(const std::string& kind) {
    return kind == "SQL" ? "isnull(rtrim(loginame),'')" : "isnull(suser_name(suid),'')";
}

const char* const kHostExpression = "isnull(rtrim(hostname),'')";

}  // namespace

bool IsSessionNumber(const std::string& text) {
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::vector<std::string> KillTargetsSql(const std::string& kind, int version,
                                        const std::string& condition) {
    if (kind != "SYB" && kind != "SQL") return {};
    return {"select convert(varchar(12),spid)," + LoginExpression(kind) + "," + kHostExpression + "," +
                StartedExpression(kind, version),
            "from master..sysprocesses where " + condition, "order by spid"};
}

KillTarget KillTargetOf(const std::vector<std::string>& fields) {
    auto at = [&](size_t i) { return i < fields.size() ? Trim(fields[i]) : std::string(); };
    KillTarget t;
    t.session = at(0);
    t.login = at(1);
    t.host = at(2);
    // The start keeps its inner blanks ("Jan  1 2026"): only the client's padding goes.
    t.started = fields.size() > 3 ? TrimRight(fields[3]) : std::string();
    return t;
}

std::string KillTargetText(const std::string& kind, const KillTarget& t) {
    std::string text = kind == "ORA" ? "alter system kill session '" + t.session + "," + t.serial + "'"
                                     : "kill " + t.session;
    std::vector<std::string> who;
    if (!t.login.empty()) who.push_back("login " + t.login);
    if (!t.host.empty()) who.push_back("host " + t.host);
    if (!t.started.empty()) who.push_back("started " + t.started);
    for (size_t i = 0; i < who.size(); ++i) text += (i ? ", " : "  (") + who[i];
    return who.empty() ? text : text + ")";
}

std::vector<std::string> CheckedKillSql(const std::string& kind, int version, const KillTarget& t,
                                        KillChanged changed) {
    if (!IsSessionNumber(t.session) || (kind != "ORA" && kind != "SYB" && kind != "SQL")) return {};
    if (kind == "ORA") {
        if (!IsSessionNumber(t.serial)) return {};
        return {"alter system kill session '" + t.session + "," + t.serial + "'"};
    }
    const std::string why = "Session " + t.session + " is no longer the one confirmed: not killed";
    const std::string otherwise = changed == KillChanged::Note ? "print " + QuotedStr(why)
                                  : kind == "SQL"              ? "raiserror (" + QuotedStr(why) + ", 16, 1)"
                                                  // ASE: user messages take numbers from 17000 on.
                                                  : "raiserror 17001 " + QuotedStr(why);
    return {"if exists (select 1 from master..sysprocesses where spid = " + t.session,
            "and " + LoginExpression(kind) + " = " + SqlLiteral(kind, t.login),
            std::string("and ") + kHostExpression + " = " + SqlLiteral(kind, t.host),
            "and " + StartedExpression(kind, version) + " = " + QuotedStr(t.started) + ")",
            "  kill " + t.session,
            "else",
            "  " + otherwise};
}

std::vector<std::string> CheckedKillScript(const std::string& kind, int version,
                                           const std::vector<std::vector<std::string>>& rows,
                                           KillChanged changed, std::vector<std::string>* refused) {
    const bool oracle = kind == "ORA";
    std::vector<std::string> out;
    for (const std::vector<std::string>& row : rows) {
        KillTarget target = KillTargetOf(row);
        if (oracle) {
            target = KillTarget();
            target.session = row.empty() ? "" : Trim(row[0]);
            target.serial = row.size() > 1 ? Trim(row[1]) : "";
        }
        const std::vector<std::string> kill = row.size() >= (oracle ? 2u : 4u)
                                                  ? CheckedKillSql(kind, version, target, changed)
                                                  : std::vector<std::string>();
        if (!kill.empty() && oracle) {
            out.push_back(kill.front() + ";");
        } else if (!kill.empty()) {
            out.insert(out.end(), kill.begin(), kill.end());
            out.push_back("go");
        } else if (refused) {
            std::string text;
            for (const std::string& f : row) text += (text.empty() ? "" : " ") + f;
            refused->push_back(text);
        }
    }
    return out;
}
