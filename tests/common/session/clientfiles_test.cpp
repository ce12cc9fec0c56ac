#include "common/session/clientfiles.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "common/session/datasourceentry.h"
#include "common/session/serverlocation.h"
#include "common/session/sessioncopy.h"
#include "common/session/sessionrecord.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"
#include "tests/support/cliententries.h"
#include "tests/support/tempdir.h"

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
    EXPECT_EQ(syb.host, "host1");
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

namespace {

using Lines = std::vector<std::string>;

// tnsnames.ora as Oracle's clients read it: an entry starts at a line that begins with its name (or
// one of its aliases), blanks and "=", whatever follows; its address is read across its lines from
// its primary address, never a standby's.
TEST(TnsNamesLayouts, EveryOrdinaryLayoutIsFoundListedAndLookedUp) {
    struct Case {
        const char* what;
        Lines lines;
        std::string name, host, port, service;
    } cases[] = {
        {"opening on the name's line",
         {"ORA1 = (DESCRIPTION =", "  (ADDRESS = (PROTOCOL = TCP)(HOST = h1)(PORT = 1521))",
          "  (CONNECT_DATA = (SERVICE_NAME = s1)))"},
         "ORA1", "h1", "1521", "s1"},
        {"one line",
         {"ORA2=(DESCRIPTION=(ADDRESS=(PROTOCOL=TCP)(HOST=h2)(PORT=1522))(CONNECT_DATA=(SERVICE_NAME=s2)))"},
         "ora2", "h2", "1522", "s2"},
        {"port before host, a blank line inside",
         {"ORA3 =", "  (DESCRIPTION =", "", "    (ADDRESS = (PORT = 1523)(PROTOCOL = TCP)(HOST = h3))",
          "    (CONNECT_DATA = (SERVICE_NAME = s3))", "  )"},
         "ORA3", "h3", "1523", "s3"},
        {"failover list: the primary, not the standby",
         {"ORA4 =", " (DESCRIPTION =", "  (ADDRESS_LIST = (FAILOVER = on)",
          "   (ADDRESS = (PROTOCOL = TCP)(HOST = primary)(PORT = 1521))",
          "   (ADDRESS = (PROTOCOL = TCP)(HOST = standby)(PORT = 1522)))",
          "  (CONNECT_DATA = (SERVICE_NAME = s4)))"},
         "ORA4", "primary", "1521", "s4"},
        {"aliases", {"ORA5, ORA5.WORLD = (DESCRIPTION = (ADDRESS = (HOST = h5)(PORT = 5))(CONNECT_DATA = "
                     "(SERVICE_NAME = s5)))"},
         "ora5.world", "h5", "5", "s5"},
    };
    for (const Case& c : cases) {
        Lines file = {"# header comment", "OTHER = (DESCRIPTION = (ADDRESS = (HOST = o)(PORT = 9)))"};
        file.insert(file.end(), c.lines.begin(), c.lines.end());
        file.push_back("LAST = (DESCRIPTION = (ADDRESS = (HOST = l)(PORT = 8)))");
        const ServerAddress a = FindTnsAddress(file, c.name);
        EXPECT_TRUE(a.entryFound) << c.what;
        EXPECT_EQ(a.host, c.host) << c.what;
        EXPECT_EQ(a.port, c.port) << c.what;
        const EditorLookup e = LookupEditorEntry(ClientFileKind::TnsNames, file, c.name);
        EXPECT_EQ(e.result, 3) << c.what;
        EXPECT_EQ(e.host, c.host) << c.what;
        EXPECT_EQ(e.service, c.service) << c.what;
        const Lines names = EditorEntryNames(ClientFileKind::TnsNames, file);
        EXPECT_NE(std::find_if(names.begin(), names.end(), [&](const std::string& n) { return SameText(n, c.name); }),
                  names.end())
            << c.what;
        EXPECT_EQ(names.back(), "LAST") << c.what;
        // The entry ends where its parentheses close: the next entry stays whole.
        Lines left = file;
        ASSERT_TRUE(DeleteEntry(ClientFileKind::TnsNames, left, c.name)) << c.what;
        EXPECT_EQ(left, (Lines{file[0], file[1], file.back()})) << c.what;
    }
}

// One address line for the connection, the form and the Edit: a section's first QUERY line, even
// one naming no host. An Edit mends that line, so the connection then reads the address typed.
TEST(ChangeEntry, TheAddressLineIsTheOneTheConnectionReads) {
    struct Case {
        const char* what;
        Lines before;
        Lines after;
    } cases[] = {
        {"empty host first",
         {"[SYB1]", "query=TCP,,5000", "query=TCP,oldhost,5000"},
         {"[SYB1]", "query=TCP,newhost,5100", "query=TCP,oldhost,5000"}},
        {"empty host with its master",
         {"[SYB1]", "master=TCP,,5000", "query=TCP,,5000", "query=TCP,oldhost,5000"},
         {"[SYB1]", "master=TCP,newhost,5100", "query=TCP,newhost,5100", "query=TCP,oldhost,5000"}},
        {"a master of another address stays",
         {"[SYB1]", "master=TCP,m,1", "query=TCP,q,2"},
         {"[SYB1]", "master=TCP,m,1", "query=TCP,newhost,5100"}},
        {"plain",
         {"[SYB1]", "query=TCP,oldhost,5000"},
         {"[SYB1]", "query=TCP,newhost,5100"}},
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(FindSectionAddress(c.before, "SYB1").entryFound) << c.what;
        Lines lines = c.before;
        ASSERT_TRUE(ChangeEntry(ClientFileKind::SqlIni, lines, "SYB1", {"newhost", "5100", "", false}).ok()) << c.what;
        EXPECT_EQ(lines, c.after) << c.what;
        const ServerAddress read = FindSectionAddress(lines, "SYB1", {.keepCase = true});
        EXPECT_EQ(read.host, "newhost") << c.what;
        EXPECT_EQ(read.port, "5100") << c.what;
        const EditorLookup shown = LookupEditorEntry(ClientFileKind::SqlIni, lines, "SYB1");
        EXPECT_EQ(shown.host, "newhost") << c.what;
    }
}

// ServerEntry Edit changes what the form shows, in place: a second QUERY line (a failover) stays,
// the host keeps its case; in tnsnames.ora the primary address changes and the standby, FAILOVER
// and every other line stay.
TEST(ChangeEntry, ChangesTheValuesInPlaceAndKeepsTheRest) {
    Lines ini = {"[SYB1]", "master=tcp,dbhost,5000", "query=tcp,dbhost,5000", "query=tcp,standby,5000",
                 "", "[SYB2]", "QUERY=TCP,other,5000"};
    ASSERT_TRUE(ChangeEntry(ClientFileKind::SqlIni, ini, "syb1", {"NewHost", "5100", "", false}).ok());
    EXPECT_EQ(ini, (Lines{"[SYB1]", "master=tcp,NewHost,5100", "query=tcp,NewHost,5100",
                          "query=tcp,standby,5000", "", "[SYB2]", "QUERY=TCP,other,5000"}));
    Lines noAddress = {"[MS1]", "; moved", "[MS2]"};
    ASSERT_TRUE(ChangeEntry(ClientFileKind::SqlMs, noAddress, "MS1", {"h", "1433", "", false}).ok());
    EXPECT_EQ(noAddress, (Lines{"[MS1]", "QUERY=TCP,h,1433", "; moved", "[MS2]"}));

    const Lines tns = {"ORA1 =",
                       " (DESCRIPTION =",
                       "  (ADDRESS_LIST = (FAILOVER = on)(LOAD_BALANCE = off)",
                       "   (ADDRESS = (PROTOCOL = TCP)(HOST = primary)(PORT = 1521))",
                       "   (ADDRESS = (PROTOCOL = TCP)(HOST = standby)(PORT = 1521)))",
                       "  (CONNECT_DATA =",
                       "   (SERVER = DEDICATED)",
                       "   (SERVICE_NAME = sales)))",
                       "ORA2 = (DESCRIPTION = (ADDRESS = (HOST = h2)(PORT = 2))(CONNECT_DATA = (SERVICE_NAME = s2)))"};
    Lines moved = tns;
    ASSERT_TRUE(ChangeEntry(ClientFileKind::TnsNames, moved, "ora1", {"NewPrimary", "1530", "sales", true}).ok());
    Lines expected = tns;
    expected[3] = "   (ADDRESS = (PROTOCOL = TCP)(HOST = NewPrimary)(PORT = 1530))";
    EXPECT_EQ(moved, expected);
    // The dedicated server taken out, then put back; the service renamed.
    Lines shared = tns;
    ASSERT_TRUE(ChangeEntry(ClientFileKind::TnsNames, shared, "ORA1", {"primary", "1521", "sales2", false}).ok());
    expected = tns;
    expected.erase(expected.begin() + 6);
    expected[6] = "   (SERVICE_NAME = sales2)))";
    EXPECT_EQ(shared, expected);
    ASSERT_TRUE(ChangeEntry(ClientFileKind::TnsNames, shared, "ORA2", {"h2", "2", "s2", true}).ok());
    EXPECT_EQ(shared.back(),
              "ORA2 = (DESCRIPTION = (ADDRESS = (HOST = h2)(PORT = 2))(CONNECT_DATA = (SERVER = DEDICATED)"
              "(SERVICE_NAME = s2)))");
    // What the form cannot show whole is refused, the lines untouched.
    const Lines sidEntry = {"ORA3 = (DESCRIPTION = (ADDRESS = (HOST = h3)(PORT = 3))(CONNECT_DATA = (SID = orcl)))"};
    Lines sid = sidEntry;
    const Status refused = ChangeEntry(ClientFileKind::TnsNames, sid, "ORA3", {"h", "1", "orcl", false});
    EXPECT_FALSE(refused.ok());
    EXPECT_NE(refused.message().find("SID"), std::string::npos);
    EXPECT_EQ(sid, sidEntry);
}

}  // namespace

