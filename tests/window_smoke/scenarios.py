"""The window's real-input smoke, written once for every platform: what only
real keys, a real pointer and the real clipboard show, on the shipped
program as a user starts it. Every other window behaviour is checked in the
one window suite (tests/ui), on every driver the build has.

Each scenario starts the program with two boxes ("Büro-KL3", "Labor"), the
first scan done, and gets:
  window  the platform's adapter (tests/linux/window/atspi_window.py,
          tests/wine/window/wine_window.py), which reads the window and
          sends real input (RealInput). Controls go by their design names.
            rows(), selected_rows(), status(), caption(NAME), shown(NAME),
            field_text(NAME), selection(NAME) -> (first, end),
            field(NAME) -> (text, selection) read at once,
            rect(NAME) -> (x, y, width, height) on the screen,
            row_rect(ROW), character_point(NAME, INDEX) -> (x, y),
            focus(), dialog_text() -> the open message form's text or None,
            screenshot(NAME), exit_code(), platform ("linux" or "wine")
  boxes   the simulated bus (real_input.Boxes).
Where a platform's own control differs (its context menu, its undo), the
step names what each platform does."""
import re
import time

from real_input import wait_for

ON, OFF = "1 0", "0 0"


def centre(rect):
    x, y, width, height = rect
    return x + width // 2, y + height // 2


def click_on(window, name, **options):
    window.click(*centre(window.rect(name)), **options)


def wait_for_field(window, text, selection, what):
    seen = []
    try:
        wait_for(f"{what}: the field reads {text!r}, selection {selection}",
                 lambda: seen.append(window.field("Edit_Alias")) or seen[-1] == (text, selection),
                 5)
    except AssertionError as error:
        raise AssertionError(f"{error}; the field read {seen[-1:]}") from None


def open_alias_field(window):
    """The status bar's double-click shows the alias group; the field takes
    the focus with its whole text selected."""
    click_on(window, "StatusBar1", count=2)
    wait_for("the alias field", lambda: window.shown("Edit_Alias"), 5)
    wait_for_field(window, "Büro-KL3", (0, 8), "opened")


def open_menu_by_keyboard(window):
    """Alt pressed and let go alone goes to the menu bar's first item, Help."""
    window.key("alt")
    time.sleep(0.3)


def dialog_closed(window):
    return window.dialog_text() is None


# ---- editing with keys, mouse and clipboard ----------------------------------

# (what, input, the field's text after it, its selection after it); the input
# is a function of the window.
def _keys(*names):
    return lambda window: window.key(*names)


def _typed(text):
    return lambda window: window.type(text)


def _click_before(index):
    return lambda window: window.click(*window.character_point("Edit_Alias", index))


def _drag(first, last):
    return lambda window: window.drag(window.character_point("Edit_Alias", first),
                                      window.character_point("Edit_Alias", last))


