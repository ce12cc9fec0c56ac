// The Cache tab's OK in its three modes as tables of cases, the status bits, the insert batches of the
// views over several databases, and the F8/F9 script in both modes as golden text.
#include "admin/ase/asecaches.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// One row of the table behind the Cache tab's OK. The strings of fields and of loaded stand in the
// same order, name and size first, so a Modify can be read by laying the two rows over each other:
// what differs is what the statement sends.
struct CacheCase {
    const char* name;
    CacheAction action;
    CacheFields fields;
    Lines loaded;
    // An empty stop means the action goes ahead. With a stop text, caption and statement stay
    // blank in the row and are not compared.
    std::string stop, caption, statement;
};

// Calls AseCacheAction once per row and compares the text of the sp_cacheconfig call exactly, so
// the order of the pieces after the name counts: size with an M, type, policy, partitions. An
// empty or unchanged piece is left out without leaving a gap between commas, as in
// 'c1','30M',relaxed.
TEST(AseCacheAction, Cases) {
    // The values as the look-up left them, shared by the Modify rows. In "modify size and policy"
    // 30 differs from 20 and relaxed from strict, so those two are sent; mixed and 4 match and
    // stay out. A Modify that matches throughout still sends the bare name.
    const Lines loaded = {"c1", "20", "20", "mixed", "strict", "4"};
    // Rows that look alike differ on purpose. The default cache, whatever its capitals, sends name
    // and size on Add but may send a type on Modify. Drop checks that a size is there and then
    // sends '0' instead of it. The name is tested for being empty before it is trimmed, so two
    // blanks pass and arrive as ''. Type and policy go bare as identifiers and become a quoted
    // literal otherwise, as 'mixed;drop' does.
    const std::vector<CacheCase> cases = {
        {"add all pieces",
         CacheAction::Add,
         {"c1", "20", "", "mixed", "strict", "4"},
         {},
         "",
         "Cache Add...",
         "exec sp_cacheconfig 'c1','20M',mixed,strict,'cache_partition=4'"},
        {"add of the default cache sends name and size",
         CacheAction::Add,
         {"default data cache", "50", "", "mixed", "relaxed", "2"},
         {},
         "",
         "Cache Add...",
         "exec sp_cacheconfig 'default data cache','50M'"},
        {"add default in capitals",
         CacheAction::Add,
         {"Default Data Cache", "8", "", "mixed", "", ""},
         {},
         "",
         "Cache Add...",
         "exec sp_cacheconfig 'Default Data Cache','8M'"},
        {"add without optional fields",
         CacheAction::Add,
         {" c2 ", " 10 ", "", "", "", ""},
         {},
         "",
         "Cache Add...",
         "exec sp_cacheconfig 'c2','10M'"},
        {"modify nothing changed",
         CacheAction::Modify,
         {"c1", "20", "20", "mixed", "strict", "4"},
         loaded,
         "",
         "Cache Modify...",
         "exec sp_cacheconfig 'c1'"},
        {"modify size and policy",
         CacheAction::Modify,
         {"c1", "30", "20", "mixed", "relaxed", "4"},
         loaded,
         "",
         "Cache Modify...",
         "exec sp_cacheconfig 'c1','30M',relaxed"},
        {"modify of the default cache may send type",
         CacheAction::Modify,
         {"default data cache", "20", "", "logonly", "", ""},
         {"default data cache", "20"},
         "",
         "Cache Modify...",
         "exec sp_cacheconfig 'default data cache',logonly"},
        // Missing loaded lines read as empty: every filled field is sent.
        {"modify without a look-up",
         CacheAction::Modify,
         {"c1", "20", "", "mixed", "strict", "4"},
         {},
         "",
         "Cache Modify...",
         "exec sp_cacheconfig 'c1','20M',mixed,strict,'cache_partition=4'"},
        {"drop",
         CacheAction::Drop,
         {"c1", "20", "", "", "", ""},
         {},
         "",
         "Cache Drop...",
         "exec sp_cacheconfig 'c1','0'"},
        {"drop with no size refused",
         CacheAction::Drop,
         {"c1", "", "", "", "", ""},
         {},
         "No Config Size",
         "",
         ""},
        {"no name", CacheAction::Add, {"", "20", "", "", "", ""}, {}, "No Cache Name", "", ""},
        {"blank name passes the check",
         CacheAction::Add,
         {"  ", "20", "", "", "", ""},
         {},
         "",
         "Cache Add...",
         "exec sp_cacheconfig '','20M'"},
        {"size not a number",
         CacheAction::Add,
         {"c1", "2O", "", "", "", ""},
         {},
         "'2O' is not a valid integer value",
         "",
         ""},
        {"partitions not a number",
         CacheAction::Add,
         {"c1", "20", "", "", "", "x"},
         {},
         "'x' is not a valid integer value",
         "",
         ""},
        {"modified size not a number",
         CacheAction::Modify,
         {"c1", "abc", "", "", "", ""},
         loaded,
         "'abc' is not a valid integer value",
         "",
         ""},
        // A size of 0 would drop the cache; partitions come from 1 to 64.
        {"modified size of nothing",
         CacheAction::Modify,
         {"c1", "0", "", "", "", ""},
         loaded,
         "Config Size(MB) must be from 1 to 2147483647",
         "",
         ""},
        {"negative partitions",
         CacheAction::Add,
         {"c1", "20", "", "", "", "-1"},
         {},
         "Number Of Partitions must be from 1 to 64",
         "",
         ""},
        {"quote in the name, type no identifier",
         CacheAction::Add,
         {"o'c", "5", "", "mixed;drop", "", ""},
         {},
         "",
         "Cache Add...",
         "exec sp_cacheconfig 'o''c','5M','mixed;drop'"},
    };
    // The row's name goes into the trace, since a failed comparison of two statements would not
    // tell which row it came from.
    for (const CacheCase& c : cases) {
        SCOPED_TRACE(c.name);
        const AdminAction a = AseCacheAction(c.action, c.fields, c.loaded);
        EXPECT_EQ(a.stop, c.stop);
        // A refusal ends the row here, so nothing is said about what the action holds beside its
        // stop text.
        if (!c.stop.empty()) continue;
        EXPECT_EQ(a.caption, c.caption);
        // Comparing with a list of one also proves that a single statement is sent, not merely
        // that the expected one is among several.
        EXPECT_EQ(a.statements, Lines{c.statement});
        // Add, Modify and Drop alike run from master and in the window's own session; the rows
        // need no column for either.
        EXPECT_TRUE(a.useMaster);
        EXPECT_EQ(a.runner, AdminRunner::Session);
    }
}

