"""The page in headless Chromium, end to end: each test with its own server on 127.0.0.1 and
its own browser profile (webharness.py). Run by ctest from the Linux build (tests/web)."""

import base64
import hashlib
import json
import os
import shutil
import tempfile
import time
import unittest

import pictures
import webharness

# The window's layout at 96 DPI (src/Unit1Layout.cpp): the client area, the panels and the
# buttons in tab order, with their captions.
CLIENT = (685, 356)
PANELS = [(8, 8, 213, 273), (246, 8, 423, 273)]
BUTTONS = [("Start Simulazione", (16, 306, 117, 37)), ("RIEMPI", (336, 287, 97, 37)),
           ("CHIUDI", (447, 287, 97, 37)), ("SVUOTA", (561, 287, 97, 37))]

# The test's stand-in for a browser out of timers: setInterval refuses while the page's
# window.velometraRefuseTimers is set, as a system out of timers does on the desktop.
REFUSING_TIMERS = """
(() => {
  const real = window.setInterval.bind(window);
  window.velometraRefuseTimers = %s;
  window.setInterval = (call, ms, ...rest) => window.velometraRefuseTimers ? 0 : real(call, ms, ...rest);
})();
"""


def scaled(edges, ratio):
    """Edges at 96 DPI scaled as the layer scales them (MulDiv of each edge, rounded)."""
    ppi = round(96 * ratio)

    def muldiv(v):
        return (2 * v * ppi + 96) // (2 * 96) if v >= 0 else -((2 * -v * ppi + 96) // (2 * 96))

    left, top, width, height = edges
    return (muldiv(left), muldiv(top), muldiv(left + width) - muldiv(left),
            muldiv(top + height) - muldiv(top))


def luminance(rgb):
    def channel(c):
        c = c / 255
        return c / 12.92 if c <= 0.04045 else ((c + 0.055) / 1.055) ** 2.4
    r, g, b = (channel(c) for c in rgb)
    return 0.2126 * r + 0.7152 * g + 0.0722 * b


def contrast(a, b):
    la, lb = sorted((luminance(a), luminance(b)), reverse=True)
    return (la + 0.05) / (lb + 0.05)


def css_rgb(text):
    """A computed colour: rgb(r, g, b) or color(srgb r g b) with channels from 0 to 1."""
    inside = text[text.index("(") + 1:text.index(")")].replace(",", " ").split()
    if text.startswith("color("):
        return tuple(round(float(v) * 255) for v in inside[1:4])
    return tuple(int(float(v)) for v in inside[:3])


