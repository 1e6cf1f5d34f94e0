"""The Linux window of kelvousb-c for the real-input smoke
(tests/window_smoke): read from another process through the accessibility
bus (pyatspi), driven with real pointer and keyboard input (xdotool), the
boxes behind it through simpleio-sim. The fixture (testing/linux/
qt_ui_fixture.sh) leaves the screen's and the session bus's addresses in
STATE_DIR/env."""
import os
import re
import subprocess

from real_input import Boxes, RealInput, wait_for

PLATFORM = "linux"


def prepare(state):
    """Takes the fixture's screen and bus into this process's environment;
    pyatspi may be imported only after this."""
    for line in open(os.path.join(state, "env"), encoding="utf-8"):
        name, _, value = line.strip().partition("=")
        os.environ[name] = value
    os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
    os.environ["QT_QPA_PLATFORM"] = "xcb"
    os.environ.pop("WAYLAND_DISPLAY", None)


def walk(node):
    yield node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child)


def make_boxes(bin_dir, folder):
    return Boxes([os.path.join(bin_dir, "simpleio-sim")],
                 dict(os.environ, SIMPLEIO_SIM_BUS=os.path.join(folder, "bus")))


# The design's names as the accessibility bus shows the controls: (role, name).
CONTROLS = {
    "StatusBar1": ("status bar", None),
    "ListBox1": ("list", None),
    "Memo1": ("text", "Memo1"),
    "Edit_Alias": ("text", "Edit_Alias"),
    "GroupBox5": ("panel", "Human Interface Device (HID)"),
    "GroupBox6": ("panel", "Befehle für alle KL-USB"),
    "GroupBox4": ("panel", "Messages"),
    "Button_Ein": ("push button", "EIN"),
    "Button_Aus": ("push button", "AUS"),
    "Button_Ein_alle": ("push button", "alle EIN"),
    "Button_Aus_alle": ("push button", "alle AUS"),
    "Button_HIDInit": ("push button", "HID-Init"),
    "Button_SetAlias": ("push button", "SET Alias"),
}
# The focused control's design name from its role and name; RESET by its
# caption at rest.
FOCUSABLE = {**{place: name for name, place in CONTROLS.items() if place[1] is not None},
             ("list", None): "ListBox1", ("push button", "RESET"): "ButtonReset"}


class Window(RealInput):
    """One running kelvousb-c and its window on the fixture's screen."""
    platform = PLATFORM

    def __init__(self, bin_dir, boxes, folder):
        import pyatspi  # needs the bus address that prepare() set
        self.pyatspi = pyatspi
        super().__init__(dict(boxes.program_env))
        self.folder = folder
        self.process = subprocess.Popen([os.path.join(bin_dir, "kelvousb-c")], env=self.env,
                                        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # Readiness, not a figure: a loaded machine can take long to start it.
        self.app = wait_for("the program on the accessibility bus", self._find_app, 45)
        self.frame = wait_for("the main window", self._find_frame)

    def _find_app(self):
        desktop = self.pyatspi.Registry.getDesktop(0)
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

    def control(self, name):
        if name == "ButtonReset":
            # Its caption counts down: the fourth button of its group.
            commands = self.find("panel", "Befehle")
            return [n for n in walk(commands) if n.getRoleName() == "push button"][3]
        return self.find(*CONTROLS[name])

    def _extents(self, node):
        box = node.queryComponent().getExtents(self.pyatspi.DESKTOP_COORDS)
        return box.x, box.y, box.width, box.height

    # ---- the readings the scenarios use ----
    def rows(self):
        listing = self.find("list")
        return [listing.getChildAtIndex(i).name for i in range(listing.childCount)]

    def selected_rows(self):
        listing = self.find("list")
        selected = self.pyatspi.STATE_SELECTED
        return [i for i in range(listing.childCount)
                if listing.getChildAtIndex(i).getState().contains(selected)]

    def status(self):
        group = self.find("panel", "Status")
        labels = [n for n in walk(group) if n.getRoleName() == "label"]
        return labels[0].name if labels else None

    def caption(self, name):
        return self.control(name).name

    def focus(self):
        focused = self.pyatspi.STATE_FOCUSED
        for node in walk(self.frame):
            # The list's current row is marked focused whether the list has
            # the focus or not.
            if node.getRoleName() != "list item" and node.getState().contains(focused):
                role = node.getRoleName()
                return FOCUSABLE.get((role, node.name)) or FOCUSABLE.get((role, None))
        return None

    def shown(self, name):
        node = self._find(self.app, *CONTROLS[name])
        return node is not None and node.getState().contains(self.pyatspi.STATE_SHOWING)

    def field_text(self, name):
        return self.control(name).queryText().getText(0, -1)

    def selection(self, name):
        text = self.control(name).queryText()
        if text.getNSelections() > 0:
            first, end = text.getSelection(0)
            return (first, end)
        return (text.caretOffset, text.caretOffset)

    def field(self, name):
        return self.field_text(name), self.selection(name)

    def rect(self, name):
        return self._extents(self.control(name))

    def row_rect(self, row):
        return self._extents(self.find("list").getChildAtIndex(row))

    def character_point(self, name, index):
        """Just inside the left edge of character `index`, where a click puts
        the caret before it."""
        text = self.control(name).queryText()
        x, y, width, height = text.getCharacterExtents(index, self.pyatspi.DESKTOP_COORDS)
        return x + max(1, width // 4), y + height // 2

    def dialog_text(self):
        box = self._find(self.app, "dialog")
        if box is None:
            return None
        return "".join(n.name for n in walk(box) if n.getRoleName() == "label")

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

    def roles_and_names(self):
        return {(node.getRoleName(), node.name) for node in walk(self.app)}

    def caption_ink(self, caption):
        """How heavy a group box's caption is drawn, read from the screen: the
        dark pixels of the caption's strip per column that holds any (the
        frame is drawn light, so only the text's strokes count)."""
        node = wait_for(f"the group box {caption!r}",
                        lambda: next((n for n in walk(self.app) if n.name == caption), None))
        x, y, width, _ = self._extents(node)
        shot = subprocess.run(["import", "-window", "root", "-crop", f"{width}x14+{x}+{y}",
                               "-colorspace", "Gray", "-depth", "8", "gray:-"], env=self.env,
                              check=True, capture_output=True).stdout
        columns = {}
        for index, value in enumerate(shot):
            if value < 110:
                columns[index % width] = columns.get(index % width, 0) + 1
        assert columns, f"no caption drawn for {caption!r}"
        return sum(columns.values()) / len(columns)

    def screenshot(self, name):
        """Screenshots of the Linux window are the documentation's, taken by
        hand (docs/linux-window-*.png)."""

    def exit_code(self, timeout=10):
        return self.process.wait(timeout)

    def close(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()
