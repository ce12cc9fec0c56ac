#include "platform/registry/registry.h"

#include <gtest/gtest.h>
#include <sql.h>
#include <sqlext.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/registry/installdir.h"
#include "tests/support/scopedenv.h"

namespace fs = std::filesystem;

namespace {

using Names = std::vector<std::string>;

const char kSqliteDriver[] = "/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so";

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// unixODBC reads ODBCSYSINI once per process, so the driver list and the data-source files live in
// one directory made before any test runs; each test gets a fresh registry file.
class OdbcEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "velmora-registry-XXXXXX").string();
        dir = ::mkdtemp(tmpl.data());
        fs::create_directories(dir + "/odbc");
        std::ofstream(dir + "/odbc/odbcinst.ini")
            << "[ODBC]\nTrace=No\n\n"
            << "[SQLite3]\nDescription=SQLite3 ODBC Driver\n"
            << "Driver=" << kSqliteDriver << "\nDriverODBCVer=03.00\n\n"
            << "[Adaptive Server Enterprise]\nDriver=/opt/sap/libsybdrvodb.so\n"
            << "DriverODBCVer=03.51\n\n"
            << "[SQL Server Native 11]\nDriver=libtdsodbc.so\n";
        ::setenv("ODBCSYSINI", (dir + "/odbc").c_str(), 1);
        ::setenv("ODBCINI", (dir + "/odbc/user-odbc.ini").c_str(), 1);
    }
    void TearDown() override { fs::remove_all(dir); }
    static inline std::string dir;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new OdbcEnvironment);

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int counter = 0;
        file = OdbcEnvironment::dir + "/reg" + std::to_string(++counter) + "/registry.ini";
        ::setenv("VELMORA_REGISTRY", file.c_str(), 1);
    }
    std::string file;
};

}  // namespace

