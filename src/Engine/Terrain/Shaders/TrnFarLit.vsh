// The compiled far material's vertices: placed by grWorldViewProj (c0-c3), the colour and light
// textures both over the chunk's coordinates, and the light as in TrnNearLit.vsh (oD0 lit from
// c4, oD1 shadowed from c5), and the fog as in TrnNearLit.vsh (grWorldView c6-c8, grHazeParams c9).
vs_1_1
dcl_position v0
dcl_texcoord0 v7
m4x4 oPos, v0, c0
mov oT0.xy, v7
mov oT1.xy, v7
mov oD0, c4
mov oD1, c5
dp4 r0.x, v0, c8
mov r1, c9
mad oFog, -r0.x, r1.z, r1.w