EDIT_STEPS = [
    ("a click between o and - places the caret", _click_before(4), "Büro-KL3", (4, 4)),
    ("Backspace takes the character before the caret", _keys("BackSpace"), "Bür-KL3", (3, 3)),
    ("Delete takes the character after it", _keys("Delete"), "BürKL3", (3, 3)),
    ("typing goes in at the caret", _typed("_"), "Bür_KL3", (4, 4)),
    ("Home", _keys("Home"), "Bür_KL3", (0, 0)),
    ("typed at the start", _typed("A"), "ABür_KL3", (1, 1)),
    ("End, two to the left", _keys("End", "Left", "Left"), "ABür_KL3", (6, 6)),
    ("typed before L3", _typed("x"), "ABür_KxL3", (7, 7)),
    ("Home, two to the right", _keys("Home", "Right", "Right"), "ABür_KxL3", (2, 2)),
    # 9 characters: of these 20 the field takes 11, at the caret
    ("typing stops at 20 characters", _typed("0123456789ABCDEFGHIJ"), "AB0123456789Aür_KxL3",
     (13, 13)),
    ("two to the left, Delete twice", _keys("Left", "Left", "Delete", "Delete"),
     "AB012345678ür_KxL3", (11, 11)),
    ("a drag from 0 to 3 selects \"012\"", _drag(2, 5), "AB012345678ür_KxL3", (2, 5)),
    ("typing replaces the selection", _typed("Z"), "ABZ345678ür_KxL3", (3, 3)),
    ("End, Shift+Left twice selects \"L3\"", _keys("End", "shift+Left", "shift+Left"),
     "ABZ345678ür_KxL3", (14, 16)),
    ("Ctrl+X cuts", _keys("ctrl+x"), "ABZ345678ür_Kx", (14, 14)),
    ("Home, Ctrl+V pastes", _keys("Home", "ctrl+v"), "L3ABZ345678ür_Kx", (2, 2)),
    ("Shift+Insert pastes", _keys("shift+Insert"), "L3L3ABZ345678ür_Kx", (4, 4)),
    ("pastes stop at 20 characters", _keys("ctrl+v", "ctrl+v"), "L3L3L3ABZ345678ür_Kx",
     (6, 6)),
    ("Shift+Right twice, Ctrl+C copies", _keys("shift+Right", "shift+Right", "ctrl+c"),
     "L3L3L3ABZ345678ür_Kx", (6, 8)),
    ("Shift+Delete cuts", _keys("shift+Delete"), "L3L3L3Z345678ür_Kx", (6, 6)),
]


def select_all_with_the_context_menu(window):
    """The field's own context menu: a right click opens it. Wine's English
    menu takes the access key a for "Select All"; Qt's menu is not on the
    accessibility bus, so its last command is picked with the keys."""
    window.click(*window.character_point("Edit_Alias", 2), button=3)
    if window.platform == "wine":
        time.sleep(0.5)
        window.key("a")
    else:
        wait_for("the field's context menu", lambda: window.popup_shown(min_height=100), 5)
        window.key("Up", "Return")


def type_euro_alias(window):
    """"€" comes from AltGr+E, the fixture's keymap. On a busy machine the X
    server can take the key before xdotool's mapping and lose it: that is the
    typing failing, not the window, so it is typed once more over the field."""
    window.type("€-Box", delay_ms=60)
    try:
        wait_for("the typed alias", lambda: window.field_text("Edit_Alias") == "€-Box", 5)
    except AssertionError:
        print(f"typed again over {window.field_text('Edit_Alias')!r}")
        window.key("End", "shift+Home")
        window.type("€-Box", delay_ms=100)
        wait_for("the typed alias", lambda: window.field_text("Edit_Alias") == "€-Box", 10)


def edit_with_keys_mouse_and_clipboard(window, boxes):
    open_alias_field(window)
    for what, act, text, selection in EDIT_STEPS:
        act(window)
        wait_for_field(window, text, selection, what)

    # The field's own undo: Win32's one step takes back the last cut and
    # puts the cut text back, selected; Qt's steps go back through what the
    # field showed.
    before = window.field_text("Edit_Alias")
    window.key("ctrl+z")
    if window.platform == "wine":
        wait_for_field(window, "L3L3L3ABZ345678ür_Kx", (6, 8), "Ctrl+Z")
    else:
        shown = [text for _, _, text, _ in EDIT_STEPS]
        wait_for("the undo", lambda: window.field_text("Edit_Alias") != before
                 and window.field_text("Edit_Alias") in shown, 5)

    select_all_with_the_context_menu(window)
    whole = window.field_text("Edit_Alias")
    wait_for_field(window, whole, (0, len(whole)), "Select All")
    window.type("Werk-7")
    wait_for_field(window, "Werk-7", (6, 6), "typing over everything")

    # Enter writes what the field shows.
    window.key("Return")
    wait_for("the new alias in the list", lambda: window.rows() == ["Port 0: Werk-7",
                                                                   "Port 1: Labor"], 5)
    assert boxes.stored_alias(0) == "Werk-7", boxes.stored_alias(0)

    # A character no box can store: an information box names it, nothing is
    # written, and the scan follows once a key has closed the box.
    click_on(window, "Edit_Alias")
    window.key("End", "shift+Home")
    record = boxes.eeprom(0)
    writes = sum("WriteEEPROM(" in line for line in boxes.journal())
    type_euro_alias(window)
    window.key("Return")
    text = wait_for("the information box", window.dialog_text, 5)
    assert "„€“ (U+20AC)" in text and "nicht geschrieben" in text, text
    window.key("Return")
    wait_for("the information box closed", lambda: dialog_closed(window), 5)
    wait_for("the scan after the box", lambda: window.rows()[0] == "Port 0: Werk-7", 5)
    assert boxes.eeprom(0) == record, "nothing written"
    assert sum("WriteEEPROM(" in line for line in boxes.journal()) == writes, "nothing written"

    # Words typed into the log stay: the program's next line follows them.
    click_on(window, "Memo1")
    window.key("ctrl+End")
    before = log_lines(window)
    window.type(" gelesen")
    typed = before[:-1] + [before[-1] + " gelesen"]
    wait_for("the typed words in the log", lambda: log_lines(window) == typed, 5)
    click_on(window, "Button_Ein")
    wait_for("box 0 on", lambda: boxes.pins(0) == ON, 5)
    wait_for("the state line below the typed words", lambda: log_lines(window) == typed + [
        "selektiertes USB-Device 0: aktueller Status: ON"], 5)


