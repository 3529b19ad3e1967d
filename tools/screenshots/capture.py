#!/usr/bin/env python3
"""Pixel-exact screenshots of Quarnel's windows, for comparing two builds.

Runs inside an X server of fixed size (capture.sh starts one with xvfb-run).
Every picture is taken only once the screen has stopped changing, with the
pointer parked in a corner outside every window, so that the same build run
twice gives the same pixels.

    capture.py <folder with quarnel and NoImage.png> <output folder> [cache folder]

The cache folder keeps what both builds must see alike: the old-dialect lists
made by the stand-in emulator and the catalogue stored from /usr/games/mame.
It is filled on first use and only read after that.
"""
import fcntl
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

WIDTH, HEIGHT = 1280, 1024
MAIN_TITLE = "^Quarnel - VER"
BOX_TITLE = "^Project1$"
PROGRESS_TITLE = "^Update Game List$"
CORNER = (WIDTH - 1, HEIGHT - 1)  # outside every window: no hover highlight
LARGER = (1200, 950)  # the main window's size in games-larger.png
PICTURES = ("main-oldlists.png", "main-current.png", "games-larger.png", "directories.png", "refresh-progress.png")

# The emulator folder of the refresh picture is shown in the Directories
# window, so it must be the same path in every run; a lock keeps two runs on
# one machine from sharing it at the same time.
FIXED_ROOT = "/tmp/quarnel-capture"

# The middle of the Update Game List button, from the top left of the main
# window (menu bar included), in the Directories window as it first opens:
# it opens at the top left of the window's area, and its layout is fixed.
UPDATE_BUTTON = (123, 424)

SLOW_MAME = r"""#!/bin/sh
# Answers as today's emulator would. Its first list has three machines; every
# later one never finishes, so that the refresh progress window stays up.
here=$(dirname "$0")
case "$1" in
-version) printf '0.251 (stand-in)'; exit 0 ;;
-help) printf 'MAME v0.251 (stand-in)\nCopyright MAMEdev and contributors\n'; exit 0 ;;
-showusage)
    printf 'Usage:  mame [machine] [media] [software] [options]\n\nOptions:\n\n#\n# CORE OPTIONS\n#\n'
    for option in rompath samplepath snapshot_directory; do printf -- '-%s             a path\n' $option; done
    for option in autoframeskip switchres mouse joystick; do printf -- '-%s             a switch\n' $option; done
    exit 0 ;;
-listxml)
    printf '<?xml version="1.0"?>\n<mame build="0.251 (stand-in)" debug="no" mameconfig="10">\n'
    if [ -e "$here/first" ]; then
        rm -f "$here/first"
        for game in "dkong 1981 Nintendo Donkey Kong" "galaga 1981 Namco Galaga" "puckman 1980 Namco Puck Man"; do
            set -- $game
            name=$1 year=$2 maker=$3; shift 3
            printf '\t<machine name="%s" sourcefile="standin.cpp">\n\t\t<description>%s</description>\n' "$name" "$*"
            printf '\t\t<year>%s</year>\n\t\t<manufacturer>%s</manufacturer>\n' "$year" "$maker"
            printf '\t\t<driver status="good" emulation="good"/>\n\t</machine>\n'
        done
        printf '</mame>\n'
        exit 0
    fi
    exec sleep 60 ;;
esac
echo "mame (stand-in): unknown command" >&2
exit 2
"""


STARTED = time.time()


def log(text):
    print("capture: %5.1f s: %s" % (time.time() - STARTED, text), file=sys.stderr, flush=True)


def fail(text):
    log(text)
    sys.exit(1)


def wait_for(what, predicate, timeout=30.0, interval=0.1):
    deadline = time.time() + timeout
    while time.time() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    raise TimeoutError("timed out waiting for " + what)


def xdotool(*args, check=True):
    result = subprocess.run(["xdotool", *map(str, args)], capture_output=True, text=True)
    if check and result.returncode != 0:
        raise RuntimeError("xdotool %s: %s" % (" ".join(map(str, args)), result.stderr.strip()))
    return result


def windows(title):
    result = xdotool("search", "--onlyvisible", "--name", title, check=False)
    return [w for w in result.stdout.split()] if result.returncode == 0 else []


def window_geometry(window):
    values = {}
    for line in xdotool("getwindowgeometry", "--shell", window).stdout.splitlines():
        key, _, value = line.partition("=")
        values[key] = int(value) if value.lstrip("-").isdigit() else value
    return values["X"], values["Y"], values["WIDTH"], values["HEIGHT"]


def move_pointer(x, y):
    # "mousemove --sync" waits for a motion that never comes when the pointer
    # is there already, so it is asked only when it has to move.
    here = xdotool("getmouselocation", "--shell").stdout.split()
    if "X=%d" % x not in here or "Y=%d" % y not in here:
        xdotool("mousemove", "--sync", x, y)


