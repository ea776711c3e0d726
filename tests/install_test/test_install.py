"""Installing Tumblora: `cmake --install` into a scratch prefix, never this machine's own /usr; and the
Debian source package's own files agreeing with the project's (version, release day, licence).

TUMBLORA_BUILD_DIR, TUMBLORA_SOURCE_DIR and TUMBLORA_VERSION say what to install and what to expect;
TUMBLORA_APP_ID, TUMBLORA_ICON_SIZES and TUMBLORA_RELEASE_DATE what the build was told.
"""
import configparser
import os
import re
import shutil
import subprocess
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

BUILD = os.environ.get("TUMBLORA_BUILD_DIR", "")
SOURCE = os.environ.get("TUMBLORA_SOURCE_DIR", "")
VERSION = os.environ.get("TUMBLORA_VERSION", "")
APP_ID = os.environ.get("TUMBLORA_APP_ID", "")
ICON_SIZES = [int(size) for size in os.environ.get("TUMBLORA_ICON_SIZES", "").split()]
RELEASE_DATE = os.environ.get("TUMBLORA_RELEASE_DATE", "")

# Every file an install puts down, relative to the prefix: Debian's layout for a game.
INSTALLED = {
    "games/tumblora",
    f"share/applications/{APP_ID}.desktop",
    *(f"share/icons/hicolor/{size}x{size}/apps/tumblora.png" for size in ICON_SIZES),
    f"share/metainfo/{APP_ID}.metainfo.xml",
    "share/man/man6/tumblora.6.gz",
    "share/doc/tumblora/LICENSE",
}


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def files_under(root):
    found = set()
    for folder, _, names in os.walk(root):
        for name in names:
            found.add(os.path.relpath(os.path.join(folder, name), root))
    return found


def without_display():
    return {k: v for k, v in os.environ.items()
            if k not in ("DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET", "QT_QPA_PLATFORM")}


class ScratchTest(unittest.TestCase):
    def setUp(self):
        if not (BUILD and SOURCE and VERSION and APP_ID and ICON_SIZES and RELEASE_DATE):
            self.fail("TUMBLORA_BUILD_DIR, _SOURCE_DIR, _VERSION, _APP_ID, _ICON_SIZES and _RELEASE_DATE must be set")
        self.scratch = tempfile.mkdtemp(prefix="tumblora-install-")
        self.addCleanup(shutil.rmtree, self.scratch, ignore_errors=True)

    def assert_runs_and_says_no_display(self, binary):
        """The executable starts, finds no display, and says so in its one line."""
        result = run(binary, env=without_display(), timeout=30)
        self.assertEqual(result.returncode, 1, result.stderr)
        self.assertRegex(result.stderr, r"\Atumblora: cannot open a display: [^\n]+\n\Z")


