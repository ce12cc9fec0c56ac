// The explorer's Extract on Oracle rows, end to end: the explorer core on a tree in memory, the
// stub driver registered as the Oracle driver answering the dictionary reads, the script handed to
// a SQL window through report9.sql.
#include "explorer/oraextract.h"

#include "platform/files/files.h"
#include "tests/explorer/corefixture.h"
#include "tests/support/odbcstub/stubfixture.h"

namespace {

using Lines = std::vector<std::string>;

class OraExtractTest : public CoreFixture {
  protected:
    void SetUp() override {
        CoreFixture::SetUp();
        stub_ = std::make_unique<odbcstub::StubFixture>(std::vector<std::string>{"Oracle in XE"});
        FakeServer ora{"ORA1", "ORACLE"};
        ora.version = "92";
        ora.connStr = stub_->ConnectionString("SERVER=ORA1;UID=system;PWD=pw");
        ora.roles = " CONNECT DBA_MONITOR";
        Register(ora);
        MakeCurrent("ORA1");
        ExplorerContext& ctx = Core().Context();
        ctx.DsnName = ctx.OpenDsn = "ORA1";
        ctx.DbmsName = "ORACLE";
        ctx.TypePrefix = "ORA";
        ctx.ServerVersion = "92";
        RegisterOraExtractor();
        onPump_ = [this] {
            while (!data_.CommandSlot.Empty()) words_.push_back(data_.CommandSlot.Take());
        };
    }
    void TearDown() override {
        CoreFixture::TearDown();
        stub_.reset();
    }
    void Rows(const std::vector<Lines>& rows) {
        StringGrid& g = Core().Grid();
        g.SetColCount(static_cast<int>(rows[0].size()));
        g.SetRowCount(static_cast<int>(rows.size()));
        for (size_t r = 0; r < rows.size(); ++r) g.SetRows(static_cast<int>(r), rows[r]);
    }
    // The script of one row of a folder.
    Lines Extract(const std::string& folderKey, const Lines& row) {
        Core().Context().FolderCode = folderKey;
        Rows({{"Sr#", "name", "owner", "table"}, row});
        StringList script;
        ExtractOraObject(Core(), 1, script);
        return script.Lines();
    }
    std::unique_ptr<odbcstub::StubFixture> stub_;
    std::vector<std::string> words_;
};

const char* kTables = R"(
# The columns of each read, by position (the generators read cells by position).
match regex from all_tables\s+where OWNER = 'SCOTT'[\s\S]*and TABLE_NAME = '(T1|T2|T3)'
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row T|USERS|YES|10|0|1|255|65536|0|1|2147483645|0|1|1|N|NO|DEFAULT|N
end
match regex from all_tab_columns
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row ID|NUMBER|22|10|0|N|0
end
match regex .
  columns x VARCHAR(1)
end
)";

TEST_F(OraExtractTest, ThreeTablesEachClosedBySlashInOneSqlWindowScript) {
    stub_->WriteScript(kTables);
    Core().Context().FolderCode = "OTables";
    Rows({{"Sr#", "name", "owner"}, {"1", "T1 ", "SCOTT"}, {"2", "T2", "SCOTT"}, {"3", "T3", " SCOTT "}});
    Core().Cells.ClearCells();
    for (int r : {3, 1, 2}) Core().Cells.AddCell(1, r);
    Core().SBExtractClick();
    Lines report;
    ASSERT_TRUE(ReadTextLines(Path("report9.sql"), report).ok());
    const Lines one = {"CREATE TABLE SCOTT.T",
                       "(",
                       "\tID  NUMBER(10)   NOT NULL",
                       ")",
                       "TABLESPACE USERS",
                       "PCTFREE 10",
                       "INITRANS 1",
                       "MAXTRANS 255",
                       "STORAGE ( INITIAL 64K",
                       "NEXT 0K",
                       "MINEXTENTS 1",
                       "MAXEXTENTS 2147483645",
                       "PCTINCREASE 0",
                       "FREELISTS 1",
                       "FREELIST GROUPS 1)",
                       "LOGGING",
                       "NOCACHE",
                       "/"};
    Lines expected;
    for (int i = 0; i < 3; ++i) expected.insert(expected.end(), one.begin(), one.end());
    EXPECT_EQ(report, expected);
    Pump();
    EXPECT_EQ(words_, (Lines{"ShowRunSql"}));
    // Each table was asked for by its own name, in row order, as a literal.
    std::vector<std::string> asked;
    for (const std::string& s : stub_->Statements())
        if (s.find("from all_tables") != std::string::npos)
            asked.push_back(s.substr(s.rfind("TABLE_NAME")));
    EXPECT_EQ(asked, (Lines{"TABLE_NAME = 'T1'\r\norder by 1", "TABLE_NAME = 'T2'\r\norder by 1",
                            "TABLE_NAME = 'T3'\r\norder by 1"}));
}

