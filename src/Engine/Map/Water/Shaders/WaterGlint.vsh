// The sun's glint over the surface: the glint read at the view position through texture transform
// 3 (c13, c14 and the projection's w from transform 1's third row, c12); waterSpecularColor (c24);
// the fog as WaterSurface.vsh's.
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
dp4 oT0.x, r0, c13
dp4 oT0.y, r0, c14
dp4 oT0.z, r0, c12
mov oD0, c24
dp4 r3.x, v0, c6
mad oFog, -r3.x, c22.z, c22.w
