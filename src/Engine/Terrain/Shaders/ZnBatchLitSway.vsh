// The compiled batch materials' swaying form: the wind as in the program form (c4 znAfs, c5
// znConst3, c6 znConst1, c7 znConst2, the sway weight v8.y, the object's (x, y) v9), placed by
// grWorldViewProj (c0-c3). The batch's vertices are in world space, so the chunk light texture's
// coordinates come from the unmoved position and znChunk (c8: x scale, y scale, u and v offsets).
// The fog factor from the moved position's view depth (grWorldView c9-c11) through grHazeParams
// (c12), as the generated shaders work it out.
vs_1_1
dcl_position v0
dcl_texcoord0 v7
dcl_texcoord1 v8
dcl_texcoord2 v9
mad r0.xy, v9.xy, c4.y, c4.w
mad r0.xy, r0.xy, c5.x, c5.y
frc r0.xy, r0.xy
mad r0.xy, r0.xy, c6.x, c6.y
mul r1.xy, r0.xy, r0.xy
mad r2.xy, r1.xy, c7.x, c7.y
mad r2.xy, r1.xy, r2.xy, c7.z
mad r2.xy, r1.xy, r2.xy, c7.w
mad r2.xy, r1.xy, r2.xy, c6.w
mad r2.xy, r1.xy, r2.xy, c6.z
mul r2.xy, r2.xy, c4.x
mul r2.xy, r2.xy, v8.y
mov r3, v0
add r3.xy, v0.xy, r2.xy
mov r3.w, c6.z
m4x4 oPos, r3, c0
mov r4, c8
mad oT0.xy, v0.xy, r4.xy, r4.zw
mov oT1.xy, v7
dp4 r5.x, r3, c11
mov r6, c12
mad oFog, -r5.x, r6.z, r6.w
