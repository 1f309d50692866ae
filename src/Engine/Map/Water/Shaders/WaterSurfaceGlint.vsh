// The compiled glint tier's vertices: as WaterSurface.vsh, with the glint coordinates of texture
// transform 3 (c13, c14, w from c12) and the specular colour (c24) in v1's colour; the fog as
// WaterSurface.vsh's.
vs_1_1
dcl_position v0
def c25, 1, 0, 0.5, 0
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r0.w, c25.x
dp4 oT1.x, r0, c10
dp4 oT1.y, r0, c11
dp4 oT1.z, r0, c12
dp4 oT3.x, r0, c13
dp4 oT3.y, r0, c14
dp4 oT3.z, r0, c12
dp4 r1.x, v0, c15
dp4 r1.y, v0, c16
dp4 r1.z, v0, c17
mov r1.w, c25.x
dp4 oT0.x, r1, c8
dp4 oT0.y, r1, c9
add r2.xyz, c18, -r1
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.z, r2.z, r2.w
mul oT2.x, -r2.z, c19.x
mov oT2.y, c25.z
mov oD0, c21
mov r3, c24
mov r3.w, c20.w
mov oD1, r3
dp4 r3.x, v0, c6
mad oFog, -r3.x, c22.z, c22.w
