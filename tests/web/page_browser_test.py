#!/usr/bin/env python3
"""The service's page in headless Chromium, against kelvousbd over the
simulated boxes: it loads with no request leaving the service, shows the
boxes, a click on EIN switches the box (read back with the bus tool), RESET
counts down on its button and the box comes back on, the alias is edited,
the buttons are reached and pressed by keyboard, and a switch made by another process appears without a reload; with a
token, the page asks for it and still follows the event stream.

Every process (kelvousbd, chromedriver with its browser) is ended in
tearDown, also when a test fails; every wait is bounded.

Environment: KELVO_BIN_DIR (kelvousbd, kelvousb-c, simpleio-sim and the
simulated library side by side), optional KELVO_SCREENSHOT_DIR.
"""
import json
import os
import shutil
import sys
import tempfile
import time
import unittest
import urllib.request

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "testing", "python"))
from kelvousbd_process import Kelvousbd, ToolsOnBus, empty_config, service_environment  # noqa: E402

from selenium import webdriver
from selenium.webdriver.chrome.service import Service
from selenium.webdriver.common.action_chains import ActionChains
from selenium.webdriver.common.by import By
from selenium.webdriver.common.keys import Keys

BIN = os.environ.get("KELVO_BIN_DIR", "")
SHOTS = os.environ.get("KELVO_SCREENSHOT_DIR", "")
TOKEN = "fedcba9876543210fedcba9876543210"


class PageTest(unittest.TestCase):
    token = None

    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="kelvousbd-page-")
        self.env = service_environment(os.path.join(self.dir, "bus"))
        self.bus = ToolsOnBus(BIN, self.env)
        self.daemon = None
        self.driver = None
        self.addCleanup(shutil.rmtree, self.dir, True)
        self.bus.sim("reset")
        self.bus.sim("add", "Büro-KL3")
        self.bus.sim("add", "Lager")
        args = ["--config", empty_config(self.dir), "--listen", "127.0.0.1", "--port", "0", "--poll-ms", "200"]
        if self.token:
            path = os.path.join(self.dir, "token")
            with open(path, "w") as f:
                f.write(self.token + "\n")
            os.chmod(path, 0o600)
            args += ["--token-file", path]
        else:
            args += ["--no-token"]
        self.daemon = Kelvousbd(os.path.join(BIN, "kelvousbd"), args, self.env, self.dir)
        self.addCleanup(self.daemon.end)
        self.port = self.daemon.wait_listening()
        self.origin = "http://127.0.0.1:%d" % self.port
        self.driver = self.browser()
        self.addCleanup(self.driver.quit)

    def browser(self):
        options = webdriver.ChromeOptions()
        options.binary_location = "/usr/bin/chromium"
        for flag in ("--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                     "--disable-component-update", "--disable-sync", "--disable-dev-shm-usage", "--window-size=390,844",
                     "--user-data-dir=" + os.path.join(self.dir, "chromium-profile")):
            options.add_argument(flag)
        if os.geteuid() == 0:
            options.add_argument("--no-sandbox")  # Chromium's sandbox refuses to run as root
        options.set_capability("goog:loggingPrefs", {"performance": "ALL", "browser": "ALL"})
        service = Service(executable_path="/usr/bin/chromedriver", log_path=os.path.join(self.dir, "driver.log"))
        driver = webdriver.Chrome(service=service, options=options)
        driver.set_page_load_timeout(20)
        return driver

    # --- the page ---
    def wait_until(self, condition, timeout=10.0, what="the condition"):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            try:
                if condition():
                    return
            except Exception:  # an element replaced while read: look again
                pass
            time.sleep(0.05)
        self.shoot("failed")
        self.fail("%s did not hold within %s s" % (what, timeout))

    def row(self, alias):
        for item in self.driver.find_elements(By.CSS_SELECTOR, "#boxes li.box"):
            if item.find_element(By.CSS_SELECTOR, ".alias").text == alias:
                return item
        return None

    def state_of(self, alias):
        row = self.row(alias)
        return row.find_element(By.CSS_SELECTOR, ".state").text if row else None

    def shoot(self, name):
        if SHOTS and self.driver:
            os.makedirs(SHOTS, exist_ok=True)
            self.driver.save_screenshot(os.path.join(SHOTS, "%s-%s.png" % (self.id().split(".")[-1], name)))

    def requests(self):
        """(url, the URL of the document that made it) of every request the browser sent."""
        sent = []
        for entry in self.driver.get_log("performance"):
            message = json.loads(entry["message"])["message"]
            if message["method"] == "Network.requestWillBeSent":
                params = message["params"]
                sent.append((params["request"]["url"], params.get("documentURL", "")))
        return sent

    def assert_nothing_left_the_service(self):
        sent = self.requests()
        ours = [url for url, document in sent if document.startswith(self.origin + "/")]
        self.assertIn(self.origin + "/app.js", ours)
        self.assertIn(self.origin + "/api/v1/events", ours)
        foreign = [url for url in ours if not (url.startswith(self.origin + "/") or url.startswith("data:"))]
        self.assertEqual(foreign, [], "the page's requests that left the service")
        # Nor did the browser itself go anywhere over the network (its own start
        # page loads chrome:// resources from inside the browser).
        network = [url for url, _ in sent if url.split(":", 1)[0] in ("http", "https", "ws", "wss")]
        self.assertEqual([url for url in network if not url.startswith(self.origin + "/")], [])

    def open_page(self):
        self.driver.get(self.origin + "/")
        self.assertEqual(self.driver.find_element(By.TAG_NAME, "html").get_attribute("lang"), "de")


