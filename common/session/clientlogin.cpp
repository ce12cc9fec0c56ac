#include "common/session/clientlogin.h"

#include "platform/text/strings.h"

std::optional<ClientLogin> SessionClientLogin(const SessionCopy& session, const TFData& data) {
    const std::optional<ClientKind> kind = ClientKindFromType(session.TypeCode);
    if (!kind) return std::nullopt;
    ClientLogin login;
    login.kind = *kind;
    switch (*kind) {
        case ClientKind::SqlServer:
            login.program = data.OsqlSlot;
            break;
        case ClientKind::Oracle:
            login.program = data.SqlPlusSlot;
            break;
        case ClientKind::Sybase:
        case ClientKind::RepServer:
            login.program = data.IsqlSlot;
            break;
    }
    login.login = session.Login;
    login.password = session.Password;
    login.server = session.Server;
    login.host = session.Host;
    SetLoginFlags(login, session.LoginFlags);
    login.version = StrToIntDef(Trim(session.Version), 0);
    return login;
}
