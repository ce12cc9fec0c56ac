#include "admin/ase/aselogins.h"

#include <cctype>

#include "admin/ase/asenames.h"
#include "admin/common/adminsql.h"
#include "common/sqltext/sqltext.h"
#include "platform/registry/registry.h"
#include "platform/text/strings.h"

namespace {

// A box text with a line break would split the statement list: it stops the action first.
std::string LineProblem(const AseLoginBoxes& b) {
    const std::pair<const char*, const std::string*> boxes[] = {{"Login", &b.login},
                                                                {"Password", &b.password},
                                                                {"Default DB", &b.defaultDb},
                                                                {"Full Name", &b.fullName},
                                                                {"Password expire Interval", &b.pwdExpire},
                                                                {"Min passwd length", &b.minPwdLen},
                                                                {"Max failed logins", &b.maxFailedLogins},
                                                                {"New Password", &b.newPassword}};
    for (auto [caption, text] : boxes) {
        const std::string p = BoxTextProblem(caption, *text);
        if (!p.empty()) return p;
    }
    return "";
}

// The three password settings, in the order of the statements: shown text, option name, the box's
// caption and the largest value the server takes (days, characters, logins; none is negative).
struct Setting {
    const std::string* shown;
    const char* addParam;
    const char* option;
    const char* caption;
    long long most;
};

std::vector<Setting> Settings(const AseLoginBoxes& b) {
    return {{&b.pwdExpire, ",@passwdexp=", "passwd expiration", "Password expire Interval", 32767},
            {&b.maxFailedLogins, ",@maxfailedlogins=", "max failed_logins", "Max failed logins", 32767},
            {&b.minPwdLen, ",@minpwdlen=", "min passwd length", "Min passwd length", 30}};
}

// Every number the statement will carry must be whole and in range: the problem stops the action.
std::string NumberProblem(const AseLoginBoxes& b) {
    for (const Setting& s : Settings(b)) {
        if (s.shown->empty()) continue;
        std::string problem;
        if (!NumberInRange(s.caption, *s.shown, 0, s.most, problem)) return problem;
    }
    return "";
}

std::string Login(const AseLoginBoxes& b) { return AseNameArg(Trim(b.login)); }

AdminAction Single(const std::string& statement, const std::string& caption) {
    AdminAction a;
    a.statements = {statement};
    a.caption = caption;
    return a;
}

}  // namespace

std::string ReplicateTemporaryPassword() {
    Registry registry(RootKey::LocalMachine);
    std::string value;
    if (registry.OpenKey("SOFTWARE\\Velmora2.0", false))
        value = registry.ReadString("ReplicateLoginPassword");
    return value.empty() ? "Kwelpond7" : value;
}

std::vector<std::string> AseLoginDetailsSql(const std::string& login) {
    // isql shows a NULL as the text "NULL": a login without a full name reads as none.
    return {"select dbname,password,isnull(fullname,'') from master..syslogins",
            "where name =  " + QuotedStr(login)};
}

std::vector<std::string> AseLoginDetailsFields(const std::string& line) {
    std::string rest = TrimRight(line);
    if (!rest.empty() && rest.front() == '^') rest.erase(0, 1);
    if (!rest.empty() && rest.back() == '^') rest.pop_back();
    std::vector<std::string> f;
    for (int i = 0; i < 2; ++i) {
        const size_t at = rest.find('^');
        f.push_back(TrimRight(rest.substr(0, at)));
        rest = at == std::string::npos ? std::string() : rest.substr(at + 1);
    }
    f.push_back(TrimRight(rest));
    return f;
}

std::vector<std::string> AseLoginLockedSql(const std::string& login) {
    return {"select " + WholeNameSql("SYB", "name") +
                " from master..syslogins where name = " + QuotedStr(login),
            "and status &2 = 2"};
}

std::vector<std::string> AseLoginExpiredSql(const std::string& login) {
    return {"select " + WholeNameSql("SYB", "name") +
                " from master..syslogins where name = " + QuotedStr(login),
            "and status &4 = 4"};
}

std::vector<std::string> AseLoginFailedCountSql(const std::string& login) {
    return {"select logincount from master..syslogins where name = " + QuotedStr(login)};
}

std::vector<std::string> AsePasswordAttributeClassSql() {
    return {"select distinct class", "from sysattributes", "where object_type='PS'"};
}

std::vector<std::string> AseLoginPasswordAttributesSql(long long attributeClass, const std::string& login) {
    return {"select attribute,int_value", "from sysattributes",
            "where class = " + std::to_string(attributeClass) + " and object_cinfo='login'",
            "and object = suser_id(" + QuotedStr(login) + ") order by 1"};
}

