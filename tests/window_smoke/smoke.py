#!/usr/bin/python3
"""Runs one scenario of the window's real-input smoke (scenarios.py) on one
platform, one CTest test each:
   smoke.py linux STATE_DIR BIN_DIR SCENARIO   (kelvousb-c, AT-SPI and xdotool)
   smoke.py wine STATE_DIR BIN_DIR SCENARIO    (KelvoUSB-C.exe under wine)
   smoke.py --list PLATFORM                    (the scenarios' names, for CTest)
STATE_DIR is the platform fixture's folder, BIN_DIR the build's programs."""
import os
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
TESTS = os.path.dirname(HERE)
ADAPTERS = {"linux": os.path.join(TESTS, "linux", "window"),
            "wine": os.path.join(TESTS, "wine", "window")}


def main():
    if sys.argv[1] == "--list":
        sys.path.insert(0, HERE)
        from scenarios import SCENARIOS
        print("\n".join(name for name, (platforms, _) in SCENARIOS.items()
                        if sys.argv[2] in platforms), end="")
        return
    platform, state, bin_dir, name = sys.argv[1:5]
    state, bin_dir = os.path.abspath(state), os.path.abspath(bin_dir)
    sys.path[:0] = [HERE, ADAPTERS[platform]]
    adapter = __import__("atspi_window" if platform == "linux" else "wine_window")
    from real_input import wait_for
    from scenarios import SCENARIOS

    platforms, scenario = SCENARIOS[name]
    assert platform in platforms, f"{name} does not run on {platform}"
    adapter.prepare(state)
    with tempfile.TemporaryDirectory(prefix="kelvo-smoke-") as folder:
        boxes = adapter.make_boxes(bin_dir, folder)
        boxes.run("reset")
        boxes.run("add", "Büro-KL3")
        boxes.run("add", "Labor")
        window = adapter.Window(bin_dir, boxes, folder)
        try:
            wait_for("the first scan",
                     lambda: window.rows() == ["Port 0: Büro-KL3", "Port 1: Labor"], 10)
            scenario(window, boxes)
        finally:
            window.close()
    print(f"{platform} {name}: passed")


if __name__ == "__main__":
    main()
