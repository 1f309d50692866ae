#include "Base/crypt/Crypt.h"
#include "Base/crypt/Rc4.h"
#include "Base/crypt/ShaSteps.h"
#include "Base/rtl/EdError.h"
#include "Base/rtl/Mem.h"

namespace ICpt {

// The object behind an HCryptKey.
class CKey : public CRefCounted {
public:
    virtual void Process(size_t length, const uint8_t * input, uint8_t * output) = 0;
};

class CRc4Key final : public CKey {
public:
    CRc4Key(size_t length, const void * bytes) {
        CptRc4Init(&m_state, length, bytes);
    }

    void Process(size_t length, const uint8_t * input, uint8_t * output) override {
        CptRc4Process(&m_state, length, input, output);
    }

private:
    CptRc4State m_state;
};

} // namespace ICpt

HCryptKey CptKeyCreate(uint32_t algorithm, size_t length, const void * bytes) {
    ASSERT(algorithm == CPT_ALG_RC4);
    return HandleCreate(new ICpt::CRc4Key(length, bytes), "HCryptKey", CPT_KEY_ACCESS, nullptr, nullptr);
}

void CptKeyProcess(HCryptKey key, TArray<uint8_t> & output, size_t length, const void * input) {
    // Handles created without an access key pass any key check, so the type is checked too.
    auto * object = dynamic_cast<ICpt::CKey *>(HandleGetObject(key, CPT_KEY_ACCESS));
    ASSERT(object);
    ASSERT(input || !length);
    // Input inside the output array is found again at the same offset after the resize;
    // the stream runs forwards, so a byte is read before anything overwrites it.
    auto * in = static_cast<const uint8_t *>(input);
    uintptr_t begin = reinterpret_cast<uintptr_t>(output.Data());
    uintptr_t at = reinterpret_cast<uintptr_t>(in);
    bool inside = length && at >= begin && at - begin < output.Capacity();
    size_t offset = inside ? size_t(at - begin) : 0;
    ASSERT(!inside || (offset <= output.Count() && length <= output.Count() - offset));
    output.Reserve(length);
    object->Process(length, inside ? output.Data() + offset : in, output.Data());
}

void CptKeyFoldMix(size_t length, const void * material, uint8_t out[CPT_KEY_FOLD_SIZE]) {
    using namespace ICpt;
    ASSERT(material && length);
    ASSERT(out);
    auto * bytes = static_cast<const uint8_t *>(material);
    uint8_t folded[CPT_KEY_FOLD_SIZE];
    for (size_t k = 0; k < CPT_KEY_FOLD_SIZE; ++k)
        folded[k] = bytes[k % length];
    for (size_t k = CPT_KEY_FOLD_SIZE; k < length; ++k)
        folded[k % CPT_KEY_FOLD_SIZE] ^= bytes[k];

    uint32_t w[5];
    for (int i = 0; i < 5; ++i)
        w[i] = LoadLe32(folded + 4 * i);
    uint32_t a = SHA1_INIT[0], b = SHA1_INIT[1], c = SHA1_INIT[2], d = SHA1_INIT[3], e = SHA1_INIT[4];
    Sha1FiveSteps<ShaCh>(a, b, c, d, e, w, SHA1_K1);
    StoreLe32(out, w[0] + a);
    StoreLe32(out + 4, w[1] + b);
    StoreLe32(out + 8, w[2] + c);
    StoreLe32(out + 12, w[3] + d);
    StoreLe32(out + 16, w[4] + e);
}

void CptKeyDerive(uint32_t algorithm, size_t length, const void * material, TArray<uint8_t> & output) {
    ASSERT(algorithm == CPT_ALG_RC4);
    // Folded aside first: the material may lie in the output array.
    uint8_t key[CPT_KEY_FOLD_SIZE];
    CptKeyFoldMix(length, material, key);
    output.Reserve(CPT_KEY_FOLD_SIZE);
    MemCopy(output.Data(), key, CPT_KEY_FOLD_SIZE);
}
