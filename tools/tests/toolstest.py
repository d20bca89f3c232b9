"""How a test of the tools ends: as unittest's own run, except that a run in
which no test ran to its end (every one left out by the arguments, none
found, or every one skipped) fails and says so. unittest counts such a run
a success, and its ctest entry would pass having checked nothing."""
import os
import sys
import unittest


def main():
    result = unittest.main(exit=False).result
    ran = result.testsRun - len(result.skipped)
    if ran == 0:
        print(f"{os.path.basename(sys.argv[0])}: ran no test ({result.testsRun} found, "
              f"{len(result.skipped)} skipped), so it checked nothing; it fails.", file=sys.stderr)
        sys.exit(1)
    sys.exit(0 if result.wasSuccessful() else 1)
