# Presses, over AT-SPI as a screen reader user would, the first push button of one process whose
# name is the given text. Exits 0 when a button was pressed, 1 when there was none.
import sys

import pyatspi


def find(accessible, name):
    try:
        if accessible.getRoleName() == "push button" and accessible.name == name:
            return accessible
        children = [accessible.getChildAtIndex(i) for i in range(accessible.childCount)]
    except Exception:
        return None
    for child in children:
        found = find(child, name) if child is not None else None
        if found is not None:
            return found
    return None


def main():
    pid, name = int(sys.argv[1]), sys.argv[2]
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is None or application.get_process_id() != pid:
                continue
        except Exception:
            continue
        button = find(application, name)
        if button is not None:
            button.queryAction().doAction(0)
            sys.exit(0)
    sys.exit(1)


main()
