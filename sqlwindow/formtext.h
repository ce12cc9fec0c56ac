// Small helpers the SQL window's forms share: text into Qt, a message box, the server kind test.
// User-interface thread for Say; the others are pure.
#pragma once

#include <QString>
#include <QStringDecoder>
#include <algorithm>
#include <string>
#include <string_view>

#include "platform/text/strings.h"
#include "platform/ui/dialogs.h"

inline QString Q(const std::string& s) { return QString::fromStdString(s); }
// `text`, then a line break unless it is empty or ends with one, then the UTF-8 `added`, decoded
// straight into one buffer: a generated text of many megabytes is converted once and not copied.
inline QString TextFollowedBy(const QString& text, std::string_view added) {
    QStringDecoder decoder(QStringConverter::Utf8);
    QString out;
    out.resize(text.size() + 1 + decoder.requiredSpace(static_cast<qsizetype>(added.size())));
    QChar* end = std::copy(text.begin(), text.end(), out.data());
    if (!text.isEmpty() && !text.endsWith('\n')) *end++ = QChar('\n');
    end = decoder.appendToBuffer(end, QByteArrayView(added.data(), static_cast<qsizetype>(added.size())));
    out.truncate(end - out.constData());
    return out;
}
inline void Say(const std::string& text) { AppDialogs().ShowMessage(text); }
// The session's server type code ("ORA..." for Oracle).
inline bool IsOracle(const std::string& typeCode) { return UpperCase(typeCode.substr(0, 3)) == "ORA"; }
