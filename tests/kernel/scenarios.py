#!/usr/bin/env python3
"""The scenarios of the level `kernel`, run inside the guest as root.

Each scenario plugs emulated chips at /dev/uhid (kelvo-uhid-chips), runs
the built programs as a user would, and asserts what they report (exit
code, output) and what the chips hold afterwards (their state and the log
of reports they received). Every program run is bounded in time.
"""
import argparse
import glob
import importlib.util
import os
import re
import select
import shutil
import subprocess
import sys
import time
import traceback

VENDOR_KELVO = "04d8"
NOBODY = 65534
GUEST_GROUP_FILE = "/tmp/kelvo-group"
SWITCH_PIN = 3
COMPANION_PIN = 4
SET_CLEAR_OUTPUTS = 0x08
CONFIGURE = 0x10
READ_EE = 0x20
WRITE_EE = 0x40
READ_ALL = 0x80
STAGGER_MS = 200
STAMP_JITTER_MS = 25
ALIAS_FIRST = 230
RULE_NAME = "69-kelvousb.rules"
RULES_FOLDER = "/run/udev/rules.d"

EXIT_OFF, EXIT_ON, EXIT_RESET, EXIT_PARAMETER = 10, 11, 12, 20


class Failed(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failed(message)


class Chips:
    """The chip program, steered line by line."""

    def __init__(self, program):
        # Real-time priority: the chips stamp each report when they read it,
        # so a chip program kept waiting by the guest's scheduler would stamp late.
        self.process = subprocess.Popen(["chrt", "--fifo", "10", program], stdin=subprocess.PIPE,
                                        stdout=subprocess.PIPE, text=True, bufsize=1)

    def send(self, line, timeout=10):
        self.process.stdin.write(line + "\n")
        self.process.stdin.flush()
        ready, _, _ = select.select([self.process.stdout], [], [], timeout)
        check(ready, f"the chip program did not answer '{line}' within {timeout} s")
        answer = self.process.stdout.readline().rstrip("\n")
        check(answer.startswith("ok"), f"chip program: '{line}' -> {answer}")
        return answer[3:]

    def plug(self, name, alias=None, **options):
        if alias is not None:
            # The record is held by the chip before it is plugged in.
            self.send(f"plug {name} " + " ".join(f"{k}={v}" for k, v in options.items()))
            self.send(f"unplug {name}")
            self.send(f"alias {name} {alias}")
        return self.send(f"plug {name} " + " ".join(f"{k}={v}" for k, v in options.items()))

    def state(self, name):
        fields = dict(part.split("=", 1) for part in self.send(f"state {name}").split())
        fields["latches"] = int(fields["latches"], 16)
        fields["levels"] = int(fields["levels"], 16)
        fields["eeprom"] = bytes.fromhex(fields["eeprom"])
        return fields

    def log(self, name):
        parts = self.send(f"log {name}").split()
        entries = []
        for entry in parts[1:]:
            at, data = entry.split(":")
            entries.append((int(at), bytes.fromhex(data)))
        return entries

    def commands(self, name):
        """Each 16-byte command received, with its time."""
        return [(at, data) for at, data in self.log(name) if len(data) == 16]

    def clock_us(self):
        return int(self.send("clock"))

    def close(self):
        try:
            self.process.stdin.close()
            self.process.wait(timeout=10)
        except Exception:
            self.process.kill()
            self.process.wait()


# What the scenarios read from the build and the source folder.
BUILD_FILES = ["bin/kelvousb-c", "hid/libSimpleIO-UM.so", "hid/simpleio-hid", "bin/kelvo-uhid-chips",
               "bin/kelvo-gadget-chips", "bin/kelvo-kernel-library-probe"]
# The kinds of chip: at /dev/uhid (a HID device without a USB device above
# it), and USB devices (configfs gadgets on dummy_hcd, through usbhid).
CHIP_PROGRAMS = {"uhid": "bin/kelvo-uhid-chips", "gadget": "bin/kelvo-gadget-chips"}


def on_kinds(*kinds):
    """The kinds of chip a scenario runs on; the rest run on uhid chips only."""
    def mark(scenario):
        scenario.kinds = kinds
        return scenario
    return mark
SOURCE_FOLDERS = ["tests/kernel", "udev"]


class Context:
    def __init__(self, build, source):
        self.build = build
        self.source = source
        # The program binds the library beside itself: the real-box one here.
        self.programs = "/tmp/kelvo-programs"
        os.makedirs(self.programs, exist_ok=True)
        shutil.copy(os.path.join(build, "bin", "kelvousb-c"), self.programs)
        shutil.copy(os.path.join(build, "hid", "libSimpleIO-UM.so"), self.programs)
        os.chmod(self.programs, 0o755)
        self.kelvousb = os.path.join(self.programs, "kelvousb-c")
        self.library = os.path.join(self.programs, "libSimpleIO-UM.so")
        self.simpleio_hid = os.path.join(build, "hid", "simpleio-hid")
        self.chip_programs = {kind: os.path.join(build, path) for kind, path in CHIP_PROGRAMS.items()}
        self.kind = "uhid"
        self.probe = os.path.join(build, "bin", "kelvo-kernel-library-probe")
        self.rule = os.path.join(source, "udev", RULE_NAME)
        self.chips = None

    def new_chips(self):
        self.chips = Chips(self.chip_programs[self.kind])
        return self.chips

    def end_chips(self):
        if self.chips is not None:
            self.chips.close()
            self.chips = None
        settle()


def settle():
    subprocess.run(["udevadm", "settle", "--timeout=10"], check=False)


class UsbDevice:
    """The USB device above a hidraw node, as sysfs shows it."""

    def __init__(self, hidraw):
        real = os.path.realpath(f"/sys/class/hidraw/{os.path.basename(hidraw)}")
        parts = real.split("/")
        interface = [part for part in parts if re.fullmatch(r"[0-9]+-[0-9.]+:[0-9]+\.[0-9]+", part)]
        check(interface, f"{hidraw} has no USB interface above it: {real}")
        self.interface_folder = real[:real.index("/" + interface[-1] + "/") + len(interface[-1]) + 1]
        self.folder = os.path.dirname(self.interface_folder)
        self.port = interface[-1].split(":")[0]
        with open(os.path.join(self.interface_folder, "bInterfaceNumber"), encoding="ascii") as number:
            self.interface = int(number.read().strip(), 16)
        with open(os.path.join(self.folder, "uevent"), encoding="ascii") as uevent:
            names = [line.split("=", 1)[1].strip() for line in uevent if line.startswith("DEVNAME=")]
        self.node = "/dev/" + names[0] if names else None
        self.serial_ports = sorted(os.path.basename(tty) for tty in
                                   glob.glob(os.path.join(self.folder, f"{self.port}:*", "tty", "*")))


def usb_device_of(hidraw):
    return UsbDevice(hidraw)


def ensure_group(name):
    """The group's id; a group that the host lacks (the package makes it) is
    added for the guest alone, over a copy of /etc/group."""
    with open("/etc/group", encoding="utf-8") as groups:
        lines = groups.read().splitlines()
    for line in lines:
        fields = line.split(":")
        if fields[0] == name:
            return int(fields[2])
    used = {int(line.split(":")[2]) for line in lines if line.count(":") >= 3}
    gid = next(g for g in range(990, 100, -1) if g not in used)
    with open(GUEST_GROUP_FILE, "w", encoding="utf-8") as copy:
        copy.write("\n".join(lines + [f"{name}:x:{gid}:"]) + "\n")
    subprocess.run(["mount", "--bind", GUEST_GROUP_FILE, "/etc/group"], check=True, timeout=10)
    return gid


def add_to_group(group, user):
    """What `adduser USER GROUP` writes, into the guest's own copy of the
    group file (written in place: the guest's /etc is the host's)."""
    ensure_group(group)
    with open("/etc/group", encoding="utf-8") as groups:
        lines = groups.read().splitlines()
    changed = []
    for line in lines:
        fields = line.split(":")
        if fields[0] == group:
            members = [m for m in fields[3].split(",") if m]
            fields[3] = ",".join(members + [user] if user not in members else members)
        changed.append(":".join(fields))
    if not os.path.ismount("/etc/group"):
        with open(GUEST_GROUP_FILE, "w", encoding="utf-8") as copy:
            copy.write("\n".join(lines) + "\n")
        subprocess.run(["mount", "--bind", GUEST_GROUP_FILE, "/etc/group"], check=True, timeout=10)
    with open("/etc/group", "r+", encoding="utf-8") as bound:
        bound.seek(0)
        bound.truncate()
        bound.write("\n".join(changed) + "\n")


def as_user(groups=None):
    """setpriv's prefix that runs a program as nobody, with `groups` only."""
    prefix = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}"]
    prefix += [f"--groups={','.join(groups)}"] if groups else ["--clear-groups"]
    return prefix


