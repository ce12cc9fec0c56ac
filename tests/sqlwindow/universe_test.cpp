// The query universe: the store's records, rights, listings and select text as pure functions, the
// file under its lock, and the three windows driven offscreen.
#include "sqlwindow/universe.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTextEdit>
#include <memory>

#include "common/modulewindow/commandqueue.h"
#include "common/session/datasourceentry.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/rtf.h"
#include "platform/ui/dropdowncombo.h"
#include "platform/ui/scripteddialogs.h"
#include "sqlwindow/universeforms.h"
#include "tests/support/tempdir.h"

namespace {

using Lines = std::vector<std::string>;

// Server, database and login of this session become the first three fields of a record, so the
// expected lines below start with SYB1^pubs2^alice. The fourth member is not written to a record.
const UniverseSession kAse{"SYB1", "pubs2", "alice", "SYB"};
const std::string kNow = "01/12/2026 10:00:00";

// Builds a store straight from raw lines, without the checks the Add functions make. Tests can
// therefore hold record shapes those functions would not write, such as seven-field records or a
// store that stops before its last markers.
StringList StoreOf(const Lines& lines) {
    StringList s;
    for (const std::string& l : lines) s.Add(l);
    return s;
}

// The two trailing "N" defaults end up as the last two fields of the stored record: the data
// source restriction first, then the database restriction. Only tests that care about them pass
// "Y".
UniverseQueryInput Query(const std::string& name, Lines lines, std::string dsn = "N",
                         std::string db = "N") {
    return {name, "Title of " + name, dsn, db, std::move(lines)};
}

// Covers the record layout: server^database^owner^name^title^text line^time^dsn flag^db flag, with
// one record per line of query text. A query also gets a single permission record in the second
// block, with all five rights set to 1.
TEST(UniverseStore, NewQueryGoesBeforeItsBlockEnds) {
    StringList store = EmptyUniverse();
    EXPECT_EQ(store.Lines(),
              (Lines{"qrystart", "qryend", "qryperstart", "qryperend", "qryparamstart", "qryparamend"}));
    // The text ends in an empty line on purpose. It has to be stored as a record with an empty
    // text field, or the query would come back one line shorter than it went in.
    ASSERT_TRUE(AddUniverseQuery(store, Query("q1", {"select *", "from t", ""}), kAse, kNow).ok());
    ASSERT_TRUE(AddUniverseQuery(store, Query("q2", {"select 2"}, "Y", "N"), kAse, kNow).ok());
    // q1 has three text lines and q2 one, so four records stand before qryend, q2 after q1. The
    // "Y" given for q2 shows in its text record and in its permission record alike.
    EXPECT_EQ(store.Lines(), (Lines{"qrystart", "SYB1^pubs2^alice^q1^Title of q1^select *^" + kNow + "^N^N",
                                    "SYB1^pubs2^alice^q1^Title of q1^from t^" + kNow + "^N^N",
                                    "SYB1^pubs2^alice^q1^Title of q1^^" + kNow + "^N^N",
                                    "SYB1^pubs2^alice^q2^Title of q2^select 2^" + kNow + "^Y^N", "qryend",
                                    "qryperstart", "SYB1^pubs2^alice^q1^1^1^1^1^1^" + kNow + "^N^N",
                                    "SYB1^pubs2^alice^q2^1^1^1^1^1^" + kNow + "^Y^N", "qryperend",
                                    "qryparamstart", "qryparamend"}));
    // A name is the store's key.
    Status again = AddUniverseQuery(store, Query("q1", {"x"}), kAse, kNow);
    EXPECT_EQ(again.message(), "A query named \"q1\" is stored already; nothing was written.");
}

// "^" separates the fields and a line break separates the records, so either one inside a value
// would shift fields or split a record when the store is read back. The message names the field at
// fault.
TEST(UniverseStore, FieldsWithSeparatorOrLineBreakAreRefused) {
    struct Case {
        UniverseQueryInput in;
        std::string message;
    } cases[] = {
        {Query("a^b", {"x"}), "The query name must not contain \"^\"; nothing was written."},
        {{"q", "t\nu", "N", "N", {"x"}},
         "The query title must not contain a line break; nothing was written."},
        {Query("q", {"select '^'"}), "The query text must not contain \"^\"; nothing was written."},
    };
    for (const Case& c : cases) {
        StringList store = EmptyUniverse();
        EXPECT_EQ(AddUniverseQuery(store, c.in, kAse, kNow).message(), c.message);
        // Comparing with a fresh store shows that the refusal comes before the first record is
        // added, so no half-written query is left in memory.
        EXPECT_EQ(store, EmptyUniverse());
    }
    // Parameters go through the same check as queries, here on the value field of the single row.
    StringList store = EmptyUniverse();
    Status st = AddUniverseParameters(store, "q", {{"city", "CHAR", "=", "a^b"}}, kAse, kNow);
    EXPECT_EQ(st.message(), "The value must not contain \"^\"; nothing was written.");
}

// The three blocks are found by their marker lines. In the first case qryperend is absent; in the
// second qryperstart stands before qryend, so the message names qryperstart as the line out of
// order.
TEST(UniverseStore, DamagedStoreIsRefusedAndLeftAlone) {
    TempDir dir("velmora-universe-");
    const std::string path = dir / kUniverseFileName;
    struct Case {
        Lines lines;
        std::string marker, how;
    } cases[] = {
        {{"qrystart", "qryend", "qryperstart", "qryparamstart", "qryparamend"}, "qryperend", "missing"},
        {{"qrystart", "qryperstart", "qryend", "qryperend", "qryparamstart", "qryparamend"},
         "qryperstart",
         "out of order"},
    };
    for (const Case& c : cases) {
        const std::string bytes = JoinCrLf(c.lines);
        ASSERT_TRUE(WriteFileAtomic(path, bytes).ok());
        // The query handed to the callback is valid by itself, so the damaged markers are the one
        // possible cause of the refusal.
        StringList store;
        Status st = UpdateUniverse(
            path, [](StringList& s) { return AddUniverseQuery(s, Query("q", {"select 1"}), kAse, kNow); },
            store);
        EXPECT_EQ(st.message(), "The query universe qryworld.db is damaged: the line \"" + c.marker +
                                    "\" is " + c.how + ". Nothing was written.");
        // The raw bytes are compared, not the parsed lines. The damaged file is plain text and an
        // update writes RTF, so even a rewrite with unchanged lines would show here.
        std::string after;
        ReadFileText(path, after);
        EXPECT_EQ(after, bytes);
    }
}

TEST(UniverseStore, FileRoundTripsInRtfAndReadsPlainAndLegacyBytes) {
    TempDir dir("velmora-universe-");
    const std::string path = dir / kUniverseFileName;
    ASSERT_TRUE(CreateUniverseIfMissing(path).ok());
    StringList store;
    ASSERT_TRUE(LoadUniverse(path, store).ok());
    EXPECT_EQ(store, EmptyUniverse());
    ASSERT_TRUE(UpdateUniverse(
                    path,
                    [](StringList& s) {
                        // Three things that could get lost on the way through RTF: braces, which
                        // are RTF syntax and need escaping, a character outside ASCII held as two
                        // UTF-8 bytes, and a last line that is empty.
                        return AddUniverseQuery(
                            s, Query("q", {"select {x}", "where a = 'caf\xc3\xa9'", ""}), kAse, kNow);
                    },
                    store)
                    .ok());
    std::string bytes;
    ReadFileText(path, bytes);
    // Giving rfind the position 0 makes it a prefix test: it returns 0 if the file starts with the
    // RTF header and npos otherwise.
    EXPECT_EQ(bytes.rfind("{\\rtf", 0), 0u);
    StringList loaded;
    ASSERT_TRUE(LoadUniverse(path, loaded).ok());
    EXPECT_EQ(loaded, store);
    EXPECT_EQ(FindUniverseQuery(loaded, "q").lines, (Lines{"select {x}", "where a = 'caf\xc3\xa9'", ""}));

    // A store written by the old program: code-page bytes as \'hh, and a record of seven fields.
    const std::string legacy =
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0 Courier New;}}\\f0\\fs20 qrystart\\par\n"
        "SYB1^pubs2^bob^old^Caf\\'e9^select "
        "1^01/01/2020\\par\nqryend\\par\nqryperstart\\par\nqryperend\\par\n"
        "qryparamstart\\par\nqryparamend\\par\n}";
    ASSERT_TRUE(WriteFileAtomic(path, legacy).ok());
    ASSERT_TRUE(LoadUniverse(path, loaded).ok());
    // The byte \'e9 is decoded from the code page to the UTF-8 pair c3 a9. The line break inside
    // the raw text after "\par" adds no line of its own, as RTF ignores it.
    UniverseQuery old = FindUniverseQuery(loaded, "old");
    EXPECT_EQ(old.title, "Caf\xc3\xa9");
    EXPECT_EQ(old.lines, (Lines{"select 1"}));
    // The record ends after the time, its seventh field. The reader reports the missing
    // restriction flags through hasFlags instead of passing them off as "N".
    EXPECT_FALSE(old.hasFlags);

    // A file without the RTF header is taken as plain lines. This record has nine fields, so
    // hasFlags is true although both flags are "N".
    ASSERT_TRUE(WriteTextLines(path, {"qrystart", "S^d^o^plain^T^select 2^x^N^N", "qryend", "qryperstart",
                                      "qryperend", "qryparamstart", "qryparamend"})
                    .ok());
    ASSERT_TRUE(LoadUniverse(path, loaded).ok());
    EXPECT_EQ(FindUniverseQuery(loaded, "plain").lines, (Lines{"select 2"}));
    EXPECT_TRUE(FindUniverseQuery(loaded, "plain").hasFlags);
}

