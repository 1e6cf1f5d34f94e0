#!/usr/bin/env python3
"""kelvousbd on MQTT as a process: the simulated boxes, a real mosquitto
broker started here on 127.0.0.1 with a port and a password file of its own,
mosquitto_sub as the subscriber and mosquitto_pub for the commands, and
kelvousb-c and simpleio-sim as the other processes on the bus.

Every broker, subscriber and daemon runs in a process group of its own and is
ended in tearDown, also when a test fails; every wait is bounded.

Environment: KELVO_BIN_DIR, the build's bin folder (kelvousbd, kelvousb-c,
simpleio-sim and the simulated libSimpleIO-UM.so side by side).
"""
import http.client
import json
import os
import random
import re
import shutil
import socket
import subprocess
import sys
import tempfile
import threading
import time
import unittest
import urllib.parse

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "python"))
from kelvousbd_process import (Kelvousbd, ToolsOnBus, empty_config, end_group, free_port,  # noqa: E402
                               service_environment, start_in_group)

BIN = os.environ.get("KELVO_BIN_DIR", "")
DAEMON = os.path.join(BIN, "kelvousbd")
USER = "kelvo"
# Random per run, so that a client of another test that finds this broker is refused.
PASSWORD = "pw-%d" % random.getrandbits(63)
BASE = "kelvousb/test"
PROBE = "kelvousb-test-probe"


class Broker:
    """mosquitto on 127.0.0.1 with a password file, without persistence."""

    def __init__(self, folder):
        self.folder = folder
        self.port = free_port()
        self.process = None
        passwd = os.path.join(folder, "passwd")
        subprocess.run(["mosquitto_passwd", "-b", "-c", passwd, USER, PASSWORD], check=True, timeout=30,
                       capture_output=True)
        os.chmod(passwd, 0o600)
        self.conf = os.path.join(folder, "mosquitto.conf")
        self.log_file = os.path.join(folder, "mosquitto.log")
        with open(self.conf, "w") as f:
            f.write("listener %d 127.0.0.1\nallow_anonymous false\npassword_file %s\npersistence false\n"
                    % (self.port, passwd))
            f.write("log_dest file %s\nlog_type all\n" % self.log_file)
            if os.geteuid() == 0:
                f.write("user root\n")  # the user mosquitto could not read this private folder

    def start(self):
        self.process = start_in_group(["mosquitto", "-c", self.conf], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + 10
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return
            except OSError:
                if self.process.poll() is not None:
                    raise AssertionError("mosquitto ended at start with %s" % self.process.returncode)
                time.sleep(0.02)
        raise AssertionError("mosquitto took no connections within 10 s")

    def stop(self):
        if self.process is not None:
            end_group(self.process)
            self.process = None

    def pub(self, topic, payload, retain=False, lines=None, file=None, qos=1, timeout=10):
        """One message, or with `lines` one message per line of that text, or
        with `file` the file's content as one message."""
        args = ["mosquitto_pub", "-h", "127.0.0.1", "-p", str(self.port), "-u", USER, "-P", PASSWORD,
                "-q", str(qos), "-t", topic]
        if lines is not None:
            args.append("-l")
        elif file is not None:
            args += ["-f", file]
        else:
            args += ["-m", payload]
        if retain:
            args.append("-r")
        done = subprocess.run(args, input=None if lines is None else lines.encode("utf-8"), timeout=timeout,
                              capture_output=True)
        if done.returncode != 0:
            raise AssertionError("mosquitto_pub on port %d ended with %d: %s; the broker's log:\n%s"
                                 % (self.port, done.returncode, done.stderr.decode("utf-8", "replace").strip(),
                                    self.log()))

    def log(self, tail=3000):
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as f:
                text = f.read()
                return text if tail is None else text[-tail:]
        except OSError:
            return "(none)"

    def whole_log(self):
        return self.log(tail=None)


class Subscriber:
    """mosquitto_sub on `topics` ('#' and the probe's when None), every
    message kept as (retained, topic, payload)."""

    def __init__(self, broker, topics=None):
        self.messages = []
        self._lock = threading.Lock()
        filters = []
        for pattern in (topics or ["#"]) + [PROBE + "/#"]:
            filters += ["-t", pattern]
        self.process = start_in_group(
            ["mosquitto_sub", "-h", "127.0.0.1", "-p", str(broker.port), "-u", USER, "-P", PASSWORD, "-q", "1",
             "-F", "%r %t %p"] + filters,
            stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        for raw in self.process.stdout:
            retained, topic, payload = (raw.decode("utf-8", "replace").rstrip("\n").split(" ", 2) + ["", ""])[:3]
            with self._lock:
                self.messages.append((retained == "1", topic, payload))

    def on(self, topic):
        with self._lock:
            return [(retained, payload) for retained, t, payload in self.messages if t == topic]

    def wait_for(self, topic, payload=None, retained=None, timeout=15.0):
        """The payload of the first message on `topic` that matches, waiting at most `timeout` s."""
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            for is_retained, seen in self.on(topic):
                if (payload is None or seen == payload) and (retained is None or is_retained == retained):
                    return seen
            time.sleep(0.02)
        raise AssertionError("no %r on %s within %s s; seen there: %r%s"
                             % (payload, topic, timeout, self.on(topic), self.context()))

    def hears(self, broker, timeout=10.0):
        """True once a probe published now reaches this subscriber; False when
        mosquitto_sub ended first (it gives up on a refused connection) or
        nothing came within `timeout` s. Until then a message that the test
        waits for could have gone past a subscriber not yet subscribed."""
        probe = "%s/%d" % (PROBE, random.getrandbits(32))
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline and self.process.poll() is None:
            broker.pub(probe, "probe")
            heard_by = time.monotonic() + 0.5
            while time.monotonic() < heard_by:
                if self.on(probe):
                    return True
                time.sleep(0.02)
        return False

    def context(self):
        """What the test knows besides the messages, for a failure's text."""
        return ""

    def close(self):
        end_group(self.process)
        self._reader.join(5)
        self.process.stdout.close()


def peak_memory_kib(process):
    """The process's peak resident memory (VmHWM) in KiB."""
    with open("/proc/%d/status" % process.pid) as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1])
    raise AssertionError("no VmHWM for %d" % process.pid)


