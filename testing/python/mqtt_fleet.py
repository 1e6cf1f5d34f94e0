"""A fleet of kelvousbd hosts on loopback, the brokers they report to, and an
observer that reads the broker as Home Assistant does, for the fleet test and
the fleet benchmark.

Each host is one kelvousbd over a simulated bus of its own (a bus file in its
own folder), named by --machine-name (so its topics and client id are its
own) and without the HTTP face (--no-http). The brokers are real mosquitto
processes with a password file, started and ended here: one alone, or an edge
broker that the hosts use, bridged by mosquitto's own bridge to a central one
that the observer uses. The observer is paho's MQTT client (Debian's
python3-paho-mqtt, for the system's python3).

Every process runs in a process group of its own (kelvousbd_process) and is
ended by its id; every wait is bounded.
"""
import json
import os
import random
import re
import selectors
import shutil
import signal
import socket
import subprocess
import sys
import threading
import time

try:
    import paho.mqtt.client as paho
except ImportError:
    # Debian's package, for a python3 of its own beside the system's (pure Python).
    sys.path.append("/usr/lib/python3/dist-packages")
    try:
        import paho.mqtt.client as paho
    except ImportError as missing:
        raise SystemExit("paho-mqtt is missing: apt-get install python3-paho-mqtt (%s)" % missing)

from kelvousbd_process import end_group, free_port, run_tool, service_environment, start_in_group

USER = "fleet"
# Random per run, so that a client of another run that finds these brokers is refused.
PASSWORD = "fleet-%d" % random.getrandbits(63)
BOXES_PER_HOST = 8
DISCOVERY_PREFIX = "homeassistant"
# The edge broker tells the central one whether the bridge stands here (1 or 0, retained).
BRIDGE_STATE_TOPIC = "kelvousb/bridge/edge/state"
# QoS 1 messages a broker queues for one client: a fleet's start, 200 hosts
# x 41 retained messages, and then some.
QUEUED_PER_CLIENT = 20000
# What a host logs for each connection attempt: refused, failed or accepted.
ATTEMPT = re.compile(r"(cannot connect to|connected to) the broker")
# What a host logs when a connection that was up is lost: the wait it drew.
LOSS = re.compile(r"lost the broker \(.*\); trying again in ([0-9]+\.[0-9]+) s")


def host_name(index):
    return "host-%03d" % index


def base_of(index):
    return "kelvousb/" + host_name(index)


def bridge_section(remote_port):
    """The edge broker's bridge to the central one: every topic the hosts
    publish goes out (states, availability, attributes, errors, the service's
    status and its last will, the discovery configs), the commands and Home
    Assistant's birth come in; retained messages keep their flag; the bridge's
    own state is told on both sides; a lost bridge leaves no session behind on
    the central broker, so that no command queued there is delivered late."""
    return "\n".join([
        "connection edge-to-central",
        "address 127.0.0.1:%d" % remote_port,
        "remote_username %s" % USER,
        "remote_password %s" % PASSWORD,
        "remote_clientid kelvousb-edge",
        "cleansession true",
        "try_private true",
        "notifications true",
        "notification_topic %s" % BRIDGE_STATE_TOPIC,
        "restart_timeout 1 5",
        "topic kelvousb/+/status out 1",
        "topic kelvousb/+/+/state out 1",
        "topic kelvousb/+/+/availability out 1",
        "topic kelvousb/+/+/attributes out 1",
        "topic kelvousb/+/+/error out 1",
        "topic kelvousb/+/+/set in 1",
        "topic kelvousb/+/+/reset in 1",
        "topic %s/switch/# out 1" % DISCOVERY_PREFIX,
        "topic %s/button/# out 1" % DISCOVERY_PREFIX,
        "topic %s/status in 1" % DISCOVERY_PREFIX,
        "",
    ])


