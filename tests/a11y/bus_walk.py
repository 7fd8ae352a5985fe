#!/usr/bin/python3
"""What a screen reader gets from the real client, read over the accessibility bus.

Run by CTest inside a private session bus (dbus-run-session). It starts Xvfb,
quarneld-sim and the client with Qt's AT-SPI bridge on, and then reads and
drives the window only through AT-SPI (pyatspi), once in each language asked
for: roles and names of everything showing, where focus is after each screen
change, the bus's own actions (Press, Toggle, text) under the same rules as
mouse and keyboard, and the events a screen reader speaks for a status change,
a sign-in error and an alert.

Debian's pyatspi is for Debian's python3: run it with /usr/bin/python3.
"""

import argparse
import json
import os
import subprocess
import sys
import tempfile
import threading
import time

import gi

gi.require_version("Atspi", "2.0")
import pyatspi  # noqa: E402
from gi.repository import Atspi, GLib  # noqa: E402

ALICE = ("alice@quarnel.example", "Veiled-Demo-1")

# Roles a screen reader can act on: each needs a name.
INTERACTIVE = {
    pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_RADIO_BUTTON, pyatspi.ROLE_LINK,
    pyatspi.ROLE_ENTRY, pyatspi.ROLE_TEXT, pyatspi.ROLE_PASSWORD_TEXT, pyatspi.ROLE_PAGE_TAB, pyatspi.ROLE_MENU_ITEM,
    pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_COMBO_BOX, pyatspi.ROLE_SLIDER, pyatspi.ROLE_SPIN_BUTTON,
    pyatspi.ROLE_TOGGLE_BUTTON, pyatspi.ROLE_POPUP_MENU, pyatspi.ROLE_NOTIFICATION, pyatspi.ROLE_ALERT,
    pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_IMAGE, pyatspi.ROLE_ANIMATION,
}


class Failure(Exception):
    pass


def check(condition, message):
    if not condition:
        raise Failure(message)


class Catalogue:
    """The client's texts, read from its translation files (dotted keys)."""

    def __init__(self, folder, language):
        with open(os.path.join(folder, language + ".json"), encoding="utf-8") as f:
            self.table = json.load(f)

    def __call__(self, key, **params):
        node = self.table
        for part in key.split("."):
            node = node[part]
        for name, value in params.items():
            node = node.replace("{" + name + "}", value)
        return node


def pump(seconds, until=None):
    """Runs the event loop (the bus's events arrive through it) for up to
    `seconds`, or until `until()` holds; returns whether it held."""
    context = GLib.MainContext.default()
    end = time.monotonic() + seconds
    while True:
        while context.pending():
            context.iteration(False)
        if until is not None:
            try:
                if until():
                    return True
            except (GLib.Error, RuntimeError):
                pass  # an object that went while we looked: ask again
        if time.monotonic() >= end:
            return until is None
        time.sleep(0.02)


def role_of(obj):
    try:
        return obj.getRole()
    except (GLib.Error, RuntimeError):
        return None


def states_of(obj):
    try:
        return obj.getState()
    except (GLib.Error, RuntimeError):
        return None


def has_state(obj, state):
    s = states_of(obj)
    return bool(s) and s.contains(state)


def describe(obj):
    try:
        return "%s '%s'" % (obj.getRoleName(), obj.name)
    except (GLib.Error, RuntimeError):
        return "(gone)"


def children(obj):
    try:
        return [obj.getChildAtIndex(i) for i in range(obj.childCount)]
    except (GLib.Error, RuntimeError):
        return []


def showing(root):
    """Everything under root that is showing, with its path of names."""
    out = []

    def walk(obj, path, depth):
        if obj is None or depth > 60 or not has_state(obj, pyatspi.STATE_SHOWING):
            return
        here = path + "/" + describe(obj)
        out.append((obj, here))
        for child in children(obj):
            walk(child, here, depth + 1)

    walk(root, "", 0)
    return out


def find(root, role, name=None, timeout=10.0, starts=False):
    """The first showing object with `role` (and `name`), waiting for it."""
    found = []

    def look():
        for obj, _ in showing(root):
            if role_of(obj) != role:
                continue
            if name is None or obj.name == name or (starts and obj.name.startswith(name)):
                found.append(obj)
                return True
        return False

    if not pump(timeout, look):
        raise Failure("no showing %s named %r; showing: %s" % (
            Atspi.role_get_name(role), name, ", ".join(describe(o) for o, _ in showing(root) if role_of(o) == role)))
    return found[0]


