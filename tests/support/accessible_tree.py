# Prints the accessibility tree of one process as a screen reader sees it over AT-SPI: one line
# per object, "depth<TAB>role<TAB>focusable (0/1)<TAB>name" (line breaks in names become spaces).
import sys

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


def main():
    pid = int(sys.argv[1])
    for application in pyatspi.Registry.getDesktop(0):
        try:
            if application is None or application.get_process_id() != pid:
                continue
        except Exception:
            continue
        walk(application, 0)


main()
