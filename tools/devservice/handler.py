"""HTTP side: routes a request to its answer, applies the switches, logs what arrived, and
serves the control endpoint under /_control on every port.

Control (JSON answers; values are plain texts in the query, or a JSON object in a POST):
  GET  /_control                 switches and their values
  GET  /_control/ping            {"ok": true, "role": ...}
  GET|POST /_control/set?a=1&b=2 set switches (400 with the reason for a bad one)
  GET  /_control/unset?name=a    back to the default
  GET  /_control/reset[?only=switches|state|log]   everything (or one part) as at start
  GET  /_control/log[?since=N&endpoint=E]          received requests
  GET  /_control/log/clear
  GET  /_control/state           accounts, sessions, connections and their traffic reports
  GET|POST /_control/account?userid=..&pwd=..[&field=value...]   add or replace an account
"""

import json
import sys
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from urllib.parse import parse_qsl

from accounts import Account
from answers import Page, Request, render
from routes import SECRET_KEYS, endpoint_for, parse_pairs, split_target

MALFORMED_HTML = b"<html><body>Service Unavailable</body></html>"


class DevServer(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, address, role, service):
        super().__init__(address, DevRequestHandler)
        self.role = role
        self.service = service

    def handle_error(self, request, client_address):
        # A client that gave up on a slow answer is expected; anything else is reported.
        if not isinstance(sys.exc_info()[1], ConnectionError):
            super().handle_error(request, client_address)


