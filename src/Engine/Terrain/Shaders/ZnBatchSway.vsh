// Ground-cover batches swaying in the wind. c3 znAfs (amplitude, frequency, 0, phase), c4 znConst3,
// c5 znConst1, c6 znConst2 (the cosine series), c8-c11 grViewProjT0-T3, c12-c14 grWorldViewT0-T2,
// c15-c16 grTexTrans0T0-T1. Each component k of the object's world (x, y) (v9) gives
// a = frequency x k + phase, wrapped a quarter turn ahead into [-pi, pi) so that the series is
// sin(a); the vertex moves by amplitude x sin(a) x its sway weight (v8.y). The unmoved position
// goes through the view and the texture transform to the chunk light texture (oT0); oT1 is the
// atlas (v7).
vs_1_1
dcl_position v0
dcl_texcoord0 v7
dcl_texcoord1 v8
dcl_texcoord2 v9
mad r0.xy, v9.xy, c3.y, c3.w
mad r0.xy, r0.xy, c4.x, c4.y
frc r0.xy, r0.xy
mad r0.xy, r0.xy, c5.x, c5.y
mul r1.xy, r0.xy, r0.xy
mad r2.xy, r1.xy, c6.x, c6.y
mad r2.xy, r1.xy, r2.xy, c6.z
mad r2.xy, r1.xy, r2.xy, c6.w
mad r2.xy, r1.xy, r2.xy, c5.w
mad r2.xy, r1.xy, r2.xy, c5.z
mul r2.xy, r2.xy, c3.x
mul r2.xy, r2.xy, v8.y
mov r3, v0
add r3.xy, v0.xy, r2.xy
mov r3.w, c5.z
dp4 oPos.x, r3, c8
dp4 oPos.y, r3, c9
dp4 oPos.z, r3, c10
dp4 oPos.w, r3, c11
mov r4, v0
mov r4.w, c5.z
dp4 r5.x, r4, c12
dp4 r5.y, r4, c13
dp4 r5.z, r4, c14
mov r5.w, c5.z
dp4 oT0.x, r5, c15
dp4 oT0.y, r5, c16
mov oT1.xy, v7
