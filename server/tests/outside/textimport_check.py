#!/usr/bin/python3
"""Outside check of the text import.

  write DIR  writes DIR/fixture.csv: comma-separated Shift-JIS (cp932) rows
             made by Python's csv module, with quoted separators and quotes,
             Japanese text, half-width katakana and empty values.
  check DIR  reads DIR/export.txt, the text export of the database that the
             server made from fixture.csv, row by row with the csv module,
             and compares it with the rows written; then imports the same
             rows (a UTF-8 copy) with sqlite3's .import and compares those.

The import stores Japanese columns in full-width characters, so values of
those columns are compared in NFKC form; ASCII columns must match exactly.
"""
import csv
import os
import subprocess
import sys
import unicodedata

COLUMNS = 8


def fixture_rows():
    names = ['りんご', '青森県産,特選', '日本語テキスト', 'ﾃｽﾄｶﾅ', '東京都港区1丁目', '', 'Ａ社製品', 'みかん 12個']
    notes = ['plain', 'a,b', 'say "hi"', '', 'x;y', 'tab-free, "quoted", text', 'end.', '0']
    rows = []
    for i in range(60):
        rows.append([
            'C%04d' % i,
            names[i % len(names)],
            notes[i % len(notes)],
            str(i * 37 % 1000),
            'ｶﾅ%d' % (i % 7) if i % 3 else '漢字%d' % i,
            '' if i % 5 == 0 else 'v%d' % (i * i),
            '"%d"' % i if i % 4 == 0 else '%d,%d' % (i, i + 1),
            '東西南北'[i % 4] * (1 + i % 3),
        ])
    return rows


def write(folder):
    with open(os.path.join(folder, 'fixture.csv'), 'w', encoding='cp932', newline='') as f:
        csv.writer(f, lineterminator='\r\n').writerows(fixture_rows())
    with open(os.path.join(folder, 'fixture_utf8.csv'), 'w', encoding='utf-8', newline='') as f:
        csv.writer(f, lineterminator='\n').writerows(fixture_rows())
    for name in ('export.txt', 'fixture.DBS'):
        try:
            os.remove(os.path.join(folder, name))
        except FileNotFoundError:
            pass
    return 0


def wide_columns(rows):
    return {c for c in range(COLUMNS) if any(any(ord(ch) > 0x7F for ch in r[c]) for r in rows)}


def same(expected, got, wide):
    if wide:
        return unicodedata.normalize('NFKC', expected) == unicodedata.normalize('NFKC', got)
    return expected == got


def compare(label, expected_rows, got_rows, wide):
    failures = 0
    if len(got_rows) != len(expected_rows):
        print('%s: %d rows, expected %d' % (label, len(got_rows), len(expected_rows)))
        return 1
    for i, (e, g) in enumerate(zip(expected_rows, got_rows)):
        if len(g) != len(e) or not all(same(a, b, c in wide) for c, (a, b) in enumerate(zip(e, g))):
            print('%s: row %d differs:\n  expected %r\n  got      %r' % (label, i + 1, e, g))
            failures += 1
    return failures


def check(folder):
    rows = fixture_rows()
    wide = wide_columns(rows)
    with open(os.path.join(folder, 'export.txt'), encoding='cp932', newline='') as f:
        exported = list(csv.reader(f))
    failures = compare('text export of the imported database', rows, exported, wide)

    script = 'CREATE TABLE t(%s);\n.import --csv fixture_utf8.csv t\n.mode csv\nSELECT * FROM t;\n' % \
        ', '.join('c%d' % i for i in range(COLUMNS))
    out = subprocess.run(['sqlite3', ':memory:'], input=script, capture_output=True, text=True,
                         cwd=folder, check=True).stdout
    from_sqlite = list(csv.reader(out.splitlines()))
    failures += compare('sqlite3 .import', rows, from_sqlite, set())
    failures += compare('sqlite3 .import against the text export', from_sqlite, exported, wide)
    print('%d rows compared, %d differences' % (len(rows), failures))
    return 1 if failures else 0


if __name__ == '__main__':
    if len(sys.argv) != 3 or sys.argv[1] not in ('write', 'check'):
        sys.exit('usage: textimport_check.py write|check DIR')
    os.makedirs(sys.argv[2], exist_ok=True)
    sys.exit(write(sys.argv[2]) if sys.argv[1] == 'write' else check(sys.argv[2]))
