#!/usr/bin/env python3
"""Generate the five conversion resources compiled into qzBaseLibrary (StrFuncs).

    tools/gen_strfuncs_tables.py [OUTPUT_DIR]   (default Sources/qzBaseLibrary/Resources)

Sources (Debian 12):
  * glibc iconv (package libc6), reached through ctypes: converters "GB2312",
    "BIG5" and "GBK".  GBK bytes are always produced by glibc's "GBK", the same
    converter the library's own code page table comes from.
  * Unihan 15.0 (package unicode-data, /usr/share/unicode/Unihan_*.txt.bz2):
    kMandarin, kXHC1983, kTGHZ2013, kHanyuPinyin (readings);
    kTraditionalVariant, kSimplifiedVariant (simplified/traditional pairs).
  * OpenCC 1.1.6 character tables STCharacters and TSCharacters (packages
    libopencc-data/libopencc1.1 ship them as .ocd2; the opencc package's
    opencc_dict turns them into text).  Unihan lists a character's variants in
    code point order; OpenCC lists them with the customary form first, so
    OpenCC decides which form is preferred and Unihan fills in where OpenCC has
    no entry.

Outputs, all fixed in size, so that the tables keep the layout the unit reads:
  GBToBIG5      48316 bytes  2 bytes per code c = A1A1..FFFE at 2*(c-A1A1):
                             the BIG5 code (lead byte first), two blanks if none
  BIG5ToGB      45438 bytes  2 bytes per code c = A140..F9FE at 2*(c-A140):
                             the GB2312 code, two blanks if none
  GBKSimple      5192 bytes  2596 simplified characters in GBK
  GBKTradition   5192 bytes  the 2596 traditional characters, position by position
  GBKSpell      31275 bytes  lines "<character><pinyin with tone marks>" in GBK,
                             joined by CR LF

How each is chosen:
  GBToBIG5  every GB2312 character: glibc's GB2312->BIG5 where it converts;
            otherwise the character's traditional forms (OpenCC, then Unihan)
            in order of preference, the first that BIG5 holds.
  BIG5ToGB  every BIG5 character: glibc's BIG5->GB2312 where it converts;
            otherwise its simplified forms (OpenCC, then Unihan), the first
            that GB2312 holds.
  GBKSimple/GBKTradition
            pairs (s, t) of two different GBK double-byte characters where t is
            OpenCC's preferred traditional form of s, in GBK code order of s
            (where several s share one t, the pair of t's preferred simplified
            form last); the unit fills its tables in file order, a later pair
            overwriting an earlier one.  The tables hold 2596 pairs: OpenCC gives 2594, and
            the places left go to traditional characters that no pair names
            yet, with their preferred simplified form (OpenCC, then Unihan)
            when that form has a pair of its own, in GBK code order of t; they
            come first, so that each simplified character's own pair wins.
  GBKSpell  the 3755 GB2312 level-1 characters in code order, then level-2
            characters in code order while their lines fit the resource's
            size, the last few picked (earliest in code order first) so that
            they fill it exactly.  A reading is kMandarin's first; one in the neutral
            tone becomes the first toned reading of the same syllable in
            kXHC1983, kTGHZ2013 or kHanyuPinyin (啊 -> ā), as character tables
            cite characters; a reading GBK cannot write falls back to the next
            reading the dictionaries give.

Rerunning the script gives the same bytes.
"""
import bz2
import os
import subprocess
import sys
import tempfile
import unicodedata

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from gen_ansi_codepage import libc  # noqa: E402  (glibc's iconv through ctypes)

import ctypes  # noqa: E402

UNIHAN = "/usr/share/unicode"
OPENCC = "/usr/share/opencc"

GB_TO_BIG5_SIZE = 48316
BIG5_TO_GB_SIZE = 45438
PAIR_COUNT = 2596
SPELL_SIZE = 31275


class Iconv:
    """One glibc iconv conversion; convert() answers None when iconv refuses."""

    def __init__(self, to, frm):
        self.cd = libc.iconv_open(to.encode(), frm.encode())
        if self.cd == ctypes.c_void_p(-1).value:
            sys.exit("iconv cannot convert %s to %s" % (frm, to))

    def convert(self, raw):
        libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(raw, len(raw))
        outbuf = ctypes.create_string_buffer(64)
        inp = ctypes.c_char_p(ctypes.addressof(inbuf))
        outp = ctypes.c_char_p(ctypes.addressof(outbuf))
        inleft = ctypes.c_size_t(len(raw))
        outleft = ctypes.c_size_t(64)
        r = libc.iconv(self.cd, ctypes.byref(inp), ctypes.byref(inleft), ctypes.byref(outp), ctypes.byref(outleft))
        if r == ctypes.c_size_t(-1).value or inleft.value != 0:
            return None
        r = libc.iconv(self.cd, None, None, ctypes.byref(outp), ctypes.byref(outleft))  # flush
        if r == ctypes.c_size_t(-1).value:
            return None
        return outbuf.raw[:64 - outleft.value]