TEST_F(RegistryTest, InstallerWritesWhatTheWorkbenchReads) {
    Registry installer(RootKey::LocalMachine);
    ASSERT_TRUE(installer.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
    ASSERT_TRUE(installer.WriteString("Path", "/home/dba/Velmora 2.0").ok());
    installer.CloseKey();
    EXPECT_EQ(installer.WriteString("X", "y").message(), "No registry key is open");

    Registry workbench(RootKey::LocalMachine);
    ASSERT_TRUE(workbench.OpenKey("SOFTWARE\\Velmora2.0\\Path", false).ok());
    EXPECT_EQ(workbench.ReadString("Path"), "/home/dba/Velmora 2.0");
    EXPECT_EQ(workbench.ReadString("PATH"), "/home/dba/Velmora 2.0");
    EXPECT_EQ(workbench.CurrentPath(), "HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path");

    // The full path names its own root, whatever the object's root is.
    Registry other(RootKey::CurrentUser);
    ASSERT_TRUE(other.OpenKey("HKEY_LOCAL_MACHINE\\software\\velmora2.0\\path", false).ok());
    EXPECT_EQ(other.ReadString("Path"), "/home/dba/Velmora 2.0");
    EXPECT_FALSE(Registry(RootKey::CurrentUser).KeyExists("SOFTWARE\\Velmora2.0\\Path"));

    struct stat st;
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    EXPECT_NE(
        Slurp(file).find("[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\nPath=/home/dba/Velmora 2.0\n"),
        std::string::npos);
}

TEST_F(RegistryTest, InstallDirectoryFromThePathKeyThenTheOlderOne) {
    EXPECT_EQ(ReadInstallDirectory(), "") << "nothing registered";
    Registry older(RootKey::LocalMachine);
    ASSERT_TRUE(older.OpenKey(std::string("SOFTWARE\\") + kProductKey, true).ok());
    ASSERT_TRUE(older.WriteString("Path", "/home/dba/old").ok());
    EXPECT_EQ(ReadInstallDirectory(), "/home/dba/old");
    Registry installer(RootKey::LocalMachine);
    ASSERT_TRUE(installer.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
    ASSERT_TRUE(installer.WriteString("Path", "/home/dba/Velmora 2.0").ok());
    EXPECT_EQ(ReadInstallDirectory(), "/home/dba/Velmora 2.0");
    // An empty value under the installer's key leaves the older one in force.
    ASSERT_TRUE(installer.WriteString("Path", "").ok());
    EXPECT_EQ(ReadInstallDirectory(), "/home/dba/old");
}

TEST_F(RegistryTest, MissingKeysAndValues) {
    Registry reg(RootKey::LocalMachine);
    Status st = reg.OpenKey("SOFTWARE\\Velmora2.0\\Path", false);
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(st.message(), "Registry key HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path does not exist");
    EXPECT_FALSE(reg.IsOpen());
    EXPECT_FALSE(fs::exists(file));

    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Velmora2.0\\Path", true).ok());
    std::string value = "x";
    EXPECT_TRUE(reg.ReadString("Path", value).ok());
    EXPECT_EQ(value, "");
    EXPECT_FALSE(reg.ValueExists("Path"));
    ASSERT_TRUE(reg.WriteString("Path", "").ok());
    EXPECT_TRUE(reg.ValueExists("Path"));
    EXPECT_EQ(reg.DeleteValue("Nope").message(),
              "Unable to delete Nope: no such value in HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path");
    EXPECT_TRUE(reg.KeyExists("SOFTWARE"));
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\Velmora2.0"));
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Velmora2.1"));
}

TEST_F(RegistryTest, ListsDeletesAndKeepsTheFirstSpelling) {
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\CONNECTTO", true).ok());
    ASSERT_TRUE(reg.WriteString("DSQUERY", "DBNETLIB").ok());
    ASSERT_TRUE(reg.WriteString("PRODSQL", "DBMSSOCN,prod,1433").ok());
    ASSERT_TRUE(reg.WriteString("prodsql", "DBMSSOCN,prod,1533").ok());
    Names names;
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names, (Names{"DSQUERY", "PRODSQL"}));
    EXPECT_EQ(reg.ReadString("PRODSQL"), "DBMSSOCN,prod,1533");

    ASSERT_TRUE(reg.CreateKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\TDS").ok());
    ASSERT_TRUE(reg.CreateKey("Software\\Microsoft\\Microsoft SQL SERVER\\instance names\\sql").ok());
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\MICROSOFT", false).ok());
    ASSERT_TRUE(reg.GetKeyNames(names).ok());
    EXPECT_EQ(names, (Names{"MSSQLSERVER", "Microsoft SQL SERVER"}));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT", false).ok());
    ASSERT_TRUE(reg.GetKeyNames(names).ok());
    EXPECT_EQ(names, (Names{"CONNECTTO", "TDS"}));

    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\CONNECTTO", false).ok());
    ASSERT_TRUE(reg.DeleteValue("dsquery").ok());
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names, (Names{"PRODSQL"}));

    ASSERT_TRUE(reg.DeleteKey("SOFTWARE\\MICROSOFT\\MSSQLSERVER").ok());
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\MICROSOFT\\MSSQLSERVER\\CLIENT\\TDS"));
    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\MICROSOFT\\Microsoft SQL SERVER\\instance names"));
}

TEST_F(RegistryTest, AwkwardTextSurvivesTheFile) {
    Registry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Software\\Velmora\\Odd", true).ok());
    struct Case {
        std::string name;
        std::string value;
    } cases[] = {
        {"lines", "one\ntwo\r\nthree"},
        {"backslashes", "bin\\kvosql.exe \\n \\\\"},
        {"a=b", "x=y"},
        {"blanks", "  padded  "},
        {"[section]", "[not a section]"},
        {"; comment", "# not a comment"},
        {"", "the default value"},
        {" lead", "1"},
        {"trail ", "2"},
        {"ends\\", "3"},
    };
    for (const auto& c : cases) ASSERT_TRUE(reg.WriteString(c.name, c.value).ok()) << c.name;
    Registry again(RootKey::CurrentUser);
    ASSERT_TRUE(again.OpenKey("Software\\Velmora\\Odd", false).ok());
    for (const auto& c : cases) EXPECT_EQ(again.ReadString(c.name), c.value) << c.name;
    EXPECT_FALSE(reg.OpenKey("Software\\bad\nkey", true).ok());
}

TEST_F(RegistryTest, HandWrittenFileIsRead) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "; written by hand\r\n"
                        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\r\n"
                        << "  Path = /srv/velmora\r\n"
                        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Company]\n"
                        << "Company=ACME\\Dept\n";
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Velmora2.0\\Path", false).ok());
    EXPECT_EQ(reg.ReadString("Path"), " /srv/velmora");
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Velmora2.0\\Company", false).ok());
    EXPECT_EQ(reg.ReadString("Company"), "ACME\\Dept");
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Velmora2.0", false).ok());
    Names names;
    ASSERT_TRUE(reg.GetKeyNames(names).ok());
    EXPECT_EQ(names, (Names{"Path", "Company"}));
}

