"""bookvert's exports read by parsers of their own: every vCard by vobject
(Debian's python3-vobject), every CSV by Python's csv module, each compared
field by field with the phone book, which this script reads itself.

    contacts_parse_test.py BOOKVERT SOURCE_DIR

The phone books: the sample and books generated here (names that repeat,
empty names and fields, protected directories, absent entry lists, values of
251 bytes, line breaks, the characters vCard escapes and CSV quotes).
"""
import csv
import io
import os
import random
import struct
import subprocess
import sys
import tempfile
import uuid

import vobject

BOOKVERT, SOURCE = sys.argv[1], sys.argv[2]
NAMESPACE = uuid.UUID("4b56a2e0-7f1c-4d38-9a6e-2c1b5f0e8d31")
CODE_PAGE = "cp866"
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


# --- The phone book, read and written independently of bookvert ---------

def read_book(data):
    """[(name, field1, field2, protected, [(t, name, field1, field2)])], texts
    decoded from code page 866 up to their first zero byte, Sub-Dir entries
    left out."""
    at = 0

    def word():
        nonlocal at
        at += 2
        return struct.unpack_from("<H", data, at - 2)[0]

    def text():
        nonlocal at
        length = data[at]
        raw = data[at + 1:at + 1 + length]
        at += 1 + length
        return raw, raw.split(b"\0")[0].decode(CODE_PAGE)

    word()
    count = struct.unpack("<h", struct.pack("<H", word()))[0]
    word(), word()
    book = []
    for _ in range(max(count, 0)):
        word()
        name, field1, field2 = text()[1], text()[1], text()[1]
        password = text()[0]
        entries = []
        if word() != 0:
            entry_count = struct.unpack("<h", struct.pack("<H", word()))[0]
            word(), word()
            for _ in range(max(entry_count, 0)):
                word()
                t, (raw_name, entry_name) = text()[1], text()
                f1, f2 = text()[1], text()[1]
                if raw_name != b"..":
                    entries.append((t, entry_name, f1, f2))
            at += 1
        book.append((name, field1, field2, password != b"", entries))
    return book


def short(text):
    raw = text.encode(CODE_PAGE)
    assert len(raw) <= 255
    return bytes([len(raw)]) + raw


