// The previous frame enlarged about the centre by its zoom: c1 = ((zoom - 1) / 2, 2 - zoom, 0, amount).
vs_1_1
dcl_position v0
def c4, 0.5, 0, 0, 0
def c5, 2, -2, 0, 1
def c6, -1, 1, 0, 0
mul r0, v0, c5
add oPos, r0, c6
mov r1, c0
mad r2, r1, c4.x, v0
mov r3, c1
mad oT0, r2, r3.y, r3.x
