"""Where things are in the client's windows, as the layout gives them: each window is told
by control ids it holds, each control by its id and a point of its place in the window's
client area (several controls of one window share an id: the place tells them apart)."""

from collections import namedtuple

Control = namedtuple("Control", "id x y")

# Windows, by the ids of some of their own controls.
LOGIN = "1010,1002,1003"
MAIN = "1001,1015,1018,1019"
SERVERS = "1035,1036,1037"


class Login:
    ACCOUNT = Control(1002, 159, 229)
    PASSWORD = Control(1003, 159, 279)
    SIGN_IN = Control(1010, 160, 324)
    TIP = Control(1011, 161, 385)
    CLOSE = Control(1022, 303, 17)


class Main:
    ACCOUNT = Control(1020, 145, 64)
    # The connection panel sits at (21, 128), the account panel at (21, 320).
    STATE = Control(1021, 191, 154)
    GROUP = Control(1022, 191, 202)        # the server row: a click opens the server list
    PAC = Control(1023, 198, 250)
    GLOBAL = Control(1024, 266, 250)
    PLAN = Control(1026, 201, 346)
    TRAFFIC_LABEL = Control(1024, 79, 394)
    TRAFFIC = Control(1027, 201, 394)      # expiry date, or traffic left as "NM"
    CONNECT = Control(1001, 160, 626)
    SWITCH_ACCOUNT = Control(1022, 260, 667)
    TIPS = Control(1107, 93, 695)
    CLOSE = Control(1022, 303, 17)


class Servers:
    BACK = Control(1022, 19, 19)

    @staticmethod
    def row(i):
        """The name of row i; a press anywhere in the row chooses it."""
        return Control(1150 + i, 145, 103 + 56 * i)


# The connection panel's state line.
IDLE = "未連接"
CONNECTING = "連接中..."
CHECKING = "正在檢測服務器可用性..."
CHECK_FAILED = "檢測失敗，請切換線路"
CONNECTED = "代理端口[127.0.0.1:10801]"


def connected(port):
    """The state line when connected through the agent on that local port."""
    return "代理端口[127.0.0.1:%d]" % port
TRAFFIC_LEFT = "剩余流量"
# The main window's tips line when a connection could not be made.
CONNECT_FAILED = "連接失敗"