def write_book(book):
    def header(count):
        return struct.pack("<HhHH", 5331, count, (count - 1) // 10 * 10 + 10, 10)

    sub_dir = struct.pack("<H", 7330) + short(" ") + short("..") + short(" Return to Groups") + short("")
    out = header(len(book))
    for name, field1, field2, password, present, entries in book:
        out += struct.pack("<H", 8330) + short(name) + short(field1) + short(field2) + short(password)
        if not present:
            out += b"\0\0"
            continue
        out += header(len(entries) + 1) + sub_dir
        for t, entry_name, f1, f2 in entries:
            out += struct.pack("<H", 7330) + short(t) + short(entry_name) + short(f1) + short(f2)
        out += b"\x01"
    return out + b"\x01"


LETTERS = "АБВГДЕЖЗИЙКЛМНОПРСТУФХЦЧШЩЪЫЬЭЮЯабвгдежзийклмнопрстуфхцчшщъыьэюяЁё"
SPECIAL = " ,;\\\"=+-@:.'\t"


def generated_books(seed, count):
    rng = random.Random(seed)

    def text(longest, line_breaks=False):
        chars = []
        for _ in range(rng.randint(0, longest)):
            kind = rng.randint(0, 9)
            if kind < 3:
                chars.append(rng.choice(SPECIAL))
            elif kind < 5:
                chars.append(chr(rng.randint(ord("0"), ord("z"))))
            elif kind < 6:
                chars.append(rng.choice("░▒▓│┤╡╢"))
            elif kind == 6 and line_breaks:
                chars.append("\n")
            else:
                chars.append(rng.choice(LETTERS))
        value = "".join(chars)
        return "..." if value == ".." else value

    for _ in range(count):
        book = []
        for _ in range(rng.randint(0, 6)):
            present = rng.randint(0, 6) != 0
            entries = []
            for _ in range(rng.randint(0, 7) if present else 0):
                entries.append((text(30) if rng.randint(0, 3) else "",
                                "Bob" if rng.randint(0, 3) == 0 else text(40),
                                text(251, True) if rng.randint(0, 1) else "",
                                text(120, True) if rng.randint(0, 1) else ""))
            book.append(("Work" if rng.randint(0, 2) == 0 else text(20), text(251, True),
                         text(40) if rng.randint(0, 1) else "",
                         "pw" if rng.randint(0, 5) == 0 else "", present, entries))
        yield write_book(book)


# --- What each export must hold ------------------------------------------

def exported_entries(book):
    """(directory, place, entry, place) of each exported entry, in order."""
    directory_places = {}
    for name, field1, field2, protected, entries in book:
        directory_places[name] = directory_places.get(name, 0) + 1
        if protected:
            continue
        entry_places = {}
        for entry in entries:
            entry_places[entry[1]] = entry_places.get(entry[1], 0) + 1
            yield (name, field1, field2, directory_places[name]), entry, entry_places[entry[1]]


def note(entry):
    return "\n".join(field for field in entry[2:] if field)


def check_vcard(data, book, version, where):
    check(not data.startswith(b"\xef\xbb\xbf"), where + ": a byte-order mark")
    check(data.endswith(b"\r\n") or data == b"", where + ": the last line end")
    lines = data.split(b"\r\n")[:-1]
    for number, line in enumerate(lines, 1):
        check(b"\r" not in line and b"\n" not in line, "%s:%d: a bare CR or LF" % (where, number))
        check(len(line) <= 75, "%s:%d: %d octets" % (where, number, len(line)))
        try:
            line.decode("utf-8")
        except UnicodeDecodeError:
            failures.append("%s:%d: folded inside a UTF-8 character" % (where, number))
        if number > 1 and lines[number - 2] == b"BEGIN:VCARD":
            check(line == b"VERSION:" + version.encode(), "%s:%d: VERSION after BEGIN" % (where, number))
    try:
        text = data.decode("utf-8")
    except UnicodeDecodeError as error:
        failures.append("%s: not UTF-8: %s" % (where, error))
        return
    cards = list(vobject.readComponents(text))
    expected = list(exported_entries(book))
    check(len(cards) == len(expected), "%s: %d cards for %d entries" % (where, len(cards), len(expected)))
    uids = set()
    for index, (card, ((dir_name, dir_f1, dir_f2, dir_place), entry, place)) in enumerate(zip(cards, expected)):
        t, name, f1, f2 = entry
        at = "%s: card %d" % (where, index + 1)

        def value(key):
            return card.contents[key][0].value if key in card.contents else None

        check(value("version") == version, at + ": VERSION")
        check(value("fn") == (name or t or "?"), at + ": FN %r" % value("fn"))
        if version == "3.0" or name:
            n = value("n")
            check(n is not None and n.family == name and not n.given and not n.additional
                  and not n.prefix and not n.suffix, at + ": N")
        else:
            check(value("n") is None, at + ": N without a name")
        check(value("tel") == (t or None), at + ": TEL %r" % value("tel"))
        if "tel" in card.contents and version == "4.0":
            check(card.contents["tel"][0].params.get("VALUE") == ["text"], at + ": TEL as text")
        check(value("note") == (note(entry) or None), at + ": NOTE")
        check(value("categories") == [dir_name], at + ": CATEGORIES %r" % value("categories"))
        check(value("x-kv-field1") == (f1 or None), at + ": X-KV-FIELD1")
        check(value("x-kv-field2") == (f2 or None), at + ": X-KV-FIELD2")
        check(value("x-kv-dir-field1") == (dir_f1 or None), at + ": X-KV-DIR-FIELD1")
        check(value("x-kv-dir-field2") == (dir_f2 or None), at + ": X-KV-DIR-FIELD2")
        check(value("x-kv-dir-place") == (str(dir_place) if dir_place > 1 else None), at + ": X-KV-DIR-PLACE")
        check(value("x-kv-empty-name") == (None if name else "TRUE"), at + ": X-KV-EMPTY-NAME")
        uid = "urn:uuid:%s" % uuid.uuid5(NAMESPACE, "%s\0%d\0%s\0%d" % (dir_name, dir_place, name, place))
        check(value("uid") == uid, at + ": UID %r, not %r" % (value("uid"), uid))
        uids.add(uid)
    check(len(uids) == len(expected), where + ": UIDs repeat")


def csv_rows(book, layout):
    if layout == "csv":
        yield ["Kind", "Directory", "Name", "T", "Field 1", "Field 2"]
        for name, field1, field2, protected, entries in book:
            yield ["D", name, "", "", field1, field2]
            for t, entry_name, f1, f2 in ([] if protected else entries):
                yield ["N", name, entry_name, t, f1, f2]
        return
    if layout == "csv-google":
        yield ["Name", "Notes", "Group Membership", "Phone 1 - Type", "Phone 1 - Value"]
    else:
        yield ["First Name", "Primary Phone", "Notes", "Categories"]
    for (dir_name, _, _, _), entry, _ in exported_entries(book):
        t, name = entry[0], entry[1]
        if layout == "csv-google":
            yield [name, note(entry), dir_name + " ::: * myContacts", "Other" if t else "", t]
        else:
            yield [name, t, note(entry), dir_name]


def check_csv(data, book, layout, where):
    bom = layout in ("csv", "csv-outlook")
    check(data.startswith(b"\xef\xbb\xbf") == bom, where + ": the byte-order mark")
    text = data.decode("utf-8-sig")
    check(text.endswith("\r\n"), where + ": the last row's CR LF")
    rows = list(csv.reader(io.StringIO(text, newline="")))
    expected = list(csv_rows(book, layout))
    check(len(rows) == len(expected), "%s: %d rows, not %d" % (where, len(rows), len(expected)))
    for number, (row, wanted) in enumerate(zip(rows, expected), 1):
        check(row == wanted, "%s: row %d: %r, not %r" % (where, number, row, wanted))


def main():
    books = [("the sample", open(os.path.join(SOURCE, "examples", "kv.phn"), "rb").read())]
    books += [("generated book %d" % i, data) for i, data in enumerate(generated_books(20261217, 25))]
    with tempfile.TemporaryDirectory() as scratch:
        for label, data in books:
            path = os.path.join(scratch, "kv.phn")
            with open(path, "wb") as f:
                f.write(data)
            book = read_book(data)
            for layout in ("vcard", "vcard4", "csv", "csv-google", "csv-outlook"):
                out = os.path.join(scratch, "out")
                run = subprocess.run([BOOKVERT, "--export=" + layout, path, out], capture_output=True)
                where = "%s, %s" % (label, layout)
                if run.returncode != 0:
                    failures.append("%s: status %d: %r" % (where, run.returncode, run.stdout + run.stderr))
                    continue
                with open(out, "rb") as f:
                    exported = f.read()
                if layout.startswith("vcard"):
                    check_vcard(exported, book, "4.0" if layout == "vcard4" else "3.0", where)
                else:
                    check_csv(exported, book, layout, where)
    for failure in failures[:50]:
        print("FAIL:", failure)
    print("%d books, %d failures" % (len(books), len(failures)))
    return 1 if failures else 0


sys.exit(main())
