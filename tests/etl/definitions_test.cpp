#include "etl/definitions.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "platform/files/files.h"
#include "tests/support/programsatonce.h"
#include "tests/support/tempdir.h"

namespace {

// What real catalogues and users put in names: reserved words, quotes, "^", line breaks, and texts one
// byte short of their field.
const std::string kLongName(29, 'n');
const DefinitionScope kScope{"SYB_PROD^1", "order"};
const DefinitionScope kOther{"SYB_PROD^1", "select"};

std::string Bytes(const std::string& path) {
    std::string b;
    EXPECT_TRUE(ReadFileText(path, b).ok());
    return b;
}

std::string FieldAt(const std::string& bytes, size_t offset, size_t width) {
    return bytes.substr(offset, width);
}

ColumnMapRecord ColumnRow(const std::string& name, const DefinitionScope& scope, const std::string& src) {
    ColumnMapRecord r;
    r.mapname = "sch'map";
    r.colmapname = name;
    r.scope = scope;
    r.srccol = src;
    r.srctype = "varchar(30)";
    r.tgtcol = "line\nbreak";
    r.tgttype = "VARCHAR2";
    r.exprfmt = "A.\"key\"~DD/MM/YYYY";
    return r;
}

template <class R>
void ExpectLayout(const std::vector<std::pair<std::string, size_t>>& expected, size_t size,
                  const std::string& tag, size_t tagWidth) {
    using C = DefinitionCodec<R>;
    EXPECT_EQ(C::Size(), size);
    EXPECT_EQ(C::Tag(), tag);
    EXPECT_EQ(C::TagWidth(), tagWidth);
    ASSERT_EQ(C::Fields().size(), expected.size());
    size_t end = tagWidth;
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(C::Fields()[i].name, expected[i].first);
        EXPECT_EQ(C::Fields()[i].offset, expected[i].second) << expected[i].first;
        end = C::Fields()[i].offset + C::Fields()[i].width;
    }
    EXPECT_LE(end, size);
}

TEST(EtlDefinitions, EveryLayoutHasItsOffsetsAndSize) {
    ExpectLayout<FlatFileRecord>(
        {{"ffname", 5}, {"fname", 35}, {"delimiter", 135}, {"colname", 141}, {"coltype", 171}}, 180, "FF",
        5);
    ExpectLayout<SchemaMapRecord>({{"mapname", 5},
                                   {"scopeserver", 35},
                                   {"scopedb", 65},
                                   {"side", 95},
                                   {"srvrname", 97},
                                   {"srvrkind", 127},
                                   {"owner", 129},
                                   {"dbname", 159},
                                   {"tabname", 189},
                                   {"cardinality", 219}},
                                  223, "SCH", 5);
    ExpectLayout<ColumnMapRecord>({{"mapname", 5},
                                   {"colmapname", 35},
                                   {"scopeserver", 65},
                                   {"scopedb", 95},
                                   {"srccol", 205},
                                   {"srctype", 255},
                                   {"tgtcol", 420},
                                   {"tgttype", 470},
                                   {"exprfmt", 485}},
                                  584, "COL", 5);
    ExpectLayout<ConditionRecord>(
        {{"colmapname", 5}, {"scopeserver", 35}, {"scopedb", 65}, {"condition", 95}}, 195, "CND", 5);
    ExpectLayout<TransformRecord>({{"tfname", 10},
                                   {"colmapname", 40},
                                   {"scopeserver", 70},
                                   {"scopedb", 100},
                                   {"rowcount", 130},
                                   {"truncate", 140},
                                   {"del", 142},
                                   {"constraints", 144}},
                                  146, "TF", 10);
    ExpectLayout<LookupRecord>({{"mapname", 5},
                                {"scopeserver", 35},
                                {"scopedb", 65},
                                {"srvrname", 95},
                                {"srvrkind", 125},
                                {"owner", 127},
                                {"dbname", 157},
                                {"tabname", 187}},
                               217, "LKP", 5);
}

