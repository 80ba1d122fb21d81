#!/usr/bin/env python3
"""The desktop application as a user runs it.

Starts a private X server (Xvfb) and JACK's dummy back end, runs the real Tolvakor binary with a
temporary HOME and drives it with xdotool: the window appears in the product's look, the menu
button opens the window menu, the audio and MIDI settings open, closing the window or sending
SIGTERM saves the plug-in state into ~/.config/Tolvakor.settings, a second start restores state
and window position, "Reset to default state" resets, and without a display no window is made
and nothing is saved.

Usage: end_to_end.py PATH_TO_STANDALONE_BINARY [SCREENSHOT_FOLDER]
"""

import os
import re
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import time
import ctypes
import xml.etree.ElementTree as ElementTree

REQUIRED_TOOLS = ["Xvfb", "xprop", "xdotool", "xwininfo", "import", "convert", "compare", "jackd"]

# The window-manager atoms that JUCE asks for; a bare X server has not made them yet.
WM_ATOMS = [
    "WM_PROTOCOLS", "WM_DELETE_WINDOW", "WM_STATE", "WM_TAKE_FOCUS", "_NET_WM_NAME", "_NET_WM_PID",
    "_NET_WM_STATE", "_NET_WM_WINDOW_TYPE", "_NET_WM_WINDOW_TYPE_NORMAL", "_NET_WM_PING",
    "_NET_WM_ICON", "_NET_SUPPORTED", "_NET_ACTIVE_WINDOW", "_NET_FRAME_EXTENTS", "_NET_WORKAREA",
    "_MOTIF_WM_HINTS", "_NET_WM_STATE_HIDDEN", "_NET_WM_STATE_FULLSCREEN", "_NET_WM_USER_TIME",
]

# Palette colours the look-and-feel paints with.
CHROME_BACKGROUND = (0x0E, 0x0E, 0x11)
PANEL_BACKGROUND = (0x0C, 0x0C, 0x0E)
APP_BACKGROUND = (0x08, 0x08, 0x0A)

TITLE_BAR = 30
MENU_ITEM_CENTRES = {"settings": 18, "save": 51, "load": 75, "reset": 108}

JUCE_BASE64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
XML_STATE_MAGIC = 0x21324356

failures = []


def die_with_parent():
    """Runs in each child before exec: it gets SIGTERM when this script ends, however it ends,
    so no X server or JACK server outlives a killed test run."""
    PR_SET_PDEATHSIG = 1
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGTERM)


def check(condition, message):
    print(("ok    " if condition else "FAIL  ") + message, flush=True)
    if not condition:
        failures.append(message)
    return condition


