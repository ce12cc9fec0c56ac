#include "common/ftp/localnames.h"

#include "platform/text/strings.h"

Status FetchLocalName(const std::string& remotePath, std::string& name, const std::string& folder,
                      const std::string& installDir) {
    const size_t slash = remotePath.rfind('/');
    name = slash == std::string::npos ? remotePath : remotePath.substr(slash + 1);
    auto refuse = [&](const std::string& why) {
        return Status::Error("Error: the remote file '" + remotePath + "' cannot be saved here: " + why);
    };
    if (name.empty() || name == "." || name == "..") return refuse("it names no file");
    for (unsigned char c : name)
        if (c < 32 || c == '\\') return refuse("its name holds a character not allowed in a file name");
    if (IsInstallOwnFile(name, folder, installDir)) return refuse("that is a file of the program");
    return Status::Ok();
}
