#!/usr/bin/python3
"""kelvousbd in a fleet: N hosts on loopback, each over 8 simulated boxes of
its own, named by --machine-name and without the HTTP face, against one real
mosquitto (with a password file) that this program starts and ends; an
observer reads the broker as Home Assistant does. It prints every figure with
its aim and whether it is met:

  cold start        from the first launch to all hosts online and all N x 16
                    discovery configs seen, then kept (retained: a client that
                    comes later gets them all, with unique ids and topics)
  idle              broker messages per minute while nothing changes, the
                    resident memory and threads per host, the processor per host
  command           a command to a random box, publish to the state's arrival,
                    p50 and p99: fleet idle, and while 10 % of the fleet's
                    boxes switch each second (other boxes than the timed ones)
  broker restart    from the broker back to all hosts online again, none
                    having ended; the largest share of the hosts' connection
                    attempts (from the stop on) in any one second

With --bridge the hosts use an edge broker that mosquitto's bridge joins to
a central one, which the observer and the commands use; the restart is the
edge broker's. With --http every host has its HTTP face too.

    bench/fleet_bench.py BIN_DIR [--hosts N] [--idle-s S] [--commands K] [--limit-s L] [--http] [--bridge]

Bounded: every wait has its own limit and the whole run ends after L s
(default 600); every host and the broker are ended by their process groups.
"""
import argparse
import os
import random
import shutil
import signal
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "testing", "python"))
from mqtt_fleet import (BOXES_PER_HOST, BRIDGE_STATE_TOPIC, Fleet, Mosquitto, Observer, busiest_share,  # noqa: E402
                        collisions, percentile)


class Figures:
    def __init__(self):
        self.rows = []

    def add(self, name, value, aim, met):
        self.rows.append((name, value, aim, met))
        print("  %-58s %-22s %-14s %s" % (name, value, aim, "met" if met else "MISSED"), flush=True)


def parse():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("bin_dir")
    parser.add_argument("--hosts", type=int, default=200)
    parser.add_argument("--idle-s", type=float, default=60.0)
    parser.add_argument("--commands", type=int, default=200)
    parser.add_argument("--limit-s", type=float, default=600.0)
    parser.add_argument("--http", action="store_true", help="each host with its HTTP face too")
    parser.add_argument("--bridge", action="store_true", help="the hosts on an edge broker bridged to a central one")
    return parser.parse_args()


def timed_commands(observer, fleet, count, rng):
    """`count` commands, each to box 0 of a random host, the state's way back in ms."""
    latencies = []
    for _ in range(count):
        host = rng.choice(fleet.hosts)
        box = fleet.box_ids[0]
        state_topic = "%s/%s/state" % (host.base, box)
        payload = "OFF" if observer.latest.get(state_topic) == "ON" else "ON"
        ms = observer.time_command("%s/%s/set" % (host.base, box), state_topic, payload)
        if ms is None:
            raise SystemExit("no %s on %s within 10 s:\n%s" % (payload, state_topic, fleet.log_of(host)))
        latencies.append(ms)
        time.sleep(0.02)
    return latencies


class Switching:
    """A client that switches `rate` random boxes a second (boxes 1..7 of the
    hosts, never the timed box 0) until stopped."""

    def __init__(self, port, fleet, rate, rng):
        self.observer = Observer(port, "fleet-load", topics=("kelvousb/+/status",)).connect()
        self.targets = ["%s/%s/set" % (host.base, box) for host in fleet.hosts for box in fleet.box_ids[1:]]
        self.rate = rate
        self.rng = rng
        self.sent = 0
        self._stop = threading.Event()
        self._thread = threading.Thread(target=self._run, daemon=True)

    def _run(self):
        started = time.monotonic()
        while not self._stop.is_set():
            due = started + self.sent / self.rate
            wait = due - time.monotonic()
            if wait > 0:
                self._stop.wait(wait)
                continue
            self.observer.publish(self.rng.choice(self.targets), self.rng.choice(("ON", "OFF")))
            self.sent += 1

    def __enter__(self):
        self._thread.start()
        return self

    def __exit__(self, *_):
        self._stop.set()
        self._thread.join(5)
        self.observer.close()


