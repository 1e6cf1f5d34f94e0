#!/usr/bin/env python3
"""kelvousbd as a process against the simulated boxes, through real HTTP
clients (Python's http.client and curl), with kelvousb-c and simpleio-sim
as the other processes on the same bus.

Every daemon runs in a process group of its own and is ended in tearDown,
also when a test fails; every wait is bounded.

Environment: KELVO_BIN_DIR, the build's bin folder (kelvousbd,
kelvousb-c, simpleio-sim and the simulated libSimpleIO-UM.so side by side).
"""
import http.client
import json
import os
import shutil
import signal
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "python"))
from kelvousbd_process import Kelvousbd, ToolsOnBus, empty_config, service_environment  # noqa: E402

BIN = os.environ.get("KELVO_BIN_DIR", "")
DAEMON = os.path.join(BIN, "kelvousbd")
TOKEN = "0123456789abcdef0123456789abcdef"


def box_path(name, suffix=""):
    return "/api/v1/boxes/" + urllib.parse.quote(name, safe="") + suffix


def connect_from(source, port, timeout=5.0):
    """A TCP connection to 127.0.0.1:`port` from the loopback address `source`."""
    sock = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    sock.settimeout(timeout)
    sock.bind((source, 0))
    sock.connect(("127.0.0.1", port))
    return sock


def raw_exchange(port, data, source="127.0.0.1", timeout=5.0):
    """Sends `data` from `source` and returns every byte answered until the
    service closes the connection (or `timeout` s pass without a byte)."""
    answer = b""
    with connect_from(source, port, timeout) as sock:
        try:
            sock.sendall(data)
        except OSError:
            pass  # the service may close before it took everything
        try:
            while True:
                chunk = sock.recv(65536)
                if not chunk:
                    break
                answer += chunk
        except (socket.timeout, ConnectionResetError):
            pass
    return answer


def timed_request(port, method, path, body=None, headers=None, source="127.0.0.2", timeout=5.0):
    """(status, seconds) of one request on a connection of its own from `source`."""
    started = time.monotonic()
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=timeout, source_address=(source, 0))
    try:
        connection.request(method, path, body=body, headers=dict({"Accept": "application/json"}, **(headers or {})))
        response = connection.getresponse()
        response.read()
        return response.status, time.monotonic() - started
    finally:
        connection.close()


def head_of_size(size, port):
    """A GET /healthz whose request line and headers are exactly `size` bytes."""
    head = b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nConnection: close\r\n" % port
    left = size - len(head) - 2
    number = 0
    while left > 0:
        name = b"X-Pad-%02d: " % number
        line = min(left, 4000) if left - 4000 >= 40 or left <= 4000 else left - 40
        head += name + b"a" * (line - len(name) - 2) + b"\r\n"
        left -= line
        number += 1
    head += b"\r\n"
    assert len(head) == size, (len(head), size)
    return head


class Response:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers
        self.body = body

    def json(self):
        return json.loads(self.body.decode("utf-8"))

    def __repr__(self):
        return "%d %s" % (self.status, self.body[:300])


class EventStream:
    """A client of /api/v1/events that reads (event, data) pairs."""

    def __init__(self, port, headers):
        self.connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
        self.connection.request("GET", "/api/v1/events", headers=dict(headers, Accept="text/event-stream"))
        self.response = self.connection.getresponse()

    def next(self, timeout=10.0):
        """The next event as (name, data), or None when none comes in time."""
        self.connection.sock.settimeout(timeout)
        name, data = "message", []
        try:
            while True:
                line = self.response.fp.readline()
                if not line:
                    return None
                line = line.decode("utf-8").rstrip("\r\n")
                if line == "":
                    if data:
                        return name, json.loads("\n".join(data))
                    name = "message"
                    continue
                if line.startswith(":"):
                    continue
                field, _, value = line.partition(":")
                value = value[1:] if value.startswith(" ") else value
                if field == "event":
                    name = value
                elif field == "data":
                    data.append(value)
        except socket.timeout:
            return None

    def wait_for(self, predicate, timeout=10.0):
        """Events up to and including the first that `predicate` holds for."""
        deadline = time.monotonic() + timeout
        seen = []
        while time.monotonic() < deadline:
            event = self.next(max(0.05, deadline - time.monotonic()))
            if event is None:
                break
            seen.append(event)
            if predicate(*event):
                return seen
        raise AssertionError("no such event within %s s; seen: %r" % (timeout, seen))

    def close(self):
        self.connection.close()


class DaemonTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kelvousbd-test-")
        self.env = service_environment(os.path.join(self.dir, "bus"))
        self.bus = ToolsOnBus(BIN, self.env)
        self.config = empty_config(self.dir)
        self.daemons = []
        self.closers = []
        self.bus.sim("reset")

    def tearDown(self):
        for close in self.closers:
            close()
        for daemon in self.daemons:
            daemon.kill()
        shutil.rmtree(self.dir, ignore_errors=True)

    # --- the other processes on the bus ---
    def calls(self):
        """The journal's library calls, without their times."""
        return [line.split(" ", 1)[1] for line in self.bus.sim("journal").splitlines() if " " in line]

    def write_token(self, token=TOKEN, mode=0o640):
        path = os.path.join(self.dir, "token")
        with open(path, "w") as f:
            f.write(token + "\n")
        os.chmod(path, mode)
        return path

    # --- kelvousbd ---
    def start(self, *args, token=False, listen=("127.0.0.1",), env=None, program=DAEMON):
        """Starts kelvousbd on a free port and waits until it serves."""
        arguments = ["--config", self.config, "--port", "0", "--poll-ms", "200"]
        for address in listen:
            arguments += ["--listen", address]
        arguments += ["--token-file", self.write_token()] if token else ["--no-token"]
        daemon = Kelvousbd(program, arguments + list(args), env or self.env, self.dir)
        self.daemons.append(daemon)
        self.port = daemon.wait_listening()
        self.token = TOKEN if token else None
        return daemon

    def run_daemon(self, *args, timeout=20):
        """kelvousbd run to its end: (exit code, stdout, stderr)."""
        result = subprocess.run([DAEMON] + list(args), env=self.env, cwd=self.dir, capture_output=True,
                                timeout=timeout)
        return result.returncode, result.stdout.decode("utf-8"), result.stderr.decode("utf-8")

    def make_certificate(self):
        """A self-signed certificate for localhost and 127.0.0.1, and its key."""
        if shutil.which("openssl") is None:
            self.skipTest("openssl is not installed")
        cert, key = os.path.join(self.dir, "cert.pem"), os.path.join(self.dir, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "1",
                        "-subj", "/CN=localhost", "-addext", "subjectAltName=DNS:localhost,IP:127.0.0.1",
                        "-keyout", key, "-out", cert], check=True, capture_output=True, timeout=60)
        return cert, key

    def auth(self):
        return {"Authorization": "Bearer " + self.token} if self.token else {}

    def request(self, method, path, body=None, headers=None, auth=True, port=None):
        connection = http.client.HTTPConnection("127.0.0.1", port or self.port, timeout=20)
        try:
            all_headers = {"Accept": "application/json"}
            if auth:
                all_headers.update(self.auth())
            if isinstance(body, (dict, list)):
                body = json.dumps(body).encode("utf-8")
                all_headers["Content-Type"] = "application/json"
            all_headers.update(headers or {})
            connection.request(method, path, body=body, headers=all_headers)
            response = connection.getresponse()
            return Response(response.status, dict(response.getheaders()), response.read())
        finally:
            connection.close()

    def events(self):
        stream = EventStream(self.port, self.auth())
        self.closers.append(stream.close)
        return stream

    def box(self, name):
        response = self.request("GET", box_path(name))
        self.assertEqual(response.status, 200, response)
        return response.json()

    def wait_until(self, condition, timeout=10.0, what="the condition"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if condition():
                return
            time.sleep(0.05)
        self.fail("%s did not hold within %s s" % (what, timeout))

    def listed(self):
        response = self.request("GET", "/api/v1/boxes")
        self.assertEqual(response.status, 200, response)
        return response.json()


class StartAndStop(DaemonTest):
    def test_start_and_stop_never_switch_a_box(self):
        self.bus.sim("add", "Büro-KL3")
        self.bus.sim("add", "Lager")
        self.assertEqual(self.bus.kelvo("Büro-KL3", "ON"), 11)
        before = len(self.calls())
        daemon = self.start()
        self.wait_until(lambda: len(self.listed()) == 2, what="both boxes listed")
        time.sleep(0.5)  # a few polls
        self.assertEqual(daemon.end(), 0)
        new_calls = self.calls()[before:]
        self.assertTrue(any(call.startswith("ReadEEPROM") for call in new_calls), new_calls)
        self.assertFalse([c for c in new_calls if c.split("(")[0] in ("SetPin", "ClearPin", "WriteEEPROM")],
                         new_calls)
        self.assertEqual(self.bus.pins(0), "1 0")
        self.assertEqual(self.bus.pins(1), "0 0")

    def test_sigint_and_sigterm_stop_it_with_zero(self):
        for sig in (signal.SIGINT, signal.SIGTERM):
            daemon = self.start()
            self.assertEqual(daemon.end(sig), 0)
            self.assertIn("stopping on " + sig.name, daemon.log())
            self.assertEqual(daemon.log()[-1], "stopped")

    def test_it_keeps_running_while_boxes_come_and_go(self):
        self.start()
        stream = self.events()
        name, boxes = stream.next()
        self.assertEqual((name, boxes), ("boxes", []))
        self.bus.sim("add", "Neu")
        arrived = stream.wait_for(lambda n, d: n == "arrived")[-1][1]
        self.assertEqual(arrived["alias"], "Neu")
        self.assertEqual([b["alias"] for b in self.listed()], ["Neu"])
        self.bus.sim("remove", "0")
        stream.wait_for(lambda n, d: n == "removed" and d["alias"] == "Neu")
        self.wait_until(lambda: self.listed() == [], what="the removed box dropped from the list")

    def notify_socket(self):
        path = os.path.join(self.dir, "notify")
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.closers.append(sock.close)
        sock.bind(path)
        return path, sock

    @staticmethod
    def messages_within(sock, seconds):
        """Every notification that arrives within `seconds`."""
        messages = []
        deadline = time.monotonic() + seconds
        while True:
            left = deadline - time.monotonic()
            if left <= 0:
                return messages
            sock.settimeout(left)
            try:
                messages.append(sock.recv(4096).decode())
            except socket.timeout:
                return messages

    def stalling_daemon(self):
        """A folder with the service beside the library whose calls hang while
        the returned stall file exists, and that file's path."""
        stalling = os.environ.get("KELVO_STALLING_LIBRARY", "")
        if not os.path.exists(stalling):
            self.skipTest("the stalling library is not built (KELVO_STALLING_LIBRARY)")
        folder = os.path.join(self.dir, "stalling")
        os.mkdir(folder)
        shutil.copy(DAEMON, folder)
        shutil.copy(stalling, os.path.join(folder, "libSimpleIO-UM.so"))
        return folder, os.path.join(self.dir, "stall")

    def test_a_library_call_that_hangs_stops_the_watchdog(self):
        folder, stall = self.stalling_daemon()
        path, sock = self.notify_socket()
        env = dict(self.env, NOTIFY_SOCKET=path, WATCHDOG_USEC="400000", KELVO_STALL_FILE=stall)
        daemon = self.start(env=env, program=os.path.join(folder, "kelvousbd"))
        before = self.messages_within(sock, 1.0)
        self.assertGreaterEqual(before.count("WATCHDOG=1"), 3, before)
        with open(stall, "w"):
            pass
        self.messages_within(sock, 0.5)  # what was under way when the call began to hang
        during = self.messages_within(sock, 1.5)
        self.assertNotIn("WATCHDOG=1", during)
        os.remove(stall)
        after = self.messages_within(sock, 1.0)
        self.assertGreaterEqual(after.count("WATCHDOG=1"), 2, after)
        self.assertEqual(daemon.end(), 0)

    def test_it_serves_only_once_its_first_scan_is_listed(self):
        folder, stall = self.stalling_daemon()
        with open(stall, "w"):
            pass
        # The first scan takes 0.5 s; no request may find the list empty meanwhile.
        ends = threading.Timer(0.5, os.remove, args=(stall,))
        ends.start()
        self.closers.append(ends.join)
        self.start(env=dict(self.env, KELVO_STALL_FILE=stall), program=os.path.join(folder, "kelvousbd"))
        self.assertEqual(len(self.listed()), 1)

    def test_service_manager_hears_ready_watchdog_and_stopping(self):
        path = os.path.join(self.dir, "notify")
        sock = socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM)
        self.closers.append(sock.close)
        sock.bind(path)
        sock.settimeout(10)
        env = dict(self.env, NOTIFY_SOCKET=path, WATCHDOG_USEC="400000")
        daemon = self.start(env=env)
        messages = []
        deadline = time.monotonic() + 10
        while messages.count("WATCHDOG=1") < 3 and time.monotonic() < deadline:
            messages.append(sock.recv(4096).decode())
        ready = [m for m in messages if m.startswith("READY=1")]
        self.assertEqual(len(ready), 1, messages)
        self.assertIn("STATUS=listening on http://127.0.0.1:%d" % self.port, ready[0])
        self.assertGreaterEqual(messages.count("WATCHDOG=1"), 3, messages)
        self.assertEqual(daemon.end(), 0)
        rest = []
        sock.settimeout(0.5)
        try:
            while True:
                rest.append(sock.recv(4096).decode())
        except socket.timeout:
            pass
        self.assertIn("STOPPING=1\nSTATUS=stopping", rest)


