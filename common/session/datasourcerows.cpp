#include "common/session/datasourcerows.h"

#include "common/kvo/kvorunner.h"
#include "common/session/datasourceentry.h"
#include "common/session/password.h"
#include "common/text/fields.h"
#include "platform/text/strings.h"

PublishedDataSources PublishDataSourceRows(const StringList& resultLines, const std::string& alphabet) {
    PublishedDataSources out;
    // Rows are told from the header and the count line by their place and form, never by words.
    for (const std::string& line : KvoResultRows(resultLines.Lines())) {
        std::vector<std::string> f = SplitFields(line, "~");
        if (f.size() != kDataSourceEntryLines) {
            // Never echo the row: it holds the stored password.
            out.errors.push_back("Error:A registered data source is skipped: its row has " +
                                 std::to_string(f.size()) + " fields instead of 12 (data source " +
                                 (f.size() > 1 ? f[1] : std::string("?")) + ")");
            continue;
        }
        std::optional<std::string> password = TryUnscramblePassword(f[3], alphabet);
        if (!password) {
            out.errors.push_back("Error:The registered data source " + f[1] +
                                 " is skipped: its stored password is not in the stored form");
            continue;
        }
        out.rawRows.Add(line);
        DataSourceEntry e{
            f[0], DataSourceKey(f[1]), f[2], *password, f[4], f[5], f[6], f[7], f[8], f[9], f[10], f[11]};
        AppendDataSourceEntry(out.dataSrc, e);
        e.password = f[3];
        AppendDataSourceEntry(out.storedEntries, e);
        out.lbDsn.Add(f[1] + "," + f[4] + "," + f[8]);
        out.lbEnvType.Add(f[4] + "," + f[1] + "," + f[8]);
    }
    out.lbDsn.Sort();
    out.lbEnvType.Sort();
    return out;
}
