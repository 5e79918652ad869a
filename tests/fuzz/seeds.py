#!/usr/bin/env python3
"""Writes the fuzz targets' seed corpora (tests/fuzz/corpus/<target>/) from the bodies the
unit tests write by hand. Run from anywhere: python3 tests/fuzz/seeds.py [game folder]
The game folder (default build/game) supplies the compiled sample resource library."""
import os, shutil, struct, sys, zlib

here = os.path.dirname(os.path.abspath(__file__))
corpus = os.path.join(here, "corpus")
game = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "..", "build", "game")


def put(target, name, data):
    d = os.path.join(corpus, target)
    os.makedirs(d, exist_ok=True)
    with open(os.path.join(d, name), "wb") as f:
        f.write(data)


class Body:
    """A big-endian body at explicit offsets, as tests/wire_body.h writes them."""
    def __init__(self, n):
        self.b = bytearray(n)
    def u16(self, off, v):
        self.b[off:off + 2] = struct.pack(">H", v & 0xFFFF); return self
    def u32(self, off, v):
        self.b[off:off + 4] = struct.pack(">I", v & 0xFFFFFFFF); return self
    def text(self, off, s):
        s = s.encode() if isinstance(s, str) else s
        self.b[off:off + len(s)] = s; return self
    def bytes(self):
        return bytes(self.b)


# ---- person records (first byte: seat) -----------------------------------------------------
p256 = Body(256).u32(0, 0x01020304).text(4, "bob").text(38, "Bobby").u16(72, 1).u16(74, 7) \
    .u16(76, 1).u16(78, 15).u16(80, 2).u16(82, 0x8000).u32(84, 1111).u32(88, 2222).u32(92, 0x0001FFFF) \
    .u32(144, 0xC0A80001).u32(148, 0xDEADBEEF).u32(160, 0x0A000002).u16(164, 100).bytes()
p264 = Body(264).u32(0, 42).text(4, "carol").text(38, "C").u16(82, 0x00C0).u32(84, 10).u32(88, 20) \
    .u16(92, 0xFFFE).u16(94, 3).u16(96, 4).u32(100, 0x7FFF0005).text(104, "school").text(244, "wire").bytes()
p228 = Body(228).u32(0, 5).text(4, "dan").text(38, "D").u16(74, 3).u32(88, 1000).u32(104, 2000) \
    .u16(108, 50).u16(110, 2).u16(112, 3).u16(114, 4).u16(116, 0xFFFF).u16(118, 1).bytes()
referee = Body(48).u32(0, 900).text(4, "ref").u16(38, 1).u16(40, 5).u16(42, 7).u16(44, 3).bytes()
put("person_records", "list_256", b"\x00" + p256 + p256)
put("person_records", "list_264", b"\x01" + p264)
put("person_records", "list_228", b"\x02" + p228 * 3)
put("person_records", "referee", b"\x00" + referee)

# ---- framework records (first byte: reader index, in the order of framework_readers.h) -----
readers = ["3002", "3003", "3004", "3010", "3016", "3026", "3027", "3031", "3032", "3033", "3040",
           "3041", "3045", "font", "3021", "3009", "header"]
def fw(name, body):
    put("framework_records", name, bytes([readers.index(name)]) + body)
fw("3002", Body(8).u32(0, 7).u16(4, 4).bytes())
fw("3003", Body(12).u32(0, 7).u16(4, 0).bytes())
fw("3010", Body(28).u32(0, 0x12345678).u32(4, 5).u32(8, 9).bytes())
fw("3026", Body(8).u32(0, 7).u16(4, 1).bytes())
fw("3040", Body(228).u32(0, 7).u32(4, 8).u16(8, 2).text(28, "a note").bytes())
def chat_header(text_length):
    # person, seat, watch number, face (20 bytes), colour, size, effects, text length
    return Body(48).u32(0, 7).u16(4, 1).text(8, "SimSun").u32(28, 0x00FF00).u16(32, 12).u16(44, text_length).bytes()
