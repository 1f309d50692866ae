// The compiled batch materials' still form: placed by grWorldViewProj (c0-c3); the chunk light
// texture's coordinates from the world position and znChunk (c8: x scale, y scale, u and v
// offsets); the atlas (v7) passed on. The fog factor as the generated shaders work it out: the
// view depth (grWorldView c9-c11) through grHazeParams (c12).
vs_1_1
dcl_position v0
dcl_texcoord0 v7
m4x4 oPos, v0, c0
mov r4, c8
mad oT0.xy, v0.xy, r4.xy, r4.zw
mov oT1.xy, v7
dp4 r0.x, v0, c11
mov r1, c12
mad oFog, -r0.x, r1.z, r1.w
