#include "common/session/sessioncopy.h"

#include "common/session/serverlocation.h"

std::string WorkSqlFileOf(const std::string& windowKey) { return windowKey + "9.sql"; }

SessionCopy LoadSessionParams(const TFData& data, const std::string& windowKey) {
    SessionCopy copy;
    copy.WorkSqlFile = WorkSqlFileOf(windowKey);
    copy.WorkOutFile = copy.WorkSqlFile + ".out";
    copy.ClientCmd = data.ClientCmdSlot;
    copy.ConnStr = data.ConnStrSlot;
    copy.Server = data.ServerSlot;
    copy.Login = data.LoginSlot;
    copy.Password = data.PasswordSlot;
    copy.Database = data.DatabaseSlot;
    copy.TypeCode = data.ServerTypeSlot.substr(0, 3);
    copy.Version = data.ServerTypeSlot.size() > 3 ? data.ServerTypeSlot.substr(3) : std::string();
    copy.Role = data.WindowRoleSlot;
    copy.ConfirmAction = data.ConfirmActionSlot;
    copy.Host = data.HostSlot;
    copy.Port = data.PortSlot;
    copy.LoginFlags = data.LoginFlagsSlot;
    if (const Status now = SessionWhereNow(copy, data); !now.ok()) {
        copy.ConnStr.clear();
        copy.AddressRefusal = now.message();
    }
    return copy;
}

SessionCopy LoadSessionParams(const std::string& windowKey) {
    return FData ? LoadSessionParams(*FData, windowKey) : SessionCopy{};
}
