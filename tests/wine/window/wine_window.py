"""The Windows build's window under wine for the real-input smoke
(tests/window_smoke): KelvoUSB-C.exe in the wine fixture's prefix and on its
screen (testing/wine/wine_fixture.sh), read from another process by one
kelvo-ui-driver.exe that serves the whole scenario over a pipe (one wine
start, not one per reading), driven with real input (xdotool), the boxes
behind it through simpleio-sim.exe."""
import os
import select
import subprocess
import time

from real_input import Boxes, RealInput, wait_for

PLATFORM = "wine"
WINE = "/usr/lib/wine/wine64"
SCREENSHOTS = os.environ.get("KELVO_SCREENSHOT_DIR")


def wine_environment(state):
    """This process's environment with the fixture's wine settings: every
    program of the prefix must use the screen its desktop was started on."""
    with open(os.path.join(state, "display"), encoding="utf-8") as display:
        screen = display.read().strip()
    return dict(os.environ, WINEPREFIX=os.path.join(state, "prefix"), WINEARCH="win64",
                WINEDEBUG="-all", WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8",
                DISPLAY=screen)


STATE = None


def prepare(state):
    global STATE
    STATE = state


def windows_path(path):
    return "Z:" + os.path.abspath(path).replace("/", "\\")


def make_boxes(bin_dir, folder):
    """The window's library gets the bus as a Windows path. The bus tool is
    the Linux build's (KELVO_SIM_TOOL) where there is one: it reads and
    writes the same bus file, which both replace whole by a rename, without a
    wine start per look at the pins; else the Windows tool under wine."""
    bus = os.path.join(folder, "bus")
    env = dict(wine_environment(STATE), SIMPLEIO_SIM_BUS=windows_path(bus))
    windows_tool = [WINE, os.path.join(bin_dir, "simpleio-sim.exe")]
    linux_tool = os.environ.get("KELVO_SIM_TOOL")
    if linux_tool:
        return Boxes([linux_tool], dict(env, SIMPLEIO_SIM_BUS=bus), program_env=env,
                     plug_command=windows_tool)
    return Boxes(windows_tool, env)


def loader_failed(code, output):
    """Wine's loader now and then fails a start on a loaded machine: exit 1
    without a word. The programs run here never end like that."""
    return code == 1 and not output


class Driver:
    """One kelvo-ui-driver.exe serving commands over its stdin and stdout."""

    def __init__(self, bin_dir, env, folder):
        self.errors = open(os.path.join(folder, "driver.stderr"), "wb")
        self.process = subprocess.Popen([WINE, os.path.join(bin_dir, "kelvo-ui-driver.exe")],
                                        env=env, cwd=folder, stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, stderr=self.errors)
        self.pending = b""

    def _line(self, deadline):
        while b"\n" not in self.pending:
            left = deadline - time.monotonic()
            ready, _, _ = select.select([self.process.stdout], [], [], max(0, left))
            if not ready:
                raise AssertionError("kelvo-ui-driver gave no answer in time")
            chunk = os.read(self.process.stdout.fileno(), 65536)
            if not chunk:
                raise AssertionError(f"kelvo-ui-driver ended (exit {self.process.poll()})")
            self.pending += chunk
        line, _, self.pending = self.pending.partition(b"\n")
        return line.decode("utf-8")

    def ask(self, *words, timeout=30):
        """The report of one command as (key, value) pairs, values unescaped,
        and its exit code."""
        self.process.stdin.write(("\t".join(words) + "\n").encode("utf-8"))
        self.process.stdin.flush()
        deadline = time.monotonic() + timeout
        lines = []
        while True:
            key, _, value = self._line(deadline).partition("=")
            if key == "end":
                return lines, int(value)
            lines.append((key, unescaped(value)))

    def quit(self):
        try:
            self.process.stdin.write(b"quit\n")
            self.process.stdin.close()
            self.process.wait(10)
        except (OSError, subprocess.TimeoutExpired):
            self.process.kill()
            self.process.wait()
        self.errors.close()