class Mosquitto:
    """One mosquitto on 127.0.0.1 with a password file, without persistence;
    with `bridge_to` (the central broker's port), the edge of a bridged site.
    Its log has a timestamp per line. It is set as a fleet's broker should
    be: it sends without Nagle's delay (set_tcp_nodelay; by default it holds
    a small message until the last one is acknowledged, up to 40 ms), and it
    queues enough for a subscriber that reads slower than a fleet starts (by
    default it drops what passes 1000 QoS 1 messages queued for one client,
    and a subscriber like Home Assistant then lacks discovery configs)."""

    def __init__(self, folder, name, bridge_to=None):
        self.folder = os.path.join(folder, name)
        os.makedirs(self.folder, exist_ok=True)
        self.name = name
        self.port = free_port()
        self.process = None
        passwd = os.path.join(self.folder, "passwd")
        subprocess.run(["mosquitto_passwd", "-b", "-c", passwd, USER, PASSWORD], check=True, timeout=30,
                       capture_output=True)
        os.chmod(passwd, 0o600)
        self.conf = os.path.join(self.folder, "mosquitto.conf")
        self.log_file = os.path.join(self.folder, "mosquitto.log")
        with open(self.conf, "w") as f:
            f.write("per_listener_settings false\nallow_anonymous false\npassword_file %s\npersistence false\n"
                    % passwd)
            f.write("listener %d 127.0.0.1\nmax_keepalive 60\nset_tcp_nodelay true\nmax_queued_messages %d\n"
                    % (self.port, QUEUED_PER_CLIENT))
            f.write("log_dest file %s\nlog_type error\nlog_type warning\nlog_type notice\n" % self.log_file)
            if os.geteuid() == 0:
                f.write("user root\n")  # the user mosquitto could not read this private folder
            if bridge_to is not None:
                f.write(bridge_section(bridge_to))

    def start(self, timeout=10.0):
        self.process = start_in_group(["mosquitto", "-c", self.conf], stdout=subprocess.DEVNULL,
                                      stderr=subprocess.DEVNULL)
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return time.monotonic()
            except OSError:
                if self.process.poll() is not None:
                    raise AssertionError("mosquitto %s ended at start with %s:\n%s"
                                         % (self.name, self.process.returncode, self.log()))
                time.sleep(0.01)
        raise AssertionError("mosquitto %s took no connections within %s s" % (self.name, timeout))

    def stop(self):
        if self.process is not None:
            end_group(self.process)
            self.process = None

    def log(self, whole=False):
        try:
            with open(self.log_file, encoding="utf-8", errors="replace") as f:
                text = f.read()
                return text if whole else text[-3000:]
        except OSError:
            return "(none)"

    def drops(self):
        """How often the broker logged that it dropped messages for a client."""
        return self.log(whole=True).count("messages are being dropped")


class Host:
    """One kelvousbd of the fleet; its standard error's lines with the
    monotonic time they were read."""

    def __init__(self, index, folder):
        self.index = index
        self.name = host_name(index)
        self.base = base_of(index)
        self.folder = folder
        self.bus = os.path.join(folder, "bus")
        self.process = None
        self.lines = []  # (time, line)