// Two tables of one folder that refer to each other: both CREATE TABLEs come first, the foreign keys
// of both follow at the end of the script, each closed by "/".
TEST_F(OraExtractTest, ForeignKeysOfAFolderFollowEveryTable) {
    stub_->WriteScript(R"(
match regex from all_tables\s+where OWNER = 'SCOTT'[\s\S]*and TABLE_NAME = 'CUSTOMERS'
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row CUSTOMERS|\N|YES|0|0|0|0|0|0|1|2147483645|0|0|0|N|NO|DEFAULT|N
end
match regex from all_tables\s+where OWNER = 'SCOTT'[\s\S]*and TABLE_NAME = 'ORDERS'
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row ORDERS|\N|YES|0|0|0|0|0|0|1|2147483645|0|0|0|N|NO|DEFAULT|N
end
match regex from all_tab_columns
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row ID|NUMBER|22|10|0|N|0
end
match regex from all_constraints\s+where OWNER = 'SCOTT'\s+and TABLE_NAME = 'CUSTOMERS'
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row FK_LAST|R|NO ACTION|ENABLED|VALIDATED|PK_ORDERS|SCOTT|\N|\N
end
match regex from all_constraints\s+where OWNER = 'SCOTT'\s+and TABLE_NAME = 'ORDERS'
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row FK_CUST|R|CASCADE|ENABLED|VALIDATED|PK_CUSTOMERS|SCOTT|\N|\N
end
match regex CONSTRAINT_NAME = 'FK_LAST'
  columns TEXT|TEXT|TEXT
  row CUSTOMERS|ID|SCOTT
end
match regex CONSTRAINT_NAME = 'PK_ORDERS'
  columns TEXT|TEXT|TEXT
  row ORDERS|ID|SCOTT
end
match regex CONSTRAINT_NAME = 'FK_CUST'
  columns TEXT|TEXT|TEXT
  row ORDERS|ID|SCOTT
end
match regex CONSTRAINT_NAME = 'PK_CUSTOMERS'
  columns TEXT|TEXT|TEXT
  row CUSTOMERS|ID|SCOTT
end
match regex .
  columns x VARCHAR(1)
end
)");
    Core().Context().FolderCode = "OTables";
    Rows({{"Sr#", "name", "owner"}, {"1", "CUSTOMERS", "SCOTT"}, {"2", "ORDERS", "SCOTT"}});
    StringList script;
    for (int row : {1, 2}) ExtractOraObject(Core(), row, script);
    Lines expected;
    for (const char* name : {"CUSTOMERS", "ORDERS"})
        expected.insert(expected.end(), {std::string("CREATE TABLE SCOTT.") + name, "(",
                                         "\tID  NUMBER(10)   NOT NULL", ")", "LOGGING", "NOCACHE", "/"});
    expected.insert(expected.end(),
                    {"-- Foreign keys, after every table", "ALTER TABLE SCOTT.CUSTOMERS",
                     "ADD CONSTRAINT FK_LAST", "FOREIGN KEY (ID)", "REFERENCES SCOTT.ORDERS(ID)", "/",
                     "ALTER TABLE SCOTT.ORDERS", "ADD CONSTRAINT FK_CUST", "FOREIGN KEY (ID)",
                     "REFERENCES SCOTT.CUSTOMERS(ID)", "ON DELETE CASCADE", "/"});
    EXPECT_EQ(script.Lines(), expected);
}

