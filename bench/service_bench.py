#!/usr/bin/python3
"""Speed of kelvousbd against 8 simulated boxes, in one run:
  put      PUT /api/v1/boxes/{alias}/state over one kept-alive connection,
           against the library calls it makes. The service times those calls
           itself, on its device thread with a steady clock, and says so in
           each answer's Server-Timing header (lib: its library calls, app:
           from its first bytes read to its answer ready); the service's added
           time is each PUT's latency at this client less its own lib, p50 and
           p99. As checks: the same PUT's calls, read from the journal, made
           once more through the built library loaded into this process
           (ctypes, timed in ns), and the mean latency less the mean span in
           the journal's whole milliseconds;
  healthz  GET /healthz on the same connection: what the HTTP round trip
           itself costs (this client, the server's threads, no library call),
           back to back and 20 ms apart as the PUTs are;
  list     GET /api/v1/boxes per second, one connection and four;
  events   from the library call that switched a box to the /events client
           seeing it: for the service's own PUTs, and for `kelvousb-c` runs
           in another process (with the default poll of 2 s, so that they
           are seen at once only when the library's wake-up tells of them),
           from the call's journal time to the event's arrival (1 ms
           resolution).
    bench/service_bench.py BUILD_DIR [PUTS]
Every kelvousbd started here runs in a process group of its own and is
ended, also on failure."""
import ctypes
import http.client
import json
import os
import random
import re
import shutil
import signal
import socket
import statistics
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "python"))
from kelvousbd_process import LISTENING, empty_config, end_group, service_environment, start_in_group  # noqa: E402

BUILD = os.path.abspath(sys.argv[1]) if len(sys.argv) > 1 else sys.exit(__doc__)
PUTS = int(sys.argv[2]) if len(sys.argv) > 2 and sys.argv[1] != "--read-events" else 400
BIN = os.path.join(BUILD, "bin")
BOXES = ["Box%d" % i for i in range(8)]
OTHER_PROCESS_RUNS = 10
CALL = re.compile(r"^(\d+) ([A-Za-z0-9]+)\(([-0-9, ]*)\) = (-?\d+)$")
PIN_WRITES = ("SetPin", "ClearPin")


def percentile(values, fraction):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(fraction * (len(ordered) - 1))))]


class Service:
    """kelvousbd on a free loopback port, listening. Its log goes to a file,
    not to a pipe read by a thread here, which would compete with the timed
    client for the interpreter."""

    def __init__(self, env, folder, poll_ms):
        args = [os.path.join(BIN, "kelvousbd"), "--config", empty_config(folder), "--port", "0",
                "--listen", "127.0.0.1", "--no-token"]
        if poll_ms is not None:
            args += ["--poll-ms", str(poll_ms)]
        self.log_path = os.path.join(folder, "kelvousbd-%d.log" % len(os.listdir(folder)))
        with open(self.log_path, "wb") as log:
            self.process = start_in_group(args, env=env, stdout=subprocess.DEVNULL, stderr=log)
        self.port = None
        deadline = time.monotonic() + 15
        while self.port is None and time.monotonic() < deadline and self.process.poll() is None:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                found = [LISTENING.match(line) for line in log]
            found = [match for match in found if match]
            if found:
                self.port = int(found[0].group(1))
            else:
                time.sleep(0.01)
        if self.port is None:
            self.end()
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                sys.exit("kelvousbd did not listen within 15 s:\n" + log.read())

    def end(self):
        end_group(self.process, signal.SIGTERM, 10)


class Journal:
    """The bus's journal file, read from where the last look ended."""

    def __init__(self, bus):
        self.path = bus + ".journal"
        self.offset = 0
        with open(bus, encoding="utf-8") as f:
            self.reset_ms = int(re.search(r"^reset-ms (\d+)$", f.read(), re.M).group(1))

    def skip(self):
        self.offset = os.path.getsize(self.path)

    def new_calls(self):
        """(ms since the reset, function, arguments, result) appended since the last look."""
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            text = f.read()
        whole = text[:text.rfind(b"\n") + 1]
        self.offset += len(whole)
        calls = []
        for line in whole.decode("utf-8").splitlines():
            match = CALL.match(line)
            if match is None:
                sys.exit("journal line not understood: " + line)
            arguments = [int(a) for a in match.group(3).split(", ")] if match.group(3) else []
            calls.append((int(match.group(1)), match.group(2), arguments, int(match.group(4))))
        return calls


