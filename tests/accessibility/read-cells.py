#!/usr/bin/python3
"""Reads the workbench over AT-SPI as a screen reader does.

Run inside a session bus of its own, with the accessibility bus on it,
on a display of its own (check-atspi.sh). Starts the workbench on a
project; opens the COFF structure view and the builder of the first
section as a person does (a click on the navigation panel's items, found
over the bus), and checks what a reader gets: the structure view's rows as
name and value cells, the grid's cells named «offset: value» and described
by the relocation that patched them, the focus
following the arrow keys, and a typed byte renaming its cell.

Usage: read-cells.py WORKBENCH PROJECT
"""

import os
import subprocess
import sys
import time

import pyatspi  # it looks for the accessibility bus when imported
from gi.repository import GLib

TIMEOUT = 60  # seconds for any one thing to appear; a loaded machine is slow


def fail(message):
    print("FAIL: " + message, file=sys.stderr)
    sys.exit(1)


heard = []  # (event type, name of its source)
seen_root = []  # the workbench, whose objects a timeout lists


def listen(event):
    try:
        heard.append((event.type, event.source.name if event.source else ""))
    except Exception:  # the source may be gone already
        pass


def wait_for(what, find):
    """Returns what find returns once it is true, pumping the bus's events meanwhile."""
    context = GLib.MainContext.default()
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        while context.iteration(False):
            pass
        try:
            found = find()
        except Exception:  # objects come and go while windows open
            found = None
        if found:
            return found
        time.sleep(0.1)
    fail("timed out waiting for " + what + "; in sight: " + "; ".join(
        "%s %r" % (node.getRoleName(), node.name) for node in walk(seen_root[0]) if node.name) if seen_root else "")


TABLE_ROLES = {pyatspi.ROLE_TABLE, pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE}


def walk(root):
    """Every object under root, breadth first; tables are not walked into."""
    queue = [root]
    while queue:
        node = queue.pop(0)
        if node is None:
            continue
        yield node
        if node.getRole() not in TABLE_ROLES:
            queue.extend(node[i] for i in range(node.childCount))


def find(root, role, name, match=str.__eq__):
    return next((node for node in walk(root) if node.getRole() == role and match(node.name, name)), None)


def centre(accessible):
    box = accessible.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.x + box.width // 2, box.y + box.height // 2


def click(accessible):
    x, y = centre(accessible)
    subprocess.run(["xdotool", "mousemove", str(x), str(y), "click", "1"], check=True)


def keys(*names):
    subprocess.run(["xdotool", "key", "--delay", "50", *names], check=True)


def cell(table, row, column):
    return table.queryTable().getAccessibleAt(row, column).name


def rows_of(tree):
    table = tree.queryTable()
    return [(cell(tree, row, 0), cell(tree, row, 1)) for row in range(table.nRows)]


def main(workbench, project):
    pyatspi.Registry.registerEventListener(
        listen, "object:state-changed:focused", "object:property-change:accessible-name")
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb")
    program = subprocess.Popen([workbench, project], env=environment, cwd=os.path.dirname(project))
    try:
        read(program)
    finally:
        program.kill()
        program.wait()


def read(program):
    desktop = pyatspi.Registry.getDesktop(0)
    app = wait_for("the workbench on the bus", lambda: next(
        (a for a in desktop if a is not None and a.get_process_id() == program.pid), None))
    seen_root.append(app)

    # The structure view: a tree of rows, each a name and a value cell.
    item = wait_for("the panel's structure item", lambda: find(app, pyatspi.ROLE_LIST_ITEM, "Структура COFF-файла"))
    click(item)
    tree = wait_for("the structure view", lambda: find(app, pyatspi.ROLE_TREE, "Структура COFF-файла"))
    if rows_of(tree) != [("hello.obj", "")]:
        fail("the structure view starts as %r" % rows_of(tree))
    click(tree.queryTable().getAccessibleAt(0, 0))
    keys("Right", "Down", "Right")  # the root open, then FILE_HEADER open
    rows = wait_for("the file header's fields", lambda: len(rows_of(tree)) == 12 and rows_of(tree))
    names = [name for name, _ in rows]
    if names[:3] != ["hello.obj", "FILE_HEADER", "Machine"] or rows[2][1] != "IA-32 (014Ch)":
        fail("the structure view's rows read %r" % rows)
    if names[9:] != ["SECTION_HEADERS", "SECTIONS", "SYMBOL_TABLE"]:
        fail("the groups after the file header read %r" % names[9:])
    keys("Down")
    wait_for("the focus on the Machine row", lambda: ("object:state-changed:focused", "Machine") in heard)

    # The builder's grid: a table of cells named by offset and value.
    click(wait_for("the panel's Sections group", lambda: find(app, pyatspi.ROLE_PUSH_BUTTON, "Секции")))
    click(wait_for("the first section's item", lambda: find(
        app, pyatspi.ROLE_LIST_ITEM, "Секция «.text", str.startswith)))
    grid = wait_for("the byte grid", lambda: find(app, pyatspi.ROLE_TABLE, "Байты секции"))
    table = grid.queryTable()
    if table.nColumns != 18 or table.nRows < 2:
        fail("the grid has %d rows of %d cells" % (table.nRows, table.nColumns))
    if cell(grid, 1, 0) != "00000010":
        fail("the second row's address cell reads %r" % cell(grid, 1, 0))
    for column in range(1, 17):
        name = cell(grid, 1, column)
        offset, _, value = name.partition(": ")
        if offset != "%08X" % (15 + column) or len(value) != 2 or any(c not in "0123456789ABCDEF" for c in value):
            fail("the grid's cell (1, %d) reads %r" % (column, name))
    # The call's address field: what patched it is the cell's description.
    patched = table.getAccessibleAt(2, 2).description
    if not patched.startswith("Поправка DIR32 по адресу 00000021: символ __imp__ExitProcess@4"):
        fail("the grid's cell 00000021 is described as %r" % patched)
    click(table.getAccessibleAt(1, 1))
    keys("Right")
    moved_to = cell(grid, 1, 2)
    wait_for("the focus on " + moved_to, lambda: ("object:state-changed:focused", moved_to) in heard)
    keys("4", "d")
    wait_for("the typed byte's name", lambda: cell(grid, 1, 2) == "00000011: 4D")
    wait_for("the typed byte's name change", lambda: ("object:property-change:accessible-name", "00000011: 4D") in heard)
    if moved_to == "00000011: 4D":
        fail("the example's byte 11h is 4D already: typing it changes nothing")
    keys("ctrl+z")  # undo names the byte back, and says so
    wait_for("the undone byte's name change", lambda: ("object:property-change:accessible-name", moved_to) in heard)
    if cell(grid, 1, 2) != moved_to:
        fail("after undo the byte reads %r, not %r" % (cell(grid, 1, 2), moved_to))
    print("read %d structure rows and a grid row; typed over %r and undid it" % (len(rows), moved_to))


if __name__ == "__main__":
    if len(sys.argv) != 3:
        fail(__doc__)
    main(sys.argv[1], sys.argv[2])
