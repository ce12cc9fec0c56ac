#include "common/session/storedversion.h"

#include "common/kvo/kvorunner.h"
#include "common/kvo/repotables.h"
#include "common/session/servertype.h"
#include "platform/text/strings.h"

std::optional<std::string> VersionToStore(const std::string& stored, const std::string& read) {
    const std::optional<std::string> now = NormaliseVersion(read);
    if (!now) return std::nullopt;
    if (NormaliseVersion(stored) == now) return std::nullopt;
    return Trim(read);
}

KvoStatement StoredVersionStatement(const StoredVersionRow& row, const std::string& version) {
    for (const RepositoryColumn& c : RepositoryTableColumns("kvo_dsns")) {
        if (c.name == "version" && version.size() > static_cast<size_t>(c.width)) {
            return {Status::Error("The version \"" + version + "\" of " + row.dsn + " is " +
                                      std::to_string(version.size()) + " characters long; the repository keeps " +
                                      std::to_string(c.width)),
                    {}};
        }
    }
    KvoValueWriter w;
    return KvoStatementOf(w, {"update kvo_dsns set version = " + w.Text("Version", version),
                              "where server = " + w.Key("Server", row.server) +
                                  " and dsn = " + w.Key("DataSource", row.dsn) +
                                  " and srvrgrp = " + w.Key("Group", row.group)});
}

Status StoreServerVersion(const StoredVersionRow& row, const std::string& stored, const std::string& read,
                          const std::string& installDir, bool& written, std::function<void()> pump) {
    KvoRunOptions options;
    options.installDir = installDir;
    options.pump = std::move(pump);
    return StoreServerVersion(row, stored, read, std::move(options), written);
}

Status StoreServerVersion(const StoredVersionRow& row, const std::string& stored, const std::string& read,
                          KvoRunOptions options, bool& written) {
    written = false;
    const std::optional<std::string> version = VersionToStore(stored, read);
    if (!version) return Status::Ok();
    const KvoStatement update = StoredVersionStatement(row, *version);
    if (!update.status.ok()) return update.status;
    std::vector<std::string> lines;
    int queryStatus = 0;
    std::vector<std::string> script = update.lines;
    if (Status run = RunMainKvoSql(script, lines, queryStatus, options); !run) return run;
    if (queryStatus == 1 || AffectedRows(lines) <= 0) {
        return Status::Error("The version " + *version + " of " + row.dsn + " was not stored: " +
                             (lines.empty() ? std::string("no answer") : lines.front()));
    }
    written = true;
    return Status::Ok();
}

std::string VersionChangeText(const std::string& dsn, const std::string& stored, const std::string& read) {
    return "The server of " + dsn + " answers as version " + Trim(read) + "; it was registered as " +
           (Trim(stored).empty() ? std::string("no version") : Trim(stored)) + ": the new version is kept";
}