class Library:
    """The built simulated library in this process, bound as the program binds it."""

    def __init__(self):
        self.lib = ctypes.CDLL(os.path.join(BIN, "libSimpleIO-UM.so"))
        self.id_buffer = ctypes.create_string_buffer(256)
        if self.lib.InitMCP2200(0x04D8, 0x00DF) != 0:
            sys.exit("the library's InitMCP2200 failed")

    def replay(self, calls):
        """Makes `calls` again; returns their span in ns and the results that differ."""
        functions = [(getattr(self.lib, name), arguments, result) for _, name, arguments, result in calls]
        buffer = self.id_buffer
        results = []
        start = time.perf_counter_ns()
        for function, arguments, _ in functions:
            if function is self.lib.GetSelectedDeviceId:
                results.append(function(buffer, arguments[0]))
            else:
                results.append(function(*arguments))
        span = time.perf_counter_ns() - start
        differing = [(c[1], c[3], r) for c, r in zip(calls, results) if c[3] != r]
        return span, differing


def read_events(port, path):
    """The event stream's reader, run as a process of its own (so that it
    never competes with the timed client for the interpreter): one line per
    event, its arrival (Unix ns), its name and its data."""
    connection = http.client.HTTPConnection("127.0.0.1", port, timeout=600)
    connection.request("GET", "/api/v1/events", headers={"Accept": "text/event-stream"})
    response = connection.getresponse()
    name, data = "message", []
    with open(path, "w", encoding="utf-8") as out:
        for raw in response.fp:
            now = time.time_ns()
            line = raw.decode("utf-8").rstrip("\r\n")
            if line == "":
                if data:
                    out.write("%d %s %s\n" % (now, name, json.dumps(json.loads("\n".join(data)))))
                    out.flush()
                name, data = "message", []
            elif line.startswith("event:"):
                name = line[6:].strip()
            elif line.startswith("data:"):
                data.append(line[5:].lstrip(" "))


class EventClient:
    """A client of /api/v1/events in a process of its own; its events read
    back from the file it writes."""

    def __init__(self, port, folder):
        self.path = os.path.join(folder, "events-%d" % port)
        open(self.path, "w").close()
        self.process = start_in_group([sys.executable, os.path.abspath(__file__), "--read-events", str(port),
                                       self.path])
        self.offset = 0
        self.events = []
        if self._wait(lambda: any(name == "boxes" for _, name, _ in self.events), 15) is None:
            self.close()
            sys.exit("the event stream sent no list of boxes within 15 s")

    def _read(self):
        with open(self.path, "rb") as f:
            f.seek(self.offset)
            text = f.read()
        whole = text[:text.rfind(b"\n") + 1]
        self.offset += len(whole)
        for line in whole.decode("utf-8").splitlines():
            arrival, name, data = line.split(" ", 2)
            self.events.append((int(arrival), name, json.loads(data)))

    def _wait(self, found, timeout):
        deadline = time.monotonic() + timeout
        while True:
            self._read()
            result = found()
            if result or time.monotonic() > deadline:
                return result or None
            time.sleep(0.001)

    def wait_for_state(self, alias, state, after_ns, timeout=10.0):
        """The arrival (Unix ns) of the first `state` event of `alias` after `after_ns`."""
        def first():
            for arrival, name, box in self.events:
                if (arrival >= after_ns and name == "state" and box.get("alias") == alias
                        and box.get("state") == state):
                    return arrival
            return None
        return self._wait(first, timeout)

    def close(self):
        end_group(self.process, signal.SIGTERM, 10)


def request(connection, method, path, body=None):
    headers = {"Accept": "application/json"}
    if body is not None:
        body = json.dumps(body).encode("utf-8")
        headers["Content-Type"] = "application/json"
    start = time.perf_counter_ns()
    connection.request(method, path, body=body, headers=headers)
    response = connection.getresponse()
    payload = response.read()
    elapsed = time.perf_counter_ns() - start
    return response.status, payload, elapsed


