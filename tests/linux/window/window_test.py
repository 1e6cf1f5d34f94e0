#!/usr/bin/python3
"""The scenarios of the Linux window, one per CTest test:
   window_test.py STATE_DIR BIN_DIR SCENARIO
STATE_DIR holds the fixture's env file (screen and session bus)."""
import os
import re
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
STATE, BIN, SCENARIO = sys.argv[1:4]
for line in open(os.path.join(STATE, "env"), encoding="utf-8"):
    name, _, value = line.strip().partition("=")
    os.environ[name] = value
os.environ["QT_LINUX_ACCESSIBILITY_ALWAYS_ON"] = "1"
os.environ["QT_QPA_PLATFORM"] = "xcb"
os.environ.pop("WAYLAND_DISPLAY", None)

import pyatspi  # noqa: E402  (needs the bus address above)
from atspi_window import Boxes, Window, wait_for, walk  # noqa: E402

WELCOME = ["-" * 35,
           "2 Kelvo-USB Type-C gefunden",
           "* auf Port 0: KL-USB mit Alias-Name = Büro-KL3",
           "* auf Port 1: KL-USB mit Alias-Name = Labor",
           "selektiertes USB-Device 0: aktueller Status: OFF"]


def help_lines():
    """The help text as the window's source holds it, one literal per line."""
    source = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "..", "ui",
                          "help_text.cpp")
    text = ""
    for line in open(source, encoding="utf-8"):
        match = re.match(r'\s*u"(.*)"\s*;?\s*$', line)
        if match:
            text += match.group(1).replace('\\"', '"').replace("\\r\\n", "\n")
    return text.rstrip("\n").split("\n")


HELP_LINES = help_lines()


def start(boxes):
    return Window(os.path.join(BIN, "kelvousb-c"), dict(os.environ, **boxes.env))


def two_boxes(folder):
    boxes = Boxes(os.path.join(BIN, "simpleio-sim"), os.path.join(folder, "bus"))
    boxes.run("reset")
    boxes.run("add", "Büro-KL3")
    boxes.run("add", "Labor")
    return boxes


def check_start(window, boxes):
    assert window.rows() == ["Port 0: Büro-KL3", "Port 1: Labor"], window.rows()
    assert window.log_lines() == WELCOME, window.log_lines()
    assert window.panels()[0] == "V2.4", window.panels()


def caption_ink(window, caption):
    """How heavy a group box's caption is drawn, read from the screen: the
    dark pixels of the caption's strip per column that holds any (the frame
    is drawn light, so only the text's strokes count)."""
    node = wait_for(f"the group box {caption!r}",
                    lambda: next((n for n in walk(window.app) if n.name == caption), None))
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    strip = f"{box.width}x14+{box.x}+{box.y}"
    shot = subprocess.run(["import", "-window", "root", "-crop", strip, "-colorspace", "Gray",
                           "-depth", "8", "gray:-"], env=window.env, check=True,
                          capture_output=True).stdout
    columns = {}
    for index, value in enumerate(shot):
        if value < 110:
            columns[index % box.width] = columns.get(index % box.width, 0) + 1
    assert columns, f"no caption drawn for {caption!r}"
    return sum(columns.values()) / len(columns)


def check_bold_caption(window, boxes):
    # GroupBox5's caption is bold in the design, the inner group boxes' not.
    bold = caption_ink(window, "Human Interface Device (HID)")
    normal = caption_ink(window, "erkannte KL-USB")
    print(f"caption ink per column: bold {bold:.2f}, normal {normal:.2f}")
    assert bold > 1.25 * normal, (bold, normal)


def check_plug_and_unplug(window, boxes):
    started = time.monotonic()
    boxes.run("add", "Neu")
    wait_for("the new row", lambda: window.rows()[-1:] == ["Port 2: Neu"], 5)
    print(f"hot-plug: new row after {1000 * (time.monotonic() - started):.0f} ms")
    boxes.run("remove", "0")
    wait_for("the rescan after unplugging",
             lambda: window.rows() == ["Port 0: Labor", "Port 1: Neu"], 5)