def focused(root):
    """The focused object; of a field and its frame (both focused), the field."""
    last = None
    for obj, _ in showing(root):
        if has_state(obj, pyatspi.STATE_FOCUSED):
            last = obj
    return last


def action(obj, name):
    actions = obj.queryAction()
    names = [actions.getName(i) for i in range(actions.nActions)]
    check(name in names, "%s offers %s, not %s" % (describe(obj), names, name))
    actions.doAction(names.index(name))


class Events:
    """The bus's events of the client, as a screen reader hears them."""

    TYPES = ("object:state-changed:showing", "object:state-changed:focused", "object:state-changed:checked",
             "object:property-change:accessible-name", "object:text-changed", "focus:")

    def __init__(self, pid):
        self.pid = pid
        self.log = []
        self.renames = []  # (object, name) of every accessible-name event, in order
        self.focused = []  # what gained focus, in order
        for t in self.TYPES:
            pyatspi.Registry.registerEventListener(self._heard, t)

    def _heard(self, event):
        try:
            if event.source.get_process_id() != self.pid:
                return
            self.log.append((event.type, role_of(event.source), event.source.name, event.detail1,
                             str(event.any_data) if isinstance(event.any_data, str) else ""))
            if event.type == "object:property-change:accessible-name":
                # The name the event carries: by now the object may have another.
                told = event.any_data if isinstance(event.any_data, str) else event.source.name
                self.renames.append((event.source, told))
            if event.type.startswith("object:state-changed:focused") and event.detail1 == 1:
                self.focused.append(event.source)
        except (GLib.Error, RuntimeError):
            pass

    def mark(self):
        return len(self.log)

    def since(self, mark):
        return self.log[mark:]

    def announced(self, mark, text):
        """A notification that appeared with `text`: what Orca speaks unasked."""
        return any(t == "object:state-changed:showing" and role == pyatspi.ROLE_NOTIFICATION and d1 == 1
                   and name == text for t, role, name, d1, _ in self.since(mark))

    def mark_renames(self):
        return len(self.renames)

    @staticmethod
    def key(obj):
        return getattr(obj, "path", None) or id(obj)

    def renamed_to_the_same(self, mark, names_before):
        """Objects whose first name change since `mark` told the name they
        already had (`names_before`: key -> name): a refresh heard as a change."""
        seen, same = set(), []
        for obj, name in self.renames[mark:]:
            key = self.key(obj)
            if key in seen:
                continue
            seen.add(key)
            if key in names_before and names_before[key] == name:
                same.append("%s '%s'" % (Atspi.role_get_name(role_of(obj)), name))
        return same

    def render(self, mark):
        lines = []
        for t, role, name, d1, data in self.since(mark):
            role_name = Atspi.role_get_name(role) if role is not None else "?"
            lines.append("    %s  %s '%s'  detail1=%s%s" % (t, role_name, name, d1, ("  " + data) if data else ""))
        return "\n".join(lines)


