#include "installer/installrun.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "common/install/installfiles.h"
#include "common/kvo/catalogue.h"
#include "common/kvo/recordfile.h"
#include "common/kvo/repotables.h"
#include "common/text/fields.h"
#include "platform/files/filelock.h"
#include "platform/files/files.h"
#include "platform/registry/registry.h"
#include "platform/text/datetime.h"

namespace fs = std::filesystem;

namespace {

constexpr const char* kScript = "brisain.sql";

std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return v && *v ? std::string(v) : fallback;
}

std::string Home() { return EnvOr("HOME", "/"); }

Status WriteValue(const std::string& key, const std::string& name, const std::string& value) {
    Registry reg(RootKey::LocalMachine);
    Status s = reg.OpenKey(key, true);
    if (s.ok()) s = reg.WriteString(name, value);
    return s;
}

Status CopyOne(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec)) return Status::Ok();
    struct stat st {};
    if (::stat(source.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return Status::Error("missing");
    std::string bytes;
    Status s = ReadFileText(source, bytes);
    if (!s.ok()) return s;
    const mode_t mode = (st.st_mode & S_IXUSR) ? 0700 : 0600;
    // Written beside and renamed, so a program that runs from the target keeps its old copy.
    s = WriteFileAtomic(target, bytes, mode);
    if (s.ok() && ::chmod(target.c_str(), mode) != 0) return Status::Error("cannot set its mode");
    return s;
}

std::string Said(const std::vector<std::string>& lines) {
    std::string said;
    for (const std::string& line : lines) said += (said.empty() ? "" : " | ") + line;
    return said.empty() ? "an empty answer" : said;
}

// The catalogue of the repository as it is on disk, read under the engine's lock, waited for as long
// as a run of the engine is.
Status ReadFileCatalogue(const std::string& file, RepositoryCatalogue& catalogue, const KvoRunOptions& options) {
    kvo::RecordFile records;
    if (Status s = records.Open(file, options.timeout); !s.ok())
        return Status::Error("Unable to read the repository " + file + ": " + s.message());
    catalogue = ReadCatalogue(records);
    return Status::Ok();
}

std::string DamagedRecords(const RepositoryCatalogue& catalogue) {
    std::string list;
    for (int r : catalogue.damaged) list += (list.empty() ? "" : ", ") + std::to_string(r);
    return list;
}

// A table the file holds in any form is never made again: a damaged catalogue record may be it, and a
// table with the wanted columns under another name is it with a damaged name.
Status CheckCatalogue(const std::string& file, const RepositoryCatalogue& catalogue,
                      const std::string& table) {
    // The frame, or a table entry that does not read, may hold the table; so may columns that do not.
    if (catalogue.frame || !catalogue.nameless.empty() || catalogue.FindBroken(table))
        return Status::Error("The catalogue of the repository " + file + " is damaged (record " +
                             DamagedRecords(catalogue) + "); table " + table + " was not created");
    std::vector<std::string> wanted;
    for (const RepositoryColumn& c : RepositoryTableColumns(table)) wanted.push_back(c.name);
    for (const CatalogueTable& t : catalogue.tables)
        if (t.columns == wanted)
            return Status::Error("The catalogue of the repository " + file + " is damaged (record " +
                                 std::to_string(t.record) + " names the columns of " + table + " \"" +
                                 t.name + "\"); table " + table + " was not created");
    return Status::Ok();
}

// Creates `table` unless the repository has it; the error carries the engine's answer.
Status CreateTable(const std::string& file, const std::string& table, const KvoRunOptions& options) {
    RepositoryCatalogue catalogue;
    if (Status s = ReadFileCatalogue(file, catalogue, options); !s.ok()) return s;
    if (catalogue.Find(table)) return Status::Ok();
    if (Status s = CheckCatalogue(file, catalogue, table); !s.ok()) return s;
    KvoResult answer;
    const std::string dbName = fs::path(file).filename().string();
    Status run = RunKvoSql(dbName, kScript, RepositoryTableScript(table), options, answer);
    if (!run.ok()) return run;
    if (!answer.found) return Status::Error("kvosql left no answer for table " + table);
    // Only the table in the catalogue afterwards counts: a refusal also ends with its count line.
    if (Status s = ReadFileCatalogue(file, catalogue, options); !s.ok()) return s;
    if (!catalogue.Find(table))
        return Status::Error("kvosql could not create table " + table + ": " + Said(answer.lines));
    return Status::Ok();
}

// Entry files are programs in the menu's sense: the desktop starts only executable ones.
Status WriteEntry(const std::string& path, const std::string& name, const std::string& comment,
                  const std::string& program, const std::string& arguments = {}) {
    Status s = WriteFileAtomic(path, DesktopEntryText(name, comment, program, arguments), 0700);
    if (s.ok() && ::chmod(path.c_str(), 0700) != 0)
        return Status::Error("Unable to set the mode of " + path);
    return s;
}

}  // namespace

