#!/usr/bin/env python3
"""Writes base/text/Cp932Tables.cpp, the four character-group tables between
code page 932 (Shift-JIS) and UTF-16.

The reference mapping is glibc's iconv "CP932" converter, read through
ctypes. The program never calls iconv: only this generator does, and its
output is committed. On top of the reference mapping the engine's tables:
  - leave the user-defined area unmapped (0xF040-0xF9FC, U+E000-U+E757);
  - leave the single bytes 0x80, 0xA0 and 0xFD-0xFF and the zero code unmapped;
  - keep only encodings that decode back to the same character, which drops
    the reference's best-fit encodings (U+00A2 -> 0x8191 and the like);
  - encode the characters held both in the NEC-selected IBM extensions
    (lead bytes 0xED-0xEE) and the IBM extensions (0xFA-0xFC) to the IBM code.
The generator checks that every decodable code's character encodes and that
every encoding round-trips, and stops otherwise.

Usage: python3 tools/cp932gen/cp932gen.py [output.cpp]
"""
import ctypes
import ctypes.util
import sys

MIN_LINEAR = 16  # shortest run kept as a linear group
MAX_GAP = 12     # longest run of unmapped codes kept inside one list group

_libc = ctypes.CDLL(ctypes.util.find_library("c"), use_errno=True)
_libc.iconv_open.restype = ctypes.c_void_p
_libc.iconv_open.argtypes = [ctypes.c_char_p, ctypes.c_char_p]
_libc.iconv.restype = ctypes.c_size_t
_libc.iconv.argtypes = [ctypes.c_void_p, ctypes.POINTER(ctypes.c_char_p),
                        ctypes.POINTER(ctypes.c_size_t),
                        ctypes.POINTER(ctypes.c_char_p),
                        ctypes.POINTER(ctypes.c_size_t)]
_libc.iconv_close.argtypes = [ctypes.c_void_p]
_FAIL = ctypes.c_size_t(-1).value


class Iconv:
    def __init__(self, src, dst):
        self.cd = _libc.iconv_open(dst.encode(), src.encode())
        if self.cd is None or self.cd == _FAIL:
            sys.exit("cp932gen: iconv cannot convert %s to %s" % (src, dst))

    def __call__(self, data):
        # Reset the state so that one failed call cannot leak into the next.
        _libc.iconv(self.cd, None, None, None, None)
        inbuf = ctypes.create_string_buffer(data, len(data))
        outbuf = ctypes.create_string_buffer(16)
        ip = ctypes.c_char_p(ctypes.addressof(inbuf))
        il = ctypes.c_size_t(len(data))
        op = ctypes.c_char_p(ctypes.addressof(outbuf))
        ol = ctypes.c_size_t(16)
        r = _libc.iconv(self.cd, ctypes.byref(ip), ctypes.byref(il),
                        ctypes.byref(op), ctypes.byref(ol))
        if r == _FAIL or il.value != 0:
            return None
        return outbuf.raw[:16 - ol.value]

    def close(self):
        _libc.iconv_close(self.cd)


def sjis_bytes(code):
    return bytes([code]) if code < 0x100 else bytes([code >> 8, code & 0xFF])


def unmapped_sjis(code):
    return (code == 0 or code in (0x80, 0xA0) or 0xFD <= code <= 0xFF
            or 0xF040 <= code <= 0xF9FC)


def unmapped_unicode(u):
    return u == 0 or 0xE000 <= u <= 0xE757 or 0xD800 <= u <= 0xDFFF


def reference_tables():
    decode = Iconv("CP932", "UTF-16LE")
    encode = Iconv("UTF-16LE", "CP932")
    to_uni = [0] * 0x10000
    leads = list(range(0x81, 0xA0)) + list(range(0xE0, 0x100))
    codes = list(range(1, 0x100)) + [l * 256 + t for l in leads for t in range(0x100)]
    for code in codes:
        if unmapped_sjis(code):
            continue
        out = decode(sjis_bytes(code))
        if out is not None and len(out) == 2:
            to_uni[code] = int.from_bytes(out, "little")
    to_sjis = [0] * 0x10000
    for u in range(1, 0x10000):
        if unmapped_unicode(u):
            continue
        out = encode(u.to_bytes(2, "little"))
        if out is None or len(out) not in (1, 2):
            continue
        code = out[0] if len(out) == 1 else out[0] * 256 + out[1]
        if to_uni[code] == u:
            to_sjis[u] = code
    decode.close()
    encode.close()
    return to_uni, to_sjis


def prefer_ibm(to_uni, to_sjis):
    by_char = {}
    for code, u in enumerate(to_uni):
        if u:
            by_char.setdefault(u, []).append(code)
    for u, codes in by_char.items():
        nec = [c for c in codes if 0xED00 <= c <= 0xEEFF]
        ibm = [c for c in codes if 0xFA00 <= c <= 0xFCFF]
        if nec and ibm and len(codes) == 2:
            to_sjis[u] = ibm[0]