def park_pointer():
    move_pointer(*CORNER)


def grab():
    """The whole screen as raw RGB bytes."""
    return subprocess.run(["import", "-silent", "-window", "root", "-depth", "8", "rgb:-"],
                          capture_output=True, check=True).stdout


def settle(what, quiet=1.5, interval=0.2, timeout=30.0):
    """The screen once it has not changed for `quiet` seconds.

    A text cursor blinking in a focused box never lets it rest: when only two
    pictures have alternated for a while, the one with the cursor drawn (the
    darker) is taken, the same in every run."""
    park_pointer()
    start = time.time()
    last = grab()
    since = time.time()
    recent = [(since, last)]
    while time.time() - start < timeout:
        time.sleep(interval)
        frame = grab()
        now = time.time()
        if frame == last:
            if now - since >= quiet:
                return frame
        else:
            last, since = frame, now
        recent = [(t, f) for t, f in recent if now - t <= 4.0] + [(now, frame)]
        distinct = {f for _, f in recent}
        changes = sum(1 for a, b in zip(recent, recent[1:]) if a[1] != b[1])
        if now - start >= 4.5 and len(distinct) == 2 and changes >= 4:
            log(what + ": a blinking cursor; taking the picture with it drawn")
            return min(distinct, key=sum)
    raise TimeoutError(what + ": the screen kept changing")


def save(frame, path):
    # No time stamps in the file: equal pixels give equal files too.
    subprocess.run(["convert", "-size", "%dx%d" % (WIDTH, HEIGHT), "-depth", "8", "rgb:-",
                    "-define", "png:exclude-chunks=date,time", "+set", "date:create", "+set", "date:modify",
                    path], input=frame, check=True)
    log("wrote " + path)


def focus(window):
    # Without a window manager nothing gives a window the keyboard; a window
    # found by the search may be gone before it is focused, so ask again.
    wait_for("the keyboard on window " + window,
             lambda: xdotool("windowfocus", "--sync", window, check=False).returncode == 0, timeout=10)


def press_keys(window, *keys):
    focus(window)
    for key in keys:
        xdotool("key", "--clearmodifiers", key)
        time.sleep(0.1)


def answer_box(timeout=30.0):
    box = wait_for("a message box", lambda: windows(BOX_TITLE), timeout=timeout)[0]
    press_keys(box, "Return")
    wait_for("the message box to close", lambda: not windows(BOX_TITLE), timeout=10)


def catalogue_in(folder):
    # The store writes beside and renames, so a .bin file is a whole one.
    return os.path.isdir(folder) and any(name.endswith(".bin") for name in os.listdir(folder))


def write_settings(config_home, emu, roms="", samples="", snap="", icons=""):
    folder = os.path.join(config_home, "quarnel")
    os.makedirs(folder, mode=0o700, exist_ok=True)
    with open(os.path.join(folder, "qnini.txt"), "wb") as f:
        f.write(('"%s","%s","%s","%s"\r\n"%s"\r\n' % (emu, roms, samples, snap, icons)).encode())
    os.chmod(os.path.join(folder, "qnini.txt"), 0o600)


