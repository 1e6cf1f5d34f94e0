#!/usr/bin/python3
"""Speed of the Linux window, read from outside through the accessibility bus
on a screen and session bus of its own (the window tests' fixture):
  start    from launching kelvousb-c to its window listing 8 simulated boxes,
           beside the same window built by a plain Qt program
           (qt-reference-window: no toolkit model, no access library, the
           rows and log lines written in) and an empty Qt window, all three
           started and found the same way, taking turns;
  hot-plug from starting `simpleio-sim add` to the new row in the list.
Medians of RUNS runs.   bench/qt_window_bench.py BUILD_DIR [RUNS]
The scan of 16 boxes is timed in one process by qt_scan_bench (from a click
through the accessibility bus, the button's press action would animate it for
100 ms first)."""
import os
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
sys.path.insert(0, os.path.join(ROOT, "tests", "linux", "window"))
BUILD = os.path.abspath(sys.argv[1])
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 9
BIN = os.path.join(BUILD, "bin")
FIXTURE = os.path.join(ROOT, "testing", "linux", "qt_ui_fixture.sh")

state = tempfile.mkdtemp(prefix="kelvo-qt-bench.")
subprocess.run([FIXTURE, "start", state], check=True)
try:
    for line in open(os.path.join(state, "env"), encoding="utf-8"):
        name, _, value = line.strip().partition("=")
        os.environ[name] = value
    os.environ.update(QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    os.environ.pop("WAYLAND_DISPLAY", None)
    import pyatspi  # noqa: E402  (needs the bus address above)
    from atspi_window import Boxes, walk  # noqa: E402

    boxes = Boxes(os.path.join(BIN, "simpleio-sim"), os.path.join(state, "bus"))
    os.environ.update(boxes.env)

    def application(pid):
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            if app is not None and app.get_process_id() == pid:
                return app
        return None

    def poll(probe, timeout=20.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            try:
                found = probe()
                if found:
                    return found
            except Exception:
                pass
            time.sleep(0.002)
        raise AssertionError("timed out")

    lists = {}

    def listing(app):
        """The window's list, looked up once per process: walking the whole
        tree on every poll would cost more than what is measured."""
        if app not in lists:
            lists[app] = next(n for n in walk(app) if n.getRoleName() == "list")
        return lists[app]

    def row_count(app):
        return listing(app).childCount

    def time_start(program, shown, check=lambda app: None):
        started = time.monotonic()
        process = subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        app = poll(lambda: application(process.pid))
        poll(lambda: shown(app))
        elapsed = time.monotonic() - started
        check(app)
        process.kill()
        process.wait()
        return 1000 * elapsed

    def rows_listed(count):
        # Checked once the clock has stopped: finding the list walks the
        # window's tree over the bus, which costs the probe, not the program.
        def check(app):
            assert row_count(app) == count, "shown before its rows"
        return check

    def window_named(name):
        return lambda app: any(app.getChildAtIndex(i).name == name for i in range(app.childCount))

    def fresh_bus(count):
        boxes.run("reset")
        for i in range(count):
            boxes.run("add", f"Box{i}")

    def tree(app):
        """Every widget of the window as (role, name, extents in the window),
        sorted: what the reference must share with the real window."""
        nodes = []
        for node in walk(app):
            if node.getRoleName() == "application":
                continue  # named after its program
            try:
                box = node.queryComponent().getExtents(pyatspi.WINDOW_COORDS)
                nodes.append((node.getRoleName(), node.name, box.x, box.y, box.width, box.height))
            except Exception:
                nodes.append((node.getRoleName(), node.name))
        return sorted(nodes)

    trees = {}

    def keep_tree(key, then=lambda app: None):
        def check(app):
            then(app)
            if key not in trees:
                trees[key] = tree(app)
        return check

    fresh_bus(8)
    empty, reference, window = [], [], []
    for _ in range(RUNS):
        empty.append(time_start(os.path.join(BIN, "empty-qt-window"), window_named("empty window")))
        # The windows show once their rows are listed (ours after its first
        # scan), so all are found the same way: by their window on the bus.
        reference.append(time_start(os.path.join(BIN, "qt-reference-window"), window_named("KelvoUSB-C"),
                                    keep_tree("reference", rows_listed(8))))
        window.append(time_start(os.path.join(BIN, "kelvousb-c"), window_named("KelvoUSB-C"),
                                 keep_tree("window", rows_listed(8))))
    # The yardstick holds what the window holds, where the window shows it.
    only_window = sorted(set(trees["window"]) - set(trees["reference"]))
    only_reference = sorted(set(trees["reference"]) - set(trees["window"]))
    if only_window or only_reference:
        print("the reference window differs from kelvousb-c's:")
        for node in only_window:
            print("  only in kelvousb-c:        ", node)
        for node in only_reference:
            print("  only in the reference:     ", node)

    fresh_bus(16)
    process = subprocess.Popen([os.path.join(BIN, "kelvousb-c")], stdout=subprocess.DEVNULL,
                               stderr=subprocess.DEVNULL)
    app = poll(lambda: application(process.pid))
    poll(lambda: row_count(app) == 16)
    plugs = []
    for run in range(RUNS):
        count = row_count(app)
        added = time.monotonic()
        boxes.run("add", f"Neu{run}")
        poll(lambda: row_count(app) == count + 1, 5)
        plugs.append(1000 * (time.monotonic() - added))
    process.kill()
    process.wait()

    median = statistics.median
    print(f"empty Qt window shown:              {median(empty):7.1f} ms  ratio 1")
    print(f"the same window, plain Qt program:  {median(reference):7.1f} ms  ratio "
          f"{median(reference) / median(empty):.2f}  (1 against itself)")
    print(f"kelvousb-c shown with 8 boxes:      {median(window):7.1f} ms  ratio "
          f"{median(window) / median(empty):.2f}, against the plain program "
          f"{median(window) / median(reference):.2f}")
    print(f"hot-plug, add to new row:           {median(plugs):7.1f} ms  (max {max(plugs):.1f})")
finally:
    subprocess.run([FIXTURE, "stop", state], check=False)