class PageWithoutToken(PageTest):
    def test_switches_counts_down_renames_and_follows_other_processes(self):
        self.open_page()
        self.wait_until(lambda: self.state_of("Büro-KL3") == "AUS" and self.state_of("Lager") == "AUS",
                        what="both boxes listed as AUS")
        self.wait_until(lambda: self.driver.find_element(By.ID, "connection").text == "Verbunden",
                        what="the event stream open")
        self.assertEqual([b.text for b in self.row("Lager").find_elements(By.TAG_NAME, "button")
                          if b.is_displayed()], ["EIN", "AUS", "RESET", "Alias ändern"])
        self.assertEqual(self.driver.find_element(By.ID, "all-on").text, "alle EIN")
        self.assertEqual(self.driver.find_element(By.ID, "all-off").text, "alle AUS")
        self.shoot("loaded")

        # A click on EIN switches the box: the bus tool reads the pins.
        self.row("Büro-KL3").find_element(By.CSS_SELECTOR, "button.on").click()
        self.wait_until(lambda: self.bus.pins(0) == "1 0", what="box 0 switched on")
        self.wait_until(lambda: self.state_of("Büro-KL3") == "EIN", what="the page showing EIN")
        self.assertEqual(self.bus.pins(1), "0 0", "the other box untouched")

        # Another process switches; the page follows without a reload.
        marker = self.driver.execute_script("window.kelvoNoReload = 1; return window.kelvoNoReload;")
        self.assertEqual(self.bus.kelvo("Lager", "ein"), 11)
        self.wait_until(lambda: self.state_of("Lager") == "EIN", what="the other process's switch shown")
        self.assertEqual(self.bus.kelvo("Büro-KL3", "aus"), 10)
        self.wait_until(lambda: self.state_of("Büro-KL3") == "AUS", what="the switch-off shown")
        self.assertEqual(self.driver.execute_script("return window.kelvoNoReload;"), marker)

        # RESET: off at once, the countdown on the button, on again after 5 s.
        reset = self.row("Lager").find_element(By.CSS_SELECTOR, "button.reset")
        reset.click()
        self.wait_until(lambda: self.bus.pins(1) == "0 0", what="the reset's switch-off")
        self.wait_until(lambda: reset.text in ("5", "4"), what="the countdown on RESET")
        self.shoot("countdown")
        self.wait_until(lambda: reset.text in ("2", "1"), timeout=6, what="the countdown going down")
        self.wait_until(lambda: self.bus.pins(1) == "1 0", timeout=8, what="the box on again")
        self.wait_until(lambda: reset.text == "RESET" and self.state_of("Lager") == "EIN", timeout=5,
                        what="RESET and EIN shown again")

        # Alias ändern: the form, the new alias written to the box.
        self.row("Lager").find_element(By.CSS_SELECTOR, "button.edit").click()
        field = self.row("Lager").find_element(By.CSS_SELECTOR, ".alias-form input")
        self.assertEqual(self.driver.switch_to.active_element, field)
        field.clear()
        field.send_keys("Keller")
        self.row("Lager").find_element(By.CSS_SELECTOR, ".alias-form button[type=submit]").click()
        self.wait_until(lambda: self.row("Keller") is not None, what="the new alias shown")
        self.assertEqual(self.bus.kelvo("Keller", "status"), 11)

        # By keyboard alone: Tab from alle EIN reaches the buttons in order, Enter presses one.
        self.driver.find_element(By.ID, "all-on").send_keys("")  # focus
        order = []
        for _ in range(4):
            ActionChains(self.driver).send_keys(Keys.TAB).perform()
            order.append(self.driver.switch_to.active_element.get_attribute("aria-label") or
                         self.driver.switch_to.active_element.text)
        self.assertEqual(order, ["alle AUS", "EIN: Büro-KL3", "AUS: Büro-KL3", "RESET: Büro-KL3"])
        labels = [b.get_attribute("aria-label") for b in self.driver.find_elements(By.CSS_SELECTOR, "#boxes button")]
        self.assertIn("EIN: Keller", labels, "the labels follow the new alias")
        self.driver.find_element(By.ID, "all-on").send_keys("")
        ActionChains(self.driver).send_keys(Keys.TAB).send_keys(Keys.TAB).perform()
        self.assertEqual(self.driver.switch_to.active_element.get_attribute("aria-label"), "EIN: Büro-KL3")
        ActionChains(self.driver).send_keys(Keys.ENTER).perform()
        self.wait_until(lambda: self.bus.pins(0) == "1 0", what="EIN pressed by Enter")
        self.wait_until(lambda: self.state_of("Büro-KL3") == "EIN", what="EIN shown after Enter")
        self.assertEqual(self.driver.find_element(By.ID, "announce").get_attribute("aria-live"), "polite")
        self.assertIn("Büro-KL3: EIN", self.driver.find_element(By.ID, "announce").get_attribute("textContent"))

        # alle AUS, then the bus agrees.
        self.driver.find_element(By.ID, "all-off").click()
        self.wait_until(lambda: self.bus.pins(0) == "0 0" and self.bus.pins(1) == "0 0", what="alle AUS")
        self.wait_until(lambda: self.state_of("Keller") == "AUS", what="alle AUS shown")
        self.shoot("end")
        self.assert_nothing_left_the_service()

    def test_boxes_plugged_in_and_out_come_and_go(self):
        self.open_page()
        self.wait_until(lambda: self.row("Lager") is not None, what="the list")
        self.bus.sim("add", "Neu")
        self.wait_until(lambda: self.row("Neu") is not None, what="the new box listed")
        self.bus.sim("remove", "2")
        self.wait_until(lambda: self.row("Neu") is None, timeout=10, what="the removed box gone")
        self.assert_nothing_left_the_service()