// A right comes from one of two sources: the flag in the query's permission record, or being the
// owner named in its text record. The rule decides how strictly both are matched.
TEST(UniverseRights, PermissionFlagsOwnerAndRules) {
    // The flags 1^0^1^0^1 let bob select but refuse him Edit and AddParam. "solo" has a text
    // record and no permission record, so nobody but its owner gets a right to it.
    const StringList store = StoreOf(
        {"qrystart", "SYB1^pubs2^Alice^q^T^select 1^d^N^N", "SYB1^pubs2^Alice^solo^T^x^d^N^N", "qryend",
         "qryperstart", "SYB1^pubs2^Alice^q^1^0^1^0^1^d^N^N", "qryperend", "qryparamstart", "qryparamend"});
    // The first member of a rule ties the permission record to the session's data source; the
    // second ignores case when the login is compared with the owner. So "alice" owns Alice's query
    // under param but not under save.
    const UniverseRightsRule save{true, false}, param{true, true}, select{false, true};
    struct Case {
        UniverseRight right;
        std::string server, login;
        UniverseRightsRule rule;
        std::string name;
        bool granted;
    } cases[] = {
        {UniverseRight::Select, "SYB1", "bob", param, "q", true},
        {UniverseRight::Edit, "SYB1", "bob", param, "q", false},   // "0" refuses others
        {UniverseRight::Edit, "SYB1", "alice", param, "q", true},  // owner, case ignored
        {UniverseRight::Edit, "SYB1", "alice", save, "q", false},  // the save window compares exactly
        {UniverseRight::Edit, "SYB1", "Alice", save, "q", true},
        {UniverseRight::Delete, "SYB2", "bob", save, "q", false},   // another data source: owner only
        {UniverseRight::Delete, "SYB2", "Alice", save, "q", true},  // the query's own owner
        {UniverseRight::Select, "SYB2", "bob", select, "q",
         true},  // the select window matches the name alone
        {UniverseRight::AddParam, "SYB1", "bob", param, "q", false},
        {UniverseRight::Select, "SYB1", "bob", param, "solo", false},  // no permission record
        {UniverseRight::Select, "SYB1", "ALICE", param, "solo", true},
        {UniverseRight::Select, "SYB1", "", param, "missing", false},
    };
    for (const Case& c : cases) {
        // The last case pairs an empty login with a name that is not stored. It must be refused,
        // or an empty login would count as the owner of a query whose owner is empty because it
        // was not found.
        UniverseSession s{c.server, "pubs2", c.login, "SYB"};
        EXPECT_EQ(HasUniverseRight(store, c.right, c.name, s, c.rule), c.granted)
            << c.name << " " << c.server << " " << c.login << " right " << static_cast<int>(c.right);
    }
}