def check_switching(window, boxes):
    window.press("EIN")
    wait_for("box 0 on", lambda: boxes.pins(0) == "1 0")
    wait_for("status ON", lambda: window.status() == "ON")
    window.press("AUS")
    wait_for("box 0 off", lambda: boxes.pins(0) == "0 0")
    window.press("alle EIN")
    wait_for("all on", lambda: boxes.pins(0) == "1 0" and boxes.pins(1) == "1 0")
    window.press("alle AUS")
    wait_for("all off", lambda: boxes.pins(0) == "0 0" and boxes.pins(1) == "0 0")


def switched_on_reset_button(window, boxes):
    """Switches box 0 on and returns the RESET button, whose caption counts."""
    window.press("EIN")
    wait_for("box 0 on", lambda: boxes.pins(0) == "1 0")
    commands = window.find("panel", "Befehle")
    return [n for n in walk(commands) if n.getRoleName() == "push button"][3]


def reset_off_to_on_ms(boxes):
    """From the journal: the time from RESET's switch-off to the last switch-on."""
    calls = [line.split(" ", 1) for line in boxes.journal()]
    off = next(int(t) for t, call in calls if call.startswith("ClearPin(3)"))
    on = [int(t) for t, call in calls if call.startswith("SetPin(3)")][-1]
    return on - off


def check_reset_countdown(window, boxes):
    reset = switched_on_reset_button(window, boxes)
    window.press("RESET")
    wait_for("box 0 off", lambda: boxes.pins(0) == "0 0")
    # The caption counts down once a second, then reads RESET again.
    captions = []
    end = time.monotonic() + 12
    while time.monotonic() < end:
        caption = reset.name
        if not captions or captions[-1] != caption:
            captions.append(caption)
        if caption == "RESET" and any(c.isdigit() for c in captions):
            break
        time.sleep(0.05)
    counted = [c for c in captions if c.isdigit()]
    assert counted == sorted(counted, reverse=True) and {"4", "3", "2", "1"} <= set(counted), captions
    assert captions[-1] == "RESET", captions
    wait_for("box 0 back on", lambda: boxes.pins(0) == "1 0", 5)
    span = reset_off_to_on_ms(boxes)
    assert 4500 <= span <= 7500, span


def check_hover_highlight(window, boxes):
    window.click_at(window.find("list item", "Port 1: Labor"))
    wait_for("row 1 picked", lambda: window.selected_rows() == [1])
    group = window.find("panel", "Befehle für alle KL-USB")
    window.hover(group, left=8)
    wait_for("every row marked", lambda: window.selected_rows() == [0, 1], 5)
    window.hover(window.find("panel", "Messages"), left=4)
    wait_for("the picked row alone again", lambda: window.selected_rows() == [1], 5)


def check_set_alias(window, boxes):
    window.menu("Alias-Namen")
    edit = window.find("text", "Edit_Alias")
    wait_for("the alias field", lambda: window.showing("text", "Edit_Alias"))
    window.click_at(edit)
    window.xdotool("key", "ctrl+a")
    window.xdotool("key", "BackSpace")
    for _ in range(8):
        window.xdotool("key", "BackSpace")
    window.xdotool("type", "--delay", "30", "Werk1")
    window.xdotool("key", "Return")
    wait_for("the new alias in the list", lambda: "Port 0: Werk1" in window.rows(), 5)
    record = boxes.eeprom(0)
    assert record[:5] == [str(ord(c)) for c in "Werk1"], record


def stored_alias(boxes, index):
    """The alias the record of box `index` holds: one ISO 8859-1 byte per
    character, zero-filled to 20."""
    record = [int(b) for b in boxes.eeprom(index)]
    return bytes(b for b in record[:20] if b != 0).decode("latin-1")


