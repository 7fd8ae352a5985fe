#!/usr/bin/python3
"""What Orca says while the client is used through the accessibility bus.

A manual check beside bus_walk.py (not part of the test command: Orca is not
needed to build or test). Inside a private session bus it starts Xvfb and Orca
with speech off (Orca still writes each utterance to its debug log; without an
audio device speech-dispatcher would block it), then drives the real client
through AT-SPI: a wrong password, the right one, Connect, and a kill-switch
change while connected (an alert). It prints what Orca spoke.

    dbus-run-session -- /usr/bin/python3 tests/a11y/orca_speech.py \
        --app build/src/app/quarnel-orlix --sim build/sim/quarneld-sim \
        --catalogue src/i18n/data --language de
"""

import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
# bus_walk and pyatspi are imported once Orca runs: a process that opens the
# accessibility bus before the display and Orca are up keeps Orca from starting.
bw = None
pyatspi = None


ORCA_ON_BUS = """
import pyatspi
desktop = pyatspi.Registry.getDesktop(0)
print("yes" if any(app is not None and app.name == "orca" for app in desktop) else "no")
"""


def start_display():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            sys.exit("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def start_orca(folder):
    prefs = os.path.join(folder, "orca-prefs")
    os.makedirs(prefs)
    with open(os.path.join(prefs, "user-settings.conf"), "w", encoding="utf-8") as f:
        profile = ["Default", "default"]
        json.dump({"general": {"enableSpeech": False, "enableBraille": False, "profile": profile,
                               "activeProfile": profile, "startingProfile": profile},
                   "profiles": {"default": {"profile": profile, "pronunciations": {}, "keybindings": {}}},
                   "pronunciations": {}, "keybindings": {}}, f)
    log = os.path.join(folder, "orca-debug.log")
    orca = subprocess.Popen(["/usr/bin/orca", "--replace", "-u", prefs, "--debug-file=" + log],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    # Orca's debug log is buffered: its start line may show late. It is up
    # when its own object is on the accessibility bus.
    deadline = time.time() + 60
    while time.time() < deadline:
        if orca.poll() is not None:
            sys.exit("Orca ended at start")
        probe = subprocess.run(["/usr/bin/python3", "-c", ORCA_ON_BUS], capture_output=True, text=True)
        if probe.stdout.strip() == "yes":
            return orca, log
        time.sleep(1)
    orca.kill()
    sys.exit("Orca did not start")


def spoken(log):
    lines = []
    for line in open(log, encoding="utf-8", errors="replace"):
        m = re.match(r"(\d\d:\d\d:\d\d)\.\d+ - SPEECH OUTPUT: '(.*?)'(?:\{| voice=|\s*$)", line)
        if m:
            lines.append("%s %s" % (m.group(1), m.group(2)))
    return lines


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--catalogue", required=True)
    parser.add_argument("--language", default="en")
    args = parser.parse_args()
    args.verbose = False
    folder = tempfile.mkdtemp(prefix="orca-speech-")
    os.environ["XDG_RUNTIME_DIR"] = folder
    xvfb, os.environ["DISPLAY"] = start_display()
    orca, log = start_orca(folder)
    global bw, pyatspi
    import bus_walk as bw
    import pyatspi
    t = bw.Catalogue(args.catalogue, args.language)
    client = bw.Client(args, args.language, os.environ["DISPLAY"])
    try:
        frame = bw.find(client.accessible(60), pyatspi.ROLE_FRAME, "Quarnel Orlix", timeout=60)
        email = bw.find(frame, pyatspi.ROLE_TEXT, t("landing_page.your_email"), timeout=60)
        password = bw.find(frame, pyatspi.ROLE_PASSWORD_TEXT, t("landing_page.password"))
        login = bw.find(frame, pyatspi.ROLE_PUSH_BUTTON, t("landing_page.login"))
        bw.pump(8)
        print("-- a wrong password", flush=True)
        email.queryEditableText().setTextContents(bw.ALICE[0])
        password.queryEditableText().setTextContents("wrong")
        bw.action(login, "Press")
        bw.pump(8)
        print("-- signing in", flush=True)
        password.queryEditableText().setTextContents(bw.ALICE[1])
        bw.action(login, "Press")
        connect = bw.find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.connect"), timeout=30)
        bw.pump(8)
        print("-- Connect", flush=True)
        bw.action(connect, "SetFocus")
        bw.pump(4)
        bw.action(connect, "Press")
        bw.pump(10)
        print("-- the kill switch while connected (an alert)", flush=True)
        bw.action(bw.find(frame, pyatspi.ROLE_CHECK_BOX, t("veiled_access.kill_switch_mode_preserve_anonymity")),
                  "Toggle")
        bw.pump(10)
    finally:
        client.stop()
        orca.terminate()
        try:
            orca.wait(10)
        except subprocess.TimeoutExpired:
            orca.kill()
        xvfb.terminate()
    print("Orca spoke:")
    for line in spoken(log):
        print("  " + line)
    shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
