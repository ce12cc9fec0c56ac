// The frame's pure pieces: the confirmed script text, the context lines, the number checks and the
// outbox lines of a run.
#include "admin/common/adminaction.h"

#include <gtest/gtest.h>

namespace {

TEST(AdminAction, ScriptTextDropsTrailingBlanksAndBreaksOnly) {
    EXPECT_EQ(AdminScriptText({"disk init", "  name='d1'  ", "", " "}), "disk init\n  name='d1'");
    EXPECT_EQ(AdminScriptText({"", " ", ""}), "");
    EXPECT_EQ(AdminScriptText({}), "");
}

TEST(AdminAction, ContextLineQuotesOnlyWhatIsNoIdentifier) {
    EXPECT_EQ(AdminContextLine("SYB", true, "pubs2"), "use master");
    EXPECT_EQ(AdminContextLine("SYB", false, "pubs2"), "use pubs2");
    EXPECT_EQ(AdminContextLine("SYB", false, "my db]x"), "use [my db]]x]");
    EXPECT_EQ(WithContextLines({"sp_addsegment s1,pubs2,d1"}, "use pubs2"),
              (std::vector<std::string>{"use pubs2", "go", "sp_addsegment s1,pubs2,d1"}));
}

// ASE before 15.0 takes no brackets: a delimited database name stands in double quotes, after
// "set quoted_identifier on".
TEST(AdminAction, ContextLinesByVersion) {
    using Lines = std::vector<std::string>;
    struct Case {
        bool useMaster;
        const char* database;
        int version;
        Lines lines;
    } cases[] = {
        {true, "my db", 125, {"use master"}},
        {false, "pubs2", 125, {"use pubs2"}},
        {false, "my db", 125, {"set quoted_identifier on", "go", "use \"my db\""}},
        {false, "order", 125, {"set quoted_identifier on", "go", "use \"order\""}},
        {false, "my db", 150, {"use [my db]"}},
        {false, "my db", 0, {"use [my db]"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AdminContextLines("SYB", c.useMaster, c.database, c.version), c.lines) << c.database;
    EXPECT_EQ(
        WithContextLines({"sp_dropthreshold x"}, Lines{"set quoted_identifier on", "go", "use \"a b\""}),
        (Lines{"set quoted_identifier on", "go", "use \"a b\"", "go", "sp_dropthreshold x"}));
}

TEST(AdminAction, WholeNumbersAndTheirConversionText) {
    struct Case {
        const char* text;
        bool ok;
        long long value;
    } cases[] = {{"120", true, 120},
                 {" 42 ", true, 42},
                 {"-1", true, -1},
                 {"abc", false, 0},
                 {"", false, 0},
                 {"1.5", false, 0},
                 {"12 34", false, 0},
                 {"+", false, 0},
                 {"0", true, 0},
                 {"2048M", false, 0},
                 {"9999999999999999999", false, 0}};
    for (const Case& c : cases) {
        std::string problem;
        const auto v = WholeNumber(c.text, problem);
        EXPECT_EQ(v.has_value(), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(*v, c.value);
            EXPECT_TRUE(problem.empty());
        } else {
            EXPECT_EQ(problem, std::string("'") + c.text + "' is not a valid integer value");
        }
    }
}

TEST(AdminAction, ResultLinesMarkFailuresAsErrors) {
    EXPECT_EQ(AdminResultLine("14/12/2026 10:00:00", "Data Device Add...", false, {"ignored"}),
              "14/12/2026 10:00:00: Data Device Add......Successful");
    EXPECT_EQ(AdminResultLine("14/12/2026 10:00:00", "Data Device Add...", true, {"Device exists", "x"}),
              "Error:14/12/2026 10:00:00: Data Device Add... Device exists\nx");
}

// A run given up after a Cancel the server ignored: once it ends, the pane learns what the server
// did with the statements; a read, or a run the cancel did stop, adds nothing to its trace.
TEST(AdminAction, LateRunLinesSayWhatTheServerDid) {
    using Lines = std::vector<std::string>;
    const std::string t = "14/12/2026 10:00:00";
    const Lines drop = {"use master", "go", "exec sp_droplogin joe", "go"};
    EXPECT_EQ(AdminLateRunLines(t, drop, false, false, false, {}, {"trace"}),
              (Lines{"trace", t + ": Ran after the cancel: exec sp_droplogin joe...Successful"}));
    EXPECT_EQ(
        AdminLateRunLines(t, drop, false, true, false, {"Login joe owns objects"}, {}),
        (Lines{"Error:" + t + ": Ran after the cancel: exec sp_droplogin joe Login joe owns objects"}));
    EXPECT_EQ(
        AdminLateRunLines(t, {"exec sp_password 'old', 'new',\n joe"}, false, false, false, {}, {}),
        (Lines{t + ": Ran after the cancel: exec sp_password '********', '********',  joe...Successful"}));
    EXPECT_EQ(AdminLateRunLines(t, drop, true, false, false, {}, {"trace"}), (Lines{"trace"}));
    EXPECT_EQ(AdminLateRunLines(t, drop, false, true, true, {"Cancelled"}, {}), Lines{});
}

}  // namespace

namespace {

using Lines = std::vector<std::string>;

// A read starts from nothing: what was read of another object is gone; a failed read refuses every
// action on its object, and a read that went through lets it start again.
TEST(AdminSnapshotState, ReadsReplaceAndAFailedReadRefuses) {
    AdminSnapshot s;
    s.Begin("joe");
    s.Set("defdb", "pubs2");
    s.AddHeld("roles", "sa_role");
    s.Loaded();
    EXPECT_TRUE(s.For("joe"));
    EXPECT_EQ(s.Refusal("Login", "joe"), "");
    s.Begin("ann");
    EXPECT_EQ(s.Value("defdb"), "");
    EXPECT_TRUE(s.Held("roles").empty());
    s.Set("defdb", "master");
    s.Failed();
    EXPECT_TRUE(s.ReadFailed());
    EXPECT_TRUE(s.Named());
    EXPECT_FALSE(s.For("ann"));
    EXPECT_EQ(s.Value("defdb"), "");
    EXPECT_EQ(
        s.Refusal("Login", "ann"),
        "The read of Login ann failed: nothing is sent until it is read again (pick it from the list)");
    EXPECT_EQ(s.Refusal("Login", "joe"), "Login joe is not loaded: pick it from the list first");
    s.Begin("ann");
    s.Loaded();
    EXPECT_EQ(s.Refusal("Login", "ann"), "");
    s.Clear();
    EXPECT_FALSE(s.Named());
}

// An action stopped before its end leaves the object unknown: refused as after a failed read, with
// its own reason, until a read of it goes through.
TEST(AdminSnapshotState, AStoppedActionRefusesUntilTheObjectIsReadAgain) {
    AdminSnapshot s("joe");
    s.AddHeld("roles", "sa_role");
    s.Stopped();
    EXPECT_TRUE(s.Named());
    EXPECT_FALSE(s.For("joe"));
    EXPECT_TRUE(s.Held("roles").empty());
    EXPECT_EQ(s.Refusal("Login", "joe"),
              "The action on Login joe was stopped before its end: nothing is sent until it is read again "
              "(pick it from the list)");
    s.Begin("joe");
    s.Failed();
    EXPECT_EQ(
        s.Refusal("Login", "joe"),
        "The read of Login joe failed: nothing is sent until it is read again (pick it from the list)");
    s.Begin("joe");
    s.Loaded();
    EXPECT_EQ(s.Refusal("Login", "joe"), "");
}

TEST(AdminSnapshotState, HeldListsCompareWithoutCase) {
    AdminSnapshot s("SCOTT");
    s.SetHeld("roles", {"CONNECT", "DBA"});
    EXPECT_TRUE(s.Holds("roles", "dba"));
    EXPECT_FALSE(s.Holds("roles", "RESOURCE"));
    EXPECT_FALSE(s.Holds("grants", "DBA"));
}

// Only the change is sent: a grant of what is not held (each once, blanks left out, case ignored),
// a revoke of what is.
TEST(AdminSnapshotState, AddedAndHeldEntries) {
    const Lines held = {"Create Table", "SELECT", "UPDATE"};
    EXPECT_EQ(AddedEntries({"CREATE TABLE", "CREATE VIEW", "", "create view", "INSERT", "insert", "SELECT"},
                           held),
              (Lines{"CREATE VIEW", "INSERT"}));
    EXPECT_EQ(HeldEntries({"CREATE TABLE", "CREATE VIEW", "select", "SELECT"}, held),
              (Lines{"CREATE TABLE", "select"}));
    EXPECT_TRUE(AddedEntries({}, held).empty());
}

// "Completed" only when something ran and all of it went through.
TEST(AdminCompletion, SaysWhatRan) {
    struct Case {
        int ran, failed;
        const char* text;
    } cases[] = {{0, 0, "Alter User... nothing to change"},
                 {1, 0, "Alter User... Completed"},
                 {3, 0, "Alter User... Completed"},
                 {1, 1, "Alter User... Error"},
                 {5, 2, "Alter User... Error: 2 of 5 statements failed"}};
    for (const Case& c : cases) EXPECT_EQ(AdminCompletionText("Alter User", {c.ran, c.failed}), c.text);
    EXPECT_EQ(AdminRanBeforeText({}, 3), "");
    EXPECT_EQ(
        AdminRanBeforeText(
            {"ALTER TABLESPACE USERS\nADD DATAFILE 'u2.dbf'", "ALTER USER X IDENTIFIED BY s3cret"}, 3),
        "2 of 3 statements ran before the one that failed:\n"
        "ALTER TABLESPACE USERS ADD DATAFILE 'u2.dbf'\nALTER USER X IDENTIFIED BY ********");
}

}  // namespace
