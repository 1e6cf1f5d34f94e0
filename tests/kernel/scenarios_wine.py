"""The level's scenarios of the Windows library for real boxes under wine.

The win64 build's SimpleIO-UM.dll and KelvoUSB-C.exe run under wine in the
guest, beside the Linux cases: wine's HID class (winebus over hidraw, told
of boxes by udev) reaches the same emulated chips, so their state and the
log of reports they received show what the Windows build sent them.

Wine starts from a prefix made on the host (wine_prefix.sh), with a
writable layer of the guest's own over it, and one persistent server for
all cases. Every Windows program is copied into the guest's tmpfs first:
mapped from the 9p share, an executable's pages can arrive wrong on some
kernels. Starts cost seconds under TCG, so the calls of the library go
through one probe process (hid-library-probe.exe) that makes many of them.
"""
import os
import re
import select
import shutil
import subprocess
import time

import scenarios as level
from scenarios import EXIT_OFF, EXIT_ON, EXIT_PARAMETER, EXIT_RESET, SWITCH_PIN, check, output_commands, switched_on

WINE = "/usr/lib/wine/wine64"
ROOT = "/tmp/wine"
# Beside the guest's console log in the level's work folder, kept after the run.
WINE_LOG = "/tmp/work/wine.log"
PROGRAMS = {  # the file in the guest's tmpfs: the file in the win64 build
    "KelvoUSB-C.exe": "bin/KelvoUSB-C.exe",
    "SimpleIO-UM.dll": "hid/SimpleIO-UM.dll",  # the real-box library, beside the program
    "hid-library-probe.exe": "bin/hid-library-probe.exe",
    "device-change-listener.exe": "bin/device-change-listener.exe",
}
# Wine hears of a box from udev and makes its devices in its own time.
LISTED_WITHIN_S = 30
START_TIMEOUT_S = 120
# The library's documented codes (simpleio/hid/hid_result_codes.h).
HID_TIMEOUT, HID_WRONG_REPLY = -5, -7
# Each request is asked at most twice, each time waiting at most this long.
REPLY_TIMEOUT_MS = 1000


class Wine:
    """Wine in the guest: the prefix, the programs and one server."""

    def __init__(self, cached_prefix, win64_build):
        self.prefix = f"{ROOT}/prefix"
        self.programs = f"{ROOT}/programs"
        for folder in ("upper", "layer-work", "prefix", "programs"):
            os.makedirs(f"{ROOT}/{folder}", exist_ok=True)
        subprocess.run(["mount", "-t", "overlay", "overlay", "-o",
                        f"lowerdir={cached_prefix},upperdir={ROOT}/upper,workdir={ROOT}/layer-work",
                        self.prefix], check=True, timeout=30)
        for name, built in PROGRAMS.items():
            source = os.path.join(win64_build, built)
            check(os.path.isfile(source), f"{source} is missing: build the win64 preset")
            shutil.copy(source, os.path.join(self.programs, name))
        self.env = dict(os.environ, WINEPREFIX=self.prefix, WINEARCH="win64", WINEDEBUG="-all",
                        WINEDLLOVERRIDES="mscoree,mshtml=", LC_ALL="C.UTF-8")
        self.env.pop("DISPLAY", None)
        # Wine's services outlive the process that started them: their
        # output goes to a file, never to a pipe that someone waits on.
        self.log = open(WINE_LOG, "a", encoding="utf-8")
        self.starts = []  # (what, seconds)
        subprocess.run(["wineserver", "-p"], env=self.env, stdin=subprocess.DEVNULL, stdout=self.log,
                       stderr=self.log, check=True, timeout=30)

    def path(self, name):
        return os.path.join(self.programs, name)

    def run(self, name, *args, timeout=START_TIMEOUT_S, stdin=subprocess.DEVNULL):
        """Runs a program to its end: its exit code and the seconds it took."""
        started = time.monotonic()
        done = subprocess.run([WINE, self.path(name), *args], env=self.env, stdin=stdin,
                              stdout=self.log, stderr=self.log, timeout=timeout)
        took = time.monotonic() - started
        self.starts.append((name, took))
        return done.returncode, took

    def kelvousb(self, alias, word):
        return self.run("KelvoUSB-C.exe", alias, word)[0]

    def spawn(self, name, *args):
        """A program that takes its input line by line, with wine's channels
        of a diagnosis (KELVO_WINEDEBUG) in the log."""
        env = dict(self.env, WINEDEBUG=os.environ.get("KELVO_WINEDEBUG", "-all"))
        return subprocess.Popen([WINE, self.path(name), *args], env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.PIPE, stderr=self.log, bufsize=0)

    def stop(self):
        subprocess.run(["wineserver", "-k"], env=self.env, timeout=30, check=False)
        subprocess.run(["wineserver", "-w"], env=self.env, timeout=30, check=False)
        self.log.close()
        subprocess.run(["umount", self.prefix], timeout=30, check=False)