font = chat_header(2)
fw("font", font)
fw("3021", chat_header(11) + b"hello there\x00")
fw("3009", chat_header(4) + b"\xc4\xe3\xba\xc3\x00")
fw("header", Body(32).u16(0, 3032).u32(4, 33).u32(8, 2).bytes())

# ---- game records (first byte: snapshot seat mask) -------------------------------------------
put("game_records", "pair", b"\x3f" + Body(20).u16(0, 3).u32(4, 0x00250005).u32(8, 0x00260005).u32(12, 7).u16(16, 96).bytes())
put("game_records", "layout", b"\x3f" + Body(20 + 4 * 2).u16(4, 10).u16(6, 8).u16(8, 2).u32(12, 0x00250005).u32(16, 0xFFFFFFFF).bytes())
snap = Body(32 + 4 * 12).u16(4, 8).u16(6, 10).u16(8, 5).u16(10, 7)
for i in range(12):
    snap.u32(32 + 4 * i, (i << 16) | 1)
put("game_records", "snapshot", b"\x03" + snap.bytes())
result = Body(150)
for s in range(6):
    result.u16(12 + 2 * s, 10 + s).u32(24 + 4 * s, -s).u32(48 + 4 * s, 100 + s).u32(72 + 4 * s, 200 + s)
put("game_records", "result", b"\x00" + result.bytes())
put("game_records", "arranged", b"\x00" + Body(8 + 4 * 2).u16(0, 2).u16(2, 1).u32(4, 0x00010002).bytes())

# ---- the receive path: pieces [kind][code u16][length u16][bytes] ---------------------------
def piece(kind, code, body):
    return struct.pack(">BHH", kind, code, len(body)) + body
put("frame_receive", "login_then_exit_answer",
    piece(1, 3010, Body(28).u32(0, 0x12345678).u32(4, 5).u32(8, 9).bytes()) + piece(1, 3032, Body(16).u32(0, 7).bytes()))
put("frame_receive", "person_list", piece(1, 3106, p256 + p256) + piece(3, 3107, p264))
put("frame_receive", "chat_and_magic", piece(1, 3021, font + b"hi\x00") + piece(1, 3040, Body(228).u32(0, 7).bytes()))
put("frame_receive", "raw_header", piece(0, 0, Body(32).u16(0, 3016).u32(4, 25).u32(8, 1).bytes()) + piece(0, 0, Body(25).u32(0, 7).bytes()))

# ---- hand review: two_steps is the archive the hand-storage test stores (two persons, two
# steps), written by CHandStorage::Serialize and kept as it was written.

# ---- local server wire: little-endian frames [u32 length][kind][payload] -----------------
def lframe(kind, payload):
    return struct.pack("<IB", len(payload), kind) + payload
guid = bytes(range(16))
call = struct.pack("<iHH", 7, 1, 4) + b"\x01" + struct.pack("<h", -2) + b"\x02" + struct.pack("<i", 9) \
    + b"\x04" + struct.pack("<I", 3) + b"abc" + b"\x06" + struct.pack("<I", 2) + "hi".encode("utf-16-le")
put("local_server_wire", "create_call", lframe(1, guid + guid) + lframe(3, call))
put("local_server_wire", "replies", lframe(2, struct.pack("<i", 0)) + lframe(4, struct.pack("<i", 0) + b"\x03" + struct.pack("<q", -5))
    + lframe(6, struct.pack("<iI", 0, 3)))
put("local_server_wire", "advise_event", lframe(5, guid) + lframe(7, struct.pack("<iH", 3, 2) + b"\x05\x00"))

# ---- proxy answers: [kind 0..3: SOCKS4, SOCKS5, SOCKS5 with password, HTTP][piece size - 1][answer]
put("proxy_reply", "socks4", b"\x00\x07" + bytes([0, 90, 0, 0, 0, 0, 0, 0]) + b"hello")
put("proxy_reply", "socks4_refused", b"\x00\x07" + bytes([0, 91, 0, 0, 0, 0, 0, 0]))
put("proxy_reply", "socks5", b"\x01\x01" + bytes([5, 0]) + bytes([5, 0, 0, 3, 4]) + b"prox" + bytes([0, 0]) + b"hi")
put("proxy_reply", "socks5_password", b"\x02\x01" + bytes([5, 2, 1, 0, 5, 0, 0, 1, 127, 0, 0, 1, 0, 80]))
put("proxy_reply", "http", b"\x03\x10HTTP/1.1 200 Connection established\r\n\r\ndata")
put("proxy_reply", "http_refused", b"\x03\x40HTTP/1.1 407 Proxy Authentication Required\r\n\r\n")

