#pragma once

// BT.601 with limited range in 16-bit weights (over 65536): R, G, B to Y (then + 16), U and V
// (then + 128). The weights of U and V each sum to 0, so grey keeps U and V at exactly 128.
namespace brivano::video::yuv_weights {

inline constexpr int Y_R = 16829, Y_G = 33039, Y_B = 6416;
inline constexpr int U_R = -9714, U_G = -19070, U_B = 28784;
inline constexpr int V_R = 28784, V_G = -24103, V_B = -4681;

}  // namespace brivano::video::yuv_weights
