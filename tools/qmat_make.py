#!/usr/bin/env python3
"""Compiled material images ("QMAT" version 4) built from a description and shader sources at
build time: one "GRMT" chunk, optionally a "GRSN" fixed-function fallback, and a "DX9S" chunk of
one technique ("high" unless named) with one pass, written as C++ byte arrays.

  qmat_make.py DESCRIPTION.json -o OUT.cpp

The description lists materials: {"symbol", "vertex", "pixel", "textures", "samplers" (the
material texture each sampler reads), "vertexConstants" and "pixelConstants" ({name: register, or
[register, count] for a matrix}),
"pixelVersion", "blend" (output alpha over the target), "technique", "transforms" (the creator's
transform-list position each sampler's texture matrix comes from) and "stages" (fixed-function
stages of "GRSN": op, coord, transform, flags, texture)}. Shader paths are relative to it. Without
"vertex" the pass takes a generated vertex shader, sampler n reading vertex coordinate set 0.
Optional: "techniques" ([{"name", "pixelVersion", "vertexVersion"}], each with the same pass, in
place of the one "technique"), "samplerStates" (per sampler, {state number: value} in place of the
default block), "vertexIndex" (the pass's vertex-shader index in place of the usual one) and
"cubeTextures" (the material textures that are cube maps, which the creator's textures must match).
"""
import argparse
import json
import os
import struct
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import shasm  # noqa: E402
from qmat import Blob, grmt, grsn, image  # noqa: E402

# Render states (bit = state number) the stored-shader blocks may set: alpha test off, and the blend.
D3DRS_ALPHATESTENABLE, D3DRS_SRCBLEND, D3DRS_DESTBLEND, D3DRS_ALPHABLENDENABLE = 15, 19, 20, 27
D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA = 5, 6
GENERATED = 0xFFFFFFFF  # a vertex shader index past the shaders
PASS_TEXTURE_MATRICES = 0x800  # pass option: the device loads the stage texture matrices
# Sampler states: clamped, bilinear, no mip levels.
D3DSAMP_ADDRESSU, D3DSAMP_ADDRESSV, D3DSAMP_MAGFILTER, D3DSAMP_MINFILTER, D3DSAMP_MIPFILTER = 1, 2, 5, 6, 7
SAMPLER_STATES = {D3DSAMP_ADDRESSU: 3, D3DSAMP_ADDRESSV: 3, D3DSAMP_MAGFILTER: 2, D3DSAMP_MINFILTER: 2,
                  D3DSAMP_MIPFILTER: 0}


