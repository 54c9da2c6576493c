"""The answer of every endpoint, in the JSON forms the client reads.

An answer is a dict (sent as JSON) or a Page (sent as it is). Texts the client decodes from
"\\u" escapes are wrapped in Ucs; render() writes them in the form the "escape" switch
chooses. Fields the client deciphers are DES hex (TextCipher.encrypt_hex).
"""

import calendar
import json
import time
from dataclasses import dataclass

from accounts import AccountStore
from catalogue import Catalogue
from cipher import TextCipher, ucs_escape
from routes import SECRET_KEYS
from switches import Switches
import images

ONCE_TOLERANCE_S = 300


class Ucs(str):
    """A text the service sends with its Chinese characters as \\u escapes."""


@dataclass
class Page:
    body: bytes
    content_type: str = "text/html; charset=utf-8"
    http_status: int = 200


@dataclass
class Request:
    endpoint: str
    params: dict            # plain query, or the deciphered one for enciphered requests
    secret_ok: bool = True  # False: an enciphered request whose secret did not decipher


# Texts of the refusals, each as the service words it.
REFUSALS = {
    "bad_query": "參數錯誤",
    "login": "賬號或密碼錯誤",
    "register": "注冊失敗，設備號無效",
    "editpwd": "原密碼錯誤",
    "checkuser": "賬號已在其他設備登入",
    "forgetpass": "此設備沒有註冊過賬號",
    "startvpn": "用戶不存在",
    "stopvpn": "連接記錄不存在",
    "uploaddata": "連接記錄不存在",
    "forced": "服務拒絕了請求",
}


def render(answer, escape: str) -> bytes:
    def convert(value):
        if isinstance(value, Ucs):
            return ucs_escape(value) if escape == "text" else str(value)
        if isinstance(value, dict):
            return {k: convert(v) for k, v in value.items()}
        if isinstance(value, list):
            return [convert(v) for v in value]
        return value
    return json.dumps(convert(answer), ensure_ascii=True, separators=(",", ":")).encode("ascii")


