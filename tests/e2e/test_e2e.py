#!/usr/bin/python3
"""End to end: the real quarnel under a real X server, driven as a person would.

It finds the controls through the desktop's accessibility interface (AT-SPI)
and presses them with real mouse clicks (xdotool). The emulator is the
stand-in, in a folder whose name has a space. What counts is what lands on
disk: the lists the emulator wrote, the arguments it was started with, and the
batch file that Quit removes.

Run it under xvfb-run (server option -noreset) and dbus-run-session; see
tests/CMakeLists.txt.
"""
import argparse
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import zipfile
import zlib

import pyatspi

SWITCHES = ["-afs", "-notb", "-nodd", "-nosl", "-noswitchres", "-noswitchbpp", "-hws", "-mouse", "-joy"]


def wait_for(what, predicate, timeout=20.0):
    deadline = time.time() + timeout
    while time.time() < deadline:
        try:
            value = predicate()
        except Exception:  # the accessibility tree changes under our feet
            value = None
        if value:
            return value
        time.sleep(0.1)
    raise AssertionError("timed out waiting for " + what)


LISTS = ("tree table", "table", "tree")
# What is found only inside a list.
IN_LISTS = ("table cell", "column header", "table column header", "list item")


def find_all(root, role, name, match=str.__eq__):
    """The showing descendants with this role name whose accessible name matches.

    A list's cells are searched only when a cell is asked for: a list of
    40,000 games has 120,000 of them."""
    found, stack = [], [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            node_role = node.getRoleName()
            if node_role == role and match(node.name, name) and extents(node)[2] > 0:
                found.append(node)
            if node_role in LISTS and role not in IN_LISTS:
                continue
            stack.extend(node.getChildAtIndex(i) for i in reversed(range(node.childCount)))
        except Exception:
            continue
    return found


def find(root, role, name, match=str.__eq__):
    found = find_all(root, role, name, match)
    return found[0] if found else None


def extents(node):
    e = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return e.x, e.y, e.width, e.height


def click(node, times=1):
    x, y, w, h = extents(node)
    subprocess.run(["xdotool", "mousemove", str(x + w // 2), str(y + h // 2),
                    "click", "--repeat", str(times), "--delay", "80", "1"], check=True)


def screenshot(folder, name):
    os.makedirs(folder, exist_ok=True)
    path = os.path.join(folder, name)
    subprocess.run(["import", "-window", "root", path], check=True)
    return path


def application():
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name == "Quarnel":
            return app
    return None


def press(app, role, name, what=None):
    node = wait_for(what or f"{role} '{name}'", lambda: find(app, role, name))
    click(node)


class Session:
    """The scratch folders, the accessibility bus and the program under test."""

    def __init__(self, quarnel, demo, out):
        self.quarnel, self.out = quarnel, out
        self.work = tempfile.mkdtemp(prefix="quarnel-e2e-")
        self.emu = os.path.join(self.work, "my emu")
        self.snap = os.path.join(self.work, "snap shots")
        self.other_snap = os.path.join(self.work, "other snaps")
        os.makedirs(self.emu)
        for name in ("mame", "catalogue.tsv"):
            shutil.copy2(os.path.join(demo, name), self.emu)
        shutil.copytree(os.path.join(demo, "snap"), self.snap)
        shutil.copytree(os.path.join(demo, "snap"), self.other_snap)
        self.roms, self.samples = os.path.join(self.emu, "roms"), os.path.join(self.emu, "samples")
        # The home of the runs of Debian's emulator: its own folders are under it.
        self.home = os.path.join(self.work, "home")
        os.makedirs(self.home)

        # A runtime folder of our own keeps this run's accessibility bus apart
        # from any other; the bus and all it starts go in one process group.
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(runtime, mode=0o700)
        os.environ["XDG_RUNTIME_DIR"] = runtime
        self.env = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
        self.program = None
        time.sleep(0.5)
        # The server runs with -noreset: otherwise it resets whenever its last
        # client leaves, and a client that connects just then is turned away.
        wait_for("the X server", lambda: subprocess.run(["xdotool", "getdisplaygeometry"],
                                                        capture_output=True).returncode == 0)

    def start(self, config_home, **env):
        # Started in the scratch folder, where the picker opens first.
        cache = os.path.join(self.work, "cache-" + os.path.basename(config_home))
        self.program = subprocess.Popen([self.quarnel], cwd=self.work,
                                        env=dict(self.env, XDG_CONFIG_HOME=config_home,
                                                 XDG_CACHE_HOME=cache, **env))
        return wait_for("Quarnel on the accessibility bus", lambda: application() or (
            self.program.poll() is not None and sys.exit("quarnel ended early")))

    def quit_from_menu(self, app):
        press(app, "menu item", "File")
        press(app, "menu item", "Quit")
        self.program.wait(timeout=20)
        assert self.program.returncode == 0, f"quarnel ended with {self.program.returncode}"

    def close(self):
        if self.program is not None and self.program.poll() is None:
            self.program.kill()
        os.killpg(self.bus.pid, signal.SIGKILL)
        shutil.rmtree(self.work, ignore_errors=True)


def first_run(s):
    """No settings file: the box over the main window, the emulator found on the
    PATH offered in its box; Save writes it and the empty paths."""
    config = os.path.join(s.work, "first")
    bin_dir = os.path.join(s.work, "bin")
    os.makedirs(bin_dir)
    shutil.copy2(os.path.join(s.emu, "mame"), bin_dir)
    app = s.start(config, PATH=bin_dir + ":" + os.environ["PATH"])
    alert = wait_for("the first-run box", lambda: find(app, "alert", "Project1"))
    assert find(alert, "label", "This is The First Time you open Quarnel, Please Configure and Click Save")
    screenshot(s.out, "first-run.png")
    press(alert, "push button", "OK", "the first-run box's OK")
    wait_for("the Directories window", lambda: find(app, "push button", "Update Game List"))
    press(app, "menu item", "File")
    press(app, "menu item", "Save Configuration")
    saved = os.path.join(config, "quarnel", "qnini.txt")
    wait_for("the first settings file", lambda: os.path.exists(saved)
             and open(saved, "rb").read() == f'"{bin_dir}","","",""\r\n""\r\n'.encode())
    s.quit_from_menu(app)


def play_a_game(s):
    """Settings but no lists: pick a folder, save, update the lists, load, play, quit."""
    config = os.path.join(s.work, "config")
    os.makedirs(os.path.join(config, "quarnel"))
    emu, roms, samples = s.emu, s.roms, s.samples
    with open(os.path.join(config, "quarnel", "qnini.txt"), "wb") as f:
        f.write(f'"{emu}","{roms}","{samples}","{s.snap}"\r\n"{emu}/icons"\r\n'.encode())
    batch = os.path.join(config, "quarnel", "qnrun.bat")
    app = s.start(config)
    # No lists yet: the box says so; OK opens the Directories window.
    wait_for("the update message", lambda: find(app, "label", "You Need to update the GameList"))
    press(app, "push button", "OK", "the message box's OK")
    wait_for("the Directories window", lambda: find(app, "push button", "Update Game List"))
    time.sleep(0.3)
    screenshot(s.out, "directories-window.png")

    # Pick another snapshot folder through the picker, then save.
    dots = wait_for("the five ... buttons", lambda: len(find_all(app, "push button", "...")) == 5
                    and find_all(app, "push button", "..."))
    snap_button = sorted(dots, key=lambda b: extents(b)[1])[2]
    click(snap_button)
    picker = wait_for("the picker", lambda: find(app, "dialog", "Dir Dialog"))
    time.sleep(0.3)
    screenshot(s.out, "picker.png")
    # It opens at the folder in the box: "snap shots", listed last of the
    # chain with its sub-folders; one level up lists "other snaps".
    stripped = lambda n, v: n.strip() == v
    wait_for("the box's folder open", lambda: find(picker, "list item", "snap shots", stripped)
             and find(picker, "list item", "other snaps", stripped) is None)
    up = wait_for("the scratch folder", lambda: find(picker, "list item", os.path.basename(s.work), stripped))
    click(up, times=2)
    folder = wait_for("the folder 'other snaps'",
                      lambda: find(picker, "list item", "other snaps", lambda n, v: n.strip() == v))
    click(folder, times=2)
    # Once it is open, its sibling is no longer listed.
    wait_for("the open folder", lambda: find(picker, "list item", "snap shots",
                                             lambda n, v: n.strip() == v) is None)
    press(picker, "push button", "OK", "the picker's OK")
    wait_for("the picker to close", lambda: find(app, "dialog", "Dir Dialog") is None)
    press(app, "push button", "Save ")
    settings = os.path.join(config, "quarnel", "qnini.txt")
    expected_settings = f'"{emu}","{roms}","{samples}","{s.other_snap}"\r\n"{emu}/icons"\r\n'.encode()
    wait_for("the saved settings", lambda: open(settings, "rb").read() == expected_settings)

    press(app, "push button", "Update Game List")

    # The emulator writes the lists in the background.
    games_txt, gamedet_txt = os.path.join(emu, "games.txt"), os.path.join(emu, "gamedet.txt")
    wait_for("the emulator's lists", lambda: os.path.exists(gamedet_txt)
             and open(gamedet_txt, "rb").read().count(b"\n") == 39 and os.path.getsize(games_txt) > 0)
    assert os.path.exists(os.path.join(emu, "delete.me"))

    press(app, "push button", "OK", "the Directories window's OK")
    wait_for("the counter", lambda: find(app, "label", " 39"))
    press(app, "table cell", "Defender")
    press(app, "push button", "Let's Play")

    log = os.path.join(emu, "mame-standin.log")
    wait_for("the emulator's log", lambda: os.path.exists(log) and os.path.getsize(log) > 0)
    logged = open(log, encoding="utf-8").read()
    expected = "\t".join(["defender", "-rp", roms, "-sp", samples] + SWITCHES) + "\n"
    assert logged == expected, f"emulator arguments:\n{logged!r}\nexpected:\n{expected!r}"
    assert os.path.exists(batch), "the batch file is there until Quit"

    screenshot(s.out, "games-window.png")

    s.quit_from_menu(app)
    assert not os.path.exists(batch), "Quit removes the batch file"


def mame_processes():
    """The running emulator processes started from /usr/games, by id, with their arguments."""
    found = {}
    for pid in filter(str.isdigit, os.listdir("/proc")):
        try:
            argv = open(f"/proc/{pid}/cmdline", "rb").read().split(b"\0")[:-1]
        except OSError:
            continue
        if argv and argv[0] == b"/usr/games/mame":
            found[int(pid)] = [a.decode() for a in argv]
    return found


def search_and_play(app, title):
    """Finds the game with the search box, then double-clicks it: it starts."""
    search = wait_for("the search box", lambda: find(app, "text", "Search"))
    click(search)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    subprocess.run(["xdotool", "type", "--delay", "40", title], check=True)
    wait_for("the search text", lambda: search.queryText().getText(0, -1) == title)
    cell = wait_for(f"the game '{title}'", lambda: find(app, "table cell", title))
    click(cell, times=2)


def todays_emulator(s):
    """Debian's own emulator in /usr/games: Update Game List reads its list XML
    (about 39,000 machines) without writing into its folder; Pong really runs;
    a game without its ROM files shows the emulator's own words."""
    config = os.path.join(s.work, "today")
    os.makedirs(os.path.join(config, "quarnel"))
    with open(os.path.join(config, "quarnel", "qnini.txt"), "wb") as f:
        f.write(f'"/usr/games","","","{s.snap}"\r\n""\r\n'.encode())
    before = sorted(os.listdir("/usr/games"))
    app = s.start(config, HOME=s.home)
    wait_for("the update message", lambda: find(app, "label", "You Need to update the GameList"))
    press(app, "push button", "OK", "the message box's OK")
    press(app, "push button", "Update Game List")
    wait_for("the refresh's progress window", lambda: find(app, "dialog", "Update Game List"), timeout=60)
    time.sleep(1)
    screenshot(s.out, "refresh-progress.png")
    counter = wait_for("the counter of today's list", lambda: find(
        app, "label", "", lambda n, v: n.strip().isdigit() and int(n) > 30000), timeout=600)
    games = int(counter.name)
    assert sorted(os.listdir("/usr/games")) == before, "nothing is written into the emulator's folder"
    assert wait_for("the progress window to close", lambda: find(app, "dialog", "Update Game List") is None)
    # The Directories window stays in front of the new list until it is left.
    press(app, "push button", "OK", "the Directories window's OK")

    already = set(mame_processes())
    search_and_play(app, "Pong (Rev E) [TTL]")
    started = wait_for("Pong running", lambda: {p: a for p, a in mame_processes().items() if p not in already})
    pid, argv = next(iter(started.items()))
    expected = ["/usr/games/mame", "pong", "-snapshot_directory", s.snap,
                "-autoframeskip", "-noswitchres", "-mouse", "-joystick"]
    assert argv == expected, f"emulator arguments:\n{argv!r}\nexpected:\n{expected!r}"
    time.sleep(3)
    screenshot(s.out, "pong.png")
    assert pid in mame_processes(), "Pong keeps running"
    assert find(app, "alert", "Project1") is None, "a game that runs shows no box"
    os.kill(pid, signal.SIGKILL)  # as a person's desktop ends a program that hangs
    wait_for("Pong to end", lambda: pid not in mame_processes())
    # The emulator's window took the keyboard; with no window manager here,
    # nothing gives it back when that window goes, as a person's desktop would.
    # A window the search finds may be gone by the time it is focused (BadWindow): ask again.
    wait_for("the keyboard back", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Quarnel - VER", "windowfocus", "--sync"],
        capture_output=True).returncode == 0)
    time.sleep(0.5)
    assert find(app, "alert", "Project1") is None, "a game ended by the user shows no box"

    search_and_play(app, "Pac-Man (Midway)")
    alert = wait_for("the emulator's words", lambda: find(app, "alert", "Project1"), timeout=60)
    words = wait_for("the box text", lambda: find(alert, "label", "", lambda n, v: "Required files" in n))
    assert "Required files are missing, the machine cannot be run." in words.name, words.name
    assert "NOT FOUND" in words.name, words.name
    screenshot(s.out, "missing-roms.png")
    press(alert, "push button", "OK", "the box's OK")
    nes_software(s, app, config)
    s.quit_from_menu(app)
    # Before choosing_well, whose "Available only" filter stays in view.ini
    # and would hide the games without their ROMs.
    machine_options(s, config)
    choosing_well(s, config)
    verify_roms(s, config)
    return games


def forged(size, crc):
    """A file of zeros whose last four bytes give it this CRC-32: the
    emulator's check reads only sizes and CRCs, so it calls such a file good."""
    table = []
    for i in range(256):
        c = i
        for _ in range(8):
            c = (c >> 1) ^ 0xEDB88320 if c & 1 else c >> 1
        table.append(c)
    by_top = {t >> 24: i for i, t in enumerate(table)}
    if size < 4:
        return bytes(size)
    # Back from the wanted register through four table steps, then forward
    # from the register after the zeros to find the bytes that take those steps.
    reg, steps = crc ^ 0xFFFFFFFF, []
    for _ in range(4):
        i = by_top[reg >> 24]
        steps.append(i)
        reg = ((reg ^ table[i]) << 8) & 0xFFFFFFFF
    state, tail = zlib.crc32(bytes(size - 4)) ^ 0xFFFFFFFF, []
    for i in reversed(steps):
        tail.append((state ^ i) & 0xFF)
        state = (state >> 8) ^ table[i]
    data = bytes(size - 4) + bytes(tail)
    assert zlib.crc32(data) == crc
    return data


def forge_sets(folder, layout):
    """Zips of forged files: layout maps a zip's name to the machines whose ROMs it holds."""
    machines = sorted({m for ms in layout.values() for m in ms})
    xml = subprocess.run(["/usr/games/mame", "-listxml"] + machines, capture_output=True, text=True).stdout
    roms = {}
    for m in re.finditer(r'<machine name="([^"]+)".*?</machine>', xml, re.S):
        roms[m.group(1)] = [(r.group(1), int(r.group(2)), int(r.group(3), 16)) for r in re.finditer(
            r'<rom name="([^"]+)"[^>]*? size="(\d+)" crc="([0-9a-f]+)"', m.group(0))]
    os.makedirs(folder, exist_ok=True)
    for zip_name, members in layout.items():
        written = set()
        with zipfile.ZipFile(os.path.join(folder, zip_name), "w") as z:
            for machine in members:
                for name, size, crc in roms[machine]:
                    if name not in written:
                        z.writestr(name, forged(size, crc))
                        written.add(name)


def verify_roms(s, today_config):
    """quarnel --verify-roms prints what the emulator's -verifyroms prints for
    the same folder: Galaga with its namco51 and namco54 device sets, Pac-Man
    inside a merged puckman.zip; a set with a file gone is bad, and says so."""
    roms = os.path.join(s.work, "forged roms")
    forge_sets(roms, {"galaga.zip": ["galaga"], "namco51.zip": ["namco51"], "namco54.zip": ["namco54"],
                      "puckman.zip": ["puckman", "pacman"]})
    config = os.path.join(s.work, "verify")
    os.makedirs(os.path.join(config, "quarnel"))
    with open(os.path.join(config, "quarnel", "qnini.txt"), "wb") as f:
        f.write(f'"/usr/games","{roms}","",""\r\n""\r\n'.encode())
    # The catalogue and its needs as Update Game List left them for /usr/games/mame.
    cache = os.path.join(s.work, "cache-verify")
    shutil.copytree(os.path.join(s.work, "cache-" + os.path.basename(today_config)), cache)
    env = dict(s.env, XDG_CONFIG_HOME=config, XDG_CACHE_HOME=cache, HOME=s.home)

    def both(*names):
        ours = subprocess.run([s.quarnel, "--verify-roms", *names], env=env, capture_output=True, text=True, timeout=120)
        theirs = subprocess.run(["/usr/games/mame", "-rompath", roms, "-verifyroms", *names], env=env,
                                capture_output=True, text=True, timeout=300)
        assert ours.stdout == theirs.stdout, f"quarnel:\n{ours.stdout}\nthe emulator:\n{theirs.stdout}"
        assert ours.returncode == theirs.returncode, (ours.returncode, theirs.returncode, ours.stderr, theirs.stderr)
        return ours

    ours = both("galaga", "pacman")
    assert ours.stdout.splitlines() == ["romset galaga is good", "romset pacman [puckman] is good",
                                        "2 romsets found, 2 were OK."], ours.stdout
    assert ours.returncode == 0, ours.stderr
    before = sorted(os.listdir(roms))
    # namco54.zip gone: Galaga is bad, and the missing device file is named.
    os.rename(os.path.join(roms, "namco54.zip"), os.path.join(s.work, "namco54.zip"))
    ours = both("galaga", "pacman")
    assert "galaga      : 54xx.bin (1024 bytes) - NOT FOUND (namco54)" in ours.stdout, ours.stdout
    assert ours.returncode == 2
    # A name that matches nothing is named, in the emulator's words and with its exit status.
    ours = both("pacman", "nosuchgame")
    assert ours.stderr == "No matching systems found for 'nosuchgame'\n" and ours.returncode == 5, ours
    assert sorted(os.listdir(roms)) == sorted(set(before) - {"namco54.zip"}), "the audit writes nothing beside the sets"
    shutil.move(os.path.join(s.work, "namco54.zip"), os.path.join(roms, "namco54.zip"))

    # The same folder in the window: Check ROMs audits it and sums it up, the
    # ROMs column says good, and Available only lists both.
    app = s.start(config, HOME=s.home)
    press(app, "push button", "Check ROMs")
    status = wait_for("the status line", lambda: find(app, "label", "Status"))
    wait_for("the audit's summary", lambda: re.match(
        r"^[\d,]+ good, [\d,]+ best available, [\d,]+ bad, [\d,]+ not found, [\d,]+ needs nothing, [\d.]+ s$", status.description), timeout=120)
    press(app, "push button", "Filters")
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Down", "Return"], check=True)  # Available only, the first entry
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    for title in ("Galaga (Namco rev. B)", "Pac-Man (Midway)"):
        search_for(app, title)
        wait_for(f"{title} available and good", lambda: rom_cells(app, 1) == [(title, "good")])
    screenshot(s.out, "audited.png")
    s.quit_from_menu(app)
    help_text = subprocess.run([s.quarnel, "--help"], env=env, capture_output=True, text=True, timeout=30)
    assert help_text.returncode == 0 and "--verify-roms" in help_text.stdout, help_text.stdout


def dismiss_emulator_words(app, what):
    """A start the emulator refused: its own words in a box, then OK."""
    alert = wait_for(f"the emulator's words for {what}", lambda: find(app, "alert", "Project1"), timeout=60)
    words = wait_for("the box text", lambda: find(alert, "label", "", lambda n, v: "Required files" in n))
    assert "Required files are missing, the machine cannot be run." in words.name, words.name
    press(alert, "push button", "OK", "the box's OK")


def batch_text(config):
    return open(os.path.join(config, "quarnel", "qnrun.bat"), encoding="utf-8").read()


def machine_options(s, config):
    """Settings a player keeps in machine-options.txt reach Debian's emulator:
    kof98 with the Universe BIOS 4.0 starts with -bios unibios40, the spectrum
    with RAM 16K with -ramsize 16K; Pong, set to run in a window in its
    Machine Options dialog, starts with -window; the C64 started with a
    made-up game.prg gets -quik <file> and the emulator's own words."""
    with open(os.path.join(config, "quarnel", "machine-options.txt"), "wb") as f:
        f.write(b"# Quarnel machine options 1\r\nkof98\tbios\tunibios40\r\nspectrum\tramsize\t16K\r\n")
    app = s.start(config, HOME=s.home)

    kof98 = "The King of Fighters '98 - The Slugfest / King of Fighters '98 - Dream Match Never Ends (NGM-2420)"
    search_and_play(app, kof98)
    dismiss_emulator_words(app, "kof98")
    batch = batch_text(config)
    assert batch.startswith("/usr/games/mame kof98 -bios unibios40 "), f"kof98's start:\n{batch!r}"
    press(app, "page tab", "Details")
    details = wait_for("the Details text", lambda: find_text(app, "Details"))
    wait_for("the options in the Details tab", lambda: "Options: BIOS Universe BIOS (Hack, Ver. 4.0)"
             in details.queryText().getText(0, -1))
    screenshot(s.out, "machine-options-details.png")
    press(app, "page tab", "Picture")

    search_and_play(app, "ZX Spectrum")
    dismiss_emulator_words(app, "the spectrum")
    batch = batch_text(config)
    assert batch.startswith("/usr/games/mame spectrum -ramsize 16K "), f"the spectrum's start:\n{batch!r}"

    # The C64 with the player's own file, through Start with File and its file dialog.
    game = os.path.join(s.work, "my games", "game.prg")
    os.makedirs(os.path.dirname(game), exist_ok=True)
    with open(game, "wb") as f:
        f.write(bytes([0x01, 0x08, 0x0b, 0x08, 0x0a, 0x00, 0x99, 0x22, 0x48, 0x49, 0x22, 0x00, 0x00, 0x00]))
    search_for(app, "Commodore 64 (NTSC)")
    click(wait_for("the C64", lambda: find(app, "table cell", "Commodore 64 (NTSC)")))
    press(app, "menu item", "Games")
    press(app, "menu item", "Start with File...")
    wait_for("the file dialog", lambda: find(app, "dialog", "Start c64 with File"))
    time.sleep(1)
    screenshot(s.out, "start-with-file.png")
    subprocess.run(["xdotool", "type", "--delay", "20", game], check=True)
    subprocess.run(["xdotool", "key", "Return"], check=True)
    dismiss_emulator_words(app, "the C64")
    batch = batch_text(config)
    assert batch.startswith("/usr/games/mame c64 -quik '" + game + "'"), f"the C64's start:\n{batch!r}"

    # Pong in a window, chosen in its Machine Options dialog.
    search_for(app, "Pong (Rev E) [TTL]")
    click(wait_for("Pong", lambda: find(app, "table cell", "Pong (Rev E) [TTL]")))
    press(app, "menu item", "Games")
    press(app, "menu item", "Machine Options...")
    dialog = wait_for("the options dialog", lambda: find(app, "dialog", "Machine Options: pong"))
    # A choice box shows by its accessible name or by its current text: the
    # Screen box is the top one of a machine without BIOS, RAM or slots.
    boxes = wait_for("the choice boxes", lambda: find_all(dialog, "combo box", None, lambda n, v: True))
    screen = min(boxes, key=lambda node: extents(node)[1])
    click(screen)
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
    time.sleep(0.3)
    screenshot(s.out, "machine-options.png")
    press(dialog, "push button", "OK", "the dialog's OK")
    already = set(mame_processes())
    search_and_play(app, "Pong (Rev E) [TTL]")
    started = wait_for("Pong running", lambda: {p: a for p, a in mame_processes().items() if p not in already})
    pid, argv = next(iter(started.items()))
    assert argv[:2] == ["/usr/games/mame", "pong"] and argv[-1] == "-window", f"Pong's arguments: {argv!r}"
    os.kill(pid, signal.SIGKILL)
    wait_for("Pong to end", lambda: pid not in mame_processes())
    wait_for("the keyboard back", lambda: subprocess.run(
        ["xdotool", "search", "--onlyvisible", "--name", "^Quarnel - VER", "windowfocus", "--sync"],
        capture_output=True).returncode == 0)
    time.sleep(0.5)
    s.quit_from_menu(app)


def make_png(path, colour, caption=""):
    """A picture of one colour, a caption along its top edge (its middle stays the colour)."""
    os.makedirs(os.path.dirname(path), exist_ok=True)
    subprocess.run(["convert", "-size", "224x288", "xc:" + colour, "-fill", "white", "-pointsize", "28",
                    "-gravity", "north", "-annotate", "+0+12", caption, "png24:" + path], check=True)


def colour_at(node):
    """The colour shown in the middle of a control, as "#rrggbb"."""
    x, y, w, h = extents(node)
    out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x + w // 2}+{y + h // 2}", "-depth", "8",
                          "txt:-"], check=True, capture_output=True, text=True).stdout
    return out.split()[-2].lower() if "#" in out else out


