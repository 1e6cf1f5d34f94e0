#!/usr/bin/env python3
"""The soak of kelvousbd on one simulated bus: concurrent HTTP clients
switching, kelvousb-c runs in other processes, and the service killed
(SIGKILL) or stopped (SIGTERM) and started again in between. Afterwards:

  - nothing was switched that nobody asked for: in the bus's journal no pin
    is set or cleared more often than it was asked for, nothing else is
    written, and the boxes nobody switches never change;
  - every answer holds: a PUT that answered says the state it was asked for
    (no other process switches those boxes), each box's last answer (a PUT's,
    or a kelvousb-c run's exit code) is its final state, and a fresh service
    lists every box as the bus holds it;
  - starting and stopping the service, also killing it while it scans,
    never switches a box.

Bounded in time (KELVO_SOAK_SECONDS, default 20 s of switching) and count;
every process it starts runs in a process group of its own and is ended,
also when the test fails.  Environment: KELVO_BIN_DIR, the build's bin
folder (kelvousbd, kelvousb-c, simpleio-sim, libSimpleIO-UM.so)."""
import http.client
import json
import os
import random
import re
import shutil
import signal
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "python"))
from kelvousbd_process import Kelvousbd, ToolsOnBus, empty_config, service_environment  # noqa: E402

BIN = os.environ.get("KELVO_BIN_DIR", "")
SECONDS = float(os.environ.get("KELVO_SOAK_SECONDS", "20"))
SEED = int(os.environ.get("KELVO_SOAK_SEED", str(int(time.time()))))

# Box aliases by their part in the soak; each is switched by one party only.
OWNED = ["Eins", "Zwei"]      # one HTTP client each, one request after the other
SHARED = "Geteilt"            # two HTTP clients at once
CONSOLE = "Konsole"           # kelvousb-c runs only
QUIET_ON, QUIET_OFF = "Ruhe-Ein", "Ruhe-Aus"  # nobody switches them
ALIASES = OWNED + [SHARED, CONSOLE, QUIET_ON, QUIET_OFF]
CALL = re.compile(r"^\d+ ([A-Za-z0-9]+)\(([-0-9, ]*)\) = -?\d+$")


def state_path(alias):
    return "/api/v1/boxes/" + urllib.parse.quote(alias, safe="") + "/state"


def start_service(env, folder):
    """One kelvousbd on a free loopback port, its settings file in `folder`."""
    arguments = ["--config", empty_config(folder), "--port", "0", "--listen", "127.0.0.1", "--no-token",
                 "--poll-ms", "200"]
    return Kelvousbd(os.path.join(BIN, "kelvousbd"), arguments, env)


