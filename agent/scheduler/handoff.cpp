#include "agent/scheduler/handoff.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "agent/scheduler/agentlists.h"
#include "common/jobs/outputnames.h"
#include "common/odbc/boundedrun.h"
#include "common/odbc/odbc.h"
#include "common/session/clientlocations.h"
#include "common/session/connectionstrings.h"
#include "common/session/drivers.h"
#include "common/session/serverlocation.h"
#include "common/session/servertype.h"
#include "common/session/serverversion.h"
#include "common/text/secrets.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

FinishedJobRecord MakeFinishedRecord(const CurrentJob& job, const std::string& status,
                                     const std::string& message, const std::string& endTime) {
    return {job.slot, job.jobId, status, message, endTime, JobLine(job)};
}

std::string FinishedRecordText(const FinishedJobRecord& record) {
    return MaskSecrets(record.jobLine + "," + record.status + "," + record.message + "," + record.endTime);
}

std::string DumpLoadKind(const std::string& jobType) {
    if (jobType == "DUMP_DATABASE" || jobType == "BACKUP_DATABASE") return "DD";
    if (jobType == "DUMP_TRAN" || jobType == "BACKUP_TRAN") return "DT";
    if (jobType == "LOAD_DATABASE" || jobType == "RESTORE_DATABASE") return "LD";
    if (jobType == "LOAD_TRAN" || jobType == "RESTORE_TRAN") return "LT";
    if (jobType == "EXPORT") return "E";
    if (jobType == "IMPORT") return "I";
    return "";
}

std::string JobOutputFileName(const CurrentJob& job) {
    return JobOutputIsParam2(job.jobType) ? Trim(job.param2) : job.jobId + ".out8";
}

std::string JobVersion(const std::string& versionField) {
    const std::optional<std::string> normal = NormaliseVersion(versionField);
    return normal ? std::to_string(VersionNumber(*normal)) : "0";
}

std::string JobLine(const CurrentJob& job) {
    const std::vector<std::string> values = {std::to_string(job.slot),
                                             job.jobId,
                                             job.server,
                                             job.login,
                                             "****",
                                             job.serverType,
                                             job.param1,
                                             job.param2,
                                             job.dumpLoadKind,
                                             job.jobType,
                                             job.hostType,
                                             job.version,
                                             job.flagA};
    std::string line;
    for (size_t i = 0; i < values.size(); ++i) line += (i ? "," : "") + values[i];
    return line;
}

std::vector<std::string> JobParameterLines(const CurrentJob& job) {
    // An Oracle job's script is the one its preparation wrote; parameter 1 is then a filter.
    std::string script = job.param1;
    if (job.serverType == "ORA" && job.dumpLoadKind == "IA")
        script = job.jobId + ".sql81";
    else if (job.serverType == "ORA" && job.jobType != "SQL_SCRIPT")
        script = job.jobId + ".sql8";
    return {std::to_string(job.slot),
            job.jobId,
            job.serverType,
            job.server,
            job.login,
            job.password,
            JobLine(job),
            job.outputFile,
            job.sqlKind,
            job.command,
            job.dumpLoadKind,
            script,
            job.flagA + job.flagB,
            job.jobType,
            job.outFormat};
}

std::string ProgramCommandLine(const std::string& program, const std::string& arguments) {
    // The repository keeps double quotes out of a job's parameters, so the program's own are none.
    const std::string word = program.find(' ') == std::string::npos ? program : "\"" + program + "\"";
    return Trim(arguments).empty() ? word : word + " " + arguments;
}

namespace {

// The row is kvo_dsns': server, name, login, password, environment, auto connect, confirm, login flags,
// server kind, version, host, port.
ConnectionInput JobConnectionInput(const AgentDataSource& source, const std::string& password,
                                   const DriverChoice& drivers) {
    ConnectionInput in;
    in.typeCode = TypeCodeOf(source.Field(8));
    in.driver = in.typeCode == "SQL" ? drivers.mss : in.typeCode == "ORA" ? drivers.ora : drivers.ase;
    in.loginFlags = source.Field(7);
    in.server = source.Field(0);
    in.host = source.Field(10);
    in.port = source.Field(11);
    in.login = source.Field(2);
    in.password = password;
    in.version = NormaliseVersionOrZero(source.Field(9));
    return in;
}

std::string DataSourceNameString(const AgentDataSource& source, const std::string& password) {
    // Braces only where a value needs them: some drivers (psqlodbc) take a braced DSN for no DSN.
    return "DSN=" + ConnValue(source.Field(1)) + ";UID=" + ConnValue(source.Field(2)) +
           ";PWD=" + ConnValue(password);
}

DriverChoice InstalledDrivers() {
    std::vector<std::string> names;
    // Without the list a setting may still name the driver; the connect then says what is missing.
    ListOdbcDrivers(names);
    return ClassifyDriverNames(names, ReadDriverSettings());
}

}  // namespace

