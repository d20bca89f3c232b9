#!/usr/bin/env python3
"""The list printer's job as ghostscript renders it: more than one page,
each with the title, the column names and its page number, the rows in the
order the list showed them and no other line (manifest the test wrote: job
file, title and heading words on the first line, then the words of every
row; a word ending in "*" stands for any word that starts as it does, for a
value wider than the page)."""
import os
import re
import subprocess
import sys

manifest = sys.argv[1]
folder = os.path.dirname(manifest)
lines = open(manifest, encoding="ascii").read().splitlines()
job, title, heading = lines[0].split("\t")
rows = [l.split() for l in lines[1:]]
path = os.path.join(folder, job)

bbox = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=bbox", path],
                      capture_output=True, text=True)
if bbox.returncode != 0:
    sys.exit("ghostscript cannot render %s: %s" % (job, bbox.stderr))
pages = bbox.stderr.count("%%BoundingBox:")
text = subprocess.run(["gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=txtwrite", "-sOutputFile=-", path],
                      capture_output=True, text=True, check=True).stdout
words = [l.split() for l in text.splitlines() if l.strip()]

problems = []
if pages < 2:
    problems.append("%d page(s); the list needs more than one" % pages)
titles = sum(1 for w in words if " ".join(w) == title)
headings = sum(1 for w in words if w == heading.split())
numbers = [int(m.group(1)) for w in words for m in [re.fullmatch(r"- (\d+) -", " ".join(w))] if m]
if titles != pages or headings != pages:
    problems.append("%d pages but %d titles and %d heading lines" % (pages, titles, headings))
if numbers != list(range(1, pages + 1)):
    problems.append("page numbers %r on %d pages" % (numbers, pages))
printed = [w for w in words if w and re.fullmatch(r"\d{5}", w[0])]


def same_row(got, want):
    return len(got) == len(want) and all(
        w.endswith("*") and g.startswith(w[:-1]) or g == w for g, w in zip(got, want))


if len(printed) != len(rows) or not all(same_row(g, w) for g, w in zip(printed, rows)):
    problems.append("rows differ: %d printed, %d expected; first difference %r" % (
        len(printed), len(rows), next(((a, b) for a, b in zip(printed, rows) if not same_row(a, b)), None)))
others = [w for w in words if w and not re.fullmatch(r"\d{5}", w[0]) and " ".join(w) != title
          and w != heading.split() and not re.fullmatch(r"- \d+ -", " ".join(w))]
if others:
    problems.append("%d lines that are no row, first %r" % (len(others), " ".join(others[0])[:80]))
if problems:
    print("\n".join(problems))
    sys.exit(1)
print("%s: %d pages, %d rows in order under their headings" % (job, pages, len(rows)))