def check_edit_alias_with_keys(window, boxes):
    window.menu("Alias-Namen")
    wait_for("the alias field", lambda: window.showing("text", "Edit_Alias"))
    assert window.field_text("Edit_Alias") == "Büro-KL3"
    wait_for("the whole alias selected",
             lambda: window.selections("Edit_Alias") == [(0, 8)], 5)
    # The click places the caret and drops the selection the program made.
    window.click_before_character("Edit_Alias", 4)
    wait_for("the caret after 'Büro'",
             lambda: window.caret("Edit_Alias") == 4 and not window.selections("Edit_Alias"), 5)
    steps = [  # (keys or text, the field afterwards)
        (["BackSpace"], "Bür-KL3"),
        (["Delete"], "BürKL3"),
        ("_", "Bür_KL3"),
        (["Home"], "Bür_KL3"),
        ("A", "ABür_KL3"),
        (["End", "Left", "Left"], "ABür_KL3"),
        ("x", "ABür_KxL3"),
        (["Home", "Right", "Right"], "ABür_KxL3"),
        # 9 characters: of these 20, the limit takes 11, at the caret
        ("0123456789ABCDEFGHIJ", "AB0123456789Aür_KxL3"),
        (["Left", "Left", "Delete", "Delete"], "AB012345678ür_KxL3"),
    ]
    for action, expected in steps:
        if isinstance(action, list):
            for key in action:
                window.xdotool("key", key)
        else:
            window.xdotool("type", "--delay", "30", action)
        wait_for(f"the field to read {expected!r}",
                 lambda: window.field_text("Edit_Alias") == expected, 5)
    # The field's own undo and clipboard reach the model as well: undo goes
    # back to one of the texts the field showed, and cut and paste of the
    # whole text restore it.
    before_undo = window.field_text("Edit_Alias")
    window.xdotool("key", "ctrl+z")
    earlier = [expected for _, expected in steps[:-1]]
    undone = wait_for("the undo", lambda: (lambda t: t if t != before_undo and t in earlier
                                           else None)(window.field_text("Edit_Alias")), 5)
    window.xdotool("key", "ctrl+a")
    window.xdotool("key", "ctrl+x")
    wait_for("the field cut empty", lambda: window.field_text("Edit_Alias") == "", 5)
    window.xdotool("key", "ctrl+v")
    wait_for("the text pasted back", lambda: window.field_text("Edit_Alias") == undone, 5)
    print(f"undo: {before_undo!r} -> {undone!r}")
    shown = window.field_text("Edit_Alias")
    window.xdotool("key", "Return")
    wait_for("the new alias in the list", lambda: window.rows()[0] == f"Port 0: {shown}", 5)
    assert stored_alias(boxes, 0) == shown, (stored_alias(boxes, 0), shown)
    assert window.rows()[1] == "Port 1: Labor"


def check_alias_context_menu(window, boxes):
    window.menu("Alias-Namen")
    edit = window.find("text", "Edit_Alias")
    wait_for("the alias field", lambda: window.showing("text", "Edit_Alias"))
    window.click_before_character("Edit_Alias", 4)
    wait_for("the caret after 'Büro'", lambda: window.caret("Edit_Alias") == 4, 5)
    # The field's own context menu: its commands edit the text, and the
    # model keeps what they leave. A popup menu is not on the accessibility
    # bus, so the keyboard picks its last command, "Select All".
    x, y = window.centre(edit)
    window.xdotool("mousemove", str(x), str(y))
    window.xdotool("click", "3")
    wait_for("the field's context menu", lambda: window.popup_shown(min_height=100), 5)
    window.xdotool("key", "Up")
    window.xdotool("key", "Return")
    wait_for("the whole alias selected", lambda: window.selections("Edit_Alias") == [(0, 8)], 5)
    window.xdotool("type", "--delay", "30", "Neu")
    wait_for("the typed alias", lambda: window.field_text("Edit_Alias") == "Neu", 5)
    window.xdotool("key", "Return")
    wait_for("the new alias in the list", lambda: window.rows()[0] == "Port 0: Neu", 5)
    assert stored_alias(boxes, 0) == "Neu", stored_alias(boxes, 0)


