// The cloud dome's vertices on the program path: placed as the sky dome; both upper layers
// scrolled by c5; the colour is the fog colour (c6) with the haze (through c4) as its alpha.
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord0 v7
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 r0.x, v0, c2
mov oPos.zw, r0.x
add oT0.xy, v7, c5
add oT1.xy, v7, c5
mov oD0.xyz, c6
mad oD0.w, v5.x, c4.x, c4.y
