#include "session/datasources.h"

#include "common/kvo/catalogue.h"
#include "common/kvo/kvorunner.h"
#include "platform/files/files.h"

Status ApplyDataSources(const PublishedDataSources& published, TFParams& params, const std::string& dir) {
    params.MDataSrc = published.dataSrc;
    params.LBDSN = published.lbDsn;
    params.LBDSN.SetSorted(true);
    params.LBEnvType = published.lbEnvType;
    params.LBEnvType.SetSorted(true);
    std::string prefix = dir.empty() ? std::string() : dir + "/";
    // Both hold the passwords as the repository stores them, scrambled; still private to the user.
    Status raw = WriteTextLines(prefix + kRawRowsFile, published.rawRows.Lines(), kSecretFileMode);
    if (!raw) return raw;
    return WriteTextLines(prefix + kEntriesFile, published.storedEntries.Lines(), kSecretFileMode);
}

Status LoadDataSources(TFParams& params, const std::string& installDir, const std::string& alphabet,
                       std::vector<std::string>& errorLines, std::function<void()> pump) {
    errorLines.clear();
    // One left by a run that was killed may be of a version that wrote the passwords in clear.
    DeleteFileIfExists((installDir.empty() ? std::string() : installDir + "/") + kEntriesFile);
    // A repository made before holds some of kvo_dsns' columns narrower than today (a version text,
    // a host name): it grows here, so a registration or an address copy is not refused for them.
    const std::string repository = (installDir.empty() ? std::string() : installDir + "/") + "velmora.sdb";
    if (FileExists(repository)) {
        if (const Status widened = WidenRepositoryColumns(repository, std::chrono::seconds(5));
            !widened.ok())
            errorLines.push_back("Error: " + widened.message());
    }
    KvoRunOptions options;
    options.installDir = installDir;
    options.pump = std::move(pump);
    std::vector<std::string> lines;
    int queryStatus = 0;
    Status run = RunMainKvoSql({kDataSourceQuery}, lines, queryStatus, options);
    if (!run) return run;
    // A select answers with its header of column names first; anything else is the engine's
    // complaint ("Database <velmora.sdb> is missing...") and must not empty the lists.
    if (queryStatus == 1 || lines.empty() || lines.front().find('~') == std::string::npos) {
        return Status::Error("The registered data sources could not be read: " +
                             (lines.empty() ? std::string("no answer") : lines.front()));
    }
    StringList resultLines;
    for (const std::string& line : lines) resultLines.Add(line);
    PublishedDataSources published = PublishDataSourceRows(resultLines, alphabet);
    errorLines = published.errors;
    return ApplyDataSources(published, params, installDir);
}
