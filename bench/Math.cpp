// The table-driven approximations and the rounding without mode switches against the plain
// operations (division, sqrtf, 1 / sqrtf, lrintf, floorf) on the same inputs.
#include "BenchUtil.h"
#include "Base/rtl/RtlMath.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <type_traits>
#include <vector>

namespace {

constexpr size_t kCount = 1 << 16;  // inputs that stay in the cache
constexpr int kPasses = 64;

volatile float g_sinkFloat;
volatile int32_t g_sinkInt;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Nanoseconds per value of fn over every input, written to out so that the loop is not dropped.
template <class T, class Fn>
double NsPerValue(const std::vector<float> & in, std::vector<T> & out, Fn fn) {
    double seconds = BenchMedianSeconds(1, [&] {
        for (int pass = 0; pass < kPasses; ++pass) {
            for (size_t i = 0; i < kCount; ++i)
                out[i] = fn(in[i]);
        }
    });
    return seconds * 1e9 / double(kCount * kPasses);
}

// The two candidates run in alternation so that a change in machine load touches both alike.
template <class T, class Ours, class Ref>
void Compare(const char name[], const std::vector<float> & in, Ours ours, Ref ref) {
    std::vector<T> out(kCount);
    std::vector<double> oursNs, refNs;
    for (int repeat = 0; repeat < 15; ++repeat) {
        oursNs.push_back(NsPerValue(in, out, ours));
        refNs.push_back(NsPerValue(in, out, ref));
    }
    if constexpr (std::is_same_v<T, float>)
        g_sinkFloat = out[kCount / 2];
    else
        g_sinkInt = out[kCount / 2];
    double o = Median(oursNs), r = Median(refNs);
    BenchPrint(name, o, r, "ns/value", r / o);
}

} // namespace

int main() {
    std::mt19937 rng(1);
    std::vector<float> positive(kCount), range(kCount);
    std::uniform_real_distribution<float> exponent(-20.0f, 20.0f);
    for (float & x : positive)
        x = std::exp2(exponent(rng));
    std::uniform_real_distribution<float> values(-2097151.0f, 2097151.0f);
    for (float & x : range)
        x = values(rng) / 1024.0f;

    Compare<float>("math_fast_recip_vs_div", positive, [](float x) { return MathFastRecip(x); },
                   [](float x) { return 1.0f / x; });
    Compare<float>("math_fast_sqrt_vs_sqrtf", positive, [](float x) { return MathFastSqrt(x); },
                   [](float x) { return std::sqrt(x); });
    Compare<float>("math_fast_invsqrt_vs_1_sqrtf", positive, [](float x) { return MathFastInvSqrt(x); },
                   [](float x) { return 1.0f / std::sqrt(x); });
    Compare<int32_t>("math_round_to_int_vs_lrintf", range, [](float x) { return MathRoundToInt(x); },
                     [](float x) { return int32_t(std::lrint(x)); });
    Compare<int32_t>("math_floor_to_int_vs_floorf", range, [](float x) { return MathFloorToInt(x); },
                     [](float x) { return int32_t(std::floor(x)); });
    return 0;
}