class Fleet:
    """`count` hosts over `BOXES_PER_HOST` simulated boxes each, all on the
    broker at `broker_port`. One thread reads every host's log."""

    def __init__(self, bin_dir, folder, count, broker_port, poll_ms=2000, http=False, extra=()):
        self.bin_dir = os.path.abspath(bin_dir)
        self.folder = folder
        self.broker_port = broker_port
        self.poll_ms = poll_ms
        self.http = http  # each host with its HTTP face too, as by default on both loopback addresses
        self.extra = list(extra)  # more options for every host
        self.hosts = [Host(i, os.path.join(folder, host_name(i))) for i in range(count)]
        self.credentials = os.path.join(folder, "credentials")
        with open(self.credentials, "w") as f:
            f.write("%s\n%s\n" % (USER, PASSWORD))
        os.chmod(self.credentials, 0o600)
        self.config = os.path.join(folder, "kelvousbd.conf")
        with open(self.config, "w") as f:
            f.write("# empty: every setting is given on the command line\n")
        self._lock = threading.Lock()
        self._selector = selectors.DefaultSelector()
        self._reader = None
        self.box_ids = self._prepare_buses()

    def _prepare_buses(self):
        """One bus of 8 boxes made by simpleio-sim, copied to every host's
        folder; the boxes' ids (the same on every host, as on identical
        machines)."""
        template = os.path.join(self.folder, "template-bus")
        env = service_environment(template)
        for args in [["reset"]] + [["add", "Box%d" % i] for i in range(BOXES_PER_HOST)]:
            result = run_tool(self.bin_dir, "simpleio-sim", args, env)
            if result.returncode != 0:
                raise AssertionError("simpleio-sim %s: %s" % (args, result.stderr.decode("utf-8", "replace")))
        listing = run_tool(self.bin_dir, "simpleio-sim", ["list"], env).stdout.decode("utf-8")
        ids = re.findall(r"^\d+\s+(\S+)", listing, re.M)
        if len(ids) != BOXES_PER_HOST:
            raise AssertionError("the template bus holds %r" % listing)
        for host in self.hosts:
            os.makedirs(host.folder, exist_ok=True)
            shutil.copyfile(template, host.bus)
        return ids

    def arguments(self, host):
        face = (["--port", "0", "--listen", "127.0.0.1", "--listen", "::1", "--no-token"] if self.http
                else ["--no-http"])
        return [os.path.join(self.bin_dir, "kelvousbd"), "--config", self.config] + face + [
                "--machine-name", host.name, "--poll-ms", str(self.poll_ms),
                "--mqtt", "mqtt://127.0.0.1:%d" % self.broker_port, "--mqtt-credentials", self.credentials] + self.extra

    def launch(self):
        """Starts every host at once; the monotonic time of the first start."""
        started = time.monotonic()
        for host in self.hosts:
            self.start_host(host)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()
        return started

    def start_host(self, host):
        host.process = start_in_group(self.arguments(host), env=service_environment(host.bus), cwd=host.folder,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        os.set_blocking(host.process.stderr.fileno(), False)
        with self._lock:
            self._selector.register(host.process.stderr, selectors.EVENT_READ, (host, [b""]))

    def _read(self):
        while True:
            with self._lock:
                if not self._selector.get_map():
                    return
            for key, _ in self._selector.select(0.2):
                host, pending = key.data
                stamp = time.monotonic()
                try:
                    chunk = os.read(key.fileobj.fileno(), 65536)
                except BlockingIOError:
                    continue
                except (OSError, ValueError):
                    chunk = b""
                if not chunk:
                    with self._lock:
                        self._selector.unregister(key.fileobj)
                    continue
                pending[0] += chunk
                *complete, pending[0] = pending[0].split(b"\n")
                with self._lock:
                    host.lines.extend((stamp, line.decode("utf-8", "replace")) for line in complete)

    def log_of(self, host, last=30):
        with self._lock:
            return "\n".join(line for _, line in host.lines[-last:])

    def attempts_since(self, since):
        """The monotonic times of every host's connection attempts after `since`."""
        with self._lock:
            return sorted(stamp for host in self.hosts for stamp, line in host.lines
                          if stamp >= since and ATTEMPT.search(line))

    def waits_after_loss_since(self, since):
        """Each host's first wait (s) after a lost connection after `since`,
        as it logged it; hosts that lost none are left out."""
        waits = []
        with self._lock:
            for host in self.hosts:
                found = [LOSS.search(line) for stamp, line in host.lines if stamp >= since]
                found = [match for match in found if match]
                if found:
                    waits.append(float(found[0].group(1)))
        return sorted(waits)

    def ended(self):
        """The hosts that ended, with their exit codes."""
        return [(host.name, host.process.returncode) for host in self.hosts if host.process.poll() is not None]

    def kill_host(self, host):
        end_group(host.process, signal.SIGKILL, 5)

    def stop(self):
        """SIGTERM to every host's group, then a bounded wait for each (a
        SIGKILL for one that does not end); the exit codes."""
        for host in self.hosts:
            if host.process is not None and host.process.poll() is None:
                try:
                    os.killpg(host.process.pid, signal.SIGTERM)
                except ProcessLookupError:
                    pass
        codes = [end_group(host.process, signal.SIGTERM, 10) for host in self.hosts if host.process is not None]
        if self._reader is not None:
            self._reader.join(5)
        for host in self.hosts:
            if host.process is not None and host.process.stderr:
                host.process.stderr.close()
        return codes

    def proc_figures(self):
        """Per running host: (resident KiB, threads, processor seconds so far)."""
        ticks = os.sysconf("SC_CLK_TCK")
        figures = []
        for host in self.hosts:
            try:
                with open("/proc/%d/status" % host.process.pid) as f:
                    status = dict(line.split(":", 1) for line in f if ":" in line)
                with open("/proc/%d/stat" % host.process.pid) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
            except OSError:
                continue
            cpu = (int(fields[11]) + int(fields[12])) / ticks  # utime and stime
            figures.append((int(status["VmRSS"].split()[0]), int(status["Threads"]), cpu))
        return figures


def listening_sockets(pid):
    """The TCP sockets that process `pid` listens on (their inodes)."""
    listening = set()
    for table in ("/proc/net/tcp", "/proc/net/tcp6"):
        with open(table) as f:
            for row in f.readlines()[1:]:
                fields = row.split()
                if fields[3] == "0A":  # LISTEN
                    listening.add(fields[9])
    owned = set()
    for fd in os.listdir("/proc/%d/fd" % pid):
        try:
            target = os.readlink("/proc/%d/fd/%s" % (pid, fd))
        except OSError:
            continue
        if target.startswith("socket:["):
            owned.add(target[8:-1])
    return owned & listening


class Observer:
    """An MQTT client as Home Assistant is one: it subscribes to the discovery
    prefix and the fleet's topics (or anything given) and keeps every message
    with the monotonic time it arrived."""

    def __init__(self, port, name, topics=("%s/#" % DISCOVERY_PREFIX, "kelvousb/#")):
        self.port = port
        self.topics = list(topics)
        self.messages = []  # (time, topic, payload, retained)
        self.latest = {}    # topic -> payload
        self.config_topics = set()  # discovery config topics whose last config is not empty
        # Topic -> when it last said "online" in a live message, not one the
        # broker kept: a host heard anew, not a status left from before.
        self.live_online = {}
        self._changed = threading.Condition()
        self._subscribed = threading.Event()
        self.client = paho.Client(client_id="%s-%d" % (name, random.getrandbits(32)), clean_session=True)
        self.client.username_pw_set(USER, PASSWORD)
        self.client.on_connect = self._on_connect
        self.client.on_subscribe = lambda *_: self._subscribed.set()
        self.client.on_message = self._on_message

    def _on_connect(self, client, userdata, flags, rc):
        # As mosquitto_pub --nodelay: a command leaves at once instead of
        # waiting for the broker's acknowledgement of the one before.
        client.socket().setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if rc == 0:
            client.subscribe([(topic, 1) for topic in self.topics])

    def _on_message(self, client, userdata, message):
        stamp = time.monotonic()
        payload = message.payload.decode("utf-8", "replace")
        with self._changed:
            self.messages.append((stamp, message.topic, payload, bool(message.retain)))
            self.latest[message.topic] = payload
            if message.topic.startswith(DISCOVERY_PREFIX + "/") and message.topic.endswith("/config"):
                (self.config_topics.add if payload else self.config_topics.discard)(message.topic)
            if payload == "online" and not message.retain:
                self.live_online[message.topic] = stamp
            self._changed.notify_all()

    def connect(self, timeout=10.0):
        """Connects and waits until the broker confirmed the subscriptions."""
        self.client.connect("127.0.0.1", self.port, keepalive=60)
        self.client.loop_start()
        if not self._subscribed.wait(timeout):
            self.close()
            raise AssertionError("the observer was not subscribed on port %d within %s s" % (self.port, timeout))
        return self

    def close(self):
        self.client.disconnect()
        self.client.loop_stop()

    def wait(self, predicate, timeout):
        """Waits at most `timeout` s for predicate() (called under the lock);
        the monotonic time it held, or None."""
        deadline = time.monotonic() + timeout
        with self._changed:
            while not predicate():
                left = deadline - time.monotonic()
                if left <= 0:
                    return None
                self._changed.wait(min(left, 0.5))
            return time.monotonic()

    def publish(self, topic, payload, retain=False):
        return self.client.publish(topic, payload, qos=1, retain=retain)

    def count_since(self, since):
        with self._changed:
            return sum(1 for stamp, *_ in self.messages if stamp >= since)

    # What the observer knows, read by the callers' predicates under the lock,
    # once for every message: each is cheap, so that the observer keeps up
    # with a fleet's start of thousands of messages.
    def configs(self):
        """The discovery configs last seen, by topic, parsed (empty ones left out)."""
        with self._changed:
            return {topic: json.loads(payload) for topic, payload in self.latest.items()
                    if topic.startswith(DISCOVERY_PREFIX + "/") and topic.endswith("/config") and payload}

    def online(self, bases):
        return sum(1 for base in bases if self.latest.get(base + "/status") == "online")

    def heard_online(self, bases, since):
        """How many of the hosts said "online" live after `since`."""
        return sum(1 for base in bases if self.live_online.get(base + "/status", 0.0) >= since)

    def config_count(self):
        return len(self.config_topics)

    def time_command(self, set_topic, state_topic, payload, timeout=10.0):
        """Publishes `payload` to `set_topic` and waits for it on `state_topic`:
        the ms between, or None when it did not come."""
        with self._changed:
            after = len(self.messages)
        sent = time.monotonic()
        self.publish(set_topic, payload)
        found = []

        def arrived():
            for stamp, topic, seen, _ in self.messages[after:]:
                if topic == state_topic and seen == payload and stamp >= sent:
                    found.append(stamp)
                    return True
            return False

        if self.wait(arrived, timeout) is None:
            return None
        return (found[0] - sent) * 1000.0


def collisions(configs):
    """What two discovery configs share that must be theirs alone: unique
    ids, state and command topics. A list of the shared values."""
    shared = []
    for key in ("unique_id", "state_topic", "command_topic"):
        seen = {}
        for topic, config in configs.items():
            value = config.get(key)
            if value is None:
                continue
            if value in seen:
                shared.append("%s %s of %s and %s" % (key, value, seen[value], topic))
            seen[value] = topic
    return shared


def available(config, latest):
    """Whether Home Assistant shows the entity of a discovery config as
    available, given the last payload of each topic: with availability_mode
    "all", every availability topic must say its payload_available (the
    entry's own, else the config's)."""
    for entry in config["availability"]:
        wanted = entry.get("payload_available", config.get("payload_available", "online"))
        if latest.get(entry["topic"]) != wanted:
            return False
    return True


def busiest_share(stamps, window=1.0):
    """The largest share of the sorted `stamps` in any window of `window` s (sliding)."""
    if not stamps:
        return 0.0
    best = 0
    first = 0
    for last, stamp in enumerate(stamps):
        while stamp - stamps[first] >= window:
            first += 1
        best = max(best, last - first + 1)
    return best / len(stamps)


def percentile(values, share):
    ordered = sorted(values)
    return ordered[min(len(ordered) - 1, int(round(share * (len(ordered) - 1))))]
