// Pass 2 of a reduced shiny chunk. Constants as in TrnShineFull.vsh. The shine fades as there;
// oT0 is the eye direction reflected about the ground's world normal, for the cube map.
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
dp3 r3.x, v3, c4
dp3 r3.y, v3, c5
dp3 r3.z, v3, c6
dp3 r3.w, r3, r3
rsq r3.w, r3.w
mul r3.xyz, r3, r3.w
dp3 r4.x, r2, r3
add r4.x, r4.x, r4.x
mad oT0.xyz, r3, r4.x, -r2