// A write keeps the comment lines a person put in the file, each above what it was above.
TEST_F(RegistryTest, CommentLinesOutliveAWrite) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "; written by hand\r\n"
                        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\r\n"
                        << "# the test install\r\n"
                        << "Path=/srv/velmora\r\n"
                        << "  ; old: /opt/velmora\r\n"
                        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Company]\n"
                        << "Company=ACME\n"
                        << "; the end\n";
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Velmora2.0\\Path", false).ok());
    ASSERT_TRUE(reg.WriteString("Path", "/home/u/velmora").ok());
    ASSERT_TRUE(reg.WriteString("Extra", "1").ok());
    std::stringstream text;
    text << std::ifstream(file).rdbuf();
    EXPECT_EQ(text.str(),
              "; written by hand\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\n"
              "# the test install\n"
              "Path=/home/u/velmora\n"
              "Extra=1\n"
              "\n"
              "  ; old: /opt/velmora\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Company]\n"
              "Company=ACME\n"
              "\n"
              "; the end\n");
}

// A line that reads as neither a section nor a value (a header that lost its "]", the values under
// it, a stray line) is kept where it stands through every write, its values are no other section's,
// and the file's having one is said once.
TEST_F(RegistryTest, ALineThatDoesNotReadIsKeptAndSaidOnce) {
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file) << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\n"
                        << "Path=/srv/velmora\n"
                        << "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Company\n"
                        << "Company=ACME\n"
                        << "stray line\n"
                        << "[HKEY_CURRENT_USER\\Software\\X]\n"
                        << "A=1\n";
    testing::internal::CaptureStderr();
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\Velmora2.0\\Path", false).ok());
    Names names;
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names, Names{"Path"});
    ASSERT_TRUE(reg.WriteString("Path", "/home/u/velmora").ok());
    ASSERT_TRUE(reg.WriteString("Extra", "1").ok());
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(said, file + ": line 3 reads as neither a section nor a value; it is kept as it is\n");
    // Kept for the program to show, once.
    const std::vector<RegistryFileFinding> found = TakeRegistryFindings();
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].file, file);
    EXPECT_EQ(found[0].line, 3);
    EXPECT_TRUE(TakeRegistryFindings().empty());
    EXPECT_EQ(Slurp(file),
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Path]\n"
              "Path=/home/u/velmora\n"
              "Extra=1\n"
              "\n"
              "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Velmora2.0\\Company\n"
              "Company=ACME\n"
              "stray line\n"
              "[HKEY_CURRENT_USER\\Software\\X]\n"
              "A=1\n"
              "\n");
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\Velmora2.0\\Company"));
}

TEST_F(RegistryTest, ProgramsWritingAtOnceLoseNothing) {
    const int kChildren = 4;
    const int kValues = 25;
    std::vector<pid_t> children;
    for (int c = 0; c < kChildren; ++c) {
        pid_t pid = ::fork();
        if (pid == 0) {
            Registry reg(RootKey::CurrentUser);
            bool ok = reg.OpenKey("Software\\Velmora\\Shared", true).ok();
            for (int v = 0; v < kValues && ok; ++v) {
                ok = reg.WriteString("c" + std::to_string(c) + "v" + std::to_string(v), std::to_string(v))
                         .ok();
            }
            ::_exit(ok ? 0 : 1);
        }
        children.push_back(pid);
    }
    for (pid_t pid : children) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    Registry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Software\\Velmora\\Shared", false).ok());
    Names names;
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names.size(), static_cast<size_t>(kChildren * kValues));
}

