#!/usr/bin/env python3
"""How long a switch over MQTT takes beyond the library calls it makes, in
one run: kelvousbd over 8 simulated boxes and a mosquitto broker on
loopback; one mosquitto_pub (-l, kept open) sends ON and OFF in turn to one
box's set topic, one mosquitto_sub stamps when the state arrives, and the
simulator's journal gives the span of the library calls of each switch
(from the SelectDevice before the SetPin/ClearPin to the ReadPinValue(4)
after it, in whole ms). Aim: at most 20 ms beyond the library calls at p99.

  bench/mqtt_switch_bench.py BIN_DIR [COUNT]     (a Release build's bin folder)
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "python"))
from kelvousbd_process import ToolsOnBus, end_group, free_port, service_environment, start_in_group  # noqa: E402

USER, PASSWORD, BASE = "bench", "bench-password", "kelvousb/bench"
NODELAY_BROKER = os.environ.get("KELVO_BENCH_BROKER_NODELAY", "0") == "1"


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]


def library_spans(lines):
    """Per switch, the ms from the SelectDevice before its pin 3 call to the ReadPinValue(4) after it."""
    calls = []
    for line in lines:
        stamp, _, call = line.partition(" ")
        if stamp.isdigit():
            calls.append((int(stamp), call))
    spans = []
    for i, (stamp, call) in enumerate(calls):
        if not (call.startswith("SetPin(3)") or call.startswith("ClearPin(3)")):
            continue
        first = next(j for j in range(i, -1, -1) if calls[j][1].startswith("SelectDevice("))
        last = next(j for j in range(i, len(calls)) if calls[j][1].startswith("ReadPinValue(4)"))
        spans.append(float(calls[last][0] - calls[first][0]))
    return spans


def main():
    bin_dir = sys.argv[1]
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 200
    folder = tempfile.mkdtemp(prefix="kelvo-mqtt-bench-")
    env = service_environment(os.path.join(folder, "bus"))
    processes = []

    def spawn(args, **kw):
        process = start_in_group(args, env=env, cwd=folder, **kw)
        processes.append(process)
        return process

    sim = ToolsOnBus(bin_dir, env).sim

    try:
        port = free_port()
        passwd = os.path.join(folder, "passwd")
        subprocess.run(["mosquitto_passwd", "-b", "-c", passwd, USER, PASSWORD], check=True, capture_output=True)
        os.chmod(passwd, 0o600)
        with open(os.path.join(folder, "mosquitto.conf"), "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous false\npassword_file %s\npersistence false\n"
                    % (port, passwd) + ("user root\n" if os.geteuid() == 0 else "")
                    + ("set_tcp_nodelay true\n" if NODELAY_BROKER else ""))
        credentials = os.path.join(folder, "credentials")
        with open(credentials, "w") as f:
            f.write("%s\n%s\n" % (USER, PASSWORD))
        os.chmod(credentials, 0o600)
        spawn(["mosquitto", "-c", os.path.join(folder, "mosquitto.conf")], stdout=subprocess.DEVNULL,
              stderr=subprocess.DEVNULL)
        sim("reset")
        for i in range(8):
            sim("add", "Box%d" % i)
        box = re.findall(r"^\d+\s+(\S+)", sim("list"), re.M)[3]
        config = os.path.join(folder, "kelvousbd.conf")
        open(config, "w").close()
        daemon = spawn([os.path.join(bin_dir, "kelvousbd"), "--config", config, "--port", "0", "--listen",
                        "127.0.0.1", "--no-token", "--poll-ms", "600000", "--mqtt", "mqtt://127.0.0.1:%d" % port,
                        "--mqtt-credentials", credentials, "--mqtt-base", BASE],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        state_topic = "%s/%s/state" % (BASE, box)
        arrivals = []
        arrived = threading.Condition()
        sub = spawn(["mosquitto_sub", "-h", "127.0.0.1", "-p", str(port), "-u", USER, "-P", PASSWORD, "-q", "1",
                     "-t", state_topic, "-F", "%p", "--nodelay"], stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)

        def read():
            for line in sub.stdout:
                stamp = time.monotonic()
                with arrived:
                    arrivals.append((stamp, line.decode().strip()))
                    arrived.notify_all()

        threading.Thread(target=read, daemon=True).start()

        def wait_for(payload, after, limit=10.0):
            deadline = time.monotonic() + limit
            with arrived:
                while True:
                    for stamp, seen in arrivals[after:]:
                        if seen == payload:
                            return stamp
                    left = deadline - time.monotonic()
                    if left <= 0:
                        raise SystemExit("no %s on %s within %s s" % (payload, state_topic, limit))
                    arrived.wait(left)

        wait_for("OFF", 0, 20)
        pub = spawn(["mosquitto_pub", "-h", "127.0.0.1", "-p", str(port), "-u", USER, "-P", PASSWORD, "-q", "1",
                     "-t", "%s/%s/set" % (BASE, box), "-l", "--nodelay"], stdin=subprocess.PIPE, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL)
        time.sleep(0.5)  # mosquitto_pub connected
        journal_start = len(sim("journal").splitlines())
        totals = []
        for i in range(count):
            payload = "ON" if i % 2 == 0 else "OFF"
            after = len(arrivals)
            sent = time.monotonic()
            pub.stdin.write((payload + "\n").encode())
            pub.stdin.flush()
            totals.append((wait_for(payload, after) - sent) * 1000.0)
        spans = library_spans(sim("journal").splitlines()[journal_start:])
        if len(spans) != count:
            raise SystemExit("%d switches in the journal for %d commands" % (len(spans), count))
        beyond = [total - span for total, span in zip(totals, spans)]
        print("MQTT switch over %d commands, 8 boxes (ms): p50 / p99" % count)
        for name, values in (("mosquitto_pub to retained state", totals), ("library calls of the switch", spans),
                             ("beyond the library calls", beyond)):
            print("  %-34s %7.2f / %7.2f" % (name, percentile(values, 0.5), percentile(values, 0.99)))
        if daemon.poll() is not None:
            raise SystemExit("kelvousbd ended during the run")
    finally:
        for process in reversed(processes):
            end_group(process)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
