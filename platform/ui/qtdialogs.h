// QtDialogs: Dialogs shown with Qt's message boxes, input dialogs and file, font, colour and print
// dialogs. The boxes are parented to the active window. A call from a worker thread is carried out
// on the UI thread while the worker waits (so the UI thread must not be blocked waiting for that
// worker). Without a GUI application nothing can be shown: the text
// goes to standard error and the question counts as dismissed.
#pragma once

#include <QColor>
#include <QString>

#include "platform/ui/dialogs.h"

class QtDialogs : public Dialogs {
public:
    DialogButton Ask(const MessageRequest& request) override;
    bool AskText(const TextRequest& request, std::string& value) override;
    bool AskFile(const FileRequest& request, std::vector<std::string>& files) override;
    bool AskChoice(const ChoiceRequest& request) override;
};

// "Text (*.txt)|*.txt|All (*.*)|*.*" -> "Text (*.txt);;All (*.*)"; a filter without "|" is taken as
// Qt's own form.
QString QtFileFilter(const std::string& filter);
// The n-th (1-based) entry of a Qt filter list, or "" when there is none.
QString QtFilterEntry(const QString& qtFilter, int index);
// The 1-based place of an entry in a Qt filter list, or `otherwise` when it is not there.
int QtFilterIndex(const QString& qtFilter, const QString& entry, int otherwise);

// Colour numbers as the forms store them (0x00BBGGRR).
QColor ColorFromNumber(int color);
int NumberFromColor(const QColor& color);
