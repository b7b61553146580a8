; The bump-mapping vertex shader of the demo's scenes.
;
; Vertex (68 bytes): position, normal, texture coordinates (u, v), then the
; tangent space of the vertex in the mesh's own space: S (the direction in
; which u grows), T (v grows) and W = S x T on the side of the normal.
; Constants, as the bump material sets them:
;   c0-c3   world x view x projection, transposed (one row per output)
;   c4      xyz: direction in which the active light shines (world space)
;   c6      x: 0.5, the scale and bias that pack a unit vector into a colour
;   c8-c11  world matrix, transposed
; Output: oD0 = the direction towards the light in tangent space, packed
; as 0.5 * L + 0.5 for the DOTPRODUCT3 stage against the normal map;
; oT0 (normal map) and oT1 (diffuse map) = (u, v).
vs_1_1
dcl_position v0
dcl_normal v3
dcl_texcoord0 v7
dcl_texcoord1 v8
dcl_texcoord2 v9
dcl_texcoord3 v10
def c7, 1.0, 1e-12, 0.0, 0.0    ; one, and a floor that keeps rsq of a zero vector finite

m4x4 oPos, v0, c0

; tangent space into world space
m3x3 r0.xyz, v8, c8
m3x3 r1.xyz, v9, c8
m3x3 r2.xyz, v10, c8
dp3 r5.x, r0, r0
max r5.x, r5.x, c7.y
rsq r5.x, r5.x
mul r0.xyz, r0, r5.x
dp3 r5.x, r1, r1
max r5.x, r5.x, c7.y
rsq r5.x, r5.x
mul r1.xyz, r1, r5.x
dp3 r5.x, r2, r2
max r5.x, r5.x, c7.y
rsq r5.x, r5.x
mul r2.xyz, r2, r5.x

; towards the light, in tangent space, unit length
dp3 r3.x, r0, -c4
dp3 r3.y, r1, -c4
dp3 r3.z, r2, -c4
dp3 r5.x, r3, r3
max r5.x, r5.x, c7.y
rsq r5.x, r5.x
mul r3.xyz, r3, r5.x

; packed into the diffuse colour
mad oD0.xyz, r3, c6.x, c6.x
mov oD0.w, c7.x

mov oT0.xy, v7
mov oT1.xy, v7
