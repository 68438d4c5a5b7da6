"""What the page costs to run, beside a plain canvas page written for the bench
(bench/web/plain.js: the same instruments drawn with the canvas's own calls, both repainted
whole on every tick) and its floor (the same page and timers, painting nothing). Animated, the
same page changing one pixel a tick ("least") shows what the browser's frames alone cost.

    web_bench.py SITE [SECONDS [ROUNDS]]

Each span starts a fresh headless Chromium with a profile of its own and its own server on
127.0.0.1. CPU is run time in nanoseconds (schedstat, every thread) of the page's renderer, the
GPU process (where headless Chromium composites) and the browser process, in % of a core.
Each page runs SETTLE seconds before it is measured: V8 compiles the hot code again in the
background in a page's first seconds, and the figures are for a page that stays open. The
pages take turns (ours, plain, floor, ours, ...) and the medians are compared: idle (only the
tank's timer) against the floor, both animations against the plain page. Then the first
complete paint with a warm cache (navigation to the needle drawn) and the site's size.
"""

import os
import shutil
import statistics
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "tests", "web"))
import webharness  # noqa: E402

FIRST_PAINTS = 8
SETTLE = 10.0

# Marks the moment the needle first shows: after each put or fill on the dial's canvas (the
# page's first canvas), a look for the needle's red near the dial's centre.
NEEDLE_WATCH = """
(() => {
  const proto = CanvasRenderingContext2D.prototype;
  const look = function () {
    if (window.needleAt !== undefined) return;
    const s = (window.devicePixelRatio || 1);
    const x = Math.round(104 * s) - 20, y = Math.round(134 * s) - 20;
    // The dial lies on the first panel's canvas, or the plain page's first canvas.
    let d;
    if (window.VelometraPage) {
      if (this.canvas !== document.querySelector('.velometra-panel canvas')) return;
      d = VelometraPage.PanelPixels(0, x, y, 40, 40);
    } else {
      if (this.canvas !== document.querySelector('canvas')) return;
      d = this.getImageData(x, y, 40, 40).data;
    }
    for (let i = 0; i < d.length; i += 4)
      if (d[i] === 255 && d[i + 1] === 0 && d[i + 2] === 0) {
        window.needleAt = performance.now();
        return;
      }
  };
  for (const name of ['putImageData', 'fill']) {
    const real = proto[name];
    proto[name] = function (...args) { const r = real.apply(this, args); look.call(this); return r; };
  }
})();
"""


def schedstat(pid):
    total = 0
    try:
        for task in os.listdir("/proc/%d/task" % pid):
            with open("/proc/%d/task/%s/schedstat" % (pid, task)) as f:
                total += int(f.read().split()[0])
    except (FileNotFoundError, ProcessLookupError):
        pass
    return total


def children(root):
    """Every process under root, with its --type (browser for root itself)."""
    parents = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                with open("/proc/%s/stat" % entry) as f:
                    fields = f.read().rsplit(")", 1)[1].split()
                parents[int(entry)] = int(fields[1])
            except (FileNotFoundError, ProcessLookupError, IndexError):
                pass
    found = {root: "browser"}
    changed = True
    while changed:
        changed = False
        for pid, parent in parents.items():
            if parent in found and pid not in found:
                try:
                    # Chromium rewrites its command line into one string.
                    with open("/proc/%d/cmdline" % pid, "rb") as f:
                        args = f.read().replace(b"\0", b" ").split()
                except FileNotFoundError:
                    continue
                kind = next((a.split(b"=", 1)[1].decode() for a in args
                             if a.startswith(b"--type=")), "other")
                found[pid] = kind
                changed = True
    return found


def measured_processes(browser):
    """The page's renderer (the one that runs while the page is made busy), the GPU
    process and the browser process."""
    procs = children(browser.process.pid)
    renderers = [p for p, k in procs.items() if k == "renderer"]
    before = {p: schedstat(p) for p in renderers}
    browser.evaluate("(() => { const end = performance.now() + 300; while (performance.now() < end); })()")
    grown = max(renderers, key=lambda p: schedstat(p) - before[p])
    gpu = [p for p, k in procs.items() if k == "gpu-process"]
    return [browser.process.pid, grown] + gpu


