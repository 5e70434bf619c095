# The program as a screen reader sees it: quorla opens a small song on a private session bus
# with its own accessibility registry, and the tree read over the bus must name every control,
# list the song's sequences, and answer the transport and the mixer through the bus as it
# answers the mouse. Exit 0 passed, 1 failed, 77 skipped (the accessibility bus did not start).
import os
import signal
import subprocess
import sys
import tempfile
import time

SKIPPED = 77
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
        print("FAILED:", what, file=sys.stderr)
    return condition


def wait_for(predicate, seconds):
    end = time.time() + seconds
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return predicate()


def song_file(path):
    # Format 1, 96 ticks per quarter: four bars of quarter notes on channel 1, two on channel 2.
    def vlq(v):
        out = [v & 0x7F]
        v >>= 7
        while v:
            out.insert(0, (v & 0x7F) | 0x80)
            v >>= 7
        return bytes(out)

    def track(channel, notes):
        body = b""
        for i in range(notes):
            body += vlq(0) + bytes([0x90 | channel, 60 + i % 12, 100])
            body += vlq(96) + bytes([0x80 | channel, 60 + i % 12, 0])
        body += b"\x00\xff\x2f\x00"
        return b"MTrk" + len(body).to_bytes(4, "big") + body

    header = b"MThd" + (6).to_bytes(4, "big") + (1).to_bytes(2, "big") + (2).to_bytes(2, "big") + (96).to_bytes(2, "big")
    with open(path, "wb") as f:
        f.write(header + track(0, 16) + track(1, 8))