// Expects three names from 24 text records: the repeats of zeta collapse to one, "alpha" merges
// into the spelling met first, "Alpha", and the name made of blanks is dropped.
TEST(UniverseListing, NamesOnceSortedWithoutBlanks) {
    StringList store = StoreOf({"qrystart"});
    for (int i = 0; i < 20; ++i) store.Add("S^d^o^zeta^T^line^d^N^N");
    // The record "perm" stands after qryperstart, so it must not be listed: names are taken from
    // the text block alone.
    for (const char* line : {"S^d^o^Alpha^T^x^d^N^N", "S^d^o^alpha^T^x^d^N^N", "S^d^o^   ^T^x^d^N^N",
                             "S^d^o^beta^T^x^d^N^N", "qryend", "qryperstart", "S^d^o^perm^1^1^1^1^1^d^N^N"})
        store.Add(line);
    EXPECT_EQ(ListUniverseQueries(store), (Lines{"Alpha", "beta", "zeta"}));
}

TEST(UniverseListing, SelectWindowFiltersByServerGroupAndFlags) {
    StringList dataSrc;
    DataSourceEntry ase;
    ase.server = "SYB1";
    ase.key = "SYB1_DSN";
    ase.serverGroup = "SYBASE";
    AppendDataSourceEntry(dataSrc, ase);
    // A copy of the first entry with its own server and key. The query byServer, stored for SYB9,
    // is listed only if the entry is found through its server field; a key made up from the server
    // name, SYB9_DSN, would miss it.
    DataSourceEntry named = ase;
    named.server = "SYB9";
    named.key = "prod_DSN";  // registered under a name other than its server's
    AppendDataSourceEntry(dataSrc, named);
    DataSourceEntry mssql = ase;
    mssql.server = "MS1";
    mssql.key = "MS1_DSN";
    mssql.serverGroup = "SQLSERVER";
    AppendDataSourceEntry(dataSrc, mssql);
    // The last two fields restrict a query to its own server and its own database. "unregistered"
    // belongs to a server without a data source entry, and "seven" has no flags at all; neither
    // appears in a result below.
    const StringList store = StoreOf(
        {"qrystart", "SYB1^pubs2^o^everyAse^T^x^d^N^N", "SYB1^other^o^thisServer^T^x^d^Y^N",
         "SYB2^pubs2^o^unregistered^T^x^d^N^N", "SYB1^pubs2^o^thisDb^T^x^d^N^Y",
         "SYB1^other^o^otherDb^T^x^d^N^Y", "SYB1^pubs2^o^both^T^x^d^Y^Y", "SYB1^pubs2^o^seven^T^x^d",
         "SYB9^pubs2^o^byServer^T^x^d^N^N", "MS1^master^o^msOnly^T^x^d^N^N", "qryend"});
    // For SYB1 and pubs2, otherDb drops out because its database flag is Y and its database is
    // "other", while thisServer stays although its database differs, since just its server flag is
    // set. msOnly belongs to another server group.
    EXPECT_EQ(ListSelectableQueries(store, {"SYB1", "pubs2", "x", "SYB"}, dataSrc),
              (Lines{"both", "byServer", "everyAse", "thisDb", "thisServer"}));
    // With the session on SYB2 and "other" the picture turns: otherDb now matches, and since its
    // server flag is N, coming from SYB1 does not matter. thisServer, thisDb and both drop out.
    EXPECT_EQ(ListSelectableQueries(store, {"SYB2", "other", "x", "SYB"}, dataSrc),
              (Lines{"byServer", "everyAse", "otherDb"}));
    EXPECT_EQ(ListSelectableQueries(store, {"MS1", "master", "x", "SQL"}, dataSrc), (Lines{"msOnly"}));
}