def topic(box, leaf):
    return "%s/%s/%s" % (BASE, box, leaf)


class KelvousbdOnMqtt(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kelvousbd-mqtt-test-")
        self.env = service_environment(os.path.join(self.dir, "bus"))
        self.bus = ToolsOnBus(BIN, self.env)
        self.config = empty_config(self.dir)
        self.credentials = os.path.join(self.dir, "credentials")
        with open(self.credentials, "w") as f:
            f.write("%s\n%s\n" % (USER, PASSWORD))
        os.chmod(self.credentials, 0o600)
        self.broker = Broker(self.dir)
        self.closers = [self.broker.stop]
        self.daemons = []
        self.bus.sim("reset")
        self.bus.sim("add", "Büro-KL3")
        self.bus.sim("add", "Lager")
        self.ids = re.findall(r"^\d+\s+(\S+)", self.bus.sim("list"), re.M)
        self.assertEqual(len(self.ids), 2, self.bus.sim("list"))

    def tearDown(self):
        for close in reversed(self.closers):
            close()
        shutil.rmtree(self.dir, ignore_errors=True)

    def arguments(self):
        return ["--config", self.config, "--port", "0", "--listen", "127.0.0.1", "--no-token", "--poll-ms", "200",
                "--mqtt", "mqtt://127.0.0.1:%d" % self.broker.port, "--mqtt-credentials", self.credentials,
                "--mqtt-base", BASE]

    def start(self, arguments=None, env=None):
        daemon = Kelvousbd(DAEMON, arguments or self.arguments(), env or self.env, self.dir)
        self.closers.append(daemon.kill)
        self.daemons.append(daemon)
        self.http_port = daemon.wait_listening()
        return daemon

    def put_alias(self, name, alias):
        connection = http.client.HTTPConnection("127.0.0.1", self.http_port, timeout=20)
        try:
            connection.request("PUT", "/api/v1/boxes/%s/alias" % urllib.parse.quote(name, safe=""),
                               body=json.dumps({"alias": alias}).encode("utf-8"),
                               headers={"Content-Type": "application/json", "Accept": "application/json"})
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def post(self, path):
        connection = http.client.HTTPConnection("127.0.0.1", self.http_port, timeout=20)
        try:
            connection.request("POST", path, headers={"Accept": "application/json"})
            response = connection.getresponse()
            return response.status, response.read()
        finally:
            connection.close()

    def subscriber(self, topics=None):
        """A subscriber that is known to hear the broker (tried three times),
        whose failures quote the log of the service started last."""
        for _ in range(3):
            subscriber = Subscriber(self.broker, topics)
            self.closers.append(subscriber.close)
            subscriber.context = self.service_log
            if subscriber.hears(self.broker):
                return subscriber
        raise AssertionError("mosquitto_sub heard nothing from the broker on port %d" % self.broker.port)

    def service_log(self):
        if not self.daemons:
            return ""
        return "\nkelvousbd's log so far:\n" + "\n".join(self.daemons[-1].log()[-40:])

    def test_states_commands_other_processes_and_hot_plug(self):
        office, store = self.ids
        self.broker.start()
        # A command left on the broker from long ago: it must not switch the box at start.
        self.broker.pub(topic(office, "set"), "ON", retain=True)
        daemon = self.start()
        watch = self.subscriber()
        self.assertEqual(watch.wait_for(topic(office, "state")), "OFF")
        watch.wait_for(topic(office, "availability"), "online")
        watch.wait_for(BASE + "/status", "online")
        config = json.loads(watch.wait_for("homeassistant/switch/kelvousb_2Ftest/%s/config" % office))
        self.assertEqual(config["device"]["name"], "Büro-KL3")
        self.assertEqual(config["state_topic"], topic(office, "state"))
        # Home Assistant's current schema: default_entity_id with its domain, no object_id.
        self.assertNotIn("object_id", config)
        slug = re.sub(r"[^a-z0-9]+", "_", office.lower()).strip("_")
        self.assertEqual(config["default_entity_id"], "switch.kelvousb_kelvousb_2ftest_%s_switch" % slug)
        button = json.loads(watch.wait_for("homeassistant/button/kelvousb_2Ftest/%s/config" % office))
        self.assertNotIn("object_id", button)
        self.assertEqual(button["default_entity_id"], "button.kelvousb_kelvousb_2ftest_%s_reset" % slug)
        attributes = json.loads(watch.wait_for(topic(office, "attributes")))
        self.assertEqual((attributes["alias"], attributes["id"], attributes["index"]), ("Büro-KL3", office, 0))

        # A live command is acted on (and, taken after the retained one, shows that one was looked at).
        self.broker.pub(topic(store, "set"), "on")
        watch.wait_for(topic(store, "state"), "ON")
        self.assertEqual(self.bus.pins(1), "1 0")
        self.assertEqual(self.bus.pins(0), "0 0", "the retained ON did not switch")
        daemon.wait_for_line(r"ignored the retained command \"ON\" on " + re.escape(topic(office, "set")))
        daemon.wait_for_line(r"set \"on\" on %s: ON" % re.escape(topic(store, "set")))

        # Another process switches: seen at the next poll.
        result = subprocess.run([os.path.join(BIN, "kelvousb-c"), "Lager", "aus"], env=self.env,
                                capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 10, result.stderr)
        watch.wait_for(topic(store, "state"), "OFF")

        # A bad payload: an answer, and nothing changed.
        self.broker.pub(topic(office, "set"), "EIN")
        self.assertIn("send ON, OFF, 1 or 0", watch.wait_for(topic(office, "error")))
        self.assertEqual(self.bus.pins(0), "0 0")

        # Hot-plug: a box unplugged goes unavailable and keeps its entity; a new one appears.
        self.bus.sim("remove", "1")
        watch.wait_for(topic(store, "availability"), "offline")
        self.bus.sim("add", "Neu")
        newcomer = re.findall(r"^\d+\s+(\S+)", self.bus.sim("list"), re.M)[-1]
        watch.wait_for(topic(newcomer, "availability"), "online")
        late = self.subscriber()
        self.assertEqual(late.wait_for(topic(store, "availability"), retained=True), "offline")
        late.wait_for("homeassistant/switch/kelvousb_2Ftest/%s/config" % store, retained=True)

    def test_broker_restart_then_kill_then_forget(self):
        office, store = self.ids
        self.broker.start()
        daemon = self.start()
        watch = self.subscriber()
        watch.wait_for(topic(office, "state"), "OFF")
        watch.close()

        self.broker.stop()
        self.broker.start()
        watch = self.subscriber()
        watch.wait_for(topic(office, "state"), "OFF", timeout=20)  # republished after the reconnect
        self.broker.pub(topic(office, "set"), "1")
        watch.wait_for(topic(office, "state"), "ON")
        self.assertEqual(self.bus.pins(0), "1 0")

        # A new alias (written over HTTP): the same entities, the device renamed.
        config_topic = "homeassistant/switch/kelvousb_2Ftest/%s/config" % office
        before = json.loads(watch.wait_for(config_topic))
        status, body = self.put_alias("Büro-KL3", "Werkbank")
        self.assertEqual(status, 200, body)
        deadline = time.monotonic() + 15
        while time.monotonic() < deadline:
            configs = [json.loads(payload) for _, payload in watch.on(config_topic)]
            if configs[-1]["device"]["name"] == "Werkbank":
                break
            time.sleep(0.05)
        self.assertEqual(configs[-1]["device"]["name"], "Werkbank")
        self.assertEqual(configs[-1]["unique_id"], before["unique_id"])
        self.assertEqual(configs[-1]["state_topic"], topic(office, "state"))

        # kill -9: the broker says the last will, and the box stays as it was.
        daemon.kill()
        watch.wait_for(BASE + "/status", "offline")
        self.assertEqual(self.bus.pins(0), "1 0")

        result = subprocess.run([DAEMON, "--config", self.config, "--mqtt", "mqtt://127.0.0.1:%d" % self.broker.port,
                                 "--mqtt-credentials", self.credentials, "--mqtt-base", BASE, "--forget", store],
                                env=self.env, cwd=self.dir, capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)
        late = self.subscriber()
        late.wait_for(topic(office, "state"), "ON", retained=True)
        time.sleep(0.3)  # the broker hands out what it keeps at once; this is only slack
        self.assertEqual(late.on("homeassistant/switch/kelvousb_2Ftest/%s/config" % store), [])
        self.assertEqual(late.on(topic(store, "state")), [])

    def test_two_services_of_one_machine_stay_connected_side_by_side(self):
        # The real boxes' service and the simulated ones', as both ship: one
        # machine, one broker, base topics of their own.
        self.broker.start()
        other_base = BASE + "-sim"
        other_env = service_environment(os.path.join(self.dir, "other-bus"))
        ToolsOnBus(BIN, other_env).sim("add", "Prüfstand")
        first = self.start()
        second = self.start(self.arguments()[:-1] + [other_base], other_env)
        watch = self.subscriber()
        watch.wait_for(BASE + "/status", "online")
        watch.wait_for(other_base + "/status", "online")
        # The broker throws the older connection of an id off when it is
        # taken again; a service thrown off comes back within a second or two.
        time.sleep(4)
        log = self.broker.whole_log()
        takeovers = [line for line in log.splitlines() if "already connected, closing old connection" in line]
        self.assertEqual(takeovers, [], "the broker threw a service off")
        for daemon in (first, second):
            self.assertEqual([line for line in daemon.log() if "lost the broker" in line], [])
        for base in (BASE, other_base):
            self.assertEqual([payload for _, payload in watch.on(base + "/status")], ["online"], base)
        # Each under the id of its own base, and one given by the option.
        for base in (BASE, other_base):
            self.assertEqual(log.count(" as kelvousbd:%s " % base), 1, base)
        named = self.start(self.arguments()[:-1] + ["kelvousb/named", "--mqtt-client-id", "bench-7"], other_env)
        named.wait_for_line("connected to the broker")
        self.assertEqual(self.broker.whole_log().count(" as bench-7 "), 1)

    def test_a_flood_of_announcements_is_one_republish_and_the_state_still_follows(self):
        office, store = self.ids
        self.broker.start()
        # Under AddressSanitizer freed memory waits in a quarantine of 256 MB
        # before it is used again, so that every short-lived message of the
        # flood would count; a small one leaves what the service holds.
        env = dict(self.env)
        env["ASAN_OPTIONS"] = ":".join(filter(None, [env.get("ASAN_OPTIONS"), "quarantine_size_mb=1"]))
        daemon = self.start(env=env)
        config_topic = "homeassistant/switch/kelvousb_2Ftest/%s/config" % office
        watch = self.subscriber([BASE + "/#", config_topic, "homeassistant/status"])
        watch.wait_for(topic(store, "state"), "OFF")
        peak_before = peak_memory_kib(daemon.process)
        started = time.monotonic()
        # Home Assistant's birth message, 100 000 times as fast as the broker takes them.
        self.broker.pub("homeassistant/status", None, lines="online\n" * 100000, qos=0, timeout=120)
        # A box switched by another process meanwhile: the next poll's state
        # reaches the broker's retained topic within a few polls.
        result = subprocess.run([os.path.join(BIN, "kelvousb-c"), "Lager", "ein"], env=self.env,
                                capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 11, result.stderr)  # 11: on
        watch.wait_for(topic(store, "state"), "ON", timeout=5)
        late = self.subscriber([topic(store, "state")])
        self.assertEqual(late.wait_for(topic(store, "state"), retained=True, timeout=5), "ON")
        # The broker hands the flood to every subscriber as one; once this
        # one has all of it, so has the service. Then it is quiet: the one
        # republish left waiting at most (they come a second apart), none after it.
        deadline = time.monotonic() + 60
        while len(watch.on("homeassistant/status")) < 100000 and time.monotonic() < deadline:
            time.sleep(0.1)
        self.assertEqual(len(watch.on("homeassistant/status")), 100000, "the broker did not pass the flood on")
        time.sleep(1.5)
        settled = len(watch.on(config_topic))
        time.sleep(2)
        self.assertEqual(len(watch.on(config_topic)), settled, "still republishing 2 s after the flood")
        self.assertLess(settled, 2 + (time.monotonic() - started), "more than one republish a second")
        grown = peak_memory_kib(daemon.process) - peak_before
        self.assertLess(grown, 16 * 1024, "the flood grew the service's peak memory by %d KiB" % grown)

    def test_a_huge_command_never_reaches_the_service(self):
        office, _ = self.ids
        self.broker.start()
        daemon = self.start()
        watch = self.subscriber([topic(office, "state")])
        watch.wait_for(topic(office, "state"), "OFF")
        peak_before = peak_memory_kib(daemon.process)
        huge = os.path.join(self.dir, "huge")
        with open(huge, "wb") as f:
            f.write(b"ON" * (50 * 1024 * 1024))
        self.broker.pub(topic(office, "set"), None, file=huge, timeout=60)
        os.remove(huge)
        # The broker drops it for the service, which still follows the next command.
        self.broker.pub(topic(office, "set"), "ON")
        watch.wait_for(topic(office, "state"), "ON")
        self.assertEqual(self.bus.pins(0), "1 0")
        self.assertIn("Dropping too large outgoing PUBLISH", self.broker.whole_log())
        grown = peak_memory_kib(daemon.process) - peak_before
        self.assertLess(grown, 16 * 1024, "the payload grew the service's peak memory by %d KiB" % grown)

    def forget(self, box):
        result = subprocess.run([DAEMON, "--config", self.config, "--mqtt", "mqtt://127.0.0.1:%d" % self.broker.port,
                                 "--mqtt-credentials", self.credentials, "--mqtt-base", BASE, "--forget", box],
                                env=self.env, cwd=self.dir, capture_output=True, timeout=30)
        self.assertEqual(result.returncode, 0, result.stderr)

    def retained(self, topics):
        """What the broker keeps on `topics`, as a new subscriber gets it."""
        late = self.subscriber(topics)
        time.sleep(0.3)  # the broker hands out what it keeps at once; this is only slack
        kept = {t: [payload for retained, payload in late.on(t) if retained] for t in topics}
        late.close()
        return kept

    def test_a_box_forgotten_while_the_service_runs_stays_forgotten(self):
        office, store = self.ids
        self.broker.start()
        daemon = self.start()
        watch = self.subscriber()
        watch.wait_for(topic(store, "state"), "OFF")
        self.bus.sim("remove", "1")
        watch.wait_for(topic(store, "availability"), "offline")
        self.forget(store)
        daemon.wait_for_line("forgot the box %s" % re.escape(store))
        store_config = "homeassistant/switch/kelvousb_2Ftest/%s/config" % store
        office_config = "homeassistant/switch/kelvousb_2Ftest/%s/config" % office
        # Home Assistant starts again, and the broker restarts without its
        # database: the service publishes everything again, but not the box.
        self.broker.pub("homeassistant/status", "online")
        time.sleep(1.5)
        kept = self.retained([store_config, topic(store, "availability"), office_config])
        self.assertEqual(kept[store_config], [])
        self.assertEqual(kept[topic(store, "availability")], [])
        self.assertEqual(len(kept[office_config]), 1)
        watch.close()
        self.broker.stop()
        self.broker.start()
        watch = self.subscriber([BASE + "/status"])
        watch.wait_for(BASE + "/status", "online", timeout=20)
        time.sleep(0.5)
        kept = self.retained([store_config, topic(store, "state"), office_config])
        self.assertEqual(kept[store_config], [])
        self.assertEqual(kept[topic(store, "state")], [])
        self.assertEqual(len(kept[office_config]), 1)

    def test_a_state_or_availability_spoofed_by_another_client_is_put_back(self):
        office, store = self.ids
        self.broker.start()
        daemon = self.start()
        watch = self.subscriber()
        watch.wait_for(topic(office, "state"), "OFF")
        watch.wait_for(topic(store, "availability"), "online")
        self.broker.pub(topic(office, "state"), "ON", retain=True)
        self.broker.pub(topic(store, "availability"), "offline", retain=True)
        daemon.wait_for_line(r"%s carried \"ON\" from another client; put back \"OFF\"" % re.escape(topic(office, "state")))
        daemon.wait_for_line(r"%s carried \"offline\"" % re.escape(topic(store, "availability")))
        kept = self.retained([topic(office, "state"), topic(store, "availability")])
        self.assertEqual(kept[topic(office, "state")], ["OFF"])
        self.assertEqual(kept[topic(store, "availability")], ["online"])
        self.assertEqual(self.bus.pins(0), "0 0", "nothing was switched")
        # The service's own publications are not taken for someone else's.
        self.broker.pub(topic(office, "set"), "ON")
        watch.wait_for(topic(office, "state"), "ON")
        time.sleep(0.5)
        self.assertEqual(len([line for line in daemon.log() if "from another client" in line]), 2, daemon.log())

    def test_an_off_during_a_reset_switches_off_and_cancels_its_switch_on(self):
        office, store = self.ids
        self.broker.start()
        daemon = self.start()
        watch = self.subscriber([BASE + "/#"])
        for box in (office, store):
            self.broker.pub(topic(box, "set"), "ON")
            watch.wait_for(topic(box, "state"), "ON")
        # All off over HTTP (the page's "alle AUS") while one box is in its reset.
        self.broker.pub(topic(office, "reset"), "PRESS")
        daemon.wait_for_line(r"reset \"PRESS\" on %s: resetting, OFF" % re.escape(topic(office, "reset")))
        status, body = self.post("/api/v1/all/off")
        self.assertEqual(status, 200, body)
        self.assertEqual([box["state"] for box in json.loads(body)], ["off", "off"], body)
        self.assertEqual((self.bus.pins(0), self.bus.pins(1)), ("0 0", "0 0"))
        # A box's own off over MQTT during its reset.
        self.broker.pub(topic(store, "reset"), "PRESS")
        daemon.wait_for_line(r"reset \"PRESS\" on %s: resetting, OFF" % re.escape(topic(store, "reset")))
        self.broker.pub(topic(store, "set"), "OFF")
        daemon.wait_for_line(r"set \"OFF\" on %s: OFF" % re.escape(topic(store, "set")))
        # Past both resets' 5000 ms: both boxes still off, neither resetting.
        time.sleep(5.5)
        self.assertEqual((self.bus.pins(0), self.bus.pins(1)), ("0 0", "0 0"))
        for box in (office, store):
            attributes = json.loads(self.retained([topic(box, "attributes")])[topic(box, "attributes")][-1])
            self.assertEqual((attributes["state"], attributes["resetting"]), ("off", False), box)


if __name__ == "__main__":
    if not os.path.exists(DAEMON):
        raise SystemExit("KELVO_BIN_DIR must name the build's bin folder with kelvousbd")
    unittest.main(verbosity=2)