def run(args, timeout=30, user=None):
    command = (user or []) + args
    done = subprocess.run(command, capture_output=True, text=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def kelvousb(ctx, alias, word, user=None, timeout=30):
    return run([ctx.kelvousb, alias, word], timeout=timeout, user=user)[0]


def switched_on(state):
    return (state["latches"] >> SWITCH_PIN) & 1 == 1 and (state["latches"] >> COMPANION_PIN) & 1 == 0


def output_commands(chips, name):
    """The SET_CLEAR_OUTPUTS commands a chip received, as (time, set bits, clear bits)."""
    return [(at, c[11], c[12]) for at, c in chips.commands(name) if c[0] == SET_CLEAR_OUTPUTS]


# --- scenarios -------------------------------------------------------------


@on_kinds("uhid", "gadget")
def listing_with_0_1_3_chips(ctx):
    code, out, err = run([ctx.simpleio_hid, "list"])
    check(code == 1 and out == "", f"no chip: exit {code}, output {out!r}")
    check("04d8:00df" in err.lower() or "no " in err.lower(), f"no chip: the message says nothing: {err!r}")
    chips = ctx.new_chips()
    node = chips.plug("A", alias="Büro-KL3", serial="SER-A")
    code, out, err = run([ctx.simpleio_hid, "list"])
    check(code == 0, f"one chip: exit {code}: {err}")
    lines = out.splitlines()
    check(len(lines) == 1, f"one chip: {len(lines)} lines: {out!r}")
    check(node in lines[0] and '"SER-A"' in lines[0] and 'alias "Büro-KL3"' in lines[0],
          f"one chip: the line lacks node, serial or alias: {lines[0]!r}")
    chips.plug("B", alias="Labor 2", serial="SER-B")
    chips.plug("C", serial="SER-C")
    chips.send("invalidate C")
    chips.send("input C 0 1")  # a level applied from outside to an input pin
    code, out, err = run([ctx.simpleio_hid, "list"])
    lines = out.splitlines()
    line_c = [line for line in lines if '"SER-C"' in line]
    check(line_c and "GP0=1" in line_c[0] and all("GP0=0" in line for line in lines if line not in line_c),
          f"three chips: the pin levels are not C's: {out!r}")
    check(code == 0 and len(lines) == 3, f"three chips: exit {code}, {len(lines)} lines: {out!r} {err}")
    text = "\n".join(lines)
    for wanted in ('"SER-A"', '"SER-B"', '"SER-C"', 'alias "Büro-KL3"', 'alias "Labor 2"', "alias invalid"):
        check(wanted in text, f"three chips: {wanted} is not listed: {out!r}")
    ctx.end_chips()


def switching_by_alias(ctx):
    chips = ctx.new_chips()
    chips.plug("A", alias="Büro-KL3")
    chips.plug("B", alias="Labor")
    table = [  # word, exit code, A on afterwards
        ("EIN", EXIT_ON, True), ("AUS", EXIT_OFF, False), ("ON", EXIT_ON, True), ("0", EXIT_OFF, False),
        ("1", EXIT_ON, True), ("OFF", EXIT_OFF, False), ("ein", EXIT_ON, True), ("STATUS", EXIT_ON, True),
        ("aus", EXIT_OFF, False), ("?", EXIT_OFF, False), ("STATUS?", EXIT_OFF, False),
    ]
    for word, wanted, on in table:
        code = kelvousb(ctx, "Büro-KL3", word)
        check(code == wanted, f"'Büro-KL3 {word}': exit {code}, not {wanted}")
        check(switched_on(chips.state("A")) == on, f"'Büro-KL3 {word}': box A is {'off' if on else 'on'}")
        check(not switched_on(chips.state("B")), f"'Büro-KL3 {word}': box B was switched")
    chips.send("latch A 3 1")
    code = kelvousb(ctx, "Büro-KL3", "STATUS")
    check(code == EXIT_ON, f"state query of a box that is on: exit {code}")
    chips.send("latch A 3 0")
    chips.send("clear-log A")
    started = chips.clock_us()
    code = kelvousb(ctx, "Büro-KL3", "RESET")
    check(code == EXIT_RESET, f"'Büro-KL3 RESET': exit {code}")
    outputs = output_commands(chips, "A")
    offs = [at for at, set_bits, clear in outputs if clear & (1 << SWITCH_PIN)]
    ons = [at for at, set_bits, clear in outputs if set_bits & (1 << SWITCH_PIN)]
    check(offs and ons and (ons[0] - offs[-1]) >= 5000_000,
          f"RESET: off then on at least 5000 ms apart on the chip's clock: {outputs}")
    check(switched_on(chips.state("A")) and started < offs[0], "RESET: the box is not on afterwards")
    check(kelvousb(ctx, "Unbekannt", "EIN") == EXIT_PARAMETER, "an unknown alias does not end with 20")
    check(kelvousb(ctx, "Büro-KL3", "TOGGLE") == EXIT_PARAMETER, "an unknown word does not end with 20")
    chips.send("invalidate B")
    chips.send("clear-log B")
    check(kelvousb(ctx, "Labor", "EIN") == EXIT_PARAMETER, "a box with an invalid record was found by its alias")
    check(not output_commands(chips, "B"), "the box with the invalid record was switched")
    ctx.end_chips()


@on_kinds("uhid", "gadget")
def all_boxes_with_the_stagger(ctx):
    chips = ctx.new_chips()
    names = ["A", "B", "C"]
    for i, name in enumerate(names):
        chips.plug(name, alias=f"Box{i}")
    for name in names:
        chips.send(f"clear-log {name}")
    code = kelvousb(ctx, "ALL", "EIN")
    check(code == EXIT_ON, f"'ALL EIN': exit {code}")
    times = []
    for name in names:
        check(switched_on(chips.state(name)), f"'ALL EIN': box {name} is off")
        ons = [at for at, set_bits, _ in output_commands(chips, name) if set_bits & (1 << SWITCH_PIN)]
        check(len(ons) == 1, f"'ALL EIN': box {name} got {len(ons)} switch-on commands")
        times.append(ons[0])
    times.sort()
    gaps = [(b - a) / 1000 for a, b in zip(times, times[1:])]
    # A report is stamped when the chip program reads it: allow for that
    # reading's delay in a guest without real time, but not on average.
    check(all(STAGGER_MS - STAMP_JITTER_MS <= gap < STAGGER_MS + 150 for gap in gaps)
          and sum(gaps) / len(gaps) >= STAGGER_MS,
          f"'ALL EIN': the boxes were switched on {gaps} ms apart on the chips' clock, not {STAGGER_MS}")
    print(f"  ALL EIN stagger on the chips' clock: {gaps} ms")
    for name in names:
        chips.send(f"clear-log {name}")
    code = kelvousb(ctx, "all", "AUS")
    check(code == EXIT_OFF, f"'all AUS': exit {code}")
    offs = []
    for name in names:
        check(not switched_on(chips.state(name)), f"'all AUS': box {name} is on")
        offs += [at for at, _, clear in output_commands(chips, name) if clear & (1 << SWITCH_PIN)]
    check(max(offs) - min(offs) < STAGGER_MS * 1000, "'all AUS': the boxes were switched off with a pause")
    ctx.end_chips()


@on_kinds("uhid", "gadget")
def hot_plug_announced(ctx):
    chips = ctx.new_chips()
    watcher = subprocess.Popen([ctx.probe, ctx.library, "watch", "20000", "2"], stdout=subprocess.PIPE,
                               text=True)
    try:
        ready, _, _ = select.select([watcher.stdout], [], [], 10)
        check(ready and watcher.stdout.readline().strip() == "ready", "the library's watch did not start")
        # Another HID device comes and goes first: it must never be announced.
        chips.plug("foreign", vendor="1234", product="5678")
        settle()
        chips.send("unplug foreign")
        settle()
        chips.plug("A")
        settle()
        chips.send("unplug A")
        out, _ = watcher.communicate(timeout=25)
    finally:
        if watcher.poll() is None:
            watcher.kill()
            watcher.wait()
    changes = [line for line in out.split() if line in ("arrived", "removed")]
    check(changes == ["arrived", "removed"], f"the device changes announced: {out[-300:]!r}")
    idle = int(out.split()[-1])
    # udev sends each event to the monitor once: a few wake-ups without a
    # change of boxes (the foreign device's), never a flood.
    check(idle <= 10, f"the descriptor woke {idle} times without a change of boxes: {out[-200:]!r}")
    ctx.end_chips()


@on_kinds("uhid", "gadget")
def without_rights_and_with_the_rule(ctx):
    chips = ctx.new_chips()
    node = chips.plug("A", alias="Büro-KL3")
    settle()
    mode = os.stat(node).st_mode & 0o777
    check(mode & 0o006 == 0, f"{node} is open to everyone ({oct(mode)}): the test needs a node without rights")
    chips.send("clear-log A")
    code, out, err = run([ctx.simpleio_hid, "list"], user=as_user())
    check(code == 1, f"list without rights: exit {code}")
    check(f"{node} exists, but this user may not open it" in err and RULE_NAME in err,
          f"list without rights does not say what is wrong and how to fix it: {err!r}")
    check(kelvousb(ctx, "Büro-KL3", "EIN", user=as_user()) == EXIT_PARAMETER, "switching without rights: not 20")
    check(chips.log("A") == [], "a user without rights wrote to the chip")

    # The shipped rule as it is: uaccess for the seat, and GROUP and MODE for
    # users off the seat (the guest has no seat to check uaccess with).
    with open(ctx.rule, encoding="utf-8") as shipped:
        rule_text = shipped.read()
    groups = set(re.findall(r'GROUP="([^"]+)"', rule_text))
    check(len(groups) == 1, f"the shipped rule names the groups {groups}, not one")
    group = groups.pop()
    gid = ensure_group(group)
    os.makedirs(RULES_FOLDER, exist_ok=True)
    with open(os.path.join(RULES_FOLDER, RULE_NAME), "w", encoding="utf-8") as rule:
        rule.write(rule_text)
    subprocess.run(["udevadm", "control", "--reload"], check=True, timeout=10)
    try:
        chips.send("unplug A")
        node = chips.plug("A")
        settle()
        info = subprocess.run(["udevadm", "info", "--query=property", node], capture_output=True, text=True,
                              timeout=10).stdout
        check("uaccess" in info, f"the shipped rule does not tag {node} for uaccess: {info}")
        mode = os.stat(node).st_mode & 0o777
        check(mode == 0o660 and os.stat(node).st_gid == gid,
              f"{node} has mode {oct(mode)} and group {os.stat(node).st_gid} under the rule, not 0660 and {gid}")
        if ctx.kind == "gadget":
            # The rule's USB line matches through ATTRS{idVendor}: the USB device itself.
            usb_node = usb_device_of(node).node
            info = subprocess.run(["udevadm", "info", "--query=property", usb_node], capture_output=True,
                                  text=True, timeout=10).stdout
            mode = os.stat(usb_node).st_mode & 0o777
            check("uaccess" in info and mode == 0o660 and os.stat(usb_node).st_gid == gid,
                  f"the USB device {usb_node} has mode {oct(mode)} and group {os.stat(usb_node).st_gid} under "
                  f"the rule, not 0660 and {gid}, or no uaccess tag: {info}")
        code = kelvousb(ctx, "Büro-KL3", "EIN", user=as_user([group]))
        check(code == EXIT_ON and switched_on(chips.state("A")), f"switching under the rule: exit {code}")
        check(kelvousb(ctx, "Büro-KL3", "AUS", user=as_user()) == EXIT_PARAMETER,
              "a user outside the group switched under the rule")
    finally:
        os.remove(os.path.join(RULES_FOLDER, RULE_NAME))
        subprocess.run(["udevadm", "control", "--reload"], check=False, timeout=10)
    ctx.end_chips()


def two_processes_on_one_box(ctx):
    chips = ctx.new_chips()
    chips.plug("A", alias="Eins")
    chips.plug("B", alias="Zwei")
    rounds = 12

    def loop(alias, words):
        script = "; ".join(f'{ctx.kelvousb} "{alias}" {w}; echo $?' for w in words * rounds)
        return subprocess.Popen(["sh", "-c", script], stdout=subprocess.PIPE, text=True)

    loops = [
        (loop("Eins", ["EIN", "AUS"]), {EXIT_ON, EXIT_OFF}),
        (loop("Eins", ["STATUS"]), {EXIT_ON, EXIT_OFF}),
        (loop("Zwei", ["EIN", "STATUS"]), {EXIT_ON}),
    ]
    scanner = subprocess.Popen(["sh", "-c", f"for i in $(seq {rounds}); do {ctx.simpleio_hid} list >/dev/null;"
                                            " echo $?; done"], stdout=subprocess.PIPE, text=True)
    try:
        results = [(process.communicate(timeout=240)[0].split(), allowed) for process, allowed in loops]
        scans = scanner.communicate(timeout=240)[0].split()
    finally:
        for process in [p for p, _ in loops] + [scanner]:
            if process.poll() is None:
                process.kill()
                process.wait()
    for codes, allowed in results:
        wrong = [c for c in codes if int(c) not in allowed]
        check(not wrong and len(codes) > 0, f"two processes: exit codes outside {allowed}: {codes}")
    check(set(scans) == {"0"}, f"two processes: the scan failed beside the loops: {scans}")
    check(not switched_on(chips.state("A")), "two processes: box A is not off after its last command (AUS)")
    check(switched_on(chips.state("B")), "two processes: box B is not on after its last command (EIN)")
    ctx.end_chips()


def single_calls_beside_a_back_to_back_reader(ctx):
    """Six single calls, each a process of its own, beside a process that
    reads the same box back to back, on a chip answering in 10 ms: each is
    served within a few of the reader's transactions, and none is refused
    as busy (-12), since no call of the reader holds the box for long."""
    chips = ctx.new_chips()
    chips.plug("A", alias="Eins")
    chips.send("delay A 10000")
    reader = subprocess.Popen([ctx.probe, ctx.library, "read-pins-until-eof", "0"], stdin=subprocess.PIPE,
                              stdout=subprocess.PIPE, text=True)
    took = []
    try:
        ready, _, _ = select.select([reader.stdout], [], [], 10)
        check(ready and reader.stdout.readline().strip() == "ready", "the back-to-back reader did not start")
        time.sleep(0.2)  # the reader's calls follow each other by now
        for _ in range(6):
            code, out, err = run([ctx.probe, ctx.library, "read-pin", "0"], timeout=30)
            words = out.split()
            check(code == 0 and len(words) == 4 and words[0] == "read",
                  f"a single call beside the reader failed: exit {code}, {out!r} {err!r}")
            took.append(float(words[3]))
        summary, _ = reader.communicate(timeout=30)  # its input ends: the reader stops
    finally:
        if reader.poll() is None:
            reader.kill()
            reader.wait()
    fields = summary.split()
    check(reader.returncode == 0 and fields[0] == "calls",
          f"the back-to-back reader had failed calls: {summary!r}")
    calls, longest = int(fields[1]), float(fields[5])
    print(f"  single calls beside a back-to-back reader ({calls} calls, the longest {longest:.0f} ms): "
          f"{' '.join(f'{t:.0f}' for t in took)} ms", flush=True)
    # A few of the reader's transactions, each at most its longest call.
    bound = max(300.0, 4 * longest)
    check(all(t <= bound for t in took), f"a single call waited longer than {bound:.0f} ms: {took}")
    check(calls > 6 * 4, f"the reader made only {calls} calls beside the six: it was not back to back")
    ctx.end_chips()


def access_through_the_group_as_documented(ctx):
    """The one documented way to give a user access: the shipped rule as it
    is, and the user added to its group (adduser NAME GROUP, here by the
    group file itself, since the guest's /etc is the host's). Before that,
    the listing names the group and the fix; afterwards the user switches."""
    chips = ctx.new_chips()
    with open(ctx.rule, encoding="utf-8") as shipped:
        rule_text = shipped.read()
    group = re.findall(r'GROUP="([^"]+)"', rule_text)[0]
    gid = ensure_group(group)
    nobody = ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--init-groups"]
    os.makedirs(RULES_FOLDER, exist_ok=True)
    with open(os.path.join(RULES_FOLDER, RULE_NAME), "w", encoding="utf-8") as rule:
        rule.write(rule_text)
    subprocess.run(["udevadm", "control", "--reload"], check=True, timeout=10)
    try:
        node = chips.plug("A", alias="Büro-KL3")
        settle()
        check(os.stat(node).st_gid == gid, f"{node} is not in the group {group} under the shipped rule")
        code, out, err = run([ctx.simpleio_hid, "list"], user=nobody)
        check(code == 1 and f"not in that group" in err and f"adduser $USER {group}" in err
              and "sudo cp" not in err,
              f"list for a user outside {group} does not say that the group is missing: exit {code}, {err!r}")
        check(kelvousb(ctx, "Büro-KL3", "EIN", user=nobody) == EXIT_PARAMETER,
              f"a user outside {group} switched under the rule")
        check(not switched_on(chips.state("A")), f"a user outside {group} switched the box on")
        add_to_group(group, "nobody")
        code, out, err = run([ctx.simpleio_hid, "list"], user=nobody)
        check(code == 0 and 'alias "Büro-KL3"' in out, f"list for a member of {group}: exit {code}, {err!r}")
        code = kelvousb(ctx, "Büro-KL3", "EIN", user=nobody)
        check(code == EXIT_ON and switched_on(chips.state("A")), f"a member of {group} switching: exit {code}")
    finally:
        os.remove(os.path.join(RULES_FOLDER, RULE_NAME))
        subprocess.run(["udevadm", "control", "--reload"], check=False, timeout=10)
    ctx.end_chips()
    # Without the rule, the same user is told to install it.
    chips = ctx.new_chips()
    chips.plug("A")
    settle()
    code, out, err = run([ctx.simpleio_hid, "list"], user=nobody)
    check(code == 1 and "not installed" in err and "sudo cp" in err,
          f"list without the rule does not say that the rule is missing: exit {code}, {err!r}")
    ctx.end_chips()


# Configurations asked of a chip: arguments, configured, ioMap, altPins bits
# set, altOptions bits set.
CONFIGURATION_TABLE = [
    (["e7", "19200", "0", "0", "0", "1", "0", "1"], 1, 0xE7, 0x40, 0x02),
    (["e7", "9600", "1", "2", "1", "0", "1", "0"], 1, 0xE7, 0x80 | 0x08 | 0x04, 0x01 | 0x40),
    (["e7", "19200", "3", "0", "0", "1", "0", "1"], 0, None, None, None),
]


def check_configuration(state, before, arguments, wanted, io_map, alt_pins, alt_options):
    """What a chip holds after a configuration of CONFIGURATION_TABLE: its
    new configuration with the load pins put back, or the old one."""
    if wanted == 0:
        check(state["config"] == before, f"configure {arguments}: the chip's configuration changed")
        return
    held = [int(part, 16) if i < 4 else int(part) for i, part in enumerate(state["config"].split(","))]
    check(held[0] == io_map and held[1] == alt_pins and held[3] == alt_options
          and held[4] == 12_000_000 // int(arguments[1]) - 1,
          f"configure {arguments}: the chip holds {state['config']}")
    check(switched_on(state), f"configure {arguments}: the load pins were not put back")


def alias_and_configuration_through_the_library(ctx):
    chips = ctx.new_chips()
    chips.plug("A")
    chips.send("latch A 3 1")
    code, out, err = run([ctx.probe, ctx.library, "write-alias", "0", "Flur Süd"])
    check(code == 0, f"write-alias: {out} {err}")
    eeprom = chips.state("A")["eeprom"]
    text = "FlurSüd".encode("latin-1").ljust(20, b"\0")
    total = sum(text)
    check(eeprom[ALIAS_FIRST:ALIAS_FIRST + 22] == text + bytes([total >> 8, total & 0xFF]),
          f"the alias record the chip holds: {eeprom[ALIAS_FIRST:ALIAS_FIRST + 22].hex()}")
    check(kelvousb(ctx, "FlurSüd", "STATUS") == EXIT_ON, "the written alias is not found")
    for row in CONFIGURATION_TABLE:
        before = chips.state("A")["config"]
        code, out, err = run([ctx.probe, ctx.library, "configure", "0"] + row[0])
        check(out.strip() == f"configure {row[1]}", f"configure {row[0]}: {out} {err}")
        check_configuration(chips.state("A"), before, *row)
    ctx.end_chips()

REPLY_TIMEOUT_MS = 1000
ATTEMPTS = 2


def requests_of(chips, name):
    """The times (µs) of the requests a chip received."""
    return [at for at, _ in chips.commands(name)]


def hostile_chips(ctx):
    chips = ctx.new_chips()
    chips.plug("A", alias="Gut")
    chips.plug("B", alias="Stumm")
    table = ["silent", "late 1500", "short", "wrong-command", "wrong-address"]
    for misbehaviour in table:
        chips.send(f"misbehave B {misbehaviour}")
        for name in ("A", "B"):
            chips.send(f"latch {name} 3 0")
            chips.send(f"clear-log {name}")
        started = time.monotonic()
        code = kelvousb(ctx, "Stumm", "EIN", timeout=60)
        took_ms = (time.monotonic() - started) * 1000
        check(code == EXIT_PARAMETER, f"{misbehaviour}: 'Stumm EIN' over a chip that never answers right: exit {code}")
        check(not output_commands(chips, "A") and not output_commands(chips, "B"),
              f"{misbehaviour}: a box was switched")
        # Each library call asks at most twice and waits at most the timeout each time.
        calls = len([c for _, c in chips.commands("B") if c[0] == READ_EE]) / ATTEMPTS
        check(calls >= 1 and took_ms <= calls * ATTEMPTS * REPLY_TIMEOUT_MS + 3000,
              f"{misbehaviour}: the lookup took {took_ms:.0f} ms for {calls} calls to the chip")
    chips.send("misbehave B silent")
    code = kelvousb(ctx, "Gut", "EIN", timeout=60)
    check(code == EXIT_ON and switched_on(chips.state("A")) and not switched_on(chips.state("B")),
          f"'Gut EIN' beside a silent chip: exit {code}")
    code, out, err = run([ctx.simpleio_hid, "list"], timeout=60)
    check(code == 1 and "Stumm" not in out, f"list over a silent chip reported success: {code} {out!r}")
    ctx.end_chips()


@on_kinds("uhid", "gadget")
def unplugged_in_the_middle_of_a_lookup(ctx):
    chips = ctx.new_chips()
    for name, alias in (("A", "Eins"), ("B", "Zwei"), ("C", "Drei")):
        chips.plug(name, alias=alias)
    table = [  # the alias switched, the exit code, the box that ends on (or none)
        ("Drei", EXIT_ON, "C"),
        ("Zwei", EXIT_PARAMETER, None),
    ]
    for alias, wanted, on in table:
        for name in ("A", "B", "C"):
            chips.send(f"latch {name} 3 0")
            chips.send(f"clear-log {name}")
        # B is pulled out on its fifth report: in the middle of reading its alias.
        chips.send("unplug-after B 5")
        started = time.monotonic()
        code = kelvousb(ctx, alias, "EIN", timeout=60)
        took = time.monotonic() - started
        check(code == wanted, f"'{alias} EIN' with B pulled out during the lookup: exit {code}, not {wanted}")
        check(took < 10, f"'{alias} EIN' with B pulled out took {took:.1f} s")
        check(chips.state("B")["plugged"] == "0", "B was not pulled out during the lookup")
        for name in ("A", "B", "C"):
            check(switched_on(chips.state(name)) == (name == on), f"'{alias} EIN': box {name} is in the wrong state")
        chips.plug("B")
    ctx.end_chips()


def benchmark_alias_lookup_over_8_chips(ctx):
    """An alias lookup over 8 chips at 1 ms per reply, against its floor.

    Measured on the chips' clock, from the first request to the last one, so
    that the program's start is not counted: the floor is one reply delay
    per request answered. Printed, not asserted: TCG runs the library many
    times slower than a real machine.
    """
    chips = ctx.new_chips()
    names = [f"C{i}" for i in range(8)]
    for i, name in enumerate(names):
        chips.plug(name, alias=f"Box{i}")
    ratios = []
    for _ in range(3):
        for name in names:
            chips.send(f"clear-log {name}")
        code = kelvousb(ctx, "Box7", "STATUS")
        check(code == EXIT_OFF, f"'Box7 STATUS': exit {code}")
        requests = sorted(at for name in names for at in requests_of(chips, name))
        span_ms = (requests[-1] - requests[0]) / 1000 + 1
        ratios.append((span_ms / len(requests), len(requests), span_ms))
    per_request, count, span = sorted(ratios)[1]
    print(f"  BENCH alias lookup over 8 chips: {count} requests in {span:.0f} ms on the chips' clock, "
          f"{per_request:.2f} ms per request against a floor of 1 ms ({per_request:.2f}x)", flush=True)
    check(count >= 8 * 22, f"the lookup sent {count} requests, fewer than 22 per chip")
    ctx.end_chips()


SCENARIOS = [
    listing_with_0_1_3_chips,
    switching_by_alias,
    all_boxes_with_the_stagger,
    hot_plug_announced,
    without_rights_and_with_the_rule,
    two_processes_on_one_box,
    single_calls_beside_a_back_to_back_reader,
    access_through_the_group_as_documented,
    alias_and_configuration_through_the_library,
    unplugged_in_the_middle_of_a_lookup,
    hostile_chips,
    benchmark_alias_lookup_over_8_chips,
]


def scenario_sets():
    """This file's scenarios, then those of every further set beside it
    (tests/kernel/scenarios_NAME.py, in the order of their names). A set
    defines SCENARIOS and may add to BUILD_FILES and SOURCE_FOLDERS; it
    takes its helpers from this file with `from scenarios import ...`."""
    sys.modules.setdefault("scenarios", sys.modules[__name__])
    folder = os.path.dirname(os.path.abspath(__file__))
    sets = [sys.modules[__name__]]
    for file in sorted(glob.glob(os.path.join(folder, "scenarios_*.py"))):
        spec = importlib.util.spec_from_file_location(os.path.basename(file)[:-3], file)
        module = importlib.util.module_from_spec(spec)
        spec.loader.exec_module(module)
        sets.append(module)
    return sets


def main():
    sets = scenario_sets()
    parser = argparse.ArgumentParser()
    parser.add_argument("--build")
    parser.add_argument("--source")
    parser.add_argument("--results")
    parser.add_argument("--list-files", action="store_true",
                        help="print the files and folders the scenarios read, as build/PATH and source/PATH")
    parser.add_argument("only", nargs="*")
    args = parser.parse_args()
    if args.list_files:
        for module in sets:
            print("\n".join([f"build/{path}" for path in getattr(module, "BUILD_FILES", [])]
                            + [f"source/{path}" for path in getattr(module, "SOURCE_FOLDERS", [])]))
        return 0
    if not (args.build and args.source and args.results):
        parser.error("--build, --source and --results are needed")
    ctx = Context(args.build, args.source)
    failures = 0
    with open(args.results, "w", encoding="utf-8") as results:
        runs = [(scenario, kind) for module in sets for scenario in module.SCENARIOS
                for kind in getattr(scenario, "kinds", ("uhid",))]
        for scenario, kind in runs:
            name = scenario.__name__ if len(getattr(scenario, "kinds", ())) < 2 else f"{scenario.__name__}[{kind}]"
            if args.only and scenario.__name__ not in args.only and name not in args.only:
                continue
            ctx.kind = kind
            started = time.monotonic()
            try:
                scenario(ctx)
                verdict = "PASS"
            except Exception as error:  # one scenario's fault must not hide the others
                failures += 1
                verdict = f"FAIL {error}"
                traceback.print_exc()
                try:
                    ctx.end_chips()
                except Exception:
                    traceback.print_exc()
            line = f"{verdict.split()[0]} {name} ({time.monotonic() - started:.1f} s)"
            if verdict != "PASS":
                line += ": " + verdict[5:][:600]
            results.write(line + "\n")
            results.flush()
            print(line, flush=True)
        # A set that started something for all its scenarios ends it here
        # and may report a line of figures.
        for module in sets:
            if hasattr(module, "finish"):
                summary = module.finish(ctx)
                if summary:
                    results.write(summary + "\n")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