TEST(UniverseStore, ReplaceKeepsOwnerAndPlaceDeleteTakesEverythingOfTheName) {
    StringList store = EmptyUniverse();
    ASSERT_TRUE(AddUniverseQuery(store, Query("a", {"select 1"}), kAse, kNow).ok());
    ASSERT_TRUE(AddUniverseQuery(store, Query("b", {"select 2"}), kAse, kNow).ok());
    // Three rows go in, and one comes back further down: nothing from the row with the empty name
    // onwards is kept.
    ASSERT_TRUE(AddUniverseParameters(store, "a",
                                      {{"city", "CHAR", "=", "Paris"}, {"", "", "", ""}, {"x", "", "", ""}},
                                      kAse, kNow)
                    .ok());
    ASSERT_TRUE(AddUniverseParameters(store, "b", {{"qty", "NUMBER", ">", "10"}}, kAse, kNow).ok());
    const UniverseSession bob{"SYB2", "db2", "bob", "SYB"};
    // bob replaces alice's query. Server, database, time and flags are taken from his call, but
    // the owner field stays alice, so editing a query does not hand it over.
    ASSERT_TRUE(
        ReplaceUniverseQuery(store, Query("a", {"select 3", "from t"}, "Y", "Y"), bob, "later").ok());
    EXPECT_EQ(store[1], "SYB2^db2^alice^a^Title of a^select 3^later^Y^Y");
    EXPECT_EQ(store[2], "SYB2^db2^alice^a^Title of a^from t^later^Y^Y");
    // Query "a" grew from one record to two in its old place, which moves "b" from index 2 to
    // index 3 without changing it.
    EXPECT_EQ(store[3], "SYB1^pubs2^alice^b^Title of b^select 2^" + kNow + "^N^N");
    EXPECT_EQ(QueryParameters(store, "a").size(), 1u);
    ASSERT_TRUE(ReplaceUniverseParameters(store, "a",
                                          {{"c1", "CHAR", "=", "1"}, {"c2", "NUMBER", "<", "2"}}, bob, "t")
                    .ok());
    // Without a session every parameter record of the name counts. Passing one, as the next line
    // does, narrows the result to records written from that session's data source: these carry
    // bob's SYB2, so kAse sees none.
    EXPECT_EQ(QueryParameters(store, "a").size(), 2u);
    EXPECT_EQ(QueryParameters(store, "a", &kAse).size(), 0u);  // written from another data source
    ASSERT_TRUE(DeleteUniverseQuery(store, "a").ok());
    EXPECT_TRUE(FindUniverseQuery(store, "a").recordLines.empty());
    EXPECT_TRUE(QueryParameters(store, "a").empty());
    // Deleting "a" clears its records from all three blocks and leaves those of "b". The owner
    // field of a parameter record is empty, hence the "^^" before the query name.
    EXPECT_EQ(store.Lines(),
              (Lines{"qrystart", "SYB1^pubs2^alice^b^Title of b^select 2^" + kNow + "^N^N", "qryend",
                     "qryperstart", "SYB1^pubs2^alice^b^1^1^1^1^1^" + kNow + "^N^N", "qryperend",
                     "qryparamstart", "SYB1^pubs2^^b^qty^NUMBER^>^10^" + kNow, "qryparamend"}));
    EXPECT_EQ(DeleteUniverseQuery(store, "a").message(),
              "The query \"a\" is no longer stored; nothing was written.");
}

// Character and date values are quoted with inner quotes doubled, numbers stand bare. If the text
// has no "where" yet, "Where 1=1" comes first, so that each condition can start with "and". An
// operator "or" turns into "or id = 7".
TEST(UniverseSelectText, ConditionsAreLiteralsOfTheirType) {
    struct Case {
        Lines lines;
        std::vector<UniverseParameter> params;
        Lines want;
    } cases[] = {
        {{"select * from t"},
         {{"city", "CHAR", "=", "Paris"},
          {"qty", "NUMBER", ">", "10"},
          {"placed", "DATETIME", ">=", "01/12/2026"}},
         {"select * from t", "Where 1=1", "and city = 'Paris'", "and qty > 10",
          "and placed >= '01/12/2026'"}},
        {{"select * from t where a = 1"},
         {{"name", "varchar", "like", "O'Br%"}, {"id", "NUMBER", "or", "7"}},
         {"select * from t where a = 1", "and name like 'O''Br%'", "or id = 7"}},
        {{"select 1"},
         {{"c", "CHAR", "in", "('a', 'b,c', 'it''s')"}, {"n", "NUMBER", "not in", "1, -2.5,3e2"}},
         {"select 1", "Where 1=1", "and c in ('a','b,c','it''s')", "and n not in (1,-2.5,3e2)"}},
        {{"select 1"}, {{"", "CHAR", "=", "x"}, {"after", "CHAR", "=", "x"}}, {"select 1"}},
    };
    for (const Case& c : cases) {
        Lines out;
        // List values are split and written again item by item: blanks around commas go, but the
        // comma inside 'b,c' stays as it is part of a quoted item. In the last case the first row
        // has no name, so the list counts as empty and not even the "Where" line is added.
        ASSERT_TRUE(BuildUniverseSelectText(c.lines, HasWhereMark(c.lines), c.params, out).ok());
        EXPECT_EQ(out, c.want);
    }
    // Values and operators become part of a statement. A number has to be a number as a whole,
    // each item of a list is checked on its own, and the operator, which is written without
    // quotes, has to come from the fixed list.
    struct Refused {
        UniverseParameter p;
        std::string message;
    } refused[] = {
        {{"qty", "NUMBER", "=", "1; drop table t"},
         "Parameter qty: \"1; drop table t\" is not a number; nothing was handed over."},
        {{"n", "NUMBER", "in", "1,x"}, "Parameter n: \"x\" is not a number; nothing was handed over."},
        {{"c", "CHAR", "in", "'a,b"},
         "Parameter c: \"'a,b\" is not a list of values; nothing was handed over."},
        {{"c", "CHAR", "= 1 or 1", "x"},
         "Parameter c: the operator \"= 1 or 1\" is not one of the list; nothing was handed over."},
    };
    for (const Refused& r : refused) {
        // The output starts with a line of its own to show that a refusal leaves the caller's text
        // as it was and does not return a partly built statement.
        Lines out{"kept"};
        EXPECT_EQ(BuildUniverseSelectText({"select 1"}, false, {r.p}, out).message(), r.message);
        EXPECT_EQ(out, Lines{"kept"});
    }
    // "WHERE" ending its line is not recognised, as the select window reads it.
    EXPECT_FALSE(HasWhereMark({"select * from t where", "a = 1"}));
    EXPECT_TRUE(HasWhereMark({"select * from t where a = 1"}));
}