namespace {

// One answer to "where is server X", read at connect time: the entry's address now; the stored
// copy where no file is there to read; a refusal naming the file where the entry is gone.
TEST(LocateServerNow, TheEntryNamesTheAddressNow) {
    TempDir dir("velmora-where-");
    ClientEntryFiles files{dir.path() + "/sql.ini", dir.path() + "/sql.ms", dir.path() + "/tnsnames.ora"};
    ASSERT_TRUE(WriteTextLines(files.sqlIni, {"[SYB1]", "QUERY=TCP,NewHost,5100", "[NOADDR]"}).ok());
    ASSERT_TRUE(WriteTextLines(files.sqlMs, {"[MS1]", "QUERY=TCP,mshost,14330"}).ok());
    ASSERT_TRUE(WriteTextLines(files.tnsNames,
                               {"ORA1 = (DESCRIPTION = (ADDRESS_LIST = (ADDRESS = (HOST = p)(PORT = 1521))",
                                "  (ADDRESS = (HOST = standby)(PORT = 1522)))(CONNECT_DATA = (SERVICE_NAME = s)))"})
                    .ok());
    struct Case {
        std::string code, server, host, port;
        bool ok;
        std::string message;
    } cases[] = {
        {"SYB", "syb1", "NewHost", "5100", true, ""},
        {"REP", "SYB1", "NewHost", "5100", true, ""},
        {"SQL", "MS1", "mshost", "14330", true, ""},
        {"ORA", "ORA1", "p", "1521", true, ""},
        {"SYB", "SYB9", "oldhost", "5000", false, "Server entry missing for SYB9 in " + files.sqlIni},
        {"SYB", "NOADDR", "oldhost", "5000", false, "The entry of NOADDR in " + files.sqlIni + " names no host and port"},
    };
    for (const Case& c : cases) {
        ConnectionInput in{c.code, "", "NN", c.server, "oldhost", "5000", "sa", "pw"};
        const Status s = LocateServerNow(in, files);
        EXPECT_EQ(s.ok(), c.ok) << c.server;
        if (!c.ok) EXPECT_EQ(s.message(), c.message);
        EXPECT_EQ(in.host, c.host) << c.server;
        EXPECT_EQ(in.port, c.port) << c.server;
    }
    // No file to read: the registration's copy.
    ConnectionInput in{"SYB", "", "NN", "SYB1", "oldhost", "5000", "sa", "pw"};
    EXPECT_TRUE(LocateServerNow(in, {}).ok());
    EXPECT_EQ(in.host, "oldhost");
}

}  // namespace