std::vector<std::string> AseServerPasswordSettingSql(int which) {
    static const char* const names[] = {"systemwide password expiration", "minimum password length",
                                        "maximum failed logins"};
    return {"select value", "from master..sysconfigures",
            std::string("where name = '") + names[which < 0 || which > 2 ? 0 : which] + "'"};
}

std::vector<std::string> AseLoginRolesSql(const std::string& login) {
    return {"select s.name ", "from master..sysloginroles l, master..syssrvroles s",
            "where l.srid = s.srid ", "and l.suid = suser_id(" + QuotedStr(login) + ")"};
}

bool IsStoredPasswordHash(const std::string& text) {
    if (text.size() < 3 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) return false;
    for (size_t i = 2; i < text.size(); ++i)
        if (!std::isxdigit(static_cast<unsigned char>(text[i]))) return false;
    return true;
}

std::string AseAddLoginStatement(const AseLoginBoxes& b, const std::string& password) {
    std::string s = "exec sp_addlogin " + Login(b) + ",@passwd=" + QuotedStr(password) +
                    ",@defdb=" + QuotedStr(Trim(b.defaultDb));
    if (!b.fullName.empty()) s += ",@fullname=" + QuotedStr(Trim(b.fullName));
    for (const Setting& setting : Settings(b))
        if (!setting.shown->empty()) s += setting.addParam + Trim(*setting.shown);
    return s;
}

AdminAction AseLoginAdd(const AseLoginBoxes& b) {
    if (b.login.empty()) return AdminAction::Stop("No Login Name");
    if (b.password.empty()) return AdminAction::Stop("No Password Name");
    if (b.defaultDb.empty()) return AdminAction::Stop("No Default database Name");
    for (const std::string& p : {LineProblem(b), NumberProblem(b)})
        if (!p.empty()) return AdminAction::Stop(p);
    // Blanks are part of a password: it goes as typed.
    return Single(AseAddLoginStatement(b, b.password), "Login Add...");
}

AdminAction AseLoginModify(const AseLoginBoxes& b, const std::vector<std::string>& loaded, int version) {
    if (b.login.empty()) return AdminAction::Stop("No Login Name");
    for (const std::string& p : {LineProblem(b), NumberProblem(b)})
        if (!p.empty()) return AdminAction::Stop(p);
    auto old = [&loaded](size_t i) { return i < loaded.size() ? loaded[i] : std::string(); };
    AdminAction a;
    // Named even when nothing changed, so the window can say that nothing was sent.
    a.caption = "Login Modify...";
    const std::string head = "exec sp_modifylogin " + Login(b) + ",";
    auto change = [&](const std::string& line) {
        a.statements.push_back(head);
        a.statements.push_back(line);
    };
    // A cleared box takes the form the server accepts: the default database goes back to master, a
    // full name becomes blank, and a password setting of the login's own is removed so the
    // server-wide one applies again. The manual documents "-1" with "all overrides" only, which
    // clears the setting of every login; from 15.7 "alter login ... drop" removes one login's own.
    if (b.defaultDb != old(0))
        change("defdb ," + AseNameArg(b.defaultDb.empty() ? std::string("master") : Trim(b.defaultDb)));
    if (b.fullName != old(1)) change("fullname ," + QuotedStr(Trim(b.fullName)));
    // In the order of the loaded values; the option's name for sp_modifylogin, the attribute's for
    // alter login.
    struct ModifyOption {
        const std::string* shown;
        const char *option, *attribute;
    } const settings[] = {{&b.pwdExpire, "passwd expiration", "password expiration"},
                          {&b.minPwdLen, "min passwd length", "min password length"},
                          {&b.maxFailedLogins, "max failed_logins", "max failed attempts"}};
    for (size_t i = 0; i < 3; ++i) {
        const ModifyOption& s = settings[i];
        if (*s.shown == old(2 + i)) continue;
        if (s.shown->empty() && version >= 157) {
            a.statements.push_back("alter login " + QuoteIdentifier("SYB", Trim(b.login), version) +
                                   " drop " + s.attribute);
            continue;
        }
        change(std::string("'") + s.option + "'," +
               QuotedStr(s.shown->empty() ? std::string("-1") : *s.shown));
    }
    return a;
}

AdminAction AseLoginDrop(const AseLoginBoxes& b) {
    if (b.login.empty()) return AdminAction::Stop("No Login Name");
    if (const std::string p = LineProblem(b); !p.empty()) return AdminAction::Stop(p);
    return Single("exec sp_droplogin " + Login(b), "Login Drop...");
}