def search_for(app, text):
    search = wait_for("the search box", lambda: find(app, "text", "Search"))
    click(search)
    subprocess.run(["xdotool", "key", "ctrl+a", "BackSpace"], check=True)
    if text:
        subprocess.run(["xdotool", "type", "--delay", "40", text], check=True)
    wait_for("the search text", lambda: search.queryText().getText(0, -1) == text)


def first_titles(app, count):
    """The titles in the game list's first rows, top to bottom, from its table
    interface: walking 40,000 rows of cells would take minutes."""
    lists = [node for role in LISTS for node in find_all(app, role, None, lambda n, v: True)]
    table = lists[0].queryTable()
    return [table.getAccessibleAt(row, 0).name for row in range(min(count, table.nRows))]


def rom_cells(app, count):
    """The first rows' titles with their ROMs column."""
    lists = [node for role in LISTS for node in find_all(app, role, None, lambda n, v: True)]
    table = lists[0].queryTable()
    return [(table.getAccessibleAt(row, 0).name, table.getAccessibleAt(row, 3).name)
            for row in range(min(count, table.nRows))]


def selected_titles(app):
    """The titles of the game list's selected rows."""
    lists = [node for role in LISTS for node in find_all(app, role, None, lambda n, v: True)]
    table = lists[0].queryTable()
    return [table.getAccessibleAt(row, 0).name for row in table.getSelectedRows()]