namespace {

// One reading of a section's address lines for the connection, the editor's form and its change:
// the key before "=" is QUERY, comments and other keys are none; host field 2, port field 3; a line
// of fewer fields is no address.
TEST(SectionAddressLines, TheConnectionTheFormAndTheChangeReadOneLine) {
    struct Case {
        const char* what;
        Lines section;
        std::string host, port;
    } cases[] = {
        {"a commented line above",
         {"[S1]", ";query=TCP,oldhost,4100", "query=TCP,newhost,4200"},
         "newhost",
         "4200"},
        {"a note naming QUERY",
         {"[S1]", "; moved from QUERY=TCP,oldhost,4100", "QUERY=TCP,newhost,4200"},
         "newhost",
         "4200"},
        {"a # comment", {"[S1]", "#QUERY=TCP,oldhost,4100", "QUERY=TCP,newhost,4200"}, "newhost", "4200"},
        {"win3_query ahead",
         {"[S1]", "win3_query=WNLNMP,oldpipe", "query=TCP,newhost,4200"},
         "newhost",
         "4200"},
        {"four fields", {"[S1]", "query=TCP,host1,5000,ssl"}, "host1", "5000"},
        {"a two-field line ahead",
         {"[S1]", "QUERY=TCP,halfhost", "QUERY=TCP,newhost,4200"},
         "newhost",
         "4200"},
        {"blanks around the key", {"[S1]", "  Query = TCP, newhost , 4200"}, "newhost", "4200"},
    };
    for (const Case& c : cases) {
        const ServerAddress a = FindSectionAddress(c.section, "S1", {.keepCase = true});
        EXPECT_EQ(a.host + "," + a.port, c.host + "," + c.port) << c.what;
        const EditorLookup form = LookupEditorEntry(ClientFileKind::SqlIni, c.section, "S1");
        EXPECT_EQ(form.host + "," + form.port, c.host + "," + c.port) << c.what;
        // Edit changes the line the form showed and the connection read, and nothing else.
        Lines changed = c.section;
        ASSERT_TRUE(
            ChangeEntry(ClientFileKind::SqlIni, changed, "S1", {"movedhost", "4300", "", false}).ok())
            << c.what;
        const ServerAddress after = FindSectionAddress(changed, "S1", {.keepCase = true});
        EXPECT_EQ(after.host + "," + after.port, "movedhost,4300") << c.what;
        for (size_t i = 0; i < changed.size(); ++i) {
            if (changed[i] != c.section[i]) {
                EXPECT_NE(changed[i].find("movedhost,4300"), std::string::npos)
                    << c.what << ": " << changed[i];
            }
        }
    }
}

// An entry the DBA removed from the client file is refused to every window that reaches a second
// registered server, as the session's connect refuses it; the copy serves only without a file.
TEST(EntryWhereNow, AnEntryGoneFromTheFileIsRefused) {
    ClientEntries files("velmora-entrynow-");
    ClientEntries::Write(files.data.SqlIniSlot, {"[SYB1]", "QUERY=TCP,newhost,5100"});
    ClientEntries::Write(files.data.SqlMsSlot, {"[MS1]", "QUERY=TCP,msnew,1533"});
    DataSourceEntry moved = RegisteredEntry("MS1", "SQLSERVER", "2019", "oldhost", "1433");
    EXPECT_TRUE(EntryWhereNow(moved).ok());
    EXPECT_EQ(moved.host + "," + moved.port, "msnew,1533");
    ConnectionInput in;
    ASSERT_TRUE(
        EntryConnectionInput(RegisteredEntry("MS1", "SQLSERVER", "2019", "oldhost", "1433"), "FreeTDS", in)
            .ok());
    EXPECT_EQ(BuildConnectionString(in),
              "Driver={FreeTDS};TDS_Version=7.4;Server=msnew;Port=1533;Uid=sa;Pwd=pw");

    DataSourceEntry gone = RegisteredEntry("MS9", "SQLSERVER", "2019", "oldhost", "1433");
    const Status refused = EntryWhereNow(gone);
    EXPECT_EQ(refused.message(), "Server entry missing for MS9 in " + files.data.SqlMsSlot);
    EXPECT_EQ(gone.host, "oldhost");
    EXPECT_FALSE(EntryConnectionInput(gone, "FreeTDS", in).ok());

    // No sql.ini configured: the registration's copy.
    files.data.SqlIniSlot.clear();
    DataSourceEntry copy = RegisteredEntry("SYB9", "SYBASE", "15.7", "oldhost", "5000");
    EXPECT_TRUE(EntryWhereNow(copy).ok());
    EXPECT_EQ(copy.host, "oldhost");
}

// A window's copy of a session connected before its entry moved goes to the new address, its string
// built again; one whose entry is gone reaches nothing.
TEST(SessionWhereNow, AWindowsSessionFollowsItsEntry) {
    TempDir dir("velmora-sessionnow-");
    TFData data;
    data.SqlIniSlot = dir.path() + "/sql.ini";
    data.AseDriverSlot = "Adaptive Server Enterprise";
    ASSERT_TRUE(WriteTextLines(data.SqlIniSlot, {"[SYB1]", "QUERY=TCP,newhost,5100"}).ok());
    data.ServerSlot = "SYB1";
    data.LoginSlot = "sa";
    data.PasswordSlot = "pw";
    data.LoginFlagsSlot = "NN";
    data.ServerTypeSlot = "SYB160";
    data.HostSlot = "oldhost";
    data.PortSlot = "5000";
    data.ConnStrSlot =
        "Driver={Adaptive Server "
        "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=oldhost;Port=5000;Uid=sa;Pwd=pw";
    SessionCopy now = LoadSessionParams(data, "SQL1");
    EXPECT_EQ(now.ConnStr,
              "Driver={Adaptive Server "
              "Enterprise};TDS_Version=5.0;EncryptPassword=2;Server=newhost;Port=5100;Uid=sa;Pwd=pw");
    EXPECT_EQ(now.Host, "newhost");
    EXPECT_TRUE(now.AddressRefusal.empty());

    ASSERT_TRUE(WriteTextLines(data.SqlIniSlot, {"[OTHER]", "QUERY=TCP,newhost,5100"}).ok());
    now = LoadSessionParams(data, "SQL1");
    EXPECT_EQ(now.ConnStr, "");
    EXPECT_EQ(now.AddressRefusal, "Server entry missing for SYB1 in " + data.SqlIniSlot);
    SessionCopy copy;
    copy.TypeCode = "SYB";
    copy.Server = "SYB1";
    copy.ConnStr = "kept";
    EXPECT_FALSE(SessionWhereNow(copy, data).ok());
    EXPECT_EQ(copy.ConnStr, "kept");
}

}  // namespace