// A pool is one to eight pages of the server's page size.
TEST(AsePoolSizes, ByPageSize) {
    using L = std::vector<std::string>;
    // The sizes are the page size times 1, 2, 4 and 8: 2048 bytes give 2K, 4K, 8K, 16K. The
    // parentheses around the list keep the macro from splitting it at its commas.
    EXPECT_EQ(AsePoolSizes(2048), (L{"2K", "4K", "8K", "16K"}));
    EXPECT_EQ(AsePoolSizes(4096), (L{"4K", "8K", "16K", "32K"}));
    EXPECT_EQ(AsePoolSizes(8192), (L{"8K", "16K", "32K", "64K"}));
    EXPECT_EQ(AsePoolSizes(16384), (L{"16K", "32K", "64K", "128K"}));
    // A page size of 0 gives an empty list and not four entries of 0K.
    EXPECT_TRUE(AsePoolSizes(0).empty());
}

// The pool version of the OK button. The statement carries cache, pool size and then the I/O size,
// the first two trimmed before they are quoted.
TEST(AsePoolAction, Cases) {
    struct Case {
        CacheAction action;
        std::string size, stop, caption, statement;
    };
    // Drop takes no notice of the size field: empty is fine and '0M' is sent. Add refuses the same
    // empty field as no integer. Modify refuses 0, because the text '0M' would be just what Drop
    // sends.
    const std::vector<Case> cases = {
        {CacheAction::Add, "16", "", "Pool Add...", "exec sp_poolconfig 'c1','16M','16K'"},
        {CacheAction::Modify, " 8 ", "", "Pool Modify...", "exec sp_poolconfig 'c1','8M','16K'"},
        {CacheAction::Drop, "", "", "Pool Drop...", "exec sp_poolconfig 'c1','0M','16K'"},
        {CacheAction::Add, "", "'' is not a valid integer value", "", ""},
        // A pool of 0 MB is a drop.
        {CacheAction::Modify, "0", "Size(MB) must be from 1 to 2147483647", "", ""},
    };
    for (const Case& c : cases) {
        // The cache name has a leading blank, so each expected 'c1' also checks the trimming. The
        // I/O size stays at 16K for the whole table.
        const AdminAction a = AsePoolAction(c.action, " c1", c.size, "16K");
        EXPECT_EQ(a.stop, c.stop);
        if (!c.stop.empty()) continue;
        EXPECT_EQ(a.caption, c.caption);
        EXPECT_EQ(a.statements, Lines{c.statement});
    }
}

