"""The service kelvousbd on the real-box library in the guest, beside a chip
that stops answering: a command to another box is answered as fast as
without it, and what the command line takes there."""
import json
import os
import re
import shutil
import signal
import statistics
import subprocess
import time
import urllib.parse
import http.client

from scenarios import check, run

BUILD_FILES = ["bin/kelvousbd"]

LISTENING = re.compile(r"^listening on https?://[^ ]+:(\d+)")
PUTS = 20


class Service:
    """kelvousbd beside the real-box library, on a loopback port of its own."""

    def __init__(self, ctx, folder):
        program = os.path.join(ctx.programs, "kelvousbd")
        shutil.copy(os.path.join(ctx.build, "bin", "kelvousbd"), program)
        config = os.path.join(folder, "kelvousbd.conf")
        with open(config, "w", encoding="utf-8") as settings:
            settings.write("# every setting is on the command line\n")
        self.log_path = os.path.join(folder, "kelvousbd.log")
        env = {k: v for k, v in os.environ.items() if k not in ("NOTIFY_SOCKET", "WATCHDOG_USEC")}
        with open(self.log_path, "wb") as log:
            self.process = subprocess.Popen([program, "--config", config, "--port", "0", "--listen", "127.0.0.1",
                                             "--no-token"], env=env, stdin=subprocess.DEVNULL,
                                            stdout=subprocess.DEVNULL, stderr=log, start_new_session=True)
        self.port = None
        deadline = time.monotonic() + 60
        while self.port is None and time.monotonic() < deadline and self.process.poll() is None:
            with open(self.log_path, encoding="utf-8", errors="replace") as log:
                found = [m for m in (LISTENING.match(line) for line in log) if m]
            if found:
                self.port = int(found[0].group(1))
            else:
                time.sleep(0.1)
        if self.port is None:
            self.end()
            check(False, f"kelvousbd did not listen within 60 s: {self.log()[-600:]}")
        self.connection = None

    def log(self):
        with open(self.log_path, encoding="utf-8", errors="replace") as log:
            return log.read()

    def request(self, method, path, body=None):
        headers = {"Accept": "application/json"}
        data = None
        if body is not None:
            data = json.dumps(body).encode("utf-8")
            headers["Content-Type"] = "application/json"
        started = time.monotonic()
        try:
            response = self._exchange(method, path, data, headers)
        except (ConnectionError, http.client.HTTPException):
            # The service ends a kept-alive connection that stays idle; a
            # new one is asked again, and its time counted.
            self.connection = None
            response = self._exchange(method, path, data, headers)
        payload = response.read()
        return response.status, payload, (time.monotonic() - started) * 1000

    def _exchange(self, method, path, data, headers):
        if self.connection is None:
            self.connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=60)
        self.connection.request(method, path, body=data, headers=headers)
        return self.connection.getresponse()

    def wait_for_boxes(self, count, timeout=60):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            status, payload, _ = self.request("GET", "/api/v1/boxes")
            if status == 200 and len(json.loads(payload)) >= count:
                return
            time.sleep(0.2)
        check(False, f"the service did not list {count} boxes within {timeout} s")

    def end(self):
        try:
            os.killpg(self.process.pid, signal.SIGTERM)
            self.process.wait(timeout=15)
        except subprocess.TimeoutExpired:
            os.killpg(self.process.pid, signal.SIGKILL)
            self.process.wait(timeout=5)
        except ProcessLookupError:
            pass


def put_latencies(service, alias, count):
    """PUTs to `alias`, on and off in turn, spread over the service's poll
    cycle (2 s) at uneven gaps, so that they meet it at every point."""
    latencies = []
    path = "/api/v1/boxes/" + urllib.parse.quote(alias, safe="") + "/state"
    for i in range(count):
        time.sleep(0.1 + (i * 0.37) % 0.9)
        wanted = "on" if i % 2 == 0 else "off"
        status, payload, took = service.request("PUT", path, {"state": wanted})
        check(status == 200 and json.loads(payload).get("state") == wanted,
              f"PUT {alias} {wanted}: {status} {payload[:200]!r}")
        latencies.append(took)
    return latencies


def command_line_times(ctx):
    """`kelvousb-c ALIAS STATUS` for the first box and the last: exit code and ms."""
    times = []
    for alias in ("Box0", "Box7"):
        started = time.monotonic()
        code, _, _ = run([ctx.kelvousb, alias, "STATUS"], timeout=120)
        times.append((alias, code, (time.monotonic() - started) * 1000))
    return times


def benchmark_service_beside_a_silent_chip(ctx):
    """PUTs to a healthy box among eight, with all of them answering and
    with one silent: the service polls the silent box apart from the
    others, seldom and with a short wait, so the PUTs take as long. Then the
    command line's alias lookup over the same chips, which reads every
    alias before the one it looks for, the silent chip's too."""
    subprocess.run(["ip", "link", "set", "lo", "up"], check=False, timeout=10)
    chips = ctx.new_chips()
    for i in range(8):
        chips.plug(f"C{i}", alias=f"Box{i}")
    cli_healthy = command_line_times(ctx)
    folder = "/tmp/kelvo-service"
    os.makedirs(folder, exist_ok=True)
    service = Service(ctx, folder)
    try:
        service.wait_for_boxes(8)
        healthy = put_latencies(service, "Box0", PUTS)
        chips.send("misbehave C3 silent")
        time.sleep(6)  # the poll that finds it silent is over
        beside = put_latencies(service, "Box0", PUTS)
    finally:
        service.end()
    cli = command_line_times(ctx)
    ctx.end_chips()
    median_healthy, median_beside = statistics.median(healthy), statistics.median(beside)
    print(f"  BENCH PUT to a healthy box among 8: median {median_healthy:.0f} ms (max {max(healthy):.0f}) "
          f"with every chip answering, {median_beside:.0f} ms (max {max(beside):.0f}) beside a silent chip "
          f"({median_beside / median_healthy:.2f}x)", flush=True)
    for label, times in (("with every chip answering", cli_healthy), ("beside a silent chip (index 3)", cli)):
        print(f"  BENCH kelvousb-c ALIAS STATUS {label}: "
              + ", ".join(f"{alias} exit {code} in {ms:.0f} ms" for alias, code, ms in times), flush=True)
    # The aim is 1.5x; two runs of the same PUTs in this guest differ by up to
    # 1.7x in their medians, so only a slowdown beyond that fails here (a
    # device thread that waits out the silent chip's timeouts gave 13x).
    check(median_beside <= 3 * median_healthy,
          f"PUTs beside a silent chip took {median_beside:.0f} ms against {median_healthy:.0f} ms: {beside}")
    check(max(beside) <= max(healthy) + 2 * 1000,
          f"a PUT beside a silent chip waited out the library's whole timeout: {beside}")


SCENARIOS = [benchmark_service_beside_a_silent_chip]
