// The screen grid displaced by three interfering waves, faded out towards the edges; the
// texture coordinates stay those of the undisplaced vertex. c1 = (amplitude, frequency, phase, 0).
// sin(a) is cos(a - pi/2) from its series in x^2 after reduction of x to -pi..pi.
vs_1_1
dcl_position v0
def c4, 0.5, 0.125, 0, 0
def c5, 2, -2, 0, 1
def c6, -1, 1, 0, 0
def c7, 1.41421, 10, 0.001, 0.33333333
def c8, 0.15915494, 0.5, 6.2831853, 1.5707963
def c9, 1, -0.5, 0.0416666, -0.00138884
def c10, 2.47609e-05, -2.52399e-07, 0, 0
mov r11, c4
add r0, v0, -r11.x
mul r1, r0, r0
add r1.x, r1.x, r1.y
rsq r1.y, r1.x
mul r1.z, r1.x, r1.y
mul r2.xy, r0, r1.y
mov r10, c1
mov r9, c7
add r3.y, r0.x, r0.y
add r3.z, r0.y, -r0.x
mul r3.yz, r3, r9.x
mov r3.x, r1.z
mad r3.xyz, r3, r10.y, r10.z
mov r8, c8
add r3.xyz, r3, -r8.w
mad r3.xyz, r3, r8.x, r8.y
frc r4.xy, r3
mov r6.xy, r3.z
frc r6.xy, r6
mov r4.z, r6.x
add r4.xyz, r4, -r8.y
mul r4.xyz, r4, r8.z
mul r5.xyz, r4, r4
mov r7, c10
mov r9, c9
mad r6.xyz, r5, r7.y, r7.x
mad r6.xyz, r6, r5, r9.w
mad r6.xyz, r6, r5, r9.z
mad r6.xyz, r6, r5, r9.y
mad r6.xyz, r6, r5, r9.x
mul r6.xyz, r6, r10.x
add r7.x, r6.y, -r6.z
add r7.y, r6.y, r6.z
mul r7.xy, r7, c7.x
mad r7.xy, r2, r6.x, r7
mov r9, c5
add r1.xy, -v0, r9.w
min r1.xy, r1, v0
mul r1.xy, r1, c7.y
min r1.xy, r1, r9.w
mul r1.x, r1.x, r1.y
sge r1.y, r1.x, c7.z
mul r1.x, r1.x, r1.y
mul r1.x, r1.x, c7.w
mad r0.xy, r7, r1.x, v0
mov r0.zw, r9
mul r0, r0, r9
add oPos, r0, c6
mov r11, c0
mad oT0, r11, c4.x, v0
mad oT1, r11, c4.y, v0
