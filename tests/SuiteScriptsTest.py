#!/usr/bin/env python3
"""What the scripts that run the suite tell their reader: .ci/run hands its arguments to
scripts/test, and the closing summary names the skipped tests as GoogleTest does, or says that
none was skipped."""
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SUMMARY = os.path.join(ROOT, "tests", "support", "skipped_tests.py")

# One test's part of ctest's LastTest.log, as ctest and GoogleTest write it.
LOG_PART = """{index}/2 Testing: {ctest_name}
{index}/2 Test: {ctest_name}
Command: "/build/tests/shellwindow_tests" "--gtest_filter={gtest_name}"
Output:
----------------------------------------------------------
Note: Google Test filter = {gtest_name}
[==========] Running 1 test from 1 test suite.
[ RUN      ] {gtest_name}
{body}
[  PASSED  ] {passed} test{passed_s}.
{closing}
<end of output>
Test time =   0.05 sec
----------------------------------------------------------
Test {result}.
"""


def log_part(index, ctest_name, gtest_name, skip_cause=None):
    if skip_cause is None:
        body, passed, closing, result = f"[       OK ] {gtest_name} (3 ms)", 1, "", "Passed"
    else:
        body = f"/src/tests/shellwindow/ListsTest.cpp:40: Skipped\n{skip_cause}\n\n[  SKIPPED ] {gtest_name} (0 ms)"
        passed, result = 0, "Skipped"
        closing = f"[  SKIPPED ] 1 test, listed below:\n[  SKIPPED ] {gtest_name}"
    return LOG_PART.format(index=index, ctest_name=ctest_name, gtest_name=gtest_name, body=body, passed=passed,
                           passed_s="" if passed == 1 else "s", closing=closing, result=result)


class SuiteScripts(unittest.TestCase):
    def setUp(self):
        self.folder = tempfile.mkdtemp()
        self.addCleanup(shutil.rmtree, self.folder)

    def summary_of(self, log):
        path = os.path.join(self.folder, "LastTest.log")
        with open(path, "w", encoding="utf-8") as file:
            file.write(log)
        return subprocess.run([sys.executable, SUMMARY, path], capture_output=True, text=True, check=True).stdout

    def test_ci_run_hands_its_arguments_to_the_test_script(self):
        # .ci/run as it stands, beside a scripts/test that writes down what it was given.
        os.makedirs(os.path.join(self.folder, ".ci"))
        os.makedirs(os.path.join(self.folder, "scripts"))
        run = os.path.join(self.folder, ".ci", "run")
        shutil.copy(os.path.join(ROOT, ".ci", "run"), run)
        stub = os.path.join(self.folder, "scripts", "test")
        with open(stub, "w", encoding="utf-8") as file:
            file.write('#!/usr/bin/env bash\nprintf "%s\\n" "$@"\n')
        os.chmod(stub, 0o755)
        given = subprocess.run(["bash", run, "-R", "Bookmarks list", "-j", "2"], capture_output=True, text=True, check=True)
        self.assertEqual(given.stdout.splitlines(), ["-R", "Bookmarks list", "-j", "2"])

    def test_a_run_without_skips_says_so(self):
        summary = self.summary_of(log_part(1, "Player.Plays", "Player.Plays") + log_part(2, "Player.Stops", "Player.Stops"))
        self.assertEqual(summary, "=== 0 tests skipped\n")

    def test_a_skipped_test_of_several_values_is_named_as_googletest_names_it(self):
        ctest_name = "Lists/BatchFill.KeysAct/32-byte object <10-00 00-00 00-00 00-00 D8-6F 55-55 55-55 00-00>"
        log = log_part(1, "Player.Plays", "Player.Plays") + log_part(2, ctest_name, "Lists/BatchFill.KeysAct/0",
                                                                  "Orca is not installed:\n  apt-get install orca")
        self.assertEqual(self.summary_of(log), "=== 1 test skipped:\n"
                         "skipped: Lists/BatchFill.KeysAct/0: Orca is not installed: apt-get install orca\n")


if __name__ == "__main__":
    unittest.main()
