// The compiled shiny near material in one pass. c0-c3 grWorldViewProj, c4-c6 grWorld, c7
// trnShinyHeight, c8 trnShinyStep, c10 trnShinyStrength, c11 grCameraPosition. The layer and chunk
// coordinates pass on (oT0-oT3); the shine fades by the smooth step 1 - t^2 (3 - 2 t) of the
// altitude into oD0; oT4 is the eye direction reflected about the ground's world normal. The fog
// factor: the view depth (grWorldView c12-c14) through grHazeParams (c9).
vs_1_1
dcl_position v0
dcl_normal v3
dcl_texcoord0 v7
dcl_texcoord1 v8
dcl_texcoord2 v9
dcl_texcoord3 v10
def c15, 0, 1, 0, 0
m4x4 oPos, v0, c0
mov oT0.xy, v7
mov oT1.xy, v8
mov oT2.xy, v9
mov oT3.xy, v10
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r8, c8
mov r9, c15
mul r1.x, r0.z, c7.x
add r1.x, r1.x, r8.x
mul r1.x, r1.x, r8.y
max r1.x, r1.x, r9.x
min r1.x, r1.x, r9.y
mul r1.y, r1.x, r1.x
mad r1.z, r8.z, r1.x, r8.w
mul r1.y, r1.y, r1.z
add r1.y, r9.y, -r1.y
mul oD0, r1.y, c10
add r2.xyz, c11, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
dp3 r3.x, v3, c4
dp3 r3.y, v3, c5
dp3 r3.z, v3, c6
dp3 r3.w, r3, r3
rsq r3.w, r3.w
mul r3.xyz, r3, r3.w
dp3 r4.x, r2, r3
add r4.x, r4.x, r4.x
mad oT4.xyz, r3, r4.x, -r2
dp4 r5.x, v0, c14
mov r6, c9
mad oFog, -r5.x, r6.z, r6.w