class Answers:
    def __init__(self, cipher: TextCipher, accounts: AccountStore, catalogue: Catalogue,
                 switches: Switches, own_base_url: str):
        self.cipher = cipher
        self.accounts = accounts
        self.catalogue = catalogue
        self.switches = switches
        self.own_base_url = own_base_url  # where this service serves images and pages

    def answer(self, req: Request):
        if req.endpoint in SECRET_KEYS:
            refusal = self._check_secret(req)
            answer = refusal or getattr(self, "_" + req.endpoint)(req.params)
        else:
            answer = getattr(self, "_" + req.endpoint)(req.params)
        return self._apply_status(req.endpoint, answer)

    # Shared helpers -------------------------------------------------------------------

    def enc(self, text: str) -> str:
        return self.cipher.encrypt_hex(text.encode("gbk", errors="replace"))

    def refusal(self, key: str) -> dict:
        return {"status": 0, "errorcode": Ucs(self.switches.get("errorcode") or REFUSALS[key])}

    def _apply_status(self, endpoint: str, answer):
        forced = self.switches.for_endpoint("status", endpoint)
        if forced is None or not isinstance(answer, dict):
            return answer
        if forced == 0 and answer.get("status") != 0:
            # A refusal carries only its text, but an account check keeps its interval
            # and traffic, as its own refusal does.
            kept = {k: v for k, v in answer.items() if k in ("checkinterval", "availabletraffic")}
            answer = dict(self.refusal("forced"), **kept)
        answer["status"] = forced
        return answer

    def _check_secret(self, req: Request):
        p = req.params
        if not req.secret_ok or any(k not in p for k in SECRET_KEYS[req.endpoint]):
            return self.refusal("bad_query")
        if p["encode"] != "1":
            return self.refusal("bad_query")
        if self.switches.get("check_once"):
            try:
                sent = calendar.timegm(time.strptime(p["once"], "%Y-%m-%dT%H:%M:%SZ"))
            except ValueError:
                return self.refusal("bad_query")
            if abs(time.time() - sent) > ONCE_TOLERANCE_S:
                return self.refusal("bad_query")
        return None

    def _signin(self, account) -> dict:
        session = self.accounts.new_session(account)
        info = {
            "userid": self.enc(account.userid),
            "password": self.enc(account.pwd),
            "srvname": Ucs(self.catalogue.package_name(account.srvid)),
            "srvid": account.srvid,
            "enableuser": account.enableuser,
            "startime": account.startime,
            "expiration": account.expiration,
            "limitexpiration": account.limitexpiration,
            "downlimit": account.downlimit,
            "availabletraffic": account.availabletraffic,
            "sessionid": session,
            "dns": account.dns,
            "version_evaluation": account.version_evaluation,
            "isvip": account.isvip,
        }
        return {"status": 1, "errorcode": "", "info": info, "servergroup": self._groups()}

    def _groups(self) -> list:
        ss = self.catalogue.ss
        port = self.switches.get("ssport") or ss.port
        local_port = self.switches.get("localport") or ss.local_port
        groups = []
        for g in self.catalogue.groups:
            nas = [{
                "id": n.id,
                "shortname": n.shortname,
                "nasname": self.enc(ss.host),
                "ports": self.enc(str(port)),
                "secret": self.enc(ss.cipher),
                "starospassword": self.enc(ss.password),
                "local_port": self.enc(local_port),
                "ssrProtocol": "origin",
                "ssrObfs": "plain",
                "ssrObfsParam": "",
            } for n in g.nodes]
            groups.append({
                "vip": g.vip,
                "groupid": g.groupid,
                "image": self.own_base_url + "images/" + g.image,
                "groupname": Ucs(g.groupname),
                "ssr": "0",
                "ischeckconn": g.ischeckconn,
                "nas": nas,
            })
        return groups

    # Address service and notice -------------------------------------------------------

    def _address(self, params) -> dict:
        s = self.switches
        base = self.own_base_url
        return {
            "winstorecheck": self.enc(s.get("storecheck")),
            "docurl": self.enc(s.get("docurl")),
            "windownver": s.get("downversion"),
            "windownurl": s.get("downurl"),
            "homeurl": self.enc(base + "home.html"),
            "kefu": self.enc(base + "kefu.html"),
            "logurl": self.enc(base + "log.php"),
            "logamout": self.enc("100"),
            "logUpdateTime": self.enc("3600"),
            "winMulriple": self.enc(s.get("multiple")),
        }

    _address_backup = _address

    def _notice(self, params) -> dict:
        n = self.catalogue.notice
        s = self.switches
        pick = lambda name, default: default if s.get(name) is None else s.get(name)
        return {
            "con": Ucs(pick("notice_con", n.con)),
            "ispop": pick("notice_ispop", n.ispop),
            "enddatetime": pick("notice_enddatetime", n.enddatetime),
        }

    # Account requests (enciphered) ----------------------------------------------------

    def _login(self, p) -> dict:
        account = self.accounts.check_password(p["userid"], p["pwd"])
        return self._signin(account) if account else self.refusal("login")

    _refresh = _login

    def _register(self, p) -> dict:
        if not p["keychain"]:
            return self.refusal("register")
        return self._signin(self.accounts.register(p["keychain"]))

    def _editpwd(self, p) -> dict:
        if self.accounts.change_password(p["userid"], p["oldpwd"], p["newpwd"]):
            return {"status": 1, "errorcode": ""}
        return self.refusal("editpwd")

    def _checkuser(self, p) -> dict:
        account = self.accounts.get(p["userid"])
        usable = account is not None and account.session and account.session == p["usersession"]
        answer = self.refusal("checkuser") if not usable else {"status": 1, "errorcode": ""}
        answer["checkinterval"] = self.switches.get("checkinterval")
        answer["availabletraffic"] = account.availabletraffic if account else 0
        return answer

    def _forgetpass(self, p) -> dict:
        account = self.accounts.by_keychain(p["keychain"])
        if account is None:
            return self.refusal("forgetpass")
        return {"status": 1, "errorcode": "",
                "userid": self.enc(account.userid), "pwd": self.enc(account.pwd)}

    # Catalogue ------------------------------------------------------------------------

    def _service(self, p) -> dict:
        return {"services": [{
            "srvid": pk.srvid,
            "srvname": Ucs(pk.srvname),
            "unitprice": pk.unitprice,
            "inittimeexp": pk.inittimeexp,
        } for pk in self.catalogue.packages]}

    def _payhistory(self, p) -> dict:
        account = self.accounts.get(p.get("userid", ""))
        records = account.records if account else []
        return {"outdata": [{
            "out_trade_no": r.out_trade_no,
            "buySrvID": r.buySrvID,
            "price": r.price,
            "addtime": r.addtime,
            "paytime": r.paytime,
        } for r in records]}

    def _alipay(self, p) -> Page:
        # Payment is instant here: opening the page adds a paid record.
        srvid = p.get("srvid", "")
        price = next((pk.unitprice for pk in self.catalogue.packages if pk.srvid == srvid), None)
        if price is not None and self.accounts.add_purchase(p.get("userid", ""), srvid, price):
            return Page("<html><body>支付完成</body></html>".encode("utf-8"))
        return Page("<html><body>訂單無效</body></html>".encode("utf-8"), http_status=404)

    # Connection reports ---------------------------------------------------------------

    def _startvpn(self, p) -> dict:
        if self.accounts.get(p.get("userid", "")) is None:
            return self.refusal("startvpn")
        rid = self.accounts.start_connection(p["userid"], p.get("nasip", ""))
        return {"status": 1, "radacctid": rid,
                "uploadinterval": self.switches.get("uploadinterval")}

    def _stopvpn(self, p) -> dict:
        if self.accounts.stop_connection(p.get("radacctid", "")):
            return {"status": 1, "errorcode": ""}
        return self.refusal("stopvpn")

    def _uploaddata(self, p) -> dict:
        if self.accounts.report_traffic(p.get("radacctid", ""), p.get("senddata", ""),
                                        p.get("receivedata", "")):
            return {"status": 1, "errorcode": ""}
        return self.refusal("uploaddata")

    # Plain pages ----------------------------------------------------------------------

    def _probe(self, p) -> Page:
        return Page(b"<html><head><title>probe</title></head><body>probe ok</body></html>")

    def image(self, name: str) -> Page:
        colour = self.catalogue.image_colour(name)
        if colour is None:
            return Page(b"not found", "text/plain", 404)
        return Page(images.solid_png(48, 48, colour), "image/png")
