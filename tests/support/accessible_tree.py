# Prints the accessibility tree of one process as a screen reader sees it over AT-SPI: one line
# per object, "depth<TAB>role<TAB>focusable (0/1)<TAB>name" (line breaks in names become spaces).
# Given a button name as well, presses the first push button of that name instead, as a screen
# reader user would, and exits 1 when there is none (3 when the press went unanswered). Given "--selected-tabs", prints the name of
# each selected page tab instead, one a line. Given "--focused-row", prints the focused row of the
# focused list, as a screen reader says it: "name<TAB>row<TAB>rows", the row counted from 1. Given
# "--field-texts", prints each text field's name and the text in it: "name<TAB>text". Given
# "--list-rows", prints each list's name and how many rows it holds so far: "name<TAB>rows". Given
# "--until-rows N", waits until a list holds at least N rows, at most a minute, asking as often as
# AT-SPI answers, and exits 1 when none did.
import sys
import time

import pyatspi


def walk(accessible, depth):
    try:
        focusable = accessible.getState().contains(pyatspi.STATE_FOCUSABLE)
        name = (accessible.name or "").replace("\n", " ")
        print("%d\t%s\t%d\t%s" % (depth, accessible.getRoleName(), 1 if focusable else 0, name))
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return
    for child in children:
        if child is not None:
            walk(child, depth + 1)


def find_button(accessible, name):
    try:
        if accessible.getRoleName() == "push button" and accessible.name == name:
            return accessible
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return None
    for child in children:
        found = find_button(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def print_selected_tabs(accessible):
    try:
        if accessible.getRoleName() == "page tab" and accessible.getState().contains(pyatspi.STATE_SELECTED):
            print((accessible.name or "").replace("\n", " "))
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return
    for child in children:
        if child is not None:
            print_selected_tabs(child)


def print_focused_row(application):
    # Its focused row is a selected one where the caret selects, as in a list of one selection
    # or after a plain arrow key.
    lists = []
    lists_of(application, lists)
    for accessible in lists:
        try:
            if not accessible.getState().contains(pyatspi.STATE_FOCUSED):
                continue
            table = accessible.queryTable()
            selection = accessible.querySelection()
            for i in range(selection.nSelectedChildren):
                cell = selection.getSelectedChild(i)
                if cell is not None and cell.getState().contains(pyatspi.STATE_FOCUSED):
                    row = table.getRowAtIndex(cell.getIndexInParent())
                    print("%s\t%d\t%d" % ((cell.name or "").replace("\n", " "), row + 1, table.nRows))
        except Exception:
            pass


def lists_of(accessible, found):
    # The rows of a list are not walked: a long one has 100,000.
    try:
        if accessible.getRoleName() in ("table", "tree table"):
            found.append(accessible)
            return
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return
    for child in children:
        if child is not None:
            lists_of(child, found)


def print_list_rows(application):
    lists = []
    lists_of(application, lists)
    for table in lists:
        try:
            print("%s\t%d" % ((table.name or "").replace("\n", " "), table.queryTable().nRows))
        except Exception:
            pass


def wait_for_rows(application, minimum):
    # The lists are looked up again now and then, for one shown meanwhile; each start of this
    # script costs a good part of a second, in which a list may fill.
    deadline = time.monotonic() + 60
    while time.monotonic() < deadline:
        lists = []
        lists_of(application, lists)
        for _ in range(50):
            for table in lists:
                try:
                    if table.queryTable().nRows >= minimum:
                        return True
                except Exception:
                    pass
            time.sleep(0.01)
    return False


def print_field_texts(accessible):
    try:
        if accessible.getRoleName() == "text":
            text = accessible.queryText()
            print("%s\t%s" % ((accessible.name or "").replace("\n", " "),
                              text.getText(0, text.characterCount).replace("\n", " ")))
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return
    for child in children:
        if child is not None:
            print_field_texts(child)


def main():
    pid = int(sys.argv[1])
    button_name = sys.argv[2] if len(sys.argv) > 2 else None
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is None or application.get_process_id() != pid:
                continue
        except Exception:
            continue
        if button_name is None:
            walk(application, 0)
            continue
        if button_name == "--selected-tabs":
            print_selected_tabs(application)
            continue
        if button_name == "--focused-row":
            print_focused_row(application)
            continue
        if button_name == "--field-texts":
            print_field_texts(application)
            continue
        if button_name == "--list-rows":
            print_list_rows(application)
            continue
        if button_name == "--until-rows":
            sys.exit(0 if wait_for_rows(application, int(sys.argv[3])) else 1)
        button = find_button(application, button_name)
        if button is not None:
            try:
                button.queryAction().doAction(0)
            except Exception:
                # Its answer timed out, as under a heavy load: the press may have been made.
                sys.exit(3)
            sys.exit(0)
    if button_name is not None and button_name not in ("--selected-tabs", "--focused-row", "--field-texts", "--list-rows", "--until-rows"):
        sys.exit(1)


main()