def processes():
    """The guest's processes, for a failure's message."""
    return subprocess.run(["ps", "-eo", "pid,etimes,time,stat,args"], capture_output=True, text=True,
                          timeout=10).stdout


def read_line(process, timeout, what):
    """One line of a program's output, waited for at most `timeout` seconds.
    Read from the descriptor itself, with a buffer of its own: a program
    writes several lines at once, and a buffered reader would hold the
    later ones where select() cannot see them."""
    pending = READ_BUFFERS.setdefault(process.pid, bytearray())
    deadline = time.monotonic() + timeout
    while b"\n" not in pending:
        left = deadline - time.monotonic()
        ready, _, _ = select.select([process.stdout], [], [], max(left, 0))
        if not ready:
            with open(WINE_LOG, "a", encoding="utf-8") as log:
                log.write(f"== {what}: no answer within {timeout} s; the processes:\n{processes()}")
            check(False, f"{what}: no answer within {timeout} s")
        chunk = os.read(process.stdout.fileno(), 4096)
        check(chunk, f"{what}: the program ended (exit {process.poll()})")
        pending += chunk
    end = pending.index(b"\n")
    line = bytes(pending[:end]).decode("utf-8")
    del pending[:end + 1]
    return line.rstrip("\r")


# Devices that wine listed after their chips had gone (see Probe.boxes).
LEFTOVERS = set()
# What each program has written beyond the lines taken so far.
READ_BUFFERS = {}


class Probe:
    """One hid-library-probe.exe, asked line by line."""

    def __init__(self, wine):
        started = time.monotonic()
        self.process = wine.spawn("hid-library-probe.exe")
        try:
            line = read_line(self.process, START_TIMEOUT_S, "the probe's start")
            check(line == "ready", f"the probe did not start: {line!r}")
        except Exception:
            self.close()
            raise
        wine.starts.append(("hid-library-probe.exe", time.monotonic() - started))

    def ask(self, command, timeout=60):
        """The answer's lines before the last, and the last one's result and time."""
        self.process.stdin.write((command + "\n").encode("utf-8"))
        word = command.split()[0]
        details = []
        while True:
            line = read_line(self.process, timeout, f"probe '{command}'")
            match = re.fullmatch(rf"{re.escape(word)} (.*) ms=(\d+)", line)
            if match:
                return details, match.group(1), int(match.group(2))
            details.append(line)

    def code(self, command, timeout=60):
        return int(self.ask(command, timeout)[1].split()[0])

    def boxes(self):
        """The listing: per box its index, select code, identity and alias.
        A box that is selected but gone at its first read, so that it tells
        no identity, is left out: wine keeps such a device after a chip was
        unplugged together with others (winebus misses some of udev's
        removals), and every lookup skips it."""
        details, _, _ = self.ask("list")
        listed = []
        for line in details:
            match = re.fullmatch(r'box (\d+) select=(-?\d+) id="(.*)" alias=(.*)', line)
            check(match, f"probe: a listing line not understood: {line!r}")
            box = (int(match.group(1)), int(match.group(2)), match.group(3), match.group(4))
            if box[1] == 0 and box[2] == "" and box[3] == "invalid":
                LEFTOVERS.add(line)
                continue
            listed.append(box)
        return listed

    def wait_for_boxes(self, count):
        """The listing once wine offers `count` boxes, bounded in time."""
        deadline = time.monotonic() + LISTED_WITHIN_S
        while True:
            listed = self.boxes()
            if len(listed) == count or time.monotonic() > deadline:
                check(len(listed) == count, f"wine lists {len(listed)} boxes, not {count}: {listed}")
                return listed
            time.sleep(0.5)

    def close(self):
        if self.process.poll() is not None:
            return
        try:
            self.process.stdin.write(b"quit\n")
            self.process.wait(timeout=20)
        except Exception:
            self.process.kill()
            self.process.wait()


