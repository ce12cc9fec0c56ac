# A throw-away FTP server for tests: pyftpdlib on 127.0.0.1 and a port the system picks.
# argv[1]: the settings, one tab-separated line each:
#   user NAME PASSWORD HOME PERMISSIONS    a login and the folder it sees as "/"
#   answer COMMAND REPLY                   the reply to that command, in place of its work
#   stall COMMAND                          that command is never answered
#   throttle BYTES                         data connections move at most BYTES a second
#   list LINE                              LIST answers the list lines, in order, in any folder
#   norenameover                           RNTO onto an existing file is refused (as some hosts do)
#   slow MS                                every reply, the greeting too, comes MS milliseconds late
# argv[2]: the file the port is written to once the server listens.
import logging
import os
import sys
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer

authorizer = DummyAuthorizer()
answers = {}
stalls = set()
throttle = 0
listing = []
norenameover = False
slow = 0
with open(sys.argv[1], encoding='utf-8') as settings:
    for line in settings.read().splitlines():
        fields = line.split('\t')
        if fields[0] == 'user':
            authorizer.add_user(fields[1], fields[2], fields[3], perm=fields[4])
        elif fields[0] == 'answer':
            answers[fields[1].upper()] = fields[2]
        elif fields[0] == 'stall':
            stalls.add(fields[1].upper())
        elif fields[0] == 'throttle':
            throttle = int(fields[1])
        elif fields[0] == 'list':
            listing.append(fields[1])
        elif fields[0] == 'norenameover':
            norenameover = True
        elif fields[0] == 'slow':
            slow = int(fields[1])


class Handler(FTPHandler):
    def respond(self, resp, logfun=logging.debug):
        if slow:
            time.sleep(slow / 1000.0)
        FTPHandler.respond(self, resp, logfun)

    def pre_process_command(self, line, cmd, arg):
        if cmd in stalls or cmd in answers:
            self.logline("<- %s" % line)
            if cmd in answers:
                self.respond(answers[cmd])
            return
        FTPHandler.pre_process_command(self, line, cmd, arg)

    def ftp_RNTO(self, path):
        if norenameover and os.path.exists(path):
            self.respond("553 Cannot rename over an existing file.")
            self._rnfr = None
            return
        return FTPHandler.ftp_RNTO(self, path)

    def ftp_LIST(self, path):
        if not listing:
            return FTPHandler.ftp_LIST(self, path)
        self.push_dtp_data(''.join(l + '\r\n' for l in listing).encode('utf-8'), cmd="LIST")
        return path


# Every command in the log (PASS masked), so a test can read what the client sent.
config_logging(level=logging.DEBUG)
Handler.authorizer = authorizer
Handler.auth_failed_timeout = 0.1
if throttle:
    ThrottledDTPHandler.read_limit = throttle
    ThrottledDTPHandler.write_limit = throttle
    Handler.dtp_handler = ThrottledDTPHandler

server = FTPServer(('127.0.0.1', 0), Handler)
port = server.socket.getsockname()[1]
with open(sys.argv[2] + '.tmp', 'w') as out:
    out.write(str(port))
os.replace(sys.argv[2] + '.tmp', sys.argv[2])
server.serve_forever()