// ------------------------------------------------------------------------------------------ windows

class UniverseWindowTest : public ::testing::Test {
  protected:
    // Gives each test its own globals, session and scripted dialogs. Login writes through FData,
    // so FData has to be set first.
    void SetUp() override {
        static int argc = 1;
        static char name[] = "universe_test";
        static char* argv[] = {name, nullptr};
        // Qt allows one application object per process, so the first test creates it and the later
        // ones reuse it. It keeps references to argc and argv, which is why those are static.
        if (!QApplication::instance()) new QApplication(argc, argv);
        data_ = std::make_unique<TFData>();
        params_ = std::make_unique<TFParams>();
        FData = data_.get();
        FParams = params_.get();
        Login("alice");
        dialogs_ = std::make_unique<ScopedAppDialogs>(&scripted_);
        ClearCommandFiles();
    }
    // Windows are locals of the test body and are gone by now. The globals are cleared here
    // because the objects they point to are destroyed right after, together with the fixture.
    void TearDown() override {
        dialogs_.reset();
        FData = nullptr;
        FParams = nullptr;
    }
    // Fills the session slots the windows work from. It can be called again within a test to open
    // a further window as another user, as the test of parameter rights does.
    void Login(const std::string& login, const std::string& server = "SYB1") {
        FData->InstallDirSlot = dir_;
        FData->ServerSlot = server;
        FData->DatabaseSlot = "pubs2";
        FData->LoginSlot = login;
        FData->ServerTypeSlot = "SYB125";
    }
    template <class W>
    std::unique_ptr<W> Open(const std::string& key) {
        // The caller keeps ownership, so a window that closes itself is hidden but still there to
        // be asked for isVisible. Events are processed after show so that work queued during
        // opening is done before the first check.
        auto w = std::make_unique<W>(key);
        w->show();
        QApplication::processEvents();
        return w;
    }
    // Reads the file anew on each call, so the checks see what a window has written and not what
    // it holds in memory. The load status is dropped.
    StringList Store() const {
        StringList s;
        LoadUniverse(Path(kUniverseFileName), s);
        return s;
    }
    // Writes the records directly as RTF, past the checks of the Add functions. A failed ASSERT
    // returns from this helper alone; the calling test runs on.
    void Seed(const Lines& lines) const {
        ASSERT_TRUE(WriteFileAtomic(Path(kUniverseFileName), WriteRtf(StoreOf(lines))).ok());
    }
    std::string Path(const std::string& name) const { return dir_ + "/" + name; }
    // Gives an empty string while no message has been shown. It returns the latest text only, so
    // the same message shown twice in a row cannot be told from one shown once.
    std::string LastMessage() const {
        return scripted_.Messages().empty() ? "" : scripted_.Messages().back();
    }

    // The order of the members matters: dir_ is initialised from tmp_, and dialogs_ holds a
    // pointer to scripted_, so each is declared after the one it needs and destroyed before it.
    TempDir tmp_{"velmora-universe-"};
    const std::string dir_ = tmp_.path();
    std::unique_ptr<TFData> data_;
    std::unique_ptr<TFParams> params_;
    ScriptedDialogs scripted_;
    std::unique_ptr<ScopedAppDialogs> dialogs_;
};

TEST_F(UniverseWindowTest, SaveWindowTakesTheWaitingTextAndSavesIt) {
    // wh9.qry is how the query text reaches the save window. Opening the window reads the file and
    // removes it, and creates the empty store if there is none.
    ASSERT_TRUE(WriteTextLines(Path("wh9.qry"), {"select *", "from titles"}, kSecretFileMode).ok());
    auto w = Open<TFWHAdd>("WHAdd1");
    EXPECT_EQ(w->objectName(), "FWHAdd");
    EXPECT_EQ(w->RESqlCode->toPlainText(), "select *\nfrom titles");
    EXPECT_FALSE(FileExists(Path("wh9.qry")));
    EXPECT_EQ(Store(), EmptyUniverse());
    EXPECT_FALSE(w->SBAdd->isEnabled());
    EXPECT_FALSE(w->SBEdit->isEnabled());
    EXPECT_FALSE(w->SBDelete->isEnabled());

    // Leaving the name box starts the lookup. "titles" is not stored, so Add becomes available;
    // until then all three buttons were off.
    w->CBQryName->setEditText("titles");
    w->CBQryNameExit();
    EXPECT_TRUE(w->SBAdd->isEnabled());
    // The first click has no title to go with the text, so it must end in a message with the store
    // unchanged. The second click, after the title is set, goes through.
    w->SBAddClick();
    EXPECT_EQ(LastMessage(), "Enter Query Title ");
    EXPECT_EQ(Store(), EmptyUniverse());
    w->EQryTitle->setText("All titles");
    w->CBoxDSN->setChecked(true);
    // A later run's text waiting in wh9.qry is not what the user sees, so it is not what is saved.
    ASSERT_TRUE(WriteTextLines(Path("wh9.qry"), {"select 999"}, kSecretFileMode).ok());
    w->SBAddClick();
    EXPECT_EQ(LastMessage(), "Query Added...");
    EXPECT_FALSE(w->SBAdd->isEnabled());
    UniverseQuery q = FindUniverseQuery(Store(), "titles");
    EXPECT_EQ(q.lines, (Lines{"select *", "from titles"}));
    EXPECT_EQ(q.owner, "alice");
    EXPECT_EQ(q.restrictDsn, "Y");
    EXPECT_EQ(q.restrictDb, "N");
}

