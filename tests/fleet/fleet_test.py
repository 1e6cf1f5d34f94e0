#!/usr/bin/python3
"""kelvousbd as a fleet of 20 hosts at one site: each host over 8 simulated
boxes of its own, named by --machine-name, without the HTTP face; the hosts
report to an edge mosquitto, which mosquitto's own bridge joins to a central
one, where an observer reads as Home Assistant does.

It checks, through the bridge: every host online with every discovery config
retained, unique ids and topics that no two hosts share, a command from the
central side switching a box, a host's last will; and when the edge broker
goes away and comes back: the bridge's own notification, the hosts back
online, their connection attempts spread in time rather than in lockstep,
the first wait after the loss drawn over 13 s.

Every broker and host runs in a process group of its own and is ended in
tearDown; every wait is bounded. Environment: KELVO_BIN_DIR, the build's bin
folder (kelvousbd, simpleio-sim and the simulated libSimpleIO-UM.so).
"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "python"))
from mqtt_fleet import (BOXES_PER_HOST, BRIDGE_STATE_TOPIC, Fleet, Mosquitto, Observer,  # noqa: E402
                        available, busiest_share, collisions, listening_sockets)

BIN = os.environ.get("KELVO_BIN_DIR", "")
HOSTS = 20
CONFIGS = HOSTS * BOXES_PER_HOST * 2  # a switch and a restart button per box


class FleetAtABridgedSite(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kelvousbd-fleet-test-")
        self.closers = []
        self.central = Mosquitto(self.dir, "central")
        self.central.start()
        self.closers.append(self.central.stop)
        self.edge = Mosquitto(self.dir, "edge", bridge_to=self.central.port)
        self.edge.start()
        self.closers.append(self.edge.stop)
        self.fleet = Fleet(BIN, self.dir, HOSTS, self.edge.port, extra=["--mqtt-bridge-state", BRIDGE_STATE_TOPIC])
        self.closers.append(self.fleet.stop)
        self.bases = [host.base for host in self.fleet.hosts]
        self.home = self.observer(self.central, "home")
        # The bridge stands before the hosts start, so that the observer sees them come.
        self.wait_for(self.home, lambda: self.home.latest.get(BRIDGE_STATE_TOPIC) == "1", 15, "the bridge up")

    def tearDown(self):
        for close in reversed(self.closers):
            close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def observer(self, broker, name, topics=None):
        observer = Observer(broker.port, name, **({"topics": topics} if topics else {})).connect()
        self.closers.append(observer.close)
        return observer

    def wait_for(self, observer, predicate, timeout, what):
        if observer.wait(predicate, timeout) is None:
            host = self.fleet.hosts[0]
            self.fail("no %s within %s s (%d of %d hosts online, %d of %d configs; ended: %r)\n"
                      "%s's log:\n%s\nedge broker:\n%s\ncentral broker:\n%s"
                      % (what, timeout, observer.online(self.bases), HOSTS, observer.config_count(), CONFIGS,
                         self.fleet.ended(), host.name, self.fleet.log_of(host), self.edge.log(),
                         self.central.log()))

    def everyone_online(self, observer):
        return lambda: observer.online(self.bases) == HOSTS and observer.config_count() == CONFIGS

    def test_cold_start_commands_will_and_an_edge_restart_through_the_bridge(self):
        self.fleet.launch()
        self.wait_for(self.home, self.everyone_online(self.home), 30, "fleet online at the centre")
        self.assertEqual(self.fleet.ended(), [])
        # Without the HTTP face no host listens anywhere, nor starts its threads.
        for host in self.fleet.hosts:
            self.assertEqual(listening_sockets(host.process.pid), set(), host.name)
        self.assertLessEqual(max(threads for _, threads, _ in self.fleet.proc_figures()), 8)

        # Retained at the centre: a client that comes now gets every config, none shared.
        late = self.observer(self.central, "late")
        self.wait_for(late, lambda: late.config_count() == CONFIGS, 10, "every config retained")
        configs = late.configs()
        self.assertEqual(collisions(configs), [])
        self.assertEqual(len({config["unique_id"] for config in configs.values()}), CONFIGS)
        # Each entity is available while its service, its box and the site's bridge are.
        for topic, config in configs.items():
            self.assertEqual([entry["topic"] for entry in config["availability"]][2:], [BRIDGE_STATE_TOPIC], topic)
            self.assertEqual(config["availability_mode"], "all", topic)
        self.wait_for(late, lambda: all(available(config, late.latest) for config in configs.values()), 10,
                      "every entity available")
        nodes = {re.match(r"homeassistant/\w+/([^/]+)/", topic).group(1) for topic in configs}
        self.assertEqual(nodes, {"kelvousb_2F" + host.name for host in self.fleet.hosts})
        # Each host its own client id at the broker: none was thrown off by another.
        self.assertNotIn("already connected", self.edge.log(whole=True))

        # A command from the central side switches the box and comes back as its state.
        host, box = self.fleet.hosts[7], self.fleet.box_ids[3]
        state = "%s/%s/state" % (host.base, box)
        self.wait_for(late, lambda: late.latest.get(state) == "OFF", 10, "the retained OFF on " + state)
        self.assertIsNotNone(self.home.time_command("%s/%s/set" % (host.base, box), state, "ON"), state)
        pins = subprocess.run([os.path.join(BIN, "simpleio-sim"), "pins", "3"], capture_output=True, timeout=30,
                              env=dict(os.environ, SIMPLEIO_SIM_BUS=host.bus))
        self.assertEqual(pins.stdout.decode().strip(), "1 0")

        # A host killed: its last will, said by the edge broker, reaches the centre.
        gone = self.fleet.hosts[11]
        self.fleet.kill_host(gone)
        self.wait_for(self.home, lambda: self.home.latest.get(gone.base + "/status") == "offline", 10,
                      "the last will of " + gone.name)
        bases = [base for base in self.bases if base != gone.base]

        # The edge broker goes away: the centre is told by the bridge's own
        # notification, retained. The hosts' statuses there stay as the bridge
        # last carried them (the wills the edge said as it ended that passed
        # the bridge before it closed are "offline", the others "online"):
        # only the notification tells the truth for every host of the site.
        stopped = time.monotonic()
        self.edge.stop()
        self.wait_for(self.home, lambda: self.home.latest.get(BRIDGE_STATE_TOPIC) == "0", 10,
                      "the bridge's notification of its end")
        watcher = self.observer(self.central, "watcher", topics=("kelvousb/#",))
        statuses = lambda: {watcher.latest.get(base + "/status") for base in self.bases}  # noqa: E731
        self.wait_for(watcher, lambda: watcher.latest.get(BRIDGE_STATE_TOPIC) == "0"
                      and None not in statuses(), 5, "the retained notification beside every status")
        self.assertLessEqual(statuses(), {"online", "offline"})
        # With the notification among their availabilities, every entity of the site is unavailable.
        self.assertEqual([topic for topic, config in configs.items() if available(config, watcher.latest)], [])

        time.sleep(2)  # every host has tried and failed at least once
        back = self.edge.start()
        self.wait_for(self.home, lambda: self.home.latest.get(BRIDGE_STATE_TOPIC) == "1", 15, "the bridge again")
        # The centre kept the statuses from before: each host must be heard anew.
        self.wait_for(self.home, lambda: self.home.heard_online(bases, back) == HOSTS - 1, 25,
                      "every host heard online again")
        after = self.observer(self.central, "after")
        self.wait_for(after, lambda: after.online(bases) == HOSTS - 1
                      and after.config_count() == CONFIGS, 10, "every host online in what the centre keeps")
        self.wait_for(after, lambda: all(available(config, after.latest) for topic, config in configs.items()
                                         if gone.base.replace("/", "_2F") not in topic), 10,
                      "every entity of a running host available again")
        self.assertEqual(self.fleet.ended(), [(gone.name, -9)])
        attempts = self.fleet.attempts_since(stopped)
        self.assertGreaterEqual(len(attempts), HOSTS - 1)
        # In lockstep every host tries within the same few milliseconds after
        # the same wait (all 19 within 40 ms, seen before the waits were
        # drawn at random); drawn, no tenth of a second holds 40 % of them.
        self.assertLess(busiest_share(attempts, 0.1), 0.4,
                        "attempts at %r" % [round(stamp - stopped, 2) for stamp in attempts])
        # The first wait after the loss is drawn uniformly over 0..13 s: for
        # 19 hosts, 8 or more under 1 s has a chance of 4 in 100 000 (the
        # binomial tail of 19 draws at 1/13), and the longest under 6.5 s one
        # of 2 in 1 000 000 (1/2 to the 19th). A 1 s ceiling put all 19
        # under 1 s.
        waits = self.fleet.waits_after_loss_since(stopped)
        self.assertEqual(len(waits), HOSTS - 1, waits)
        self.assertLessEqual(waits[-1], 13.0, waits)
        self.assertLess(len([wait for wait in waits if wait < 1.0]), 8, waits)
        self.assertGreater(waits[-1], 6.5, waits)


if __name__ == "__main__":
    if not os.path.exists(os.path.join(BIN, "kelvousbd")):
        raise SystemExit("KELVO_BIN_DIR must name the build's bin folder with kelvousbd")
    unittest.main(verbosity=2)
