// The screen quad: p in 0..1 to clip space, the scene sampled at texel centres (t0) and the
// blurred image an eighth of a texel in (t1).
vs_1_1
dcl_position v0
def c4, 0.5, 0.125, 0, 0
def c5, 2, -2, 0, 1
def c6, -1, 1, 0, 0
mul r0, v0, c5
add oPos, r0, c6
mov r1, c0
mad oT0, r1, c4.x, v0
mad oT1, r1, c4.y, v0