TEST_F(UniverseWindowTest, SaveWindowRefusesAStoredNameAndWarnsOfBlanks) {
    Seed({"qrystart", "SYB1^pubs2^bob^q^T^select 1^d^N^Y", "qryend", "qryperstart", "qryperend",
          "qryparamstart", "qryparamend"});
    auto w = Open<TFWHAdd>("WHAdd1");
    EXPECT_TRUE(w->SBAdd->isEnabled());  // from the menu, before any lookup
    // Setting the text is enough to bring the warning: the blank is noticed on the change itself,
    // without leaving the box.
    w->CBQryName->setEditText("two words");
    EXPECT_EQ(LastMessage(), "spaces are not allowed, must be a one word ");
    w->CBQryName->setEditText("q");
    w->EQryTitle->setText("again");
    w->RESqlCode->setPlainText("select 2");
    // No lookup ran for "q", so Add is still enabled. The refusal therefore has to come from the
    // check against the stored names at the time of writing.
    w->SBAddClick();
    EXPECT_EQ(LastMessage(), "A query named \"q\" is stored already; nothing was written.");
    EXPECT_EQ(FindUniverseQuery(Store(), "q").lines, (Lines{"select 1"}));
}

// A waiting text made of blanks alone gives nothing to save. The window reports it, closes by
// itself and leaves its key in the close notice slot, as it would after an ordinary close.
TEST_F(UniverseWindowTest, BlankWaitingTextClosesTheSaveWindow) {
    ASSERT_TRUE(WriteTextLines(Path("wh9.qry"), {"  ", ""}, kSecretFileMode).ok());
    auto w = Open<TFWHAdd>("WHAdd1");
    QApplication::processEvents();
    EXPECT_EQ(LastMessage(), "SQL Code is missing....");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(FData->CloseNoticeSlot.Take(), "WHAdd1");
}

TEST_F(UniverseWindowTest, LookupShowsTheQueryAndTwoWindowsEditAndDeleteIt) {
    Seed({"qrystart", "SYB1^pubs2^bob^q^Old^select 1^05/05/2025^Y^N",
          "SYB1^pubs2^bob^q^Old^from t^05/05/2025^Y^N", "qryend", "qryperstart",
          "SYB1^pubs2^bob^q^1^1^1^1^1^d^Y^N", "qryperend", "qryparamstart",
          "SYB1^pubs2^^q^city^CHAR^=^Paris^d", "qryparamend"});
    auto a = Open<TFWHAdd>("WHAdd1");
    auto b = Open<TFWHAdd>("WHAdd2");
    // Both windows load the same version of "q" before either changes it. Finding the name swaps
    // the buttons: Add goes off, Edit comes on.
    for (TFWHAdd* w : {a.get(), b.get()}) {
        w->CBQryName->setEditText("q");
        w->CBQryNameExit();
        EXPECT_FALSE(w->SBAdd->isEnabled());
        EXPECT_TRUE(w->SBEdit->isEnabled());
    }
    EXPECT_EQ(a->RESqlCode->toPlainText(), "select 1\nfrom t");
    EXPECT_EQ(a->EQryTitle->text(), "Old");
    EXPECT_TRUE(a->CBoxDSN->isChecked());
    EXPECT_EQ(a->LOwner->text(), "Owner:  bob");
    EXPECT_EQ(a->LCreateDate->text(), "Created on:  05/05/2025");
    EXPECT_EQ(a->LDatasource->text(), "Datasource:  SYB1");
    EXPECT_EQ(a->LDatabase->text(), "Databases:   pubs2");

    a->RESqlCode->setPlainText("select 2");
    a->SBEditClick();
    EXPECT_EQ(LastMessage(), "Query Modified...");
    // b still holds the text from before a's edit. Its save replaces a's single record with three,
    // so the last writer wins and no line of the earlier version is left between them. The owner
    // stays bob although alice edited.
    b->RESqlCode->setPlainText("select 3\nfrom u\nwhere 1 = 1");
    b->SBEditClick();
    EXPECT_EQ(LastMessage(), "Query Modified...");
    UniverseQuery q = FindUniverseQuery(Store(), "q");
    EXPECT_EQ(q.lines, (Lines{"select 3", "from u", "where 1 = 1"}));
    EXPECT_EQ(q.owner, "bob");

    a->CBQryNameExit();
    a->SBDeleteClick();
    EXPECT_EQ(LastMessage(), "Query Deleted...");
    EXPECT_EQ(Store(), EmptyUniverse());  // text, permission and parameters
    // b does not know that a deleted the query. The delete reads the store again and reports that
    // the name is gone.
    b->CBQryName->setEditText("q");
    b->SBDeleteClick();
    EXPECT_EQ(LastMessage(), "The query \"q\" is no longer stored; nothing was written.");
}