class Charset:
    """A double-byte character set as glibc sees it: character <-> two bytes."""

    def __init__(self, name, leads, trails):
        dec = Iconv("UTF-32LE", name)
        self.to_char = {}
        self.to_code = {}
        for lead in leads:
            for trail in trails:
                code = bytes([lead, trail])
                out = dec.convert(code)
                if not out or len(out) != 4:
                    continue
                ch = chr(int.from_bytes(out, "little"))
                self.to_char[code] = ch
                self.to_code.setdefault(ch, code)  # first code in code order wins

    def code(self, ch):
        return self.to_code.get(ch)


def gbk_text(text, gbk_enc):
    return gbk_enc.convert(text.encode("utf-32-le"))


def read_unihan(name, fields):
    data = {f: {} for f in fields}
    with bz2.open(os.path.join(UNIHAN, name), "rt", encoding="utf-8") as f:
        for line in f:
            if line.startswith("#") or not line.strip():
                continue
            cp, field, value = line.rstrip("\n").split("\t")
            if field in data:
                data[field][chr(int(cp[2:], 16))] = value
    return data


def read_opencc(name):
    """An OpenCC character table as {character: [forms, preferred first]}."""
    with tempfile.TemporaryDirectory() as tmp:
        txt = os.path.join(tmp, name + ".txt")
        subprocess.run(["opencc_dict", "-i", os.path.join(OPENCC, name + ".ocd2"), "-o", txt,
                        "-f", "ocd2", "-t", "text"], check=True)
        table = {}
        with open(txt, encoding="utf-8") as f:
            for line in f:
                key, forms = line.rstrip("\n").split("\t")
                table[key] = forms.split(" ")
    return table


def variants(unihan_field):
    return {ch: [chr(int(v.split("<")[0][2:], 16)) for v in value.split(" ")]
            for ch, value in unihan_field.items()}


def forms(ch, opencc, unihan):
    """The other forms of a character, preferred first: OpenCC, then Unihan."""
    out = []
    for f in opencc.get(ch, []) + unihan.get(ch, []):
        if f != ch and f not in out:
            out.append(f)
    return out


def preferred(ch, opencc, unihan):
    """The preferred other form, or None when the character is its own form."""
    cands = opencc.get(ch) or unihan.get(ch) or []
    return cands[0] if cands and cands[0] != ch else None