# ---- INI files ---------------------------------------------------------------------------------
put("ini", "action_config", "; comment\r\n[PUBLIC]\r\ntypecount = 3 \r\nAvactOrigionSize=120,90\r\n"
    "quoted=\"  spaced  \"\r\nhex=0x1F\r\nneg=-4\r\nword=abc\r\n[TYPE0]\r\nitem0price=十金币\r\n"
    "[public]\r\ntypecount=99\r\n".encode("gbk"))
put("ini", "names", b"[abcdefgh]\r\n[x]\r\n")

# ---- resource libraries ------------------------------------------------------------------------
def library(entries):
    """Our resource format: 'TVRS', version 1, count, 24-byte entries, then names and data."""
    out = bytearray(b"TVRS" + struct.pack("<II", 1, len(entries)) + b"\x00" * (24 * len(entries)))
    for i, (typ, name, data) in enumerate(entries):
        at = 12 + 24 * i
        tn, nn = isinstance(typ, str), isinstance(name, str)
        struct.pack_into("<BBHH", out, at, tn, nn, 0 if tn else typ, 0 if nn else name)
        if tn:
            struct.pack_into("<I", out, at + 8, len(out)); out += struct.pack("<H", len(typ)) + typ.encode()
        if nn:
            struct.pack_into("<I", out, at + 12, len(out)); out += struct.pack("<H", len(name)) + name.encode()
        struct.pack_into("<II", out, at + 16, len(out), len(data)); out += data
    return bytes(out)
wave = b"RIFF" + struct.pack("<I", 40) + b"WAVEfmt " + struct.pack("<IHHIIHH", 16, 1, 1, 8000, 8000, 1, 8) \
    + b"data" + struct.pack("<I", 4) + b"\x80" * 4
bmp = b"BM" + struct.pack("<IHHI", 70, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 2, 2, 1, 32, 0, 16, 0, 0, 0, 0) + b"\x10\x20\x30\xff" * 4
put("resource_library", "kinds", library([("WAVE", "IDW_ADV", wave), (6, 7, b"plain"), (6, 8, "连连看".encode("gbk")),
                                          (2, 100, bmp), (3, 1, bmp), (1, 2, bmp)]))
put("resource_library", "long_wave_claim", library([("WAVE", "IDW_ADV", wave[:4] + struct.pack("<I", 1000) + wave[8:47])]))
sample = os.path.join(game, "sample_res.dll")
if os.path.exists(sample):
    shutil.copy(sample, os.path.join(corpus, "resource_library", "sample_res"))

# ---- pictures ------------------------------------------------------------------------------------
def png(w, h):
    raw = b"".join(b"\x00" + b"\x33\x66\x99\xff" * w for _ in range(h))
    def chunk(t, d):
        return struct.pack(">I", len(d)) + t + d + struct.pack(">I", zlib.crc32(t + d) & 0xFFFFFFFF)
    return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", w, h, 8, 6, 0, 0, 0)) \
        + chunk(b"IDAT", zlib.compress(raw)) + chunk(b"IEND", b"")
put("picture", "rgba.png", png(4, 3))
put("picture", "top_down.bmp", b"BM" + struct.pack("<IHHI", 70, 0, 0, 54) + struct.pack("<IiiHHIIiiII", 40, 2, -2, 1, 32, 0, 16, 0, 0, 0, 0) + b"\x10\x20\x30\xff" * 4)
put("picture", "one.gif", b"GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\xff\xff\x00\x00\x00!\xf9\x04\x01\x0a\x00\x00\x00"
    b",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02D\x01\x00;")
# plain.jpg is a 4 x 4 picture saved by SDL2_image's IMG_SaveJPG (quality 90), as the imaging
# test writes its JPEG; it is kept as it was written.
