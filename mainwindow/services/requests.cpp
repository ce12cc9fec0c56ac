#include "mainwindow/services/requests.h"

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

StringList FindRequestLines(const FindRequest& f) {
    return {"find9.txt", f.text, f.restart ? "OK" : "NEXT", f.wholeWord ? "W" : "F", f.matchCase ? "M" : "F"};
}

StringList ReplaceRequestLines(const ReplaceRequest& r) {
    return {"repl9.txt", std::string(1, r.mode), r.text, r.with, r.wholeWord ? "W" : "F",
            r.matchCase ? "M" : "F", r.selectionOnly ? "S" : "G"};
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
