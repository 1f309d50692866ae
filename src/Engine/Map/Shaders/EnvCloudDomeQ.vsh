// The compiled cloud dome's vertices: placed as the compiled sky dome, the upper scroll at c6,
// the haze colour (c7) with the haze through c5 as its alpha.
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord0 v7
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 r0.x, v0, c3
mov oPos.zw, r0.x
add oT0.xy, v7, c6
add oT1.xy, v7, c6
mov oD0.xyz, c7
mad oD0.w, v5.x, c5.x, c5.y
