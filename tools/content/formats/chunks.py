"""The chunk container of the base library: the magic "zkvw", a type byte, then chunks of
{u32 id, u32 size, bytes}, all little-endian.

  container(file_type, chunks)  -> bytes; chunks are (id, bytes) pairs in file order
  read(data)                    -> (file_type, {id: bytes}) as the program indexes them: a chunk
                                   running past the end stops the walk, an empty chunk is dropped,
                                   a repeated id replaces the earlier chunk; None for a bad header
"""
import struct

MAGIC = b"zkvw"
TYPE_MAX = 8


def container(file_type, chunks):
    out = bytearray(MAGIC + bytes([file_type]))
    for chunk_id, data in chunks:
        out += struct.pack("<II", chunk_id, len(data)) + data
    return bytes(out)


def read(data):
    if len(data) < 5 or data[:4] != MAGIC or data[4] > TYPE_MAX:
        return None
    found = {}
    at = 5
    while len(data) - at >= 8:
        chunk_id, size = struct.unpack_from("<II", data, at)
        at += 8
        if size > len(data) - at:
            break
        if size:
            found[chunk_id] = bytes(data[at:at + size])
        at += size
    return data[4], found