// Binding and unbinding differ in more than the procedure name. A bind names the cache first and
// the database after it; an unbind has no cache in its text, because the object alone identifies
// the binding.
TEST(AseBindingAction, BindAndUnbind) {
    struct Case {
        const char* name;
        CacheAction action;
        BindingFields fields;
        std::string stop, caption, statement;
        // Where the statement must run: from master, or in the named database. singleUser names
        // the database that has to be in single-user mode for the run, and is empty when none has
        // to be.
        bool master;
        std::string database, singleUser;
    };
    // Binding a database runs from master, while a table or index is bound from inside its own
    // database. The three unbinds with a database run inside it and ask for single-user mode. In
    // sp_bindcache the database is a bare word when it is an identifier (db1) and a literal
    // otherwise ('my db'); sp_unbindcache gets a literal either way. Owner and table share one
    // literal, so the quote in t'1 is doubled within 'dbo.t''1'.
    const std::vector<Case> cases = {
        {"bind database",
         CacheAction::Add,
         {BindObject::Database, "c1", "db1", "", "", ""},
         "",
         "Object Add...",
         "exec sp_bindcache 'c1','db1'",
         true,
         "",
         ""},
        {"bind table",
         CacheAction::Add,
         {BindObject::Table, "c1", "db1", "dbo", "t1", ""},
         "",
         "Object Add...",
         "exec sp_bindcache 'c1',db1,'dbo.t1'",
         false,
         "db1",
         ""},
        {"bind index",
         CacheAction::Add,
         {BindObject::Index, "c1", "db1", "dbo", "t1", "ix1"},
         "",
         "Object Add...",
         "exec sp_bindcache 'c1',db1,'dbo.t1','ix1'",
         false,
         "db1",
         ""},
        {"bind table of a database that is no identifier",
         CacheAction::Add,
         {BindObject::Table, "c1", "my db", "dbo", "t'1", ""},
         "",
         "Object Add...",
         "exec sp_bindcache 'c1','my db','dbo.t''1'",
         false,
         "my db",
         ""},
        {"unbind database",
         CacheAction::Drop,
         {BindObject::Database, "c1", "db1", "", "", ""},
         "",
         "Object Drop...",
         "exec sp_unbindcache 'db1'",
         false,
         "db1",
         "db1"},
        {"unbind table",
         CacheAction::Drop,
         {BindObject::Table, "c1", "db1", "dbo", "t1", ""},
         "",
         "Object Drop...",
         "exec sp_unbindcache 'db1','dbo.t1'",
         false,
         "db1",
         "db1"},
        {"unbind index",
         CacheAction::Drop,
         {BindObject::Index, "c1", " db1 ", "dbo", "t1", "ix1"},
         "",
         "Object Drop...",
         "exec sp_unbindcache 'db1','dbo.t1','ix1'",
         false,
         "db1",
         "db1"},
        // Without a database the old form dropped the whole cache.
        {"unbind of no database",
         CacheAction::Drop,
         {BindObject::Database, "c1", "", "", "", ""},
         "No Database Name",
         "",
         "",
         true,
         "",
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const BindingAction b = AseBindingAction(c.action, c.fields);
        EXPECT_EQ(b.action.stop, c.stop);
        if (!c.stop.empty()) {
            // A refused binding must also come back without statements. The remaining columns of
            // such a row, master among them, are not compared.
            EXPECT_TRUE(b.action.statements.empty());
            continue;
        }
        EXPECT_EQ(b.action.caption, c.caption);
        EXPECT_EQ(b.action.statements, Lines{c.statement});
        // The run place is checked along with the text, since the same statement sent from another
        // database would work on other objects.
        EXPECT_EQ(b.action.useMaster, c.master);
        EXPECT_EQ(b.action.database, c.database);
        EXPECT_EQ(b.singleUserDatabase, c.singleUser);
    }
    // A binding can be added or dropped but not changed. Modify is no error: stop is empty and a
    // caption is set, yet there is nothing to run, so a caller has to look at the statements and
    // not just at stop.
    const BindingAction modify =
        AseBindingAction(CacheAction::Modify, {BindObject::Table, "c1", "db1", "dbo", "t1", ""});
    EXPECT_TRUE(modify.action.stop.empty());
    EXPECT_TRUE(modify.action.statements.empty());
    EXPECT_EQ(modify.action.caption, "Object Modify...");
}

// The flags come in the order of AseCacheStatusBits, one per query, and are applied to the view in
// that order. Moving an entry in that list would therefore change which text wins when several
// bits are set.
TEST(AseCacheStatusBits, LaterBitsOverrideAndPolicyDefaultsToStrict) {
    // The three texts are status, type and policy. The status starts filled so that the first call
    // can show it is kept.
    const AseCacheStatusView before{"Status: Active", "", ""};
    // Nothing of 32, 64, 128: the label keeps its text; no 256: strict.
    AseCacheStatusView v = ApplyCacheStatusBits(before, {false, false, false, false, false, false, false});
    EXPECT_EQ(v.status, "Status: Active");
    EXPECT_EQ(v.policy, "strict");
    // Flags 3 and 4 are both set and the result is Pending/Active. In the next call flags 4 and 5
    // are set and give Active/Delete, the text of the later one. Flag 6 is set here and clear
    // there, which turns the policy from strict to relaxed.
    v = ApplyCacheStatusBits({"", "", ""}, {true, true, false, true, true, false, true});
    EXPECT_EQ(v.status, "Status: Pending/Active");
    EXPECT_EQ(v.type, "logonly");
    EXPECT_EQ(v.policy, "relaxed");
    v = ApplyCacheStatusBits({"", "", ""}, {false, false, true, false, true, true, false});
    EXPECT_EQ(v.status, "Status: Active/Delete");
    EXPECT_EQ(v.type, "mixed");
    // Entry 6 is the bit 256. The query returns the cache's name if the bit is set and no row if
    // it is not, so the flag is simply whether a row came back. The quote in the name is doubled.
    EXPECT_EQ(AseCacheStatusSql("o'c", AseCacheStatusBits()[6]),
              (Lines{"select convert(varchar(255),name) name", "from master..sysconfigures ",
                     "where config=19 ", "and status &256 = 256 ", "and name = 'o''c'"}));
}

// A batch is closed when its count has gone above the limit, not when it reaches it, so a limit of
// 100 yields batches of 101.
TEST(InsertBatches, MoreThanAHundredPendingRun) {
    Lines inserts;
    for (int i = 0; i < 150; ++i) inserts.push_back("insert " + std::to_string(i));
    const auto runs = InsertBatches(inserts, 100);
    ASSERT_EQ(runs.size(), 2u);
    // Inserts 0 to 100 make the first batch of 101 and 101 to 149 the remaining 49. No insert is
    // lost or sent twice at the seam, which the check on front() pins down.
    EXPECT_EQ(runs[0].size(), 101u);
    EXPECT_EQ(runs[1].size(), 49u);
    EXPECT_EQ(runs[1].front(), "insert 101");
    // A limit of 0 means no splitting: the 150 inserts stay in one batch.
    EXPECT_EQ(InsertBatches(inserts, 0).size(), 1u);
    // With exactly 101 lines the batch closes on the last one, and no empty batch may follow it.
    EXPECT_EQ(InsertBatches(Lines(101, "x"), 100).size(), 1u);
    EXPECT_TRUE(InsertBatches({}, 100).empty());
}

TEST(AseBindingViews, WorkTableInsertsQuoteEveryValue) {
    // The database is put in as the second value, after the cache. The last argument says whether
    // the row is an index row: with false the fourth value, here U, is left out, with true it is
    // written as the fifth column.
    EXPECT_EQ(AseBindingInsert("temp1_ab", "db'1", {"c1", "dbo", "t1", "U"}, false),
              "insert into tempdb..temp1_ab values('c1','db''1','dbo','t1')");
    EXPECT_EQ(AseBindingInsert("temp1_ab", "db1", {"c1", "dbo", "t1", "ix"}, true),
              "insert into tempdb..temp1_ab values('c1','db1','dbo','t1','ix')");
    // Given a name, the query narrows the list to that one database, so an empty result means it
    // may not be read.
    EXPECT_EQ(AseUsableDatabasesSql("pubs2"),
              (Lines{"select d.name", "from master..sysdatabases d ", "where status2&16 != 16 ",
                     "and status&32 != 32 and status&64 != 64 and status&256 != 256 ", "and d.name='pubs2'",
                     "order by 1"}));
    // The database name is needed three times, once in "use" and twice in the join, and has to be
    // delimited in each place. The cache name is a value and goes in as a literal.
    const Lines rows = AseTableBindingRowsSql("my db", "c1");
    EXPECT_EQ(rows[0], "use [my db]");
    EXPECT_EQ(rows[3], "from [my db]..sysattributes t, [my db]..sysobjects o ");
    EXPECT_EQ(rows.back(), "and char_value = 'c1'");
}

// Compares the whole script as one text, because the order of the blocks and the place of each
// "go" matter as much as the statements themselves.
TEST(CacheBindingScript, BothModes) {
    // Database bindings are pairs of database and cache. They come first in the script, under a
    // single "use master".
    const std::vector<Lines> dbBindings = {{"db1", "c1"}};
    std::vector<CacheScriptDatabase> databases(2);
    databases[0].name = "db1";
    databases[0].tables = {{"dbo", "sysobjects", "S", "c1"}, {"dbo", "t1", "U", "c1"}};
    // Two indexes in two caches and of two owners, to show that cache and owner are taken from the
    // row and not from the block.
    databases[0].indexes = {{"dbo", "t1", "ix1", "U", "c1"}, {"joe", "t2", "ix2", "U", "c2"}};
    databases[1].name = "db2";
    // This database also has a system table, in second place, but gets no single-user lines in the
    // expected text; db1, which lists its system table first, does.
    databases[1].tables = {{"dbo", "t9", "U", "c1"}, {"dbo", "sysusers", "S", "c1"}};
    // For db1 single-user mode is switched on before the table block and off after the last index,
    // before the script moves on to db2. sp_dboption runs from master, the checkpoint after it in
    // the database itself, hence the two changes of "use". The index heading is repeated for the
    // second index, but its "use" is not.
    const std::string bind =
        "----- database bindings\nuse master\ngo\nexec sp_bindcache 'c1','db1'\ngo\n"
        "use master\ngo\nexec sp_dboption 'db1','single user', true\ngo\nuse db1\ngo\ncheckpoint\ngo\n"
        "----- table  bindings\nuse db1\ngo\n"
        "exec sp_bindcache 'c1',db1,'dbo.sysobjects'\ngo\nexec sp_bindcache 'c1',db1,'dbo.t1'\ngo\n"
        "----- index  bindings\nuse db1\ngo\nexec sp_bindcache 'c1',db1,'dbo.t1','ix1'\ngo\n"
        "----- index  bindings\nexec sp_bindcache 'c2',db1,'joe.t2','ix2'\ngo\n"
        "use master\ngo\nexec sp_dboption 'db1','single user', false\ngo\nuse db1\ngo\ncheckpoint\ngo\n"
        "----- table  bindings\nuse db2\ngo\n"
        "exec sp_bindcache 'c1',db2,'dbo.t9'\ngo\nexec sp_bindcache 'c1',db2,'dbo.sysusers'\ngo\n";
    // The same blocks in the same order as the bind text. The cache is gone from each statement,
    // so ix2, bound to c2, reads just like ix1, and the database is a literal throughout.
    const std::string unbind =
        "----- database unbindings\nuse master\ngo\nexec sp_unbindcache 'db1'\ngo\n"
        "use master\ngo\nexec sp_dboption 'db1','single user', true\ngo\nuse db1\ngo\ncheckpoint\ngo\n"
        "----- table  unbindings\nuse db1\ngo\n"
        "exec sp_unbindcache 'db1','dbo.sysobjects'\ngo\nexec sp_unbindcache 'db1','dbo.t1'\ngo\n"
        "----- index  unbindings\nuse db1\ngo\nexec sp_unbindcache 'db1','dbo.t1','ix1'\ngo\n"
        "----- index  unbindings\nexec sp_unbindcache 'db1','joe.t2','ix2'\ngo\n"
        "use master\ngo\nexec sp_dboption 'db1','single user', false\ngo\nuse db1\ngo\ncheckpoint\ngo\n"
        "----- table  unbindings\nuse db2\ngo\n"
        "exec sp_unbindcache 'db2','dbo.t9'\ngo\nexec sp_unbindcache 'db2','dbo.sysusers'\ngo\n";
    // Puts a newline after each line, the last one included, so the expected texts must end in one
    // too.
    auto text = [](const Lines& lines) {
        std::string t;
        for (const std::string& l : lines) t += l + "\n";
        return t;
    };
    EXPECT_EQ(text(CacheBindingScript(CacheScriptMode::Bind, dbBindings, databases)), bind);
    EXPECT_EQ(text(CacheBindingScript(CacheScriptMode::Unbind, dbBindings, databases)), unbind);
    // A database without table or index rows adds nothing, not even a heading or a "use", so the
    // script may come back empty.
    EXPECT_TRUE(CacheBindingScript(CacheScriptMode::Bind, {}, {{"db3", {}, {}}}).empty());
    // The mode decides the file name. The message names the file for its own mode, so the two
    // functions have to agree.
    EXPECT_EQ(CacheScriptFile(CacheScriptMode::Unbind), "cacheunbind.sql");
    EXPECT_EQ(CacheScriptMessage(CacheScriptMode::Bind), "output saved to cachebind.sql");
    // A database that is no identifier: a literal beside the object, delimited in "use".
    std::vector<CacheScriptDatabase> odd(1);
    odd[0].name = "my db";
    odd[0].tables = {{"dbo", "t1", "U", "c1"}};
    // No system table here, so the script opens with the table heading straight away. The blank in
    // the name calls for brackets in "use" and quotes as an argument.
    EXPECT_EQ(text(CacheBindingScript(CacheScriptMode::Bind, {}, odd)),
              "----- table  bindings\nuse [my db]\ngo\nexec sp_bindcache 'c1','my db','dbo.t1'\ngo\n");
}

}  // namespace

// The binding reads name the database as ASE of the window's version reads it.
TEST(AseCacheReads, DatabaseNamedForTheVersion) {
    // For version 125 the name goes in double quotes, which the server takes as a name and not as
    // a string once quoted_identifier is on. The setting therefore comes first and in a batch of
    // its own, ahead of the "use" that relies on it.
    const std::vector<std::string> old = AseBindOwnerNamesSql("Sales-2024", 125);
    EXPECT_EQ(old, (std::vector<std::string>{
                       "set quoted_identifier on", "go", "use \"Sales-2024\"", "go",
                       "select distinct user_name(uid) from \"Sales-2024\"..sysobjects", "order by 1"}));
    // For 157 brackets do the work without a setting, so "use" is already the first line.
    EXPECT_EQ(AseBindOwnerNamesSql("Sales-2024", 157)[0], "use [Sales-2024]");
    // A plain identifier needs no delimiter, and the older version then gets no "set" line either.
    EXPECT_EQ(AseBindOwnerNamesSql("pubs2", 125)[0], "use pubs2");
}
