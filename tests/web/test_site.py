"""The built site and its archive as files: what the service worker keeps is all there and is
everything the page needs, the manifest's icons are the sizes it says, the licences go with
it, and the whole is under 1 MiB as served. Run by ctest from the Linux build (tests/web)."""

import hashlib
import json
import os
import re
import struct
import unittest
import zipfile

SITE = os.environ.get("VELOMETRA_WEB_SITE", "")
ARCHIVE = os.environ.get("VELOMETRA_WEB_ARCHIVE", "")


def png_size(path):
    with open(path, "rb") as f:
        head = f.read(24)
    assert head[:8] == b"\x89PNG\r\n\x1a\n", path
    return struct.unpack(">II", head[16:24])


class SiteTest(unittest.TestCase):
    def files(self):
        found = []
        for folder, _, names in os.walk(SITE):
            for name in names:
                found.append(os.path.relpath(os.path.join(folder, name), SITE))
        return sorted(found)

    def test_the_worker_keeps_every_file_the_page_needs(self):
        with open(os.path.join(SITE, "sw.js")) as f:
            worker = f.read()
        digests = dict(re.findall(r'^\s*"([^"]+)": "([0-9a-f]{64})",?$', worker, re.M))
        kept = list(digests)
        self.assertRegex(worker, r"const kCache = 'velometra-[0-9a-f]{16}';")
        served = self.files()
        # Each with the digest of the file as served: the worker keeps only those.
        for name, digest in digests.items():
            with open(os.path.join(SITE, name), "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, name)
        # Everything but the worker itself and the licences is kept, and nothing else.
        self.assertEqual(sorted(kept), [f for f in served
                                        if f != "sw.js" and not f.startswith("licenses/")])
        for name in ("index.html", "Velometra.js", "Velometra.wasm", "NotoSans-Regular.ttf",
                     "velometra.css", "start.js", "manifest.webmanifest"):
            self.assertIn(name, kept)
        # The page asks for its files by names the worker keeps, and for nothing elsewhere.
        with open(os.path.join(SITE, "index.html")) as f:
            page = f.read()
        for ref in re.findall(r'(?:href|src)="([^"]+)"', page):
            self.assertNotRegex(ref, r"^(https?:)?//", "another origin: " + ref)
            self.assertIn(ref, kept)

    def test_the_manifests_icons_are_the_sizes_it_says(self):
        with open(os.path.join(SITE, "manifest.webmanifest")) as f:
            manifest = json.load(f)
        self.assertEqual(manifest["name"], "Velometra")
        sizes = []
        for icon in manifest["icons"]:
            path = os.path.join(SITE, icon["src"])
            self.assertTrue(os.path.isfile(path), icon["src"])
            if icon["type"] == "image/png":
                w, h = png_size(path)
                self.assertEqual("%dx%d" % (w, h), icon["sizes"], icon["src"])
                sizes.append(w)
        self.assertEqual(min(sizes), 16)
        self.assertEqual(max(sizes), 512)

    def test_the_site_is_under_one_mebibyte(self):
        total = sum(os.path.getsize(os.path.join(SITE, f)) for f in self.files())
        self.assertLess(total, 1024 * 1024)

    def test_the_archive_holds_the_site_and_its_licences(self):
        with zipfile.ZipFile(ARCHIVE) as archive:
            names = {n for n in archive.namelist() if not n.endswith("/")}
            self.assertEqual(names, {"velometra/" + f for f in self.files()})
            mit = archive.read("velometra/licenses/LICENSE.txt").decode()
            ofl = archive.read("velometra/licenses/NotoSans-LICENSE.txt").decode()
        self.assertIn("MIT License", mit)
        self.assertIn("SIL OPEN FONT LICENSE", ofl.upper())


if __name__ == "__main__":
    unittest.main()