TEST_F(OraExtractTest, DbaFoldersNeedTheDbaRoleAndUnknownKeysGiveOnlyTheSlash) {
    stub_->WriteScript("match regex .\n  columns x VARCHAR(1)\nend\n");
    // " DBA_MONITOR" is not the DBA role.
    EXPECT_EQ(Extract("OUsers", {"1", "SCOTT", ""}), (Lines{"/"}));
    EXPECT_EQ(Extract("OTblSpc", {"1", "USERS", ""}), (Lines{"/"}));
    EXPECT_EQ(Extract("otables", {"1", "T1", "SCOTT"}), (Lines{"/"}));
    EXPECT_EQ(Extract("OConfiguration", {"1", "x", "y"}), (Lines{"/"}));
    EXPECT_TRUE(stub_->Statements().empty());
    // An object the dictionary no longer returns gives the slash alone.
    EXPECT_EQ(Extract("OTables", {"1", "GONE", "SCOTT"}), (Lines{"/"}));
    EXPECT_EQ(Extract("OViews", {"1", "GONE", "SCOTT"}), (Lines{"/"}));

    // With the DBA role the user is scripted; its grants are separated by "/" and the last is closed
    // by the extraction's own.
    stub_->WriteScript(R"(
match regex from dba_users
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row SCOTT|LOCKED|USERS|TEMP|DEFAULT|F894844C34402B67
end
match regex from dba_sys_privs
  columns kind VARCHAR(10)|name VARCHAR(40)|admin_option VARCHAR(3)|default_role VARCHAR(3)
  row PRIVILEGE|CREATE SESSION|NO|NO
end
match regex .
  columns x VARCHAR(1)
end
)");
    data_.RoleSlot = " CONNECT DBA";
    EXPECT_EQ(Extract("OUsers", {"1", "SCOTT", ""}),
              (Lines{"CREATE USER SCOTT IDENTIFIED BY VALUES 'F894844C34402B67'",
                     "DEFAULT TABLESPACE USERS", "TEMPORARY TABLESPACE TEMP", "PROFILE DEFAULT",
                     "ACCOUNT LOCK", "/", "GRANT CREATE SESSION TO SCOTT", "/"}));
}

TEST_F(OraExtractTest, EveryFolderKeyReachesItsGenerator) {
    stub_->WriteScript(R"(
match regex from all_source
  columns name VARCHAR(30)|text VARCHAR(4000)
  row GET_SAL|FUNCTION get_sal(p NUMBER) RETURN NUMBER IS\n
  row GET_SAL|\s\sFUNCTION local_f RETURN NUMBER IS BEGIN RETURN 1; END;\n
  row GET_SAL|BEGIN RETURN local_f; END;\n
end
match regex from all_views
  columns view_name VARCHAR(30)|text VARCHAR(4000)
  row V1|select 1 a from dual
end
match regex from all_tab_columns
  columns column_name VARCHAR(30)
  row A
end
match regex from all_triggers
  columns trigger_name VARCHAR(30)|status VARCHAR(8)|description VARCHAR(4000)|trigger_body VARCHAR(4000)
  row TRG|ENABLED|trg before insert on emp|BEGIN NULL; END;
end
match regex from all_sequences
  columns TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT|TEXT
  row SEQ1|21|1|1E+27|1|N|N|20
end
match regex from all_synonyms
  columns synonym_name VARCHAR(30)|table_owner VARCHAR(30)|table_name VARCHAR(30)|db_link VARCHAR(128)
  row REMOTE_EMP|\N|EMP|HQ.ACME.COM
end
match regex from v\$logfile
  columns group# INT|member VARCHAR(200)|bytes BIGINT
  row 1|/r/a1.log|52428800
end
match regex from all_db_links
  columns db_link VARCHAR(128)|username VARCHAR(30)|host VARCHAR(200)
  row HQ.ACME.COM|\N|hq
end
match regex .
  columns x VARCHAR(1)
end
)");
    EXPECT_EQ(Extract("OFunctions", {"1", "GET_SAL", "SCOTT"}),
              (Lines{"CREATE OR REPLACE FUNCTION SCOTT.GET_SAL(p NUMBER) RETURN NUMBER IS",
                     "  FUNCTION local_f RETURN NUMBER IS BEGIN RETURN 1; END;",
                     "BEGIN RETURN local_f; END;", "/"}));
    EXPECT_EQ(Extract("OViews", {"1", "V1", "SCOTT"}),
              (Lines{"CREATE OR REPLACE VIEW SCOTT.V1", "(", "A", ")", "AS", "select 1 a from dual", "/"}));
    EXPECT_EQ(Extract("OTrigs", {"1", "TRG", "SCOTT"}),
              (Lines{"CREATE OR REPLACE TRIGGER trg before insert on emp", "BEGIN NULL; END;", "/"}));
    EXPECT_EQ(Extract("OSeq", {"1", "SEQ1", "SCOTT"}),
              (Lines{"CREATE SEQUENCE SCOTT.SEQ1", "START WITH 21", "MINVALUE 1", "NOMAXVALUE ",
                     "INCREMENT BY 1", "NOCYCLE", "NOORDER", "CACHE 20", "/"}));
    // A remote synonym names its link; a link without a user has no CONNECT TO line.
    EXPECT_EQ(Extract("OSyn", {"1", "REMOTE_EMP", "SCOTT"}),
              (Lines{"CREATE SYNONYM SCOTT.REMOTE_EMP", "FOR EMP@HQ.ACME.COM", "/"}));
    EXPECT_EQ(Extract("ODBLinks", {"1", "HQ.ACME.COM", "PUBLIC"}),
              (Lines{"CREATE PUBLIC DATABASE LINK HQ.ACME.COM", "USING 'hq'", "/"}));
    // The databases list scripts the database whatever folder key is left.
    Core().Context().FolderCode = "ShowDatabases";
    Rows({{"Sr#", "name"}, {"1", "ORCL"}});
    StringList database;
    ExtractOraObject(Core(), 1, database);
    EXPECT_EQ(Lines(database.Lines().begin(), database.Lines().begin() + 3),
              (Lines{"CREATE DATABASE ORCL", "LOGFILE", "GROUP 1 '/r/a1.log' SIZE 50M"}));
    EXPECT_EQ(database.Lines().back(), "/");
    const std::vector<std::string> sent = stub_->Statements();
    EXPECT_NE(
        std::find(sent.begin(), sent.end(),
                  "select name,text\r\nfrom all_source\r\nwhere OWNER = 'SCOTT'\r\nand NAME = 'GET_SAL'\r\n"
                  "and TYPE = 'FUNCTION'\r\norder by name,line"),
        sent.end());
}

}  // namespace