TEST_F(RegistryTest, InstalledDriversComeFromOdbcinst) {
    for (RootKey root : {RootKey::LocalMachine, RootKey::CurrentUser}) {
        Registry reg(root);
        ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBCINST.INI", true).ok());
        Names names;
        ASSERT_TRUE(reg.GetKeyNames(names).ok());
        EXPECT_EQ(names, (Names{"SQLite3", "Adaptive Server Enterprise", "SQL Server Native 11"}));
    }
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBCINST.INI\\Adaptive Server Enterprise", true).ok());
    EXPECT_EQ(reg.ReadString("Driver"), "/opt/sap/libsybdrvodb.so");
    EXPECT_EQ(reg.ReadString("driverodbcver"), "03.51");
    EXPECT_EQ(reg.ReadString("Setup"), "");
    EXPECT_FALSE(reg.ValueExists("Setup"));
    Names names;
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names, (Names{"Driver", "DriverODBCVer"}));
    Status st = reg.WriteString("Driver", "/tmp/evil.so");
    EXPECT_FALSE(st.ok());
    EXPECT_EQ(reg.ReadString("Driver"), "/opt/sap/libsybdrvodb.so");

    EXPECT_TRUE(reg.KeyExists("SOFTWARE\\ODBC\\ODBCINST.INI\\sqlite3"));
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\ODBC\\ODBCINST.INI\\Oracle in XE"));
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\ODBC\\ODBCINST.INI\\Oracle in XE", false).ok());
    EXPECT_FALSE(reg.OpenKey("SOFTWARE\\ODBC\\ODBCINST.INI\\Oracle in XE", true).ok());
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC", false).ok());
    ASSERT_TRUE(reg.GetKeyNames(names).ok());
    EXPECT_EQ(names, (Names{"ODBC.INI", "ODBCINST.INI"}));
    // Nothing of the ODBC keys goes into our own file.
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(RegistryTest, UserDataSourceWrittenLikeTheInstallerConnects) {
    std::string database = OdbcEnvironment::dir + "/repo.db";
    Registry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", true).ok());
    EXPECT_EQ(reg.ReadString("Repo"), "");
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI", true).ok());
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\Repo", true).ok());
    ASSERT_TRUE(reg.WriteString("Driver", kSqliteDriver).ok());
    ASSERT_TRUE(reg.WriteString("Database", database).ok());
    ASSERT_TRUE(reg.WriteString("Description", "").ok());
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", true).ok());
    ASSERT_TRUE(reg.WriteString("Repo", "SQLite3").ok());

    // The list names the driver; the data source kept the driver file it was given.
    EXPECT_EQ(reg.ReadString("Repo"), "SQLite3");
    Names names;
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names, (Names{"Repo"}));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\Repo", false).ok());
    EXPECT_EQ(reg.ReadString("driver"), kSqliteDriver);
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names, (Names{"Driver", "Database", "Description"}));
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI", false).ok());
    ASSERT_TRUE(reg.GetKeyNames(names).ok());
    EXPECT_EQ(names, (Names{"ODBC Data Sources", "Repo"}));
    EXPECT_FALSE(Registry(RootKey::LocalMachine).KeyExists("SOFTWARE\\ODBC\\ODBC.INI\\Repo"));

    // unixODBC's driver manager finds and opens it.
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env)));
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    ASSERT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc)));
    SQLCHAR connect[] = "DSN=Repo;";
    SQLRETURN rc =
        SQLDriverConnect(dbc, nullptr, connect, SQL_NTS, nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
    EXPECT_TRUE(SQL_SUCCEEDED(rc));
    if (SQL_SUCCEEDED(rc)) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt);
        SQLCHAR sql[] = "create table t(a int)";
        EXPECT_TRUE(SQL_SUCCEEDED(SQLExecDirect(stmt, sql, SQL_NTS)));
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        SQLDisconnect(dbc);
    }
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    EXPECT_TRUE(fs::exists(database));

    // Removing the list entry removes the data source.
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", false).ok());
    ASSERT_TRUE(reg.DeleteValue("repo").ok());
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\ODBC\\ODBC.INI\\Repo"));
}

