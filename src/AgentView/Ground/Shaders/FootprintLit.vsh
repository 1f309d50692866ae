// A lit footprint: placed by grWorldViewProj (c0-c3). The shade in oD0 is half light plus half
// the ground's light from the sun (grLightDirDir0, c10), tilted by how the imprint's far wall
// (the length axis, scaled by the ground's relief) faces the sun. The haze factor goes to oD1 as
// the generated shaders work it out: the view depth (grView c4-c6 over the world position from
// grWorld c7-c9) through grHazeParams (c11), the height and the depth through grHazeHeight (c12).
vs_1_1
dcl_position v0
dcl_normal v3
dcl_tangent v4
dcl_binormal v5
dcl_texcoord0 v7
def c13, 1, 0, 0.5, 0.035
m4x4 oPos, v0, c0
mov oT0.xy, v7
dp3 r4.x, v3, -c10
max r4.x, r4.x, c13.y
mad r4.x, r4.x, c13.z, c13.z
dp3 r4.y, v5, c10
mad r4.x, r4.y, c13.w, r4.x
mov oD0.xyz, r4.x
mov oD0.w, c13.x
dp4 r5.x, v0, c7
dp4 r5.y, v0, c8
dp4 r5.z, v0, c9
mov r5.w, c13.x
dp4 r0.x, r5, c6
mov r0.y, r5.z
mov r2, c11
mov r3, c12
mad r1.y, -r0.x, r2.z, r2.w
mad r1.z, -r0.y, r3.z, r3.w
mad r1.w, -r0.x, r3.y, c13.x
min r1.y, r1.y, r1.z
max r1.x, r1.y, r1.w
mov oD1, r1.x