def find_text(root, name):
    """The showing node with this name that holds text, whatever its role."""
    stack = [root]
    while stack:
        node = stack.pop()
        try:
            if node.getRoleName() in LISTS:
                continue
            if node.name == name and node.getRoleName() != "page tab":
                try:
                    node.queryText()
                    return node
                except NotImplementedError:
                    print("named", name, "without text:", node.getRoleName())
            stack.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            continue
    return None


def refreshed_today(s, config):
    """Debian's emulator's list made in this config, as todays_emulator makes it."""
    os.makedirs(os.path.join(config, "quarnel"), exist_ok=True)
    with open(os.path.join(config, "quarnel", "qnini.txt"), "wb") as f:
        f.write(b'"/usr/games","","",""\r\n""\r\n')
    app = s.start(config, HOME=s.home)
    wait_for("the update message", lambda: find(app, "label", "You Need to update the GameList"))
    press(app, "push button", "OK", "the message box's OK")
    press(app, "push button", "Update Game List")
    wait_for("the counter of today's list", lambda: find(
        app, "label", "", lambda n, v: n.strip().isdigit() and int(n) > 30000), timeout=600)
    s.quit_from_menu(app)


def choosing_well(s, config):
    """Today's emulator with the ROM and snapshot boxes empty: the search ranks
    the parent first, Available only lists what runs without files, the Details
    tab tells the parent and the controls, the emulator's own snapshot and a
    title from an extras pack show."""
    with open(os.path.join(config, "quarnel", "qnini.txt"), "wb") as f:
        f.write(b'"/usr/games","","",""\r\n""\r\n')
    make_png(os.path.join(s.home, ".mame", "snap", "breakout", "0000.png"), "#00ff00", "BREAKOUT")
    extras = os.path.join(s.work, "extras pack")
    os.makedirs(extras)
    title = os.path.join(s.work, "title.png")
    make_png(title, "#ff00ff", "PAC-MAN")
    with zipfile.ZipFile(os.path.join(extras, "titles.zip"), "w") as pack:
        pack.write(title, "pacman.png")
    # The history of Pac-Man's parent only, in the dats folder in capitals.
    os.makedirs(os.path.join(extras, "DATS"))
    with open(os.path.join(extras, "DATS", "History.xml"), "w", encoding="utf-8") as f:
        f.write('<history version="2.50"><entry><systems><system name="puckman"/></systems>'
                '<text>Designed by Toru Iwatani &amp; team.</text></entry></history>')
    with open(os.path.join(config, "quarnel", "extras.txt"), "w", encoding="utf-8") as f:
        f.write(extras + "\n")
    app = s.start(config, HOME=s.home)

    search_for(app, "galaga")
    wait_for("the parent among the first three", lambda: "Galaga (Namco rev. B)" in first_titles(app, 3))
    # The machine a player means: its short name first, its family's parent
    # near, fruit machines (no screen, preliminary) after the games.
    search_for(app, "pacman")
    wait_for("Pac-Man first and Puck Man near", lambda: (lambda t: t[:1] == ["Pac-Man (Midway)"]
                                                         and "Puck Man (Japan set 1)" in t)(first_titles(app, 3)))
    search_for(app, "tetris")
    wait_for("Tetris without fruit machines first", lambda: (lambda t: len(t) == 5 and t[0].startswith("Tetris")
                                                             and not any("Mazooma" in x for x in t))(first_titles(app, 5)))
    search_for(app, "c64")
    wait_for("the Commodore 64 first", lambda: first_titles(app, 1) == ["Commodore 64 (NTSC)"])

    search_for(app, "Pac-Man (Midway)")
    click(wait_for("Pac-Man", lambda: find(app, "table cell", "Pac-Man (Midway)")))
    press(app, "page tab", "Details")
    details = wait_for("the Details text", lambda: find_text(app, "Details"))
    text = wait_for("Pac-Man's details", lambda: (lambda t: "Pac-Man" in t and t)(
        details.queryText().getText(0, -1)))
    assert "Clone of Puck Man (Japan set 1)" in text and "joystick" in text, text
    text = wait_for("the parent's history", lambda: (lambda t: "Toru Iwatani" in t and t)(
        details.queryText().getText(0, -1)))
    assert "History of the parent, Puck Man (Japan set 1)" in text and "DATS/History.xml: version 2.50" in text, text
    screenshot(s.out, "details.png")

    press(app, "page tab", "Picture")
    # No snapshot of Pac-Man: its title shows at once, and the selector
    # offers the one kind it has.
    picture = wait_for("the picture", lambda: find_role(app, ["image", "label"], "Picture"))
    wait_for("the title picture", lambda: colour_at(picture) == "#ff00ff")
    wait_for("the picture kinds", lambda: find(app, "combo box", "", lambda n, v: n in ("Picture kind", "Title")))
    screenshot(s.out, "title-picture.png")

    search_for(app, "")
    press(app, "push button", "Filters")
    # "Available only" is the menu's first entry; the menu stays open for
    # more ticks until Escape.
    time.sleep(0.5)
    subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
    time.sleep(0.3)
    subprocess.run(["xdotool", "key", "Escape"], check=True)
    count = wait_for("the count of what runs", lambda: find(
        app, "label", "", lambda n, v: n.endswith(" of 39446") or (" of " in n and n.split()[0].isdigit())))
    shown = int(count.name.split()[0])
    assert 2 <= shown < 1000, f"Available only shows {count.name}"
    for game in ("Pong (Rev E) [TTL]", "Breakout [TTL]"):
        search_for(app, game)
        wait_for(f"{game} among what runs", lambda: find(app, "table cell", game))
    click(find(app, "table cell", "Breakout [TTL]"))
    picture = wait_for("the picture", lambda: find_role(app, ["image", "label"], "Picture"))
    wait_for("the emulator's own snapshot of Breakout", lambda: colour_at(picture) == "#00ff00")
    s.quit_from_menu(app)