class ExitCodes(DaemonTest):
    def test_help_version_and_usage(self):
        code, out, err = self.run_daemon("--help")
        self.assertEqual((code, err), (0, ""))
        self.assertIn("Usage: kelvousbd", out)
        self.assertIn("--token-file FILE", out)
        code, out, err = self.run_daemon("-h")
        self.assertEqual(code, 0)
        self.assertIn("Usage: kelvousbd", out)
        code, out, err = self.run_daemon("--version")
        self.assertEqual((code, err), (0, ""))
        self.assertRegex(out, r"^kelvousbd \d+\.\d+\.\d+\.\d+\n")
        code, out, err = self.run_daemon("--frob")
        self.assertEqual((code, out), (2, ""))
        self.assertTrue(err.startswith("kelvousbd: there is no option --frob\nUsage: kelvousbd"), err)

    def test_start_up_errors_name_the_option_or_the_line(self):
        with open(self.config, "w") as f:
            f.write("# line 1\nport = 99999\n")
        code, out, err = self.run_daemon("--config", self.config)
        self.assertEqual(code, 1)
        self.assertIn(self.config + " line 2: port \"99999\" is not a port number", err)
        with open(self.config, "w") as f:
            f.write("port = 4380\n")
        code, out, err = self.run_daemon("--config", self.config, "--port", "4381", "--poll-ms", "5")
        self.assertEqual(code, 1)
        self.assertIn("--poll-ms: poll-ms \"5\" is not a poll interval", err)

    def test_a_non_loopback_address_without_a_token_is_refused_at_start(self):
        for extra in ([], ["--no-token"]):
            code, out, err = self.run_daemon("--config", self.config, "--listen", "0.0.0.0", "--port", "0", *extra)
            self.assertEqual(code, 1, err)
            self.assertRegex(err, r"0\.0\.0\.0 (needs a token|is none)")

    def test_a_world_readable_token_file_is_refused_with_the_mend(self):
        path = self.write_token(mode=0o644)
        code, out, err = self.run_daemon("--config", self.config, "--port", "0", "--token-file", path)
        self.assertEqual(code, 1)
        self.assertIn("chmod o-rw " + path, err)

    def test_without_the_access_library_it_ends_with_30(self):
        alone = os.path.join(self.dir, "alone")
        os.mkdir(alone)
        shutil.copy(DAEMON, alone)
        result = subprocess.run([os.path.join(alone, "kelvousbd"), "--config", self.config, "--no-token",
                                 "--port", "0"], env=self.env, capture_output=True, timeout=20)
        self.assertEqual(result.returncode, 30)
        self.assertIn(os.path.join(alone, "libSimpleIO-UM.so"), result.stderr.decode())

    def test_a_port_in_use_is_a_start_up_failure(self):
        self.start()
        code, out, err = self.run_daemon("--config", self.config, "--no-token", "--listen", "127.0.0.1",
                                         "--port", str(self.port))
        self.assertEqual(code, 1, err)
        self.assertIn("cannot serve HTTP", err)


