"""The Linux window of kelvousb-c read and driven from another process: the
accessibility bus (pyatspi) for what it shows and for its actions, xdotool for
real pointer and keyboard input, and simpleio-sim for the boxes behind it."""
import os
import re
import subprocess
import time

import pyatspi


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=10.0):
    """Polls `probe` until it returns something true and returns that."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = probe()
            if last:
                return last
        except Exception as error:  # the tree changes under our feet
            last = error
        time.sleep(0.05)
    raise Timeout(f"waited {timeout} s for {what}; last seen: {last!r}")


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


class Boxes:
    """The simulated bus of one test, through the bus tool."""

    def __init__(self, tool, bus_file):
        self.tool = tool
        self.env = dict(os.environ, SIMPLEIO_SIM_BUS=bus_file)

    def run(self, *arguments):
        done = subprocess.run([self.tool, *arguments], env=self.env, capture_output=True,
                              text=True, check=True)
        return done.stdout

    def pins(self, index):
        return self.run("pins", str(index)).strip()

    def journal(self):
        return self.run("journal").splitlines()

    def eeprom(self, index):
        return self.run("eeprom", str(index)).split()


class Window:
    """One running kelvousb-c and its window on the fixture's screen."""

    def __init__(self, program, env):
        self.env = env
        self.process = subprocess.Popen([program], env=env, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, text=True)
        # Readiness, not a figure: a loaded machine can take long to start it.
        self.app = wait_for("the program on the accessibility bus", self._find_app, 45)
        self.frame = wait_for("the main window", self._find_frame)

    def _find_app(self):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == self.process.pid:
                return app
        return None

    def _find_frame(self):
        for i in range(self.app.childCount):
            window = self.app.getChildAtIndex(i)
            if window is not None and window.name == "KelvoUSB-C":
                return window
        return None

    @staticmethod
    def _find(root, role, name=None):
        for node in walk(root):
            if node.getRoleName() == role and (name is None or node.name == name):
                return node
        return None

    def find(self, role, name=None, root=None):
        return wait_for(f"{role} {name!r}", lambda: self._find(root or self.app, role, name))

    # ---- reading ----
    def rows(self):
        listing = self.find("list")
        return [listing.getChildAtIndex(i).name for i in range(listing.childCount)]

    def log_lines(self):
        memo = self.find("text", "Memo1")
        text = memo.queryText()
        return text.getText(0, -1).split("\n")

    def status(self):
        group = self.find("panel", "Status")
        labels = [n for n in walk(group) if n.getRoleName() == "label"]
        return labels[0].name if labels else None

    def panels(self):
        bar = self.find("status bar")
        return [n.name for n in walk(bar) if n.getRoleName() == "label"]

    def field(self, name):
        """The text interface of the edit field or memo `name`."""
        return self.find("text", name).queryText()

    def field_text(self, name):
        return self.field(name).getText(0, -1)

    def caret(self, name):
        return self.field(name).caretOffset

    def selections(self, name):
        text = self.field(name)
        return [tuple(text.getSelection(i)) for i in range(text.getNSelections())]

    def click_before_character(self, name, offset):
        """A real click into the field where the caret goes before `offset`:
        just inside the left edge of that character."""
        text = self.field(name)
        x, y, width, height = text.getCharacterExtents(offset, pyatspi.DESKTOP_COORDS)
        self.xdotool("mousemove", str(x + max(1, width // 4)), str(y + height // 2))
        self.xdotool("click", "1")

    def popup_shown(self, min_height):
        """Whether a top-level window other than the main window, at least
        `min_height` pixels high, is on the screen: a popup menu, which the
        accessibility bus does not list."""
        tree = subprocess.run(["xwininfo", "-root", "-children"], env=self.env,
                              capture_output=True, text=True, check=True).stdout
        for match in re.finditer(r'^\s+(0x[0-9a-f]+) "([^"]*)".*?\s(\d+)x(\d+)[+-]', tree, re.M):
            window, name, height = match.group(1), match.group(2), int(match.group(4))
            if name == "KelvoUSB-C" or height < min_height:
                continue
            state = subprocess.run(["xwininfo", "-id", window], env=self.env,
                                   capture_output=True, text=True).stdout
            if "IsViewable" in state:
                return True
        return False

    def showing(self, role, name):
        node = self._find(self.app, role, name)
        return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)

    def centre(self, node):
        box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return box.x + box.width // 2, box.y + box.height // 2

    # ---- acting ----
    def press(self, caption):
        self.find("push button", caption).queryAction().doAction(0)

    def menu(self, caption):
        self.find("menu item", caption).queryAction().doAction(0)

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True)

    def click_at(self, node, *modifiers, count=1):
        x, y = self.centre(node)
        self.xdotool("mousemove", str(x), str(y))
        for key in modifiers:
            self.xdotool("keydown", key)
        self.xdotool("click", "--repeat", str(count), "--delay", "80", "1")
        for key in modifiers:
            self.xdotool("keyup", key)

    def hover(self, node, left=None):
        """The pointer at the node's centre, or `left` pixels in from its left edge."""
        x, y = self.centre(node)
        if left is not None:
            x = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x + left
        self.xdotool("mousemove", str(x), str(y))

    def selected_rows(self):
        listing = self.find("list")
        return [i for i in range(listing.childCount)
                if listing.getChildAtIndex(i).getState().contains(pyatspi.STATE_SELECTED)]

    def dialog(self):
        return self.find("dialog")

    def dialog_text(self):
        box = self.dialog()
        return "".join(n.name for n in walk(box) if n.getRoleName() == "label")

    def answer(self, caption):
        box = self.dialog()
        self._find(box, "push button", caption).queryAction().doAction(0)

    def exit_code(self, timeout=10):
        return self.process.wait(timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
