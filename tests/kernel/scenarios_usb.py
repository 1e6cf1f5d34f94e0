"""The scenarios of the level `kernel` that only chips on the USB can show:
what the library and the diagnostic tool read from the USB device above
a hidraw node, and the lookup's time through usbhid and dummy_hcd's frames
against the floor of the same reports under the same hold."""
import glob
import os
import subprocess
import time

from scenarios import EXIT_OFF, Chips, check, kelvousb, on_kinds, run, settle, usb_device_of

BUILD_FILES = ["bin/kelvo-kernel-transport-floor"]
PORT_IDENTITY = "usb:"


def identities(ctx):
    """The identity of each box, by its hidraw node."""
    code, out, err = run([ctx.simpleio_hid, "list"])
    check(code == 0, f"list: exit {code}: {err}")
    nodes = [line.split()[1] for line in out.splitlines()]
    code, out, err = run([ctx.probe, ctx.library, "identities"])
    check(code == 0, f"identities: exit {code}: {out} {err}")
    told = [line.split(" ", 2)[2] for line in out.splitlines() if line.startswith("identity ")]
    check(len(told) == len(nodes), f"identities: {len(told)} for {len(nodes)} boxes: {out}")
    return dict(zip(nodes, told))


@on_kinds("gadget")
def identity_is_the_usb_serial_else_the_port_path(ctx):
    chips = ctx.new_chips()
    nodes = {name: chips.plug(name, serial=serial) for name, serial in (("A", "SER-A"), ("B", "GLEICH"),
                                                                       ("C", "GLEICH"))}
    settle()
    wanted = {nodes["A"]: "SER-A"}
    for name in ("B", "C"):
        wanted[nodes[name]] = PORT_IDENTITY + usb_device_of(nodes[name]).port
    check(identities(ctx) == wanted, f"identities: {identities(ctx)}, not {wanted}")
    # Pulled out and put back into the same port, a box keeps its identity,
    # though its hidraw node is another once a box came in between.
    before = wanted[nodes["B"]]
    chips.send("unplug B")
    settle()
    chips.plug("D", serial="SER-D")
    node_b = chips.plug("B")
    settle()
    told = identities(ctx)
    check(node_b != nodes["B"] and told.get(node_b) == before,
          f"B replugged at {node_b} (was {nodes['B']}): identity {told.get(node_b)!r}, not {before!r}")
    ctx.end_chips()


@on_kinds("gadget")
def listing_shows_the_usb_port_interface_and_serial_port(ctx):
    chips = ctx.new_chips()
    nodes = [chips.plug("A", alias="Büro"), chips.plug("B")]
    settle()
    # A chip with no USB device above it, beside them: no USB part in its line.
    bare = Chips(ctx.chip_programs["uhid"])
    try:
        bare_node = bare.plug("U", serial="SER-U")
        settle()
        code, out, err = run([ctx.simpleio_hid, "list"])
    finally:
        bare.close()
    check(code == 0 and len(out.splitlines()) == 3, f"list: exit {code}: {out!r} {err}")
    lines = {line.split()[1]: line for line in out.splitlines()}
    for node in nodes:
        device = usb_device_of(node)
        check(device.interface == 2 and len(device.serial_ports) == 1 and device.serial_ports[0].startswith("ttyACM"),
              f"{node}: the gadget is not an MCP2200's composite (interface {device.interface}, "
              f"serial ports {device.serial_ports})")
        tty = "/dev/" + device.serial_ports[0]
        check(os.path.exists(tty), f"{tty}, the serial port of {node}, has no node")
        wanted = f"  USB {device.port} interface 2, serial port {tty}"
        check(lines[node].endswith(wanted), f"{node}: the line does not end with {wanted!r}: {lines[node]!r}")
    check(" USB " not in lines[bare_node], f"the uhid chip's line names a USB device: {lines[bare_node]!r}")
    ctx.end_chips()


@on_kinds("gadget")
def a_killed_chip_program_leaves_nothing_behind(ctx):
    """The gadgets of a chip program that was killed stay bound; the next
    program takes them apart before it plugs its own, so a scenario after a
    hung one still has every controller and HID device number."""
    chips = ctx.new_chips()
    old_nodes = [chips.plug(f"K{i}") for i in range(USB_CHIPS_AT_MOST)]
    chips.process.kill()
    chips.process.wait()
    ctx.chips = None
    settle()
    check(all(os.path.exists(node) for node in old_nodes), "the killed program's chips went away by themselves")
    chips = ctx.new_chips()
    nodes = [chips.plug(f"N{i}", alias=f"Neu{i}") for i in range(USB_CHIPS_AT_MOST)]
    settle()
    code, out, err = run([ctx.simpleio_hid, "list"])
    listed = [line.split()[1] for line in out.splitlines()]
    check(code == 0 and sorted(listed) == sorted(nodes), f"after a killed program: {nodes} plugged, listed {out!r} {err}")
    ctx.end_chips()


