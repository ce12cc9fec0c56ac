#include "common/session/clientfiles.h"

#include <gtest/gtest.h>

namespace {

// Mixed case, a section without QUERY, auxiliary servers, LF and CR LF mixed by the reader upstream.
const std::vector<std::string> kSqlIni = {"[syb1]",
                                          "MASTER=TCP,host1,5000",
                                          "query=tcp,host1,5000",
                                          "",
                                          "[SYB1_BS]",
                                          "QUERY=TCP,host1,5001",
                                          "[NOQUERY]",
                                          "MASTER=TCP,hostn,4100",
                                          "[SYB2]",
                                          "MASTER=TCP,host2,5100",
                                          "QUERY=TCP,host2,5100"};

// Entries with and without blank lines between them, HOST and PORT on separate lines.
const std::vector<std::string> kTns = {
    "ORA1 =",
    " (DESCRIPTION =",
    "     (ADDRESS_LIST =",
    "         (ADDRESS = (PROTOCOL = TCP)(HOST = dbhost)(PORT = 1521))",
    "     )",
    "     (CONNECT_DATA =",
    "         (SERVER = DEDICATED)",
    "         (SERVICE_NAME = orcl)",
    "     )",
    " )",
    "ORA2=",
    "  (DESCRIPTION =",
    "    (ADDRESS = (PROTOCOL = TCP)",
    "      (HOST = portal.example.com)",
    "      (PORT = 1522))",
    "    (CONNECT_DATA = (SERVICE_NAME = two)))",
    "",
    "ORA3 =",
    "  (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = h3)(PORT = 1523)))"};

}  // namespace

TEST(EntryLines, AsWritten) {
    EXPECT_EQ(EntryLines(ClientFileKind::SqlIni, "SYB1", "h1", "5000", "", false),
              (std::vector<std::string>{"", "[SYB1]", "MASTER=TCP,h1,5000", "QUERY=TCP,h1,5000"}));
    EXPECT_EQ(EntryLines(ClientFileKind::SqlMs, "MS1", "h", "1433", "", false),
              (std::vector<std::string>{"", "[MS1]", "QUERY=TCP,h,1433"}));
    std::vector<std::string> tns = EntryLines(ClientFileKind::TnsNames, "ORA9", "h9", "1521", "svc", true);
    EXPECT_EQ(tns,
              (std::vector<std::string>{"", "ORA9 =", " (DESCRIPTION =", "     (ADDRESS_LIST =",
                                        "         (ADDRESS = (PROTOCOL = TCP)(HOST = h9)(PORT = 1521))",
                                        "     )", "     (CONNECT_DATA =", "         (SERVER = DEDICATED)",
                                        "         (SERVICE_NAME = svc)", "     )", " )", ""}));
    EXPECT_EQ(EntryLines(ClientFileKind::TnsNames, "O", "h", "1", "s", false).size(), tns.size() - 1);
}

TEST(FindSectionAddress, OwnSectionOnlyAndXWhenThereIsNone) {
    ServerAddress a = FindSectionAddress(kSqlIni, "SYB1");
    EXPECT_TRUE(a.entryFound);
    EXPECT_EQ(a.host, "HOST1");
    EXPECT_EQ(a.port, "5000");
    // The next section's QUERY line is not this server's.
    ServerAddress none = FindSectionAddress(kSqlIni, "noquery");
    EXPECT_TRUE(none.entryFound);
    EXPECT_EQ(none.host, "X");
    EXPECT_EQ(none.port, "X");
    ServerAddress missing = FindSectionAddress(kSqlIni, "SYB9");
    EXPECT_FALSE(missing.entryFound);
    EXPECT_EQ(missing.host, "X");
}

TEST(FindTnsAddress, HostAndPortOnOneOrSeveralLines) {
    struct Case {
        std::string name, host, port;
    } cases[] = {{"ora1", "dbhost", "1521"},
                 {"ORA2", "portal.example.com", "1522"},
                 {"ORA3", "h3", "1523"},
                 {"ORA4", "X", "X"}};
    for (const Case& c : cases) {
        ServerAddress a = FindTnsAddress(kTns, c.name);
        EXPECT_EQ(a.host, c.host) << c.name;
        EXPECT_EQ(a.port, c.port) << c.name;
    }
}

TEST(EditorEntries, NamesAndLookups) {
    EXPECT_EQ(EditorEntryNames(ClientFileKind::SqlIni, kSqlIni),
              (std::vector<std::string>{"syb1", "SYB1_BS", "NOQUERY", "SYB2"}));
    EXPECT_EQ(EditorEntryNames(ClientFileKind::TnsNames, kTns),
              (std::vector<std::string>{"ORA1", "ORA2", "ORA3"}));

    EditorLookup syb = LookupEditorEntry(ClientFileKind::SqlIni, kSqlIni, " Syb1 ");
    EXPECT_EQ(syb.result, 1);
    EXPECT_EQ(syb.host, "HOST1");
    EditorLookup noQuery = LookupEditorEntry(ClientFileKind::SqlIni, kSqlIni, "NOQUERY");
    EXPECT_EQ(noQuery.result, 1);
    EXPECT_EQ(noQuery.host, "");

    EditorLookup ora = LookupEditorEntry(ClientFileKind::TnsNames, kTns, "ORA1");
    EXPECT_EQ(ora.result, 3);
    EXPECT_TRUE(ora.dedicated);
    EXPECT_EQ(ora.host, "dbhost");
    EXPECT_EQ(ora.port, "1521");
    EXPECT_EQ(ora.service, "orcl");
    EXPECT_EQ(LookupEditorEntry(ClientFileKind::TnsNames, kTns, "ORA2").service, "two");
    EXPECT_EQ(LookupEditorEntry(ClientFileKind::TnsNames, kTns, "nope").result, 0);
}

