"""The report through AT-SPI; run by atspi_check.sh inside a session bus."""

import os
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77
TOPIC = """<?xml version="1.0" encoding="UTF-8"?>
<topic template="Default">
  <title translate="true">{title}</title>
  <body>
    <para>{links}</para>
  </body>
</topic>
"""
TOPICS = 40


CONTENTS = """<?xml version="1.0" encoding="UTF-8"?>
<map>
  <topicref><caption>Chapter</caption>
    <topicref href="T01"><caption>First topic</caption></topicref>
    <topicref href="Gone"><caption>Lost entry</caption></topicref>
  </topicref>
  <topicref href="T02"><caption>Second topic</caption></topicref>
</map>
"""


def write_project(folder):
    # T01 links to T30, far down the report; each other topic to the next.
    # The table of contents lists T01 under a heading, an entry that names
    # no topic, and T02.
    os.makedirs(os.path.join(folder, "Topics"))
    os.makedirs(os.path.join(folder, "Maps"))
    with open(os.path.join(folder, "Maps", "table_of_contents.xml"), "w", encoding="utf-8") as file:
        file.write(CONTENTS)
    for number in range(1, TOPICS + 1):
        target = 30 if number == 1 else number % TOPICS + 1
        link = f'<link type="topiclink" href="T{target:02}">see</link>'
        with open(os.path.join(folder, "Topics", f"T{number:02}.xml"), "w", encoding="utf-8") as file:
            file.write(TOPIC.format(title=f"Title &amp; number {number}", links=link))


def wait_for(what, find, seconds=30):
    end = time.monotonic() + seconds
    while time.monotonic() < end:
        found = find()
        if found:
            return found
        time.sleep(0.2)
    raise AssertionError(f"timed out waiting for {what}")


def start_screen():
    read, write = os.pipe()
    screen = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1366x768x24", "-nolisten", "tcp"],
                              pass_fds=[write], stderr=subprocess.DEVNULL)
    os.close(write)
    with os.fdopen(read) as pipe:
        number = pipe.readline().strip()
    if not number:
        screen.kill()
        return None, None
    return screen, ":" + number


