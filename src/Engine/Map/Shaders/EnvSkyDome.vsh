// The sky dome's vertices on the program path: x and y placed by rows c0, c1, z and w both from
// row c2 so the dome lies on the far plane; the sky read at uv, the cloud layer scrolled by c3;
// the haze from the grey of the vertex colour through c4 (scale, offset).
vs_1_1
dcl_position v0
dcl_color v5
dcl_texcoord0 v7
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 r0.x, v0, c2
mov oPos.zw, r0.x
mov oT0.xy, v7
add oT1.xy, v7, c3
mov oT2.xy, v7
add oT3.xy, v7, c3
mad oFog, v5.x, c4.x, c4.y
