// The requests module windows and dialogs post to the main window, read and written as plain data:
// the password prompt's request and reply, find and replace requests and the result-compare words.
//
// Threading: pure; any thread.
#pragma once

#include <string>

#include "platform/text/stringlist.h"

inline constexpr const char* kPasswordReplyWord = "dbdlg9.txt";
// Line 7 of a reply sent by Cancel or by closing the prompt: no password travels with it.
inline constexpr const char* kPasswordCancelFlag = "CANCELLED";

struct PasswordReply {
    std::string requester, dataSource, serverGroup, envType, login, password;
    bool cancelled = false;
};
// Line 0 "dbdlg9.txt", lines 1 to 6 requester, data source, server group, environment type, login
// and password (empty when cancelled), line 7 the cancel flag when cancelled.
StringList PasswordReplyLines(const PasswordReply& reply);
PasswordReply ReadPasswordReply(const StringList& lines);

struct FindRequest {
    std::string text;
    bool restart = false;  // "OK": a new search; "NEXT": go on
    bool wholeWord = false;
    bool matchCase = false;
};
FindRequest ReadFindRequest(const StringList& lines);  // "find9.txt"
StringList FindRequestLines(const FindRequest& request);

struct ReplaceRequest {
    char mode = 'R';  // 'R', 'A' or 'F' (find)
    std::string text, with;
    bool wholeWord = false;
    bool matchCase = false;
    bool selectionOnly = false;
};
ReplaceRequest ReadReplaceRequest(const StringList& lines);  // "repl9.txt"
StringList ReplaceRequestLines(const ReplaceRequest& request);

// "ShowCmp,<caption>,<dump file>" and "ShowMGCmp,<first>,<second>": the two names after the word.
bool ReadCompareWord(const std::string& text, const std::string& word, std::string& first,
                     std::string& second);
