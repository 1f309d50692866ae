// The compiled near material's vertices: placed by grWorldViewProj (c0-c3), the three layer
// coordinate pairs and the chunk's coordinates passed on, and the light in the two colours the
// near pixel program lerps between: oD0 lit (lightDiffusePlusAmbient, c4), oD1 shadowed
// (lightAmbient, c5). The fog factor as the generated shaders work it out: the view depth
// (grWorldView c6-c8) through grHazeParams (c9).
vs_1_1
dcl_position v0
dcl_texcoord0 v7
dcl_texcoord1 v8
dcl_texcoord2 v9
dcl_texcoord3 v10
m4x4 oPos, v0, c0
mov oT0.xy, v7
mov oT1.xy, v8
mov oT2.xy, v9
mov oT3.xy, v10
mov oD0, c4
mov oD1, c5
dp4 r0.x, v0, c8
mov r1, c9
mad oFog, -r0.x, r1.z, r1.w
