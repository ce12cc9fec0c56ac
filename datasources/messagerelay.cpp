#include "datasources/messagerelay.h"

#include "common/modulewindow/commandqueue.h"
#include "platform/text/datetime.h"

Status RequestHelpTopic(TFData& data, StringList& scratch, const std::string& dir,
                        const std::string& section, const std::string& topic) {
    scratch.Clear();
    scratch.Add(section);
    scratch.Add(topic);
    const std::string path = dir.empty() ? std::string(kHelpRequestFile) : dir + "/" + kHelpRequestFile;
    Status s = scratch.SaveToFile(path);
    if (!s) return s;
    data.CommandSlot.Post("ShowHelp");
    return Status::Ok();
}

void SendMessageBatch(TFParams& params) {
    params.MMsg.Insert(0, "mesg9");
    PostCommandFile(params.MMsg);
}

void SendMessageLine(TFParams& params, const std::string& line) {
    // The queue delivers every batch, so a batch carries only its new line: repeating the earlier ones,
    // as a single replaced file needed, would show them twice.
    params.MMsg.Clear();
    params.MMsg.Add(line);
    SendMessageBatch(params);
}

bool RelayMessages(StringList& pane, TFParams& params) {
    if (pane.Count() == 0) return false;
    params.MMsg = pane;
    SendMessageBatch(params);
    pane.Clear();
    return true;
}

void SendChangeNotice(TFParams& params, const std::string& second) {
    params.MMisc.Clear();
    params.MMisc.Add(kChangeNotice);
    params.MMisc.Add(second);
    PostCommandFile(params.MMisc);
}

std::string MessageStamp() { return DateTimeToStr(Now()); }