std::string JobConnectionString(const AgentDataSource& source, const std::string& password,
                                const DriverChoice& drivers) {
    if (!IsServerGroup(source.Field(8))) return DataSourceNameString(source, password);
    return BuildConnectionString(JobConnectionInput(source, password, drivers));
}

std::optional<std::string> JobConnectionStringNow(const std::string& dir, const AgentDataSource& source,
                                                  const std::string& password, std::string& problem) {
    if (!IsServerGroup(source.Field(8))) return DataSourceNameString(source, password);
    return JobConnectionStringNow(dir, source, password, InstalledDrivers(), problem);
}

std::optional<std::string> JobConnectionStringNow(const std::string& dir, const AgentDataSource& source,
                                                  const std::string& password, const DriverChoice& drivers,
                                                  std::string& problem) {
    if (!IsServerGroup(source.Field(8))) return DataSourceNameString(source, password);
    ClientLocations locations;
    // Without velmora.env there is no entry to read: the registered address serves.
    ClientEntryFiles files;
    if (ReadClientLocations(dir, locations).ok()) files = ClientEntryFilesOf(dir, locations);
    ConnectionInput in = JobConnectionInput(source, password, drivers);
    if (const Status driver = CheckKindDriver(in.typeCode, in.driver); !driver.ok()) {
        problem = driver.message();
        return std::nullopt;
    }
    if (const Status located = LocateServerNow(in, files); !located.ok()) {
        problem = located.message();
        return std::nullopt;
    }
    return BuildConnectionString(in);
}

std::string JobServerAddressNow(const std::string& dir, const AgentDataSource& source) {
    if (!IsServerGroup(source.Field(8))) return "";
    ClientLocations locations;
    ClientEntryFiles files;
    if (ReadClientLocations(dir, locations).ok()) files = ClientEntryFilesOf(dir, locations);
    ConnectionInput in = JobConnectionInput(source, "", DriverChoice{});
    // An entry gone or without address: the registered one is what there is to name.
    LocateServerNow(in, files);
    if (in.host.empty()) return "";
    return in.port.empty() ? in.host : in.host + ":" + in.port;
}

std::string JobConnectionString(const AgentDataSource& source, const std::string& password) {
    return JobConnectionString(source, password, InstalledDrivers());
}

ServerVersionRead ReadJobServerVersion(const std::string& dir, const CurrentJob& job,
                                       const std::atomic<bool>* stop, int loginTimeoutSeconds) {
    ServerVersionRead read;
    const AgentDataSource source{job.sourceRow};
    const std::string statement = ServerVersionStatement(TypeCodeOf(source.Field(8)));
    if (!IsServerGroup(source.Field(8)) || statement.empty()) return read;
    const std::optional<std::string> connection =
        JobConnectionStringNow(dir, source, job.password, read.problem);
    if (!connection) return read;
    OdbcConnection session;
    // The stop ends a login the server leaves unanswered at once, not at its time-out.
    if (const Status opened = session.Connect(*connection, loginTimeoutSeconds, stop); !opened) {
        read.problem = StripDriverPrefix(opened.message());
        return read;
    }
    CollectingSink sink;
    // A server that does not answer holds the dispatch no longer than a job's own statement would.
    const BoundedRunResult run = ExecuteWithin(session, statement, sink, std::chrono::seconds(60), stop);
    if (!run.run.status || run.run.cancelled) {
        read.problem = run.timedOut ? "no answer within 60 s" : StripDriverPrefix(run.run.status.message());
        return read;
    }
    std::string first;
    for (const CollectingSink::ResultSet& set : sink.resultSets)
        for (const OdbcRow& row : set.rows)
            if (first.empty() && !row.empty() && row[0]) first = *row[0];
    const std::optional<std::string> text = ParseVersionText(source.Field(8), first);
    if (text && NormaliseVersion(Trim(*text))) {
        read.version = Trim(*text);
    } else {
        read.problem = "the answer '" + Trim(first) + "' names no version";
    }
    return read;
}