def span(site_url, page, animate, seconds):
    """% of a core over seconds, and the split by process kind."""
    browser = webharness.Browser()
    try:
        browser.open(site_url + page, started=False)
        browser.wait_for("document.querySelectorAll('canvas').length >= 2 && "
                         "document.querySelectorAll('button').length >= 4", 30)
        time.sleep(1.0)
        if animate:
            start = "Start Simulazione"
            browser.click_button(start)
            browser.click_button("RIEMPI")
        time.sleep(SETTLE)
        pids = measured_processes(browser)
        time.sleep(1.0)
        before = {p: schedstat(p) for p in pids}
        t0 = time.monotonic()
        time.sleep(seconds)
        elapsed = time.monotonic() - t0
        used = {p: schedstat(p) - before[p] for p in pids}
        return 100.0 * sum(used.values()) / (elapsed * 1e9), [
            100.0 * used[p] / (elapsed * 1e9) for p in pids]
    finally:
        browser.close()


def first_paints(site_url, page):
    """Navigation start to the needle drawn, warm cache, in ms: FIRST_PAINTS times."""
    browser = webharness.Browser()
    times = []
    try:
        browser.call("Page.addScriptToEvaluateOnNewDocument", source=NEEDLE_WATCH)
        browser.open(site_url + page, started=False)
        browser.wait_for("window.needleAt !== undefined", 30)
        for _ in range(FIRST_PAINTS):
            browser.reload(started=False)
            times.append(browser.wait_for("window.needleAt", 30))
    finally:
        browser.close()
    return times


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    site = os.path.abspath(sys.argv[1])
    seconds = float(sys.argv[2]) if len(sys.argv) > 2 else 20
    rounds = int(sys.argv[3]) if len(sys.argv) > 3 else 2
    # The plain page beside the site, with the same font, served by its own server.
    plain_dir = tempfile.mkdtemp(prefix="velometra-plain-")
    for name in ("plain.css", "plain.js"):
        shutil.copy(os.path.join(HERE, "web", name), plain_dir)
    shutil.copy(os.path.join(HERE, "web", "plain.html"), os.path.join(plain_dir, "index.html"))
    shutil.copy(os.path.join(site, "NotoSans-Regular.ttf"), plain_dir)
    ours = webharness.Site(site)
    plain = webharness.Site(plain_dir)
    # The plain page answers to the same buttons: "RIEMPI" fills.
    pages = {"ours": (ours.url, ""), "plain": (plain.url, ""), "floor": (plain.url, "?floor"),
             "least": (plain.url, "?least")}
    results = {}
    try:
        for case, animate, names in (("idle", False, ("ours", "plain", "floor")),
                                     ("both animations", True, ("ours", "plain", "least"))):
            for r in range(rounds):
                for name in names:
                    url, page = pages[name]
                    total, split = span(url, page, animate, seconds)
                    results.setdefault((case, name), []).append((total, split))
                    print("  %-16s round %d  %-6s %6.2f %%  (browser %s)" % (
                        case, r + 1, name, total, " / ".join("%.2f" % s for s in split)),
                        flush=True)
        paints = {name: first_paints(*pages[name]) for name in ("ours", "plain")}
    finally:
        ours.stop()
        plain.stop()
        shutil.rmtree(plain_dir, ignore_errors=True)

    def median(case, name):
        return statistics.median(t for t, _ in results[(case, name)])

    size = sum(os.path.getsize(os.path.join(d, f)) for d, _, fs in os.walk(site) for f in fs)
    idle = median("idle", "ours") / median("idle", "floor")
    both = median("both animations", "ours") / median("both animations", "plain")
    first = statistics.median(paints["ours"]) / statistics.median(paints["plain"])
    print()
    print("The page in headless Chromium (renderer + GPU + browser process), %% of a core, "
          "median of %d rounds of %g s:" % (rounds, seconds))
    print("  %-22s %7s %7s %7s  %-14s %s" % ("", "ours", "plain", "floor", "ratio", "target"))
    print("  %-22s %7.2f %7.2f %7.2f  %5.2f x floor   <= 1.2" % (
        "idle (tank timer)", median("idle", "ours"), median("idle", "plain"),
        median("idle", "floor"), idle))
    print("  %-22s %7.2f %7.2f %7s  %5.2f x plain   <= 0.4" % (
        "both animations", median("both animations", "ours"),
        median("both animations", "plain"), "", both))
    print("  %-22s %7.2f          %5.2f x plain   (a pixel a tick: the frames alone)" % (
        "  one pixel a tick", median("both animations", "least"),
        median("both animations", "least") / median("both animations", "plain")))
    print("  %-22s %5.0f ms %5.0f ms %5s  %5.2f x plain   <= 1.0" % (
        "first paint, warm", statistics.median(paints["ours"]),
        statistics.median(paints["plain"]), "", first))
    print("  %-22s %.0f KiB (%d bytes)  target under 1024 KiB" % ("the site, as served",
                                                                  size / 1024, size))
    return 0


if __name__ == "__main__":
    sys.exit(main())