def log_lines(window):
    return re.split(r"\r\n|\n", window.field_text("Memo1"))


# ---- the hover highlight with the real pointer -------------------------------

def hover_highlight_with_the_real_pointer(window, boxes):
    x, y, width, height = window.row_rect(1)
    window.click(x + 40, y + height // 2)
    wait_for("row 1 picked", lambda: window.selected_rows() == [1], 5)

    group = window.rect("GroupBox6")
    window.move(group[0] + 6, group[1] + group[3] // 2)
    wait_for("every row marked under the group", lambda: window.selected_rows() == [0, 1], 5)
    # The pointer crosses onto the group's button: the rows stay marked (a
    # platform may tell the group's leave before the button's enter).
    window.move(*centre(window.rect("Button_Ein_alle")))
    wait_for("every row still marked on the group's button",
             lambda: window.selected_rows() == [0, 1], 5)

    # A click switches every box on with every row marked; leaving marks the
    # row picked before again.
    window.click(*centre(window.rect("Button_Ein_alle")))
    wait_for("every box on", lambda: boxes.pins(0) == ON and boxes.pins(1) == ON, 5)
    window.move(*centre(window.rect("Memo1")))
    wait_for("the picked row alone again", lambda: window.selected_rows() == [1], 5)
    assert window.status() == "ON", window.status()


# ---- a modal box serving the countdown ---------------------------------------

def modal_box_serves_the_countdown(window, boxes):
    click_on(window, "Button_Ein")
    wait_for("box 0 on", lambda: boxes.pins(0) == ON, 5)
    click_on(window, "ButtonReset")
    wait_for("box 0 off", lambda: boxes.pins(0) == OFF, 5)
    open_menu_by_keyboard(window)
    window.key("Return")
    wait_for("the help box", window.dialog_text, 5)

    # The help box's own loop serves the main window's timer: the caption
    # counts down and the box comes back on while it waits for an answer.
    captions = []
    end = time.monotonic() + 12
    while time.monotonic() < end:
        caption = window.caption("ButtonReset")
        if not captions or captions[-1] != caption:
            captions.append(caption)
        if caption == "RESET" and any(c.isdigit() for c in captions):
            break
        time.sleep(0.05)
    counted = [c for c in captions if c.isdigit()]
    assert counted == sorted(counted, reverse=True) and {"3", "2", "1"} <= set(counted), captions
    assert captions[-1] == "RESET", captions
    wait_for("box 0 back on", lambda: boxes.pins(0) == ON, 5)
    assert window.dialog_text() is not None, "the help box still waits"
    calls = [line.split(" ", 1) for line in boxes.journal()]
    off = next(int(t) for t, call in calls if call.startswith("ClearPin(3)"))
    on = [int(t) for t, call in calls if call.startswith("SetPin(3)")][-1]
    print(f"reset under the help box: on again {on - off} ms after off")
    assert 4500 <= on - off <= 7500, on - off

    window.screenshot("help-box")
    window.key("Return")
    wait_for("the help box closed by Enter", lambda: dialog_closed(window), 5)


# ---- the menu and the buttons by keyboard ------------------------------------

TAB_ORDER = ["Button_Ein_alle", "Button_Aus_alle", "Button_Ein", "Button_Aus", "Button_HIDInit",
             "ButtonReset", "Memo1", "ListBox1"]


def keyboard_alone(window, boxes):
    # The pointer rests on a bare part of the window, where it marks nothing.
    group = window.rect("GroupBox5")
    window.move(group[0] + 224, group[1] + 430)
    wait_for("the list focused at the start", lambda: window.focus() == "ListBox1", 5)
    for control in TAB_ORDER:
        window.key("Tab")
        wait_for(f"Tab to {control}", lambda: window.focus() == control, 3)
    window.key("shift+Tab")
    wait_for("Shift+Tab back to Memo1", lambda: window.focus() == "Memo1", 3)

    # Enter and Space on the focused push button click it; EIN and AUS hand
    # the focus to each other.
    window.key("shift+Tab", "shift+Tab", "shift+Tab", "shift+Tab")
    wait_for("EIN focused", lambda: window.focus() == "Button_Ein", 3)
    window.key("Return")
    wait_for("Enter on EIN", lambda: boxes.pins(0) == ON and window.focus() == "Button_Aus", 5)
    window.key("Return")
    wait_for("Enter on AUS", lambda: boxes.pins(0) == OFF and window.focus() == "Button_Ein", 5)
    window.key("space")
    wait_for("Space on EIN", lambda: boxes.pins(0) == ON and window.focus() == "Button_Aus", 5)

    # The menu: Help, Alias-Namen, Exit (Config stays hidden).
    open_menu_by_keyboard(window)
    window.key("Right", "Return")
    wait_for("the alias field", lambda: window.shown("Edit_Alias"), 5)
    wait_for_field(window, "Büro-KL3", (0, 8), "Alias-Namen")
    open_menu_by_keyboard(window)
    window.key("Return")
    text = wait_for("the help box", window.dialog_text, 5)
    assert text.split("\n")[0].rstrip("\r") == "Aufruf von \"KelvoUSB-C\"", text[:80]
    window.key("Escape")
    wait_for("the help box closed by Esc", lambda: dialog_closed(window), 5)


# ---- the service functions with a real double-click and keys ----------------

def service_functions(window, boxes):
    # Shift with the double-click invalidates the picked box's alias and
    # rescans after a pause; it shows nothing new.
    x, y, width, height = window.row_rect(1)
    window.click(x + 40, y + height // 2)
    wait_for("row 1 picked", lambda: window.selected_rows() == [1], 5)
    click_on(window, "StatusBar1", count=2, modifiers=("shift",))
    wait_for("the alias invalidated and rescanned",
             lambda: window.rows() == ["Port 0: Büro-KL3", "Port 1: ungültiger Alias"], 8)
    assert [line.split(" ", 1)[1] for line in boxes.journal()
            if " WriteEEPROM(" in line] == ["WriteEEPROM(250, 170) = 0"]
    assert not window.shown("Edit_Alias"), "Shift toggles nothing"

    # Without Shift it shows the alias group and Config, which comes between
    # Alias-Namen and Exit. The question is answered with keys: the access
    # key n, then Enter on its default button.
    click_on(window, "StatusBar1", count=2)
    wait_for("the alias field", lambda: window.shown("Edit_Alias"), 5)
    for answer, configured in (("n", 0), ("Return", 1)):
        open_menu_by_keyboard(window)
        window.key("Right", "Right", "Return")
        text = wait_for("the configuration question", window.dialog_text, 5)
        assert text.startswith("Im USB-Chip (= MCP2200) der KL-USB die"), text[:80]
        if configured:
            window.screenshot("configuration-question")
        window.key(answer)
        wait_for(f"the question answered with {answer}", lambda: dialog_closed(window), 5)
        wait_for("the configuration written or not",
                 lambda: sum(" ConfigureMCP2200(" in line for line in boxes.journal())
                 == configured, 5)


# ---- hot-plug while the window runs and under a message form ----------------

def hot_plug(window, boxes):
    boxes.plug("Neu")
    wait_for("the plugged box listed", lambda: window.rows() == [
        "Port 0: Büro-KL3", "Port 1: Labor", "Port 2: Neu"], 5)
    open_menu_by_keyboard(window)
    window.key("Return")
    wait_for("the help box", window.dialog_text, 5)
    boxes.unplug(0)
    wait_for("the rescan under the help box", lambda: window.rows() == [
        "Port 0: Labor", "Port 1: Neu"], 5)
    assert window.dialog_text() is not None, "the help box still waits"
    window.key("Return")
    wait_for("the help box closed", lambda: dialog_closed(window), 5)


# ---- the exit code -----------------------------------------------------------

def exit_code(window, boxes):
    click_on(window, "Button_Ein_alle")
    wait_for("every box on", lambda: boxes.pins(0) == ON and boxes.pins(1) == ON, 5)
    open_menu_by_keyboard(window)
    window.key("Right", "Right", "Return")
    assert window.exit_code() == 0
    assert (boxes.pins(0), boxes.pins(1)) == (ON, ON), "closing switches nothing"


# ---- on Linux: the accessibility names ---------------------------------------

def accessibility_names(window, boxes):
    """What a screen reader finds: each control's role and name."""
    expected = {
        ("menu bar", "MainMenu1"),
        ("menu item", "Help"), ("menu item", "Alias-Namen"), ("menu item", "Exit"),
        ("panel", "Human Interface Device (HID)"), ("panel", "erkannte KL-USB"),
        ("panel", "Befehle für ausgewählte ..."), ("panel", "Status"), ("panel", "Befehle"),
        ("panel", "Befehle für alle KL-USB"), ("panel", "Messages"),
        ("push button", "HID-Init"), ("push button", "EIN"), ("push button", "AUS"),
        ("push button", "RESET"), ("push button", "alle EIN"), ("push button", "alle AUS"),
        ("panel", "Alias ändern"), ("push button", "SET Alias"), ("text", "Edit_Alias"),
        ("list", "ListBox1"),
        ("list item", "Port 0: Büro-KL3"), ("list item", "Port 1: Labor"),
        ("text", "Memo1"),
        ("status bar", "StatusBar1"),
    }
    assert window.frame.name == "KelvoUSB-C", window.frame.name
    found = window.roles_and_names()
    missing = expected - found
    assert not missing, (sorted(missing), sorted(found))


def bold_caption(window, boxes):
    """GroupBox5's caption is bold in the design, the inner group boxes' not:
    read from the screen as the strokes' weight."""
    bold = window.caption_ink("Human Interface Device (HID)")
    normal = window.caption_ink("erkannte KL-USB")
    print(f"caption ink per column: bold {bold:.2f}, normal {normal:.2f}")
    assert bold > 1.25 * normal, (bold, normal)


BOTH = ("linux", "wine")

# name -> (the platforms it runs on, the scenario)
SCENARIOS = {
    "edit_with_keys_mouse_and_clipboard": (BOTH, edit_with_keys_mouse_and_clipboard),
    "hover_highlight_with_the_real_pointer": (BOTH, hover_highlight_with_the_real_pointer),
    "modal_box_serves_the_countdown": (BOTH, modal_box_serves_the_countdown),
    "keyboard_alone": (BOTH, keyboard_alone),
    "service_functions": (BOTH, service_functions),
    "hot_plug": (BOTH, hot_plug),
    "exit_code": (BOTH, exit_code),
    "accessibility_names": (("linux",), accessibility_names),
    "bold_caption": (("linux",), bold_caption),
}