def main():
    program = os.path.abspath(sys.argv[1])
    work = tempfile.mkdtemp(prefix="tavrel-atspi-")
    processes = []
    try:
        screen, display = start_screen()
        if not screen:
            print("SKIPPED: the virtual screen did not start")
            return SKIP
        processes.append(screen)
        os.environ.update(DISPLAY=display, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
                          QT_ACCESSIBILITY="1", NO_AT_BRIDGE="0", XDG_CONFIG_HOME=os.path.join(work, "config"),
                          XDG_RUNTIME_DIR=work)
        launcher = "/usr/libexec/at-spi-bus-launcher"
        if not os.path.exists(launcher):
            print("SKIPPED: at-spi2-core's bus launcher is not installed")
            return SKIP
        processes.append(subprocess.Popen([launcher, "--launch-immediately"], stderr=subprocess.DEVNULL))
        try:
            import pyatspi
        except ImportError as error:
            print(f"SKIPPED: pyatspi cannot be imported: {error}")
            return SKIP
        try:
            wait_for("the accessibility bus", lambda: pyatspi.Registry.getDesktop(0) is not None, 10)
        except Exception as error:  # the bus itself could not start
            print(f"SKIPPED: the accessibility bus did not start: {error}")
            return SKIP

        project = os.path.join(work, "project")
        write_project(project)
        processes.append(subprocess.Popen([program], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL))

        def find_app():
            desktop = pyatspi.Registry.getDesktop(0)
            for app in desktop:
                if app is not None and app.name in ("tavrel", "Tavrel"):
                    return app
            return None

        app = wait_for("tavrel on the accessibility bus", find_app)

        def find(role, name=None, holding=None):
            def matches(node):
                if node is None or node.getRole() != role or (name is not None and node.name != name):
                    return False
                return holding is None or holding in node.queryText().getText(0, -1)
            return pyatspi.findDescendant(app, matches, True)

        # GO on the project, as a reader's user would: type the folder, press GO.
        folder_box = wait_for("the folder box", lambda: find(pyatspi.ROLE_TEXT, holding="my_hm7_project"))
        folder_box.queryEditableText().setTextContents(project)
        go = wait_for("GO", lambda: find(pyatspi.ROLE_PUSH_BUTTON, "GO"))
        go.queryAction().doAction(0)

        report = wait_for("the report", lambda: find(pyatspi.ROLE_TABLE, "Report"))
        table = report.queryTable()
        wait_for("the report's rows", lambda: table.nRows >= TOPICS)
        print(f"report: {table.nRows} rows, {table.nColumns} columns; {report.description[:80]!r}")
        assert table.nColumns == 3, table.nColumns
        assert table.getColumnDescription(0) == "this topic:", table.getColumnDescription(0)
        for row in range(3):
            cells = [table.getAccessibleAt(row, column) for column in range(3)]
            texts = [" | ".join(cell.name.split("\n")) for cell in cells]
            print(f"row {table.getRowDescription(row)}: {texts}")
            assert cells[0].getRole() == pyatspi.ROLE_TABLE_CELL
            assert f"Title & number {row + 1}" in cells[0].name, cells[0].name
            assert "<" not in "".join(cell.name for cell in cells)
        assert "Title & number 30" in table.getAccessibleAt(0, 1).name

        link = table.getAccessibleAt(0, 1).getChildAtIndex(0)
        assert link.getRole() == pyatspi.ROLE_LINK, link.getRole()
        action = link.queryAction()
        names = [action.getName(index) for index in range(action.nActions)]
        print(f"link {link.name!r}: actions {names}")
        assert link.name == "Title & number 30", link.name

        # A reader hears of the link that takes the focus, by its action or by Tab.
        from gi.repository import GLib
        focused = []
        def on_focus(event):
            if event.detail1 == 1:
                focused.append(event.source.name if event.source.getRole() == pyatspi.ROLE_LINK else "(not a link)")
        pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
        def focus_told(name):
            def told():
                GLib.MainContext.default().iteration(False)
                return name in focused
            return told
        second = table.getAccessibleAt(1, 0).getChildAtIndex(0)
        second_action = second.queryAction()
        second_action.doAction([second_action.getName(i) for i in range(second_action.nActions)].index("SetFocus"))
        wait_for("the focus on the link of topic 2", focus_told("Title & number 2"), 10)
        assert second.getState().contains(pyatspi.STATE_FOCUSED)
        pyatspi.Registry.generateKeyboardEvent(0xFF09, None, pyatspi.KEY_SYM)  # Tab
        wait_for("Tab to the link out of topic 2", focus_told("Title & number 3"), 10)
        # Nothing else takes the focus after the link: it is what a reader reads.
        end = time.monotonic() + 0.5
        while time.monotonic() < end:
            GLib.MainContext.default().iteration(False)
        assert focused[-1] == "Title & number 3", focused
        print(f"focus told for the links: {focused}")

        # Pressing it brings topic 30's row into the view.
        target = table.getAccessibleAt(29, 0)
        report_box = report.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        def target_shown():
            box = target.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
            return box.height > 0 and report_box.y <= box.y < report_box.y + report_box.height
        assert not target_shown(), "row 30 is on screen before the link is followed"
        action.doAction(names.index("Press") if "Press" in names else 0)
        wait_for("row 30 on screen", target_shown, 10)
        print("pressing the link showed row 30")

        # The Contents dock, shown from the View menu, is a tree of the
        # table of contents' captions in their order and depth.
        def find_anywhere(role, name):
            return pyatspi.findDescendant(app, lambda node: node is not None and node.getRole() == role
                                          and node.name == name, True)
        menu_item = wait_for("View > Contents", lambda: find_anywhere(pyatspi.ROLE_MENU_ITEM, "Contents"))
        menu_item.queryAction().doAction(0)
        tree = wait_for("the Contents tree", lambda: find_anywhere(pyatspi.ROLE_TREE, "Contents"))
        wait_for("the Contents tree on screen", lambda: tree.getState().contains(pyatspi.STATE_SHOWING), 10)
        items = [tree.getChildAtIndex(index) for index in range(tree.childCount)]
        entries = [(item.name, item.description) for item in items if item.getRole() == pyatspi.ROLE_TABLE_CELL]
        print(f"contents: {entries}")
        assert entries == [("Chapter", "level 1: heading"), ("First topic", 'level 2: topic "T01", Topics/T01.xml'),
                           ("Lost entry", 'level 2: names no topic: "Gone"'),
                           ("Second topic", 'level 1: topic "T02", Topics/T02.xml')], entries
        return 0
    finally:
        for process in reversed(processes):
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