class Client:
    """quarneld-sim and the client on a private display and socket folder."""

    def __init__(self, args, language, display):
        self.args = args
        self.home = tempfile.mkdtemp(prefix="a11y-%s-" % language, dir=os.environ.get("TMPDIR"))
        config = os.path.join(self.home, "config")
        os.makedirs(os.path.join(config, "Quarnel"))
        with open(os.path.join(config, "Quarnel", "Quarnel Orlix.conf"), "w", encoding="utf-8") as f:
            f.write("[General]\nquarnel_language=%s\n" % language)
        self.rpc = os.path.join(self.home, "rpc")
        self.sim_lines = []
        self.sim = subprocess.Popen(
            [args.sim, "--quit-on-eof", "--quiet", "--route-active-ms", "300", "--route-stop-ms", "200",
             "--rpc-path", self.rpc],
            stdin=subprocess.PIPE, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        ready = threading.Event()

        def drain():
            for line in self.sim.stdout:
                self.sim_lines.append(line.rstrip("\n"))
                if line.startswith("READY"):
                    ready.set()

        threading.Thread(target=drain, daemon=True).start()
        check(ready.wait(10), "quarneld-sim did not get ready")
        env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                   QUARNEL_RPC_PATH=self.rpc, XDG_CONFIG_HOME=config, HOME=self.home)
        env.pop("QT_ACCESSIBILITY", None)
        self.log = open(os.path.join(self.home, "client.log"), "w", encoding="utf-8")
        self.proc = subprocess.Popen([args.app], env=env, stdout=self.log, stderr=subprocess.STDOUT)
        self.config = config

    def accessible(self, timeout=20.0):
        desktop = pyatspi.Registry.getDesktop(0)
        found = []

        def look():
            for app in children(desktop):
                try:
                    if app is not None and app.get_process_id() == self.proc.pid:
                        found.append(app)
                        return True
                except (GLib.Error, RuntimeError):
                    pass
            return False

        check(pump(timeout, look), "the client never reached the accessibility bus")
        app = found[0]
        # Every question goes to the client: no stale answers from a cache.
        app.set_cache_mask(Atspi.Cache.NONE)
        return app

    def stop(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            try:
                self.proc.wait(15)
            except subprocess.TimeoutExpired:
                self.proc.kill()
                self.proc.wait()
        if self.sim.poll() is None:
            self.sim.stdin.close()
            try:
                self.sim.wait(5)
            except subprocess.TimeoutExpired:
                self.sim.kill()
        self.log.close()

    def client_log(self):
        with open(os.path.join(self.home, "client.log"), encoding="utf-8", errors="replace") as f:
            return f.read()


class Walk:
    def __init__(self, args, language, display):
        self.args = args
        self.language = language
        self.t = Catalogue(args.catalogue, language)
        self.en = Catalogue(args.catalogue, "en")
        self.display = display
        self.report = []

    def note(self, line):
        self.report.append(line)
        print("[%s] %s" % (self.language, line), flush=True)

    # Every showing object has a role the bus knows; whatever a user can act
    # on or is told about has a name, in this language.
    def check_screen(self, root, label):
        problems = []
        for obj, path in showing(root):
            role = role_of(obj)
            if role in (pyatspi.ROLE_UNKNOWN, pyatspi.ROLE_INVALID, None):
                problems.append("%s: role unknown" % path)
                continue
            actionable = False
            try:
                actions = obj.queryAction()
                actionable = any(actions.getName(i) not in ("SetFocus",) for i in range(actions.nActions))
            except NotImplementedError:
                pass
            if (role in INTERACTIVE or actionable or has_state(obj, pyatspi.STATE_FOCUSABLE)) and not obj.name.strip():
                if role not in (pyatspi.ROLE_SCROLL_BAR, pyatspi.ROLE_FILLER, pyatspi.ROLE_PANEL,
                                pyatspi.ROLE_SCROLL_PANE):
                    problems.append("%s: no name" % path)
        check(not problems, "%s:\n  %s" % (label, "\n  ".join(problems)))
        self.note("screen %s: %d showing objects, roles and names fine" % (label, len(showing(root))))

    def expect_focus(self, root, role, name, label):
        def on_it():
            f = focused(root)
            return f is not None and role_of(f) == role and f.name == name

        if not pump(8, on_it):
            f = focused(root)
            raise Failure("%s: focus on %s, expected %s '%s'" % (
                label, describe(f) if f else "nothing", Atspi.role_get_name(role), name))
        self.note("focus after %s: %s '%s'" % (label, Atspi.role_get_name(role), name))

    def run(self):
        t, en = self.t, self.en
        client = Client(self.args, self.language, self.display)
        try:
            app = client.accessible()
            events = Events(client.proc.pid)
            frame = find(app, pyatspi.ROLE_FRAME, "Quarnel Orlix", timeout=20)
            self.note("window: frame 'Quarnel Orlix'")

            # Sign-in: the caret in the e-mail field.
            email = find(frame, pyatspi.ROLE_TEXT, t("landing_page.your_email"), timeout=20)
            password = find(frame, pyatspi.ROLE_PASSWORD_TEXT, t("landing_page.password"))
            login = find(frame, pyatspi.ROLE_PUSH_BUTTON, t("landing_page.login"))
            self.expect_focus(frame, pyatspi.ROLE_TEXT, t("landing_page.your_email"), "start (sign-in)")
            self.check_screen(frame, "sign-in")

            # A wrong password: the error is said without leaving the form.
            email.queryEditableText().setTextContents(ALICE[0])
            password.queryEditableText().setTextContents("wrong")
            mark = events.mark()
            action(login, "Press")
            error = t("error.incorrect_email_or_password")
            check(pump(10, lambda: events.announced(mark, error)),
                  "sign-in error not announced; events:\n" + events.render(mark))
            self.note("sign-in error events:\n" + events.render(mark))

            # Signing in through the bus: focus lands on the page's sidebar entry.
            password.queryEditableText().setTextContents(ALICE[1])
            action(login, "Press")
            access_tab = find(frame, pyatspi.ROLE_PAGE_TAB, "Access", timeout=15)
            check(has_state(access_tab, pyatspi.STATE_SELECTED), "the Access entry is not selected")
            self.expect_focus(frame, pyatspi.ROLE_PAGE_TAB, "Access", "sign-in")
            connect = find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.connect"), timeout=15)
            find(frame, pyatspi.ROLE_LABEL, t("status.status_status", status=t("status.disconnected")))
            self.check_screen(frame, "privacy")

            # The boxes' rules hold for the bus's Toggle.
            retry = find(frame, pyatspi.ROLE_CHECK_BOX,
                         t("veiled_access.auto_retry_on_connection_lost_preserve_connectivity"))
            kill = find(frame, pyatspi.ROLE_CHECK_BOX, t("veiled_access.kill_switch_mode_preserve_anonymity"))
            check(not has_state(retry, pyatspi.STATE_CHECKED) and not has_state(kill, pyatspi.STATE_CHECKED),
                  "the boxes start checked")
            mark = events.mark()
            action(kill, "Toggle")
            alert = t("veiled_access.kill_switch_requires_auto_reconnect_to_be_enabled")
            check(pump(10, lambda: events.announced(mark, alert)),
                  "alert not announced; events:\n" + events.render(mark))
            pump(0.3)
            check(not has_state(kill, pyatspi.STATE_CHECKED), "the kill switch turned on without auto retry")
            self.note("alert events (kill switch toggled alone):\n" + events.render(mark))
            action(retry, "Toggle")
            check(pump(5, lambda: has_state(retry, pyatspi.STATE_CHECKED)), "auto retry did not turn on")
            action(kill, "Toggle")
            check(pump(5, lambda: has_state(kill, pyatspi.STATE_CHECKED)), "kill switch did not turn on")
            action(retry, "Toggle")
            check(pump(5, lambda: not has_state(retry, pyatspi.STATE_CHECKED) and
                       not has_state(kill, pyatspi.STATE_CHECKED)), "auto retry off left the kill switch on")
            self.note("check boxes: Toggle keeps the kill switch rule")

            # Connect: the new status is said while focus stays on the button.
            action(connect, "SetFocus")
            self.expect_focus(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.connect"), "focusing Connect")
            mark = events.mark()
            names_before = {Events.key(obj): obj.name for obj, _ in showing(frame)}
            renames = events.mark_renames()
            action(connect, "Press")
            connected = t("status.status_status", status=t("status.connected"))
            check(pump(15, lambda: events.announced(mark, connected)),
                  "'%s' not announced; events:\n%s" % (connected, events.render(mark)))
            self.note("status change events (Connect pressed):\n" + events.render(mark))
            # Only what changed is told: views refresh often, a reader hears names that differ.
            pump(0.5)
            same = events.renamed_to_the_same(renames, names_before)
            check(not same, "names told again unchanged: " + ", ".join(same))
            self.expect_focus(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.disconnect"), "Connect -> Connected")
            find(frame, pyatspi.ROLE_LABEL, connected)
            # Not while the route is up: the bus's Toggle is refused like a click.
            mark = events.mark()
            action(retry, "Toggle")
            busy = t("error.please_firstly_disconnect")
            check(pump(10, lambda: events.announced(mark, busy)), "refusal not announced:\n" + events.render(mark))
            pump(0.3)
            check(not has_state(retry, pyatspi.STATE_CHECKED), "auto retry changed while connected")
            mark = events.mark()
            action(find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.disconnect")), "Press")
            disconnected = t("status.status_status", status=t("status.disconnected"))
            check(pump(15, lambda: events.announced(mark, disconnected)),
                  "'%s' not announced:\n%s" % (disconnected, events.render(mark)))

            # The map beside the controls: nothing on it unknown or unnamed.
            action(find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.show_map")), "Press")
            find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.hide_map"), timeout=15)
            pump(1)
            self.check_screen(frame, "privacy with the map")
            action(find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.hide_map")), "Press")
            find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.show_map"), timeout=15)

            # The other page through the sidebar: focus on its entry.
            action(find(frame, pyatspi.ROLE_PAGE_TAB, "Services"), "Press")
            check(pump(10, lambda: has_state(find(frame, pyatspi.ROLE_PAGE_TAB, "Services"), pyatspi.STATE_SELECTED)),
                  "Services not selected")
            self.expect_focus(frame, pyatspi.ROLE_PAGE_TAB, "Services", "the sidebar's Services")
            self.check_screen(frame, "services")
            action(find(frame, pyatspi.ROLE_PAGE_TAB, "Access"), "Press")
            self.expect_focus(frame, pyatspi.ROLE_PAGE_TAB, "Access", "the sidebar's Access")

            # The account menu and a dialog: focus goes in, and back out.
            account = find(frame, pyatspi.ROLE_PUSH_BUTTON, "Alice", starts=True)
            before = focused(frame)
            check(before is not None, "no focus before opening the account menu")
            before_role, before_name = role_of(before), before.name
            gained = len(events.focused)
            action(account, "Press")
            # A popup is no child of the application: a screen reader meets
            # it through the focus it takes.
            check(pump(10, lambda: any(role_of(o) == pyatspi.ROLE_MENU_ITEM for o in events.focused[gained:])),
                  "no menu entry took focus")
            entry = [o for o in events.focused[gained:] if role_of(o) == pyatspi.ROLE_MENU_ITEM][-1]
            check(entry.name == t("app.my_account"), "focus on %s, not the first entry" % describe(entry))
            self.note("focus after opening the account menu: %s" % describe(entry))
            menu = entry.parent
            check(role_of(menu) == pyatspi.ROLE_POPUP_MENU and menu.name.strip() != "",
                  "the menu is %s" % describe(menu))
            self.check_screen(menu, "account menu")
            action(find(menu, pyatspi.ROLE_MENU_ITEM, t("app.settings")), "Press")
            launch = find(frame, pyatspi.ROLE_CHECK_BOX, t("settings.launch_at_startup"), timeout=10)
            check(pump(8, lambda: focused(frame) is not None and has_state(focused(frame), pyatspi.STATE_SHOWING)),
                  "no focus in the settings dialog")
            self.note("focus after opening settings: %s" % describe(focused(frame)))
            self.check_screen(frame, "settings")
            # A kit box's Toggle does what a click does: the setting is written.
            autostart = os.path.join(client.config, "autostart")
            action(launch, "Toggle")
            check(pump(5, lambda: has_state(launch, pyatspi.STATE_CHECKED)), "launch at startup not checked")
            check(pump(5, lambda: os.path.isdir(autostart) and len(os.listdir(autostart)) == 1),
                  "launch at startup not written")
            action(launch, "Toggle")
            check(pump(5, lambda: not os.path.isdir(autostart) or not os.listdir(autostart)),
                  "launch at startup not removed")
            self.note("settings: Toggle writes launch at startup")
            close = find(frame, pyatspi.ROLE_PUSH_BUTTON, t("common.close"))
            action(close, "Press")
            # Back where the user was before the menu.
            self.expect_focus(frame, before_role, before_name, "closing settings")
        finally:
            client.stop()
            if self.args.verbose:
                print(client.client_log())


def start_display():
    read_end, write_end = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-screen", "0", "1280x900x24", "-nolisten", "tcp"],
                            pass_fds=(write_end,), stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    number = b""
    while not number.endswith(b"\n"):
        chunk = os.read(read_end, 16)
        if not chunk:
            raise Failure("Xvfb did not start")
        number += chunk
    os.close(read_end)
    return xvfb, ":" + number.decode().strip()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--app", required=True)
    parser.add_argument("--sim", required=True)
    parser.add_argument("--catalogue", required=True, help="folder of the translation files")
    parser.add_argument("--languages", default="en,de")
    parser.add_argument("--verbose", action="store_true")
    args = parser.parse_args()
    check(os.environ.get("DBUS_SESSION_BUS_ADDRESS"), "run me inside a session bus (dbus-run-session)")

    xvfb, display = start_display()
    passed, failed = 0, 0
    try:
        for language in args.languages.split(","):
            try:
                Walk(args, language, display).run()
                passed += 1
                print("PASS: walk over the bus in %s" % language, flush=True)
            except Failure as e:
                failed += 1
                print("FAIL: walk over the bus in %s: %s" % (language, e), flush=True)
    finally:
        xvfb.terminate()
        xvfb.wait()
    print("%d passed, %d failed" % (passed, failed))
    return 0 if failed == 0 and passed > 0 else 1


if __name__ == "__main__":
    sys.exit(main())
