"""How a test of the tools ends: as unittest's own run, except that a run in
which no test ran to its end (every one left out by the arguments, none
found, or every one skipped, whole or case by case) fails and says so.
unittest counts such a run a success, and its ctest entry would pass having
checked nothing."""
import os
import sys
import unittest


class _Result(unittest.TextTestResult):
    """unittest's result, which also keeps the tests that passed, whole or
    in one case of their table (subTest) at least: not a test that skipped,
    nor one every case of which skipped."""

    def __init__(self, *args, **kwargs):
        super().__init__(*args, **kwargs)
        self.passed = set()

    def addSuccess(self, test):
        super().addSuccess(test)
        self.passed.add(test.id())

    def addSubTest(self, test, subtest, err):
        super().addSubTest(test, subtest, err)
        if err is None:
            self.passed.add(test.id())


def main():
    result = unittest.main(testRunner=unittest.TextTestRunner(resultclass=_Result), exit=False).result
    if not result.wasSuccessful():
        sys.exit(1)
    if not result.passed:
        print(f"{os.path.basename(sys.argv[0])}: ran no test ({result.testsRun} found, "
              f"{len(result.skipped)} skipped), so it checked nothing; it fails.", file=sys.stderr)
        sys.exit(1)
    sys.exit(0)