TIMING = re.compile(rb"\r\nServer-Timing: lib;dur=(\d+\.\d+), app;dur=(\d+\.\d+)\r\n", re.I)
LENGTH = re.compile(rb"\r\nContent-Length: (\d+)\r\n", re.I)


class LeanConnection:
    """One kept-alive connection that sends a request's bytes made beforehand
    and reads the answer with as little work as Python allows (the head cut
    once, the body by its length), so that this client's own share of a
    latency stays small and about the same for every request."""

    def __init__(self, port):
        self.port = port
        self._connect()

    def _connect(self):
        self.sock = socket.create_connection(("127.0.0.1", self.port), timeout=30)
        self.sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        self.pending = b""

    @staticmethod
    def prepare(method, path, body=None):
        head = "%s %s HTTP/1.1\r\nHost: 127.0.0.1\r\nAccept: application/json\r\n" % (method, path)
        if body is None:
            return (head + "\r\n").encode("ascii")
        payload = json.dumps(body).encode("utf-8")
        head += "Content-Type: application/json\r\nContent-Length: %d\r\n\r\n" % len(payload)
        return head.encode("ascii") + payload

    def exchange(self, data):
        """(status, head, body, ns from sending to the whole answer read)."""
        start = time.perf_counter_ns()
        self.sock.sendall(data)
        buffer = self.pending
        while b"\r\n\r\n" not in buffer:
            buffer += self._receive()
        head, _, rest = buffer.partition(b"\r\n\r\n")
        head += b"\r\n"
        length = LENGTH.search(head)
        length = int(length.group(1)) if length else 0
        while len(rest) < length:
            rest += self._receive()
        elapsed = time.perf_counter_ns() - start
        self.pending = rest[length:]
        if re.search(rb"\r\nConnection: close\r\n", head, re.I):
            # The service ends a connection after 100 requests: the next
            # request goes over a new one, connected outside its time.
            self.sock.close()
            self._connect()
        return int(head[9:12]), head, rest[:length], elapsed

    def _receive(self):
        data = self.sock.recv(65536)
        if not data:
            sys.exit("the service closed the connection")
        return data

    def close(self):
        self.sock.close()


def server_timing(head):
    """The answer's Server-Timing lib and app, in ns."""
    match = TIMING.search(head)
    if match is None:
        sys.exit("no Server-Timing of the form lib;dur=MS, app;dur=MS in: %r" % head)
    return round(float(match.group(1)) * 1e6), round(float(match.group(2)) * 1e6)


def state_path(alias):
    return "/api/v1/boxes/" + urllib.parse.quote(alias, safe="") + "/state"


def pin_write_ms(journal, calls):
    """The Unix ms of the first pin write among `calls`."""
    for ms, name, _, _ in calls:
        if name in PIN_WRITES:
            return journal.reset_ms + ms
    return None


def the_puts_own_calls(calls):
    """A PUT's calls: the service reads every box at once after a command
    (InitMCP2200 and a round of reads); those come after its answer."""
    wrote = False
    for position, (_, name, _, _) in enumerate(calls):
        wrote = wrote or name in PIN_WRITES
        if wrote and name == "InitMCP2200":
            return calls[:position]
    return calls


