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
import shutil
import signal
import subprocess
import sys
import tempfile
import time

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


def find_all(root, role, name, match=str.__eq__):
    """The showing descendants with this role name whose accessible name matches."""
    found, stack = [], [root]
    while stack:
        node = stack.pop()
        if node is None:
            continue
        try:
            if node.getRoleName() == role and match(node.name, name) and extents(node)[2] > 0:
                found.append(node)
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--quarnel", required=True)
    parser.add_argument("--demo", required=True, help="the demo emulator folder made by the build")
    parser.add_argument("--out", required=True, help="where the screenshot goes")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="quarnel-e2e-")
    emu = os.path.join(work, "my emu")
    snap = os.path.join(work, "snap shots")
    os.makedirs(emu)
    shutil.copytree(os.path.join(args.demo, "snap"), snap)
    other_snap = os.path.join(work, "other snaps")
    shutil.copytree(os.path.join(args.demo, "snap"), other_snap)
    for name in ("mame", "catalogue.tsv"):
        shutil.copy2(os.path.join(args.demo, name), emu)
    config = os.path.join(work, "config")
    os.makedirs(os.path.join(config, "quarnel"))
    roms, samples = os.path.join(emu, "roms"), os.path.join(emu, "samples")
    with open(os.path.join(config, "quarnel", "qnini.txt"), "wb") as f:
        f.write(f'"{emu}","{roms}","{samples}","{snap}"\r\n"{emu}/icons"\r\n'.encode())
    batch = os.path.join(config, "quarnel", "qnrun.bat")

    # A runtime folder of our own keeps this run's accessibility bus apart from
    # any other; the bus and everything it starts go in one process group.
    runtime = os.path.join(work, "runtime")
    os.makedirs(runtime, mode=0o700)
    os.environ["XDG_RUNTIME_DIR"] = runtime
    env = dict(os.environ, XDG_CONFIG_HOME=config, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
    bus = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)
    time.sleep(0.5)
    # The server runs with -noreset: otherwise it resets whenever its last client
    # leaves, and a client that connects just then is turned away.
    wait_for("the X server", lambda: subprocess.run(["xdotool", "getdisplaygeometry"], capture_output=True)
             .returncode == 0)
    # Started in the scratch folder, where the picker opens first.
    program = subprocess.Popen([args.quarnel], env=env, cwd=work)
    try:
        app = wait_for("Quarnel on the accessibility bus",
                       lambda: application() or (program.poll() is not None and sys.exit("quarnel ended early")))

        # No lists yet: the box says so; OK opens the Directories window.
        wait_for("the update message", lambda: find(app, "label", "You Need to update the GameList"))
        press(app, "push button", "OK", "the message box's OK")
        wait_for("the Directories window", lambda: find(app, "push button", "Update Game List"))
        time.sleep(0.3)
        screenshot(args.out, "directories-window.png")

        # Pick another snapshot folder through the picker, then save.
        dots = wait_for("the five ... buttons", lambda: len(find_all(app, "push button", "...")) == 5
                        and find_all(app, "push button", "..."))
        snap_button = sorted(dots, key=lambda b: extents(b)[1])[2]
        click(snap_button)
        picker = wait_for("the picker", lambda: find(app, "dialog", "Dir Dialog"))
        time.sleep(0.3)
        screenshot(args.out, "picker.png")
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
        expected_settings = f'"{emu}","{roms}","{samples}","{other_snap}"\r\n"{emu}/icons"\r\n'.encode()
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

        shot = screenshot(args.out, "games-window.png")

        press(app, "menu item", "File")
        press(app, "menu item", "Quit")
        program.wait(timeout=20)
        assert program.returncode == 0, f"quarnel ended with {program.returncode}"
        assert not os.path.exists(batch), "Quit removes the batch file"
        print(f"end-to-end: 1 passed, 0 failed (screenshot: {shot})")
        return 0
    finally:
        if program.poll() is None:
            program.kill()
        os.killpg(bus.pid, signal.SIGKILL)
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
