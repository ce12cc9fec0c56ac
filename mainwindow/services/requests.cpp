#include "mainwindow/services/requests.h"

#include "mainwindow/services/shutdown.h"
#include "platform/text/strings.h"

StringList PasswordReplyLines(const PasswordReply& r) {
    StringList lines{kPasswordReplyWord,
                     r.requester,
                     r.dataSource,
                     r.serverGroup,
                     r.envType,
                     r.login,
                     r.cancelled ? std::string() : r.password};
    if (r.cancelled) lines.Add(kPasswordCancelFlag);
    return lines;
}

PasswordReply ReadPasswordReply(const StringList& lines) {
    PasswordReply r;
    r.requester = lines.LineOrEmpty(1);
    r.dataSource = lines.LineOrEmpty(2);
    r.serverGroup = lines.LineOrEmpty(3);
    r.envType = lines.LineOrEmpty(4);
    r.login = lines.LineOrEmpty(5);
    r.cancelled = lines.LineOrEmpty(7) == kPasswordCancelFlag;
    if (!r.cancelled) r.password = lines.LineOrEmpty(6);
    return r;
}

FindRequest ReadFindRequest(const StringList& lines) {
    FindRequest f;
    f.text = lines.LineOrEmpty(1);
    f.restart = lines.LineOrEmpty(2) == "OK";
    f.wholeWord = lines.LineOrEmpty(3) == "W";
    f.matchCase = lines.LineOrEmpty(4) == "M";
    return f;
}

ReplaceRequest ReadReplaceRequest(const StringList& lines) {
    ReplaceRequest r;
    const std::string mode = lines.LineOrEmpty(1);
    r.mode = mode.empty() ? 'R' : mode[0];
    r.text = lines.LineOrEmpty(2);
    r.with = lines.LineOrEmpty(3);
    r.wholeWord = lines.LineOrEmpty(4) == "W";
    r.matchCase = lines.LineOrEmpty(5) == "M";
    r.selectionOnly = lines.LineOrEmpty(6) != "G";
    return r;
}

bool ReadCompareWord(const std::string& text, const std::string& word, std::string& first,
                     std::string& second) {
    const std::string head = word + ",";
    const size_t at = text.find(head);
    if (at == std::string::npos) return false;
    const std::string rest = text.substr(at + head.size());
    const size_t comma = rest.find(',');
    first = rest.substr(0, comma);
    second = comma == std::string::npos ? std::string() : rest.substr(comma + 1);
    return true;
}

Status ReadFtpRequest(const StringList& lines, FtpRequest& request) {
    request.host = Trim(lines.LineOrEmpty(1));
    request.login = lines.LineOrEmpty(3);
    request.password = lines.LineOrEmpty(4);
    request.remotePath = Trim(lines.LineOrEmpty(5));
    int port = 0;
    if (!TryStrToInt(Trim(lines.LineOrEmpty(2)), port) || port < 1 || port > 65535)
        return Status::Error("Error: FTP port '" + lines.LineOrEmpty(2) +
                             "' is not a number from 1 to 65535");
    request.port = port;
    if (request.host.empty()) return Status::Error("Error: FTP host name is missing");
    if (request.remotePath.empty()) return Status::Error("Error: FTP file name is missing");
    return Status::Ok();
}

Status FetchLocalName(const std::string& remotePath, std::string& name) {
    const size_t slash = remotePath.rfind('/');
    name = slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
    auto refuse = [&](const std::string& why) {
        return Status::Error("Error: the remote file '" + remotePath + "' cannot be saved here: " + why);
    };
    if (name.empty() || name == "." || name == "..") return refuse("it names no file");
    for (unsigned char c : name)
        if (c < 32 || c == '\\') return refuse("its name holds a character not allowed in a file name");
    static const char* const kOwnFiles[] = {"velmora.sdb",    "velmora.env", "velmora.log", "velmora.rem",
                                            "KVOconnect.env", "dbecust.dat", "sqlcust.dat", "sql.ms",
                                            "ftphosts.dat",   "qryworld.db", "amd9.txt",    "qjakill"};
    for (const char* own : kOwnFiles)
        if (SameText(name, own)) return refuse("that is a file of the program");
    if (IsWorkFileName(name)) return refuse("that is a work file of the program");
    return Status::Ok();
}