def bench_puts(daemon, journal, library, events):
    connection = LeanConnection(daemon.port)
    latencies, spans, added, event_delays, calls_per_put, differing = [], [], [], [], [], 0
    journal_spans, own_lib, own_app, own_added, outside = [], [], [], [], []
    states = {alias: "off" for alias in BOXES}
    listing = LeanConnection.prepare("GET", "/api/v1/boxes")
    for _ in range(20):  # warm-up: connection, caches, the daemon's threads
        connection.exchange(listing)
    for i in range(PUTS):
        alias = BOXES[i % len(BOXES)]
        wanted = "on" if states[alias] == "off" else "off"
        time.sleep(0.02)  # the poll after the last command is over
        journal.skip()
        sent_ns = time.time_ns()
        put = LeanConnection.prepare("PUT", state_path(alias), {"state": wanted})
        status, head, payload, elapsed = connection.exchange(put)
        if status != 200 or json.loads(payload).get("state") != wanted:
            sys.exit("PUT %s %s: %d %r" % (alias, wanted, status, payload[:200]))
        states[alias] = wanted
        arrival = events.wait_for_state(alias, wanted, sent_ns)
        time.sleep(0.02)
        own = the_puts_own_calls(journal.new_calls())
        span, wrong = library.replay(own)
        differing += len(wrong)
        journal.skip()  # the replay's own lines
        latencies.append(elapsed)
        lib, app = server_timing(head)
        own_lib.append(lib)
        own_app.append(app)
        own_added.append(elapsed - lib)
        outside.append(elapsed - app)
        spans.append(span)
        added.append(elapsed - span)
        calls_per_put.append(len(own))
        journal_spans.append(own[-1][0] - own[0][0])
        if arrival is not None:
            event_delays.append(arrival / 1e6 - pin_write_ms(journal, own))
    connection.close()
    return dict(latencies=latencies, spans=spans, added=added, event_delays=event_delays,
                calls=calls_per_put, differing=differing, journal_spans=journal_spans,
                lib=own_lib, app=own_app, own_added=own_added, outside=outside,
                inside=[a - l for a, l in zip(own_app, own_lib)])


def bench_healthz(daemon, count=400, spaced=False):
    """GET /healthz latencies: back to back, or 20 ms apart as the PUTs are
    (the HTTP round trip of a client that was idle, with its wake-ups)."""
    connection = LeanConnection(daemon.port)
    health = LeanConnection.prepare("GET", "/healthz")
    times = []
    for _ in range(count):
        if spaced:
            time.sleep(0.02)
        status, _, _, elapsed = connection.exchange(health)
        if status != 200:
            sys.exit("GET /healthz: %d" % status)
        times.append(elapsed)
    connection.close()
    return times


def bench_list(daemon, clients, seconds=2.0):
    counts = [0] * clients
    failures = []
    deadline = time.monotonic() + seconds

    def client(slot):
        connection = http.client.HTTPConnection("127.0.0.1", daemon.port, timeout=30)
        while time.monotonic() < deadline:
            status, payload, _ = request(connection, "GET", "/api/v1/boxes")
            if status != 200 or len(json.loads(payload)) != len(BOXES):
                failures.append(status)
                return
            counts[slot] += 1
        connection.close()

    threads = [threading.Thread(target=client, args=(slot,)) for slot in range(clients)]
    start = time.monotonic()
    for thread in threads:
        thread.start()
    for thread in threads:
        thread.join()
    if failures:
        sys.exit("GET /api/v1/boxes failed: %r" % failures[:5])
    return sum(counts) / (time.monotonic() - start)


def bench_other_process(daemon, env, journal, events, runs):
    """Delays from a kelvousb-c run's switching call to the event, in ms."""
    delays, unseen = [], 0
    for run in range(runs):
        time.sleep(random.uniform(0.0, 2.0))  # the runs fall anywhere in the poll interval
        alias = BOXES[run % len(BOXES)]
        # A connection of its own: idle for seconds, a kept one would be closed by the server.
        connection = http.client.HTTPConnection("127.0.0.1", daemon.port, timeout=30)
        status, payload, _ = request(connection, "GET", state_path(alias))
        connection.close()
        if status != 200:
            sys.exit("GET %s: %d" % (state_path(alias), status))
        state = "off" if json.loads(payload)["state"] == "on" else "on"
        journal.skip()
        started = time.time_ns()
        code = subprocess.run([os.path.join(BIN, "kelvousb-c"), alias, "ein" if state == "on" else "aus"],
                              env=env, capture_output=True, timeout=30).returncode
        if code != (11 if state == "on" else 10):
            sys.exit("kelvousb-c %s %s ended with %d" % (alias, state, code))
        written = pin_write_ms(journal, journal.new_calls())
        arrival = events.wait_for_state(alias, state, started, timeout=10)
        if arrival is None or written is None:
            unseen += 1
        else:
            delays.append(arrival / 1e6 - written)
    return delays, unseen


def us(ns):
    return "%.0f µs" % (ns / 1000)