class Endpoints(DaemonTest):
    def setUp(self):
        super().setUp()
        self.bus.sim("add", "Büro-KL3")
        self.bus.sim("add", "Lager")
        self.start()
        self.wait_until(lambda: len(self.listed()) == 2, what="both boxes listed")

    def test_list_and_one_box(self):
        boxes = self.listed()
        self.assertEqual([b["alias"] for b in boxes], ["Büro-KL3", "Lager"])
        for index, box in enumerate(boxes):
            self.assertEqual(box["index"], index)
            self.assertEqual(box["state"], "off")
            self.assertTrue(box["valid"])
            self.assertTrue(box["connected"])
            self.assertFalse(box["resetting"])
            self.assertIn("last_changed", box)
        self.assertEqual(self.box("Büro-KL3")["index"], 0)
        self.assertEqual(self.request("GET", "/healthz", auth=False).status, 200)
        openapi = self.request("GET", "/api/v1/openapi.json").json()
        self.assertTrue(openapi["openapi"].startswith("3."))

    def test_switch_reads_the_state_back_from_the_pins(self):
        response = self.request("PUT", box_path("Büro-KL3", "/state"), {"state": "on"})
        self.assertEqual(response.status, 200, response)
        self.assertEqual(response.json()["state"], "on")
        self.assertEqual(self.bus.pins(0), "1 0")
        # A box whose pins read otherwise is answered as the pins read, not as asked.
        self.bus.sim("set", "1", "pin3=0", "pin4=1")
        response = self.request("PUT", box_path("Lager", "/state"), {"state": "on"})
        self.assertEqual(response.json()["state"], "off", response)
        self.bus.sim("set", "1", "pin3=-", "pin4=-")
        self.assertEqual(self.request("GET", box_path("Büro-KL3", "/state")).json()["state"], "on")
        response = self.request("PUT", box_path("Büro-KL3", "/state"), {"state": "off"})
        self.assertEqual(response.json()["state"], "off")
        self.assertEqual(self.bus.pins(0), "0 0")

    def test_labgrid_rest_driver_protocol(self):
        plain = {"Accept": "*/*"}
        put = self.request("PUT", box_path("Lager", "/state"), b"1", headers=plain)
        self.assertEqual(put.status // 100, 2, put)
        self.assertEqual(self.bus.pins(1), "1 0")
        get = self.request("GET", box_path("Lager", "/state"), headers=plain)
        self.assertEqual((get.status, get.body.strip()), (200, b"1"))
        self.assertTrue(get.headers["Content-Type"].startswith("text/plain"), get.headers)
        put = self.request("PUT", box_path("Lager", "/state"), b"0",
                           headers={"Accept": "*/*", "Content-Type": "text/plain"})
        self.assertEqual(put.status // 100, 2, put)
        self.assertEqual(self.bus.pins(1), "0 0")
        self.assertEqual(self.request("GET", box_path("Lager", "/state"), headers=plain).body.strip(), b"0")
        self.assertEqual(self.request("PUT", box_path("Lager", "/state"), b"2", headers=plain).status, 400)

    def test_all_on_staggers_and_all_off(self):
        before = len(self.bus.sim("journal").splitlines())
        response = self.request("POST", "/api/v1/all/on")
        self.assertEqual(response.status, 200, response)
        self.assertEqual((self.bus.pins(0), self.bus.pins(1)), ("1 0", "1 0"))
        times = [int(line.split(" ")[0]) for line in self.bus.sim("journal").splitlines()[before:]
                 if "SetPin(3)" in line]
        self.assertEqual(len(times), 2)
        self.assertGreaterEqual(times[1] - times[0], 200)
        self.assertEqual(self.request("POST", "/api/v1/all/off").status, 200)
        self.assertEqual((self.bus.pins(0), self.bus.pins(1)), ("0 0", "0 0"))

    def test_alias_rules_and_ambiguous_names(self):
        response = self.request("PUT", box_path("Lager", "/alias"), {"alias": "Büro-KL3"})
        self.assertEqual(response.status, 200, response)
        ambiguous = self.request("GET", box_path("Büro-KL3"))
        self.assertEqual(ambiguous.status, 409, ambiguous)
        self.assertEqual(ambiguous.headers["Content-Type"].split(";")[0], "application/problem+json")
        self.assertEqual(len(ambiguous.json()["boxes"]), 2)
        eeprom = self.bus.sim("eeprom", "1")
        # Control characters from the network (C0, DEL, C1) are refused too.
        for alias in ("Viel-zu-lang-für-Alias", "Ω-Box", "Lab\u0000", "\u001b[2JLab", "Lab\nx", "Lab\u007f",
                      "\u009b31mLab"):
            refused = self.request("PUT", box_path(self.listed()[1]["id"] or "x", "/alias") + "?by=id",
                                   {"alias": alias})
            self.assertEqual(refused.status, 422, (alias, refused))
        self.assertEqual(self.bus.sim("eeprom", "1"), eeprom, "nothing written")

    def test_errors(self):
        self.assertEqual(self.request("GET", "/api/v1/nothing").status, 404)
        self.assertEqual(self.request("GET", box_path("Keine")).status, 404)
        self.assertEqual(self.request("DELETE", box_path("Lager")).status, 405)
        self.assertEqual(self.request("GET", "/api/v1/all/on").status, 405)
        bad = self.request("PUT", box_path("Lager", "/state"), b"{state",
                           headers={"Content-Type": "application/json"})
        self.assertEqual(bad.status, 400, bad)
        self.assertEqual(bad.headers["Content-Type"].split(";")[0], "application/problem+json")
        problem = bad.json()
        for field in ("type", "title", "status", "detail"):
            self.assertIn(field, problem)
        huge = self.request("PUT", box_path("Lager", "/alias"), b'{"alias":"' + b"x" * 100000 + b'"}',
                            headers={"Content-Type": "application/json"})
        self.assertEqual(huge.status, 413, huge)
        self.assertEqual(self.bus.pins(1), "0 0")

    def test_reset_held_by_the_service_while_the_client_goes_away(self):
        self.assertEqual(self.bus.kelvo("Lager", "ON"), 11)
        request = ("POST %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Length: 0\r\n"
                   "Accept: application/json\r\n\r\n" % (box_path("Lager", "/reset"), self.port))
        with socket.create_connection(("127.0.0.1", self.port), timeout=10) as client:
            client.sendall(request.encode())
        # The client is gone; the box goes off now and on again after 5000 ms.
        self.wait_until(lambda: self.bus.pins(1) == "0 0", timeout=5, what="the box off")
        refused = self.request("PUT", box_path("Lager", "/state"), {"state": "on"})
        self.assertEqual(refused.status, 409, refused)
        self.assertTrue(self.box("Lager")["resetting"])
        self.wait_until(lambda: self.bus.pins(1) == "1 0", timeout=9, what="the box on again")
        journal = self.bus.sim("journal").splitlines()
        clear = [int(l.split()[0]) for l in journal if "ClearPin(3)" in l][-1]
        set_ = [int(l.split()[0]) for l in journal if "SetPin(3)" in l][-1]
        self.assertGreaterEqual(set_ - clear, 5000)
        self.assertLess(set_ - clear, 6000)
        self.assertFalse(self.box("Lager")["resetting"])

    def test_reset_answers_at_once_or_after_the_switch_on(self):
        started = time.monotonic()
        response = self.request("POST", box_path("Lager", "/reset"))
        self.assertEqual(response.status, 202, response)
        self.assertTrue(response.json()["resetting"])
        self.assertLess(time.monotonic() - started, 2.0)
        self.wait_until(lambda: not self.box("Lager")["resetting"], timeout=9, what="the reset ended")
        started = time.monotonic()
        response = self.request("POST", box_path("Lager", "/reset") + "?wait=true")
        self.assertEqual(response.status, 200, response)
        self.assertGreaterEqual(time.monotonic() - started, 4.9)
        self.assertEqual(response.json()["state"], "on")
        self.assertEqual(self.bus.pins(1), "1 0")

    def test_a_switch_by_another_process_shows_up_in_the_events(self):
        stream = self.events()
        name, boxes = stream.next()
        self.assertEqual(name, "boxes")
        self.assertEqual(len(boxes), 2)
        self.assertEqual(self.bus.kelvo("Büro-KL3", "EIN"), 11)
        seen = stream.wait_for(lambda n, d: n == "state" and d["alias"] == "Büro-KL3", timeout=5)
        self.assertEqual(seen[-1][1]["state"], "on")

    def test_no_get_changes_anything(self):
        before = len(self.calls())
        for path in ("/api/v1/boxes", box_path("Lager"), box_path("Lager", "/state"), "/api/v1/all/on",
                     box_path("Lager", "/reset"), "/", "/healthz"):
            self.request("GET", path)
        switching = [c for c in self.calls()[before:] if c.split("(")[0] in ("SetPin", "ClearPin", "WriteEEPROM")]
        self.assertEqual(switching, [])

    def test_every_remote_action_is_one_log_line(self):
        self.request("PUT", box_path("Lager", "/state"), {"state": "on"})
        daemon = self.daemons[-1]
        daemon.wait_for_line(r"PUT .*Lager.*200", timeout=5)


class Authentication(DaemonTest):
    def setUp(self):
        super().setUp()
        self.bus.sim("add", "Lager")
        self.start(token=True)

    WRONG = {"Authorization": "Bearer " + "f" * 32}

    def test_no_token_wrong_token_and_the_right_one(self):
        self.assertEqual(self.request("GET", "/healthz", auth=False).status, 200)
        self.assertEqual(self.request("GET", "/api/v1/boxes", auth=False).status, 401)
        self.assertEqual(self.request("GET", "/api/v1/boxes").status, 200)
        # The answer to each wrong token is held back longer than the one
        # before; the right token, right after it, passes at once.
        held = []
        for _ in range(4):
            started = time.monotonic()
            self.assertEqual(self.request("GET", "/api/v1/boxes", headers=self.WRONG, auth=False).status, 401)
            held.append(time.monotonic() - started)
            started = time.monotonic()
            self.assertEqual(self.request("GET", "/api/v1/boxes").status, 200)
            self.assertLess(time.monotonic() - started, 1.0)
        # Never before its time, which doubles; a busy machine only adds to it.
        for seconds, due in zip(held, (0.25, 0.5, 1.0, 2.0)):
            self.assertGreaterEqual(seconds, due * 0.95, held)
            self.assertLess(seconds, due + 1.0, held)
        self.assertEqual(self.request("PUT", box_path("Lager", "/state"), {"state": "on"}, headers=self.WRONG,
                                      auth=False).status // 100, 4)
        self.assertEqual(self.bus.pins(0), "0 0")

    def test_a_guesser_on_the_same_address_never_locks_out_the_right_token(self):
        stop = threading.Event()
        statuses = []

        def guess():
            while not stop.is_set():
                statuses.append(self.request("GET", "/api/v1/boxes", headers=self.WRONG, auth=False).status)
                time.sleep(0.05)

        guesser = threading.Thread(target=guess)
        guesser.start()
        try:
            for _ in range(6):
                time.sleep(0.3)
                status, seconds = timed_request(self.port, "GET", box_path("Lager", "/state"), source="127.0.0.1",
                                                headers=self.auth())
                self.assertEqual(status, 200)
                self.assertLess(seconds, 1.0)
        finally:
            stop.set()
            guesser.join(15)
        self.assertTrue(statuses and set(statuses) == {401}, statuses)

    def test_guessers_on_many_addresses_share_one_budget_and_a_few_log_lines(self):
        daemon = self.daemons[-1]
        logged_before = len(daemon.log())
        answers = []
        lock = threading.Lock()
        end = time.monotonic() + 3.0

        def guess(source):
            while time.monotonic() < end:
                try:
                    status, _ = timed_request(self.port, "GET", "/api/v1/boxes", headers=self.WRONG, source=source,
                                              timeout=15)
                except OSError:
                    continue
                with lock:
                    answers.append((time.monotonic(), status))

        guessers = [threading.Thread(target=guess, args=("127.10.%d.%d" % (i // 200, i % 200 + 1),))
                    for i in range(40)]
        for guesser in guessers:
            guesser.start()
        for guesser in guessers:
            guesser.join(30)
        wrong = [t for t, status in answers if status == 401 and t <= end]
        # Ten answers to wrong tokens a second, whatever the source address.
        self.assertLessEqual(len(wrong), 3 * 10 + 5, len(wrong))
        self.assertTrue(all(status in (401, 429) for _, status in answers), answers[:20])
        about_tokens = [line for line in daemon.log()[logged_before:] if "token" in line]
        self.assertLess(len(about_tokens), 15, about_tokens)
        self.wait_until(lambda: self.request("GET", "/api/v1/boxes").status == 200, timeout=10,
                        what="the right token taken once the guessers stopped")

    def test_basic_auth_with_the_token_as_password_as_curl_sends_it(self):
        if shutil.which("curl") is None:
            self.skipTest("curl is not installed")
        url = "http://127.0.0.1:%d%s" % (self.port, box_path("Lager", "/state"))
        result = subprocess.run(["curl", "-sS", "-f", "-u", ":" + TOKEN, "-X", "PUT", "-H", "Content-Type: text/plain",
                                 "--data", "1", url],
                                capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(self.bus.pins(0), "1 0")
        result = subprocess.run(["curl", "-sS", "-u", ":" + TOKEN, url], capture_output=True, timeout=30)
        self.assertEqual(result.stdout.strip(), b"1")
        result = subprocess.run(["curl", "-s", "-o", "/dev/null", "-w", "%{http_code}", "-u", ":nope" * 4, url],
                                capture_output=True, timeout=30)
        self.assertEqual(result.stdout, b"401")

    def test_a_foreign_host_is_refused(self):
        refused = self.request("GET", "/api/v1/boxes", headers={"Host": "evil.example:%d" % self.port})
        self.assertIn(refused.status, (400, 403, 421), refused)
        self.assertEqual(self.request("GET", "/api/v1/boxes", headers={"Host": "localhost:%d" % self.port}).status,
                         200)

    def test_it_listens_beyond_loopback_with_a_token(self):
        daemon = self.start("--host-name", "lab-pc", token=True, listen=("0.0.0.0",))
        self.assertEqual(self.request("GET", "/api/v1/boxes", headers={"Host": "lab-pc:%d" % self.port}).status,
                         200)
        self.assertEqual(daemon.end(), 0)


class OneRequestIsOneRequest(DaemonTest):
    """Heads that a proxy in front of the service could frame otherwise: each
    hides a PUT that would switch the box on. The service answers 400 and
    closes, so the hidden request is never read."""

    def setUp(self):
        super().setUp()
        self.bus.sim("add", "Lager")
        self.start()
        self.wait_until(lambda: len(self.listed()) == 1, what="the box listed")

    def hidden_put(self):
        return (b"PUT /api/v1/boxes/Lager/state HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nContent-Type: text/plain\r\n"
                b"Content-Length: 1\r\n\r\n1" % self.port)

    def test_every_ambiguous_or_unparsable_head_is_refused_and_ends_the_connection(self):
        put = self.hidden_put()
        host = b"Host: 127.0.0.1:%d\r\n" % self.port
        chunked_end = b"0\r\n\r\n"
        cases = [
            ("GET with a body", b"GET /healthz HTTP/1.1\r\n" + host + b"Content-Length: %d\r\n\r\n" % len(put) + put),
            ("HEAD with a body", b"HEAD /healthz HTTP/1.1\r\n" + host + b"Content-Length: %d\r\n\r\n" % len(put) + put),
            ("GET chunked", b"GET /healthz HTTP/1.1\r\n" + host + b"Transfer-Encoding: chunked\r\n\r\n" + chunked_end + put),
            ("Content-Length beside Transfer-Encoding",
             b"POST /api/v1/all/off HTTP/1.1\r\n" + host + b"Content-Length: %d\r\nTransfer-Encoding: chunked\r\n\r\n"
             % (len(chunked_end) + len(put)) + chunked_end + put),
            ("two different Content-Length",
             b"POST /api/v1/all/off HTTP/1.1\r\n" + host + b"Content-Length: 0\r\nContent-Length: %d\r\n\r\n"
             % len(put) + put),
            ("the same Content-Length twice",
             b"POST /api/v1/all/off HTTP/1.1\r\n" + host + b"Content-Length: 0\r\nContent-Length: 0\r\n\r\n" + put),
            ("a Content-Length that is no number",
             b"POST /api/v1/all/off HTTP/1.1\r\n" + host + b"Content-Length: +0\r\n\r\n" + put),
            ("Transfer-Encoding other than chunked",
             b"POST /api/v1/all/off HTTP/1.1\r\n" + host + b"Transfer-Encoding: chunked, identity\r\n\r\n"
             + chunked_end + put),
            ("a blank before a header's colon",
             b"GET /healthz HTTP/1.1\r\n" + host + b"Content-Length : %d\r\n\r\n" % len(put) + put),
            ("an unknown method", b"FOO / HTTP/1.1\r\n" + host + b"A: 1\r\nB: 2\r\nC: 3\r\nD: 4\r\n\r\n" + put),
            ("a header line over 8 KiB", b"GET /healthz HTTP/1.1\r\n" + host + b"X-Long: " + b"x" * 9000 + b"\r\n\r\n" + put),
            ("a request line without its version", b"GET /healthz\r\n" + host + b"\r\n" + put),
        ]
        for name, data in cases:
            with self.subTest(name):
                answer = raw_exchange(self.port, data)
                self.assertTrue(answer.startswith(b"HTTP/1.1 400 "), answer[:300])
                self.assertEqual(answer.count(b"HTTP/1.1 "), 1, answer[:600])
                self.assertEqual(self.bus.pins(0), "0 0", "the hidden PUT switched the box")
        # The same PUT alone is taken, so the table proves the refusals.
        self.assertTrue(raw_exchange(self.port, put).startswith(b"HTTP/1.1 200 "))
        self.assertEqual(self.bus.pins(0), "1 0")
        refused = [line for line in self.daemons[-1].log() if " 400 refused" in line]
        self.assertGreaterEqual(len(refused), len(cases), refused)
        for line in refused:
            self.assertTrue(line.startswith("http 127.0.0.1"), line)

    def test_the_head_is_bounded_at_16_kib(self):
        self.assertTrue(raw_exchange(self.port, head_of_size(16384, self.port)).startswith(b"HTTP/1.1 200 "))
        over = raw_exchange(self.port, head_of_size(16385, self.port))
        self.assertFalse(over.startswith(b"HTTP/1.1 200 "), over[:300])


class Crowds(DaemonTest):
    """One peer at its worst (slow heads, a burst of idle connections, a
    dripped TLS handshake) beside a well-behaved client on another address."""

    def hold(self, sock):
        self.closers.append(sock.close)
        return sock

    def drip(self, sockets, piece, every=0.5):
        """Sends `piece` on every socket every `every` s until the test ends."""
        stop = threading.Event()

        def loop():
            while not stop.wait(every):
                for sock in sockets:
                    try:
                        sock.send(piece)
                    except OSError:
                        pass

        thread = threading.Thread(target=loop, daemon=True)
        thread.start()
        self.closers.insert(0, lambda: (stop.set(), thread.join(5)))

    def idle(self, count, source="127.0.0.1"):
        held = []
        for _ in range(count):
            try:
                held.append(self.hold(connect_from(source, self.port, timeout=2)))
            except OSError:
                pass
        return held

    def assert_served_beside(self, rounds=4, **request):
        for round_ in range(rounds):
            for method, path, body in (("GET", "/healthz", None),
                                       ("PUT", box_path("Lager", "/state"), b"1" if round_ % 2 == 0 else b"0")):
                status, seconds = timed_request(self.port, method, path, body=body,
                                                headers={"Content-Type": "text/plain"} if body else None, **request)
                self.assertEqual(status // 100, 2, (method, path))
                self.assertLess(seconds, 1.0, (method, path, round_))
            time.sleep(1.0)

    def test_slow_heads_and_a_burst_leave_room_for_another_address_and_a_quick_stop(self):
        self.bus.sim("add", "Lager")
        daemon = self.start()
        slow = [self.hold(connect_from("127.0.0.1", self.port)) for _ in range(40)]
        for sock in slow:
            sock.send(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\n")
        self.drip(slow, b"X-Drip: 1\r\n")
        self.idle(600)
        self.assert_served_beside(rounds=6)  # past the read timeout of 5 s
        started = time.monotonic()
        self.assertEqual(daemon.end(), 0)
        self.assertLess(time.monotonic() - started, 3.0, "the stop waited for the slow peers")

    def test_descriptors_run_short_without_a_box_counted_gone(self):
        self.bus.sim("add", "Lager")
        self.bus.sim("add", "Keller")
        wrapper = os.path.join(self.dir, "kelvousbd-300")
        with open(wrapper, "w") as f:
            f.write("#!/bin/bash\nulimit -n 300 || exit 99\nexec %s \"$@\"\n" % DAEMON)
        os.chmod(wrapper, 0o755)
        daemon = self.start(program=wrapper)
        self.wait_until(lambda: len(self.listed()) == 2, what="both boxes listed")
        self.idle(400)
        time.sleep(1.0)  # five polls, each opening the bus file
        self.assert_served_beside(rounds=1)
        self.assertEqual([line for line in daemon.log() if line.endswith(": removed")], [])
        self.assertEqual(len(self.listed()), 2)

    def test_a_bus_the_library_cannot_read_is_a_failure_not_boxes_gone(self):
        self.bus.sim("add", "Lager")
        self.bus.sim("add", "Keller")
        daemon = self.start()
        self.wait_until(lambda: len(self.listed()) == 2, what="both boxes listed")
        bus = self.env["SIMPLEIO_SIM_BUS"]
        with open(bus, "rb") as f:
            good = f.read()
        with open(bus, "wb") as f:
            f.write(b"not a bus file\n")
        daemon.wait_for_line(r"^boxes: the access library cannot enumerate", timeout=5)
        self.assertEqual(len(self.listed()), 2)
        with open(bus, "wb") as f:
            f.write(good)
        daemon.wait_for_line(r"^boxes: the access library enumerates the boxes again", timeout=5)
        events = [line for line in daemon.log() if ": removed" in line or ": arrived" in line]
        self.assertEqual(len(events), 2, events)  # the two arrivals at the start

    def test_a_dripped_tls_handshake_leaves_room_for_another_address(self):
        cert, key = self.make_certificate()
        self.bus.sim("add", "Lager")
        daemon = self.start("--tls-cert", cert, "--tls-key", key)
        dripping = [self.hold(connect_from("127.0.0.1", self.port)) for _ in range(40)]
        for sock in dripping:
            sock.send(b"\x16\x03\x01\x02\x00")  # a handshake record of 512 bytes ...
        self.drip(dripping, b"\x01")  # ... a byte at a time
        context = ssl.create_default_context(cafile=cert)
        for _ in range(6):
            started = time.monotonic()
            with connect_from("127.0.0.2", self.port) as raw, context.wrap_socket(raw, server_hostname="127.0.0.1") as tls:
                tls.sendall(b"GET /healthz HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n\r\n")
                self.assertTrue(tls.recv(100).startswith(b"HTTP/1.1 200 "))
            self.assertLess(time.monotonic() - started, 1.0)
            time.sleep(1.0)
        started = time.monotonic()
        self.assertEqual(daemon.end(), 0)
        self.assertLess(time.monotonic() - started, 3.0)


class Tls(DaemonTest):
    def test_https_with_the_configured_certificate_and_key(self):
        cert, key = self.make_certificate()
        self.bus.sim("add", "Lager")
        daemon = self.start("--tls-cert", cert, "--tls-key", key, token=True)
        self.assertTrue(any(line.startswith("listening on https://127.0.0.1:") for line in daemon.log()),
                        daemon.log())
        url = "https://127.0.0.1:%d%s" % (self.port, box_path("Lager", "/state"))
        result = subprocess.run(["curl", "-sS", "--cacert", cert, "-u", ":" + TOKEN, url],
                                capture_output=True, timeout=30)
        self.assertEqual((result.returncode, result.stdout.strip()), (0, b"0"), result.stderr)
        plain = subprocess.run(["curl", "-sS", "-o", "/dev/null", "-w", "%{http_code}", "-u", ":" + TOKEN,
                                url.replace("https://", "http://")], capture_output=True, timeout=30)
        self.assertNotEqual(plain.stdout, b"200", "plain HTTP is answered beside HTTPS")
        self.assertEqual(daemon.end(), 0)

    def test_a_missing_certificate_is_a_named_start_up_failure(self):
        cert, key = self.make_certificate()
        missing = os.path.join(self.dir, "missing.pem")
        code, out, err = self.run_daemon("--config", self.config, "--no-token", "--port", "0",
                                         "--listen", "127.0.0.1", "--tls-cert", missing, "--tls-key", key)
        self.assertEqual(code, 1, err)
        self.assertIn("missing.pem", err)


if __name__ == "__main__":
    unittest.main(verbosity=2)