TEST(EtlDefinitions, TransformRecordBytesAreExact) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<TransformRecord> store(dir.path());
    ASSERT_TRUE(store.Save("tf", kScope, {{"tf", "map'1", kScope, "1000", "Y", "N", "Y"}}).ok());
    std::string expected(146, '\0');
    expected.replace(0, 2, "TF");
    expected.replace(10, 2, "tf");
    expected.replace(40, 5, "map'1");
    expected.replace(70, kScope.server.size(), kScope.server);
    expected.replace(100, kScope.database.size(), kScope.database);
    expected.replace(130, 4, "1000");
    expected.replace(140, 1, "Y");
    expected.replace(142, 1, "N");
    expected.replace(144, 1, "Y");
    EXPECT_EQ(Bytes(store.Path()), expected);
}

TEST(EtlDefinitions, HostileTextsRoundTripByteForByte) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<ColumnMapRecord> store(dir.path());
    std::vector<ColumnMapRecord> rows = {ColumnRow(kLongName, kScope, "dbo.order A"),
                                         ColumnRow(kLongName, kScope, std::string(49, 'c')),
                                         ColumnRow(kLongName, kScope, "")};
    ASSERT_TRUE(store.Save(kLongName, kScope, rows).ok());
    const std::string first = Bytes(store.Path());
    ASSERT_EQ(first.size(), 3u * 584u);
    EXPECT_EQ(FieldAt(first, 584 + 205, 50), std::string(49, 'c') + '\0');

    std::vector<ColumnMapRecord> back;
    ASSERT_TRUE(store.Records(kLongName, kScope, back).ok());
    ASSERT_EQ(back.size(), 3u);
    for (size_t i = 0; i < rows.size(); ++i) {
        EXPECT_EQ(back[i].srccol, rows[i].srccol);
        EXPECT_EQ(back[i].tgtcol, "line\nbreak");
        EXPECT_EQ(back[i].exprfmt, "A.\"key\"~DD/MM/YYYY");
        EXPECT_EQ(back[i].scope, kScope);
    }
    // Written again from what was read, the file is the same bytes.
    ASSERT_TRUE(store.Replace(kLongName, kScope, back).ok());
    EXPECT_EQ(Bytes(store.Path()), first);
}

TEST(EtlDefinitions, OverlongTextIsRefusedNamingFieldAndLimit) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<ColumnMapRecord> store(dir.path());
    ASSERT_TRUE(store.Save("m", kScope, {ColumnRow("m", kScope, "A.x")}).ok());
    const std::string before = Bytes(store.Path());

    struct Case {
        std::string field;
        ColumnMapRecord record;
        std::string limit;
    };
    ColumnMapRecord longSource = ColumnRow("m", kScope, std::string(50, 's'));
    ColumnMapRecord longExpression = ColumnRow("m", kScope, "A.x");
    longExpression.exprfmt = std::string(90, 'e') + "~DD/MM/YYYY";
    for (const Case& c :
         {Case{"srccol", longSource, "50 bytes"}, Case{"exprfmt", longExpression, "99 bytes"}}) {
        Status s = store.Replace("m", kScope, {c.record});
        ASSERT_FALSE(s.ok()) << c.field;
        EXPECT_NE(s.message().find(c.field), std::string::npos) << s.message();
        EXPECT_NE(s.message().find(c.limit), std::string::npos) << s.message();
        // A refused Edit keeps the stored definition.
        EXPECT_EQ(Bytes(store.Path()), before);
    }
    EXPECT_FALSE(
        store.Save(std::string(30, 'n'), kScope, {ColumnRow(std::string(30, 'n'), kScope, "A.x")}).ok());
    EXPECT_EQ(Bytes(store.Path()), before);
}

