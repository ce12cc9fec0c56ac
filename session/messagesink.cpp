#include "session/messagesink.h"

#include "common/session/sessionrecord.h"
#include "common/text/secrets.h"

void TraceLine(MessageSink& sink, const TFData& data, const std::string& text) {
    if (data.DebugOn()) sink.AddMessageLine(MaskSecrets(text));
}