def nes_software(s, app, config):
    """A console: choosing the NES fills the Software tab with the real nes
    list from /usr/share/games/mame/hash; Super Mario Bros. starts as
    "mame nes <software>", the missing dump brings the emulator's words, and
    a start the emulator refused is not a play. A search that leaves no
    system chosen leaves nothing to start."""
    system = "Nintendo Entertainment System / Famicom (NTSC)"
    search_for(app, system)
    cell = wait_for(f"the system '{system}'", lambda: find(app, "table cell", system))
    click(cell)
    press(app, "page tab", "Software")
    panel = wait_for("the Software tab", lambda: find_role(app, ["panel", "filler"], "Software"), timeout=60)
    wait_for("the nes list in the tab", lambda: find(panel, "table cell", "nes"), timeout=60)
    screenshot(s.out, "software-tab.png")
    box = wait_for("the software search box", lambda: find(panel, "text", "Search software"))
    click(box)
    subprocess.run(["xdotool", "type", "--delay", "40", "super mario bros"], check=True)
    wait_for("the software search text", lambda: box.queryText().getText(0, -1) == "super mario bros")
    title = "Super Mario Bros. (World)"
    row = wait_for(f"the software '{title}'", lambda: find(panel, "table cell", title))
    click(row)
    press(panel, "push button", "Play software", "the tab's Let's Play")
    alert = wait_for("the emulator's words", lambda: find(app, "alert", "Project1"), timeout=60)
    words = wait_for("the box text", lambda: find(alert, "label", "", lambda n, v: "Required files" in n))
    assert "Required files are missing, the machine cannot be run." in words.name, words.name
    screenshot(s.out, "software-missing.png")
    press(alert, "push button", "OK", "the box's OK")
    batch = open(os.path.join(config, "quarnel", "qnrun.bat"), encoding="utf-8").read()
    assert batch.startswith("/usr/games/mame nes smb1 "), f"the software's start:\n{batch!r}"

    # Neither the refused software nor Pac-Man without its ROMs is a play;
    # Pong, which ran, is. Ctrl+R works from the Software tab too.
    click(box)
    subprocess.run(["xdotool", "key", "ctrl+r"], check=True)
    recent = wait_for("the recent list", lambda: find(app, "dialog", "Recently played"))
    wait_for("Pong in the recent list", lambda: find(recent, "table cell", "Pong (Rev E) [TTL]"))
    assert find(recent, "table cell", f"{title} \u2013 {system}") is None, "a refused software start is no play"
    assert find(recent, "table cell", "Pac-Man (Midway)") is None, "a start without ROMs is no play"
    screenshot(s.out, "recent.png")
    press(recent, "push button", "Close", "the recent list's Close")

    # "game boy" finds no NES: the tab offers nothing to start.
    search_for(app, "game boy")
    wait_for("the NES's software gone", lambda: find(panel, "table cell", "nes") is None)
    play = wait_for("the tab's Let's Play", lambda: find(panel, "push button", "Play software"))
    assert not play.getState().contains(pyatspi.STATE_ENABLED), "nothing to start"
    screenshot(s.out, "software-game-boy.png")
    press(app, "page tab", "Picture")

    # A search shows its results from the top, the best one chosen.
    search_for(app, "mortal kombat")
    first = wait_for("the first result", lambda: first_titles(app, 1))
    chosen = wait_for("a chosen row", lambda: selected_titles(app))
    assert chosen == first, f"chosen {chosen!r}, first {first!r}"


