"""Drives the page in Debian's headless Chromium through the DevTools protocol.

Each test gets its own web server on 127.0.0.1 (serving the built site, and counting what it is
asked for) and its own browser with a fresh profile. Nothing here reaches past this machine.
"""

import base64
import functools
import http.server
import json
import os
import shutil
import socketserver
import subprocess
import tempfile
import threading
import time

import websocket

SITE = os.environ.get("VELOMETRA_WEB_SITE", "")
ARTIFACTS = os.environ.get("VELOMETRA_ARTIFACTS", "")


def chromium_binary():
    """The browser itself, not Debian's wrapper script (which adds flags of its own)."""
    for path in ("/usr/lib/chromium/chromium", "/usr/lib/chromium-browser/chromium-browser"):
        if os.access(path, os.X_OK):
            return path
    found = shutil.which("chromium")
    if not found:
        raise RuntimeError("chromium is not installed (scripts/install-deps.sh test)")
    return found


class _Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = dict(http.server.SimpleHTTPRequestHandler.extensions_map)
    extensions_map.update({
        ".wasm": "application/wasm",
        ".webmanifest": "application/manifest+json",
        ".js": "text/javascript",
        ".ttf": "font/ttf",
        ".svg": "image/svg+xml",
    })

    def log_message(self, format, *args):  # noqa: A002 - the base class's name
        pass

    def do_GET(self):
        self.server.requests.append(self.path)
        super().do_GET()


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


class Site:
    """The built site served on 127.0.0.1 at a port of its own, until stopped."""

    def __init__(self, folder=SITE):
        if not folder or not os.path.isfile(os.path.join(folder, "index.html")):
            raise RuntimeError("no built site at %r (make web)" % folder)
        handler = functools.partial(_Handler, directory=folder)
        self.server = _Server(("127.0.0.1", 0), handler)
        self.server.requests = []
        self.url = "http://127.0.0.1:%d/" % self.server.server_address[1]
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    @property
    def requests(self):
        return list(self.server.requests)

    def stop(self):
        if self.server is not None:
            self.server.shutdown()
            self.server.server_close()
            self.server = None


class ProtocolError(RuntimeError):
    pass


