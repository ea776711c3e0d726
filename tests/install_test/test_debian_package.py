"""The Debian package as a distribution builds it, from the files git knows in this working tree (what a
clean clone holds, with any uncommitted edits): `dpkg-buildpackage -us -uc` twice, in two folders of
different depth, minutes apart, under umask 022 and 002 and different time zones, and the two results
compared byte for byte (diffoscope shows any difference). Then lintian on the source and binary
packages, the package's control data and files, and the installed-program test of debian/tests on
the unpacked package. Nothing is installed on this machine.

Both builds skip the tests (DEB_BUILD_OPTIONS=nocheck): the test command has already run them.
"""
import os
import re
import shutil
import subprocess
import tempfile
import unittest

SOURCE = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
WORK = None
BUILDS = {}


def run(*args, **kwargs):
    return subprocess.run(args, capture_output=True, text=True, **kwargs)


def export_source(destination):
    """The files git tracks or would track (untracked ones not ignored), as a clone would have them."""
    listed = run("git", "-C", SOURCE, "ls-files", "-z", "--cached", "--others", "--exclude-standard",
                 check=True).stdout
    os.makedirs(destination)
    for path in filter(None, listed.split("\0")):
        source = os.path.join(SOURCE, path)
        if not os.path.lexists(source):  # deleted in the working tree
            continue
        target = os.path.join(destination, path)
        os.makedirs(os.path.dirname(target), exist_ok=True)
        shutil.copy2(source, target, follow_symlinks=False)


def build(source, parent, umask, timezone):
    tree = os.path.join(parent, "tumblora")
    shutil.copytree(source, tree, symlinks=True)
    env = dict(os.environ, DEB_BUILD_OPTIONS="nocheck parallel=2", TZ=timezone)
    for variable in ("CFLAGS", "CXXFLAGS", "CPPFLAGS", "LDFLAGS", "SOURCE_DATE_EPOCH", "MAKEFLAGS"):
        env.pop(variable, None)
    log = os.path.join(parent, "build.log")
    with open(log, "w") as out:
        status = subprocess.run(["dpkg-buildpackage", "-us", "-uc"], cwd=tree, env=env, stdout=out,
                                stderr=subprocess.STDOUT, preexec_fn=lambda: os.umask(umask)).returncode
    if status != 0:
        with open(log) as out:
            raise AssertionError(f"dpkg-buildpackage in {parent} failed ({status}):\n{out.read()[-6000:]}")
    return {name: os.path.join(parent, name) for name in os.listdir(parent)
            if re.search(r"\.(deb|ddeb|dsc|tar\.xz|changes)$", name)}


def setUpModule():
    global WORK
    WORK = tempfile.mkdtemp(prefix="tumblora-deb-")
    # One export for both builds: an edit made meanwhile cannot pass for a difference between them.
    source = os.path.join(WORK, "source")
    export_source(source)
    BUILDS["shallow"] = build(source, os.path.join(WORK, "a"), 0o022, "UTC")
    BUILDS["deep"] = build(source, os.path.join(WORK, "b", "a", "much", "deeper", "build", "folder"), 0o002,
                           "Pacific/Kiritimati")


def tearDownModule():
    if WORK:
        shutil.rmtree(WORK, ignore_errors=True)


def control_field(deb, field):
    return run("dpkg-deb", "-f", deb, field, check=True).stdout.strip()


class ReproducibleTest(unittest.TestCase):
    def test_both_builds_give_the_same_bytes(self):
        shallow, deep = BUILDS["shallow"], BUILDS["deep"]
        compared = sorted(name for name in shallow if not name.endswith(".changes"))
        self.assertEqual(compared, sorted(name for name in deep if not name.endswith(".changes")))
        self.assertTrue(any(name.endswith(".deb") for name in compared), compared)
        for name in compared:
            with self.subTest(name), open(shallow[name], "rb") as a, open(deep[name], "rb") as b:
                if a.read() != b.read():
                    shown = run("diffoscope", "--no-progress", "--max-report-size", "200000",
                                shallow[name], deep[name])
                    self.fail(f"{name} differs between the two builds:\n{shown.stdout[-20000:]}")