class Record:
    """What the parties asked for and were answered, shared by the threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.asked = {"on": 0, "off": 0}    # every switch asked for, answered or not
        self.last_answer = {}               # alias -> "on" / "off" of its last request
        self.violations = []
        self.answers = 0
        self.unanswered = 0
        self.cli_runs = 0
        self.restarts = 0

    def ask(self, state):
        with self.lock:
            self.asked[state] += 1

    def violation(self, text):
        with self.lock:
            self.violations.append(text)


class ServiceSoak(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp(prefix="kelvo-service-soak.")
        self.bus = os.path.join(self.folder, "bus")
        self.env = service_environment(self.bus)
        self.tools = ToolsOnBus(BIN, self.env)
        self.daemons = []
        self.record = Record()
        self.random = random.Random(SEED)
        self.tools.sim("reset")
        for alias in ALIASES:
            self.tools.sim("add", alias)
        self.assertEqual(self.tools.kelvo(QUIET_ON, "ein"), 11)
        self.record.asked["on"] += 1

    def tearDown(self):
        for daemon in self.daemons:
            daemon.kill()
        shutil.rmtree(self.folder, ignore_errors=True)

    # --- the other processes on the bus ---
    def pins(self):
        """Each box's pins 3 and 4 by alias, as the bus tool reads them."""
        return {alias: self.tools.sim("pins", str(index)).strip() for index, alias in enumerate(ALIASES)}

    def journal_calls(self):
        calls = []
        for line in self.tools.sim("journal").splitlines():
            match = CALL.match(line)
            self.assertIsNotNone(match, "journal line not whole: %r" % line)
            calls.append((match.group(1), match.group(2)))
        return calls

    def start_daemon(self):
        daemon = start_service(self.env, self.folder)
        self.daemons.append(daemon)
        daemon.wait_listening()
        return daemon

    # --- the parties ---
    def http(self, port_of, method, path, body=None):
        """(status, JSON answer) or None when no service answered."""
        port = port_of()
        if port is None:
            return None
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=15)
        try:
            headers = {"Accept": "application/json"}
            data = None
            if body is not None:
                data = json.dumps(body).encode("utf-8")
                headers["Content-Type"] = "application/json"
            connection.request(method, path, body=data, headers=headers)
            response = connection.getresponse()
            return response.status, json.loads(response.read() or b"null")
        except (OSError, http.client.HTTPException, ValueError):
            return None
        finally:
            connection.close()

    def switcher(self, alias, port_of, until, track_last, seed):
        """Switches `alias` over HTTP until `until`; a request that got no
        answer is sent again until one comes, so the last one is answered."""
        chooser = random.Random(seed)
        record = self.record
        while time.monotonic() < until:
            wanted = chooser.choice(["on", "off"])
            while True:
                record.ask(wanted)
                answer = self.http(port_of, "PUT", state_path(alias), {"state": wanted})
                if answer is not None and answer[0] not in (503,):
                    break
                with record.lock:
                    record.unanswered += 1
                time.sleep(0.05)
                if time.monotonic() > until + 20:
                    record.violation("no service answered %s %s for 20 s" % (alias, wanted))
                    return
            status, body = answer
            with record.lock:
                record.answers += 1
            if status != 200 or not isinstance(body, dict) or body.get("state") != wanted:
                record.violation("PUT %s %s answered %d %r" % (alias, wanted, status, body))
                continue
            if track_last:
                with record.lock:
                    record.last_answer[alias] = wanted
            if chooser.random() < 0.3:
                listed = self.http(port_of, "GET", "/api/v1/boxes")
                if listed is not None and listed[0] == 200 and len(listed[1]) != len(ALIASES):
                    record.violation("the list holds %d boxes" % len(listed[1]))

    def console(self, until, seed):
        """kelvousb-c runs switching the console box, one after the other."""
        chooser = random.Random(seed)
        record = self.record
        while time.monotonic() < until:
            wanted = chooser.choice(["on", "off"])
            record.ask(wanted)
            code = self.tools.kelvo(CONSOLE, "ein" if wanted == "on" else "aus")
            with record.lock:
                record.cli_runs += 1
                if code != (11 if wanted == "on" else 10):
                    record.violations.append("kelvousb-c %s %s ended with %d" % (CONSOLE, wanted, code))
                else:
                    record.last_answer[CONSOLE] = wanted
            time.sleep(chooser.uniform(0.05, 0.3))

    def watch_quiet_boxes(self, until, expected):
        """Samples the boxes nobody switches while the soak runs."""
        while time.monotonic() < until:
            now = self.pins()
            for alias in (QUIET_ON, QUIET_OFF):
                if now[alias] != expected[alias]:
                    self.record.violation("%s reads %s, nobody switched it" % (alias, now[alias]))
            time.sleep(0.2)

    # --- the soak ---
    def test_switching_while_the_service_is_killed_and_restarted(self):
        record = self.record
        before = self.pins()
        self.assertEqual(before[QUIET_ON], "1 0")
        self.assertEqual(before[QUIET_OFF], "0 0")
        current = {"daemon": self.start_daemon()}
        current_lock = threading.Lock()

        def port_of():
            with current_lock:
                daemon = current["daemon"]
            return daemon.port if daemon is not None else None

        until = time.monotonic() + SECONDS
        parties = [threading.Thread(target=self.switcher, args=(alias, port_of, until, True, SEED + i))
                   for i, alias in enumerate(OWNED)]
        parties += [threading.Thread(target=self.switcher, args=(SHARED, port_of, until, False, SEED + 10 + i))
                    for i in range(2)]
        parties.append(threading.Thread(target=self.console, args=(until, SEED + 20)))
        parties.append(threading.Thread(target=self.watch_quiet_boxes, args=(until, before)))
        for party in parties:
            party.daemon = True
            party.start()

        # The service dies or stops every 1 to 3 s and comes back.
        while time.monotonic() < until:
            time.sleep(self.random.uniform(1.0, 3.0))
            with current_lock:
                daemon = current["daemon"]
                current["daemon"] = None
            sig = signal.SIGKILL if self.random.random() < 0.7 else signal.SIGTERM
            code = daemon.end(sig)
            if sig == signal.SIGTERM and code != 0:
                record.violation("kelvousbd ended with %d on SIGTERM" % code)
            replacement = self.start_daemon()
            with current_lock:
                current["daemon"] = replacement
            record.restarts += 1
        for party in parties:
            party.join(60)
            self.assertFalse(party.is_alive(), "a party did not finish within 60 s")
        self.assertEqual(current["daemon"].end(signal.SIGTERM), 0)

        after = self.pins()
        calls = self.journal_calls()
        self.check_journal(calls)
        self.check_final_answers(after)
        self.check_listing(after)
        self.check_nothing_left_beside_the_bus()
        self.assertEqual(record.violations, [], "seed %d" % SEED)
        self.assertGreater(record.answers, 20, "too few answers to mean anything")
        self.assertGreater(record.cli_runs, 5)
        self.assertGreater(record.restarts, 3)
        print("service soak, seed %d: %d answers, %d requests without one, %d kelvousb-c runs, "
              "%d restarts, %d journal lines" % (SEED, record.answers, record.unanswered, record.cli_runs,
                                                record.restarts, len(calls)))

        self.check_start_and_stop_switch_nothing(after, len(calls))

    def check_journal(self, calls):
        """No pin set or cleared more often than asked for, nothing else written."""
        count = {}
        for name, arguments in calls:
            count[(name, arguments)] = count.get((name, arguments), 0) + 1
        asked = self.record.asked
        self.assertLessEqual(count.get(("SetPin", "3"), 0), asked["on"], "pin 3 set more often than asked")
        self.assertLessEqual(count.get(("ClearPin", "3"), 0), asked["off"], "pin 3 cleared more often than asked")
        self.assertLessEqual(count.get(("ClearPin", "4"), 0), asked["on"] + asked["off"])
        written = {key: n for key, n in count.items()
                   if key[0] in ("SetPin", "ClearPin", "WriteEEPROM", "ConfigureMCP2200")
                   and key not in (("SetPin", "3"), ("ClearPin", "3"), ("ClearPin", "4"))}
        self.assertEqual(written, {}, "writes nobody asked for")
        self.assertGreater(count.get(("SetPin", "3"), 0) + count.get(("ClearPin", "3"), 0), 20)

    def check_final_answers(self, after):
        shown = {"on": "1 0", "off": "0 0"}
        for alias, state in self.record.last_answer.items():
            self.assertEqual(after[alias], shown[state], "%s: last answer %s" % (alias, state))
        self.assertEqual(sorted(self.record.last_answer), sorted(OWNED + [CONSOLE]))
        self.assertIn(after[SHARED], shown.values())
        self.assertEqual(after[QUIET_ON], "1 0")
        self.assertEqual(after[QUIET_OFF], "0 0")

    def check_listing(self, after):
        """A fresh service lists every box as the bus holds it."""
        daemon = self.start_daemon()
        listed = None
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            answer = self.http(lambda: daemon.port, "GET", "/api/v1/boxes")
            if answer is not None and answer[0] == 200 and len(answer[1]) == len(ALIASES):
                listed = answer[1]
                break
            time.sleep(0.05)
        self.assertEqual(daemon.end(signal.SIGTERM), 0)
        self.assertIsNotNone(listed, "the fresh service did not list the boxes")
        by_pins = {"1 0": "on", "0 0": "off"}
        self.assertEqual({box["alias"]: box["state"] for box in listed},
                         {alias: by_pins.get(pins, "unknown") for alias, pins in after.items()})

    def check_nothing_left_beside_the_bus(self):
        left = sorted(set(os.listdir(self.folder)) - {"bus", "bus.lock", "bus.journal", "kelvousbd.conf"})
        self.assertEqual(left, [], "files left beside the bus")

    def check_start_and_stop_switch_nothing(self, before, journal_before):
        """Starts and ends the service again and again, by SIGTERM and by
        SIGKILL, also while it is still scanning; no pin is written. The
        journal held `journal_before` calls before."""
        for cycle in range(8):
            daemon = start_service(self.env, self.folder)
            self.daemons.append(daemon)
            if cycle % 2 == 0:
                time.sleep(self.random.uniform(0.0, 0.15))  # perhaps before or during its first scan
                daemon.end(signal.SIGKILL)
            else:
                daemon.wait_listening()
                time.sleep(self.random.uniform(0.0, 0.5))
                self.assertEqual(daemon.end(signal.SIGTERM), 0)
        new = self.journal_calls()[journal_before:]
        self.assertTrue(any(name == "ReadPinValue" for name, _ in new), "the services read no box")
        writes = [(name, arguments) for name, arguments in new
                  if name in ("SetPin", "ClearPin", "WriteEEPROM", "ConfigureMCP2200")]
        self.assertEqual(writes, [], "starting or stopping the service wrote to a box")
        self.assertEqual(self.pins(), before)


if __name__ == "__main__":
    unittest.main(verbosity=2)