class Browser:
    """Headless Chromium with a profile of its own, and one page in it."""

    def __init__(self, width=900, height=600, block_storage=False):
        self.profile = tempfile.mkdtemp(prefix="velometra-chromium-")
        if block_storage:
            # Cookies and site data blocked for every site, as a locked-down school profile has.
            os.makedirs(os.path.join(self.profile, "Default"))
            with open(os.path.join(self.profile, "Default", "Preferences"), "w") as f:
                json.dump({"profile": {"default_content_setting_values": {"cookies": 2},
                                       "block_third_party_cookies": True}}, f)
        args = [chromium_binary(), "--headless=new", "--disable-gpu", "--no-first-run",
                "--no-default-browser-check", "--disable-background-networking",
                "--disable-component-update", "--disable-sync", "--disable-extensions",
                "--disable-default-apps", "--mute-audio", "--hide-scrollbars",
                "--user-data-dir=" + self.profile, "--remote-debugging-port=0",
                "--window-size=%d,%d" % (width, height), "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        self.process = subprocess.Popen(args, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
        port_file = os.path.join(self.profile, "DevToolsActivePort")
        deadline = time.monotonic() + 30
        while not (os.path.exists(port_file) and open(port_file).read().count("\n") >= 1):
            if self.process.poll() is not None or time.monotonic() > deadline:
                self.close()
                raise RuntimeError("chromium did not start")
            time.sleep(0.05)
        port, path = open(port_file).read().split("\n")[:2]
        self.socket = websocket.create_connection("ws://127.0.0.1:%s%s" % (port, path),
                                                  suppress_origin=True, timeout=60)
        self.next_id = 0
        self.events = []
        self.session = None
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.target = target
        self.session = self.call("Target.attachToTarget", targetId=target,
                                 flatten=True)["sessionId"]
        for domain in ("Page", "Runtime", "Network"):
            self.call(domain + ".enable")
        self.call("Page.setLifecycleEventsEnabled", enabled=True)

    # The protocol: one request at a time, events kept as they come.
    def call(self, method, session=True, **params):
        self.next_id += 1
        message = {"id": self.next_id, "method": method, "params": params}
        if session and self.session is not None:
            message["sessionId"] = self.session
        self.socket.send(json.dumps(message))
        while True:
            reply = json.loads(self.socket.recv())
            if reply.get("id") == self.next_id:
                if "error" in reply:
                    raise ProtocolError("%s: %s" % (method, reply["error"]))
                return reply.get("result", {})
            if "method" in reply:
                self.events.append(reply)

    def drain(self, seconds=0.0):
        """Collects the events that arrive within seconds."""
        self.socket.settimeout(max(seconds, 0.01))
        try:
            while True:
                reply = json.loads(self.socket.recv())
                if "method" in reply:
                    self.events.append(reply)
        except websocket.WebSocketTimeoutException:
            pass
        finally:
            self.socket.settimeout(60)

    def evaluate(self, expression, await_promise=False):
        result = self.call("Runtime.evaluate", expression=expression, returnByValue=True,
                           awaitPromise=await_promise)
        if "exceptionDetails" in result:
            raise ProtocolError("%s: %s" % (expression, result["exceptionDetails"]))
        return result["result"].get("value")

    def wait_for(self, expression, timeout=20.0, what=None):
        """Until expression is true in the page; returns its value. A page between two
        documents (a reload, a navigation) has no context to ask for a while: the question
        is asked again."""
        deadline = time.monotonic() + timeout
        error = None
        while True:
            try:
                value = self.evaluate(expression)
                if value:
                    return value
            except ProtocolError as raised:
                error = raised
            if time.monotonic() > deadline:
                raise AssertionError("timed out waiting for %s%s" % (
                    what or expression, " (last: %s)" % error if error else ""))
            time.sleep(0.05)

    def set_ratio(self, ratio, width=900, height=600):
        # Another scale over an override in force leaves the page's media queries as they
        # were (Chromium 156): the override is cleared first, as a move through ratio 1.
        self.call("Emulation.clearDeviceMetricsOverride")
        self.call("Emulation.setDeviceMetricsOverride", width=width, height=height,
                  deviceScaleFactor=ratio, mobile=False)

    def set_media(self, **features):
        self.call("Emulation.setEmulatedMedia",
                  features=[{"name": k.replace("_", "-"), "value": v}
                            for k, v in features.items()])

    def open(self, url, started=True):
        self.call("Page.navigate", url=url)
        if started:
            self.wait_started()

    def wait_started(self, timeout=30.0):
        """Until the program has painted both instruments (their meters exist)."""
        self.wait_for("document.querySelectorAll('.velometra-meter').length === 2 && "
                      "document.querySelectorAll('.velometra-button').length === 4",
                      timeout, "the program's window")

    def reload(self, started=True):
        """Reloads the page; with started, until the new document's program has painted."""
        # A mark on the old document, which the new one has not: what comes after the reload
        # is read from the new page, never from the old one still showing.
        self.evaluate("window.velometraBeforeReload = true")
        self.call("Page.reload", ignoreCache=False)
        self.wait_for("!window.velometraBeforeReload", 30, "the reloaded document")
        if started:
            self.wait_started()

    def screenshot(self, name):
        """Saves a screenshot of the page for a person to look at; returns its path."""
        data = self.call("Page.captureScreenshot", format="png")["data"]
        folder = ARTIFACTS or tempfile.gettempdir()
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, name + ".png")
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))
        return path

    def canvas_pixels(self, index, left, top, width, height):
        """Bytes R, G, B, A of a rectangle of the index-th panel, in its device pixels, read
        back from the canvases that show it."""
        data = self.evaluate(
            "(() => { const d = VelometraPage.PanelPixels(%d, %d, %d, %d, %d);"
            " let s = ''; for (let i = 0; i < d.length; i += 8192)"
            " s += String.fromCharCode.apply(null, d.subarray(i, i + 8192));"
            " return btoa(s); })()" % (index, left, top, width, height))
        return base64.b64decode(data)

    def panel_size(self, index):
        return self.evaluate("VelometraPage.PanelSize(%d)" % index)

    def key(self, key, code=None, key_code=0, text=None):
        base = {"key": key, "code": code or key, "windowsVirtualKeyCode": key_code,
                "nativeVirtualKeyCode": key_code}
        down = dict(base, type="keyDown")
        if text:
            down["text"] = text
        self.call("Input.dispatchKeyEvent", **down)
        self.call("Input.dispatchKeyEvent", **dict(base, type="keyUp"))

    def click_at(self, x, y):
        for kind in ("mousePressed", "mouseReleased"):
            self.call("Input.dispatchMouseEvent", type=kind, x=x, y=y, button="left",
                      clickCount=1)
        # The pointer leaves, so no hover lingers over a button.
        self.call("Input.dispatchMouseEvent", type="mouseMoved", x=1, y=1)

    def click_button(self, caption):
        """Clicks the button with caption in its middle, as a mouse does."""
        box = self.evaluate(
            "(() => { const b = [...document.querySelectorAll('button')]"
            ".find(b => b.textContent === %s); if (!b) return null;"
            " const r = b.getBoundingClientRect();"
            " return [r.left + r.width / 2, r.top + r.height / 2]; })()" % json.dumps(caption))
        if box is None:
            raise AssertionError("no button %r" % caption)
        self.click_at(box[0], box[1])

    def close(self):
        try:
            if getattr(self, "socket", None):
                self.socket.close()
        except Exception:
            pass
        if self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        shutil.rmtree(self.profile, ignore_errors=True)
