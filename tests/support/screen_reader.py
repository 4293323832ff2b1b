# Runs Orca, the screen reader, with the settings in the folder given, on a desktop of the test's
# own (tests/support/ScreenReaderDesktop). Orca's launcher (/usr/bin/orca) refuses to start while
# any process of the user is named "orca", and its --replace ends them all: on a private desktop
# neither means anything, and parallel tests or the user's own screen reader must not meet. So
# this starts Orca's own main loop, as the launcher does once its checks pass.
import sys

from orca import orca


def main():
    manager = orca.getSettingsManager()
    manager.activate(sys.argv[1], {})
    sys.path.insert(0, manager.getPrefsDir())
    return orca.main()


sys.exit(main())
