// Four taps along the horizontal axis: c1 = (1 / width, 1 / height, 0, scale) of the source.
vs_1_1
dcl_position v0
def c4, 0.5, 0, 0, 0
def c5, -2.24766, 0, 0, 0
def c6, -0.444672, 0, 0, 0
def c7, 1.33924, 0, 0, 0
def c8, 3.0, 0, 0, 0
def c9, 2, -2, 0, 1
def c10, -1, 1, 0, 0
mul r0, v0, c9
add oPos, r0, c10
mov r1, c1
mad r2, r1, c4.x, v0
mul r3, r1.w, r1.x
mul r4, r3, c5
add oT0, r2, r4
mul r4, r3, c6
add oT1, r2, r4
mul r4, r3, c7
add oT2, r2, r4
mul r4, r3, c8
add oT3, r2, r4