namespace {

// An Oracle name is reached as its client reaches it, and none is refused for want of an entry: the
// entry's primary address and service (an include's entries too, the default domain of sqlnet.ora
// added), an Easy Connect name's own, and for any other name (LDAP, another file) nothing, so that
// it goes to the client as it is.
TEST(LocateServerNow, OracleNamesAsTheClientResolvesThem) {
    TempDir dir("velmora-oranames-");
    ClientEntryFiles files{"", "", dir.path() + "/tnsnames.ora"};
    ASSERT_TRUE(WriteTextLines(files.tnsNames,
                               {"# the local ones",
                                "ONELINE = (DESCRIPTION = (ADDRESS = (HOST = h1)(PORT = 1521))"
                                "(CONNECT_DATA = (SERVICE_NAME = one)))",
                                "GAPPED =", "  (DESCRIPTION =", "",
                                "    (ADDRESS = (PROTOCOL = TCP)(HOST = h2)(PORT = 1522))",
                                "    (CONNECT_DATA = (SERVICE_NAME = two)))",
                                "A, A.WORLD = (DESCRIPTION = (ADDRESS = (HOST = h3)(PORT = 1523))"
                                "(CONNECT_DATA = (SERVICE_NAME = three)))",
                                "ORCL.EXAMPLE.COM = (DESCRIPTION = (ADDRESS = (HOST = h4)(PORT = 1524))"
                                "(CONNECT_DATA = (SERVICE_NAME = orcl)))",
                                "IFILE = central.ora"})
                    .ok());
    ASSERT_TRUE(WriteTextLines(dir.path() + "/central.ora",
                               {"HQ =", " (DESCRIPTION = (ADDRESS = (HOST = hq)(PORT = 1525))",
                                "   (CONNECT_DATA = (SERVICE_NAME = hq.example.com)))"})
                    .ok());
    ASSERT_TRUE(WriteTextLines(dir.path() + "/sqlnet.ora", {"NAMES.DIRECTORY_PATH = (TNSNAMES, LDAP)",
                                                            "NAMES.DEFAULT_DOMAIN = example.com"})
                    .ok());
    const struct {
        const char* name;
        const char* where;  // host:port/service; empty: to the client as it is
    } cases[] = {
        {"ONELINE", "h1:1521/one"},
        {"gapped", "h2:1522/two"},
        {"A.WORLD", "h3:1523/three"},
        {"HQ", "hq:1525/hq.example.com"},
        {"ORCL", "h4:1524/orcl"},
        {"dbhost:1521/orclpdb", "dbhost:1521/orclpdb"},
        {"//dbhost2/sales.example.com", "dbhost2:1521/sales.example.com"},
        {"LDAPONLY", ""},
    };
    for (const auto& c : cases) {
        ConnectionInput in{"ORA", "Oracle in XE", "NN", c.name, "oldhost", "1999", "scott", "tiger"};
        ASSERT_TRUE(LocateServerNow(in, files).ok()) << c.name;
        const std::string where = in.host.empty() ? "" : in.host + ":" + in.port + "/" + in.service;
        EXPECT_EQ(where, c.where) << c.name;
    }
    ConnectionInput ldap{"ORA", "Oracle in XE", "NN", "LDAPONLY", "oldhost", "1999", "scott", "tiger"};
    ASSERT_TRUE(LocateServerNow(ldap, files).ok());
    EXPECT_EQ(BuildConnectionString(ldap), "Driver={Oracle in XE};Uid=scott;Dbq=LDAPONLY;Pwd=tiger");
    ConnectionInput easy{"ORA",  "Oracle 19 ODBC driver", "NN", "dbhost:1521/orclpdb", "", "", "scott",
                         "tiger"};
    ASSERT_TRUE(LocateServerNow(easy, files).ok());
    EXPECT_EQ(BuildConnectionString(easy),
              "Driver={Oracle 19 ODBC driver};Uid=scott;Dbq=dbhost:1521/orclpdb;Pwd=tiger");
}

// The ODBC driver is given Easy Connect (host:port/service) only for an entry of one plain TCP
// address; any other entry goes by its net service name, which the client resolves whole (TCPS on its
// port, the failover list after a switchover, a SID), as sqlplus does with "@NAME".
TEST(LocateServerNow, OnlyOnePlainTcpAddressGoesAsEasyConnect) {
    TempDir dir("velmora-oradbq-");
    ClientEntryFiles files{"", "", dir.path() + "/tnsnames.ora"};
    const struct {
        const char* what;
        Lines entry;
        const char* dbq;
    } cases[] = {
        {"one plain TCP address",
         {"PRODS = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))",
          "  (CONNECT_DATA = (SERVER = DEDICATED)(SERVICE_NAME = prod.example.com)))"},
         "db1:1521/prod.example.com"},
        {"TCPS", {"PRODS = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCPS)(HOST = db1)(PORT = 2484))",
                  "  (CONNECT_DATA = (SERVICE_NAME = prod.example.com)))"},
         "PRODS"},
        {"failover list",
         {"PRODS =", " (DESCRIPTION =", "  (ADDRESS_LIST = (FAILOVER = ON)",
          "   (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))",
          "   (ADDRESS = (PROTOCOL = TCP)(HOST = db2)(PORT = 1521)))",
          "  (CONNECT_DATA = (SERVICE_NAME = prod.example.com)))"},
         "PRODS"},
        {"one address, load balance",
         {"PRODS = (DESCRIPTION = (LOAD_BALANCE = on)(ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))",
          "  (CONNECT_DATA = (SERVICE_NAME = prod.example.com)))"},
         "PRODS"},
        {"a SID, no service",
         {"PRODS = (DESCRIPTION = (ADDRESS = (PROTOCOL = TCP)(HOST = db1)(PORT = 1521))",
          "  (CONNECT_DATA = (SID = PROD)))"},
         "PRODS"},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(WriteTextLines(files.tnsNames, c.entry).ok());
        ConnectionInput in{"ORA", "Oracle in XE", "NN", "PRODS", "oldhost", "1999", "scott", "tiger"};
        ASSERT_TRUE(LocateServerNow(in, files).ok()) << c.what;
        EXPECT_EQ(BuildConnectionString(in),
                  "Driver={Oracle in XE};Uid=scott;Dbq=" + std::string(c.dbq) + ";Pwd=tiger")
            << c.what;
    }
}

}  // namespace
