"""Which endpoint a request path names, per port.

The client appends endpoint texts to its base URL as they are, some with a leading "/" and
some without, so a base URL ending in "/" yields "//service.php" next to "/login/...".
Runs of slashes are therefore read as one.
"""

import re

PRIMARY = "primary"   # address service, web API, probe page, group images
BACKUP = "backup"     # backup address service and the notice

ADDRESS_PATH = "/geturl/serviceAddress/geturl_roravuvor.php"
NOTICE_PATH = "/interFace/vpnnotice_vizazur_win.php"

_PRIMARY_PATHS = {
    ADDRESS_PATH: "address",
    "/login/enclogin.php": "login",
    "/login/encregister.php": "register",
    "/login/enceditpwd.php": "editpwd",
    "/login/enccheckuser.php": "checkuser",
    "/login/encforgetpass.php": "forgetpass",
    "/login/encrefresh.php": "refresh",
    "/service.php": "service",
    "/pay/alipay_usa/payhistory.php": "payhistory",
    "/pay/alipay_pc/alipay.php": "alipay",
    "/ssmode/startssmodevpn.php": "startvpn",
    "/ssmode/sttopssmodevpn.php": "stopvpn",
    "/ssmode/uploadvpndata.php": "uploaddata",
    "/probe.html": "probe",
}

_BACKUP_PATHS = {
    ADDRESS_PATH: "address_backup",
    NOTICE_PATH: "notice",
}

IMAGE_PREFIX = "/images/"

# Enciphered requests: the keys their deciphered query must hold.
SECRET_KEYS = {
    "login": ("userid", "pwd", "version", "once", "encode"),
    "register": ("once", "keychain", "platform", "encode"),
    "editpwd": ("userid", "once", "oldpwd", "newpwd", "encode"),
    "checkuser": ("userid", "once", "usersession", "encode"),
    "forgetpass": ("once", "keychain", "encode"),
    "refresh": ("userid", "pwd", "once", "encode"),
}


def normalize(path: str) -> str:
    return re.sub("/+", "/", path)


def endpoint_for(role: str, path: str):
    """The endpoint name, or None for a path this port does not serve."""
    path = normalize(path)
    if role == PRIMARY:
        if path.startswith(IMAGE_PREFIX) and len(path) > len(IMAGE_PREFIX):
            return "image"
        return _PRIMARY_PATHS.get(path)
    return _BACKUP_PATHS.get(path)


def split_target(target: str):
    """(path, query) of a request target; an absolute-form target loses its scheme and host."""
    if "://" in target.split("?", 1)[0]:
        rest = target.split("://", 1)[1]
        slash = rest.find("/")
        target = rest[slash:] if slash >= 0 else "/"
    path, _, query = target.partition("?")
    return path, query


def parse_pairs(query: str) -> list:
    """Name/value pairs split on "&" and the first "=", nothing unescaped: the client
    inserts its values raw."""
    pairs = []
    for item in query.split("&") if query else []:
        name, _, value = item.partition("=")
        pairs.append([name, value])
    return pairs