def find_role(root, roles, name):
    for role in roles:
        node = find(root, role, name)
        if node is not None:
            return node
    return None


def log_lines(log):
    return open(log, encoding="utf-8").read().splitlines() if os.path.exists(log) else []


def wait_for_log_line(log, count, what):
    wait_for(what, lambda: len(log_lines(log)) >= count)
    return log_lines(log)[count - 1]


def find_and_play(s):
    """The lists are there: search, sort by a column, double-click, keys; the emulator gets the game shown."""
    config = os.path.join(s.work, "config")
    emu, roms, samples = s.emu, s.roms, s.samples
    app = s.start(config)
    wait_for("the counter", lambda: find(app, "label", " 39"))
    log = os.path.join(emu, "mame-standin.log")
    played = len(log_lines(log))

    search = wait_for("the search box", lambda: find(app, "text", "Search"))
    click(search)
    subprocess.run(["xdotool", "type", "--delay", "60", "namco"], check=True)
    wait_for("the search count", lambda: find(app, "label", "7 of 39"))

    # One click on the Year header: oldest first, so Galaxian (1979) on top.
    year = wait_for("the Year header", lambda: find_role(app, ["column header", "table column header"], "Year"))
    click(year)
    galaxian = wait_for("Galaxian", lambda: find(app, "table cell", "Galaxian"))
    titles = [c for c in find_all(app, "table cell", "", lambda n, v: True)
              if extents(c)[0] == extents(galaxian)[0] and c.name]
    top = min(titles, key=lambda c: extents(c)[1])
    assert top.name == "Galaxian", f"top row after sorting by year: {top.name!r}"
    screenshot(s.out, "search-and-sort.png")

    click(galaxian, times=2)
    line = wait_for_log_line(log, played + 1, "the double-clicked game's start")
    expected = "\t".join(["galaxian", "-rp", roms, "-sp", samples] + SWITCHES)
    assert line == expected, f"emulator arguments:\n{line!r}\nexpected:\n{expected!r}"

    # The highlight moves by keyboard, and Enter starts the game it is on:
    # after Galaxian (1979) comes Puck Man (1980).
    subprocess.run(["xdotool", "key", "Down", "Return"], check=True)
    line = wait_for_log_line(log, played + 2, "the game started by Enter")
    assert line.split("\t")[0] == "puckman", f"Enter started {line!r}"

    s.quit_from_menu(app)
    view = os.path.join(config, "quarnel", "view.ini")
    assert os.path.exists(view), "the view state is kept in its own file"
    assert b"puckman" in open(view, "rb").read(), "the last game is remembered"
    played_file = os.path.join(config, "quarnel", "played.txt")
    assert b"galaxian" in open(played_file, "rb").read() and b"puckman" in open(played_file, "rb").read()