def state_block(states, masks):
    words = [0] * masks
    for state in states:
        words[state // 32] |= 1 << (state % 32)
    return words + [states[s] for s in sorted(states)]


def shader_record(b, name, tokens, constants):
    b.raw(b"SHAD")
    size_at = len(b.data)
    b.u32(0)
    b.u32(len(tokens))
    b.off(f"{name}tokens")
    b.u32(len(constants))
    b.off(f"{name}regs")
    b.off(f"{name}names")
    b.label(f"{name}tokens")
    for token in tokens:
        b.u32(token)
    b.label(f"{name}regs")
    for _, register in constants:
        # A bare register holds one vector; [register, count] a matrix of count rows.
        first, count = register if isinstance(register, list) else (register, 1)
        b.u32(first | count << 16)
    b.label(f"{name}names")
    for i, _ in enumerate(constants):
        b.off(f"{name}name{i}")
    for i, (constant, _) in enumerate(constants):
        b.label(f"{name}name{i}")
        b.raw(constant.encode() + b"\0")
    b.align()
    struct.pack_into("<I", b.data, size_at, len(b.data) - size_at - 4)


def dx9s(material, vertex, pixel):
    """Shader 0 the pixel program, shader 1 the vertex program (none: generated); one sampler
    block per sampler."""
    samplers = material["samplers"]
    b = Blob()
    b.u32(len(samplers))
    b.off("blocks")
    b.u32(2 if vertex else 1)
    b.off("shaders")
    b.u32(len(material.get("techniques", [None])))
    b.off("techs")
    b.label("blocks")
    for s in range(len(samplers)):
        b.off(f"block{s}")
    blocks = material.get("samplerStates", [SAMPLER_STATES] * len(samplers))
    for s, texture in enumerate(samplers):
        block = state_block({int(state): value for state, value in blocks[s].items()}, 1)
        b.label(f"block{s}")
        b.u32(texture)
        b.u32(len(block))
        b.off(f"blockwords{s}")
        b.label(f"blockwords{s}")
        for word in block:
            b.u32(word)
    b.label("shaders")
    b.off("pixel")
    if vertex:
        b.off("vertex")
    b.label("pixel")
    shader_record(b, "ps", pixel, sorted(material.get("pixelConstants", {}).items()))
    if vertex:
        b.label("vertex")
        shader_record(b, "vs", vertex, sorted(material.get("vertexConstants", {}).items()))
    techniques = material.get("techniques", [{"name": material.get("technique", "high"),
                                              "pixelVersion": material["pixelVersion"]}])
    size_ats = []
    b.label("techs")
    for t in range(len(techniques)):
        b.off(f"tech{t}")
    for t, technique in enumerate(techniques):
        b.label(f"tech{t}")
        b.raw(b"TECH")
        size_ats.append(len(b.data))
        b.u32(0)
        b.off(f"techname{t}")
        b.u32(0)
        b.u32(1)
        b.off("passes")
        b.u16(int(technique["pixelVersion"], 16))
        b.u16(int(technique.get("vertexVersion", "0x0101"), 16))
    b.label("passes")
    b.off("pass")
    b.label("pass")
    b.raw(b"PASS")
    psize_at = len(b.data)
    b.u32(0)
    states = {D3DRS_ALPHATESTENABLE: 0, D3DRS_ALPHABLENDENABLE: 0}
    if material.get("blend"):
        states.update({D3DRS_ALPHABLENDENABLE: 1, D3DRS_SRCBLEND: D3DBLEND_SRCALPHA,
                       D3DRS_DESTBLEND: D3DBLEND_INVSRCALPHA})
    render = state_block(states, 2)
    b.u32(len(render))
    b.off("states")
    b.u32(len(samplers))
    b.off("samplerindexes")
    b.u32(0)  # the pixel shader
    b.u32(material.get("vertexIndex", 1 if vertex else GENERATED))  # the stored vertex shader, or a generated one
    b.u32(0 if vertex else len(samplers))  # texture coordinates of a generated shader
    b.off("coords")
    b.off("transforms")
    b.u32(0)
    # Options: no culling, the device's fog colour; the texture matrices loaded when a sampler has one.
    b.u32(PASS_TEXTURE_MATRICES if any(t != 0xFFFFFFFF for t in material.get("transforms", [])) else 0)
    b.label("states")
    for word in render:
        b.u32(word)
    b.label("samplerindexes")
    for s in range(len(samplers)):
        b.u32(s)
    b.label("coords")
    if not vertex:
        for _ in samplers:
            b.u32(0)  # vertex coordinate set 0
    b.label("transforms")
    for s in range(len(samplers)):
        b.u32(material.get("transforms", [0xFFFFFFFF] * len(samplers))[s])
    struct.pack_into("<I", b.data, psize_at, len(b.data) - psize_at - 4)
    for t, technique in enumerate(techniques):
        b.label(f"techname{t}")
        b.raw(technique["name"].encode() + b"\0")
        b.align()
    for size_at in size_ats:
        struct.pack_into("<I", b.data, size_at, len(b.data) - size_at - 4)
    return b.done()


def assemble(path):
    with open(path) as f:
        tokens = shasm.assemble(f.read())
    faults = shasm.validate(tokens)
    if faults:
        raise shasm.AsmError(f"{path}: " + "; ".join(faults))
    return tokens


def build(material, folder):
    vertex = assemble(os.path.join(folder, material["vertex"])) if "vertex" in material else None
    pixel = assemble(os.path.join(folder, material["pixel"]))
    textures = material["textures"]
    mask = (1 << textures) - 1
    stages = material.get("stages", [])
    transforms = len({t for t in material.get("transforms", []) if t != 0xFFFFFFFF})
    types = sum(1 << t for t in material.get("cubeTextures", []))
    head = grmt(coord_sets=1 if stages else 0, textures=textures, transforms=transforms, sort_index=0,
                types=types, masks=(mask,) * 4)
    network = [(b"GRSN", grsn(stages))] if stages else []
    return image([(b"GRMT", head)] + network + [(b"DX9S", dx9s(material, vertex, pixel))])


def write_cpp(out, source, images):
    with open(out, "w", newline="\n") as f:
        f.write(f"// Made by tools/qmat_make.py from {os.path.basename(source)} at build time.\n")
        f.write("#include <cstdint>\n")
        for symbol, data in images:
            rows = [", ".join(f"0x{v:02X}" for v in data[i:i + 16]) for i in range(0, len(data), 16)]
            f.write(f"\nextern const uint8_t {symbol}[];\nextern const uint32_t {symbol}Size;\n")
            f.write(f"const uint8_t {symbol}[] = {{\n    " + ",\n    ".join(rows) + ",\n};\n")
            f.write(f"const uint32_t {symbol}Size = {len(data)};\n")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("description")
    parser.add_argument("-o", required=True)
    args = parser.parse_args()
    with open(args.description) as f:
        materials = json.load(f)
    folder = os.path.dirname(os.path.abspath(args.description))
    try:
        images = [(m["symbol"], build(m, folder)) for m in materials]
    except (shasm.AsmError, OSError, KeyError, ValueError) as err:
        print(f"{args.description}: {err}", file=sys.stderr)
        return 1
    write_cpp(args.o, args.description, images)
    return 0


if __name__ == "__main__":
    sys.exit(main())
