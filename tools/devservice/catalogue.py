"""What the service offers: server groups, service packages and the notice.

Every server points at the one local ss-server given on the command line, so a client that
connects through any group reaches 127.0.0.1 and nothing else.
"""

from dataclasses import dataclass, field


@dataclass
class ShadowsocksServer:
    host: str = "127.0.0.1"
    port: int = 18388
    cipher: str = "chacha20-ietf-poly1305"
    password: str = "vexa-dev-password"
    local_port: str = "10801"


@dataclass
class Node:
    id: str
    shortname: str


@dataclass
class Group:
    groupid: str
    groupname: str
    vip: str
    ischeckconn: str
    image: str  # file name under /images/
    colour: tuple
    nodes: list = field(default_factory=list)


@dataclass
class Package:
    srvid: str
    srvname: str
    unitprice: str
    inittimeexp: str


def default_groups():
    # Group 3 has no server: the client drops such a group, and tests rely on seeing it sent.
    return [
        Group("1", "香港", "0", "1", "group1.png", (0x33, 0x99, 0xFF),
              [Node("101", "HK01")]),
        Group("2", "日本", "1", "0", "group2.png", (0xFF, 0x66, 0x33),
              [Node("201", "JP01"), Node("202", "JP02")]),
        Group("3", "美國", "0", "0", "group3.png", (0x66, 0xCC, 0x66), []),
    ]


def default_packages():
    return [
        Package("1", "月付套餐", "30", "30"),
        Package("2", "年付套餐", "300", "365"),
        Package("3", "流量套餐", "10", "30"),
    ]


@dataclass
class Notice:
    con: str = "歡迎使用Vexa加速器，本通知來自開發服務。"
    ispop: int = 1
    enddatetime: str = "2035-12-31 23:59:59"


class Catalogue:
    def __init__(self, ss: ShadowsocksServer):
        self.ss = ss
        self.groups = default_groups()
        self.packages = default_packages()
        self.notice = Notice()

    def package_name(self, srvid: str) -> str:
        for p in self.packages:
            if p.srvid == srvid:
                return p.srvname
        return ""

    def image_colour(self, name: str):
        for g in self.groups:
            if g.image == name:
                return g.colour
        return None