# Where the win64 build and the prefix are (run_level.sh tells them).
WIN64_BUILD = os.environ.get("KELVO_WIN64_BUILD", "")
CACHED_PREFIX = os.environ.get("KELVO_WINE_PREFIX", "")


def started_wine(ctx):
    """The guest's one wine, started by the first case that needs it; its
    first start (the services' own) is timed apart."""
    check(WIN64_BUILD and CACHED_PREFIX, "no win64 build or wine prefix was given to the guest")
    if getattr(ctx, "wine", None) is None:
        wine = Wine(CACHED_PREFIX, WIN64_BUILD)
        ctx.wine = wine
        # The first start brings up wine's services, and its first listing
        # wine's HID class.
        with open(f"{ROOT}/first-start.txt", "w+", encoding="utf-8") as commands:
            commands.write("list\nquit\n")
            commands.seek(0)
            code, took = wine.run("hid-library-probe.exe", stdin=commands)
        wine.first_start = took
        check(code == 0, f"wine's first start of the probe ended with {code} (see the work folder's wine.log)")
    return ctx.wine


def finish(ctx):
    """Ends wine; its starts' times, as the level reports them."""
    wine = getattr(ctx, "wine", None)
    if wine is None:
        return ""
    wine.stop()
    later = sorted(took for _, took in wine.starts[1:])
    median = later[len(later) // 2] if later else 0
    leftovers = f", {len(LEFTOVERS)} devices listed after their chips had gone" if LEFTOVERS else ""
    return (f"wine: first start {wine.first_start:.1f} s, {len(later)} later starts "
            f"{later[0] if later else 0:.1f}..{later[-1] if later else 0:.1f} s (median {median:.1f} s){leftovers}")


def chips_seen_by(ctx, plugs):
    """A probe, and new chips, each plugged as (name, alias, options), once
    wine lists them all (and before, none left of an earlier case), with
    the listing. Each chip is plugged once and given its alias record while
    plugged: a node destroyed and made anew within a second is never
    answered under a running wine (winebus keeps the device of the old node)."""
    probe = Probe(started_wine(ctx))
    try:
        probe.wait_for_boxes(0)
        chips = ctx.new_chips()
        for name, alias, options in plugs:
            chips.plug(name, **options)
            if alias is not None:
                chips.send(f"alias {name} {alias}")
        level.settle()
        return chips, probe, probe.wait_for_boxes(len(plugs))
    except Exception:
        probe.close()
        raise


def end_chips_seen_by(ctx, probe):
    """Unplugs every chip and waits until wine lists none."""
    ctx.end_chips()
    probe.wait_for_boxes(0)
    probe.close()


# --- cases -----------------------------------------------------------------


def wine_listing_with_identity(ctx):
    plugs = [  # name, alias, serial; the identity: the serial unless two boxes share it
        ("A", "Büro-KL3", "SER-A"),
        ("B", "Labor 2", "SER-B"),
        ("C", None, "SER-B"),
    ]
    chips, probe, listed = chips_seen_by(ctx, [(n, a, {"serial": s}) for n, a, s in plugs])
    try:
        chips.send("invalidate C")
        listed = probe.boxes()
        check(all(select == 0 for _, select, _, _ in listed), f"a box could not be selected: {listed}")
        by_alias = {alias: identity for _, _, identity, alias in listed}
        check(by_alias.get('"Büro-KL3"') == "SER-A", f"Büro-KL3 is not named by its serial: {listed}")
        paths = [identity for _, _, identity, alias in listed if alias != '"Büro-KL3"']
        check('"Labor 2"' in by_alias and "invalid" in by_alias, f"the aliases listed: {listed}")
        check(len(set(paths)) == 2 and all(p.lower().startswith("\\\\?\\hid#vid_04d8&pid_00df") for p in paths),
              f"two boxes that share a serial are not named by their paths: {paths}")
        check(listed == sorted(listed, key=lambda box: box[0]), f"the listing's order: {listed}")
        # The identity follows the box, not its index: selected one by one.
        for index, _, identity, _ in listed:
            check(probe.code(f"select {index}") == 0, f"select {index} failed")
            check(probe.ask("id")[1] == f'"{identity}"', f"box {index}'s identity changed between calls")
        check(probe.code("select 3") == -1 and probe.ask("id")[1] == '""',
              "selecting past the last box: not -1, or an identity is still told")
        end_chips_seen_by(ctx, probe)
    finally:
        probe.close()


def wine_every_command_word(ctx):
    wine = started_wine(ctx)
    chips, probe, _ = chips_seen_by(ctx, [("A", "Büro-KL3", {}), ("B", "Labor", {}), ("C", "Flur", {})])
    try:
        table = [  # word, exit code, A on afterwards
            ("EIN", EXIT_ON, True), ("AUS", EXIT_OFF, False), ("ON", EXIT_ON, True), ("0", EXIT_OFF, False),
            ("1", EXIT_ON, True), ("OFF", EXIT_OFF, False), ("ein", EXIT_ON, True), ("STATUS", EXIT_ON, True),
            ("aus", EXIT_OFF, False), ("?", EXIT_OFF, False), ("STATUS?", EXIT_OFF, False),
        ]
        for word, wanted, on in table:
            code = wine.kelvousb("Büro-KL3", word)
            check(code == wanted, f"'Büro-KL3 {word}': exit {code}, not {wanted}")
            check(switched_on(chips.state("A")) == on, f"'Büro-KL3 {word}': box A is {'off' if on else 'on'}")
            check(not switched_on(chips.state("B")), f"'Büro-KL3 {word}': box B was switched")
        chips.send("clear-log A")
        code = wine.kelvousb("Büro-KL3", "RESET")
        outputs = output_commands(chips, "A")
        offs = [at for at, _, clear in outputs if clear & (1 << SWITCH_PIN)]
        ons = [at for at, set_bits, _ in outputs if set_bits & (1 << SWITCH_PIN)]
        check(code == EXIT_RESET and offs and ons and ons[0] - offs[-1] >= 5000_000,
              f"'Büro-KL3 RESET': exit {code}, off then on at least 5000 ms apart on the chip's clock: {outputs}")
        check(wine.kelvousb("Unbekannt", "EIN") == EXIT_PARAMETER, "an unknown alias does not end with 20")
        check(wine.kelvousb("Büro-KL3", "TOGGLE") == EXIT_PARAMETER, "an unknown word does not end with 20")
        for name in "ABC":
            chips.send(f"latch {name} 3 0")
            chips.send(f"clear-log {name}")
        check(wine.kelvousb("ALL", "EIN") == EXIT_ON, "'ALL EIN' does not end with 11")
        times = []
        for name in "ABC":
            ons = [at for at, set_bits, _ in output_commands(chips, name) if set_bits & (1 << SWITCH_PIN)]
            check(len(ons) == 1 and switched_on(chips.state(name)), f"'ALL EIN': box {name} got {len(ons)} switch-ons")
            times.append(ons[0])
        times.sort()
        gaps = [(b - a) / 1000 for a, b in zip(times, times[1:])]
        # At least the stagger; under wine in the guest a box's own calls
        # take a few hundred milliseconds more between two switch-ons.
        check(all(level.STAGGER_MS - level.STAMP_JITTER_MS <= gap < 1000 for gap in gaps),
              f"'ALL EIN': the boxes were switched on {gaps} ms apart on the chips' clock, not {level.STAGGER_MS}")
        print(f"  ALL EIN stagger under wine on the chips' clock: {gaps} ms")
        check(wine.kelvousb("all", "AUS") == EXIT_OFF, "'all AUS' does not end with 10")
        check(not any(switched_on(chips.state(name)) for name in "ABC"), "'all AUS': a box is still on")
        end_chips_seen_by(ctx, probe)
    finally:
        probe.close()


def wine_alias_and_configuration(ctx):
    wine = started_wine(ctx)
    chips, probe, _ = chips_seen_by(ctx, [("A", None, {})])
    try:
        chips.send("latch A 3 1")
        check(probe.code("select 0") == 0, "select 0 failed")
        check(probe.code("write-alias Flur Süd") == 0, "write-alias failed")
        eeprom = chips.state("A")["eeprom"]
        text = "FlurSüd".encode("latin-1").ljust(20, b"\0")
        total = sum(text)
        check(eeprom[level.ALIAS_FIRST:level.ALIAS_FIRST + 22] == text + bytes([total >> 8, total & 0xFF]),
              f"the alias record the chip holds: {eeprom[level.ALIAS_FIRST:level.ALIAS_FIRST + 22].hex()}")
        check(probe.ask("read-alias")[1] == '"FlurSüd"', "the written alias does not read back")
        for row in level.CONFIGURATION_TABLE:
            before = chips.state("A")["config"]
            configured = probe.code("configure " + " ".join(row[0]))
            check(configured == row[1], f"configure {row[0]}: {configured}, not {row[1]}")
            level.check_configuration(chips.state("A"), before, *row)
        check(wine.kelvousb("FlurSüd", "STATUS") == EXIT_ON, "the written alias is not found, or the load is off")
        end_chips_seen_by(ctx, probe)
    finally:
        probe.close()


def wine_two_programs_at_once(ctx):
    """Two KelvoUSB-C.exe at once on one box, a third on another, and a
    probe that uses the first box back to back: the named mutex per box
    keeps every request with its reply, so no run goes wrong."""
    wine = started_wine(ctx)
    rounds = 3
    chips, probe, listed = chips_seen_by(ctx, [("A", "Eins", {}), ("B", "Zwei", {})])
    try:
        index_a = next(index for index, _, _, alias in listed if alias == '"Eins"')

        def loop(alias, words):
            script = "; ".join(f'{WINE} {wine.path("KelvoUSB-C.exe")} "{alias}" {w}; echo $?'
                               for w in words * rounds)
            return subprocess.Popen(["sh", "-c", script], stdout=subprocess.PIPE, stderr=wine.log,
                                    env=wine.env, text=True)

        check(probe.code(f"select {index_a}") == 0, "the probe cannot select box A")
        loops = [
            (loop("Eins", ["EIN", "AUS"]), {EXIT_ON, EXIT_OFF}),
            (loop("Eins", ["STATUS"]), {EXIT_ON, EXIT_OFF}),
            (loop("Zwei", ["EIN", "STATUS"]), {EXIT_ON}),
        ]
        try:
            # The probe's reads beside them: each gets its own reply, a level.
            _, result, _ = probe.ask("repeat 40 read-pin 3", timeout=200)
            results = [(process.communicate(timeout=300)[0].split(), allowed) for process, allowed in loops]
        finally:
            for process, _ in loops:
                if process.poll() is None:
                    process.kill()
                    process.wait()
        check(result.split()[0] in ("0", "1"), f"the probe's reads beside the programs: {result}")
        for codes, allowed in results:
            wrong = [c for c in codes if int(c) not in allowed]
            check(not wrong and len(codes) > 0, f"two programs at once: exit codes outside {allowed}: {codes}")
        check(not switched_on(chips.state("A")), "box A is not off after its last command (AUS)")
        check(switched_on(chips.state("B")), "box B is not on after its last command (EIN)")
        end_chips_seen_by(ctx, probe)
    finally:
        probe.close()


def wine_unplugged_in_the_middle_of_a_lookup(ctx):
    wine = started_wine(ctx)
    chips, probe, _ = chips_seen_by(ctx, [("A", "Eins", {}), ("B", "Zwei", {}), ("C", "Drei", {})])
    try:
        table = [  # the alias switched, the exit code, the box that ends on (or none)
            ("Drei", EXIT_ON, "C"),
            ("Zwei", EXIT_PARAMETER, None),
        ]
        for alias, wanted, on in table:
            for name in "ABC":
                chips.send(f"latch {name} 3 0")
            # B is pulled out on its fifth report: in the middle of reading its alias.
            chips.send("unplug-after B 5")
            code, took = wine.run("KelvoUSB-C.exe", alias, "EIN")
            check(code == wanted, f"'{alias} EIN' with B pulled out during the lookup: exit {code}, not {wanted}")
            check(took < 20, f"'{alias} EIN' with B pulled out took {took:.1f} s")
            check(chips.state("B")["plugged"] == "0", "B was not pulled out during the lookup")
            for name in "ABC":
                check(switched_on(chips.state(name)) == (name == on), f"'{alias} EIN': box {name} is in the wrong state")
            # Wine lets go of B's old node before B comes back.
            probe.wait_for_boxes(2)
            chips.plug("B")
            level.settle()
            probe.wait_for_boxes(3)
        end_chips_seen_by(ctx, probe)
    finally:
        probe.close()


def wine_hostile_chips(ctx):
    """A chip that never answers, answers short or answers another command:
    the library's documented code, within its bounded waits, and the good
    box beside it still switched."""
    wine = started_wine(ctx)
    chips, probe, listed = chips_seen_by(ctx, [("A", "Gut", {"serial": "SER-A"}),
                                               ("B", "Stumm", {"serial": "SER-B"})])
    try:
        index_b = next(index for index, _, identity, _ in listed if identity == "SER-B")
        # Wine's HID class drops a report shorter than the device's input
        # report: the library sees no reply at all.
        table = [("silent", HID_TIMEOUT), ("short", HID_TIMEOUT), ("wrong-command", HID_WRONG_REPLY)]
        for misbehaviour, wanted in table:
            chips.send(f"misbehave B {misbehaviour}")
            chips.send("clear-log B")
            check(probe.code(f"select {index_b}") == 0, "the probe cannot select box B")
            _, result, took_ms = probe.ask("read-ee 230")
            asked = len(chips.commands("B"))
            check(int(result) == wanted, f"{misbehaviour}: read-ee gave {result}, not {wanted}")
            check(1 <= asked <= 2 and took_ms <= asked * REPLY_TIMEOUT_MS + 1500,
                  f"{misbehaviour}: {took_ms} ms for {asked} requests")
            chips.send("misbehave B none")
        chips.send("misbehave B silent")
        code = wine.kelvousb("Gut", "EIN")
        check(code == EXIT_ON and switched_on(chips.state("A")) and not switched_on(chips.state("B")),
              f"'Gut EIN' beside a silent chip: exit {code}")
        chips.send("misbehave B none")
        end_chips_seen_by(ctx, probe)
    finally:
        probe.close()


def wine_hot_plug_notice(ctx):
    """What a top-level window is told when a box comes and goes under
    wine: WM_DEVICECHANGE with DBT_DEVNODES_CHANGED (0x0007, no header),
    once for the arrival and once for the removal; wine sends no arrival
    (0x8000) or removal (0x8004) of the HID interface to a window that did
    not register for them."""
    wine = started_wine(ctx)
    listener = wine.spawn("device-change-listener.exe", "2")
    probe = None
    try:
        check(read_line(listener, START_TIMEOUT_S, "the listener's start") == "ready", "the listener did not start")
        chips, probe, _ = chips_seen_by(ctx, [("A", "Eins", {})])
        first = read_line(listener, 15, "the notice of the box's arrival")
        ctx.end_chips()
        second = read_line(listener, 15, "the notice of the box's removal")
        check(first == second == "event=0x0007 size=0 type=0", f"the notices told: {first!r}, {second!r}")
        probe.wait_for_boxes(0)
    finally:
        if listener.poll() is None:
            listener.kill()
            listener.wait()
        if probe is not None:
            probe.close()


# Only where the level was given a win64 build (KELVO_KERNEL_WIN64_BUILD).
SCENARIOS = [] if not WIN64_BUILD else [
    wine_listing_with_identity,
    wine_every_command_word,
    wine_alias_and_configuration,
    wine_two_programs_at_once,
    wine_unplugged_in_the_middle_of_a_lookup,
    wine_hostile_chips,
    wine_hot_plug_notice,
]
