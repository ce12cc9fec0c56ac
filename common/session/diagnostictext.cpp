#include "common/session/diagnostictext.h"

#include "common/odbc/odbc.h"
#include "platform/text/strings.h"

std::string DiagnosticText(const std::string& message, bool withHint) {
    std::string text = StripDriverPrefix(message);
    if (withHint && Pos(" not open", LowerCase(text)) > 0) {
        text += ", please check login / password or server may be down";
    }
    return text;
}