class DevRequestHandler(BaseHTTPRequestHandler):
    server_version = "VexaDevService"
    sys_version = ""

    def log_message(self, fmt, *args):
        pass  # the request log is the record; stderr stays quiet

    def raw_target(self):
        # http.server folds a leading "//" in self.path; the request line keeps it.
        parts = self.requestline.split(" ")
        return parts[1] if len(parts) >= 2 else self.path

    def do_GET(self):
        path, query = split_target(self.raw_target())
        if path.startswith("/_control"):
            self._control(path, query, None)
        else:
            self._serve(path, query)

    def do_POST(self):
        path, query = split_target(self.raw_target())
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        if path.startswith("/_control"):
            self._control(path, query, body)
        else:
            self._send(405, b"", "text/plain")

    # Service requests -----------------------------------------------------------------

    def _serve(self, path, query):
        svc = self.server.service
        received = time.time()
        endpoint = endpoint_for(self.server.role, path)
        pairs = parse_pairs(query)
        entry = {
            "time": received,
            "port": self.server.server_address[1],
            "role": self.server.role,
            "method": self.command,
            "target": self.raw_target(),
            "path": path,
            "query": query,
            "endpoint": endpoint or "unknown",
            "params": pairs,
            "headers": {k: v for k, v in self.headers.items()},
        }
        if endpoint is None:
            entry.update(http_status=404, answer="")
            svc.log.add(entry)
            self._send(404, b"not found", "text/plain")
            return

        request = Request(endpoint, dict(pairs))
        if endpoint in SECRET_KEYS:
            request = self._decipher(request, entry)

        sw = svc.switches
        delay = sw.for_endpoint("delay", endpoint)
        mode = sw.for_endpoint("mode", endpoint) or "normal"
        entry.update(delay=delay or 0, mode=mode)

        # The answer is computed on arrival, so the accounts change even when the client
        # gives up waiting for it, as they would on a slow real service.
        if endpoint == "image":
            page = svc.answers.image(path.rsplit("/", 1)[-1])
        else:
            page = svc.answers.answer(request)
        if isinstance(page, Page):
            status, body, ctype = page.http_status, page.body, page.content_type
        else:
            status, ctype = 200, "text/html; charset=utf-8"
            body = render(page, sw.get("escape"))

        override = sw.for_endpoint("body", endpoint)
        if override is not None:
            body = override.encode("utf-8")
        if mode == "empty":
            body = b""
        elif mode == "malformed":
            body = body[: max(1, len(body) // 2)]
        elif mode == "html":
            body = MALFORMED_HTML
        trailer = sw.for_endpoint("trailer", endpoint)
        if trailer:
            body += trailer.encode("latin-1")
        status = sw.for_endpoint("http", endpoint) or status

        entry.update(http_status=0 if mode == "drop" else status,
                     answer=body.decode("utf-8", errors="replace") if ctype != "image/png" else "")
        svc.log.add(entry)

        if delay:
            time.sleep(delay)
        if mode == "drop":
            self.close_connection = True
            return
        self._send(status, body, ctype, trickle=sw.for_endpoint("trickle", endpoint))

    def _decipher(self, request, entry):
        secret = request.params.get("secret", "")
        plain = self.server.service.cipher.decrypt_hex(secret)
        entry.update(
            secret=secret,
            secret_ok=plain is not None,
            # Each byte as one character (Latin-1), so the text is the client's bytes.
            secret_plain=plain.decode("latin-1") if plain is not None else None,
            secret_plain_hex=plain.hex() if plain is not None else None,
            secret_params=parse_pairs(plain.decode("latin-1")) if plain is not None else [],
        )
        if plain is None:
            return Request(request.endpoint, {}, secret_ok=False)
        return Request(request.endpoint, dict(entry["secret_params"]))

    # Control --------------------------------------------------------------------------

    def _control(self, path, query, body):
        svc = self.server.service
        args = dict(parse_qsl(query, keep_blank_values=True))
        if body:
            try:
                posted = json.loads(body.decode("utf-8"))
            except ValueError:
                return self._json(400, {"error": "POST body is not JSON"})
            if not isinstance(posted, dict):
                return self._json(400, {"error": "POST body must be a JSON object"})
            args.update(posted)
        action = path[len("/_control"):].strip("/")

        if action == "":
            return self._json(200, {"switches": svc.switches.snapshot()})
        if action == "ping":
            return self._json(200, {"ok": True, "role": self.server.role})
        if action == "set":
            try:
                for name, value in args.items():
                    svc.switches.set(name, value)
            except (ValueError, TypeError) as e:
                return self._json(400, {"error": "%s: %s" % (name, e)})
            return self._json(200, {"switches": svc.switches.snapshot()})
        if action == "unset":
            svc.switches.clear(args.get("name", ""))
            return self._json(200, {"switches": svc.switches.snapshot()})
        if action == "reset":
            only = args.get("only")
            if only not in (None, "switches", "state", "log"):
                return self._json(400, {"error": "only must be switches, state or log"})
            if only in (None, "switches"):
                svc.switches.reset()
            if only in (None, "state"):
                svc.reset_state()
            if only in (None, "log"):
                svc.log.clear()
            return self._json(200, {"ok": True})
        if action == "log":
            try:
                since = int(args.get("since", 0))
            except ValueError:
                return self._json(400, {"error": "since must be a number"})
            return self._json(200, {"next": svc.log.next_seq(),
                                    "entries": svc.log.entries(since, args.get("endpoint"))})
        if action == "log/clear":
            svc.log.clear()
            return self._json(200, {"ok": True})
        if action == "state":
            return self._json(200, svc.accounts.snapshot())
        if action == "account":
            return self._add_account(args)
        return self._json(404, {"error": "unknown control action: " + action})

    def _add_account(self, args):
        if not args.get("userid") or not args.get("pwd"):
            return self._json(400, {"error": "userid and pwd are required"})
        account = Account(args["userid"], args["pwd"])
        try:
            for name, value in args.items():
                if name not in account.__dataclass_fields__ or name == "records":
                    raise ValueError("unknown account field: " + name)
                kind = type(getattr(account, name))
                setattr(account, name, kind(value))
        except (ValueError, TypeError) as e:
            return self._json(400, {"error": str(e)})
        self.server.service.accounts.add(account)
        return self._json(200, {"ok": True})

    # Sending --------------------------------------------------------------------------

    def _json(self, status, obj):
        self._send(status, json.dumps(obj, ensure_ascii=True).encode("ascii"),
                   "application/json")

    def _send(self, status, body, ctype, trickle=None):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if not trickle:
            self.wfile.write(body)
            return
        self.wfile.flush()
        for i in range(len(body)):
            time.sleep(trickle)
            self.wfile.write(body[i:i + 1])
            self.wfile.flush()
