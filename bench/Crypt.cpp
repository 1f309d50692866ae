// SHA-1, SHA-256 and RC4 throughput and 512-bit modular powers per second. bench/run measures
// the references on the host (OpenSSL for the digests and RC4, Python's pow for the power) and
// passes them in OV_REF_SHA1, OV_REF_SHA256, OV_REF_RC4 (MB/s) and OV_REF_POWMOD (per second).
// RC4 takes turns with OpenSSL's on the host instead where bench/run serves it (OV_RC4_REF), both
// over the same 16 MiB in 16 KiB blocks.
#include "BenchRc4Ref.h"
#include "BenchUtil.h"
#include "Base/crypt/BigNum.h"
#include "Base/crypt/Crypt.h"
#include "Base/crypt/Rc4.h"

#include <chrono>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

// MB/s over `data`, processed `rounds` times per measurement.
template <class Fn>
double Throughput(const std::vector<uint8_t> & data, int rounds, Fn fn) {
    double seconds = BenchMedianSeconds(5, [&] {
        for (int i = 0; i < rounds; ++i)
            fn();
    });
    return double(data.size()) * rounds / seconds / 1e6;
}

BigNum RandomBits(std::mt19937 & rng, int bits) {
    std::vector<uint8_t> bytes(size_t(bits / 8));
    for (auto & b : bytes)
        b = uint8_t(rng());
    bytes.back() |= 0x80;
    return BigNum(bytes.size(), bytes.data());
}

// RC4 over 16 MiB in 16 KiB blocks, in turns with the reference when it is served; a reference
// that was named but stopped answering fails the run.
bool Rc4(const uint8_t key[16]) {
    constexpr size_t BLOCK = 16384;
    const std::vector<uint8_t> stream(16u << 20, 0x5A);
    std::vector<uint8_t> out(BLOCK);
    CptRc4State rc4;
    CptRc4Init(&rc4, 16, key);
    const auto pass = [&] {
        const auto start = std::chrono::steady_clock::now();
        for (size_t at = 0; at < stream.size(); at += BLOCK)
            CptRc4Process(&rc4, BLOCK, stream.data() + at, out.data());
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    };
    return BenchRc4Compare("crypt_rc4", BENCH_RC4_PIECES_16KIB, double(stream.size()) / 1e6, pass, "OV_REF_RC4");
}

} // namespace

int main() {
    std::mt19937 rng(12345);
    std::vector<uint8_t> data(1 << 20);
    for (auto & b : data)
        b = uint8_t(rng());
    uint8_t digest[CPT_SHA256_DIGEST_SIZE];

    BenchReportEnv("crypt_sha1", Throughput(data, 64, [&] { CptHash(CPT_ALG_SHA1, digest, data.size(), data.data()); }),
           "OV_REF_SHA1", "MB/s");
    BenchReportEnv("crypt_sha256",
           Throughput(data, 32, [&] { CptHash(CPT_ALG_SHA256, digest, data.size(), data.data()); }),
           "OV_REF_SHA256", "MB/s");

    const bool rc4Measured = Rc4(data.data());

    const BigNum base = RandomBits(rng, 512), exponent = RandomBits(rng, 512);
    BigNum modulus = RandomBits(rng, 512);
    modulus.words[0] |= 1;
    BigNum result;
    const int powers = 200;
    double seconds = BenchMedianSeconds(5, [&] {
        for (int i = 0; i < powers; ++i)
            BigNumPowMod(&result, base, exponent, modulus);
    });
    BenchReportEnv("crypt_powmod512", powers / seconds, "OV_REF_POWMOD", "1/s");
    return rc4Measured ? 0 : 1;
}