class LintianTest(unittest.TestCase):
    def test_source_and_binary_packages_have_no_tag_left(self):
        # Every error, warning, information and pedantic note; an overridden one says why in
        # debian/tumblora.lintian-overrides.
        changes = [path for name, path in BUILDS["shallow"].items() if name.endswith(".changes")]
        self.assertEqual(len(changes), 1, changes)
        checking = run("lintian", "--pedantic", "--info", "--display-experimental",
                       "--fail-on", "error,warning,info,pedantic,experimental", changes[0])
        self.assertEqual((checking.returncode, checking.stdout), (0, ""), checking.stderr)


class BinaryPackageTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        arch = run("dpkg", "--print-architecture", check=True).stdout.strip()
        cls.deb = next(path for name, path in BUILDS["shallow"].items() if name.endswith(f"_{arch}.deb")
                       and name.startswith("tumblora_"))

    def relations(self, field):
        """name -> version constraint ("" when none), alternatives included"""
        found = {}
        for item in re.split(r"[,|]", control_field(self.deb, field)):
            name, _, constraint = item.strip().partition(" ")
            found[name] = constraint
        return found

    def test_control_data_and_computed_dependencies(self):
        self.assertEqual(control_field(self.deb, "Package"), "tumblora")
        self.assertEqual(control_field(self.deb, "Section"), "games")
        depends = self.relations("Depends")
        # Computed from the binary: every library it links, with the least version its symbols need.
        for library in ("libc6", "libqt6core6", "libqt6gui6", "libqt6widgets6", "libpng16-16",
                        "libvorbisfile3", "libpcre2-8-0", "libxcb1"):
            self.assertIn(library, depends)
        for library in ("libc6", "libqt6core6", "libqt6widgets6"):
            self.assertRegex(depends[library], r"^\(>= [^)]+\)$", library)
        # Loaded at run time, invisible in the binary: what it cannot start or draw its title without
        # is required, what it only degrades without is recommended.
        for package in ("qt6-qpa-plugins", "fonts-dejavu-core"):
            self.assertIn(package, depends)
        self.assertFalse(set(self.relations("Recommends")) & set(depends))

    def test_files_are_the_upstream_install_and_debian_own_documents(self):
        listing = run("dpkg-deb", "-c", self.deb, check=True).stdout
        files = {line.split()[-1] for line in listing.splitlines() if line.startswith("-")}
        docs = {"./usr/share/doc/tumblora/copyright", "./usr/share/doc/tumblora/changelog.gz",
                "./usr/share/lintian/overrides/tumblora"}
        self.assertTrue(docs <= files, files)
        self.assertIn("./usr/games/tumblora", files)
        self.assertIn("./usr/share/man/man6/tumblora.6.gz", files)
        self.assertNotIn("./usr/share/doc/tumblora/LICENSE", files)  # the copyright file carries it
        for line in listing.splitlines():
            mode, owner = line.split()[:2]
            self.assertEqual(owner, "root/root", line)
            self.assertIn(mode, ("drwxr-xr-x", "-rw-r--r--", "-rwxr-xr-x"), line)

    def test_the_installed_program_test_passes_on_the_unpacked_package(self):
        root = os.path.join(WORK, "unpacked")
        run("dpkg-deb", "-x", self.deb, root, check=True)
        script = os.path.join(SOURCE, "debian", "tests", "prompt-roll-close")
        testing = run(script, cwd=SOURCE, timeout=300,
                      env=dict(os.environ, TUMBLORA_BINARY=os.path.join(root, "usr", "games", "tumblora")))
        self.assertEqual(testing.returncode, 0, testing.stdout + testing.stderr)


if __name__ == "__main__":
    unittest.main()