def main():
    quorla = sys.argv[1]
    folder = tempfile.mkdtemp(prefix="quorla-a11y.")
    song = os.path.join(folder, "song.mid")
    song_file(song)
    runtime = os.path.join(folder, "runtime")
    os.mkdir(runtime, 0o700)
    env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(folder, "config"), HOME=folder, XDG_RUNTIME_DIR=runtime,
               QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", JACK_NO_START_SERVER="1",
               JACK_DEFAULT_SERVER="quorla-a11y-test-none")
    os.environ.update(XDG_RUNTIME_DIR=runtime)

    launcher = subprocess.Popen(["/usr/libexec/at-spi-bus-launcher", "--launch-immediately"], env=env,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    import pyatspi  # after the bus launcher, which the library looks for on import

    def desktop_answers():
        try:
            return pyatspi.Registry.getDesktop(0) is not None and True
        except Exception:
            return False

    if not wait_for(desktop_answers, 10):
        print("skipped: the accessibility bus did not start on the private session bus")
        launcher.terminate()
        return SKIPPED

    program = subprocess.Popen([quorla, song], env=env)
    try:
        return run_checks(pyatspi, program)
    finally:
        if program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(5)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        launcher.terminate()
        launcher.wait()


def find_application(pyatspi, name):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        application = desktop.getChildAtIndex(i)
        if application is not None and application.name == name:
            return application
    return None


def walk(node, depth=0):
    yield node, depth
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def find(root, role, name):
    for node, _ in walk(root):
        if node.getRoleName() == role and node.name == name:
            return node
    return None


def run_checks(pyatspi, program):
    def application_with_song():
        application = find_application(pyatspi, "quorla")
        if application is None:
            return None
        return application if find(application, "tool bar", "Bloc de Commande") is not None else None

    application = wait_for(application_with_song, 40)
    if not check(application is not None, "the program and its command block appear on the accessibility bus"):
        return 1

    # Every control a user can act on has a name (a table's cells are named by what they hold,
    # and an empty cell rightly by nothing).
    interactive = {"push button", "toggle button", "check box", "radio button", "list item", "slider", "text",
                   "spin button", "combo box", "menu item", "scroll bar", "page tab"}
    for node, depth in walk(application):
        role = node.getRoleName()
        if role in interactive:
            check(node.name.strip() != "", "a %s without a name (under %s)" % (role, node.parent.name))
    tree_lines = ["  " * depth + "[%s] %s" % (node.getRoleName(), node.name) for node, depth in walk(application)]
    check(find(application, "push button", "Pistes plus hautes") is not None, "the lane height buttons say what they do")
    check(len(tree_lines) > 100, "the tree holds the menus, the arrangement and the command block")

    # The sequences of the song, by name and place.
    arrangement = find(application, "list", "Arrangement")
    if check(arrangement is not None, "the arrangement is a list"):
        names = [arrangement.getChildAtIndex(i).name for i in range(arrangement.childCount)]
        check("song.mid, piste 1, de 0001.01.000 à 0005.01.000" in names, "the first sequence is listed: %s" % names)
        check("song.mid, piste 2, de 0001.01.000 à 0003.01.000" in names, "the second sequence is listed")
        pointer = find(arrangement, "label", "Pointeur de position")
        check(pointer is not None and pointer.queryText().getText(0, -1) == "0001.01.000", "the position pointer reads its position")

    block = find(application, "tool bar", "Bloc de Commande")
    names = [block.getChildAtIndex(i).name for i in range(block.childCount)]
    for wanted in ("Début", "Retour rapide", "Stop", "Lecture", "Avance rapide", "Enregistrement", "Boucle", "Clic"):
        check(wanted in names, "the command block has %s" % wanted)

    def state_of(node, state):
        return node.getState().contains(state)

    # Lecture pressed through the bus: lit, the position moves, then Stop puts it out.
    play = find(block, "push button", "Lecture")
    stop = find(block, "push button", "Stop")
    position = find(block, "label", "Position de lecture")
    check(not state_of(play, pyatspi.STATE_PRESSED), "Lecture is not pressed before it is pressed")
    play.queryAction().doAction(0)
    check(wait_for(lambda: state_of(play, pyatspi.STATE_PRESSED), 5), "Lecture reads pressed once pressed through the bus")
    check(wait_for(lambda: position.queryText().getText(0, -1) != "0001.01.000", 5),
          "the play position moves while playing (%s)" % position.queryText().getText(0, -1))
    stop.queryAction().doAction(0)
    check(wait_for(lambda: not state_of(play, pyatspi.STATE_PRESSED), 5), "Lecture goes out after Stop")

    # Boucle is a switch that reads back its state.
    loop = find(block, "check box", "Boucle")
    before = state_of(loop, pyatspi.STATE_CHECKED)
    actions = loop.queryAction()
    toggle = [actions.getName(i) for i in range(actions.nActions)].index("Toggle")
    actions.doAction(toggle)
    check(wait_for(lambda: state_of(loop, pyatspi.STATE_CHECKED) != before, 5), "Boucle changes state when toggled")
    actions.doAction(toggle)
    check(wait_for(lambda: state_of(loop, pyatspi.STATE_CHECKED) == before, 5), "Boucle goes back")

    tempo = find(block, "label", "Tempo")
    check(tempo.queryValue().currentValue == 120, "the tempo reads 120 as a value")

    # The mixer, opened from its menu item through the bus: its faders are sliders with values.
    item = find(application, "menu item", " Ouvrir fenêtre mixeur ")
    if check(item is not None, "the Fenêtre menu offers the mixer"):
        item.queryAction().doAction(0)
        volume = wait_for(lambda: find(application, "slider", "Volume piste 1"), 10)
        if check(volume is not None, "the mixer's first fader is a slider"):
            value = volume.queryValue()
            check(value.maximumValue == 127, "the fader runs to 127")
            start = value.currentValue
            value.currentValue = 90
            check(wait_for(lambda: volume.queryValue().currentValue == 90, 5), "the fader takes a value set through the bus (was %s)" % start)
        check(find(application, "slider", "Balance piste 16") is not None, "the last strip's balance is a slider")
        for node, depth in walk(application):
            if node.getRoleName() in interactive:
                check(node.name.strip() != "", "a %s without a name in the mixer (under %s)" % (node.getRoleName(), node.parent.name))

    # A sequence pressed through the bus is selected; the matrix editor, the event list and the
    # tempo editor opened from their menu items name every control too.
    if arrangement is not None:
        first = [arrangement.getChildAtIndex(i) for i in range(arrangement.childCount)
                 if arrangement.getChildAtIndex(i).name.startswith("song.mid, piste 1,")]
        if check(len(first) == 1, "the first sequence is found"):
            first[0].queryAction().doAction(0)
            check(wait_for(lambda: state_of(first[0], pyatspi.STATE_SELECTED), 5), "the sequence reads selected once pressed")
    for menu_item in (" Ouvrir fenêtre matricielle ", " Ouvrir fenêtre liste d'évenement  ", " Réglage tempo "):
        item = find(application, "menu item", menu_item)
        if check(item is not None, "the menu offers %r" % menu_item):
            item.queryAction().doAction(0)
            time.sleep(1)
    notes = wait_for(lambda: find(application, "list", "Notes"), 10)
    if check(notes is not None, "the matrix editor's grid is a list of notes"):
        names = [notes.getChildAtIndex(i).name for i in range(notes.childCount)]
        check(any(name.startswith("C3, 0001.01.000, longueur 96, vélocité 100") for name in names),
              "the first note is listed by pitch, start, length and velocity: %s" % names[:4])
    keys = find(application, "list", "Clavier")
    if check(keys is not None, "the matrix editor's keyboard column is a list of keys"):
        do3 = find(keys, "list item", "Do 3")
        if check(do3 is not None, "the key Do 3 (pitch 60) is listed"):
            check(do3.description.endswith("note") or do3.description.endswith("notes"),
                  "the key says how many notes lie on it: %r" % do3.description)
    stalks = find(application, "list", "Vélocités")
    if check(stalks is not None, "the matrix editor's velocity lane is a list of stalks"):
        stalk = find(stalks, "slider", "Vélocité Do 3, 0001.01.000")
        if check(stalk is not None, "the first note's stalk is a slider named by its note and start"):
            check(stalk.queryValue().currentValue == 100, "the stalk reads the velocity 100 (%r)" % stalk.queryValue().currentValue)
            stalk.queryValue().currentValue = 90
            check(wait_for(lambda: any(notes.getChildAtIndex(i).name.startswith("C3, 0001.01.000, longueur 96, vélocité 90")
                                       for i in range(notes.childCount)), 5),
                  "a velocity set on the stalk over the bus reaches the note")
    tempos = find(application, "list", "Tempos")
    if check(tempos is not None, "the tempo editor's tempos are a list"):
        names = [tempos.getChildAtIndex(i).name for i in range(tempos.childCount)]
        check("Tempo 120, 0001.01.000" in names, "the song's tempo is listed by value and place: %s" % names)
    for node, depth in walk(application):
        if node.getRoleName() in interactive:
            check(node.name.strip() != "", "a %s without a name with the editors open (under %s)" % (node.getRoleName(), node.parent.name))
    tree_lines = ["  " * depth + "[%s] %s" % (node.getRoleName(), node.name) for node, depth in walk(application)]

    check(program.poll() is None, "the program still runs")
    if os.environ.get("QUORLA_ACCESSIBILITY_TREE"):  # where to keep the tree read, for a look
        with open(os.environ["QUORLA_ACCESSIBILITY_TREE"], "w") as f:
            f.write("\n".join(tree_lines) + "\n")
    if failures:
        print("\n".join(tree_lines[:400]), file=sys.stderr)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
