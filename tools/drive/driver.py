"""vexadrive.exe under Wine, one command a call: the hands and eyes of the tour, the
end-to-end test and the benchmark (see tools/drive/main.cpp for the commands)."""

import os
import subprocess
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
WINE_RUN = os.path.join(ROOT, "scripts", "wine-run")


class DriveError(RuntimeError):
    pass


def windows_path(path):
    """The path of a Linux file as Wine's programs see it (drive Z: is the root)."""
    return "Z:" + os.path.abspath(path).replace("/", "\\")


class Driver:
    def __init__(self, build, prefix, display, desktop="VexaRun"):
        self.exe = os.path.join(build, "vexadrive.exe")
        self.prefix = prefix
        self.desktop_base = desktop
        self.desktop = desktop
        self.launches = 0
        self.env = dict(os.environ, DISPLAY=display)

    def _next_desktop(self):
        """Each start of the program gets a desktop of its own: the one of an earlier start
        may still be going away."""
        self.launches += 1
        self.desktop = "%s%d" % (self.desktop_base, self.launches)

    def _command(self, *args):
        return [WINE_RUN, "--prefix", self.prefix, self.exe, "--desktop", self.desktop] + [str(a) for a in args]

    def run(self, *args, timeout=180):
        """The output lines of one command; DriveError when it did not happen."""
        # Files, not pipes: Wine processes the command starts (the desktop's own) keep
        # its output open after it ended.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            code = subprocess.run(self._command(*args), env=self.env, stdin=subprocess.DEVNULL,
                                  stdout=out, stderr=err, timeout=timeout).returncode
            out.seek(0)
            err.seek(0)
            lines = out.read().decode("utf-8", "replace").splitlines()
            if code != 0:
                reason = err.read().decode("utf-8", "replace").strip() or "exit code %d" % code
                raise DriveError("%s: %s" % (" ".join(str(a) for a in args), reason))
        return lines

    # The program --------------------------------------------------------------------------

    def launch(self, program):
        """Starts the program on a desktop; the process returned ends with it."""
        self._next_desktop()
        process = subprocess.Popen(self._command("launch", windows_path(program)), env=self.env,
                                   stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                   stderr=subprocess.DEVNULL, start_new_session=True)
        # "pid N" comes once the desktop is ready and the program started.
        if not process.stdout.readline().startswith(b"pid "):
            process.wait()
            raise DriveError("the program did not start (exit code %s)" % process.returncode)
        return process

    def launch_until_shown(self, program, *windows):
        """Starts the program and returns once each window has shown, in order: the
        milliseconds from the start to each."""
        self._next_desktop()
        args = ["launch"]
        for window in windows:
            args += ["--wait", window]
        out = self.run(*args, "--detach", windows_path(program))
        return [int(line.split()[2]) for line in out if line.startswith("shown ")]

    def running(self):
        return self.run("running")

    def end(self, *images):
        self.run("end", *images)

    # Windows ------------------------------------------------------------------------------

    def wait(self, window, timeout_ms=30000):
        return int(self.run("wait", window, timeout_ms)[0])

    def wait_gone(self, window, timeout_ms=30000):
        return int(self.run("wait-gone", window, timeout_ms)[0])

    def wait_text(self, window, control, text, timeout_ms=30000):
        return int(self.run("wait-text", window, control.id, control.x, control.y, text, timeout_ms)[0])

    def text(self, window, control):
        out = self.run("text", window, control.id, control.x, control.y)
        return out[0] if out else ""

    def controls(self, window):
        """Every control of the window: (id, x, y, w, h, visible, class, text)."""
        rows = []
        for line in self.run("controls", window):
            f = line.split("\t", 7)
            rows.append((int(f[0]), int(f[1]), int(f[2]), int(f[3]), int(f[4]), f[5] == "1", f[6], f[7]))
        return rows

    def click(self, window, control, until=None, timeout_ms=30000):
        """Clicks the control. With until=(control, text): waits for that text and returns
        the milliseconds from the click."""
        args = ["click", window, control.id, control.x, control.y]
        if until is None:
            self.run(*args)
            return None
        shown, text = until
        out = self.run(*args, "--until", shown.id, shown.x, shown.y, text, timeout_ms)
        return int(out[0])

    def type(self, text, replace=False):
        self.run("type", *(["--replace"] if replace else []), text)

    def key(self, window, keys):
        """Brings the window to the front and presses "escape" or "alt+f4"."""
        self.run("key", window, keys)

    def post(self, window, message, wparam=0, lparam=0):
        self.run("post", window, message, wparam, lparam)

    def end_session(self):
        """The end of the Windows session for the programs of the current desktop, as Wine
        sends it: WM_QUERYENDSESSION, then WM_ENDSESSION to every top-level window, then
        each program that has not ended by itself is ended."""
        self.run("launch", "C:\\windows\\system32\\wineboot.exe", "--end-session", "--shutdown", "--force")

    # The system proxy ---------------------------------------------------------------------

    def fetch(self, url):
        """(HTTP status, body size, first line) of a page fetched through the system proxy."""
        out = self.run("fetch", url)
        words = out[0].split()
        return int(words[1]), int(words[3]), out[1] if len(out) > 1 else ""

    def set_users_proxy(self, server=None):
        """The user's own proxy: through `server`, or direct access."""
        self.run("proxy", *(["--set", server] if server else ["--direct"]))

    def proxy(self):
        settings = {}
        for line in self.run("proxy"):
            name, _, value = line.partition(" ")
            settings[name] = value
        return settings