def wait_until(predicate, timeout, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = predicate()
        if result:
            return result
        time.sleep(interval)
    return predicate()


# --- JUCE's own forms -------------------------------------------------------------------------

def juce_base64_decode(text):
    """MemoryBlock::fromBase64Encoding: "size." then 6 bits per character, least significant first."""
    size_text, dot, chars = text.partition(".")
    if not dot or not size_text.isdigit():
        return None
    size = int(size_text)
    value = 0
    for i, c in enumerate(chars):
        index = JUCE_BASE64.find(c)
        if index < 0:
            return None
        value |= index << (6 * i)
    return (value & ((1 << (8 * size)) - 1)).to_bytes(size, "little")


def juce_base64_encode(data):
    value = int.from_bytes(data, "little")
    count = (len(data) * 8 + 5) // 6
    return str(len(data)) + "." + "".join(JUCE_BASE64[(value >> (6 * i)) & 63] for i in range(count))


def state_from_binary(data):
    """AudioProcessor::getXmlFromBinary: magic, text length, text, terminating zero."""
    if data is None or len(data) < 9:
        return None
    magic, length = struct.unpack("<II", data[:8])
    if magic != XML_STATE_MAGIC or len(data) < 8 + length:
        return None
    try:
        return ElementTree.fromstring(data[8:8 + length].decode("utf-8"))
    except ElementTree.ParseError:
        return None


def state_to_binary(root):
    text = ElementTree.tostring(root, encoding="unicode").encode("utf-8")
    return struct.pack("<II", XML_STATE_MAGIC, len(text) + 1) + text + b"\0"


def settings_file(home):
    return os.path.join(home, ".config", "Tolvakor.settings")


def read_settings(home):
    path = settings_file(home)
    if not os.path.exists(path):
        return None
    return ElementTree.parse(path).getroot()


def setting(settings, key):
    if settings is None:
        return None
    for value in settings.iter("VALUE"):
        if value.get("name") == key:
            return value.get("val")
    return None


def saved_state(home):
    encoded = setting(read_settings(home), "filterState")
    if not encoded:
        return None
    return state_from_binary(juce_base64_decode(encoded))


def param(state, param_id):
    for element in state.iter("PARAM"):
        if element.get("id") == param_id:
            return float(element.get("value"))
    return None


# --- The X server, JACK and the application ---------------------------------------------------

class Environment:
    def __init__(self, app, shots):
        self.app = app
        self.shots = shots
        self.work = tempfile.mkdtemp(prefix="tolvakor-e2e-")
        self.processes = []
        self.display = None
        self.jack_name = None

    def start_x(self):
        for number in range(140, 200):
            if not os.path.exists("/tmp/.X11-unix/X%d" % number) and not os.path.exists("/tmp/.X%d-lock" % number):
                break
        self.display = ":%d" % number
        # Room for the editor at its design size (1711 x 1077) and the window around it.
        xvfb = subprocess.Popen(["Xvfb", self.display, "-noreset", "-screen", "0", "2600x1700x24", "-nolisten", "tcp"],
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, preexec_fn=die_with_parent)
        self.processes.append(xvfb)
        env = self.x_env()
        up = wait_until(lambda: subprocess.run(["xprop", "-root", "-display", self.display, "WM_NAME"], env=env,
                                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL).returncode == 0
                        or xvfb.poll() is not None, 20)
        if not up or xvfb.poll() is not None:
            raise RuntimeError("Xvfb did not start on " + self.display)
        for atom in WM_ATOMS:
            subprocess.run(["xprop", "-root", "-f", atom, "8s", "-set", atom, "x"], env=env, check=True)

    def start_jack(self):
        # JACK keeps its servers in a shared registry of eight slots and frees a dead server's
        # slot only when a new server takes the same name; so the names come from a small pool
        # instead of being unique per run, and a slot left by a killed run is taken back.
        for number in range(8):
            self.jack_name = "tolvakor-e2e-%d" % number
            log_path = os.path.join(self.work, "jack-%d.log" % number)
            with open(log_path, "w") as log:
                jack = subprocess.Popen(["jackd", "--no-realtime", "-n", self.jack_name, "-d", "dummy",
                                         "-r", "48000", "-p", "512"],
                                        stdout=log, stderr=subprocess.STDOUT, env=self.jack_env(os.environ),
                                        preexec_fn=die_with_parent)
            time.sleep(1.0)
            if jack.poll() is None:
                self.processes.append(jack)
                check(True, "JACK's dummy back end runs as " + self.jack_name)
                return
        with open(log_path) as f:
            log = f.read()
        print(log)
        # Servers of other programs can fill the machine's registry; that is no fault of the
        # application, which then runs without an audio device, and the other checks still hold.
        if "Too many servers already active" in log:
            print("note  JACK's server registry is full on this machine; running without JACK")
            return
        check(False, "JACK's dummy back end runs")

    def jack_env(self, env):
        env = dict(env)
        env["JACK_DEFAULT_SERVER"] = self.jack_name or "tolvakor-e2e-none"
        env["JACK_NO_START_SERVER"] = "1"
        return env

    def x_env(self):
        env = dict(os.environ)
        env["DISPLAY"] = self.display
        return env

    def new_home(self, name):
        home = os.path.join(self.work, name)
        os.makedirs(home)
        return home

    def launch(self, home, with_display=True):
        env = self.jack_env(self.x_env())
        env["HOME"] = home
        env["XDG_CONFIG_HOME"] = os.path.join(home, ".config")
        if not with_display:
            env.pop("DISPLAY", None)
        log_path = os.path.join(home, "app.log")
        log = open(log_path, "w")
        process = subprocess.Popen([self.app], env=env, stdout=log, stderr=subprocess.STDOUT, cwd=home,
                                   preexec_fn=die_with_parent)
        process.log_path = log_path
        self.processes.append(process)
        return process

    def x(self, *args):
        result = subprocess.run(list(args), env=self.x_env(), stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                text=True)
        return result.stdout.strip()

    def find_window(self, name, timeout=30):
        def search():
            out = self.x("xdotool", "search", "--onlyvisible", "--name", "^%s$" % re.escape(name))
            return out.split()[0] if out else None
        return wait_until(search, timeout, 0.2)

    def geometry(self, window):
        out = self.x("xdotool", "getwindowgeometry", "--shell", window)
        values = dict(line.split("=", 1) for line in out.splitlines() if "=" in line)
        return int(values["X"]), int(values["Y"]), int(values["WIDTH"]), int(values["HEIGHT"])

    def click(self, x, y):
        self.x("xdotool", "mousemove", str(x), str(y))
        time.sleep(0.2)
        self.x("xdotool", "mousedown", "1")
        time.sleep(0.1)
        self.x("xdotool", "mouseup", "1")

    def key(self, name):
        self.x("xdotool", "key", name)

    def screenshot(self, window, name, from_screen=False):
        """The window's contents, or with from_screen what the screen shows where the window is:
        a window's own contents leave undefined (black, under Xvfb) where another top-level
        window such as a popup menu lies over it."""
        path = os.path.join(self.shots, name + ".png")
        self.x("import", *(["-screen"] if from_screen else []), "-window", window, path)
        return path if os.path.exists(path) else None

    def pixel(self, path, x, y):
        out = self.x("convert", path, "-format", "%%[fx:int(255*p{%d,%d}.r)],%%[fx:int(255*p{%d,%d}.g)],"
                     "%%[fx:int(255*p{%d,%d}.b)]" % (x, y, x, y, x, y), "info:")
        return tuple(int(round(float(v))) for v in out.split(","))

    def colour_count(self, path, area=None):
        """The number of colours in the image, or in the area (x, y, width, height) of it."""
        crop = ["-crop", "%dx%d+%d+%d" % (area[2], area[3], area[0], area[1]), "+repage"] if area else []
        out = self.x("convert", path, *crop, "-format", "%k", "info:")
        return int(out) if out.isdigit() else 0

    def close(self):
        # Politely first: a JACK server that is killed outright leaves its entry in the shared
        # server registry behind, and the registry only has room for a few.
        for process in reversed(self.processes):
            if process.poll() is None:
                process.terminate()
                try:
                    process.wait(10)
                except subprocess.TimeoutExpired:
                    process.kill()
                    process.wait()
        shutil.rmtree(self.work, ignore_errors=True)


def describe_hung(process):
    """What an application that did not quit was doing: the end of its output and, where gdb is
    installed, every thread's stack; a failure that shows once in many runs is otherwise lost."""
    try:
        with open(process.log_path) as log:
            lines = log.readlines()[-30:]
        print("  its output ends:\n" + "".join("    " + line for line in lines), end="")
    except (AttributeError, OSError):
        pass
    if shutil.which("gdb"):
        result = subprocess.run(["gdb", "-batch", "-p", str(process.pid), "-ex", "thread apply all bt 25"],
                                stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True, timeout=60)
        print("  its threads:\n" + "\n".join("    " + line for line in result.stdout.splitlines()
                                              if line.startswith(("Thread", "#"))))


def near(colour, expected, tolerance=2):
    return colour is not None and all(abs(a - b) <= tolerance for a, b in zip(colour, expected))


def exits_cleanly(process, what, timeout=30):
    try:
        code = process.wait(timeout)
    except subprocess.TimeoutExpired:
        check(False, what + ": the application quits")
        describe_hung(process)
        return False
    return check(code == 0, "%s: the application quits with exit code 0 (got %s)" % (what, code))


def catches_sigterm(pid):
    try:
        with open("/proc/%d/status" % pid) as status:
            for line in status:
                if line.startswith("SigCgt:"):
                    return int(line.split()[1], 16) & (1 << (signal.SIGTERM - 1)) != 0
    except OSError:
        pass
    return False


def start(env, home, what, settle=1.0):
    """Launches the application and checks that its window appears, then lets it settle; the
    window is None when it did not appear."""
    app = env.launch(home)
    window = env.find_window("Tolvakor")
    if check(window is not None, what):
        time.sleep(settle)
    return app, window


def close_button(env, window):
    x, y, _, _ = env.geometry(window)
    # The close button is the first of the title-bar buttons, on the left: 30 x 30 at x 3.
    env.click(x + 1 + 3 + 15, y + 1 + TITLE_BAR // 2)


def open_menu(env, window):
    x, y, width, _ = env.geometry(window)
    # The menu button's right edge lies 3 pixels inside the right border. The menu opens on the
    # press, before the button is released.
    env.x("xdotool", "mousemove", str(x + width - 1 - 3 - 15), str(y + 1 + TITLE_BAR // 2))
    time.sleep(0.2)
    env.x("xdotool", "mousedown", "1")
    menu = env.find_window("menu", 10)
    env.x("xdotool", "mouseup", "1")
    time.sleep(0.2)
    return menu if menu is not None and env.find_window("menu", 1) is not None else None


def screenshot_with_popup(env, window, popup, name, timeout=5):
    """The window with the popup over it, taken from the screen once the popup has painted (more
    than a few colours where it lies); None if it has not within the timeout."""
    wx, wy, ww, wh = env.geometry(window)
    px, py, pw, ph = env.geometry(popup)
    # Only the part of the popup that lies over the window is in the window's shot; a popup
    # wholly beside it is judged from a shot of its own.
    left, top = max(px, wx), max(py, wy)
    right, bottom = min(px + pw, wx + ww), min(py + ph, wy + wh)
    if right > left and bottom > top:
        target, area = window, (left - wx, top - wy, right - left, bottom - top)
    else:
        target, area = popup, None

    def painted():
        shot = env.screenshot(target, name, from_screen=True)
        return shot if shot is not None and env.colour_count(shot, area) > 8 else None
    return wait_until(painted, timeout, 0.2)


def choose(env, menu, item):
    mx, my, mw, _ = env.geometry(menu)
    env.click(mx + mw // 2, my + MENU_ITEM_CENTRES[item])


# --- The runs ---------------------------------------------------------------------------------

def first_run(env, home):
    app, window = start(env, home, "the main window appears", settle=1.5)
    if window is None:
        return None

    shot = env.screenshot(window, "window")
    check(shot is not None and env.colour_count(shot) > 8, "the window's screenshot is not blank")
    _, _, width, _ = env.geometry(window)
    check(near(env.pixel(shot, width // 4, 8), CHROME_BACKGROUND), "the title bar is drawn in the product's chrome colour")

    menu = open_menu(env, window)
    if check(menu is not None, "pressing the menu button opens the window menu"):
        time.sleep(0.5)
        menu_shot = env.screenshot(menu, "menu")
        check(near(env.pixel(menu_shot, 10, 40), PANEL_BACKGROUND), "the menu is drawn by the product's look-and-feel")
        choose(env, menu, "settings")
        dialog = env.find_window("Audio/MIDI Settings", 15)
        if check(dialog is not None, "\"Audio/MIDI Settings...\" opens the settings dialog"):
            time.sleep(1.0)
            dialog_shot = env.screenshot(dialog, "settings")
            _, _, dialog_width, dialog_height = env.geometry(dialog)
            check(dialog_width == 500 + 2, "the settings dialog is 500 pixels wide inside its border")
            check(near(env.pixel(dialog_shot, 20, dialog_height - 10), APP_BACKGROUND),
                  "the settings dialog has the application background")
            env.key("Escape")
            check(wait_until(lambda: env.find_window("Audio/MIDI Settings", 0) is None, 10),
                  "Escape closes the settings dialog")

    close_button(env, window)
    exits_cleanly(app, "close button")

    state = saved_state(home)
    if not check(state is not None and state.tag == "TOLVAKOR",
                 "closing the window saves a \"filterState\" that decodes to the product's state"):
        return None
    check(len(list(state.iter("PARAM"))) == 65, "the saved state holds the 65 parameters")
    settings = read_settings(home)
    check(setting(settings, "windowX") is not None and setting(settings, "windowY") is not None,
          "the window position is saved")
    return state


def second_run(env, home, default_state):
    # Change one parameter and the window position in the saved settings, as an earlier session
    # would have left them.
    changed = 7.0
    default_bend = param(default_state, "bendRange")
    state = ElementTree.fromstring(ElementTree.tostring(default_state))
    for element in state.iter("PARAM"):
        if element.get("id") == "bendRange":
            element.set("value", str(changed))
    settings = read_settings(home)
    for value in settings.iter("VALUE"):
        if value.get("name") == "filterState":
            value.set("val", juce_base64_encode(state_to_binary(state)))
        elif value.get("name") == "windowX":
            value.set("val", "120")
        elif value.get("name") == "windowY":
            value.set("val", "90")
    ElementTree.ElementTree(settings).write(settings_file(home), encoding="UTF-8", xml_declaration=True)

    app, window = start(env, home, "the second start shows the window")
    if window is None:
        return
    x, y, _, _ = env.geometry(window)
    check((x, y) == (120, 90), "the window comes back at its saved position (got %d, %d)" % (x, y))

    close_button(env, window)
    exits_cleanly(app, "second close")
    restored = saved_state(home)
    check(restored is not None and param(restored, "bendRange") == changed,
          "the second start restored the saved state")

    # Reset to default state: the editor is rebuilt and the processor is back at its defaults.
    app, window = start(env, home, "the third start shows the window")
    if window is None:
        return
    menu = open_menu(env, window)
    if check(menu is not None, "the menu opens again"):
        choose(env, menu, "reset")
        time.sleep(1.5)
        window = env.find_window("Tolvakor", 10)
        check(window is not None, "the window stays after \"Reset to default state\"")
        if window is not None:
            shot = env.screenshot(window, "after-reset")
            check(shot is not None and env.colour_count(shot) > 8, "the rebuilt editor is drawn")
            close_button(env, window)
    exits_cleanly(app, "close after reset")
    reset = saved_state(home)
    check(reset is not None and param(reset, "bendRange") == default_bend,
          "\"Reset to default state\" returned the parameters to their defaults")


def sigterm_run(env, home):
    app, window = start(env, home, "the window appears before SIGTERM")
    if window is None:
        return

    # With the settings dialog open the quit request first dismisses it, then repeats itself.
    menu = open_menu(env, window)
    if check(menu is not None, "the menu opens before SIGTERM"):
        choose(env, menu, "settings")
        check(env.find_window("Audio/MIDI Settings", 15) is not None, "the settings dialog is open at SIGTERM")

    app.send_signal(signal.SIGTERM)
    exits_cleanly(app, "SIGTERM")
    state = saved_state(home)
    check(state is not None and state.tag == "TOLVAKOR", "SIGTERM saves \"filterState\" like the close button")


def file_chooser(env, title, path=None):
    """Types a path into the framework's own file chooser (or keeps the file it starts on) and
    presses its confirm button."""
    dialog = env.find_window(title, 15)
    if not check(dialog is not None, "the \"%s\" file chooser opens" % title):
        return False
    time.sleep(1.0)
    env.screenshot(dialog, title.lower().replace(" ", "-"))
    x, y, width, height = env.geometry(dialog)
    if path is not None:
        env.click(x + width // 2, y + height - 63)
        env.key("ctrl+a")
        env.x("xdotool", "type", "--delay", "20", path)
        time.sleep(0.3)
    env.click(x + width - 48, y + height - 24)
    return check(wait_until(lambda: env.find_window(title, 0) is None, 10), "the \"%s\" file chooser closes" % title)


def state_files_run(env, home):
    app, window = start(env, home, "the window appears for the state files")
    if window is None:
        return

    saved_path = os.path.join(home, "saved.tolvakorstate")
    menu = open_menu(env, window)
    if check(menu is not None, "the menu opens for saving"):
        choose(env, menu, "save")
        if file_chooser(env, "Save current state", saved_path):
            check(wait_until(lambda: os.path.exists(saved_path), 10), "\"Save current state...\" writes the file")

    saved = None
    if os.path.exists(saved_path):
        with open(saved_path, "rb") as f:
            saved = state_from_binary(f.read())
    if not check(saved is not None and saved.tag == "TOLVAKOR", "the saved file holds the raw plug-in state"):
        app.kill()
        return

    loaded_value = 9.0
    for element in saved.iter("PARAM"):
        if element.get("id") == "bendRange":
            element.set("value", str(loaded_value))
    # The file changes on disk; loading it back (the chooser starts on the last file) must take
    # the new contents.
    with open(saved_path, "wb") as f:
        f.write(state_to_binary(saved))

    menu = open_menu(env, window)
    if check(menu is not None, "the menu opens for loading"):
        choose(env, menu, "load")
        file_chooser(env, "Load a saved state")
        time.sleep(0.5)

    close_button(env, window)
    exits_cleanly(app, "close after loading")
    state = saved_state(home)
    check(state is not None and param(state, "bendRange") == loaded_value,
          "\"Load a saved state...\" restored the file's state")
    last = setting(read_settings(home), "lastStateFile")
    check(last == saved_path, "the last state file is remembered (%s)" % last)


def two_instances_run(env, home):
    first = env.launch(home)
    second = env.launch(home)

    def both_windows():
        out = env.x("xdotool", "search", "--onlyvisible", "--name", "^Tolvakor$")
        return len(out.split()) == 2
    check(wait_until(both_windows, 30, 0.2), "two instances started together both show their window")
    time.sleep(0.5)
    for app in (first, second):
        app.send_signal(signal.SIGTERM)
    exits_cleanly(first, "first of two instances")
    exits_cleanly(second, "second of two instances")
    check(saved_state(home) is not None, "the shared settings file holds a state after both quit")


# --- The product's editor, driven as a user would ----------------------------------------------

DESIGN_WIDTH, DESIGN_HEIGHT = 1711, 1077
VOICE_ACCENT = (0x4E, 0xC9, 0xA8)
# Design-space points of the editor: the VOICE accent bar, the "Legato" segment of Voice mode,
# the Chorus switch, the Cutoff dial, the preset navigator's next arrow and its name.
EDITOR_POINTS = {"voice bar": (3, 150), "legato": (151, 151), "chorus": (1266, 365),
                 "cutoff": (512, 378), "next preset": (1022, 28), "preset name": (855, 28)}
PRESET_LABEL = (671 + 48, 11, 258, 34)
# The window's border on each side, measured from the first window at the design size.
BORDER = [1]


def editor_point(env, window, name, scale=1.0):
    """Screen position of a design-space point: inside the border, under the title bar."""
    x, y, _, _ = env.geometry(window)
    ex, ey = EDITOR_POINTS[name]
    b = BORDER[0]
    return x + b + int(round(ex * scale)), y + b + TITLE_BAR + int(round(ey * scale))


def drag(env, start, end, steps=12):
    env.x("xdotool", "mousemove", str(start[0]), str(start[1]))
    time.sleep(0.1)
    env.x("xdotool", "mousedown", "1")
    for i in range(1, steps + 1):
        env.x("xdotool", "mousemove", str(start[0] + (end[0] - start[0]) * i // steps),
              str(start[1] + (end[1] - start[1]) * i // steps))
        time.sleep(0.03)
    env.x("xdotool", "mouseup", "1")
    time.sleep(0.3)


def crop_differs(env, before, after, area, scale=1.0):
    """Whether two window screenshots differ inside a design-space rectangle of the editor."""
    x, y, w, h = (int(round(v * scale)) for v in area)
    b = BORDER[0]
    geometry = "%dx%d+%d+%d" % (w, h, b + x, b + TITLE_BAR + y)
    # compare prints its metric on standard error.
    result = subprocess.run(["compare", "-metric", "AE", "-extract", geometry, before, after, "null:"],
                            env=env.x_env(), stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
    out = result.stderr.strip()
    try:
        return float(out.split()[0]) > 0
    except (ValueError, IndexError):
        return False


def editor_run(env, home):
    app, window = start(env, home, "the window appears for the editor", settle=1.5)
    if window is None:
        return
    _, _, width, height = env.geometry(window)
    BORDER[0] = (width - DESIGN_WIDTH) // 2
    check(width - 2 * BORDER[0] == DESIGN_WIDTH and height - 2 * BORDER[0] == DESIGN_HEIGHT + TITLE_BAR,
          "the window holds the editor at its design size (got %d x %d)" % (width, height))
    shot = env.screenshot(window, "editor")
    bx, by = EDITOR_POINTS["voice bar"]
    b = BORDER[0]
    check(shot is not None and near(env.pixel(shot, b + bx, b + TITLE_BAR + by), VOICE_ACCENT, 6),
          "the window shows the product's editor (the VOICE section's accent bar)")

    env.click(*editor_point(env, window, "legato"))
    env.click(*editor_point(env, window, "chorus"))
    cx, cy = editor_point(env, window, "cutoff")
    drag(env, (cx, cy), (cx, cy - 60))
    time.sleep(0.3)
    env.screenshot(window, "editor-after-clicks")

    # The editor's own resize handle, in its bottom-right corner, dragged 400 pixels left.
    x, y, width, height = env.geometry(window)
    corner = (x + width - BORDER[0] - 8, y + height - BORDER[0] - 8)
    drag(env, corner, (corner[0] - 400, corner[1]))
    time.sleep(0.5)
    _, _, resized_width, _ = env.geometry(window)
    check(resized_width < width - 300, "the resize handle shrinks the window (%d -> %d)" % (width, resized_width))

    close_button(env, window)
    exits_cleanly(app, "close after using the editor")
    state = saved_state(home)
    if not check(state is not None, "the editor's changes are saved on quit"):
        return
    check(param(state, "mode") == 1.0, "clicking \"Legato\" set the voice mode (got %s)" % param(state, "mode"))
    check(param(state, "chorusOn") == 1.0, "clicking the Chorus switch turned it on")
    cutoff = param(state, "cutoffSemis")
    check(cutoff is not None and cutoff > 24.0, "dragging the Cutoff knob up raised it (got %s)" % cutoff)
    scale = float(state.get("editorScale", "1"))
    check(abs(scale - (resized_width - 2 * BORDER[0]) / DESIGN_WIDTH) < 0.002,
          "the saved editor scale is the editor's width / 1711 (got %.4f)" % scale)

    # The next start opens at the same size; the navigator's arrow changes the preset shown,
    # and Save As writes the typed name into the user preset folder.
    app, window = start(env, home, "the window appears again", settle=1.5)
    if window is None:
        return
    _, _, width, _ = env.geometry(window)
    check(abs(width - resized_width) <= 1, "the window comes back at its size (%d, was %d)" % (width, resized_width))
    before = env.screenshot(window, "editor-scaled")
    env.click(*editor_point(env, window, "next preset", scale))
    time.sleep(0.6)
    after = env.screenshot(window, "editor-next-preset")
    check(before is not None and after is not None and crop_differs(env, before, after, PRESET_LABEL, scale),
          "the navigator's next arrow changes the preset name shown")

    env.click(*editor_point(env, window, "preset name", scale))
    menu = env.find_window("menu", 10)
    if check(menu is not None, "clicking the preset name opens the preset menu"):
        check(screenshot_with_popup(env, window, menu, "preset-menu") is not None,
              "the preset menu is painted over the window")
    # From the end of the menu: Show presets folder, Export, Import, then Save As (Save and
    # Delete are disabled while a factory preset is current).
    for _ in range(4):
        env.key("Up")
        time.sleep(0.1)
    env.key("Return")
    dialog = env.find_window("Save preset as", 10)
    if check(dialog is not None, "\"Save As\" opens the name dialog"):
        time.sleep(0.5)
        env.x("xdotool", "type", "--delay", "30", "E2E Bass")
        time.sleep(0.3)
        env.screenshot(dialog, "save-as")
        env.key("Return")
        preset = os.path.join(home, ".config", "Kelvanmoor", "Tolvakor", "Presets", "E2E Bass.tolvakor")
        check(wait_until(lambda: os.path.exists(preset), 10), "Save As wrote the preset into the user folder")
        time.sleep(0.5)
        env.screenshot(window, "editor-saved-as")

    close_button(env, window)
    exits_cleanly(app, "close after Save As")


def headless_run(env, home):
    app = env.launch(home, with_display=False)
    check(wait_until(lambda: catches_sigterm(app.pid) or app.poll() is not None, 30) and app.poll() is None,
          "without a display the application starts and waits")
    time.sleep(0.5)
    app.send_signal(signal.SIGTERM)
    exits_cleanly(app, "SIGTERM without a display")
    check(setting(read_settings(home), "filterState") is None, "without a display no \"filterState\" is written")


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    app = os.path.abspath(sys.argv[1])
    missing = [tool for tool in REQUIRED_TOOLS if shutil.which(tool) is None]
    if missing:
        print("missing tools (scripts/setup.sh installs them): " + " ".join(missing))
        return 1

    shots = sys.argv[2] if len(sys.argv) > 2 else tempfile.mkdtemp(prefix="tolvakor-shots-")
    os.makedirs(shots, exist_ok=True)
    print("screenshots in " + shots, flush=True)

    env = Environment(app, shots)
    try:
        env.start_x()
        env.start_jack()
        home = env.new_home("home")
        default_state = first_run(env, home)
        if default_state is not None:
            second_run(env, home, default_state)
        state_files_run(env, env.new_home("home-files"))
        sigterm_run(env, env.new_home("home-sigterm"))
        two_instances_run(env, env.new_home("home-two"))
        editor_run(env, env.new_home("home-editor"))
        headless_run(env, env.new_home("home-headless"))
    finally:
        env.close()

    if failures:
        print("%d check(s) failed" % len(failures))
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