TEST(EtlDefinitions, SaveRefusesAStoredNameOfItsScopeOnly) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<ConditionRecord> store(dir.path());
    ASSERT_TRUE(store.Save("m", kScope, {{"m", kScope, "A.x = 1"}}).ok());
    Status again = store.Save("m", kScope, {{"m", kScope, "A.x = 2"}});
    ASSERT_FALSE(again.ok());
    EXPECT_NE(again.message().find("use Edit"), std::string::npos);
    ASSERT_TRUE(store.Save("m", kOther, {{"m", kOther, "A.x = 3"}}).ok());

    std::vector<ConditionRecord> mine;
    ASSERT_TRUE(store.Records("m", kScope, mine).ok());
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine[0].condition, "A.x = 1");
}

TEST(EtlDefinitions, DeleteAndEditTouchOneScopeAndKeepTheRestInOrder) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<ConditionRecord> store(dir.path());
    ASSERT_TRUE(store.Save("a", kScope, {{"a", kScope, "1"}, {"a", kScope, ""}}).ok());
    ASSERT_TRUE(store.Save("m", kScope, {{"m", kScope, "2"}}).ok());
    ASSERT_TRUE(store.Save("m", kOther, {{"m", kOther, "3"}}).ok());
    ASSERT_TRUE(store.Save("z", kScope, {{"z", kScope, "4"}}).ok());
    const std::string all = Bytes(store.Path());
    // A record of another kind's tag and a torn record at the end, as an interrupted writer leaves.
    std::string foreign(195, '\0');
    foreign.replace(0, 3, "XYZ");
    ASSERT_TRUE(WriteFileAtomic(store.Path(), all + foreign + std::string(40, 'x')).ok());

    int removed = 0;
    ASSERT_TRUE(store.Delete("m", kScope, removed).ok());
    EXPECT_EQ(removed, 1);
    const std::string after = Bytes(store.Path());
    EXPECT_EQ(after, all.substr(0, 2 * 195) + all.substr(3 * 195, 2 * 195) + foreign);

    std::vector<std::string> names;
    ASSERT_TRUE(store.Names(kScope, names).ok());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "z"}));
    ASSERT_TRUE(store.Names(kOther, names).ok());
    EXPECT_EQ(names, (std::vector<std::string>{"m"}));

    // Edit replaces in one rewrite and moves the definition to the end.
    ASSERT_TRUE(store.Replace("a", kScope, {{"a", kScope, "new"}}).ok());
    std::vector<ConditionRecord> all2;
    ASSERT_TRUE(store.ReadAll(all2).ok());
    ASSERT_EQ(all2.size(), 3u);
    EXPECT_EQ(all2[0].condition, "3");
    EXPECT_EQ(all2[1].condition, "4");
    EXPECT_EQ(all2[2].condition, "new");

    ASSERT_TRUE(store.Delete("z", kScope, removed).ok());
    ASSERT_TRUE(store.Delete("a", kScope, removed).ok());
    ASSERT_TRUE(store.Delete("m", kOther, removed).ok());
    EXPECT_EQ(Bytes(store.Path()), foreign);
}

TEST(EtlDefinitions, FlatFilesAreSeenFromEveryScope) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<FlatFileRecord> store(dir.path());
    const std::vector<FlatFileRecord> rows = {{"ff", "/data/in put.csv", "tab", "key", "NUMBER"},
                                              {"ff", "/data/in put.csv", "tab", "desc", ""}};
    ASSERT_TRUE(store.Save("ff", kScope, rows).ok());
    std::vector<FlatFileRecord> back;
    ASSERT_TRUE(store.Records("ff", DefinitionScope{"other", "db"}, back).ok());
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[1].colname, "desc");
    EXPECT_EQ(back[1].coltype, "");
    EXPECT_FALSE(store.Save("ff", DefinitionScope{"other", "db"}, rows).ok());
}