def received(chips, names):
    """Every command the chips received, in the order of their arrival."""
    return sorted((at, name, data) for name in names for at, data in chips.commands(name))


def switching_ms(requests):
    """The time spent between one chip's last request and the next chip's first."""
    return sum((b[0] - a[0]) / 1000 for a, b in zip(requests, requests[1:]) if a[1] != b[1])


# The kernel's HID gadget function has four device numbers: four USB chips
# at most at once.
USB_CHIPS_AT_MOST = 4


@on_kinds("gadget")
def benchmark_lookup_against_the_transport_floor(ctx):
    """An alias lookup over 4 USB chips (as many as the kernel makes) against
    its floor: the same reports to the same hidraw nodes under the same
    hold, with nothing of the library between them. Both are timed on the
    chips' clock, from the first request received to the last, so that
    program starts do not count."""
    chips = ctx.new_chips()
    names = [f"C{i}" for i in range(USB_CHIPS_AT_MOST)]
    nodes = {name: chips.plug(name, alias=f"Box{i}") for i, name in enumerate(names)}
    settle()
    device = usb_device_of(nodes[names[0]])
    with open(os.path.join(device.folder, "speed"), encoding="ascii") as speed:
        bus = f"{speed.read().strip()} Mbit/s, interrupt endpoints every " + ", ".join(
            f"{open(os.path.join(endpoint, 'interval'), encoding='ascii').read().strip()}"
            for endpoint in sorted(glob.glob(os.path.join(device.interface_folder, "ep_*"))))
    floor_program = os.path.join(ctx.build, "bin", "kelvo-kernel-transport-floor")
    rounds = []
    for _ in range(7):
        for name in names:
            chips.send(f"clear-log {name}")
        started = time.monotonic()
        code = kelvousb(ctx, f"Box{len(names) - 1}", "STATUS")
        wall_ms = (time.monotonic() - started) * 1000
        check(code == EXIT_OFF, f"'Box{len(names) - 1} STATUS': exit {code}")
        lookup = received(chips, names)
        plan = "".join(f"{nodes[name]} {data.hex()}\n" for _, name, data in lookup)
        for name in names:
            chips.send(f"clear-log {name}")
        done = subprocess.run([floor_program], input=plan, capture_output=True, text=True, timeout=60)
        check(done.returncode == 0, f"the floor: exit {done.returncode}: {done.stdout} {done.stderr}")
        floor = received(chips, names)
        check([(name, data) for _, name, data in floor] == [(name, data) for _, name, data in lookup],
              "the floor did not send the lookup's reports in its order")
        lookup_ms = (lookup[-1][0] - lookup[0][0]) / 1000
        floor_ms = (floor[-1][0] - floor[0][0]) / 1000
        rounds.append((lookup_ms / floor_ms, lookup_ms, floor_ms, wall_ms, len(lookup), switching_ms(lookup),
                       switching_ms(floor)))
    # The guest shares the host's processors: a round that another program
    # delayed is slower, never faster, so the fastest of each stands for it.
    lookup_ms = min(r[1] for r in rounds)
    floor_ms = min(r[2] for r in rounds)
    wall_ms = min(r[3] for r in rounds)
    count = rounds[0][4]
    print(f"  BENCH alias lookup over {len(names)} USB chips: {count} requests in {lookup_ms:.1f} ms on the chips' "
          f"clock against a floor of {floor_ms:.1f} ms for the same reports under the same hold "
          f"({lookup_ms / floor_ms:.2f}x, fastest of {len(rounds)} rounds each); {lookup_ms / len(names):.1f} ms "
          f"per box; the whole command {wall_ms:.0f} ms (rounds, lookup/floor ms: "
          f"{', '.join(f'{r[1]:.0f}/{r[2]:.0f}' for r in rounds)}; of it between boxes: "
          f"{', '.join(f'{r[5]:.0f}/{r[6]:.0f}' for r in rounds)}; the bus: {bus})", flush=True)
    check(count >= len(names) * 22, f"the lookup sent {count} requests, fewer than 22 per chip")
    ctx.end_chips()


SCENARIOS = [
    a_killed_chip_program_leaves_nothing_behind,
    identity_is_the_usb_serial_else_the_port_path,
    listing_shows_the_usb_port_interface_and_serial_port,
    benchmark_lookup_against_the_transport_floor,
]