def main():
    load_at_start = os.getloadavg()[0]
    folder = tempfile.mkdtemp(prefix="kelvo-service-bench.")
    bus = os.path.join(folder, "bus")
    env = service_environment(bus)
    os.environ["SIMPLEIO_SIM_BUS"] = bus
    sim = os.path.join(BIN, "simpleio-sim")
    daemons, clients = [], []
    try:
        subprocess.run([sim, "reset"], env=env, check=True, capture_output=True)
        for alias in BOXES:
            subprocess.run([sim, "add", alias], env=env, check=True, capture_output=True)
        journal = Journal(bus)
        library = Library()

        # A poll interval longer than the run: the only library calls are the PUTs' own.
        daemon = Service(env, folder, 600000)
        daemons.append(daemon)
        events = EventClient(daemon.port, folder)
        clients.append(events)
        put = bench_puts(daemon, journal, library, events)
        healthz = bench_healthz(daemon)
        spaced_healthz = bench_healthz(daemon, 200, spaced=True)
        one_client = bench_list(daemon, 1)
        four_clients = bench_list(daemon, 4)
        events.close()
        daemon.end()

        # As installed: the default poll of 2 s sees another process's switch.
        daemon = Service(env, folder, None)
        daemons.append(daemon)
        events = EventClient(daemon.port, folder)
        clients.append(events)
        other, unseen = bench_other_process(daemon, env, journal, events, OTHER_PROCESS_RUNS)
        events.close()
        daemon.end()
    finally:
        for client in clients:
            client.close()
        for daemon in daemons:
            daemon.end()
        shutil.rmtree(folder, ignore_errors=True)

    print("kelvousbd, 8 simulated boxes, %d PUTs (%s); load average %.1f at the start, %.1f at the end" %
          (PUTS, BUILD, load_at_start, os.getloadavg()[0]))
    def p50_p99(name):
        return "p50 %s  p99 %s" % (us(percentile(put[name], 0.5)), us(percentile(put[name], 0.99)))
    print("PUT /api/v1/boxes/{alias}/state latency      " + p50_p99("latencies"))
    print("  its library calls, as the service timed them (Server-Timing lib)  " + p50_p99("lib"))
    print("  the service's added time (latency less its lib)                  " + p50_p99("own_added"))
    print("    of it inside the service (app less lib)                        " + p50_p99("inside"))
    print("    of it outside (latency less app: sockets, this client)         " + p50_p99("outside"))
    print("  check: its %d calls replayed here           p50 %s  p99 %s  (journal span p50 %d ms, max %d ms)" %
          (statistics.median(put["calls"]), us(percentile(put["spans"], 0.5)),
           us(percentile(put["spans"], 0.99)), percentile(put["journal_spans"], 0.5), max(put["journal_spans"])))
    print("  check: latency less the replayed span       " + p50_p99("added"))
    # Whole milliseconds cut both ends of a span alike, so their mean is still the span's.
    print("  mean latency less mean journal span       %s" %
          us(statistics.mean(put["latencies"]) - 1e6 * statistics.mean(put["journal_spans"])))
    if put["differing"]:
        print("  replayed calls whose result differed: %d" % put["differing"])
    print("GET /healthz latency (HTTP round trip alone)  p50 %s  p99 %s" %
          (us(percentile(healthz, 0.5)), us(percentile(healthz, 0.99))))
    print("  20 ms apart, as the PUTs                    p50 %s  p99 %s" %
          (us(percentile(spaced_healthz, 0.5)), us(percentile(spaced_healthz, 0.99))))
    print("GET /api/v1/boxes per second                 %.0f (1 client), %.0f (4 clients)" %
          (one_client, four_clients))
    delays = put["event_delays"]
    print("event after the service's own switch          p50 %.1f ms  p99 %.1f ms  max %.1f ms  (%d of %d)" %
          (percentile(delays, 0.5), percentile(delays, 0.99), max(delays), len(delays), PUTS))
    if other:
        print("event after a kelvousb-c run (poll 2000 ms)   p50 %.0f ms  max %.0f ms  (%d runs, %d unseen in 10 s)" %
              (percentile(other, 0.5), max(other), len(other), unseen))
    else:
        print("event after a kelvousb-c run: none seen in %d runs" % OTHER_PROCESS_RUNS)


if __name__ == "__main__":
    if sys.argv[1:2] == ["--read-events"]:
        read_events(int(sys.argv[2]), sys.argv[3])
    else:
        main()
