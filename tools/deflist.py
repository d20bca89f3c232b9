"""The export list of a library's .def file, as the build links it."""
import re


def def_names(path):
    """[(exported name, defined name), ...] of a .def file: an alias line
    Foo@4=Bar@4 exports Foo as the function Bar."""
    names = []
    in_exports = False
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = re.sub(r";.*$", "", line).strip()
            if not line:
                continue
            if line.upper() == "EXPORTS":
                in_exports = True
                continue
            if not in_exports:
                continue
            m = re.match(r"([^\s=]+)\s*(?:=\s*(\S+))?", line)
            exported, defined = m.group(1), m.group(2) or m.group(1)
            names.append((exported.split("@")[0], defined.split("@")[0]))
    return names