TEST(DeleteEntry, EndsAtTheNextEntry) {
    std::vector<std::string> tns = kTns;
    // ORA1 is followed by ORA2 without a blank line: ORA2 stays.
    ASSERT_TRUE(DeleteEntry(ClientFileKind::TnsNames, tns, "ora1"));
    EXPECT_EQ(tns.front(), "ORA2=");
    EXPECT_EQ(tns.size(), kTns.size() - 10);
    ASSERT_TRUE(DeleteEntry(ClientFileKind::TnsNames, tns, "ORA2"));
    EXPECT_EQ(tns, (std::vector<std::string>{"", kTns[17], kTns[18]}));

    std::vector<std::string> ini = kSqlIni;
    ASSERT_TRUE(DeleteEntry(ClientFileKind::SqlIni, ini, "SYB2"));
    EXPECT_EQ(ini.back(), "MASTER=TCP,hostn,4100");
    ASSERT_TRUE(DeleteEntry(ClientFileKind::SqlIni, ini, "syb1"));
    EXPECT_EQ(ini.front(), "[SYB1_BS]");
    EXPECT_FALSE(DeleteEntry(ClientFileKind::SqlIni, ini, "SYB9"));
}

TEST(DeleteEntry, LeavesTheNextEntrysCommentLines) {
    using Lines = std::vector<std::string>;
    struct Case {
        ClientFileKind kind;
        Lines lines;
        std::string name;
        Lines left;
    } cases[] = {
        {ClientFileKind::SqlIni,
         {"", "[SYB1]", "QUERY=TCP,h1,5000", "", "; the reporting server", "# moved in 2024", "[SYB2]",
          "QUERY=TCP,h2,5000"},
         "SYB1",
         {"", "; the reporting server", "# moved in 2024", "[SYB2]", "QUERY=TCP,h2,5000"}},
        // Without comments the blank line before the next section still goes with the entry.
        {ClientFileKind::SqlIni, {"[SYB1]", "QUERY=TCP,h1,5000", "", "[SYB2]"}, "SYB1", {"[SYB2]"}},
        {ClientFileKind::SqlMs,
         {"[MS1]", "QUERY=TCP,h1,1433", "#[MS2]", "#QUERY=TCP,old,1433", "[MS3]"},
         "MS1",
         {"#[MS2]", "#QUERY=TCP,old,1433", "[MS3]"}},
        {ClientFileKind::TnsNames,
         {"ORA1 =", " (DESCRIPTION = (ADDRESS = (HOST = h1)(PORT = 1)))", "# ORA2 is the standby",
          "ORA2 =", " (DESCRIPTION = (ADDRESS = (HOST = h2)(PORT = 2)))"},
         "ORA1",
         {"# ORA2 is the standby", "ORA2 =", " (DESCRIPTION = (ADDRESS = (HOST = h2)(PORT = 2)))"}},
        // A comment inside an entry goes with it.
        {ClientFileKind::TnsNames,
         {"ORA1 =", "# old host", " (DESCRIPTION = (ADDRESS = (HOST = h1)(PORT = 1)))", "", "ORA2 ="},
         "ORA1",
         {"", "ORA2 ="}},
    };
    for (Case& c : cases) {
        ASSERT_TRUE(DeleteEntry(c.kind, c.lines, c.name)) << c.name;
        EXPECT_EQ(c.lines, c.left) << c.name;
    }
    // The comment of a later section is not read as this one's address.
    const Lines ms = {"[MS1]", "#QUERY=TCP,old,1433", "[MS2]"};
    EXPECT_EQ(LookupEditorEntry(ClientFileKind::SqlMs, ms, "MS1").host, "");
}

TEST(AppendLocalInstance, OnceAndWithoutABlankLine) {
    std::vector<std::string> ms = {"#[Server]", "#QUERY=TCP,HOST,PORT"};
    EXPECT_TRUE(AppendLocalInstance(ms, "MSSQLSERVER", "box", "1433"));
    EXPECT_EQ(ms, (std::vector<std::string>{"#[Server]", "#QUERY=TCP,HOST,PORT", "[MSSQLSERVER]",
                                            "QUERY=TCP,box,1433"}));
    EXPECT_FALSE(AppendLocalInstance(ms, "mssqlserver", "box", "1433"));
    EXPECT_FALSE(AppendLocalInstance(ms, "", "box", "1433"));
}