AdminAction AseLoginChangePass(const AseLoginBoxes& b) {
    if (b.login.empty()) return AdminAction::Stop("No Login Name");
    if (b.password.empty()) return AdminAction::Stop("No Old Password ");
    if (b.newPassword.empty()) return AdminAction::Stop("No New Password ");
    if (const std::string p = LineProblem(b); !p.empty()) return AdminAction::Stop(p);
    // Both passwords as literals: bare, any password that is no identifier breaks the call.
    return Single(
        "exec sp_password " + QuotedStr(b.password) + "," + QuotedStr(b.newPassword) + "," + Login(b),
        "Password Chnage...");
}

AdminAction AseLoginLock(const AseLoginBoxes& b, bool lock) {
    if (const std::string p = LineProblem(b); !p.empty()) return AdminAction::Stop(p);
    return Single("exec sp_locklogin " + Login(b) + (lock ? ",'lock'" : ",'unlock'"),
                  lock ? "Account Lock..." : "Account UnLock...");
}

std::string AseLoginReplicateProblem(const AseLoginBoxes& b) {
    const std::string p = LineProblem(b);
    return p.empty() ? NumberProblem(b) : p;
}

std::vector<std::string> AseAllowUpdatesCheckSql() {
    return {"select 'Run_Value'=isnull(convert(char(30),c.value2),'0')",
            "from master..sysconfigures b, master..syscurconfigs c ", "where b.config = c.config  ",
            "and b.name like 'allow updates%' "};
}

std::vector<std::string> AseLoginExistsSql(const std::string& login) {
    return {"select " + WholeNameSql("SYB", "name") +
            " from master..syslogins where name = " + QuotedStr(login)};
}

AseLoginReplicateScript AseLoginReplicate(const AseLoginBoxes& b, const std::string& temporaryPassword,
                                          const std::string& passwordHash, bool switchUpdates,
                                          bool existsOnTarget, const AseLoginState& state) {
    AseLoginReplicateScript s;
    if (switchUpdates) s.statements = {"exec sp_configure 'allow updates',1", "go"};
    if (!existsOnTarget) {
        s.statements.push_back(AseAddLoginStatement(b, temporaryPassword));
        s.statements.push_back("go");
    }
    // The login the add statement made: a padded box would otherwise update no row and leave the
    // temporary password in place.
    std::vector<std::string>& write = existsOnTarget ? s.statements : s.followUps;
    const std::string login = Trim(b.login);
    write.push_back("update master..syslogins");
    write.push_back("set password = strtobin(" + QuotedStr(passwordHash) + ")");
    // The copy's account is the source's: an expired password stays expired (status bit 4, which no
    // procedure sets), a locked login is locked before anyone can use its password there.
    if (state.expired) write.push_back(",status = status | 4");
    write.push_back("where name = " + QuotedStr(login));
    write.push_back("go");
    if (state.locked) {
        write.push_back("exec sp_locklogin " + AseNameArg(login) + ",'lock'");
        write.push_back("go");
    }
    if (switchUpdates) write.push_back("exec sp_configure 'allow updates',0");
    return s;
}

std::vector<std::string> AseAllowUpdatesResetSql() { return {"exec sp_configure 'allow updates',0"}; }

std::vector<std::string> AseLoginHoldsOtherPasswordSql(const std::string& login,
                                                       const std::string& passwordHash) {
    return {"select " + WholeNameSql("SYB", "name") +
                " from master..syslogins where name = " + QuotedStr(login),
            "and (password is null or password <> strtobin(" + QuotedStr(passwordHash) + "))"};
}

std::vector<std::string> AseLockLoginSql(const std::string& login) {
    return {"exec sp_locklogin " + AseNameArg(login) + ",'lock'"};
}

std::vector<std::string> AseLoginRoleScript(const std::vector<RoleChange>& changes,
                                            const std::string& login) {
    std::vector<std::string> out;
    const std::string name = Trim(login);
    for (const RoleChange& c : changes) {
        const char* verb = c.grant ? "'grant'," : "'revoke',";
        out.push_back("exec sp_role " + std::string(verb) + QuotedStr(c.role) + "," + QuotedStr(name));
        out.push_back("go");
        out.push_back("exec sp_modifylogin " + AseNameArg(name) +
                      (c.grant ? ",'add default role'," : ",'drop default role',") + AseNameArg(c.role));
        out.push_back("go");
    }
    return out;
}