class Capture:
    def __init__(self, bin_dir, out_dir, cache_dir, work):
        self.quarnel = os.path.join(bin_dir, "quarnel")
        self.out, self.cache, self.work = out_dir, cache_dir, work
        self.program = None
        self.runs = 0
        # A fixed environment: nothing of the caller's desktop (theme, scale,
        # fonts, language) may change what is drawn.
        runtime = os.path.join(work, "runtime")
        os.makedirs(runtime, mode=0o700)
        self.env = {
            "DISPLAY": os.environ["DISPLAY"],
            "HOME": os.path.join(work, "home"),
            "PATH": "/usr/local/bin:/usr/bin:/bin",  # no emulator on it
            "LANG": "C.UTF-8",
            "XDG_RUNTIME_DIR": runtime,
            "QT_QPA_PLATFORM": "xcb",
            "QT_ACCESSIBILITY": "0",
        }
        if "XAUTHORITY" in os.environ:
            self.env["XAUTHORITY"] = os.environ["XAUTHORITY"]
        os.makedirs(self.env["HOME"])

    # ---- the program ----

    def start(self, config_home, cache_home):
        self.stop()
        os.makedirs(cache_home, mode=0o700, exist_ok=True)
        env = dict(self.env, XDG_CONFIG_HOME=config_home, XDG_CACHE_HOME=cache_home)
        self.runs += 1
        with open(os.path.join(self.work, "quarnel-%d.log" % self.runs), "wb") as output:
            self.program = subprocess.Popen([self.quarnel], cwd=self.work, env=env, start_new_session=True,
                                            stdout=output, stderr=subprocess.STDOUT)
        main = wait_for("the main window", lambda: windows(MAIN_TITLE) or (
            self.program.poll() is not None and fail("quarnel ended early (%s)" % self.program.returncode)))
        return main[0]

    def stop(self):
        if self.program is None:
            return
        if self.program.poll() is None:
            # Its whole group: an emulator it started ends with it.
            os.killpg(self.program.pid, signal.SIGTERM)
            try:
                self.program.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.program.pid, signal.SIGKILL)
                self.program.wait()
        self.program = None

    def config(self, name):
        return os.path.join(self.work, "config-" + name)

    def private_cache(self, name):
        return os.path.join(self.work, "cache-" + name)

    def click_in(self, main, offset):
        # Without a window manager the window has no frame: its origin is its
        # client area's.
        x, y, _, _ = window_geometry(main)
        move_pointer(x + offset[0], y + offset[1])
        xdotool("click", "1")

    # ---- the shared data ----

    def find_standin(self, bin_dir):
        repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        for path in (os.path.join(bin_dir, "mame-standin"), os.path.join(bin_dir, "..", "demo-emu", "mame"),
                     os.path.join(repo, "build", "bin", "mame-standin"),
                     os.path.join(repo, "build", "demo-emu", "mame")):
            if os.path.isfile(path) and os.access(path, os.X_OK):
                return os.path.realpath(path)
        fail("no stand-in emulator (mame-standin) was found beside the build")

    def old_lists(self, bin_dir):
        """The cache's old-dialect lists, written by the stand-in the first time."""
        folder = os.path.join(self.cache, "old-lists")
        if os.path.isfile(os.path.join(folder, "games.txt")) and os.path.isfile(os.path.join(folder, "gamedet.txt")):
            return folder
        standin = self.find_standin(bin_dir)
        repo = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
        catalogue = os.path.join(os.path.dirname(standin), "catalogue.tsv")
        if not os.path.isfile(catalogue):
            catalogue = os.path.join(repo, "tools", "mame-standin", "catalogue.tsv")
        # The stand-in reads the catalogue beside itself: both go to a folder of their own.
        emu = os.path.join(self.work, "standin")
        os.makedirs(emu)
        shutil.copy2(standin, os.path.join(emu, "mame"))
        shutil.copy2(catalogue, os.path.join(emu, "catalogue.tsv"))
        made = folder + ".new"
        shutil.rmtree(made, ignore_errors=True)
        os.makedirs(made)
        for name, option in (("games.txt", "-listfull"), ("gamedet.txt", "-listgames")):
            with open(os.path.join(made, name), "wb") as f:
                subprocess.run([os.path.join(emu, "mame"), option, "-sortname"], stdout=f, check=True)
        os.rename(made, folder)
        log("old-dialect lists stored in " + folder)
        return folder

    def current_catalogue(self):
        """The cache's catalogue of /usr/games/mame, made by one refresh the first time."""
        folder = os.path.join(self.cache, "current")
        if catalogue_in(os.path.join(folder, "quarnel")):
            return folder
        if not os.access("/usr/games/mame", os.X_OK):
            fail("/usr/games/mame is needed once to make the stored catalogue")
        log("refreshing against /usr/games/mame once (10-60 s)")
        config, cache = self.config("refresh"), self.private_cache("refresh")
        write_settings(config, "/usr/games")
        main = self.start(config, cache)
        answer_box()  # "You Need to update the GameList"; the Directories window opens
        settle("the Directories window")
        self.click_in(main, UPDATE_BUTTON)
        stored = os.path.join(cache, "quarnel")
        wait_for("the stored catalogue", lambda: catalogue_in(stored), timeout=600, interval=0.5)
        wait_for("the refresh to end", lambda: not windows(PROGRESS_TITLE), timeout=60)
        self.stop()
        made = folder + ".new"
        shutil.rmtree(made, ignore_errors=True)
        os.makedirs(made)
        shutil.copytree(stored, os.path.join(made, "quarnel"), symlinks=True)
        os.rename(made, folder)
        log("catalogue stored in " + folder)
        return folder

    # ---- the pictures ----

    def main_oldlists(self, bin_dir):
        lists = self.old_lists(bin_dir)
        emu = os.path.join(self.work, "old emu")
        os.makedirs(emu)
        for name in ("games.txt", "gamedet.txt"):
            shutil.copy2(os.path.join(lists, name), emu)
        config = self.config("old")
        write_settings(config, emu)
        main = self.start(config, self.private_cache("old"))
        frame = settle("the Games window with the old lists")
        if windows(BOX_TITLE):
            fail("a message box came up over the old lists")
        save(frame, os.path.join(self.out, "main-oldlists.png"))

        # The same window made larger, kept whole on the screen: the list
        # takes the room.
        xdotool("windowmove", "--sync", main, (WIDTH - LARGER[0]) // 2, (HEIGHT - LARGER[1]) // 2)
        xdotool("windowsize", "--sync", main, *LARGER)
        save(settle("the larger Games window"), os.path.join(self.out, "games-larger.png"))
        self.stop()

    def main_current(self):
        stored = os.path.join(self.current_catalogue(), "quarnel")
        cache = self.private_cache("current")
        os.makedirs(cache, mode=0o700)
        # A copy: whatever the program writes there stays out of the shared cache.
        shutil.copytree(stored, os.path.join(cache, "quarnel"), symlinks=True)
        config = self.config("current")
        write_settings(config, "/usr/games")
        self.start(config, cache)
        frame = settle("the Games window with the stored catalogue")
        if windows(BOX_TITLE):
            fail("a message box came up over the stored catalogue")
        save(frame, os.path.join(self.out, "main-current.png"))
        self.stop()

    def directories(self):
        # No settings file: the first-start box, then the Directories window
        # with every box empty (no emulator on the PATH).
        self.start(self.config("first"), self.private_cache("first"))
        answer_box()
        frame = settle("the Directories window")
        save(frame, os.path.join(self.out, "directories.png"))
        self.stop()

    def refresh_progress(self):
        emu = os.path.join(FIXED_ROOT, "emu")
        shutil.rmtree(emu, ignore_errors=True)
        os.makedirs(emu)
        with open(os.path.join(emu, "mame"), "w") as f:
            f.write(SLOW_MAME)
        os.chmod(os.path.join(emu, "mame"), 0o755)
        open(os.path.join(emu, "first"), "w").close()
        config = self.config("slow")
        write_settings(config, emu)
        cache = self.private_cache("slow")
        main = self.start(config, cache)
        answer_box()  # "You Need to update the GameList"
        settle("the Directories window")
        # A first refresh loads a short list: with a list of today's emulator
        # in hand the next refresh's bar has an end and stands still, where a
        # bar without one runs its stripes and no two pictures match.
        self.click_in(main, UPDATE_BUTTON)
        wait_for("the short list stored", lambda: catalogue_in(os.path.join(cache, "quarnel")), timeout=30)
        wait_for("the refresh to end", lambda: not windows(PROGRESS_TITLE), timeout=30)
        settle("the Games window with the short list")
        press_keys(main, "alt+g", "u")  # Games, Update List: the Directories window again
        settle("the Directories window again")
        self.click_in(main, UPDATE_BUTTON)
        wait_for("the progress window", lambda: windows(PROGRESS_TITLE), timeout=30)
        save(settle("the progress window"), os.path.join(self.out, "refresh-progress.png"))
        self.stop()
        shutil.rmtree(emu, ignore_errors=True)


def main():
    if len(sys.argv) not in (3, 4):
        sys.exit("usage: capture.py <folder with quarnel and NoImage.png> <output folder> [cache folder]")
    bin_dir = os.path.abspath(sys.argv[1])
    out_dir = os.path.abspath(sys.argv[2])
    for name in ("quarnel", "NoImage.png"):
        if not os.path.isfile(os.path.join(bin_dir, name)):
            sys.exit("capture: no %s in %s" % (name, bin_dir))
    os.makedirs(out_dir, exist_ok=True)
    # A failed run must not leave an earlier run's pictures to be compared.
    for name in PICTURES + ("failure.png",):
        if os.path.exists(os.path.join(out_dir, name)):
            os.remove(os.path.join(out_dir, name))
    wait_for("the X server", lambda: subprocess.run(["xdotool", "getdisplaygeometry"],
                                                    capture_output=True).returncode == 0, timeout=20)
    geometry = xdotool("getdisplaygeometry").stdout.split()
    if geometry != [str(WIDTH), str(HEIGHT)]:
        sys.exit("capture: the screen must be %dx%d, not %s" % (WIDTH, HEIGHT, "x".join(geometry)))

    os.makedirs(FIXED_ROOT, exist_ok=True)
    lock = open(os.path.join(FIXED_ROOT, "lock"), "w")
    fcntl.flock(lock, fcntl.LOCK_EX)

    work = tempfile.mkdtemp(prefix="quarnel-capture-")
    cache_dir = os.path.abspath(sys.argv[3]) if len(sys.argv) == 4 else os.path.join(work, "shared-cache")
    os.makedirs(cache_dir, exist_ok=True)
    capture = Capture(bin_dir, out_dir, cache_dir, work)
    try:
        capture.directories()
        capture.main_oldlists(bin_dir)
        capture.main_current()
        capture.refresh_progress()
    except BaseException:
        try:
            save(grab(), os.path.join(out_dir, "failure.png"))
        except Exception:
            pass
        raise
    finally:
        capture.stop()
        shutil.rmtree(work, ignore_errors=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
