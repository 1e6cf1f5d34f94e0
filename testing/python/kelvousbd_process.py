"""kelvousbd and its neighbours as processes, for the tests and benchmarks
that run the service over the simulated boxes.

Every process started here runs in a process group of its own and is ended
with its group: by the caller (end, kill), and otherwise when the Python
process exits, also after a failed test or a benchmark that gave up. Every
wait is bounded.

A test or benchmark puts this file's folder on sys.path before it imports it:
    sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)),
                                    "..", "..", "testing", "python"))
"""
import atexit
import os
import random
import re
import signal
import socket
import subprocess
import threading
import time

# The line kelvousbd logs for each address it serves; the first gives the port.
LISTENING = re.compile(r"^listening on https?://[^ ]+:(\d+)")

_running = []
_running_lock = threading.Lock()


def free_port():
    """A free loopback port below the kernel's ephemeral range, at random, so
    that a port another test has just let go of is not handed to this one
    (for a broker, which cannot be told to pick its own)."""
    for _ in range(100):
        port = random.randint(20000, 32000)
        with socket.socket() as probe:
            try:
                probe.bind(("127.0.0.1", port))
                return port
            except OSError:
                continue
    raise AssertionError("no free port")


def start_in_group(args, **popen_arguments):
    """Popen of `args` in a session (and so a process group) of its own, with
    standard input from /dev/null unless given; ended at exit if still running."""
    popen_arguments.setdefault("stdin", subprocess.DEVNULL)
    process = subprocess.Popen(args, start_new_session=True, **popen_arguments)
    with _running_lock:
        _running.append(process)
    return process


def _signal_group(process, sig):
    try:
        os.killpg(process.pid, sig)
    except ProcessLookupError:
        pass


def end_group(process, sig=signal.SIGTERM, timeout=5.0):
    """Sends `sig` to the process's group and waits at most `timeout` s, then
    SIGKILLs the group. Returns the exit code, or None when it had to be
    killed after the wait (a negative code is the signal that ended it)."""
    if process.poll() is None:
        _signal_group(process, sig)
        try:
            process.wait(timeout)
        except subprocess.TimeoutExpired:
            _signal_group(process, signal.SIGKILL)
            process.wait(5)
            return None
    return process.returncode


@atexit.register
def _end_every_group():
    with _running_lock:
        processes = list(_running)
    for process in processes:
        if process.poll() is None:
            _signal_group(process, signal.SIGKILL)
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                pass


def service_environment(bus, base=None):
    """The environment for kelvousbd and the tools on the bus file `bus`:
    `base` (this process's environment when None) with SIMPLEIO_SIM_BUS set,
    and without systemd's variables, so that no test talks to a manager."""
    env = dict(os.environ if base is None else base, SIMPLEIO_SIM_BUS=bus)
    for name in ("NOTIFY_SOCKET", "WATCHDOG_USEC"):
        env.pop(name, None)
    return env


def empty_config(folder):
    """A settings file with no setting in `folder` (so that /etc is not read);
    returns its path."""
    path = os.path.join(folder, "kelvousbd.conf")
    with open(path, "w") as f:
        f.write("# empty: every setting is given on the command line\n")
    return path


def run_tool(bin_dir, program, args, env, timeout=30):
    """A tool of the build (simpleio-sim, kelvousb-c, ...) run to its end:
    the CompletedProcess, output captured as bytes."""
    return subprocess.run([os.path.join(bin_dir, program)] + list(args), env=env, capture_output=True,
                          timeout=timeout)


class ToolsOnBus:
    """The build's command-line programs on one simulated bus, as the other
    processes beside the service."""

    def __init__(self, bin_dir, env):
        self.bin_dir = bin_dir
        self.env = env

    def sim(self, *args):
        """simpleio-sim's output; AssertionError (with its errors) when it fails."""
        result = run_tool(self.bin_dir, "simpleio-sim", args, self.env)
        if result.returncode != 0:
            raise AssertionError("simpleio-sim %s ended with %d: %s"
                                 % (" ".join(args), result.returncode, result.stderr.decode("utf-8", "replace")))
        return result.stdout.decode("utf-8")

    def kelvo(self, *args):
        """kelvousb-c's exit code."""
        return run_tool(self.bin_dir, "kelvousb-c", args, self.env).returncode

    def pins(self, index):
        """Pins 3 and 4 of the box at `index`, as "1 0"."""
        return self.sim("pins", str(index)).strip()


class Kelvousbd:
    """One kelvousbd process; its standard error read line by line on a thread.

    `port` is None until the first "listening on" line, then the port it
    names; wait_listening waits for it."""

    def __init__(self, program, args, env, cwd=None):
        self.port = None
        self._lines = []
        self._lock = threading.Lock()
        self._listening = threading.Event()
        self.process = start_in_group([program] + list(args), env=env, cwd=cwd, stdout=subprocess.DEVNULL,
                                      stderr=subprocess.PIPE)
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        with self.process.stderr:
            for raw in self.process.stderr:
                line = raw.decode("utf-8", "replace").rstrip("\n")
                with self._lock:
                    self._lines.append(line)
                match = LISTENING.match(line)
                if match and self.port is None:
                    self.port = int(match.group(1))
                    self._listening.set()

    def log(self):
        """The lines logged so far."""
        with self._lock:
            return list(self._lines)

    def _ended_log(self):
        self._reader.join(2)  # the reader may still hold the last lines
        return self.log()

    def wait_for_line(self, pattern, timeout=15.0):
        """The first match of `pattern` in the log, waiting at most `timeout`
        s; AssertionError (with the log) when none comes or the process ends
        without one."""
        deadline = time.monotonic() + timeout
        while True:
            ended = self.process.poll() is not None
            lines = self._ended_log() if ended else self.log()
            for line in lines:
                match = re.search(pattern, line)
                if match:
                    return match
            if ended:
                raise AssertionError("kelvousbd ended (%s) before logging %r:\n%s"
                                     % (self.process.returncode, pattern, "\n".join(lines)))
            if time.monotonic() >= deadline:
                raise AssertionError("no %r in kelvousbd's log within %s s:\n%s"
                                     % (pattern, timeout, "\n".join(lines)))
            time.sleep(0.02)

    def wait_listening(self, timeout=15.0):
        """The port, once it serves; AssertionError (with the log) when it does
        not within `timeout` s or ends first."""
        deadline = time.monotonic() + timeout
        while not self._listening.wait(0.05):
            if self.process.poll() is not None or time.monotonic() >= deadline:
                self._listening.wait(0.2)
                if self.port is not None:
                    break
                raise AssertionError("kelvousbd did not listen within %s s (exit %s):\n%s"
                                     % (timeout, self.process.returncode, "\n".join(self.log())))
        return self.port

    def end(self, sig=signal.SIGTERM, timeout=15.0):
        """Sends `sig` and returns the exit code (a signal's is negative). One
        that does not end within `timeout` s is killed with its group, and
        that is an AssertionError."""
        code = end_group(self.process, sig, timeout)
        self._reader.join(5)
        if code is None:
            raise AssertionError("kelvousbd did not end within %s s of %s:\n%s"
                                 % (timeout, sig, "\n".join(self.log())))
        return code

    def kill(self):
        """Ends it and its group at once (SIGKILL), quietly; for clean-ups."""
        end_group(self.process, signal.SIGKILL, 5)
        self._reader.join(5)
        return self.process.returncode
