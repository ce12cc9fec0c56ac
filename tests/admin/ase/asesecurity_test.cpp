// The Login, Alias, Group, User and permission tabs' statements as exact text: what each action
// sends or why it stops, the login replicate's script, the role script, and names and passwords
// that need quoting.
#include <gtest/gtest.h>

#include "admin/ase/aselogins.h"
#include "admin/ase/asepermissions.h"
#include "admin/ase/asestatements.h"
#include "admin/ase/aseusers.h"
#include "tests/support/passwordtable.h"
#include "tests/support/servernames.h"

namespace {

using Lines = std::vector<std::string>;

// An empty stop means the action goes ahead. Rows that expect a stop leave the statements empty,
// so the comparison also proves that a stopped action sends nothing.
struct Expect {
    std::string stop;
    Lines statements;
    std::string caption;
};

// The caption is compared just when no stop is expected, so the empty captions in the stop rows
// are fillers and prove nothing. The label is the row's position in its table, counted from 0, and
// shifts when a row is inserted above.
void Check(const AdminAction& a, const Expect& e, const std::string& label) {
    EXPECT_EQ(a.stop, e.stop) << label;
    EXPECT_EQ(a.statements, e.statements) << label;
    if (e.stop.empty()) {
        EXPECT_EQ(a.caption, e.caption) << label;
    }
}

// The arguments are plain strings matched by position: two swapped ones still compile and simply
// fill the wrong box. The new password has no argument here; a test that changes a password sets
// that field on the result.
AseLoginBoxes Boxes(std::string login, std::string password, std::string db, std::string full = "",
                    std::string exp = "", std::string minLen = "", std::string maxFailed = "") {
    AseLoginBoxes b;
    b.login = std::move(login);
    b.password = std::move(password);
    b.defaultDb = std::move(db);
    b.fullName = std::move(full);
    b.pwdExpire = std::move(exp);
    b.minPwdLen = std::move(minLen);
    b.maxFailedLogins = std::move(maxFailed);
    return b;
}

// The optional boxes add a parameter when filled and nothing when empty. The statement's order is
// not the order of the boxes: minimum length "8" and maximum failed logins "5" come out as
// @maxfailedlogins=5,@minpwdlen=8.
TEST(AseLogin, Add) {
    struct Case {
        AseLoginBoxes boxes;
        Expect want;
    };
    // The login name goes bare when it is an identifier and becomes a literal otherwise: joe stays
    // joe, 2fast starts with a digit and becomes '2fast'. Password, database and full name are
    // literals in all these rows, while the numbers go in without quotes, which is why they must
    // convert first.
    const std::vector<Case> cases = {
        {Boxes("joe", "secret1", "pubs2"),
         {"", {"exec sp_addlogin joe,@passwd='secret1',@defdb='pubs2'"}, "Login Add..."}},
        // Every override, in the statement's order; Add trims the numbers.
        {Boxes(" joe ", "secret1", "pubs2", "Joe Bloggs", " 30 ", "8", "5"),
         {"",
          {"exec sp_addlogin joe,@passwd='secret1',@defdb='pubs2',@fullname='Joe Bloggs',@passwdexp=30,"
           "@maxfailedlogins=5,@minpwdlen=8"},
          "Login Add..."}},
        {Boxes("", "x", "pubs2"), {"No Login Name", {}, ""}},
        {Boxes("joe", "", "pubs2"), {"No Password Name", {}, ""}},
        {Boxes("joe", "x", ""), {"No Default database Name", {}, ""}},
        // A number that is none stops the action with the conversion text.
        {Boxes("joe", "x", "pubs2", "", "30d"), {"'30d' is not a valid integer value", {}, ""}},
        {Boxes("joe", "x", "pubs2", "", "", "", "five"), {"'five' is not a valid integer value", {}, ""}},
        // Quoting: a quote in the password and in the name, a name that is no identifier.
        {Boxes("o'neil", "it's", "pubs2", "O'Neil"),
         {"",
          {"exec sp_addlogin 'o''neil',@passwd='it''s',@defdb='pubs2',@fullname='O''Neil'"},
          "Login Add..."}},
        {Boxes("2fast", "pw", "my db"),
         {"", {"exec sp_addlogin '2fast',@passwd='pw',@defdb='my db'"}, "Login Add..."}},
        {Boxes("joe", "a\nb", "pubs2"), {"Password must be one line of text", {}, ""}},
        // Blanks around a password are part of it.
        {Boxes("joe", "  pass word  ", "pubs2"),
         {"", {"exec sp_addlogin joe,@passwd='  pass word  ',@defdb='pubs2'"}, "Login Add..."}},
        // Settings out of the server's range stop the action, naming the box.
        {Boxes("joe", "x", "pubs2", "", "-1"),
         {"Password expire Interval must be from 0 to 32767", {}, ""}},
        {Boxes("joe", "x", "pubs2", "", "", "31"), {"Min passwd length must be from 0 to 30", {}, ""}},
        {Boxes("joe", "x", "pubs2", "", "", "", "-5"),
         {"Max failed logins must be from 0 to 32767", {}, ""}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
        Check(AseLoginAdd(cases[i].boxes), cases[i].want, std::to_string(i));
}

// A box is compared with the value loaded at the same place, and a difference adds two lines: the
// start of the sp_modifylogin call, which ends in a comma, and then the setting with its value.
// The two lines make one call, so nothing may come between them.
TEST(AseLogin, ModifySendsEachChangedValue) {
    // The places matter: default database, full name, password expiration, minimum length, maximum
    // failed logins. That is the order of the boxes after login and password, and also the order
    // in which the changes are sent.
    const Lines loaded = {"pubs2", "Joe Bloggs", "30", "6", "5"};
    struct Case {
        AseLoginBoxes boxes;
        Lines loaded;
        Lines want;
    };
    // In the cleared-boxes row all five values differ, so ten lines are expected. There " 7"
    // replaces the loaded "6" and goes out as ' 7', blank included, whereas Add would trim it. In
    // the last row the loaded list has one entry: the empty boxes match the missing values, and
    // just the 9 is sent.
    const std::vector<Case> cases = {
        {Boxes("joe", "", "pubs2", "Joe Bloggs", "30", "6", "5"), loaded, {}},
        {Boxes("joe", "", "master", "Joe Bloggs", "30", "6", "5"),
         loaded,
         {"exec sp_modifylogin joe,", "defdb ,master"}},
        // Cleared boxes send forms the server takes: master, a blank full name, and before 15.7 -1
        // for the login's own setting alone (never "all overrides"); Modify keeps the value as shown.
        {Boxes("joe", "", "", "", "", " 7", ""),
         loaded,
         {"exec sp_modifylogin joe,", "defdb ,master", "exec sp_modifylogin joe,", "fullname ,''",
          "exec sp_modifylogin joe,", "'passwd expiration','-1'", "exec sp_modifylogin joe,",
          "'min passwd length',' 7'", "exec sp_modifylogin joe,", "'max failed_logins','-1'"}},
        // A full name with a blank becomes a literal.
        {Boxes("joe", "", "pubs2", "Joseph Bloggs", "30", "6", "5"),
         loaded,
         {"exec sp_modifylogin joe,", "fullname ,'Joseph Bloggs'"}},
        // Loaded values missing after an interrupted load read as empty: every filled box is sent.
        {Boxes("joe", "", "pubs2", "", "", "", "9"),
         {"pubs2"},
         {"exec sp_modifylogin joe,", "'max failed_logins','9'"}},
    };
    for (size_t i = 0; i < cases.size(); ++i) {
        // No version is passed, so the default applies; the '-1' lines in the table show that it
        // is handled as a server before 15.7.
        const AdminAction a = AseLoginModify(cases[i].boxes, cases[i].loaded);
        EXPECT_EQ(a.statements, cases[i].want) << i;
        EXPECT_EQ(a.caption, "Login Modify...") << i;
    }
    // From 15.7 a cleared setting is dropped from the login alone with alter login; "-1" is
    // documented only with "all overrides".
    EXPECT_EQ(
        AseLoginModify(Boxes("joe", "", "pubs2", "Joe Bloggs", "", "6", ""), loaded, 157).statements,
        (Lines{"alter login joe drop password expiration", "alter login joe drop max failed attempts"}));
    // Versions are whole numbers, 157 for 15.7 and 160 for 16.0. The expiration 30 and the maximum
    // 5 equal the loaded values, so the cleared minimum length is the single change.
    EXPECT_EQ(
        AseLoginModify(Boxes("joe", "", "pubs2", "Joe Bloggs", "30", "", "5"), loaded, 160).statements,
        (Lines{"alter login joe drop min password length"}));
    // The newer form is for cleared boxes. A setting that gets a new value still goes through
    // sp_modifylogin at 15.7, here 8 in place of the loaded 6.
    EXPECT_EQ(
        AseLoginModify(Boxes("joe", "", "pubs2", "Joe Bloggs", "30", "8", "5"), loaded, 157).statements,
        (Lines{"exec sp_modifylogin joe,", "'min passwd length','8'"}));
    // Modify refuses a number that does not convert with the same text as Add, even though the
    // value would be sent as a quoted string.
    EXPECT_EQ(AseLoginModify(Boxes("joe", "", "pubs2", "", "x"), loaded).stop,
              "'x' is not a valid integer value");
    EXPECT_EQ(AseLoginModify(Boxes("", "", "pubs2"), loaded).stop, "No Login Name");
}

// These four actions share one table because they differ in what they demand: drop needs a login,
// change password needs both passwords, and lock takes the boxes as they are.
TEST(AseLogin, DropChangePassLock) {
    // The ordinary password box serves as the old password here, and the new one has a field of
    // its own. The database is filled as well but turns up in none of the expected statements.
    AseLoginBoxes b = Boxes("joe", "old'pw", "pubs2");
    b.newPassword = "new pw";
    AseLoginBoxes padded = Boxes("joe", " old pw ", "pubs2");
    padded.newPassword = "  new pw  ";
    // sp_password takes the old password, then the new one, then the login. With both passwords
    // empty the old one is reported, so it is checked first. The padded row keeps the blanks,
    // since trimming them would send a different password. The messages are compared whole,
    // including the blank at the end of two of them.
    const std::vector<std::pair<AdminAction, Expect>> cases = {
        {AseLoginDrop(b), {"", {"exec sp_droplogin joe"}, "Login Drop..."}},
        {AseLoginDrop(Boxes("", "", "")), {"No Login Name", {}, ""}},
        // Both passwords are literals.
        {AseLoginChangePass(b), {"", {"exec sp_password 'old''pw','new pw',joe"}, "Password Chnage..."}},
        {AseLoginChangePass(padded),
         {"", {"exec sp_password ' old pw ','  new pw  ',joe"}, "Password Chnage..."}},
        {AseLoginChangePass(Boxes("joe", "", "")), {"No Old Password ", {}, ""}},
        {AseLoginChangePass(Boxes("joe", "x", "")), {"No New Password ", {}, ""}},
        {AseLoginLock(b, true), {"", {"exec sp_locklogin joe,'lock'"}, "Account Lock..."}},
        {AseLoginLock(b, false), {"", {"exec sp_locklogin joe,'unlock'"}, "Account UnLock..."}},
        // Lock checks no box.
        {AseLoginLock(Boxes("", "", ""), true), {"", {"exec sp_locklogin '','lock'"}, "Account Lock..."}},
    };
    for (size_t i = 0; i < cases.size(); ++i) Check(cases[i].first, cases[i].second, std::to_string(i));
}

// Add, change password and the replicate's temporary password: every password hidden whole in what
// the confirmation and the logs show, the settings after it readable.
TEST(AseLogin, EveryPasswordIsMaskedWholeInEveryForm) {
    // Joins the lines with a break between them and none at the end, so {"a", "b"} becomes "a" and
    // "b" on two lines of one text. Masking is then tried on the whole script and not on separate
    // lines.
    const auto text = [](const Lines& lines) {
        std::string out;
        for (const std::string& l : lines) out += (out.empty() ? "" : "\n") + l;
        return out;
    };
    // The helper gets a function that builds the text for a given password, so the statement under
    // test comes from the real action. The full name, 90 and 6 are filled in so that settings
    // follow the password in the statement.
    ExpectEveryPasswordMaskedWhole("add", [&](const std::string& pw) {
        return text(AseLoginAdd(Boxes("joe", pw, "pubs2", "Joe Bloggs", "90", "6")).statements);
    });
    // The same text is used as old and new password, so the statement holds it in two literals
    // next to each other, and masking just the first would leave the second in view.
    ExpectEveryPasswordMaskedWhole("change password", [&](const std::string& pw) {
        AseLoginBoxes b = Boxes("joe", pw, "pubs2");
        b.newPassword = pw;
        return text(AseLoginChangePass(b).statements);
    });
    // The temporary password is an argument of its own here, and the password box stays empty.
    // Both halves of the script are joined, so a password that turned up in the follow-ups would
    // be noticed too.
    ExpectEveryPasswordMaskedWhole("replicate", [&](const std::string& pw) {
        const AseLoginReplicateScript r =
            AseLoginReplicate(Boxes("joe", "", "pubs2", "", "30"), pw, "0xABCD01", true);
        return text(r.statements) + "\n" + text(r.followUps);
    });
}

// The replicate works in two halves. The statements create the login with a temporary password,
// and the follow-ups then overwrite what the server stored with the hash of the source login. The
// second half depends on the first, because its update finds the login by name.
TEST(AseLogin, ReplicateScriptWithAndWithoutTheOptionSwitch) {
    // The password box holds a text that must not appear in the script: the new login gets the
    // temporary password passed as the second argument.
    const AseLoginBoxes b = Boxes("joe", "ignored", "pubs2", "", "30");
    const AseLoginReplicateScript on = AseLoginReplicate(b, "Kwelpond7", "0xABCD01", true);
    // Writing to master..syslogins needs 'allow updates', so the option is switched on in a batch
    // of its own before anything else.
    EXPECT_EQ(on.statements,
              (Lines{"exec sp_configure 'allow updates',1", "go",
                     "exec sp_addlogin joe,@passwd='Kwelpond7',@defdb='pubs2',@passwdexp=30", "go"}));
    // The option is switched off as the last step, after the update has run in its own batch.
    // Putting it earlier would make the server refuse the update.
    EXPECT_EQ(on.followUps, (Lines{"update master..syslogins", "set password = strtobin('0xABCD01')",
                                   "where name = 'joe'", "go", "exec sp_configure 'allow updates',0"}));
    // Without the switch both sp_configure lines are gone and the rest is unchanged. The
    // follow-ups then end with "go", while the form above ends with the sp_configure line itself.
    const AseLoginReplicateScript off = AseLoginReplicate(b, "Kwelpond7", "0xABCD01", false);
    EXPECT_EQ(off.statements,
              (Lines{"exec sp_addlogin joe,@passwd='Kwelpond7',@defdb='pubs2',@passwdexp=30", "go"}));
    EXPECT_EQ(off.followUps, (Lines{"update master..syslogins", "set password = strtobin('0xABCD01')",
                                    "where name = 'joe'", "go"}));
    // A padded box: the update names the login the add statement made.
    EXPECT_EQ(AseLoginReplicate(Boxes(" joe ", "", "pubs2"), "t", "0x01", false).followUps.at(2),
              "where name = 'joe'");
    // A locked source login is locked on the target before its password can be used there; an
    // expired password stays expired. An unlocked one is never unlocked where the target locked it.
    const struct {
        // The first flag stands for a locked login and the second for an expired password. {true,
        // false} adds the sp_locklogin batch, {false, true} adds the line that sets status bit 4,
        // and {true, true} adds both.
        AseLoginState state;
        // True when the target already has the login. Then no sp_addlogin is expected, and the
        // update, with the option switch in front of it, moves from the follow-ups into the
        // statements.
        bool existed;
        // The lines that write the hash and the state, whichever half of the script they are in.
        // The lock comes after the update in a batch of its own, and before the option is switched
        // off.
        Lines write;
    } states[] = {
        {{true, false},
         false,
         {"update master..syslogins", "set password = strtobin('0xABCD01')", "where name = 'joe'", "go",
          "exec sp_locklogin joe,'lock'", "go", "exec sp_configure 'allow updates',0"}},
        {{false, true},
         false,
         {"update master..syslogins", "set password = strtobin('0xABCD01')", ",status = status | 4",
          "where name = 'joe'", "go", "exec sp_configure 'allow updates',0"}},
        {{true, true},
         true,
         {"exec sp_configure 'allow updates',1", "go", "update master..syslogins",
          "set password = strtobin('0xABCD01')", ",status = status | 4", "where name = 'joe'", "go",
          "exec sp_locklogin joe,'lock'", "go", "exec sp_configure 'allow updates',0"}},
    };
    for (const auto& c : states) {
        const AseLoginReplicateScript r =
            AseLoginReplicate(b, "Kwelpond7", "0xABCD01", true, c.existed, c.state);
        // Just the half that holds the update is compared: the follow-ups for a login that was
        // added, the statements for one that existed.
        EXPECT_EQ(c.existed ? r.statements : r.followUps, c.write);
    }
}

// The replicate places the hash inside the literal of strtobin('...'), so a value has to be 0x or
// 0X followed by at least one hexadecimal digit and nothing else.
TEST(AseLogin, StoredPasswordHash) {
    for (const char* good : {"0x01", "0xABCDef0123", "0X9f"})
        EXPECT_TRUE(IsStoredPasswordHash(good)) << good;
    // The prefix alone, a missing prefix, a leading blank and the word NULL all fail. In
    // "0x12')--" the quote would end the literal early and turn the remainder into SQL.
    for (const char* bad : {"", "0x", "ABCD", "0x12G4", "0x12')--", " 0x12", "NULL"})
        EXPECT_FALSE(IsStoredPasswordHash(bad)) << bad;
}

// A query compares the login with a column or hands it to suser_id, so even a plain name is a
// literal here: 'joe', where a procedure call takes joe bare. Quotes inside the name are doubled
// in both cases.
TEST(AseLogin, DetailsQueriesQuoteTheLoginAsShown) {
    EXPECT_EQ(AseLoginDetailsSql("o'neil"),
              (Lines{"select dbname,password,isnull(fullname,'') from master..syslogins",
                     "where name =  'o''neil'"}));
    // Status bit 2 marks the locked login, so a row comes back for a locked one and none
    // otherwise.
    EXPECT_EQ(AseLoginLockedSql("joe"),
              (Lines{"select convert(varchar(255),name) from master..syslogins where name = 'joe'",
                     "and status &2 = 2"}));
    // The first argument becomes the class number in the where clause, and the login is turned
    // into its server user id by the query itself.
    EXPECT_EQ(
        AseLoginPasswordAttributesSql(3, "joe"),
        (Lines{"select attribute,int_value", "from sysattributes",
               "where class = 3 and object_cinfo='login'", "and object = suser_id('joe') order by 1"}));
    // Here and in the next check just the last line is compared, the one that depends on the
    // argument. The lines before it are not covered.
    EXPECT_EQ(AseServerPasswordSettingSql(2).back(), "where name = 'maximum failed logins'");
    EXPECT_EQ(AseLoginRolesSql("joe").back(), "and l.suid = suser_id('joe')");
}

// A role takes two batches: sp_role grants or revokes it, then sp_modifylogin adds it to or drops
// it from the default roles. The flag picks the direction, and an empty list of changes gives no
// script at all.
TEST(AseLogin, RoleScript) {
    EXPECT_TRUE(AseLoginRoleScript({}, "joe").empty());
    EXPECT_EQ(AseLoginRoleScript({{"sa_role", true}, {"oper_role", false}}, "joe"),
              (Lines{"exec sp_role 'grant','sa_role','joe'", "go",
                     "exec sp_modifylogin joe,'add default role',sa_role", "go",
                     "exec sp_role 'revoke','oper_role','joe'", "go",
                     "exec sp_modifylogin joe,'drop default role',oper_role", "go"}));
    EXPECT_EQ(AseLoginRoleScript({{"sa_role", true}}, "o'neil").at(2),
              "exec sp_modifylogin 'o''neil','add default role',sa_role");
}

TEST(AseUsers, AliasGroupUser) {
    // Alias actions start with "use" in a batch of its own, because the procedures work in the
    // current database. Group Add trims the name, but Replicate sends it as given, so " staff"
    // becomes ' staff'. User boxes are user name, login, group, while sp_adduser wants the login
    // first: {"jo", "joe", "Public"} gives joe,jo, and the public group is left out.
    const std::vector<std::pair<AdminAction, Expect>> cases = {
        {AseAliasAction("joe", "dbo", true, "pubs2"),
         {"", {"use pubs2", "go", "exec sp_addalias joe,dbo"}, "Alias Add..."}},
        {AseAliasAction("joe", "dbo", false, "pubs2"),
         {"", {"use pubs2", "go", "exec sp_dropalias joe"}, "Alias Drop..."}},
        {AseAliasAction("", "dbo", true, "pubs2"), {"No Login Name Selected", {}, ""}},
        {AseAliasAction("joe", "", true, "pubs2"), {"No User Name Selected", {}, ""}},
        {AseAliasAction("joe smith", "dbo", true, "my db"),
         {"", {"use [my db]", "go", "exec sp_addalias 'joe smith',dbo"}, "Alias Add..."}},
        // ASE 12.5 reads the delimited database in double quotes, under quoted_identifier.
        {AseAliasAction("joe", "dbo", true, "my db", 125),
         {"",
          {"set quoted_identifier on", "go", "use \"my db\"", "go", "exec sp_addalias joe,dbo"},
          "Alias Add..."}},
        {AseGroupAction(" staff ", AseGroupAct::Add), {"", {"exec sp_addgroup staff"}, "Group Add..."}},
        {AseGroupAction("staff", AseGroupAct::Drop), {"", {"exec sp_dropgroup staff"}, "Group Drop..."}},
        {AseGroupAction(" staff", AseGroupAct::Replicate),
         {"", {"Exec sp_addgroup ' staff'"}, "Group Replicate..."}},
        {AseGroupAction("", AseGroupAct::Add), {"No Group Name", {}, ""}},
        {AseGroupAction("it's", AseGroupAct::Add), {"", {"exec sp_addgroup 'it''s'"}, "Group Add..."}},
        {AseUserAction({"", "", ""}, AseUserAct::Add), {"No Login Name", {}, ""}},
        {AseUserAction({"", "", ""}, AseUserAct::Drop), {"No User Name", {}, ""}},
        {AseUserAction({"joe", "joe", "staff"}, AseUserAct::Add),
         {"", {"exec sp_adduser joe,joe,staff"}, "User Add..."}},
        {AseUserAction({"jo", "joe", "Public"}, AseUserAct::Add),
         {"", {"exec sp_adduser joe,jo"}, "User Add..."}},
        {AseUserAction({"", "joe", ""}, AseUserAct::Add), {"", {"exec sp_adduser joe"}, "User Add..."}},
        // Without a user name the group would take its place: the login is the user name.
        {AseUserAction({"", "joe", "staff"}, AseUserAct::Replicate),
         {"", {"exec sp_adduser joe,joe,staff"}, "User Replicate..."}},
        {AseUserAction({"joe", "", ""}, AseUserAct::Drop), {"", {"exec sp_dropuser joe"}, "User Drop..."}},
        // Change Group: the group first, nothing checked.
        {AseUserAction({"joe", "", "staff"}, AseUserAct::ChangeGroup),
         {"", {"exec sp_changegroup staff,joe"}, "User Group Chang..."}},
    };
    for (size_t i = 0; i < cases.size(); ++i) Check(cases[i].first, cases[i].second, std::to_string(i));
    // sp_adduser adds to the current database, so running it from master would put the user in the
    // wrong place.
    EXPECT_FALSE(AseUserAction({"j", "joe", ""}, AseUserAct::Add).useMaster);
    // Replicating sends the statement to the target server. The same kind of action without
    // replication stays on the session, as the last check shows for groups.
    EXPECT_EQ(AseUserAction({"j", "joe", ""}, AseUserAct::Replicate).runner, AdminRunner::Target);
    EXPECT_EQ(AseGroupAction("g", AseGroupAct::Replicate).runner, AdminRunner::Target);
    EXPECT_EQ(AseGroupAction("g", AseGroupAct::Add).runner, AdminRunner::Session);
}

// The users list is where a DBA picks a user to drop or move: a long name, and two alike in their
// first 30 characters, are listed as the server reads them and acted on by their whole name.
TEST(AseUsers, ListedUsersAreActedOnWhole) {
    using servernames::AsTheServerReads;
    // One version on each side of 15, so that a version-dependent list statement is tried in both
    // forms.
    for (int version : {125, 157}) {
        const std::string users = servernames::Joined(AseListSql(AseList::Users, version));
        for (const std::string& name : servernames::LongNames("clerk_of_accounts")) {
            // The boxes are filled by way of the list's own SQL, separately for the user and the
            // group column. A conversion in that SQL that cut a name would therefore show as a
            // shortened name in the statements below. The login stays empty because neither action
            // needs it.
            const AseUserBoxes boxes{AsTheServerReads(users, "u.name", name), "",
                                     AsTheServerReads(users, "g.name", name)};
            EXPECT_EQ(AseUserAction(boxes, AseUserAct::Drop).statements,
                      (Lines{"exec sp_dropuser " + name}))
                << version;
            EXPECT_EQ(AseUserAction(boxes, AseUserAct::ChangeGroup).statements,
                      (Lines{"exec sp_changegroup " + name + "," + name}))
                << version;
        }
    }
}

TEST(AsePermissionsOk, ObjectScripts) {
    PermissionLists lists;
    // Grant, column and option are read side by side by index. The grant list sets the number of
    // rows: the fourth column "notes" has no permission beside it and makes no row.
    lists.grant = {"select", "", "update"};
    lists.column = {"", "", "price", "notes"};
    lists.option = {"YES", "", "NO", "NO"};
    // Revoke entries are already whole rows of permission, column and option, so they need no
    // pairing up.
    lists.revoke = {{"delete", "", "YES"}, {"", "", ""}};
    const std::vector<GrantListRow> grants = AseObjectPermissionRows(lists, true);
    // The blank entry stays as an empty row here and is skipped later, when the scripts are built.
    // That is why three rows give two scripts.
    EXPECT_EQ(grants,
              (std::vector<GrantListRow>{{"select", "", "YES"}, {"", "", ""}, {"update", "price", "NO"}}));

    // With a single object the list of objects may be empty. The option YES adds the WITH GRANT
    // OPTION line and NO adds nothing, and a column goes in parentheses after the object.
    AsePermissionRun one =
        AseObjectPermissionScripts(grants, {}, "dbo", "titles", {}, "public", true, "pubs2");
    EXPECT_EQ(one.caption, "Grant...");
    // Counts objects and not scripts: two scripts are built for this one table.
    EXPECT_EQ(one.objects, 1u);
    EXPECT_EQ(one.scripts,
              (std::vector<Lines>{
                  {"use pubs2", "go", "GRANT select ON dbo.titles TO public", "WITH GRANT OPTION", "go"},
                  {"use pubs2", "go", "GRANT update ON dbo.titles(price) TO public", "go"}}));
    EXPECT_EQ(AseObjectPermissionScripts(grants, {}, "dbo", "titles", {}, "public", true, "my db", 125)
                  .scripts[0],
              (Lines{"set quoted_identifier on", "go", "use \"my db\"", "go",
                     "GRANT select ON dbo.titles TO public", "WITH GRANT OPTION", "go"}));
    // What Get read as held is not granted again.
    const std::vector<HeldGrant> held = {{{"select", "", "YES"}, "titles"},
                                         {{"delete", "", "YES"}, "titles"}};
    // The held select has the same column, option and table as the first row, so that row is
    // dropped and the update remains. The held delete plays no part in a grant; it is what the
    // revoke below takes back.
    EXPECT_EQ(
        AseObjectPermissionScripts(grants, held, "dbo", "titles", {}, "public", true, "pubs2").scripts,
        (std::vector<Lines>{{"use pubs2", "go", "GRANT update ON dbo.titles(price) TO public", "go"}}));
    // Owner, object and grantee are trimmed before use. On a revoke the option YES becomes
    // CASCADE, where a grant would get WITH GRANT OPTION.
    AsePermissionRun revoke = AseObjectPermissionScripts(AseObjectPermissionRows(lists, false), held,
                                                         " dbo", " titles ", {}, " joe ", false, "pubs2");
    EXPECT_EQ(revoke.caption, "Revoke...");
    EXPECT_EQ(
        revoke.scripts,
        (std::vector<Lines>{{"use pubs2", "go", "REVOKE delete ON dbo.titles FROM joe", "CASCADE", "go"}}));

    // "ALL": every listed object after the first entry, the first row's objects first.
    AsePermissionRun all =
        AseObjectPermissionScripts({{"select", "", ""}, {"ALL", "", ""}}, {}, "dbo", "ALL",
                                   {"ALL", "a", "b", "c"}, "public", true, "pubs2");
    // Two permissions on three objects make six scripts, ordered by row and then by object: script
    // 3 is the second row on the first object. The test stops here on a wrong count, because the
    // lines below index into the list.
    ASSERT_EQ(all.scripts.size(), 6u);
    EXPECT_EQ(all.objects, 3u);
    EXPECT_EQ(all.scripts[0][2], "GRANT select ON dbo.a TO public");
    EXPECT_EQ(all.scripts[2][2], "GRANT select ON dbo.c TO public");
    EXPECT_EQ(all.scripts[3][2], "GRANT ALL ON dbo.a TO public");
    // "ALL" typed before any drop-down: nothing.
    EXPECT_TRUE(
        AseObjectPermissionScripts(grants, {}, "dbo", "ALL", {}, "public", true, "pubs2").scripts.empty());
    // Without rows there is nothing to send, even for an object that is named.
    EXPECT_TRUE(
        AseObjectPermissionScripts({}, {}, "dbo", "t", {}, "public", true, "pubs2").scripts.empty());

    // An empty object has its own message, while a missing owner and a missing grantee share one.
    // The owner here is a single blank, so it counts as empty after trimming.
    EXPECT_EQ(AseObjectPermissionScripts(grants, {}, "dbo", "", {}, "public", true, "pubs2").stop,
              "No Object Name");
    EXPECT_EQ(AseObjectPermissionScripts(grants, {}, " ", "t", {}, "public", true, "pubs2").stop,
              "No User/Group ");
    EXPECT_EQ(AseObjectPermissionScripts(grants, {}, "dbo", "t", {}, "", true, "pubs2").stop,
              "No User/Group ");
    // Names that are no identifiers.
    AsePermissionRun odd = AseObjectPermissionScripts({{"select", "unit price", ""}}, {}, "dbo",
                                                      "order details", {}, "sales team", true, "my db");
    // Names in GRANT are identifiers, so odd ones are delimited with brackets, whereas procedure
    // arguments become quoted literals. Database, table, column and grantee are delimited one by
    // one, and dbo stays bare.
    EXPECT_EQ(
        odd.scripts,
        (std::vector<Lines>{{"use [my db]", "go",
                             "GRANT select ON dbo.[order details]([unit price]) TO [sales team]", "go"}}));
}

// "ALL": Get lists what the grantee holds on any object. OK sends only what changed: an added
// permission on every object, a held one on none; a revoke only on the objects that hold it.
TEST(AsePermissionsOk, AllObjectsSendOnlyTheChange) {
    // The fields between the carets give the permission, the object, an empty column, the option
    // and the grantee. After this t1 holds select and update, and t2 holds select alone.
    const std::vector<HeldGrant> held =
        GrantRowsFromLines({"Table^select^t1^^NO^joe^dbo^USER", "Table^update^t1^^NO^joe^dbo^USER",
                            "Table^select^t2^^NO^joe^dbo^USER"});
    PermissionLists lists;
    // Fills the grant lists from the held rows, as Get does, so the lists start out equal to what
    // the grantee already has.
    ShowHeldGrants(lists, held);
    const std::vector<std::string> listed = {"ALL", "t1", "t2"};
    // Nothing moved: nothing sent, though t2 does not hold update.
    EXPECT_TRUE(AseObjectPermissionScripts(AseObjectPermissionRows(lists, true), held, "dbo", "ALL", listed,
                                           "joe", true, "pubs2")
                    .scripts.empty());
    lists.per = {"delete"};
    // The move puts delete beside the select and update that are already shown. No object holds
    // delete, so it goes to t1 and t2, while the two permissions that were there before are
    // filtered out.
    MoveListItems(lists, ListMove::SBGrant1, 0, true);
    const AsePermissionRun grant = AseObjectPermissionScripts(AseObjectPermissionRows(lists, true), held,
                                                              "dbo", "ALL", listed, "joe", true, "pubs2");
    EXPECT_EQ(grant.scripts,
              (std::vector<Lines>{{"use pubs2", "go", "GRANT delete ON dbo.t1 TO joe", "go"},
                                  {"use pubs2", "go", "GRANT delete ON dbo.t2 TO joe", "go"}}));
    // Two rows on two objects could make four scripts, but t2 does not hold update, so three
    // remain: update on t1, then select on t1 and on t2.
    lists.revoke = {{"update", "", "NO"}, {"select", "", "NO"}};
    const AsePermissionRun revoke = AseObjectPermissionScripts(AseObjectPermissionRows(lists, false), held,
                                                               "dbo", "ALL", listed, "joe", false, "pubs2");
    EXPECT_EQ(revoke.scripts,
              (std::vector<Lines>{{"use pubs2", "go", "REVOKE update ON dbo.t1 FROM joe", "go"},
                                  {"use pubs2", "go", "REVOKE select ON dbo.t1 FROM joe", "go"},
                                  {"use pubs2", "go", "REVOKE select ON dbo.t2 FROM joe", "go"}}));
}

TEST(AsePermissionsOk, CommandBatch) {
    // Command permissions have no object, so they need no script apiece: one script carries a line
    // for each permission, without "use" or "go".
    AsePermissionRun g = AseCommandPermissionScript({"create table", "create view"}, " joe ", true);
    EXPECT_EQ(g.caption, "Grant...");
    EXPECT_EQ(g.scripts, (std::vector<Lines>{{"GRANT create table TO joe", "GRANT create view TO joe"}}));
    // A grantee that is no identifier is put in brackets here as well, and the command's name
    // keeps its blank.
    AsePermissionRun r = AseCommandPermissionScript({"create procedure"}, "sales team", false);
    EXPECT_EQ(r.caption, "Revoke...");
    EXPECT_EQ(r.scripts, (std::vector<Lines>{{"REVOKE create procedure FROM [sales team]"}}));
    // An empty list is still one (empty) script.
    EXPECT_EQ(AseCommandPermissionScript({}, "joe", true).scripts, (std::vector<Lines>{{}}));
    // The grantee is required here too, but with a different message from the one for object
    // permissions.
    EXPECT_EQ(AseCommandPermissionScript({"create table"}, "", true).stop, "must select user/group");
}

}  // namespace