def unescaped(value):
    text, i = "", 0
    while i < len(value):
        if value[i] == "\\" and i + 1 < len(value):
            i += 1
            text += {"r": "\r", "n": "\n"}.get(value[i], value[i])
        else:
            text += value[i]
        i += 1
    return text


class Report:
    def __init__(self, lines):
        self.lines = lines

    def get(self, key, default=None):
        return next((value for name, value in self.lines if name == key), default)


def rectangle(text):
    return tuple(int(n) for n in text.split(","))


class Window(RealInput):
    """One running KelvoUSB-C.exe and its window on the fixture's screen."""
    platform = PLATFORM

    def __init__(self, bin_dir, boxes, folder):
        super().__init__(boxes.program_env)
        self.folder = folder
        self.driver = Driver(bin_dir, self.env, folder)
        for attempt in range(2):
            # Output to a file, not a pipe: wine's own helpers may inherit it.
            output = os.path.join(folder, f"program-{attempt}.out")
            with open(output, "wb") as out:
                self.process = subprocess.Popen([WINE, os.path.join(bin_dir, "KelvoUSB-C.exe")],
                                                env=self.env, cwd=folder,
                                                stdin=subprocess.DEVNULL, stdout=out,
                                                stderr=subprocess.STDOUT)
            lines, code = self.driver.ask("ready", "15000", timeout=60)
            if code == 0:
                return
            ended = self.process.poll()
            with open(output, "rb") as out:
                said = out.read()
            if attempt == 0 and ended is not None and loader_failed(ended, said):
                continue
            raise AssertionError(f"the window did not show: {Report(lines).get('error')}")

    def ask(self, *words):
        lines, code = self.driver.ask(*words)
        if code != 0:
            raise AssertionError(f"kelvo-ui-driver {' '.join(words)}: {Report(lines).get('error')}")
        return Report(lines)

    # ---- the readings the scenarios use ----
    def state(self):
        return self.ask("state")

    def rows(self):
        state = self.state()
        return [state.get(f"row.{i}") for i in range(int(state.get("rows", "0")))]

    def selected_rows(self):
        selected = self.state().get("selected", "")
        return [int(row) for row in selected.split(",")] if selected else []

    def status(self):
        return self.state().get("text.Label_Status")

    def caption(self, name):
        return self.state().get(f"text.{name}")

    def focus(self):
        return self.state().get("focus")

    def shown(self, name):
        return self.state().get(f"visible.{name}") == "1"

    def field_text(self, name):
        return self.state().get(f"text.{name}")

    def selection(self, name):
        return rectangle(self.state().get(f"selection.{name}"))

    def field(self, name):
        state = self.state()
        return state.get(f"text.{name}"), rectangle(state.get(f"selection.{name}"))

    def rect(self, name):
        return rectangle(self.ask("rects").get(f"rect.{name}"))

    def row_rect(self, row):
        # Rows are 14 pixels high, below the list's 2-pixel border.
        x, y, width, _ = self.rect("ListBox1")
        return x + 2, y + 2 + row * 14, width - 4, 14

    def character_point(self, name, index):
        return rectangle(self.ask("char-point", name, str(index)).get("point"))

    def dialog_text(self):
        dialog = self.ask("dialog")
        return dialog.get("text", "") if dialog.get("dialog") == "open" else None

    def screenshot(self, name):
        """The screen as it is, for the documentation's pictures
        (docs/window-*.png), in the build's screenshot folder."""
        if not SCREENSHOTS:
            return
        os.makedirs(SCREENSHOTS, exist_ok=True)
        subprocess.run(["import", "-window", "root", os.path.join(SCREENSHOTS, name + ".png")],
                       env=self.env, check=True, timeout=30)

    def exit_code(self, timeout=10):
        self.ask("wait-closed", str(timeout * 1000))
        return self.process.wait(timeout)

    def close(self):
        """Whatever the scenario left open goes: a message form first, then
        the window; a program that will not close is ended by its own pid,
        never with the prefix, which other tests share."""
        if self.process.poll() is None:
            for title in ("Informationen", "Bestätigen"):
                self.driver.ask("close-window", title)
            self.driver.ask("close")
            self.driver.ask("wait-closed", "10000")
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self.driver.quit()