class PageTest(unittest.TestCase):
    """A fresh server and browser for each test."""

    block_storage = False

    def setUp(self):
        self.site = webharness.Site()
        self.browser = webharness.Browser(block_storage=self.block_storage)
        self.addCleanup(self.site.stop)
        self.addCleanup(self.browser.close)

    def tearDown(self):
        # What the page showed last, for a person to look at when a test fails.
        try:
            self.browser.screenshot("last-" + self.id().split(".")[-1])
        except Exception:
            pass

    # What the page shows and says, read from the page.
    def meters(self):
        return self.browser.evaluate(
            "[...document.querySelectorAll('.velometra-meter')].map(m => ({name: m.ariaLabel,"
            " now: +m.ariaValueNow, min: +m.ariaValueMin, max: +m.ariaValueMax,"
            " text: m.ariaValueText, description: m.getAttribute('aria-description')}))")

    def captions(self):
        return self.browser.evaluate(
            "[...document.querySelectorAll('.velometra-button')].map(b => b.textContent)")

    def focused(self):
        return self.browser.evaluate("document.activeElement && document.activeElement.textContent")

    def settle_meters(self):
        """Until the meters say the last state: the same values over more than the
        announcements' quiet second."""
        deadline = time.monotonic() + 15
        before = self.meters()
        while True:
            time.sleep(1.2)
            now = self.meters()
            if now == before:
                return
            self.assertLess(time.monotonic(), deadline, "the meters keep changing")
            before = now

    def wait_painted(self, what):
        """Until both panels are painted in the page's face colour (after a change of
        density or scheme, which paints them afresh)."""
        self.browser.wait_for(PAINTED_IN_SCHEME, 10, "the panels painted afresh: " + what)

    def assert_instruments_match(self, ratio, start_ratio, gauge_value, tank_level, name):
        """The page's dial and tank against the Linux program's at ratio x 96 DPI, with point
        sizes at the DPI of the ratio it started at (as on the desktop, where the font DPI is
        read once at start-up), every pixel outside the texts' ink (grown by two pixels: the
        two text engines place glyphs a pixel apart), and what the screen shows against the
        canvas."""
        dpi = round(96 * ratio)
        refs = pictures.reference(dpi, round(96 * start_ratio), gauge_value, tank_level)
        artifacts = webharness.ARTIFACTS or "/tmp"
        for index, part in enumerate(("gauge", "tank")):
            bounds, expected, mask = refs[part]
            left, top, width, height = bounds
            got = pictures.Picture(width, height,
                                   self.browser.canvas_pixels(index, left, top, width, height))
            skip = pictures.grown(mask, width, height, 2)
            # Text is at most a few per cent of an instrument: a mask any larger hides pixels.
            self.assertLess(sum(skip), width * height // 4, "%s: the text mask" % part)
            diff = pictures.differences(got, expected, skip)
            if diff:
                os.makedirs(artifacts, exist_ok=True)
                pictures.write_ppm(got, os.path.join(artifacts, "%s-%s-page.ppm" % (name, part)), diff)
                pictures.write_ppm(expected, os.path.join(artifacts, "%s-%s-linux.ppm" % (name, part)))
            self.assertEqual(diff[:10], [], "%s at %d DPI: %d pixels differ from the Linux "
                             "program's (first ten listed)" % (part, dpi, len(diff)))
            # Texts are there, in the texts' place: some ink inside the mask.
            inked = sum(1 for i in range(width * height) if mask[i] and
                        got.rgba[i * 4:i * 4 + 3] != b"\xff\xff\xff")
            self.assertGreater(inked, 20, "%s: no text drawn" % part)
        # The screen shows the canvases one to one: a screenshot of the page in device
        # pixels holds each canvas's pixels where it lies (crisp at any ratio, no resampling).
        shot = self.browser.call("Page.captureScreenshot", format="png")
        screen = pictures.decode_png(base64.b64decode(shot["data"]))
        for index, edges in enumerate(PANELS):
            place = self.browser.evaluate(
                "(() => { const r = document.querySelectorAll('.velometra-panel canvas')[%d]"
                ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()" % index)
            device = [v * ratio for v in place]
            for v in device:
                self.assertAlmostEqual(v, round(v), delta=0.01, msg="a canvas between pixels")
            pw, ph = scaled(edges, ratio)[2:]
            self.assertEqual((round(device[2]), round(device[3])), (pw, ph))
            canvas = pictures.Picture(pw, ph, self.browser.canvas_pixels(index, 0, 0, pw, ph))
            shown = screen.crop(round(device[0]), round(device[1]), pw, ph)
            self.assertEqual(pictures.differences(shown, canvas)[:10], [],
                             "the screen at ratio %s is not panel %d's canvas pixel for pixel"
                             % (ratio, index))


# Whether both panels show the page's face colour inside and its highlight on their top edge:
# painted in the scheme in force. (A canvas reads any syntax of a computed colour.)
PAINTED_IN_SCHEME = """
(() => {
  const rgb = (css) => {
    const c = document.createElement('canvas').getContext('2d');
    c.fillStyle = css;
    c.fillRect(0, 0, 1, 1);
    return [...c.getImageData(0, 0, 1, 1).data.slice(0, 3)].join();
  };
  const face = rgb(getComputedStyle(document.querySelector('.velometra-form')).backgroundColor);
  const light = rgb(getComputedStyle(document.querySelector('.velometra-color-highlight')).color);
  const at = (i, x, y) => [...VelometraPage.PanelPixels(i, x, y, 1, 1).slice(0, 3)].join();
  return [0, 1].every((i) => at(i, 3, 3) === face && at(i, 5, 0) === light);
})()
"""


# Takes each change of the tank's meter with its time, into window.levels.
LEVEL_WATCH = """
window.levels = [];
new MutationObserver(() => {
  const m = document.querySelectorAll('.velometra-meter')[1];
  window.levels.push([performance.now(), +m.ariaValueNow]);
}).observe(document.querySelectorAll('.velometra-meter')[1],
           {attributes: true, attributeFilter: ['aria-valuenow']});
"""


# Counts what the page's Content-Security-Policy refused, from the document's start.
CSP_WATCH = """
window.cspViolations = [];
document.addEventListener('securitypolicyviolation',
  (e) => window.cspViolations.push(e.violatedDirective + ' ' + e.blockedURI));
"""


class LayoutTest(PageTest):
    def test_window_captions_layout_and_font(self):
        b = self.browser
        b.call("Page.addScriptToEvaluateOnNewDocument", source=CSP_WATCH)
        b.open(self.site.url)
        self.assertEqual(b.evaluate("document.title"), "Velometra")
        self.assertEqual(b.evaluate("document.getElementById('velometra-caption').textContent"),
                         "DIDATTICA PER LE SCUOLE a richiesta i sorgenti velometra@example.org")
        self.assertTrue(b.evaluate("document.fonts.check('12px \"Velometra Noto Sans\"')"),
                        "the bundled font is loaded")
        form = b.evaluate("(() => { const r = document.querySelector('.velometra-form')"
                          ".getBoundingClientRect(); return [r.left, r.top, r.width, r.height]; })()")
        # The client area inside the form's one-pixel border.
        self.assertEqual((form[2] - 2, form[3] - 2), CLIENT)
        origin = (form[0] + 1, form[1] + 1)
        rects = b.evaluate(
            "[...document.querySelectorAll('.velometra-panel, .velometra-button')]"
            ".map(e => { const r = e.getBoundingClientRect();"
            " return [e.tagName, e.textContent, r.left, r.top, r.width, r.height]; })")
        panels = [r for r in rects if r[0] == "DIV"]
        buttons = [r for r in rects if r[0] == "BUTTON"]
        self.assertEqual(len(panels), 2)
        for index, (got, want) in enumerate(zip(panels, PANELS)):
            self.assertEqual((got[2] - origin[0], got[3] - origin[1], got[4], got[5]), want)
            self.assertEqual(b.panel_size(index), list(want[2:]))
            # The panel's canvas holds its pixels one to one.
            canvas = b.evaluate(
                "(() => { const c = document.querySelectorAll('.velometra-panel canvas')[%d];"
                " const r = c.getBoundingClientRect(); return [c.width, c.height, r.width,"
                " r.height]; })()" % index)
            self.assertEqual(canvas, list(want[2:]) * 2, "one canvas pixel to a CSS pixel")
        # In the document's order, which is the tab order.
        self.assertEqual([r[1] for r in buttons], [c for c, _ in BUTTONS])
        for got, (caption, want) in zip(buttons, BUTTONS):
            self.assertEqual((got[2] - origin[0], got[3] - origin[1], got[4], got[5]), want,
                             caption)
        fonts = b.evaluate("[...document.querySelectorAll('.velometra-button')]"
                           ".map(e => getComputedStyle(e).fontSize)")
        self.assertEqual(fonts, ["12px"] * 4)
        self.assertEqual(self.focused(), "Start Simulazione", "the first button has the focus")
        # The policy allows all the page does: nothing it asked for was refused.
        self.assertEqual(b.evaluate("window.cspViolations"), [])
        b.screenshot("page-ratio1-default")

    def test_instruments_at_ratios_one_one_and_a_half_and_two(self):
        b = self.browser
        b.open(self.site.url)
        # Values that put the needle and the fill somewhere other than their start.
        b.click_button("Start Simulazione")
        b.click_button("RIEMPI")
        b.wait_for("+document.querySelectorAll('.velometra-meter')[1].ariaValueNow >= 25", 15)
        b.click_button("Stop Simulazione")
        b.click_button("CHIUDI")
        self.settle_meters()
        gauge, tank = self.meters()
        self.assertGreater(gauge["now"], 0)
        self.assertGreater(tank["now"], 0)
        self.assert_instruments_match(1, 1, int(gauge["now"]), int(tank["now"]), "ratio1")
        # The ratio changes under the running page, as browser zoom or another monitor does.
        ratio = 1.5
        b.set_ratio(ratio)
        want = scaled(PANELS[1], ratio)
        b.wait_for("VelometraPage.PanelSize(1)[0] === %d" % want[2], 10,
                   "the layout at ratio %s" % ratio)
        self.wait_painted("ratio %s" % ratio)
        size = b.panel_size(1) + b.evaluate(
            "(() => { const r = document.querySelectorAll('.velometra-panel')[1]"
            ".getBoundingClientRect(); return [r.width, r.height]; })()")
        self.assertEqual(size[:2], list(want[2:]))
        self.assertAlmostEqual(size[2], want[2] / ratio, delta=0.01)
        self.assertAlmostEqual(size[3], want[3] / ratio, delta=0.01)
        self.assert_instruments_match(ratio, 1, int(gauge["now"]), int(tank["now"]), "zoomed1.5")
        b.screenshot("page-zoomed1.5-default")
        # Opened at ratio 2: its point sizes are at 192 DPI too, as a program started on a
        # 192-DPI desktop has them. (Chromium's emulation misses a second change of scale
        # under a page now and then, so this one is a new start.)
        b.set_ratio(2)
        b.reload()
        self.assertEqual(b.panel_size(1), list(scaled(PANELS[1], 2)[2:]))
        self.assert_instruments_match(2, 2, 0, 0, "ratio2")
        b.screenshot("page-ratio2-default")


class InputTest(PageTest):
    def test_clicks_tab_enter_and_space_and_values_across_ticks(self):
        b = self.browser
        b.open(self.site.url)
        # Tab from the first button visits the others in the layout's tab order.
        order = [self.focused()]
        for _ in range(3):
            b.key("Tab", key_code=9)
            order.append(self.focused())
        self.assertEqual(order, [c for c, _ in BUTTONS])
        self.assertNotEqual(b.evaluate("getComputedStyle(document.activeElement).outlineStyle"),
                            "none", "the focused button shows its focus")
        # Shift+Tab goes back; Space on "Start Simulazione" starts the needle.
        for _ in range(3):
            b.call("Input.dispatchKeyEvent", type="keyDown", key="Tab", code="Tab",
                   windowsVirtualKeyCode=9, modifiers=8)
            b.call("Input.dispatchKeyEvent", type="keyUp", key="Tab", code="Tab",
                   windowsVirtualKeyCode=9, modifiers=8)
        self.assertEqual(self.focused(), "Start Simulazione")
        b.key(" ", code="Space", key_code=32, text=" ")
        b.wait_for("document.activeElement.textContent === 'Stop Simulazione'", 5,
                   "Space to start the needle")
        b.wait_for("+document.querySelectorAll('.velometra-meter')[0].ariaValueNow > 0", 5,
                   "the needle to move across ticks")
        first = self.meters()[0]["now"]
        b.wait_for("+document.querySelectorAll('.velometra-meter')[0].ariaValueNow !== %d"
                   % first, 5, "the needle to keep moving")
        # Enter on the same button stops it; the value then holds.
        b.key("Enter", key_code=13, text="\r")
        b.wait_for("document.activeElement.textContent === 'Start Simulazione'", 5,
                   "Enter to stop the needle")
        self.settle_meters()
        held = self.meters()[0]["now"]
        time.sleep(1.2)
        self.assertEqual(self.meters()[0]["now"], held, "a stopped needle holds its value")
        # The mouse: RIEMPI fills, CHIUDI holds, SVUOTA empties.
        b.click_button("RIEMPI")
        b.wait_for("+document.querySelectorAll('.velometra-meter')[1].ariaValueNow >= 10", 10,
                   "the tank to fill")
        b.click_button("CHIUDI")
        self.settle_meters()
        level = self.meters()[1]["now"]
        time.sleep(1.2)
        self.assertEqual(self.meters()[1]["now"], level, "CHIUDI holds the level")
        b.click_button("SVUOTA")
        b.wait_for("+document.querySelectorAll('.velometra-meter')[1].ariaValueNow < %d"
                   % level, 5, "SVUOTA to empty the tank")
        # Ticks come about every 50 ms: a litre each, not made up when late. The meter says
        # the level when the layer announces it; each change is taken with its time.
        b.evaluate(LEVEL_WATCH)
        b.click_button("RIEMPI")
        time.sleep(4.5)
        levels = b.evaluate("window.levels")
        self.assertGreaterEqual(len(levels), 3, levels)
        (t0, v0), (t1, v1) = levels[0], levels[-1]
        rate = (v1 - v0) / ((t1 - t0) / 1000)
        # Below: a loaded machine (the whole suite runs two at a time) delays ticks, but a page
        # ticking once a second, as a hidden one does, is far under this.
        self.assertGreater(rate, 5, "too few ticks: %.1f litres a second" % rate)
        self.assertLess(rate, 20 * 1.1, "more ticks than 50 ms give: %.1f a second" % rate)


    def test_ticks_missed_while_frozen_are_not_made_up(self):
        b = self.browser
        b.open(self.site.url)
        b.evaluate(LEVEL_WATCH)
        b.click_button("RIEMPI")
        time.sleep(2.5)
        # Two seconds without timers, as the browser gives a page it freezes. Headless
        # Chromium then keeps the page hidden, where it gets a timer once a second.
        frozen_at = b.evaluate("performance.now()")
        b.call("Page.setWebLifecycleState", state="frozen")
        time.sleep(2.0)
        b.call("Page.setWebLifecycleState", state="active")
        time.sleep(3.5)
        self.assertEqual(b.evaluate("document.visibilityState"), "hidden")
        levels = b.evaluate("window.levels")
        before = [v for t, v in levels if t < frozen_at]
        after = [v for t, v in levels if t > frozen_at]
        self.assertTrue(before and after, levels)
        # Forty ticks were missed while frozen and some seventy more while hidden: made up,
        # they would have filled a hundred litres. The tank runs slower instead, a litre or
        # so a second, and goes on. (The last reading before the freeze may be up to a
        # second, twenty litres, old: the meter changes at most once a second.)
        gained = after[-1] - before[-1]
        self.assertGreater(gained, 0, levels)
        self.assertLess(gained, 20 + 15, "missed ticks were made up: %s" % levels)


class AccessibilityTest(PageTest):
    def test_meters_with_names_values_and_throttled_changes(self):
        b = self.browser
        b.open(self.site.url)
        b.call("Accessibility.enable")
        nodes = b.call("Accessibility.getFullAXTree")["nodes"]
        meters = [n for n in nodes if n.get("role", {}).get("value") == "meter"]
        found = {}
        for n in meters:
            props = {p["name"]: p["value"].get("value") for p in n.get("properties", [])}
            found[n["name"]["value"]] = (n.get("value", {}).get("value"), props.get("valuemin"),
                                         props.get("valuemax"))
        self.assertEqual(found, {"Simulazione Contagiri": (0, 0, 100),
                                 "Livello del serbatoio": (0, 0, 800)})
        texts = {m["name"]: m["text"] for m in self.meters()}
        self.assertEqual(texts["Livello del serbatoio"], "0 L")
        self.assertEqual(texts["Simulazione Contagiri"], "0")
        # The buttons are buttons, named by their captions.
        names = [n["name"]["value"] for n in nodes if n.get("role", {}).get("value") == "button"]
        for caption, _ in BUTTONS:
            self.assertIn(caption, names)
        # Changes reach the meters no more than once a second, as the desktop announces them.
        b.evaluate("window.meterChanges = 0; new MutationObserver(l => { window.meterChanges +="
                   " l.filter(r => r.attributeName === 'aria-valuenow').length; }).observe("
                   "document.querySelector('.velometra-form'), {attributes: true, subtree: true})")
        b.click_button("Start Simulazione")
        b.click_button("RIEMPI")
        time.sleep(4)
        changes = b.evaluate("window.meterChanges")
        self.assertGreaterEqual(changes, 4, "the meters follow the values")
        self.assertLessEqual(changes, 2 * 5, "at most one change a second for each meter")
        state = {m["name"]: m for m in self.meters()}
        self.assertGreater(state["Livello del serbatoio"]["now"], 0)
        self.assertEqual(state["Livello del serbatoio"]["text"],
                         "%d L" % state["Livello del serbatoio"]["now"])
        self.assertEqual(state["Livello del serbatoio"]["description"], "in riempimento")


class SchemeTest(PageTest):
    def check_legible(self, name):
        b = self.browser
        # The buttons' captions stand out from their faces.
        for fg, bg in b.evaluate("[...document.querySelectorAll('.velometra-button')].map(e =>"
                                 " [getComputedStyle(e).color, getComputedStyle(e).backgroundColor])"):
            self.assertGreaterEqual(contrast(css_rgb(fg), css_rgb(bg)), 4.5, name)
        # The instruments' texts on their white faces: the tank's title cell is dark ink.
        left, top, width, height = 56, 8 + 8, 200, 16
        data = b.canvas_pixels(1, left, top, width, height)
        darkest = min(sum(data[i:i + 3]) for i in range(0, len(data), 4))
        self.assertLess(darkest, 3 * 80, "%s: the tank's reading is dark on white" % name)
        face = b.evaluate("getComputedStyle(document.querySelector('.velometra-form'))"
                          ".backgroundColor")
        # Outside the instruments the panel takes the page's button face.
        corner = b.canvas_pixels(0, 3, 3, 1, 1)
        self.assertEqual(tuple(corner[:3]), css_rgb(face), "%s: the panel's face" % name)
        # Its bevel in the scheme's highlight (top and left) and shadow (bottom and right),
        # whatever syntax the style sheet's colours compute to.
        _, _, shadow, highlight = b.evaluate(
            "[...document.querySelectorAll('#velometra-colors span')]"
            ".map(e => getComputedStyle(e).color)")
        width, height = b.panel_size(0)
        for (x, y), want, edge in (((5, 0), highlight, "top"), ((0, 5), highlight, "left"),
                                   ((width - 1, 5), shadow, "right"),
                                   ((5, height - 1), shadow, "bottom")):
            got = tuple(b.canvas_pixels(0, x, y, 1, 1)[:3])
            self.assertEqual(got, css_rgb(want), "%s: the bevel's %s edge" % (name, edge))
        b.screenshot("page-ratio1-%s" % name)

    def test_dark_scheme_and_forced_colours_stay_legible(self):
        b = self.browser
        b.open(self.site.url)
        self.check_legible("default")
        b.set_media(prefers_color_scheme="dark")
        b.wait_for("getComputedStyle(document.body).backgroundColor !== 'rgb(255, 255, 255)'", 5)
        self.wait_painted("dark")
        self.check_legible("dark")
        b.set_media(prefers_color_scheme="light", forced_colors="active")
        b.wait_for("matchMedia('(forced-colors: active)').matches", 5)
        self.wait_painted("forced colours")
        self.check_legible("forced")
        b.set_ratio(2)
        b.set_media(prefers_color_scheme="dark")
        b.wait_for("VelometraPage.PanelSize(1)[0] === %d" % scaled(PANELS[1], 2)[2], 10)
        self.wait_painted("dark at ratio 2")
        b.screenshot("page-ratio2-dark")


class OfflineTest(PageTest):
    def test_reload_without_network_and_nothing_from_elsewhere(self):
        b = self.browser
        b.open(self.site.url)
        # The service worker has kept the site and controls the page once it is reloaded.
        b.evaluate("navigator.serviceWorker.ready.then(() => 1)", await_promise=True)
        b.reload()
        b.wait_for("!!navigator.serviceWorker.controller", 10, "the worker controlling the page")
        kept = b.evaluate("caches.keys()", await_promise=True)
        self.assertEqual(len(kept), 1)
        self.assertTrue(kept[0].startswith("velometra-"))
        # Nothing stored but the worker's cache.
        self.assertEqual(b.evaluate("localStorage.length + sessionStorage.length"), 0)
        self.assertEqual(b.evaluate("document.cookie"), "")
        self.assertEqual(b.evaluate("indexedDB.databases().then(d => d.length)",
                                    await_promise=True), 0)
        # The server goes away and the network with it: the page still loads and runs.
        self.site.stop()
        b.call("Network.emulateNetworkConditions", offline=True, latency=0,
               downloadThroughput=-1, uploadThroughput=-1)
        b.reload()
        b.click_button("RIEMPI")
        b.wait_for("+document.querySelectorAll('.velometra-meter')[1].ariaValueNow > 0", 10,
                   "the tank filling offline")
        # Every request of the whole visit went to the site's own origin. (The worker's own
        # requests are the files it keeps, named relative to the site: test_site.py.)
        b.drain(0.2)
        urls = [e["params"]["request"]["url"] for e in b.events
                if e["method"] == "Network.requestWillBeSent"]
        self.assertTrue(urls)
        others = [u for u in urls if not u.startswith(self.site.url)]
        self.assertEqual(others, [])

    def serve_a_copy(self):
        """Serves a copy of the site, so that a new version can be put in its place, and
        opens it until its worker controls the page; returns the copy's folder and the
        cache the worker keeps it in."""
        b = self.browser
        folder = tempfile.mkdtemp(prefix="velometra-site-")
        self.addCleanup(shutil.rmtree, folder, True)
        copy = os.path.join(folder, "site")
        shutil.copytree(webharness.SITE, copy)
        self.site.stop()
        self.site = webharness.Site(copy)
        self.addCleanup(self.site.stop)
        b.open(self.site.url)
        b.evaluate("navigator.serviceWorker.ready.then(() => 1)", await_promise=True)
        b.reload()
        b.wait_for("!!navigator.serviceWorker.controller", 10)
        old = b.evaluate("caches.keys()", await_promise=True)
        self.assertEqual(len(old), 1)
        return copy, old[0]

    @staticmethod
    def new_version(copy, old_cache, script=True, worker=True):
        """Writes a new version's script and its worker (with the new script's digest and
        a new cache) into the copy: either or both, as a copy onto a server goes."""
        with open(os.path.join(copy, "Velometra.js"), "rb") as f:
            old_script = f.read()
        new_script = old_script + b"\n// the new version\n"
        if script:
            with open(os.path.join(copy, "Velometra.js"), "wb") as f:
                f.write(new_script)
        if worker:
            with open(os.path.join(copy, "sw.js")) as f:
                text = f.read()
            old_digest = hashlib.sha256(old_script).hexdigest()
            assert old_cache in text and old_digest in text
            text = text.replace(old_cache, "velometra-newversion").replace(
                old_digest, hashlib.sha256(new_script).hexdigest())
            with open(os.path.join(copy, "sw.js"), "w") as f:
                f.write(text)

    # The end of the script the page is served now, which says whether it is the new one.
    SCRIPT_TAIL = "fetch('Velometra.js').then(r => r.text()).then(t => t.slice(-40))"

    def wait_for_update(self):
        """Asks for the worker again and waits for its install to end; returns whether a new
        worker is waiting."""
        b = self.browser
        b.evaluate("navigator.serviceWorker.getRegistration().then(r => r.update())"
                   ".then(() => 1, () => 1)", await_promise=True)
        deadline = time.monotonic() + 15
        while True:
            installing, waiting = b.evaluate(
                "navigator.serviceWorker.getRegistration().then(r => [!!r.installing,"
                " !!r.waiting])", await_promise=True)
            if not installing:
                return waiting
            self.assertLess(time.monotonic(), deadline, "the new worker's install never ends")
            time.sleep(0.2)

    def test_a_new_version_replaces_the_whole_set(self):
        b = self.browser
        copy, old = self.serve_a_copy()
        self.new_version(copy, old)
        # The page open now finds the new worker, which fills its own cache and waits: the page
        # is still served the old script.
        b.reload()
        self.assertTrue(self.wait_for_update(), "no new worker waiting")
        self.assertNotIn("new version", b.evaluate(self.SCRIPT_TAIL, await_promise=True))
        self.assertEqual(sorted(b.evaluate("caches.keys()", await_promise=True)),
                         sorted([old, "velometra-newversion"]))
        # Every tab of the old version closed: the next visit gets the new one whole, and the
        # old cache is gone.
        b.open("about:blank", started=False)
        time.sleep(0.5)
        b.open(self.site.url)
        deadline = time.monotonic() + 15
        while b.evaluate("caches.keys()", await_promise=True) != ["velometra-newversion"]:
            self.assertLess(time.monotonic(), deadline, "the old version's cache stays")
            time.sleep(0.2)
            b.reload()
        self.assertIn("new version", b.evaluate(self.SCRIPT_TAIL, await_promise=True))
        kept = b.evaluate("caches.open('velometra-newversion').then(c => c.keys())"
                          ".then(k => k.map(r => r.url))", await_promise=True)
        self.assertIn(self.site.url + "Velometra.wasm", kept)
        self.assertIn(self.site.url + "Velometra.js", kept)

    def test_a_version_half_copied_onto_the_server_is_not_kept(self):
        b = self.browser
        copy, old = self.serve_a_copy()
        # The new worker is on the server, the new script not yet: the worker does not keep
        # the old script under the new version, and the page stays the old version whole.
        self.new_version(copy, old, script=False)
        b.reload()
        self.assertFalse(self.wait_for_update(), "a worker with the old script waits")
        self.assertEqual(b.evaluate("caches.keys()", await_promise=True), [old])
        self.assertNotIn("new version", b.evaluate(self.SCRIPT_TAIL, await_promise=True))
        b.click_button("RIEMPI")
        b.wait_for("+document.querySelectorAll('.velometra-meter')[1].ariaValueNow > 0", 10,
                   "the old version still running")
        # Once the copy is whole, the next visit takes the new version.
        self.new_version(copy, old, worker=False)
        b.reload()
        self.assertTrue(self.wait_for_update(), "the whole new version is not taken")

    def test_other_files_of_the_folder_open_as_themselves(self):
        b = self.browser
        b.open(self.site.url)
        b.evaluate("navigator.serviceWorker.ready.then(() => 1)", await_promise=True)
        b.reload()
        b.wait_for("!!navigator.serviceWorker.controller", 10)
        # The worker opens the page for the folder, and no other address.
        for name, text in (("licenses/LICENSE.txt", "MIT License"),
                           ("licenses/NotoSans-LICENSE.txt", "Open Font License")):
            b.open(self.site.url + name, started=False)
            b.wait_for("document.readyState === 'complete' && !!document.body", 10)
            self.assertIn(text, b.evaluate("document.body.innerText"), name)
        b.open(self.site.url + "index.html")
        self.assertEqual(b.evaluate("document.title"), "Velometra")

    def test_installable_manifest(self):
        b = self.browser
        b.open(self.site.url)
        b.evaluate("navigator.serviceWorker.ready.then(() => 1)", await_promise=True)
        manifest = b.call("Page.getAppManifest")
        self.assertEqual(manifest.get("errors"), [])
        parsed = json.loads(manifest["data"])
        self.assertEqual(parsed["name"], "Velometra")
        sizes = {i["sizes"] for i in parsed["icons"]}
        for s in ("16x16", "32x32", "48x48", "192x192", "256x256", "512x512", "any"):
            self.assertIn(s, sizes)
        self.assertEqual(b.call("Page.getInstallabilityErrors")["installabilityErrors"], [])


class BlockedStorageTest(PageTest):
    block_storage = True

    def test_runs_with_cookies_and_storage_blocked(self):
        b = self.browser
        b.open(self.site.url)
        # The profile's blocking is in force: the page can keep nothing. (Chromium's
        # navigator.cookieEnabled says true all the same.)
        self.assertEqual(b.evaluate("document.cookie = 'kept=1', document.cookie"), "")
        self.assertEqual(b.evaluate("(() => { try { localStorage.setItem('kept', '1');"
                                    " return 'kept'; } catch (e) { return e.name; } })()"),
                         "SecurityError")
        self.assertEqual(b.evaluate("caches.open('kept').then(() => 'kept', e => e.name)",
                                    await_promise=True), "SecurityError")
        b.click_button("Start Simulazione")
        b.wait_for("+document.querySelectorAll('.velometra-meter')[0].ariaValueNow > 0", 10,
                   "the needle moving with storage blocked")
        b.drain(0.2)
        errors = [e for e in b.events if e["method"] == "Runtime.exceptionThrown"]
        self.assertEqual(errors, [])


class ReportTest(PageTest):
    def test_error_report_shown_and_dismissed(self):
        b = self.browser
        b.call("Page.addScriptToEvaluateOnNewDocument", source=REFUSING_TIMERS % "false")
        b.open(self.site.url)
        b.click_button("RIEMPI")
        b.evaluate("window.velometraRefuseTimers = true")
        b.click_button("Start Simulazione")
        b.wait_for("document.getElementById('velometra-report').open", 5, "the report")
        level = "+document.querySelectorAll('.velometra-meter')[1].ariaValueNow"
        opened = b.evaluate(level)
        self.assertTrue(b.evaluate("document.getElementById('velometra-report').matches(':modal')"))
        self.assertEqual(b.evaluate("document.getElementById('velometra-report-title').textContent"),
                         "Velometra")
        self.assertEqual(b.evaluate("document.getElementById('velometra-report-text').textContent"),
                         "Not enough timers available.")
        self.assertEqual(self.focused(), "OK")
        b.screenshot("page-report")
        # The tank's timer ticks on while the report is open, as under the desktop's box.
        b.wait_for("%s > %d" % (level, opened), 5, "the tank filling under the report")
        self.assertTrue(b.evaluate("document.getElementById('velometra-report').open"))
        b.evaluate("window.velometraRefuseTimers = false")
        # Dismissed with Enter on its OK button; a second error then gets a box of its own.
        b.key("Enter", key_code=13, text="\r")
        b.wait_for("!document.getElementById('velometra-report').open", 5, "the report to close")
        self.assertEqual(self.captions()[0], "Start Simulazione")
        # CHIUDI stops the tank's timer, RIEMPI starts it again: refused, the second report.
        b.evaluate("window.velometraRefuseTimers = true")
        b.click_button("CHIUDI")
        b.click_button("RIEMPI")
        b.wait_for("document.getElementById('velometra-report').open", 5, "a second report")
        self.assertEqual(b.evaluate("document.getElementById('velometra-report-text').textContent"),
                         "Not enough timers available.")
        b.evaluate("document.getElementById('velometra-report-ok').click()")
        b.wait_for("!document.getElementById('velometra-report').open", 5)

    def test_failed_start_shows_the_last_chance_report_in_the_page(self):
        b = self.browser
        b.call("Page.addScriptToEvaluateOnNewDocument", source=REFUSING_TIMERS % "true")
        b.open(self.site.url, started=False)
        b.wait_for("!!document.querySelector('.velometra-failure')", 20, "the failure report")
        self.assertEqual(b.evaluate("document.querySelector('.velometra-failure h1').textContent"),
                         "Application Error")
        text = b.evaluate("document.querySelector('.velometra-failure pre').textContent")
        self.assertRegex(text, r"^Exception EOutOfResources in module Velometra\.wasm at "
                               r"[0-9A-F]{16}\.\r\nNot enough timers available\.\r\n$")
        # The address is where in the .wasm the error was raised: an offset inside it.
        offset = int(text.split(" at ")[1][:16], 16)
        self.assertGreater(offset, 0)
        self.assertLess(offset, os.path.getsize(os.path.join(webharness.SITE, "Velometra.wasm")))
        b.screenshot("page-failed-start")


if __name__ == "__main__":
    unittest.main()
