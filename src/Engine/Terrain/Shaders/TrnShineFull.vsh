// Pass 2 of a full shiny chunk. c0-c3 grWorldViewProjT0-T3, c4-c6 grWorldT0-T2, c7 trnShinyHeight,
// c8 trnShinyStep, c9 grZhot, c10 trnShinyStrength, c11 grCamera, c12 trnShinyScale, c13
// trnConst0, c14 trnNScale. The shine fades by the smooth step 1 - t^2 (3 - 2 t) of the altitude
// into oD0; oT0 repeats the normal map every shiny-scale units; oT1-oT3 carry the rows that turn
// its normals to the ground's, scaled by the normal scale, with the eye direction in w.
vs_1_1
dcl_position v0
dcl_normal v3
dp4 oPos.x, v0, c0
dp4 oPos.y, v0, c1
dp4 oPos.z, v0, c2
dp4 oPos.w, v0, c3
dp4 r0.x, v0, c4
dp4 r0.y, v0, c5
dp4 r0.z, v0, c6
mov r8, c8
mov r9, c9
mul r1.x, r0.z, c7.x
add r1.x, r1.x, r8.x
mul r1.x, r1.x, r8.y
max r1.x, r1.x, r9.x
min r1.x, r1.x, r9.z
mul r1.y, r1.x, r1.x
mad r1.z, r8.z, r1.x, r8.w
mul r1.y, r1.y, r1.z
add r1.y, c13.x, -r1.y
mul oD0, r1.y, c10
add r2.xyz, c11, -r0
dp3 r2.w, r2, r2
rsq r2.w, r2.w
mul r2.xyz, r2, r2.w
mul oT0.xy, r0.xy, c12.xy
mul r3.x, v3.y, v3.y
mad r3.x, v3.z, v3.z, r3.x
rsq r3.y, r3.x
mul r3.x, r3.x, r3.y
mov r7, c14
mul r4.x, r3.x, r7.x
mul r4.y, v3.x, v3.y
mul r4.y, r4.y, -r3.y
mul r4.y, r4.y, r7.x
mul r4.z, v3.x, v3.z
mul r4.z, r4.z, -r3.y
mov r4.w, r2.x
mov oT1, r4
mov r5.x, c13.y
mul r5.y, v3.z, -r3.y
mul r5.y, r5.y, r7.x
mul r5.z, v3.y, r3.y
mov r5.w, r2.y
mov oT2, r5
mul r6.xy, v3.xy, r7.x
mov r6.z, v3.z
mov r6.w, r2.z
mov oT3, r6
