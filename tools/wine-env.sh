# Sourced by the Wine scripts (tools/wine-session, tools/wine-prefix,
# tools/wine-run): the environment every Wine program of the suite runs in.
# A 32-bit prefix; Wine's debug output off unless the caller asks for it; no
# offer to install the .NET or HTML engines; the Japanese locale, from which
# Wine takes code page 932, unless a test asks for another (SUITE_LC_ALL).
export WINEARCH=win32
export WINEDEBUG="${WINEDEBUG:--all}"
export WINEDLLOVERRIDES="${WINEDLLOVERRIDES:-mscoree,mshtml=}"
export LC_ALL="${SUITE_LC_ALL:-ja_JP.UTF-8}"
