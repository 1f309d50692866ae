// Tables of the fast reciprocal and square-root approximations, computed at compile time.
#include "Base/rtl/RtlMath.h"

namespace IMath {

constexpr double SqrtNewton(double v) {
    double x = v > 1.0 ? v : 1.0;
    for (int i = 0; i < 64; ++i) {
        double next = 0.5 * (x + v / x);
        if (next == x)
            break;
        x = next;
    }
    return x;
}

constexpr uint32_t FloatBits(double v) {
    return std::bit_cast<uint32_t>(static_cast<float>(v));
}

// Entry i: the value at the middle of [1 + i / 256, 1 + (i + 1) / 256), a number in (0.5, 1).
constexpr std::array<uint32_t, 256> MakeRecipTable() {
    std::array<uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i)
        table[i] = FloatBits(1.0 / (1.0 + (i + 0.5) / 256.0)) & 0x7FFFFF;
    return table;
}

// Index bit 7 is the lowest exponent bit b: with it set the argument is 4^n (1 + f), else
// 4^n x 2 (1 + f). The entry is the function at the interval's upper end minus the exponent
// that the caller's arithmetic adds back.
constexpr std::array<uint32_t, 256> MakeRootTable(bool inverse) {
    std::array<uint32_t, 256> table{};
    for (int i = 0; i < 256; ++i) {
        bool oddExponent = i >= 128;
        double upper = (oddExponent ? 1.0 : 2.0) * (1.0 + ((i & 127) + 1) / 128.0);
        double root = SqrtNewton(upper);
        if (inverse)
            table[i] = FloatBits(1.0 / root) - (oddExponent ? 0x3F000000u : 0x3E800000u);
        else
            table[i] = FloatBits(root) - (oddExponent ? 0x3F000000u : 0x3F800000u);
    }
    return table;
}

constinit const std::array<uint32_t, 256> kRecipTable = MakeRecipTable();
constinit const std::array<uint32_t, 256> kInvSqrtTable = MakeRootTable(true);
constinit const std::array<uint32_t, 256> kSqrtTable = MakeRootTable(false);

} // namespace IMath