def cross_table(size, first_code, src_name, dst_name, src, dst, src_forms):
    """A GB<->BIG5 table: iconv's direct answer, else the first form dst holds."""
    direct = Iconv(dst_name, src_name)
    out = bytearray(b"  " * (size // 2))
    for code, ch in src.to_char.items():
        index = (code[0] << 8 | code[1]) - first_code
        if not 0 <= index < size // 2:
            continue
        target = direct.convert(code)
        if target is None or len(target) != 2:
            target = next((dst.code(f) for f in src_forms(ch) if dst.code(f)), None)
        if target is not None:
            out[2 * index:2 * index + 2] = target
    return bytes(out)


def simple_tradition(gbk, st, ts, simp_var):
    def in_gbk(ch):
        return ch is not None and gbk.code(ch) is not None

    def order(ch):
        return gbk.code(ch)

    main = []
    for s in sorted((c for c in st if in_gbk(c)), key=order):
        t = preferred(s, st, {})
        if in_gbk(t):
            main.append((s, t))
    # Where several characters share one traditional form, the pair with the
    # form's preferred simplified character goes last, so it wins back.
    main.sort(key=lambda pair: preferred(pair[1], ts, simp_var) == pair[0])
    if len(main) > PAIR_COUNT:
        sys.exit("%d preferred pairs do not fit %d places" % (len(main), PAIR_COUNT))
    named = {t for _, t in main}
    converted = {s for s, _ in main}
    extra = []
    for t in sorted((c for c in set(ts) | set(simp_var) if in_gbk(c) and c not in named), key=order):
        s = preferred(t, ts, simp_var)
        if s in converted:  # s keeps its own preferred pair, which comes later
            extra.append((s, t))
    pairs = extra[:PAIR_COUNT - len(main)] + main
    if len(pairs) != PAIR_COUNT:
        sys.exit("only %d simplified/traditional pairs" % len(pairs))
    simple = b"".join(gbk.code(s) for s, _ in pairs)
    tradition = b"".join(gbk.code(t) for _, t in pairs)
    return simple, tradition


def syllable(reading):
    """A reading without its tone: letters only, ü kept."""
    plain = "".join(c for c in unicodedata.normalize("NFD", reading) if not unicodedata.combining(c))
    return unicodedata.normalize("NFC", plain.replace("u\u0308", "ü"))


def readings(ch, rd):
    """The character's readings, the one to cite first."""
    out = []
    mandarin = rd["kMandarin"].get(ch, "").split()
    dictionary = []
    for field in ("kXHC1983", "kTGHZ2013", "kHanyuPinyin"):
        for entry in rd[field].get(ch, "").split():
            dictionary += entry.split(":", 1)[1].split(",")
    if mandarin:
        first = mandarin[0]
        if syllable(first) == first:  # neutral tone: cite the toned form
            toned = [r for r in dictionary if syllable(r) == first and r != first]
            if toned:
                out.append(toned[0])
        out += mandarin
    for r in dictionary:
        if r not in out:
            out.append(r)
    return out


def spell(gb2312, gbk_enc, rd):
    def line(code):
        ch = gb2312.to_char.get(code)
        if ch is None:
            return None
        for r in readings(ch, rd):
            raw = gbk_text(r, gbk_enc)
            if raw is not None:
                return gbk_text(ch, gbk_enc) + raw
        return None

    level1 = [bytes([a, b]) for a in range(0xB0, 0xD8) for b in range(0xA1, 0xFF)]
    level2 = [bytes([a, b]) for a in range(0xD8, 0xF8) for b in range(0xA1, 0xFF)]
    lines = [line(c) for c in level1 if c in gb2312.to_char]
    if None in lines or len(lines) != 3755:
        sys.exit("a level-1 character has no reading")
    size = sum(map(len, lines)) + 2 * (len(lines) - 1)
    more = [t for t in map(line, level2) if t is not None]
    # Level-2 lines while plenty of room is left, then the first of the next
    # lines in code order (earliest first) that fill the rest exactly.
    while more and SPELL_SIZE - size - 2 - len(more[0]) >= 32:
        text = more.pop(0)
        lines.append(text)
        size += 2 + len(text)

    def fill(start, gap):
        if gap == 0:
            return []
        for i in range(start, min(len(more), start + 64)):
            if 2 + len(more[i]) <= gap:
                rest = fill(i + 1, gap - 2 - len(more[i]))
                if rest is not None:
                    return [more[i]] + rest
        return None

    chosen = fill(0, SPELL_SIZE - size)
    if chosen is None:
        sys.exit("no level-2 lines fill GBKSpell")
    lines += chosen
    out = b"\r\n".join(lines)
    if len(out) != SPELL_SIZE:
        sys.exit("GBKSpell came to %d bytes" % len(out))
    return out


def main():
    outdir = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "Sources", "qzBaseLibrary", "Resources")
    gb2312 = Charset("GB2312", range(0xA1, 0xFF), range(0xA1, 0xFF))
    big5 = Charset("BIG5", range(0xA1, 0xFA), list(range(0x40, 0x7F)) + list(range(0xA1, 0xFF)))
    gbk = Charset("GBK", range(0x81, 0xFF), [t for t in range(0x40, 0xFF) if t != 0x7F])
    gbk_enc = Iconv("GBK", "UTF-32LE")

    st = read_opencc("STCharacters")
    ts = read_opencc("TSCharacters")
    var = read_unihan("Unihan_Variants.txt.bz2", ["kTraditionalVariant", "kSimplifiedVariant"])
    trad_var = variants(var["kTraditionalVariant"])
    simp_var = variants(var["kSimplifiedVariant"])
    rd = read_unihan("Unihan_Readings.txt.bz2", ["kMandarin", "kXHC1983", "kTGHZ2013", "kHanyuPinyin"])

    tables = {
        "GBToBIG5": cross_table(GB_TO_BIG5_SIZE, 0xA1A1, "GB2312", "BIG5", gb2312, big5,
                                lambda ch: forms(ch, st, trad_var)),
        "BIG5ToGB": cross_table(BIG5_TO_GB_SIZE, 0xA140, "BIG5", "GB2312", big5, gb2312,
                                lambda ch: forms(ch, ts, simp_var)),
    }
    tables["GBKSimple"], tables["GBKTradition"] = simple_tradition(gbk, st, ts, simp_var)
    tables["GBKSpell"] = spell(gb2312, gbk_enc, rd)

    os.makedirs(outdir, exist_ok=True)
    for name, data in tables.items():
        with open(os.path.join(outdir, name), "wb") as f:
            f.write(data)
        print("%-13s %6d bytes" % (name, len(data)))


if __name__ == "__main__":
    main()