TEST_F(RegistryTest, SystemDataSourceGoesToTheSystemFile) {
    Registry reg(RootKey::LocalMachine);
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\ODBC Data Sources", true).ok());
    ASSERT_TRUE(reg.WriteString("SYB125", "Adaptive Server Enterprise").ok());
    ASSERT_TRUE(reg.OpenKey("SOFTWARE\\ODBC\\ODBC.INI\\SYB125", false).ok());
    ASSERT_TRUE(reg.WriteString("NetworkAddress", "dbhost,5000").ok());
    EXPECT_EQ(reg.ReadString("Driver"), "Adaptive Server Enterprise");
    std::string text = Slurp(OdbcEnvironment::dir + "/odbc/odbc.ini");
    EXPECT_NE(text.find("[SYB125]"), std::string::npos);
    EXPECT_NE(text.find("NetworkAddress=dbhost,5000"), std::string::npos);
    EXPECT_FALSE(Registry(RootKey::CurrentUser).KeyExists("SOFTWARE\\ODBC\\ODBC.INI\\SYB125"));

    ASSERT_TRUE(reg.DeleteValue("NetworkAddress").ok());
    EXPECT_FALSE(reg.ValueExists("NetworkAddress"));
    ASSERT_TRUE(reg.DeleteKey("SOFTWARE\\ODBC\\ODBC.INI\\SYB125").ok());
    EXPECT_FALSE(reg.KeyExists("SOFTWARE\\ODBC\\ODBC.INI\\SYB125"));
    EXPECT_FALSE(reg.CreateKey("SOFTWARE\\ODBC\\ODBC.INI\\SYB125\\Deeper").ok());
}

TEST_F(RegistryTest, ShortDateComesFromTheLocaleUnlessSet) {
    Registry reg(RootKey::CurrentUser);
    ASSERT_TRUE(reg.OpenKey("Control Panel\\International", true).ok());
    EXPECT_EQ(reg.ReadString("sShortDate"), LocaleShortDateFormat());
    EXPECT_TRUE(reg.ValueExists("sShortDate"));
    Names names;
    ASSERT_TRUE(reg.GetValueNames(names).ok());
    EXPECT_EQ(names, (Names{"sShortDate"}));

    ASSERT_TRUE(reg.WriteString("sShortDate", "dd/MM/yyyy").ok());
    Registry again(RootKey::CurrentUser);
    ASSERT_TRUE(again.OpenKey("HKEY_CURRENT_USER\\Control Panel\\International", false).ok());
    EXPECT_EQ(again.ReadString("sshortdate"), "dd/MM/yyyy");

    ScopedEnv locale("LC_ALL", "C");
    EXPECT_EQ(LocaleShortDateFormat(), "MM/dd/yy");
}

TEST(ShortDateTest, StrftimeFormatsBecomeWindowsPatterns) {
    struct Case {
        std::string format;
        std::string pattern;
    } cases[] = {
        {"%m/%d/%y", "MM/dd/yy"},    // C, en_US
        {"%d/%m/%Y", "dd/MM/yyyy"},  // en_GB, fr_FR
        {"%d.%m.%Y", "dd.MM.yyyy"},  // de_DE
        {"%Y-%m-%d", "yyyy-MM-dd"},  // sv_SE
        {"%F", "yyyy-MM-dd"},        {"%D", "MM/dd/yy"},
        {"%e/%-m/%Y", "d/MM/yyyy"},  {"%Y年%m月%d日", "yyyy年MM月dd日"},
        {"%d %b %Y", "dd MMM yyyy"}, {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(StrftimeToWindowsDate(c.format), c.pattern) << c.format;
}
