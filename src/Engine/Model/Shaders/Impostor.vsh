// The impostor quad: placed by grWorldViewProj (c0-c3), the picture's rectangle by grTexTrans0
// (c4-c6, read over (u, v, 1, 1): a 2D texture matrix keeps its translation in the third row), and the haze factor in every channel of oD0 as the generated shaders work it out:
// the view depth (grWorldView c7-c9) through grHazeParams (c13), the height (grWorld c10-c12)
// and the depth again through grHazeHeight (c14).
vs_1_1
dcl_position v0
dcl_texcoord0 v7
def c15, 1, 0, 0, 0
m4x4 oPos, v0, c0
mov r4.xy, v7
mov r4.zw, c15.x
dp4 oT0.x, r4, c4
dp4 oT0.y, r4, c5
dp4 r0.x, v0, c9
dp4 r0.y, v0, c12
mov r2, c13
mov r3, c14
mad r1.y, -r0.x, r2.z, r2.w
mad r1.z, -r0.y, r3.z, r3.w
mad r1.w, -r0.x, r3.y, c15.x
min r1.y, r1.y, r1.z
max r1.x, r1.y, r1.w
mov oD0, r1.x
