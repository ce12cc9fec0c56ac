#include "common/modulewindow/messagerelay.h"

#include "common/modulewindow/commandqueue.h"

Status RequestHelpTopic(TFData& data, StringList& scratch, const std::string& dir,
                        const std::string& section, const std::string& topic) {
    static const std::string kFile = "help9.txt";
    scratch.Clear();
    scratch.Add(section);
    scratch.Add(topic);
    Status s = scratch.SaveToFile(dir.empty() ? kFile : dir + "/" + kFile);
    if (!s) return s;
    data.CommandSlot.Post("ShowHelp");
    return Status::Ok();
}

HelpTopic WindowHelpTopic(const std::string& kind) {
    static const struct {
        const char* kind;
        HelpTopic topic;
    } topics[] = {
        {"SqlCust", {"DBMS", "SQL"}},
        {"ConfDlg", {"DBMS", "Configuration"}},
        {"DBECust", {"DBMS", "DBExplore"}},
        {"PMCust", {"DBMS", "ProcessMonitor"}},
        {"WHSelect", {"BrisaUniverse", "EnterIntoBrisaUniverse"}},
        {"BEdit", {"Tools", "BrisaEdit"}},
        {"SybDate", {"Misc", "Date Format"}},
        {"Help", {"Misc", "Help"}},
    };
    for (const auto& t : topics)
        if (kind == t.kind) return t.topic;
    return {};
}

void SendMessageBatch(TFParams& params) {
    params.MMsg.Insert(0, "mesg9");
    PostCommandFile(params.MMsg);
}

bool RelayMessages(StringList& pane, TFParams& params) {
    if (pane.Count() == 0) return false;
    params.MMsg = pane;
    SendMessageBatch(params);
    pane.Clear();
    return true;
}