def check_roms(s):
    """Today's dialect through the stand-in: Check ROMs with the Emulator marks
    each game good, bad or not found, in the audit's words, readable in the
    list's ROMs column."""
    emu = os.path.join(s.work, "checked emu")
    os.makedirs(emu)
    shutil.copy2(os.path.join(s.emu, "mame"), emu)
    with open(os.path.join(emu, "catalogue.tsv"), "w", encoding="utf-8") as f:
        f.write("dkong\t1981\tNintendo\tDonkey Kong\tmissing\n"
                "galaga\t1981\tNamco\tGalaga\tbad\n"
                "puckman\t1980\tNamco\tPuck Man\n")
    with open(os.path.join(emu, "version.txt"), "w", encoding="utf-8") as f:
        f.write("0.251 (stand-in)")
    config = os.path.join(s.work, "checked")
    os.makedirs(os.path.join(config, "quarnel"))
    with open(os.path.join(config, "quarnel", "qnini.txt"), "wb") as f:
        f.write(f'"{emu}","","",""\r\n""\r\n'.encode())
    app = s.start(config)
    press(app, "push button", "OK", "the update message's OK")
    press(app, "push button", "Update Game List")
    wait_for("the counter", lambda: find(app, "label", " 3"))
    wait_for("the ROMs column", lambda: find_role(app, ["column header", "table column header"], "ROMs"))

    press(app, "menu item", "Games")
    press(app, "menu item", "Check ROMs with the Emulator")
    # The column's short words ("not found" is "missing"; the tip has it whole).
    for mark in ("good", "bad", "missing"):
        wait_for(f"a game marked {mark}", lambda: find(app, "table cell", mark))
    screenshot(s.out, "check-roms.png")
    assert find(app, "alert", "Project1") is None, "a check that ran shows no box"
    s.quit_from_menu(app)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarnel", required=True)
    parser.add_argument("--demo", required=True, help="the demo emulator folder made by the build")
    parser.add_argument("--out", required=True, help="where the screenshots go")
    parser.add_argument("--only", help="run only this session (while debugging)")
    args = parser.parse_args()

    session = Session(args.quarnel, args.demo, args.out)
    passed = 0
    try:
        if args.only == "roms":
            check_roms(session)
            print("end-to-end: 1 passed, 0 failed")
            return 0
        if args.only == "choosing":
            config = os.path.join(session.work, "today")
            refreshed_today(session, config)
            choosing_well(session, config)
            print("end-to-end: 1 passed, 0 failed")
            return 0
        if args.only == "verify":
            config = os.path.join(session.work, "today")
            refreshed_today(session, config)
            verify_roms(session, config)
            print("end-to-end: 1 passed, 0 failed")
            return 0
        if args.only == "options":
            config = os.path.join(session.work, "today")
            refreshed_today(session, config)
            machine_options(session, config)
            print("end-to-end: 1 passed, 0 failed")
            return 0
        if args.only in ("today", "software"):
            todays_emulator(session)
            print("end-to-end: 1 passed, 0 failed")
            return 0
        first_run(session)
        passed += 1
        play_a_game(session)
        passed += 1
        find_and_play(session)
        passed += 1
        check_roms(session)
        passed += 1
        if os.environ.get("QUARNEL_E2E_REAL_EMULATOR", "1") == "0":
            print("today's emulator was not tried (QUARNEL_E2E_REAL_EMULATOR=0)")
        elif os.path.exists("/usr/games/mame"):
            games = todays_emulator(session)
            passed += 1
            print(f"today's emulator listed {games} games")
        else:
            print("no /usr/games/mame: today's emulator was not tried")
    except BaseException:
        screenshot(args.out, "failure.png")
        raise
    finally:
        session.close()
    print(f"end-to-end: {passed} passed, 0 failed (screenshots in {args.out})")
    return 0


if __name__ == "__main__":
    sys.exit(main())
