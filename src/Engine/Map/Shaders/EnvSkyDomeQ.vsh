// The compiled sky dome's vertices: as the program path's, from the full grWorldViewProj (c0-c3,
// z and w from its w row), the cloud scroll at c4 and the haze at c5.
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord0 v7
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 r0.x, v0, c3
mov oPos.zw, r0.x
mov oT0.xy, v7
add oT1.xy, v7, c4
mov oT2.xy, v7
add oT3.xy, v7, c4
mad oFog, v5.x, c5.x, c5.y
