"""What both window smokes share: waiting with a time limit, real pointer
and keyboard input through xdotool on the fixture's screen, and the
simulated boxes behind the window through the bus tool."""
import subprocess
import time


class Timeout(AssertionError):
    pass


def wait_for(what, probe, timeout=10.0):
    """Polls `probe` until it returns something true and returns that; raises
    Timeout with the last reading after `timeout` seconds."""
    end = time.monotonic() + timeout
    last = None
    while time.monotonic() < end:
        try:
            last = probe()
            if last:
                return last
        except Exception as error:  # the window changes under our feet
            last = error
        time.sleep(0.05)
    raise Timeout(f"waited {timeout} s for {what}; last seen: {last!r}")


class RealInput:
    """xdotool on one screen; `env` carries its DISPLAY."""

    def __init__(self, env):
        self.env = env

    def xdotool(self, *arguments):
        subprocess.run(["xdotool", *arguments], env=self.env, check=True, timeout=30)

    def move(self, x, y):
        self.xdotool("mousemove", str(x), str(y))

    def click(self, x, y, button=1, count=1, modifiers=()):
        self.move(x, y)
        for key in modifiers:
            self.xdotool("keydown", key)
        self.xdotool("click", "--repeat", str(count), "--delay", "80", str(button))
        for key in modifiers:
            self.xdotool("keyup", key)

    def drag(self, start, end):
        self.xdotool("mousemove", str(start[0]), str(start[1]), "mousedown", "1", "sleep", "0.1",
                     "mousemove", str(end[0]), str(end[1]), "sleep", "0.1", "mouseup", "1")

    def key(self, *names):
        for name in names:
            self.xdotool("key", "--delay", "60", name)

    def type(self, text, delay_ms=40):
        self.xdotool("type", "--delay", str(delay_ms), text)


class Boxes:
    """The simulated bus of one scenario, through the bus tool: `command` is
    how the tool is started (the Linux program, or the Windows one under
    wine), `env` its environment with the bus file; `program_env` is what the
    window's program runs with to use the same bus (by default `env`)."""

    def __init__(self, command, env, program_env=None, plug_command=None):
        self.command = command
        self.env = env
        self.program_env = program_env or env
        self.plug_command = plug_command  # the tool that also tells running windows

    def _run(self, command, env, arguments):
        done = subprocess.run([*command, *arguments], env=env, capture_output=True, text=True,
                              timeout=60)
        if done.returncode != 0:
            raise AssertionError(f"simpleio-sim {' '.join(arguments)}: exit {done.returncode}\n"
                                 f"{done.stdout}{done.stderr}")
        return done.stdout

    def plug(self, alias):
        """A box plugged in, as the system tells every running program."""
        self._run(self.plug_command or self.command, self.program_env, ["add", alias])

    def unplug(self, index):
        self._run(self.plug_command or self.command, self.program_env, ["remove", str(index)])

    def run(self, *arguments):
        return self._run(self.command, self.env, arguments)

    def pins(self, index):
        return self.run("pins", str(index)).strip()

    def journal(self):
        """The journal's lines: milliseconds since the reset, a blank, the call."""
        return self.run("journal").splitlines()

    def eeprom(self, index):
        return self.run("eeprom", str(index)).split()

    def stored_alias(self, index):
        """The alias the record of box `index` holds: one ISO 8859-1 byte per
        character, zero-filled to 20."""
        record = [int(b) for b in self.eeprom(index)]
        return bytes(b for b in record[:20] if b != 0).decode("latin-1")