class PageWithToken(PageTest):
    token = TOKEN

    def test_asks_for_the_token_then_follows_the_stream_by_its_cookie(self):
        self.open_page()
        form = self.driver.find_element(By.ID, "token-form")
        self.wait_until(form.is_displayed, what="the token asked for")
        self.assertEqual(self.driver.find_elements(By.CSS_SELECTOR, "#boxes li.box"), [])
        label = self.driver.find_element(By.CSS_SELECTOR, "label[for=token]").text
        self.assertIn("Token", label)
        field = self.driver.find_element(By.ID, "token")
        field.send_keys(TOKEN)
        form.find_element(By.CSS_SELECTOR, "button[type=submit]").click()
        self.wait_until(lambda: self.state_of("Lager") == "AUS", what="the list after the token")
        self.wait_until(lambda: self.driver.find_element(By.ID, "connection").text == "Verbunden",
                        what="the event stream open")
        self.assertFalse(form.is_displayed())
        self.assertEqual(self.bus.kelvo("Lager", "ein"), 11)
        self.wait_until(lambda: self.state_of("Lager") == "EIN", what="the switch seen on the stream")
        self.row("Büro-KL3").find_element(By.CSS_SELECTOR, "button.on").click()
        self.wait_until(lambda: self.bus.pins(0) == "1 0", what="EIN with the token")
        cookies = {c["name"]: c for c in self.driver.get_cookies()}
        self.assertNotIn("kelvousbd_session", cookies, "the cookie is HttpOnly and limited to the stream's path")
        self.assertEqual(self.driver.execute_script("return sessionStorage.getItem('kelvousbd-token');"), TOKEN)
        # The cookie opens nothing but the stream: a GET of the list with it alone is refused.
        request = urllib.request.Request(self.origin + "/api/v1/boxes", headers={"Accept": "application/json"})
        with self.assertRaises(urllib.error.HTTPError) as refused:
            urllib.request.urlopen(request, timeout=10)
        self.assertEqual(refused.exception.code, 401)
        self.assert_nothing_left_the_service()


if __name__ == "__main__":
    unittest.main(verbosity=2)