TEST_F(UniverseWindowTest, EditWithoutTheRightIsRefused) {
    // The second and third flags are 0 and alice is not the owner. The query can still be looked
    // up; the rights are checked when a button's handler runs, and each refusal leaves the store
    // alone.
    Seed({"qrystart", "SYB1^pubs2^bob^q^T^select 1^d^N^N", "qryend", "qryperstart",
          "SYB1^pubs2^bob^q^1^0^0^1^1^d^N^N", "qryperend", "qryparamstart", "qryparamend"});
    auto w = Open<TFWHAdd>("WHAdd1");
    w->CBQryName->setEditText("q");
    w->CBQryNameExit();
    w->RESqlCode->setPlainText("select 2");
    w->SBEditClick();
    EXPECT_EQ(LastMessage(), "You have no permission to 'Edit' this query");
    w->SBDeleteClick();
    EXPECT_EQ(LastMessage(), "You have no permission to 'delete' this query");
    EXPECT_EQ(FindUniverseQuery(Store(), "q").lines, (Lines{"select 1"}));
}

TEST_F(UniverseWindowTest, SelectWindowHandsOverTheTextWithConditions) {
    StringList dataSrc;
    DataSourceEntry ase;
    ase.server = "SYB1";
    ase.key = "SYB1_DSN";
    ase.serverGroup = "SYBASE";
    AppendDataSourceEntry(dataSrc, ase);
    FParams->MDataSrc = dataSrc;
    Seed({"qrystart", "SYB1^pubs2^bob^q^T^select * from t^d^N^N", "SYB1^pubs2^bob^secret^T^select 1^d^N^N",
          "qryend", "qryperstart", "SYB1^pubs2^bob^q^1^1^1^1^1^d^N^N",
          "SYB1^pubs2^bob^secret^0^0^0^0^1^d^N^N", "qryperend", "qryparamstart",
          "SYB1^pubs2^^q^city^CHAR^=^O'Hare^d", "SYB1^pubs2^^q^qty^NUMBER^>^10^d",
          "SYB2^x^^q^other^CHAR^=^no^d", "qryparamend"});
    auto w = Open<TFWHSelect>("WHSelect1");
    EXPECT_FALSE(w->SBOK->isEnabled());
    // Calls the handler directly although the button is off, so the handler itself has to cope
    // with no query being chosen and write no file.
    w->SBOKClick();
    EXPECT_FALSE(FileExists(Path("report9.sql")));  // the asking editor keeps its text

    w->CBQueryDropDown();
    // "secret" is listed as well: the list does not look at permissions. They are checked once a
    // name is chosen, and a refusal leaves the text empty and OK disabled.
    ASSERT_EQ(w->CBQuery->count(), 2);
    w->CBQuery->setEditText("secret");
    w->CBQueryChange();
    EXPECT_EQ(LastMessage(), "You do not have Select Permission");
    EXPECT_FALSE(w->SBOK->isEnabled());
    EXPECT_TRUE(w->MQuery->toPlainText().isEmpty());

    w->CBQuery->setEditText("q");
    w->CBQueryChange();
    EXPECT_EQ(w->MQuery->toPlainText(), "select * from t");
    // Cells are addressed here as row, column, with the name in column 1 and the value in column
    // 4. Row 3 stays empty because the third parameter was written from SYB2 and is filtered out
    // for this session.
    EXPECT_EQ(w->StringGrid1->item(1, 1)->text(), "city");
    EXPECT_EQ(w->StringGrid1->item(2, 4)->text(), "10");
    EXPECT_TRUE(w->StringGrid1->item(3, 1)->text().isEmpty());
    EXPECT_TRUE(w->SBOK->isEnabled());
    w->SBOKClick();
    std::string text;
    ASSERT_TRUE(ReadFileText(Path("report9.sql"), text).ok());
    // The quote in O'Hare is doubled and the number 10 stays bare. Each line, the last one
    // included, ends in a line feed.
    EXPECT_EQ(text, "select * from t\nWhere 1=1\nand city = 'O''Hare'\nand qty > 10\n");
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(FData->CloseNoticeSlot.Take(), "WHSelect1");
}

TEST_F(UniverseWindowTest, NameBoxActsOnEnterNotOnEveryLetter) {
    Seed({"qrystart", "SYB1^pubs2^bob^secret^T^select 1^d^N^N", "qryend", "qryperstart",
          "SYB1^pubs2^bob^secret^0^0^0^0^1^d^N^N", "qryperend", "qryparamstart", "qryparamend"});
    auto w = Open<TFWHSelect>("WHSelect1");
    w->CBQuery->lineEdit()->setFocus();
    // Sends real key events to the line edit instead of setting the text, since the point is what
    // typing triggers. The key code is 0 because the edit inserts the event's text.
    for (QChar c : QString("secret")) {
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
        QApplication::sendEvent(w->CBQuery->lineEdit(), &press);
    }
    EXPECT_EQ(w->CBQuery->currentText(), "secret");
    EXPECT_TRUE(scripted_.Messages().empty());
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(w->CBQuery->lineEdit(), &enter);
    // Comparing the whole list proves that Enter ran the check exactly once and that none of the
    // six letters did.
    EXPECT_EQ(scripted_.Messages(), Lines{"You do not have Select Permission"});
}

