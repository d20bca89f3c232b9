#!/usr/bin/python3
"""Outside check of the text import.

  write DIR  writes DIR/fixture.csv: comma-separated Shift-JIS (cp932) rows
             made by Python's csv module, with quoted separators and quotes,
             Japanese text, half-width katakana and empty values.
  check DIR  reads DIR/export.txt, the text export of the database that the
             server made from fixture.csv, row by row with the csv module,
             and compares it with the rows written; then imports the same
             rows (a UTF-8 copy) with sqlite3's .import and compares those.

The import stores every value of a Japanese column in full-width characters,
one for each character of the text (no voiced pairs joined): the expected
value of such a column is the written one converted here by the half- to
full-width table of code page 932, and compared exactly, as are the ASCII
columns.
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


# The full-width forms of the single-byte characters, as Shift-JIS codes:
# ASCII marks, digits and letters, and the half-width katakana marks.
FULL_MARKS = {
    ' ': 0x8140, '!': 0x8149, '"': 0x8168, '#': 0x8194, '$': 0x8190, '%': 0x8193, '&': 0x8195,
    "'": 0x8166, '(': 0x8169, ')': 0x816A, '*': 0x8196, '+': 0x817B, ',': 0x8143, '-': 0x817C,
    '.': 0x8144, '/': 0x815E, ':': 0x8146, ';': 0x8147, '<': 0x8183, '=': 0x8181, '>': 0x8184,
    '?': 0x8148, '@': 0x8197, '[': 0x816D, '\\': 0x818F, ']': 0x816E, '^': 0x814F, '_': 0x8151,
    '`': 0x8165, '{': 0x816F, '|': 0x8162, '}': 0x8170, '~': 0x8150,
    '\uff61': 0x8142, '\uff62': 0x8175, '\uff63': 0x8176, '\uff64': 0x8141, '\uff65': 0x8145,
    '\uff70': 0x815B, '\uff9e': 0x814A, '\uff9f': 0x814B,
}


def full_width_char(ch):
    if len(ch.encode('cp932')) == 2:
        return ch
    if ch in FULL_MARKS:
        return FULL_MARKS[ch].to_bytes(2, 'big').decode('cp932')
    if '0' <= ch <= '9' or 'A' <= ch <= 'Z' or 'a' <= ch <= 'z':
        return chr(ord(ch) + 0xFEE0)
    if '\uff66' <= ch <= '\uff9d':
        # One half-width katakana letter: the full-width letter of its sound.
        return unicodedata.normalize('NFKC', ch)
    return '\u3000'


def full_width(text):
    return ''.join(full_width_char(ch) for ch in text)


def same(expected, got, wide):
    return (full_width(expected) if wide else expected) == got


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