class InstallTreeTest(ScratchTest):
    def test_install_puts_down_a_menu_entry_icon_metainfo_and_manual_that_validate(self):
        prefix = os.path.join(self.scratch, "prefix")
        installing = run("cmake", "--install", BUILD, "--prefix", prefix)
        self.assertEqual(installing.returncode, 0, installing.stderr)
        self.assertEqual(files_under(prefix), INSTALLED)
        at = lambda path: os.path.join(prefix, path)
        self.assert_runs_and_says_no_display(at("games/tumblora"))
        self.assertEqual(ICON_SIZES, [16, 22, 24, 32, 48, 64, 128, 256, 512])
        for size in ICON_SIZES:
            with open(at(f"share/icons/hicolor/{size}x{size}/apps/tumblora.png"), "rb") as installed, \
                    open(os.path.join(SOURCE, "media", "assets", "icons", f"{size}.png"), "rb") as committed:
                self.assertEqual(installed.read(), committed.read(), size)

        with self.subTest("menu entry"):
            # A reverse-DNS id in lower case, the menu entry named after it.
            self.assertRegex(APP_ID, r"^[a-z][a-z0-9]*(\.[a-z][a-z0-9_]*){2,}$")
            desktop_file = at(f"share/applications/{APP_ID}.desktop")
            validating = run("desktop-file-validate", desktop_file)
            self.assertEqual((validating.returncode, validating.stdout + validating.stderr), (0, ""))
            parser = configparser.ConfigParser(interpolation=None)
            parser.optionxform = str
            parser.read(desktop_file)
            entry = parser["Desktop Entry"]
            self.assertEqual(entry["Name"], "Tumblora")
            self.assertEqual(entry["Exec"], "tumblora", "started with no arguments")
            self.assertIn("Game", entry["Categories"].split(";"))
            self.assertNotIn("\n", entry["Comment"])
            # The entry points at what the install put down.
            self.assertTrue(os.path.isfile(at(f"games/{entry['Exec']}")))
            for size in ICON_SIZES:
                self.assertTrue(os.path.isfile(at(f"share/icons/hicolor/{size}x{size}/apps/{entry['Icon']}.png")))

        with self.subTest("metainfo"):
            metainfo = at(f"share/metainfo/{APP_ID}.metainfo.xml")
            validating = run("appstreamcli", "validate", "--pedantic", "--no-net", metainfo)
            self.assertEqual(validating.returncode, 0, validating.stdout + validating.stderr)
            issues = [line for line in validating.stdout.splitlines() if re.match(r"^[EWIP]: ", line)]
            self.assertEqual(issues, [])
            component = ElementTree.parse(metainfo).getroot()
            self.assertEqual(component.findtext("id"), APP_ID)
            self.assertEqual(component.findtext("project_license"), "MIT")
            self.assertEqual(component.findtext("metadata_license"), "CC0-1.0")
            self.assertEqual(component.findtext("icon[@type='stock']"), entry["Icon"])
            release = component.find("releases/release")
            self.assertEqual((release.get("version"), release.get("date")), (VERSION, RELEASE_DATE))
            self.assertTrue(component.findtext("description/p").strip())
            self.assertRegex(component.findtext("screenshots/screenshot/image"), r"^https://\S+\.png$")
            self.assertIsNotNone(component.find("content_rating"))
            launchable = component.find("launchable[@type='desktop-id']").text
            self.assertTrue(os.path.isfile(at(f"share/applications/{launchable}")))
            self.assertTrue(os.path.isfile(at(f"games/{component.findtext('provides/binary')}")))

        with self.subTest("manual page"):
            reading = run("man", "--warnings", "-l", at("share/man/man6/tumblora.6.gz"),
                          env=dict(os.environ, MANWIDTH="80", MAN_KEEP_FORMATTING="", LC_ALL="C.UTF-8"))
            self.assertEqual((reading.returncode, reading.stderr), (0, ""))
            self.assertRegex(reading.stdout, r"^TUMBLORA\(6\)")
            self.assertIn(f"Tumblora {VERSION}", reading.stdout)
            self.assertIn(RELEASE_DATE, reading.stdout)
            for section in ("NAME", "SYNOPSIS", "DESCRIPTION", "EXIT STATUS"):
                self.assertRegex(reading.stdout, rf"(?m)^{section}$")

        with self.subTest("licence"):
            with open(os.path.join(SOURCE, "LICENSE"), "rb") as committed, \
                    open(at("share/doc/tumblora/LICENSE"), "rb") as installed:
                self.assertEqual(installed.read(), committed.read())


class DebianSourceTest(unittest.TestCase):
    """debian/ says what the project says: a release made by changing one side alone fails here."""

    def setUp(self):
        if not (SOURCE and VERSION and RELEASE_DATE):
            self.fail("TUMBLORA_SOURCE_DIR, _VERSION and _RELEASE_DATE must be set")

    def test_the_latest_changelog_entry_names_the_project_version_and_release_day(self):
        parsed = run("dpkg-parsechangelog", "-l", os.path.join(SOURCE, "debian", "changelog"), check=True).stdout
        fields = dict(line.split(": ", 1) for line in parsed.splitlines() if ": " in line and not line[0].isspace())
        self.assertEqual(fields["Source"], "tumblora")
        # A native package: the upstream version alone, no Debian revision.
        self.assertEqual(fields["Version"], VERSION)
        day = run("date", "-u", "-d", fields["Date"], "+%Y-%m-%d", check=True).stdout.strip()
        self.assertEqual(day, RELEASE_DATE)

    def test_the_copyright_file_carries_the_licence_text(self):
        with open(os.path.join(SOURCE, "LICENSE")) as licence:
            licence_text = licence.read()
        self.assertTrue(licence_text.startswith("MIT License\n\nCopyright (c) 2026 Tumblora developers\n"))
        with open(os.path.join(SOURCE, "debian", "copyright")) as copyright_file:
            copyright_text = copyright_file.read()
        # Debian's machine-readable format: a header paragraph, then one for every file.
        header, files = copyright_text.split("\n\n", 1)
        self.assertIn("Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/", header)
        self.assertIn("Files: *\nCopyright: 2026 Tumblora developers\nLicense: Expat\n", files)
        # The licence text itself, as the format carries it: indented, an empty line as " .".
        body = files.split("License: Expat\n", 1)[1]
        unfolded = "\n".join("" if line == " ." else line[1:] for line in body.rstrip("\n").split("\n"))
        self.assertEqual(unfolded, licence_text.split("\n\n", 2)[2].rstrip("\n"))


if __name__ == "__main__":
    unittest.main()
