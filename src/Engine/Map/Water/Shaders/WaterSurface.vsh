// The water surface's vertices on the program path: the bump read at the world position through
// texture transform 0 (c8, c9), the reflection at the view position through transform 1 (c10-c12,
// divided by its third row), the fresnel ramp at the view's cosine to the vertical scaled by
// waterFresnel (c19); waterAbsorption (c21) and waterPattern (c20) as the two colours; the fog
// from the view depth (grWorldView's third row, c6) by the haze parameters the compiled form
// puts at c22.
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
mov oD1, c20
dp4 r3.x, v0, c6
mad oFog, -r3.x, c22.z, c22.w