def main():
    args = parse()
    rng = random.Random(28)
    folder = tempfile.mkdtemp(prefix="kelvo-fleet-bench-")
    closers = []

    def out_of_time(*_):
        raise SystemExit("the run reached its limit of %s s" % args.limit_s)

    signal.signal(signal.SIGALRM, out_of_time)
    signal.alarm(int(args.limit_s))
    try:
        n = args.hosts
        central = None
        if args.bridge:
            central = Mosquitto(folder, "central")
            central.start()
            closers.append(central.stop)
        broker = Mosquitto(folder, "broker", bridge_to=central.port if central else None)
        broker.start()
        closers.append(broker.stop)
        home = central or broker  # where the observer and the commands are
        fleet = Fleet(args.bin_dir, folder, n, broker.port, http=args.http,
                      extra=["--mqtt-bridge-state", BRIDGE_STATE_TOPIC] if central else [])
        closers.append(fleet.stop)
        bases = [host.base for host in fleet.hosts]
        configs_wanted = n * BOXES_PER_HOST * 2
        observer = Observer(home.port, "fleet-observer").connect()
        closers.append(observer.close)
        with open("/proc/loadavg") as f:
            load = f.read().split()[:3]
        print("fleet of %d hosts x %d boxes%s%s on %d processors, load average before %s"
              % (n, BOXES_PER_HOST, " with HTTP" if args.http else "", ", bridged" if central else "",
                 os.cpu_count(), " ".join(load)), flush=True)
        print("  %-58s %-22s %-14s %s" % ("figure", "measured", "aim", ""))
        figures = Figures()

        if central and observer.wait(lambda: observer.latest.get(BRIDGE_STATE_TOPIC) == "1", 15) is None:
            raise SystemExit("the bridge did not stand within 15 s:\n" + broker.log())
        launched = fleet.launch()
        ready = observer.wait(lambda: observer.online(bases) == n and observer.config_count() == configs_wanted, 120)
        if ready is None:
            raise SystemExit("after 120 s: %d of %d online, %d of %d configs; ended: %r"
                             % (observer.online(bases), n, observer.config_count(), configs_wanted, fleet.ended()))
        figures.add("cold start to all online, every config (s)", "%.2f" % (ready - launched), "<= 30", ready - launched <= 30)
        late = Observer(home.port, "fleet-late").connect()
        late.wait(lambda: late.config_count() == configs_wanted, 20)
        kept = late.configs()
        late.close()
        shared = collisions(kept)
        figures.add("discovery configs retained", "%d of %d" % (len(kept), configs_wanted), "all",
                    len(kept) == configs_wanted)
        figures.add("unique ids and topics shared across hosts", str(len(shared)), "0", not shared)
        for line in shared[:5]:
            print("    " + line)

        time.sleep(3)  # the last publications of the start have settled
        idle_from = time.monotonic()
        cpu_before = sum(cpu for _, _, cpu in fleet.proc_figures())
        time.sleep(args.idle_s)
        idle_s = time.monotonic() - idle_from
        procs = fleet.proc_figures()
        cpu_after = sum(cpu for _, _, cpu in procs)
        messages = observer.count_since(idle_from) * 60.0 / idle_s
        figures.add("broker messages per minute, idle", "%.1f" % messages, "0", messages == 0)
        rss = [kib / 1024.0 for kib, _, _ in procs]
        figures.add("resident memory per idle host (MiB, median / max)",
                    "%.2f / %.2f" % (percentile(rss, 0.5), max(rss)), "<= 10", max(rss) <= 10)
        threads = sorted({count for _, count, _ in procs})
        figures.add("threads per host", "/".join(map(str, threads)), "report", True)
        share = (cpu_after - cpu_before) / idle_s / len(procs) * 100.0
        figures.add("processor per idle host (% of a core)", "%.3f" % share, "<= 0.5", share <= 0.5)

        idle = timed_commands(observer, fleet, args.commands, rng)
        figures.add("command to state, fleet idle (ms, p50 / p99)",
                    "%.2f / %.2f" % (percentile(idle, 0.5), percentile(idle, 0.99)), "p99 <= 20",
                    percentile(idle, 0.99) <= 20)
        rate = n * BOXES_PER_HOST / 10.0
        with Switching(home.port, fleet, rate, rng) as load:
            time.sleep(1)
            busy = timed_commands(observer, fleet, args.commands, rng)
            load_from = load.sent
        figures.add("the same while %.0f boxes switch a second (ms)" % rate,
                    "%.2f / %.2f" % (percentile(busy, 0.5), percentile(busy, 0.99)), "p99 <= 50",
                    percentile(busy, 0.99) <= 50)
        print("    (%d switching commands sent)" % load_from)

        time.sleep(3)
        stopped = time.monotonic()
        broker.stop()
        back = broker.start()
        if central:  # the central broker keeps what it had: every host must be heard anew
            again = observer.wait(lambda: observer.heard_online(bases, back) == n, 120)
        else:  # the broker lost everything: a new observer gets what it has again
            observer.close()
            closers.remove(observer.close)
            observer = Observer(home.port, "fleet-observer-again").connect()
            closers.append(observer.close)
            again = observer.wait(lambda: observer.online(bases) == n and observer.config_count() == configs_wanted,
                                  120)
        ended = fleet.ended()
        if again is None:
            raise SystemExit("after the restart: %d of %d online, ended: %r" % (observer.online(bases), n, ended))
        figures.add("broker restart to all online again (s)", "%.2f" % (again - back), "<= 15",
                    again - back <= 15 and not ended)
        attempts = fleet.attempts_since(stopped)
        busiest = busiest_share(attempts)
        figures.add("reconnect attempts in the busiest second",
                    "%.0f %% of %d" % (busiest * 100, len(attempts)), "<= 15 %", busiest <= 0.15)
        figures.add("the same in the busiest tenth of a second", "%.0f %%" % (busiest_share(attempts, 0.1) * 100),
                    "report", True)
        figures.add("hosts that ended", str(len(ended)), "0", not ended)
        drops = broker.drops() + (central.drops() if central else 0)
        figures.add("times a broker dropped messages for a client", str(drops), "0", drops == 0)
        with open("/proc/loadavg") as f:
            print("load average after: %s" % " ".join(f.read().split()[:3]))
        missed = [name for name, _, _, met in figures.rows if not met]
        print("aims missed: %s" % (", ".join(missed) if missed else "none"))
    finally:
        signal.alarm(0)
        for close in reversed(closers):
            try:
                close()
            except Exception as error:  # every closer runs, whatever the one before did
                print("closing: %s" % error, file=sys.stderr)
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
