#!/usr/bin/python3
"""Outside check of the printer databases that the server's test program
wrote (test_tqdbs_outside.cpp): reads the source PC database and each
printer file by their layouts, independently of the server's code, and
checks header, field records and every value. Full-width columns must hold
only whole double-byte Shift-JIS characters that normalise (NFKC) to the
source value, cut only where the next character would not fit."""
import os
import struct
import sys
import unicodedata

errors = []


def fail(msg):
    errors.append(msg)


def read_dbs(path):
    b = open(path, 'rb').read()
    rec_size, rec_count = struct.unpack_from('<ii', b, 72)
    nfields = struct.unpack_from('<H', b, 92)[0]
    counter1 = struct.unpack_from('<H', b, 96)[0]
    counters = struct.unpack_from('<iii', b, 80)
    title = b[156:156 + 26].split(b'\0')[0]
    fields = []
    for i in range(nfields):
        e = 2272 + 656 * i
        kind, flags, length, offset = struct.unpack_from('<HHii', b, e)
        name = b[e + 12:e + 44].split(b'\0')[0]
        attr = struct.unpack_from('<H', b, e + 408)[0]
        fields.append(dict(kind=kind, flags=flags, length=length, offset=offset, name=name, attr=attr,
                           low=b[e + 410], high=b[e + 411]))
    start = 2272 + 656 * nfields
    records = [b[start + r * rec_size:start + (r + 1) * rec_size] for r in range(rec_count)]
    return dict(fields=fields, records=records, counter1=counter1, counters=counters, title=title)


def printer_type(f, first_format):
    kind, zen = f['kind'], bool(f['flags'] & 0x80)
    table = {0: 0, 2: 13, 3: 15, 4: 17, 5: 19, 6: 21, 9: 2}
    if kind in table:
        return table[kind]
    if kind == 7 and first_format:
        return 4 if zen else 3
    return 2 if zen else 1


def source_text(value):
    """The text of a PC value up to its NUL; a value whose width cut its
    last character in half ends before that character."""
    raw = value.split(b'\0')[0]
    try:
        return raw.decode('cp932')
    except UnicodeDecodeError as e:
        if e.start == len(raw) - 1:
            return raw[:-1].decode('cp932')
        raise


def bare_name(value):
    text = source_text(value).strip(' ')
    text = text.replace('\\', '/').split('/')[-1]
    if '.' in text:
        text = text[:text.rindex('.')]
    return text


def check_fullwidth(where, out, want_text):
    try:
        text = out.decode('cp932')
    except UnicodeDecodeError:
        fail('%s: not whole Shift-JIS characters: %r' % (where, out))
        return
    body = text.rstrip(' ')
    for ch in body:
        if len(ch.encode('cp932')) != 2:
            fail('%s: %r is not a full-width character' % (where, ch))
            return
    got = unicodedata.normalize('NFKC', body)
    want = unicodedata.normalize('NFKC', want_text)
    if got == want:
        return
    # cut: only where the next whole character no longer fits
    if not want.startswith(got):
        fail('%s: %r does not normalise to %r' % (where, body, want_text))
        return
    if len(body.encode('cp932')) + 2 <= len(out):
        fail('%s: cut short: %r of %r' % (where, body, want_text))


def check(path, source):
    b = open(path, 'rb').read()
    long_form = b[:2] == b'\xff\xff'
    at = 4 if long_form else 0
    if long_form and b[2:4] != b'\x01\x00':
        fail('%s: long header mark %r' % (path, b[:4]))
    nfields, rec_size, rec_count = struct.unpack_from('<HHH', b, at)
    if b[at + 31] != 0xFF:
        fail('%s: no end mark' % path)
    fields = source['fields']
    if nfields != len(fields) or rec_count != len(source['records']):
        fail('%s: counts %d/%d' % (path, nfields, rec_count))
        return
    schedule = 'sch' in os.path.basename(path)
    if schedule:
        title = source['title'][:24]
        # the counter values share bytes 8 to 18 with the title
        got_title = b[at + 6:at + 8] + b[at + 19:at + 30]
        want_title = (title + b'\0' * 24)[:2] + (title + b'\0' * 24)[13:24]
        if got_title != want_title:
            fail('%s: title bytes %r' % (path, got_title))
    if source['counter1']:
        idx, c2, c3, c4 = struct.unpack_from('<BHII', b, at + 8)
        if idx != source['counter1'] - 1 or (c2, c3, c4) != tuple(v & 0xFFFFFFFF for v in source['counters']):
            fail('%s: counters %r' % (path, (idx, c2, c3, c4)))
    rec_len = 28 if long_form else 24
    pos = at + 32
    widths = []
    first_format = True
    kinds = []
    for i, f in enumerate(fields):
        if long_form:
            ftype, width, number = struct.unpack_from('<HHH', b, pos)
            name = b[pos + 6:pos + 28]
        else:
            ftype, width, number = b[pos], b[pos + 1], b[pos + 2]
            name = b[pos + 3:pos + 24]
        pos += rec_len
        is_first_format = f['kind'] == 7 and first_format
        if is_first_format:
            first_format = False
            if b[at + 30] != i:
                fail('%s: format-name index %d' % (path, b[at + 30]))
        want_type = printer_type(f, is_first_format)
        if (ftype & 0x3F) != want_type or width != f['length']:
            fail('%s field %d: type %d width %d' % (path, i, ftype, width))
        if not schedule and number != i:
            fail('%s field %d: number %d' % (path, i, number))
        if name.rstrip(b'\0') != f['name'][:len(name)]:
            fail('%s field %d: name %r' % (path, i, name))
        widths.append(width)
        kinds.append((want_type, is_first_format))
    if sum(widths) != rec_size:
        fail('%s: record size %d' % (path, rec_size))
    if len(b) != pos + rec_size * rec_count:
        fail('%s: length %d, expected %d' % (path, len(b), pos + rec_size * rec_count))
        return
    for r, src in enumerate(source['records']):
        rec = b[pos + r * rec_size:pos + (r + 1) * rec_size]
        off = 0
        for i, f in enumerate(fields):
            out = rec[off:off + widths[i]]
            off += widths[i]
            value = src[f['offset']:f['offset'] + f['length']]
            where = '%s record %d field %d' % (os.path.basename(path), r, i)
            ftype, is_first_format = kinds[i]
            if (is_first_format and f['flags'] & 0x80) or f['kind'] in (8, 9):
                check_fullwidth(where, out, bare_name(value))
            elif ftype % 2 == 1:
                want = value.split(b'\0')[0]
                want = want + b' ' * (len(value) - len(want))
                if out != want:
                    fail('%s: %r, expected %r' % (where, out, want))
            else:
                check_fullwidth(where, out, source_text(value).rstrip(' '))


def main():
    folder = sys.argv[1]
    source = read_dbs(os.path.join(folder, 'source.dbs'))
    names = sorted(n for n in os.listdir(folder) if n.endswith('.tq'))
    if names != ['db_long.tq', 'db_short.tq', 'sch_long.tq', 'sch_short.tq']:
        fail('printer files missing: %r' % names)
    for n in names:
        check(os.path.join(folder, n), source)
    for e in errors:
        print(e)
    print('printer databases: ' + ('problems found' if errors else 'as their layout and source say'))
    return 1 if errors else 0


if __name__ == '__main__':
    sys.exit(main())