def check(to_uni, to_sjis):
    for code, u in enumerate(to_uni):
        if u and not to_sjis[u]:
            sys.exit("cp932gen: U+%04X (from 0x%04X) has no encoding" % (u, code))
    for u, code in enumerate(to_sjis):
        if code and to_uni[code] != u:
            sys.exit("cp932gen: U+%04X encodes to 0x%04X, which decodes elsewhere" % (u, code))


def cut(mapping):
    """Splits a mapping into linear runs and list groups (start, values)."""
    linear, listed = [], []
    in_linear = [False] * 0x10000
    c = 1
    while c < 0x10000:
        if not mapping[c]:
            c += 1
            continue
        end = c + 1
        while end < 0x10000 and mapping[end] == mapping[end - 1] + 1:
            end += 1
        if end - c >= MIN_LINEAR:
            linear.append((c, end - c, mapping[c]))
            for k in range(c, end):
                in_linear[k] = True
        c = end
    group = None
    for c in range(1, 0x10000):
        if not mapping[c] or in_linear[c]:
            continue
        if group and c - (group[0] + len(group[1])) <= MAX_GAP:
            group[1].extend([0] * (c - (group[0] + len(group[1]))))
            group[1].append(mapping[c])
        else:
            group = (c, [mapping[c]])
            listed.append(group)
    return linear, listed


def emit_table(out, name, linear, listed):
    out.append("// %s: %d linear groups, %d list groups (%d listed codes)."
               % (name, len(linear), len(listed), sum(len(v) for _, v in listed)))
    out.append("constinit const LinearCharGroup k%sLinearGroups[] = {" % name)
    for start, count, base in linear:
        out.append("    {0x%04X, %d, 0x%04X}," % (start, count, base))
    out.append("};")
    out.append("constinit const uint16_t k%sCodes[] = {" % name)
    for start, values in listed:
        out.append("    // 0x%04X" % start)
        for i in range(0, len(values), 12):
            out.append("    " + " ".join("0x%04X," % v for v in values[i:i + 12]))
    out.append("};")
    out.append("constinit const NotLinearCharGroup k%sListGroups[] = {" % name)
    offset = 0
    for start, values in listed:
        out.append("    {0x%04X, %d, k%sCodes + %d}," % (start, len(values), name, offset))
        offset += len(values)
    out.append("};")
    for kind, count in (("Linear", len(linear)), ("List", len(listed))):
        out.append("constinit const CharGroup* const k%s%s[] = {" % (name, kind))
        refs = ["&k%s%sGroups[%d]," % (name, kind, i) for i in range(count)]
        for i in range(0, len(refs), 6):
            out.append("    " + " ".join(refs[i:i + 6]))
        out.append("};")
    out.append("")


def main():
    path = sys.argv[1] if len(sys.argv) > 1 else "base/text/Cp932Tables.cpp"
    to_uni, to_sjis = reference_tables()
    prefer_ibm(to_uni, to_sjis)
    check(to_uni, to_sjis)
    out = [
        "// Generated by tools/cp932gen/cp932gen.py; do not edit by hand.",
        "// Character groups between code page 932 (Shift-JIS) and UTF-16; each",
        "// table is sorted by start and its ranges do not overlap. Constant-",
        "// initialised, read-only, so any thread may read them without a lock.",
        "#include \"base/text/CharGroups.h\"",
        "",
        "#include <iterator>",
        "",
        "namespace tpk::ut::ch {",
        "",
        "namespace {",
        "",
    ]
    sj_lin, sj_list = cut(to_uni)
    un_lin, un_list = cut(to_sjis)
    emit_table(out, "ShiftJis", sj_lin, sj_list)
    emit_table(out, "Unicode", un_lin, un_list)
    out += [
        "}  // namespace",
        "",
        "CharGroupTable ShiftJisLinearTable() { return {kShiftJisLinear, std::size(kShiftJisLinear)}; }",
        "CharGroupTable ShiftJisListTable() { return {kShiftJisList, std::size(kShiftJisList)}; }",
        "CharGroupTable UnicodeLinearTable() { return {kUnicodeLinear, std::size(kUnicodeLinear)}; }",
        "CharGroupTable UnicodeListTable() { return {kUnicodeList, std::size(kUnicodeList)}; }",
        "",
        "}  // namespace tpk::ut::ch",
        "",
    ]
    with open(path, "w") as f:
        f.write("\n".join(out))
    print("cp932gen: %d decodable codes, %d encodable characters; "
          "groups %d/%d (Shift-JIS), %d/%d (Unicode) -> %s"
          % (sum(1 for v in to_uni if v), sum(1 for v in to_sjis if v),
             len(sj_lin), len(sj_list), len(un_lin), len(un_list), path))


if __name__ == "__main__":
    main()
