#include "installer/uninstallask.h"

#include "platform/ui/dialogs.h"

std::string UninstallQuestion(const UninstallRequest& request) {
    return "Remove " + request.product.key + " from " + request.installDir +
           " ?\n\nThe programs, the help, the menu and desktop entries and the registry keys go" +
           (request.removeUserFiles ? ", and so does every other file of the folder."
                                    : "; the repositories, the saved definitions and the logs stay.");
}

int UninstallAsking(const UninstallRequest& request) {
    if (AppDialogs().MessageBox(UninstallQuestion(request), "Uninstall", dlg::kYesNo,
                                MsgDlgType::Confirmation, DialogButton::No) != DialogButton::Yes)
        return 0;
    UninstallReport report;
    if (const Status s = Uninstall(request, report); !s.ok()) {
        AppDialogs().ShowMessage("Nothing was removed: " + s.message());
        return 1;
    }
    AppDialogs().ShowMessage(UninstallText(request.installDir, report));
    return report.failed.empty() ? 0 : 1;
}