namespace {

// Oracle keeps a unit's text even when it does not compile: a "/" line after its end, or a "#" line in
// a package body's comment, is one sqlplus ends the unit at or runs at once. The explorer's Extract
// leaves such a unit out with a note naming it and the line; its script holds no line of it. Inside a
// unit "@" and "host" lines are the unit's text (see OracleSource tests).
TEST_F(OraExtractTest, AUnitHoldingSqlplusCommandsIsLeftOutOfTheScript) {
    struct Case {
        const char* folder;
        const char* text;
        const char* note;
    } cases[] = {
        {"OProcs", "PROCEDURE p as\\nbegin\\nnull;\\nend;\\n/\\n!touch x",
         "Error: procedure SCOTT.P: left out: line 5 of its stored text (\"/\") is one where sqlplus would end "
         "the statement and read the rest as statements and commands of their own"},
        {"OPkgbody", "PACKAGE BODY p as\\n/*\\n#host touch x\\n@x.sql\\n*/\\nend;",
         "Error: package body SCOTT.P: left out: line 3 of its stored text (\"#host touch x\") is one sqlplus "
         "would run as a command of its own"},
    };
    for (const Case& c : cases) {
        stub_->WriteScript(std::string("match regex from all_source\n  columns name VARCHAR(30) | text VARCHAR(4000)\n"
                                       "  row P | ") +
                           c.text + "\nend\nmatch regex .\n  columns x VARCHAR(1)\nend\n");
        Core().REMsg.Clear();
        const Lines script = Extract(c.folder, {"1", "P", "SCOTT", ""});
        for (const std::string& line : script) {
            EXPECT_EQ(line.find("touch"), line.rfind("-- ", 0) == 0 ? line.find("touch") : std::string::npos)
                << c.folder << ": " << line;
            EXPECT_NE(Trim(line).rfind("!", 0), 0u) << line;
            EXPECT_NE(Trim(line).rfind("@", 0), 0u) << line;
        }
        // Only the extract's own closing "/" stands alone.
        EXPECT_EQ(std::count(script.begin(), script.end(), "/"), 1) << c.folder;
        const Lines log = Core().REMsg.Lines();
        EXPECT_NE(std::find(log.begin(), log.end(), c.note), log.end()) << c.folder;
    }
}

}  // namespace