TEST_F(UniverseWindowTest, ParameterWindowAddsEditsAndDeletes) {
    Seed({"qrystart", "SYB1^pubs2^bob^q^T^select 1^d^N^N", "qryend", "qryperstart",
          "SYB1^pubs2^bob^q^1^1^1^1^1^d^N^N", "qryperend", "qryparamstart", "qryparamend"});
    auto w = Open<TFWHParameter>("WHParameter1");
    EXPECT_FALSE(w->StringGrid1->isEnabled());
    EXPECT_FALSE(w->SBAdd->isEnabled());
    w->CBQueryDropDown();
    EXPECT_EQ(w->CBQuery->count(), 1);
    w->CBQuery->setEditText("");
    w->CBQueryChange();
    EXPECT_EQ(LastMessage(), "You Must Select Query ");
    // Choosing a stored query opens the grid. It has no parameters yet, so Add is on and Edit off.
    w->CBQuery->setEditText("q");
    w->CBQueryChange();
    EXPECT_TRUE(w->StringGrid1->isEnabled());
    EXPECT_TRUE(w->SBAdd->isEnabled());
    EXPECT_FALSE(w->SBEdit->isEnabled());

    // SetCell takes the column first and then the row, the reverse of the grid's item(). Columns 1
    // to 4 are name, type, operator and value.
    w->SetCell(1, 1, "city");
    w->SetCell(2, 1, "CHAR");
    w->SetCell(3, 1, "=");
    w->SetCell(4, 1, "Paris");
    w->SetCell(1, 2, "qty");
    w->SetCell(2, 2, "NUMBER");
    w->SetCell(3, 2, ">");
    // Row 3 is left empty and ends the list, so this row is not saved and two parameters are
    // expected below.
    w->SetCell(1, 4, "skipped");  // after an empty row
    // Returns whether the key may go into the cell. What is allowed depends on the type of the
    // row: 'x' is refused in the NUMBER row 2 but accepted in the CHAR row 1.
    EXPECT_FALSE(w->StringGrid1KeyPress(4, 2, 'x'));
    EXPECT_EQ(LastMessage(), "Invalid number");
    EXPECT_TRUE(w->StringGrid1KeyPress(4, 2, '5'));
    EXPECT_TRUE(w->StringGrid1KeyPress(4, 1, 'x'));
    w->SetCell(4, 2, "10");

    // The type list opens over a named row's type cell only.
    w->StringGrid1SelectCell(2, 3);
    EXPECT_FALSE(w->cb->isVisible());
    // Column 3 of the named row 2 brings up the operator list. Choosing an entry writes it to the
    // cell and hides the list again, so ">" becomes ">=" before saving.
    w->StringGrid1SelectCell(3, 2);
    EXPECT_TRUE(w->CBOpr->isVisible());
    w->CBOprDropDown();
    EXPECT_EQ(w->CBOpr->count(), 11);
    w->CBOpr->setEditText(">=");
    w->CBOprChange();
    EXPECT_EQ(w->Cell(3, 2), ">=");
    EXPECT_FALSE(w->CBOpr->isVisible());

    w->SBAddClick();
    EXPECT_EQ(LastMessage(), "Parameters Have Been Set Successfully...");
    EXPECT_FALSE(w->SBAdd->isEnabled());
    std::vector<UniverseParameter> params = QueryParameters(Store(), "q");
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[1].op, ">=");
    EXPECT_EQ(params[1].value, "10");

    // Choosing the query again loads the saved parameters, and now that some exist Edit is on.
    w->CBQueryChange();
    EXPECT_TRUE(w->SBEdit->isEnabled());
    EXPECT_EQ(w->Cell(1, 2), "qty");
    // A new name does not add a row: the edit replaces the query's parameters as a set, so there
    // are still two and "city" is gone.
    w->SetCell(1, 1, "town");
    w->SBEditClick();
    EXPECT_EQ(LastMessage(), "Parameters Have Been Modified Successfully...");
    params = QueryParameters(Store(), "q");
    ASSERT_EQ(params.size(), 2u);
    EXPECT_EQ(params[0].name, "town");
    w->SBDeleteClick();
    EXPECT_EQ(LastMessage(), "Parameters Have Been Deleted Successfully...");
    EXPECT_TRUE(QueryParameters(Store(), "q").empty());
}

// Unlike the save window, this one does not create a missing store; it reports the file and leaves
// the folder as it is.
TEST_F(UniverseWindowTest, ParameterRightsAndMissingStore) {
    auto w = Open<TFWHParameter>("WHParameter1");
    w->CBQuery->setEditText("q");
    w->CBQueryChange();
    EXPECT_NE(LastMessage().find("Cannot open file"), std::string::npos);
    EXPECT_FALSE(FileExists(Path(kUniverseFileName)));
    Seed({"qrystart", "SYB1^pubs2^bob^q^T^select 1^d^N^N", "qryend", "qryperstart",
          "SYB1^pubs2^bob^q^0^0^0^0^1^d^N^N", "qryperend", "qryparamstart", "qryparamend"});
    w->CBQueryChange();
    EXPECT_EQ(LastMessage(), "You do not have select permission for this query..");
    // The four leading flags are 0, yet bob is the owner, and this window ignores case when it
    // compares the login. So BOB may add parameters where alice was refused.
    Login("BOB");
    auto owner = Open<TFWHParameter>("WHParameter2");
    owner->CBQuery->setEditText("q");
    owner->CBQueryChange();
    EXPECT_TRUE(owner->SBAdd->isEnabled());
}

}  // namespace
