#!/usr/bin/env python3
# Writes the seed corpora under tests/fuzz/corpus/ (run from anywhere; the
# committed seeds are its output, so re-running it changes nothing). Inputs
# the fuzzer found that once broke something are kept beside these, under
# names starting with "crash-" or "regress-", and are not written here.
import os, random, struct, zlib

here = os.path.dirname(os.path.abspath(__file__))
root = os.path.dirname(here)
corpus = os.path.join(here, "corpus")


def put(target, name, data):
    os.makedirs(os.path.join(corpus, target), exist_ok=True)
    with open(os.path.join(corpus, target, name), "wb") as f:
        f.write(data)


def wav(data, channels=1, rate=48000, bits=16, fmt_size=16, audio_format=1,
        chunk_size=None, data_size=None, middle=b""):
    fmt = struct.pack("<hHIIHH", audio_format, channels, rate,
                      rate * channels * bits // 8, channels * bits // 8, bits)
    fmt = fmt + b"\0" * (fmt_size - 16) if fmt_size > 16 else fmt
    body = b"WAVE" + b"fmt " + struct.pack("<I", fmt_size) + fmt + middle
    body += b"data" + struct.pack("<I", len(data) if data_size is None else data_size) + data
    size = len(body) if chunk_size is None else chunk_size
    return b"RIFF" + struct.pack("<I", size) + body


def png_chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload +
            struct.pack(">I", zlib.crc32(kind + payload) & 0xffffffff))


def png(width, height, rows=None, colour_type=6, depth=8):
    header = struct.pack(">IIBBBBB", width, height, depth, colour_type, 0, 0, 0)
    if rows is None:
        rows = b"".join(b"\0" + b"\x80" * (width * 4) for _ in range(height))
    return (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", header) +
            png_chunk(b"IDAT", zlib.compress(rows)) + png_chunk(b"IEND", b""))


random.seed(20240101)
samples = struct.pack("<8h", 0, 1000, -1000, 32767, -32768, 5, -5, 0)
put("wav", "jump.wav", open(os.path.join(root, "data", "jump.wav"), "rb").read())
put("wav", "mono16.wav", wav(samples))
put("wav", "stereo44k.wav", wav(samples, channels=2, rate=44100))
put("wav", "odd_data.wav", wav(samples + b"\x01"))
put("wav", "empty_data.wav", wav(b""))
put("wav", "header_only_43.wav", wav(samples)[:43])
put("wav", "chunk_size_lies.wav", wav(samples, chunk_size=0x7ffffff0))
put("wav", "data_size_lies.wav", wav(samples, data_size=0xfffffff0))
put("wav", "extensible.wav", wav(samples, fmt_size=40, audio_format=-2))
put("wav", "float.wav", wav(samples, audio_format=3))
put("wav", "list_chunk.wav", wav(samples, middle=b"LIST" + struct.pack("<I", 4) + b"INFO"))
put("wav", "png_named_wav.wav", open(os.path.join(root, "data", "heart.png"), "rb").read()[:64])

put("png", "heart_container.png",
    open(os.path.join(root, "data", "heart_container.png"), "rb").read())
put("png", "tiny_rgba.png", png(3, 2))
put("png", "gray.png", png(4, 4, rows=b"".join(b"\0" + bytes([i * 16] * 4) for i in range(4)),
                           colour_type=0))
put("png", "sixteen_bit.png", png(2, 2, rows=b"".join(b"\0" + b"\x12\x34" * 8 for _ in range(2)),
                                  depth=16))
put("png", "truncated.png", open(os.path.join(root, "data", "heart.png"), "rb").read()[:200])
put("png", "claims_65535.png", png(65535, 65535, rows=b"\0" * 64))
put("png", "random.png", bytes(random.randrange(256) for _ in range(512)))
put("png", "empty.png", b"")
# A 3 x 2 picture whose data inflates to 16 MiB of zeros: refused once the
# data runs past the few bytes its header needs, before the memory is taken.
put("png", "inflates_past_header.png", png(3, 2, rows=b"\0" * (16 << 20)))

# Game scripts: four bytes a frame, dt choice (Escape held when its high
# nibble is 15) then 21 button bits (button order: left right up down z x s a
# escape f1 .. f12; the escape bit itself is ignored).
B = {name: 1 << i for i, name in enumerate(
    "left right up down z x s a escape f1 f2 f3 f4 f5 f6 f7 f8 f9 f10 f11 f12".split())}
STEP, SLIVER, NONE, SEVERAL, STALL = 2, 1, 0, 3, 4


def frames(*items):
    out = b""
    for dt, held in items:
        out += bytes([dt]) + struct.pack("<I", held)[:3]
    return out


def keys(*names):
    held = 0
    for n in names:
        held |= B[n]
    return held


start = [(STEP, 0), (STEP, keys("z")), (STEP, 0)]
put("game", "title_only", frames(*[(STEP, 0)] * 10))
put("game", "start_and_run_right", frames(*start, *[(STEP, keys("right"))] * 120))
put("game", "jumps", frames(*start, *[(STEP, keys("z") if i % 20 < 8 else 0) for i in range(160)]))
put("game", "hook_throw_pull", frames(*start, *[(STEP, keys("x") if i % 30 < 5 else keys("up", "s"))
                                                for i in range(150)]))
put("game", "stalls_and_slivers", frames(*start, *[(dt, keys("left")) for dt in
                                                   [STALL, SLIVER, NONE, SEVERAL] * 40]))
put("game", "debug_keys", frames(*start, (STEP, keys("f3")), (STEP, 0), (STEP, keys("f4")),
                                 (STEP, 0), (STEP, keys("f5")), (STEP, 0), *[(STEP, keys("right"))] * 30))
put("game", "escape", frames(*start, (0xF0 | STEP, 0), (STEP, 0)))
put("game", "random", bytes(random.randrange(256) for _ in range(4000)))
