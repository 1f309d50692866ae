// Quaternion normalisation for animation: near unit length a polynomial refinement instead of a
// square root. A leaf on base math, so that the models can use it without the terrain library.
#pragma once

// Four floats (x, y, z, w) in place. With s the squared length: when 0.9 <= s <= 1.1 each
// component is multiplied by (3 - s)(12 - s(3 - s)^2) / 16, otherwise by 1 / sqrt(s).
void QuatNormalizeFast(float q[4]);
