#!/usr/bin/python3
# Walks the windows of atspi_windows through the accessibility bus, as a
# screen reader does: every shown control that takes the focus has a name,
# and the card grid's table answers for its first row, its last row and its
# headers without the program going down. Run by atspi-walk.sh, which starts
# the X server and the buses. Exit 0: passed; 1: failed; 77: skipped.
import os
import subprocess
import sys
import tempfile
import time

try:
    import pyatspi
except ImportError:
    print("SKIP: python3-pyatspi is not installed")
    sys.exit(77)

CARDS = 100000
GRID_NAME = "卡片数据"


def find_application(name, seconds):
    deadline = time.time() + seconds
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            application = desktop.getChildAtIndex(index)
            if application is not None and application.name == name:
                return application
        time.sleep(0.2)
    return None


def describe(node, path):
    return "%s > %s \"%s\"" % (path, node.getRoleName(), node.name)


# A drop-down list named by one of its entries is not named: the reader says
# "编号" for the query's field list and never what the list is for.
def echoes_entry(combo):
    entries = combo.getChildAtIndex(0) if combo.childCount else None
    if entries is None:
        return False
    names = {entries.getChildAtIndex(i).name for i in range(min(entries.childCount, 200))}
    return combo.name in names


def walk(node, path, findings, tables):
    states = node.getState()
    showing = states.contains(pyatspi.STATE_SHOWING)
    if not showing and node.getRole() != pyatspi.ROLE_APPLICATION:
        return
    # The converter's heading inside it bears its name too: the box comes first.
    if node.name in findings["texts"] and findings["texts"][node.name] is None:
        findings["texts"][node.name] = read_text(node)
    here = describe(node, path)
    role = node.getRole()
    items = (pyatspi.ROLE_TABLE_CELL, pyatspi.ROLE_LIST_ITEM, pyatspi.ROLE_TREE_ITEM,
             pyatspi.ROLE_ROW_HEADER)
    if states.contains(pyatspi.STATE_FOCUSABLE) and role not in items:
        findings["focusable"] += 1
        if not node.name.strip() or (role == pyatspi.ROLE_COMBO_BOX and echoes_entry(node)):
            findings["unnamed"].append(here)
    # A table is read through its table interface, as readers read it; its
    # children would be every cell of every card.
    if role == pyatspi.ROLE_TABLE:
        tables.append(node)
        return
    for index in range(node.childCount):
        child = node.getChildAtIndex(index)
        if child is None:
            findings["broken"].append("%s child %d" % (here, index))
            continue
        walk(child, here, findings, tables)


def read_text(node):
    try:
        text = node.queryText()
    except NotImplementedError:
        return None
    return text.getText(0, text.characterCount)


def check_grid(grid, failures):
    table = grid.queryTable()
    if table.nRows != CARDS + 1:
        failures.append("grid rows: %d, expected %d" % (table.nRows, CARDS + 1))
    first = table.getAccessibleAt(0, 0)
    last = table.getAccessibleAt(CARDS - 1, 0)
    last_name = table.getAccessibleAt(CARDS - 1, 2)
    if first is None or first.name.strip() != "1":
        failures.append("first card's number: %r" % (first and first.name))
    if last is None or last.name.strip() != str(CARDS):
        failures.append("last card's number: %r" % (last and last.name))
    if last_name is None or last_name.name != "小%d" % CARDS:
        failures.append("last card's child: %r" % (last_name and last_name.name))
    captions = []
    for column in range(table.nColumns):
        header = table.getColumnHeader(column)
        captions.append(header.name if header is not None else "")
    if captions[:3] != ["编号", "父名", "姓名"] or not all(captions):
        failures.append("grid headers: %r" % captions)
    # The current card, and the cell its focus event names (the item views
    # number the header row and the row heads too).
    if grid.description != "当前卡片：编号 %d" % CARDS:
        failures.append("grid description: %r" % grid.description)
    focused = grid.getChildAtIndex(CARDS * (table.nColumns + 1) + 2 + 1)
    if focused is None or focused.name != "小%d" % CARDS:
        failures.append("the focused cell: %r" % (focused and focused.name))
    elif not focused.getState().contains(pyatspi.STATE_SELECTED):
        failures.append("the focused cell is not selected")
    if not table.isSelected(CARDS - 1, 2) or table.isSelected(0, 0):
        failures.append("the grid's selection is not the current cell")
    if table.nSelectedRows != 0 or list(table.getSelectedRows()) != []:
        failures.append("selected rows: %r" % list(table.getSelectedRows()))


def main():
    with tempfile.TemporaryDirectory(prefix="atspi-walk-") as folder:
        return walk_program(sys.argv[1], folder)


def walk_program(helper, folder):
    environment = dict(os.environ, QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", QT_QPA_PLATFORM="xcb",
                       MIRELTO_DATA_DIR=folder)
    program = subprocess.Popen([helper, folder], stdout=subprocess.PIPE, env=environment,
                               text=True)
    try:
        line = program.stdout.readline().strip()
        if line != "ready":
            print("FAIL: the windows did not come up (exit %s)" % program.poll())
            return 1
        application = find_application(os.path.basename(helper), 30)
        if application is None:
            print("SKIP: the program did not appear on the accessibility bus")
            return 77
        # The boxes whose text is read through the text interface.
        texts = {"接种通知": None, "阴历阳历互换表": None}
        findings = {"unnamed": [], "broken": [], "focusable": 0, "texts": texts}
        tables = []
        walk(application, application.name, findings, tables)
        failures = ["unnamed: " + entry for entry in findings["unnamed"]]
        failures += ["missing child: " + entry for entry in findings["broken"]]
        windows = [application.getChildAtIndex(i).name for i in range(application.childCount)]
        if findings["focusable"] < 40:
            failures.append("only %d focusable controls met in %r" % (findings["focusable"], windows))
        grids = [table for table in tables if table.name == GRID_NAME]
        if not grids:
            failures.append("no card grid among the tables %r" % [t.name for t in tables])
        for grid in grids:
            check_grid(grid, failures)
        if texts["接种通知"] != "预防接种通知\n卡介苗 2005-3-1":
            failures.append("the notice reads %r" % texts["接种通知"])
        if not texts["阴历阳历互换表"]:
            failures.append("the converter reads %r" % texts["阴历阳历互换表"])
        if program.poll() is not None:
            failures.append("the program ended during the walk (exit %s)" % program.returncode)
        for failure in failures:
            print("FAIL: " + failure)
        print("%d focusable controls named in %d windows; %d tables; the converter reads %r" %
              (findings["focusable"], len(windows), len(tables), texts["阴历阳历互换表"]))
        return 1 if failures else 0
    finally:
        program.terminate()
        try:
            program.wait(10)
        except subprocess.TimeoutExpired:
            program.kill()


if __name__ == "__main__":
    sys.exit(main())
