#include "common/jobs/repofiles.h"

#include <algorithm>

#include "common/jobs/reposql.h"
#include "common/kvo/kvorunner.h"
#include "common/text/fields.h"
#include "platform/files/files.h"
#include "platform/text/strings.h"

namespace {

std::string InDir(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
}

}  // namespace

Status ReadRepoRecord(const std::vector<std::string>& answer, RepoRecord& record) {
    std::string line;
    for (const std::string& l : answer) {
        if (Trim(l).empty() || IsKvoCountLine(l) || IsKvoWarningLine(l)) continue;
        line = l;
    }
    if (line.empty()) return Status::Error("The repository brisajob.sdb gave no record");
    const std::vector<std::string> f = SplitFields(line, "~", FieldTrim::All);
    if (f.size() < 6) return Status::Error(line);
    if (!KnownRepoKind(f[1])) {
        // The header's field 5 is the repository password: the message shows the rest.
        std::vector<std::string> parts = SplitFields(line, "~", FieldTrim::None);
        if (parts.size() > 5 && !parts[5].empty()) parts[5] = "********";
        std::string shown;
        for (size_t i = 0; i < parts.size(); ++i) shown += (i ? "~" : "") + parts[i];
        return Status::Error(shown);
    }
    RepoRecord r;
    r.line = line;
    r.type = f[1];
    r.alias = f[2];
    r.database = f[3];
    r.user = f[4];
    r.password = f[5];
    record = r;
    return Status::Ok();
}

Status WriteRepoFile(const std::string& dir, const RepoRecord& record) {
    return WriteFileAtomic(InDir(dir, "repo9"), record.line + "\r\n", kSecretFileMode);
}

Status ReadRepoFile(const std::string& dir, RepoRecord& record) {
    std::vector<std::string> lines;
    if (Status s = ReadTextLines(InDir(dir, "repo9"), lines); !s.ok()) return s;
    return ReadRepoRecord(lines, record);
}

Status WriteChangeSignal(const std::string& dir) {
    return WriteFileAtomic(InDir(dir, kChangeSignalFile), "changed\r\n");
}

Status AppendUniqueLine(const std::string& path, const std::string& key) {
    std::vector<std::string> lines;
    if (FileExists(path)) {
        if (Status s = ReadTextLines(path, lines); !s.ok()) return s;
    }
    const std::string upper = UpperCase(key);
    if (std::any_of(lines.begin(), lines.end(),
                    [&](const std::string& l) { return UpperCase(l) == upper; }))
        return Status::Ok();
    lines.push_back(key);
    return WriteFileAtomic(path, JoinCrLf(lines));
}

std::optional<std::string> DecodeJobPassword(const std::string& text) {
    if (text.size() < 2) return std::nullopt;
    const std::string keyText = text.substr(text.size() - 2);
    if (keyText.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    const int key = std::stoi(keyText);
    std::string out;
    const std::string rest = text.substr(0, text.size() - 2);
    for (size_t i = 0; i < rest.size(); i += 2) {
        const unsigned char c = static_cast<unsigned char>(rest[i]);
        const char decoded = static_cast<char>((c - key + 256) % 256);
        if (decoded != '\0') out += decoded;
    }
    return out;
}
