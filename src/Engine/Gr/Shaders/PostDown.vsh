// Four bilinear taps, each between four texels of the full-size source.
vs_1_1
dcl_position v0
def c4, 3, 1, 0, 0
def c5, 1, 3, 0, 0
def c6, 3, 3, 0, 0
def c7, 2, -2, 0, 1
def c8, -1, 1, 0, 0
mul r0, v0, c7
add oPos, r0, c8
mov r1, c0
add oT0, v0, r1
mul r2, r1, c4
add oT1, v0, r2
mul r2, r1, c5
add oT2, v0, r2
mul r2, r1, c6
add oT3, v0, r2
