// The compiled near material's vertices: placed by grWorldViewProj (c0-c3), the three layer
// coordinate pairs and the chunk's coordinates passed on, and the light in the two colours the
// near pixel program lerps between: oD0 lit (lightDiffusePlusAmbient, c4), oD1 shadowed
// (lightAmbient, c5).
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