TEST(EtlDefinitions, LookupRecordsAreWrittenByTheirCodec) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<LookupRecord> store(dir.path());
    ASSERT_TRUE(store.Save("sch", kScope, {{"sch", kScope, "ORA_LKP", "O", "SCOTT", "", "DEPT"}}).ok());
    const std::string b = Bytes(store.Path());
    ASSERT_EQ(b.size(), 217u);
    EXPECT_EQ(FieldAt(b, 0, 4), std::string("LKP") + '\0');
    EXPECT_EQ(FieldAt(b, 95, 8), std::string("ORA_LKP") + '\0');
    EXPECT_EQ(FieldAt(b, 125, 2), std::string("O") + '\0');
    EXPECT_EQ(FieldAt(b, 187, 5), std::string("DEPT") + '\0');
    std::vector<LookupRecord> back;
    ASSERT_TRUE(store.Records("sch", kScope, back).ok());
    ASSERT_EQ(back.size(), 1u);
    EXPECT_EQ(back[0].owner, "SCOTT");
}

// Programs saving definitions of one kind at once: every save that answered OK is kept.
TEST(EtlDefinitions, ProgramsSavingAtOnceKeepEveryDefinition) {
    TempDir dir("velmora-etldefs-");
    constexpr int kPrograms = 4;
    constexpr int kEach = 20;
    EXPECT_TRUE(ProgramsAtOnce(kPrograms, [&](int p) {
        DefinitionStore<ConditionRecord> store(dir.path());
        for (int i = 0; i < kEach; ++i) {
            const std::string name = "p" + std::to_string(p) + "c" + std::to_string(i);
            if (!store.Save(name, kScope, {{name, kScope, "a = 1"}, {name, kScope, "b = 2"}}).ok())
                return false;
        }
        return true;
    }));
    std::vector<std::string> names;
    ASSERT_TRUE(DefinitionStore<ConditionRecord>(dir.path()).Names(kScope, names).ok());
    EXPECT_EQ(names.size(), static_cast<size_t>(kPrograms * kEach));
    std::vector<ConditionRecord> records;
    ASSERT_TRUE(DefinitionStore<ConditionRecord>(dir.path()).Records("p3c19", kScope, records).ok());
    EXPECT_EQ(records.size(), 2u);
}

TEST(EtlDefinitions, AFileThatCannotBeWrittenIsAnError) {
    TempDir dir("velmora-etldefs-");
    DefinitionStore<ConditionRecord> store(dir / "missing-folder");
    Status s = store.Save("m", kScope, {{"m", kScope, "x"}});
    ASSERT_FALSE(s.ok());
    EXPECT_NE(s.message().find("cond.db"), std::string::npos);
}

// A store that cannot be opened says which one in the texts the users know, the path after it.
template <class R>
std::string DeleteFailure(const std::string& folder) {
    int removed = 0;
    Status s = DefinitionStore<R>(folder).Delete("m", kScope, removed);
    return s.ok() ? std::string() : s.message();
}

TEST(EtlDefinitions, AStoreThatCannotBeOpenedIsNamedAsTheUsersKnowIt) {
    TempDir dir("velmora-etldefs-");
    const std::string missing = dir / "missing-folder";
    const std::pair<std::string, std::string> cases[] = {
        {DeleteFailure<SchemaMapRecord>(missing), "Cannot open smapping DATABASE. "},
        {DeleteFailure<FlatFileRecord>(missing), "Cannot open flatfile DATABASE. "},
        {DeleteFailure<LookupRecord>(missing), "Cannot open lookup DATABASE. "},
        {DeleteFailure<ColumnMapRecord>(missing), "Cannot open mapping DATABASE. "},
        {DeleteFailure<ConditionRecord>(missing), "Cannot open conditions DATABASE. "},
        {DeleteFailure<TransformRecord>(missing), "Cannot open transform DATABASE. "},
    };
    for (const auto& [message, opening] : cases) {
        EXPECT_EQ(message.rfind(opening, 0), 0u) << message;
        EXPECT_NE(message.find(missing), std::string::npos) << message;
    }
}

}  // namespace