def check_alias_not_storable(window, boxes):
    window.menu("Alias-Namen")
    wait_for("the whole alias selected",
             lambda: window.selections("Edit_Alias") == [(0, 8)], 5)
    record = boxes.eeprom(0)
    # "€" is typed through a key that xdotool maps for it first; on a busy
    # machine the X server can take the key before the mapping, and the
    # character is lost. Typing, not the window, is what failed then: the
    # text is typed once more over the whole field.
    window.xdotool("type", "--delay", "50", "€-Box")
    try:
        wait_for("the typed alias", lambda: window.field_text("Edit_Alias") == "€-Box", 5)
    except Exception:
        print(f"typed again over {window.field_text('Edit_Alias')!r}")
        window.xdotool("key", "ctrl+a")
        window.xdotool("type", "--delay", "100", "€-Box")
        wait_for("the typed alias", lambda: window.field_text("Edit_Alias") == "€-Box", 10)
    window.xdotool("key", "Return")
    text = wait_for("the information box", lambda: window.dialog_text(), 5)
    assert "„€“ (U+20AC)" in text and "nicht geschrieben" in text, text
    assert boxes.eeprom(0) == record, "nothing written"
    assert not any("WriteEEPROM(" in line for line in boxes.journal())
    window.answer("OK")
    wait_for("the scan after the box",
             lambda: not help_box_open(window) and window.rows()[0] == "Port 0: Büro-KL3", 5)


def check_type_into_the_log(window, boxes):
    window.click_at(window.find("text", "Memo1"))
    window.xdotool("key", "ctrl+End")
    window.xdotool("type", "--delay", "30", " gelesen")
    typed = WELCOME[:-1] + [WELCOME[-1] + " gelesen"]
    wait_for("the typed words in the log", lambda: window.log_lines() == typed, 5)
    # The program's next line comes below what the user typed: the model
    # holds the user's text, so it is not written over.
    window.press("EIN")
    wait_for("box 0 on", lambda: boxes.pins(0) == "1 0")
    on_line = "selektiertes USB-Device 0: aktueller Status: ON"
    wait_for("the state line below the typed words",
             lambda: window.log_lines() == typed + [on_line], 5)


def check_config_with_plug(window, boxes):
    window.click_at(window.find("list item", "Port 1: Labor"))
    wait_for("row 1 picked", lambda: window.selected_rows() == [1])
    window.click_at(window.find("status bar"), count=2)
    wait_for("Config in the menu", lambda: window.showing("menu item", "Config"), 5)
    window.menu("Config")
    wait_for("the question", lambda: window.dialog_text(), 5)
    # A box plugged while the question is open is scanned at once.
    boxes.run("add", "Neu")
    wait_for("the rescan under the question",
             lambda: window.rows() == ["Port 0: Büro-KL3", "Port 1: Labor", "Port 2: Neu"], 5)
    assert help_box_open(window), "the question is still open"
    assert window.selected_rows() == [0], "the scan has moved the current row to row 0"
    journal = len(boxes.journal())
    window.answer("Ja")
    wait_for("the chip configured",
             lambda: any("ConfigureMCP2200" in line for line in boxes.journal()[journal:]), 5)
    calls = [line.split(" ", 1)[1] for line in boxes.journal()[journal:]]
    configured = next(i for i, call in enumerate(calls) if call.startswith("ConfigureMCP2200"))
    selected = [call for call in calls[:configured] if call.startswith("SelectDevice(")]
    assert selected and selected[-1].startswith("SelectDevice(1)"), calls[:configured + 1]
    # The scan after the configuration keeps the three boxes.
    wait_for("the scan after the configuration",
             lambda: not help_box_open(window) and len(window.rows()) == 3, 5)


def help_box_open(window):
    return window._find(window.app, "dialog") is not None


def close_help(window):
    window.answer("OK")
    wait_for("the help box closed", lambda: not help_box_open(window), 5)


def check_reset_then_help(window, boxes):
    reset = switched_on_reset_button(window, boxes)
    # The button's accessible action animates the press before it clicks;
    # Help comes as soon as the click has switched the box off.
    window.press("RESET")
    wait_for("box 0 off", lambda: boxes.pins(0) == "0 0", 5)
    window.menu("Help")
    wait_for("the help box", lambda: window.dialog_text(), 5)
    # With the help box open, the caption counts down and the box comes on.
    captions = []
    end = time.monotonic() + 12
    while time.monotonic() < end and boxes.pins(0) != "1 0":
        caption = reset.name
        if not captions or captions[-1] != caption:
            captions.append(caption)
        time.sleep(0.05)
    assert boxes.pins(0) == "1 0", ("box 0 still off", captions)
    assert help_box_open(window), "the help box is still open"
    counted = [c for c in captions if c.isdigit()]
    assert counted == sorted(counted, reverse=True) and {"3", "2", "1"} <= set(counted), captions
    wait_for("the caption RESET again", lambda: reset.name == "RESET", 5)
    assert help_box_open(window)
    span = reset_off_to_on_ms(boxes)
    print(f"reset under the help box: on again {span} ms after off")
    assert 4500 <= span <= 7500, span
    close_help(window)
    assert window.rows() == ["Port 0: Büro-KL3", "Port 1: Labor"], window.rows()