std::string UserDesktopDir() { return EnvOr("XDG_DESKTOP_DIR", Home() + "/Desktop"); }

std::string UserApplicationsDir() {
    return EnvOr("XDG_DATA_HOME", Home() + "/.local/share") + "/applications";
}

Status CheckTargetFolder(const std::string& dir, bool& exists) {
    exists = false;
    if (dir.empty()) return Status::Error("Please enter the installation folder.");
    std::error_code ec;
    if (!fs::exists(dir, ec)) return Status::Ok();
    if (!fs::is_directory(dir, ec)) return Status::Error(dir + " is not a folder.");
    exists = true;
    if (OthersCanWrite(dir)) return CheckInstallDirectory(dir);
    return Status::Ok();
}

Status MakeInstallFolders(const InstallRequest& request) {
    Status s = MakePrivateDirectory(request.installDir);
    if (!s.ok()) return s;
    for (const std::string& folder : SplitProductList(request.product.folders)) {
        s = MakePrivateDirectory(request.installDir + "/" + folder);
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

Status CopyProductFiles(const InstallRequest& request) {
    const std::vector<std::string> files = SplitProductList(request.product.files);
    if (files.empty()) return Status::Error("Invalid Source");
    // A running agent would go on with its old programs and engine under the new ones, unsaid. Held
    // while the files are copied, the lock keeps an agent from starting halfway.
    FileLock::Attempt agentLock = FileLock::TryTake(request.installDir + "/" + kAgentLockFile);
    if (agentLock.outcome == FileLock::Outcome::Held)
        return Status::Error("The job agent runs in " + request.installDir +
                             ": stop it first, then install again; nothing was replaced.");
    std::string failed;
    int done = 0;
    for (const std::string& name : files) {
        const std::string source = request.sourceDir + "/" + name;
        std::vector<std::string> targets{request.installDir + "/" +
                                         PlaceProductFile(request.product, name)};
        if (SecondCopyInFolder(name)) targets.push_back(request.installDir + "/" + name);
        for (const std::string& target : targets) {
            const Status s = CopyOne(source, target);
            if (!s.ok()) failed += "\n" + source + " -> " + target + ": " + s.message();
        }
        if (request.progress) request.progress(++done, static_cast<int>(files.size()));
    }
    if (!failed.empty()) return Status::Error("These files could not be installed:" + failed);
    return Status::Ok();
}

Status WriteInstallRegistry(const InstallRequest& request) {
    const ProductTable& p = request.product;
    const std::string dir = request.installDir;
    const std::string uninstallKey = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\uninstall\\" + p.key;
    const std::string appKey = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\" + p.mainProgram;
    for (const auto& [key, name, value] : std::vector<std::tuple<std::string, std::string, std::string>>{
             {"SOFTWARE\\" + p.key + "\\Path", "Path", dir},
             {"SOFTWARE\\" + p.key + "\\Company", "Company", request.company},
             {uninstallKey, "DisplayName", p.key},
             {uninstallKey, "UninstallString", dir + "/" + p.uninstaller},
             {appKey, "", dir + "/bin/" + p.mainProgram},
             {appKey, "Path", dir}}) {
        const Status s = WriteValue(key, name, value);
        if (!s.ok()) return s;
    }
    return Status::Ok();
}

std::string RepositoryHeader(const RepositoryChoice& c, const std::string& created) {
    return "~" + c.type + "~" + c.server + "~" + c.database + "~" + c.user + "~" + c.password + "~~~" +
           created;
}

Status RenameRepository(const std::string& file, const std::string& header,
                        std::chrono::milliseconds lockWait) {
    kvo::RecordFile records;
    if (Status s = records.Open(file, lockWait); !s.ok())
        return Status::Error("Unable to read the repository " + file + ": " + s.message());
    if (records.RecordCount() == 0)
        return Status::Error("The repository " + file + " has no header record");
    // A header that fails its check would be sealed afresh with the text it was changed to.
    if (!records.Intact(0))
        return Status::Error("The header record of the repository " + file +
                             " cannot be read (it was changed outside the programs): nothing was written");
    std::vector<std::string> kept = SplitFields(std::string(records.Text(0)), "~", FieldTrim::None);
    std::vector<std::string> wanted = SplitFields(header, "~", FieldTrim::None);
    kept.resize(std::max<size_t>(kept.size(), 9));
    wanted.resize(9);
    bool same = true;
    for (size_t i = 1; i <= 5; ++i) {
        same = same && kept[i] == wanted[i];
        kept[i] = wanted[i];
    }
    if (same) return Status::Ok();
    std::string text;
    for (size_t i = 0; i < kept.size(); ++i) text += (i ? "~" : "") + kept[i];
    if (Status s = records.Rewrite({{0, text}}); !s.ok())
        return Status::Error("Unable to name the chosen repository in " + file + ": " + s.message());
    return Status::Ok();
}

Status MakeRepository(const std::string& file, const std::string& header,
                      const std::vector<std::string>& tables, const KvoRunOptions& options, bool chosen) {
    std::error_code ec;
    const bool created = !fs::exists(file, ec);
    if (created) {
        const Status s = kvo::CreateRepositoryFile(file, header);
        if (!s.ok()) return s;
    }
    KvoRunOptions run = options;
    run.installDir = fs::path(file).parent_path().string();
    Status made = Status::Ok();
    for (const std::string& table : tables) {
        made = CreateTable(file, table, run);
        if (!made.ok()) break;
    }
    // A repository made before keeps working: what its tables hold narrower grows to today's width.
    if (made.ok() && !created) made = WidenRepositoryColumns(file, run.timeout);
    // An install that chose another repository than the file names must not leave the old one named.
    if (made.ok() && !created && chosen) made = RenameRepository(file, header, run.timeout);
    if (!made.ok() && created) DeleteFileIfExists(file);
    return made;
}

namespace {

KvoRunOptions InstalledEngine(const InstallRequest& request) {
    KvoRunOptions options = request.kvo;
    // The installed copy by its absolute path, never one found on PATH.
    options.program = request.installDir + "/kvosql";
    options.startFailure = "Ececution Error... ";
    return options;
}

}  // namespace

Status CreateRepository(const InstallRequest& request) {
    return MakeRepository(request.installDir + "/" + kRepositoryFile,
                          RepositoryHeader(request.repository, DateTimeToStr(Now())),
                          RepositoryTableNames(), InstalledEngine(request),
                          !request.repository.type.empty());
}

RepositoryChoice JobRepositoryChoice(const RepositoryChoice& chosen) {
    if (!chosen.type.empty()) return chosen;
    RepositoryChoice file;
    file.type = "BRISABASE";
    return file;
}

Status CreateJobRepository(const InstallRequest& request) {
    return MakeRepository(request.installDir + "/" + kJobRepositoryFile,
                          RepositoryHeader(JobRepositoryChoice(request.repository), DateTimeToStr(Now())),
                          JobRepositoryTableNames(), InstalledEngine(request),
                          !request.repository.type.empty());
}

std::string DesktopExecValue(const std::string& program) {
    std::string quoted = "\"";
    for (char c : program) {
        if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
        quoted += c;
    }
    quoted += '"';
    // The value is a string first: its own escapes come on top of the quoting's.
    std::string value;
    for (char c : quoted) {
        if (c == '\\')
            value += "\\\\";
        else if (c == '%')
            value += "%%";
        else if (c == '\n')
            value += "\\n";
        else
            value += c;
    }
    return value;
}

std::string DesktopEntryText(const std::string& name, const std::string& comment,
                             const std::string& program, const std::string& arguments) {
    return "[Desktop Entry]\nType=Application\nName=" + name + "\nComment=" + comment +
           "\nExec=" + DesktopExecValue(program) + (arguments.empty() ? "" : " " + arguments) +
           "\nTerminal=false\n";
}

Status CreateProgramShortcuts(const InstallRequest& request) {
    const ProductTable& p = request.product;
    const std::string folderName = ProgramFolderName(p);
    const std::string description = ProgramDescription(p);
    const std::string program = request.installDir + "/bin/" + p.mainProgram;
    const std::string entryFile = p.key + ".desktop";
    std::error_code ec;
    if (!request.desktopDir.empty() && fs::is_directory(request.desktopDir, ec)) {
        const Status s =
            WriteEntry(request.desktopDir + "/" + entryFile, description, description, program);
        if (!s.ok()) return s;
    }
    const std::string menu = request.applicationsDir + "/" + folderName;
    Status s = MakePrivateDirectory(menu);
    if (s.ok()) s = WriteEntry(menu + "/" + entryFile, description, description, program);
    if (s.ok())
        // Started without a terminal: it asks first and shows what it did.
        s = WriteEntry(menu + "/Uninstall.desktop", "Uninstall " + folderName, "Uninstall " + folderName,
                       request.installDir + "/" + p.uninstaller, "--ask");
    if (!s.ok()) return s;
    Registry reg(RootKey::CurrentUser);
    s = reg.OpenKey("SOFTWARE\\microsoft\\windows\\CurrentVersion\\Explorer\\User Shell Folders\\" +
                        folderName + "\\Shell Folders",
                    true);
    if (s.ok()) s = reg.WriteString("Start Menu", "Uninstall.lnk");
    return s;
}

namespace {

void Say(const std::function<void(const std::string&)>& to, const std::string& text) {
    if (to) to(text);
}

BatchOutcome RunBatch(const InstallRequest& request, const std::string& connection,
                      const std::vector<std::string>& lines) {
    if (request.runBatch) return request.runBatch(connection, lines);
    return RunRepositoryBatch(connection, request.repository.type, lines);
}

bool IsServerType(const std::string& type) {
    return type == "SYBASE" || type == "SQLSERVER" || type == "ORACLE";
}

std::string RepositoryConnection(const InstallRequest& request) {
    const RepositoryChoice& c = request.repository;
    SybaseAddress address;
    if (c.type == "SYBASE") {
        address = FindServerAddress(c.server, request.clientLocations);
        if (!address.message.empty()) Say(request.notify, address.message);
    }
    return RepositoryConnectionString(c, request.drivers, address);
}

}  // namespace

Status RegisterAndTestServer(const InstallRequest& request) {
    const RepositoryChoice& c = request.repository;
    if (c.type == "BRISABASE") return Status::Ok();
    Say(request.caption, "           Registering Server ");
    std::string message;
    Status s = RegisterOdbcDataSource(c, request.drivers, request.clientLocations, message);
    if (!message.empty()) Say(request.notify, message);
    if (!s) return s;
    Say(request.caption, "           Connecting to Server, please wait... ");
    const std::string statement = ServerTestStatement(c.type);
    if (statement.empty()) return Status::Error("No repository server of the type \"" + c.type + "\"");
    const BatchOutcome test = RunBatch(request, RepositoryConnection(request), {statement});
    if (!test.failed) return Status::Ok();
    if (!test.box.empty()) Say(request.notify, test.box);
    std::string text;
    for (const std::string& line : test.lines) text += (text.empty() ? "" : "\n") + line;
    return Status::Error(text);
}

void RunTableScript(const InstallRequest& request) {
    if (request.product.tableScript.empty() || !IsServerType(request.repository.type)) return;
    const TableScriptBatches script = BuildTableScript(request.product.tableScript, request.repository);
    for (const std::string& message : script.messages) Say(request.notify, message);
    const std::string connection = RepositoryConnection(request);
    int done = 0;
    for (const auto& batch : script.batches) {
        const BatchOutcome run = RunBatch(request, connection, batch);
        if (run.failed) Say(request.notify, run.box);
        if (request.progress) request.progress(++done, static_cast<int>(script.batches.size()));
    }
}

Status RunInstall(const InstallRequest& request, InstallStep* failed) {
    const bool server = request.product.installType == "Server";
    const std::vector<std::pair<InstallStep, std::function<Status()>>> steps = {
        {InstallStep::Files, [&] { return MakeInstallFolders(request); }},
        {InstallStep::Files, [&] { return CopyProductFiles(request); }},
        {InstallStep::Registry,
         [&] {
             Say(request.caption, "Registering Components ");
             ApplyUserShortDate();
             return WriteInstallRegistry(request);
         }},
        {InstallStep::ServerTest, [&] { return server ? RegisterAndTestServer(request) : Status::Ok(); }},
        {InstallStep::Repository,
         [&] {
             Say(request.caption, "Registering Components");
             Status s = CreateRepository(request);
             if (s) s = CreateJobRepository(request);
             if (s) RunTableScript(request);
             return s;
         }},
        {InstallStep::Shortcuts, [&] { return CreateProgramShortcuts(request); }},
    };
    for (const auto& [step, run] : steps) {
        const Status s = run();
        if (!s.ok()) {
            if (failed) *failed = step;
            return s;
        }
    }
    if (failed) *failed = InstallStep::None;
    return Status::Ok();
}
