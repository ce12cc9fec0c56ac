#include "datasources/changenotice.h"

#include "common/modulewindow/commandqueue.h"
#include "platform/text/datetime.h"

void SendMessageLine(TFParams& params, const std::string& line) {
    // The queue delivers every batch, so a batch carries only its new line: repeating the earlier ones,
    // as a single replaced file needed, would show them twice.
    params.MMsg.Clear();
    params.MMsg.Add(line);
    SendMessageBatch(params);
}

void SendChangeNotice(TFParams& params, const std::string& second) {
    params.MMisc.Clear();
    params.MMisc.Add(kChangeNotice);
    params.MMisc.Add(second);
    PostCommandFile(params.MMisc);
}

std::string MessageStamp() { return DateTimeToStr(Now()); }