def check_plug_while_help_open(window, boxes):
    window.menu("Help")
    wait_for("the help box", lambda: window.dialog_text(), 5)
    started = time.monotonic()
    boxes.run("add", "Neu")
    wait_for("the new row while the help box is open",
             lambda: window.rows()[-1:] == ["Port 2: Neu"], 5)
    print(f"hot-plug under the help box: new row after "
          f"{1000 * (time.monotonic() - started):.0f} ms")
    assert help_box_open(window), "the help box is still open"
    close_help(window)
    assert window.rows() == ["Port 0: Büro-KL3", "Port 1: Labor", "Port 2: Neu"], window.rows()


def check_shift_double_click(window, boxes):
    window.click_at(window.find("status bar"), "shift", count=2)
    wait_for("the alias record invalidated and the rescan",
             lambda: window.rows()[0].startswith("Port 0: ") and "Büro" not in window.rows()[0], 8)
    assert any(line.split(" ", 1)[1].startswith("WriteEEPROM(") for line in boxes.journal())
    assert window.rows()[1] == "Port 1: Labor"
    assert not window.showing("menu item", "Config"), "Shift leaves Config hidden"


def check_config_yes_and_no(window, boxes):
    window.click_at(window.find("status bar"), count=2)
    wait_for("Config in the menu", lambda: window.showing("menu item", "Config"), 5)
    window.menu("Config")
    wait_for("the question", lambda: window.dialog_text())
    journal = len(boxes.journal())
    window.answer("Nein")
    time.sleep(0.5)
    assert not any("ConfigureMCP2200" in line for line in boxes.journal()[journal:])
    window.menu("Config")
    wait_for("the question again", lambda: window.dialog_text())
    window.answer("Ja")
    wait_for("the chip configured",
             lambda: any("ConfigureMCP2200" in line for line in boxes.journal()), 5)


def check_help(window, boxes):
    window.menu("Help")
    text = wait_for("the help box", lambda: window.dialog_text())
    assert text.split("\n") == HELP_LINES, text.split("\n")
    window.answer("OK")
    wait_for("the help box closed", lambda: window._find(window.app, "dialog") is None, 5)


def check_exit(window, boxes):
    window.menu("Exit")
    assert window.exit_code() == 0


SCENARIOS = {
    "start": check_start,
    "plug_and_unplug": check_plug_and_unplug,
    "switching": check_switching,
    "reset_countdown": check_reset_countdown,
    "hover_highlight": check_hover_highlight,
    "set_alias": check_set_alias,
    "edit_alias_with_keys": check_edit_alias_with_keys,
    "alias_context_menu": check_alias_context_menu,
    "alias_not_storable": check_alias_not_storable,
    "type_into_the_log": check_type_into_the_log,
    "reset_then_help": check_reset_then_help,
    "plug_while_help_open": check_plug_while_help_open,
    "shift_double_click": check_shift_double_click,
    "config_yes_and_no": check_config_yes_and_no,
    "config_with_plug": check_config_with_plug,
    "help": check_help,
    "exit": check_exit,
    "bold_caption": check_bold_caption,
}


def main():
    with tempfile.TemporaryDirectory() as folder:
        boxes = two_boxes(folder)
        window = start(boxes)
        try:
            wait_for("the first scan", lambda: len(window.rows()) == 2)
            SCENARIOS[SCENARIO](window, boxes)
        finally:
            window.close()
    print(f"{SCENARIO}: passed")


if __name__ == "__main__":
    main()
