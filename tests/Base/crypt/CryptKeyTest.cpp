/*
 * Checks an RC4 cipher, the handle-based key interface over it and the derivation of keys from raw
 * material. The cipher is driven two ways, through a key handle and through a bare state struct,
 * and compared with published key streams and with a plain byte-at-a-time model. In both ways the
 * position in the key stream lives in the object, so the order and length of earlier calls decide
 * what the next one produces. The remaining tests pin down buffers that overlap the output array,
 * the checks on handles and arguments, and how key material is folded to a fixed size.
 */
#include "Base/crypt/Crypt.h"
#include "Base/crypt/Rc4.h"
#include "CryptTestUtil.h"
#include "Support/TestAssert.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

// RFC 6229: the key stream at these offsets, 16 bytes each.
const size_t RFC6229_OFFSETS[18] = {0,    16,   240,  256,  496,  512,  752,  768,  1008,
                                    1024, 1520, 1536, 2032, 2048, 3056, 3072, 4080, 4096};

// One known-answer case, in lower-case hex without separators because BytesHex output is compared
// with it as text.
struct Rc4Vector {
    const char * key;
    // Entry n is the 16 bytes found at RFC6229_OFFSETS[n], so the two arrays must keep the same
    // order and length.
    const char * stream[18];
};

const Rc4Vector RFC6229[] = {
    {"0102030405",
     {"b2396305f03dc027ccc3524a0a1118a8", "6982944f18fc82d589c403a47a0d0919", "28cb1132c96ce286421dcaadb8b69eae",
      "1cfcf62b03eddb641d77dfcf7f8d8c93", "42b7d0cdd918a8a33dd51781c81f4041", "6459844432a7da923cfb3eb4980661f6",
      "ec10327bde2beefd18f9277680457e22", "eb62638d4f0ba1fe9fca20e05bf8ff2b", "45129048e6a0ed0b56b490338f078da5",
      "30abbcc7c20b01609f23ee2d5f6bb7df", "3294f744d8f9790507e70f62e5bbceea", "d8729db41882259bee4f825325f5a130",
      "1eb14a0c13b3bf47fa2a0ba93ad45b8b", "cc582f8ba9f265e2b1be9112e975d2d7", "f2e30f9bd102ecbf75aaade9bc35c43c",
      "ec0e11c479dc329dc8da7968fe965681", "068326a2118416d21f9d04b2cd1ca050", "ff25b58995996707e51fbdf08b34d875"}},
    {"0102030405060708090a0b0c0d0e0f10",
     {"9ac7cc9a609d1ef7b2932899cde41b97", "5248c4959014126a6e8a84f11d1a9e1c", "065902e4b620f6cc36c8589f66432f2b",
      "d39d566bc6bce3010768151549f3873f", "b6d1e6c4a5e4771cad79538df295fb11", "c68c1d5c559a974123df1dbc52a43b89",
      "c5ecf88de897fd57fed301701b82a259", "eccbe13de1fcc91c11a0b26c0bc8fa4d", "e7a72574f8782ae26aabcf9ebcd66065",
      "bdf0324e6083dcc6d3cedd3ca8c53c16", "b40110c4190b5622a96116b0017ed297", "ffa0b514647ec04f6306b892ae661181",
      "d03d1bc03cd33d70dff9fa5d71963ebd", "8a44126411eaa78bd51e8d87a8879bf5", "fabeb76028ade2d0e48722e46c4615a3",
      "c05d88abd50357f935a63c59ee537623", "ff38265c1642c1abe8d3c2fe5e572bf8", "a36a4c301ae8ac13610ccbc12256cacc"}},
    {"0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f20",
     {"eaa6bd25880bf93d3f5d1e4ca2611d91", "cfa45c9f7e714b54bdfa80027cb14380", "114ae344ded71b35f2e60febad727fd8",
      "02e1e7056b0f623900496422943e97b6", "91cb93c787964e10d9527d999c6f936b", "49b18b42f8e8367cbeb5ef104ba1c7cd",
      "87084b3ba700bade955610672745b374", "e7a7b9e9ec540d5ff43bdb12792d1b35", "c799b596738f6b018c76c74b1759bd90",
      "7fec5bfd9f9b89ce6548309092d7e958", "40f250b26d1f096a4afd4c340a588815", "3e34135c79db010200767651cf263073",
      "f656abccf88dd827027b2ce917d464ec", "18b62503bfbc077fbabb98f20d98ab34", "8aed95ee5b0dcbfbef4eb21d3a3f52f9",
      "625a1ab00ee39a5327346bddb01a9c18", "a13a7c79c7e119b5ab0296ab28c300b9", "f3e4c0a2e02d1d01f7f0a74618af2b48"}},
    {"1910833222772a",
     {"bc9222dbd3274d8fc66d14ccbda6690b", "7ae627410c9a2be693df5bb7485a63e3", "3f0931aa03defb300f060103826f2a64",
      "beaa9ec8d59bb68129f3027c96361181", "74e04db46d28648d7dee8a0064b06cfe", "9b5e81c62fe023c55be42f87bbf932b8",
      "ce178fc1826efecbc182f57999a46140", "8bdf55cd55061c06dba6be11de4a578a", "626f5f4dce652501f3087d39c92cc349",
      "42daac6a8f9ab9a7fd137c6037825682", "cc03fdb79192a207312f53f5d4dc33d9", "f70f14122a1c98a3155d28b8a0a8a41d",
      "2a3a307ab2708a9c00fe0b42f9c2d6a1", "862617627d2261eab0b1246597ca0ae9", "55f877ce4f2e1ddbbf8e13e2cde0fdc8",
      "1b1556cb935f173337705fbb5d501fc1", "ecd0e96602be7f8d5092816cccf2c2e9", "027881fab4993a1c262024a94fff3f61"}},
    {"ebb46227c6cc8b37641910833222772a",
     {"720c94b63edf44e131d950ca211a5a30", "c366fdeacf9ca80436be7c358424d20b", "b3394a40aabf75cba42282ef25a0059f",
      "4847d81da4942dbc249defc48c922b9f", "08128c469f275342adda202b2b58da95", "970dacef40ad98723bac5d6955b81761",
      "3cb89993b07b0ced93de13d2a11013ac", "ef2d676f1545c2c13dc680a02f4adbfe", "b60595514f24bc9fe522a6cad7393644",
      "b515a8c5011754f59003058bdb81514e", "3c70047e8cbc038e3b9820db601da495", "1175da6ee756de46a53e2b075660b770",
      "00a542bba02111cc2c65b38ebdba587e", "5865fdbb5b48064104e830b380f2aede", "34b21ad2ad44e999db2d7f0863f0d9b6",
      "84a9218fc36e8a5f2ccfbeae53a27d25", "a2221a11b833ccb498a59540f0545f4a", "5bbeb4787d59e5373fdbea6c6f75c29b"}},
    {"1ada31d5cf688221c109163908ebe51debb46227c6cc8b37641910833222772a",
     {"dd5bcb0018e922d494759d7c395d02d3", "c8446f8f77abf737685353eb89a1c9eb", "af3e30f9c095045938151575c3fb9098",
      "f8cb6274db99b80b1d2012a98ed48f0e", "25c3005a1cb85de076259839ab7198ab", "9dcbc183e8cb994b727b75be3180769c",
      "a1d3078dfa9169503ed9d4491dee4eb2", "8514a5495858096f596e4bcd66b10665", "5f40d59ec1b03b33738efa60b2255d31",
      "3477c7f764a41baceff90bf14f92b7cc", "ac4e95368d99b9eb78b8da8f81ffa795", "8c3c13f8c2388bb73f38576e65b7c446",
      "13c4b9c1dfb66579eddd8a280b9f7316", "ddd27820550126698efaadc64b64f66e", "f08f2e66d28ed143f3a237cf9de73559",
      "9ea36c525531b880ba124334f57b0b70", "d5a39e3dfcc50280bac4a6b5aa0dca7d", "370b1c1fe655916d97fd0d47ca1d72b8"}},
};

// The last offset plus its 16 bytes, 4112 in all, is the shortest stream that covers all 18 rows.
constexpr size_t STREAM_SIZE = 4096 + 16;

// Reads up to offset 4096 + 16, so the caller must pass at least STREAM_SIZE bytes. EXPECT rather
// than ASSERT lets one run report each wrong row, and the rows that fail show where in the stream
// the cipher went off.
void ExpectRfcStream(const Rc4Vector & v, const uint8_t * stream) {
    for (size_t row = 0; row < 18; ++row)
        EXPECT_EQ(BytesHex(stream + RFC6229_OFFSETS[row], 16), v.stream[row]) << "key " << v.key << " row " << row;
}

// A reference-counted object with nothing in it, to put behind handles that are not crypto keys.
class CTestObject : public CRefCounted {};

} // namespace

// RC4 XORs its key stream into the input, so an input of zeros makes the output the key stream
// itself, which is what the RFC tables list.
TEST(CryptKey, Rc4MatchesRfc6229ThroughHandlesAndState) {
    const std::vector<uint8_t> zeros(STREAM_SIZE, 0);
    for (const Rc4Vector & v : RFC6229) {
        const std::vector<uint8_t> key = HexBytes(v.key);

        // Through a key handle, in one call.
        HCryptKey handle = CptKeyCreate(CPT_ALG_RC4, key.size(), key.data());
        TArray<uint8_t> stream;
        CptKeyProcess(handle, stream, STREAM_SIZE, zeros.data());
        // Stops here on a short array, since ExpectRfcStream would otherwise read past its end.
        ASSERT_EQ(stream.Count(), STREAM_SIZE);
        ExpectRfcStream(v, stream.Data());
        HandleClose(handle);

        // Through the state in uneven pieces, short and long ones taking turns: the stream
        // continues across calls whatever way a call works through its table.
        CptRc4State state;
        CptRc4Init(&state, key.size(), key.data());
        std::vector<uint8_t> pieces(STREAM_SIZE);
        // The step runs 1, 4, 13, 40, 121, 364, 299, 104 and so on, within 1 to 397. The increment
        // adds the old step to the position before computing the next one, and the min cuts the
        // last piece so that it ends exactly at STREAM_SIZE.
        for (size_t at = 0, step = 1; at < STREAM_SIZE; at += step, step = step * 3 % 397 + 1)
            CptRc4Process(&state, std::min(step, STREAM_SIZE - at), zeros.data() + at, pieces.data() + at);
        ExpectRfcStream(v, pieces.data());
    }
}

// RC4 a byte at a time, straight from its definition, over its own copy of the permutation.
struct CPlainRc4 {
    // A permutation of 0 to 255 at all times: after the fill it is changed by swaps alone.
    uint8_t s[256];
    // Kept between Process calls, so consecutive calls continue one stream. As uint8_t they wrap
    // modulo 256, as the algorithm needs.
    uint8_t i = 0, j = 0;

    // The key must not be empty, because its size is the divisor that repeats a short key: with 5
    // bytes, step k = 5 uses key[0] again. Key bytes past the 256th would not be read.
    explicit CPlainRc4(const std::vector<uint8_t> & key) {
        for (int k = 0; k < 256; ++k)
            s[k] = uint8_t(k);
        // Local to the key setup; the members i and j must still be 0 when output starts.
        uint8_t jj = 0;
        for (int k = 0; k < 256; ++k) {
            jj = uint8_t(jj + s[k] + key[size_t(k) % key.size()]);
            std::swap(s[k], s[jj]);
        }
    }
    void Process(size_t length, const uint8_t * in, uint8_t * out) {
        for (size_t k = 0; k < length; ++k) {
            // Advanced before use, so the first output byte of a fresh state starts from s[1], not
            // s[0].
            i = uint8_t(i + 1);
            j = uint8_t(j + s[i]);
            std::swap(s[i], s[j]);
            // The sum is an int that can reach 510, so the cast is what keeps the index inside the
            // 256 entries. in[k] is read before out[k] is written, which lets input and output be
            // the same buffer.
            out[k] = uint8_t(in[k] ^ s[uint8_t(s[i] + s[j])]);
        }
    }
};

TEST(CryptKey, Rc4MatchesAPlainOneOverRandomKeysAndPieces) {
    // The seed is fixed, so a failing key and piece number come up again on the next run.
    std::mt19937 rng(20261219);
    // The longest piece is 3000 bytes and the largest offset 15, so no piece runs past a buffer.
    std::vector<uint8_t> input(3000 + 15), ours(input.size()), plain(input.size());
    for (int keyNumber = 0; keyNumber < 40; ++keyNumber) {
        // Gives lengths from 1 to 256; an empty key would divide by zero in CPlainRc4.
        std::vector<uint8_t> key(1 + rng() % 256);
        for (uint8_t & b : key)
            b = uint8_t(rng());
        CptRc4State state;
        CptRc4Init(&state, key.size(), key.data());
        CPlainRc4 reference(key);
        for (int piece = 0; piece < 12; ++piece) {
            // Any length from none to two output buffers' worth, at any alignment of either side,
            // and every fourth piece in place.
            const size_t length = rng() % 3001, from = rng() % 16, to = rng() % 16;
            const bool inPlace = piece % 4 == 3;
            for (uint8_t & b : input)
                b = uint8_t(rng());
            // The reference has to go first: an in-place piece overwrites the input that both
            // ciphers must read.
            reference.Process(length, input.data() + from, plain.data());
            uint8_t * out = inPlace ? input.data() + from : ours.data() + to;
            CptRc4Process(&state, length, input.data() + from, out);
            ASSERT_EQ(BytesHex(out, length), BytesHex(plain.data(), length))
                << "key " << keyNumber << " piece " << piece;
            // Comparing the whole state after each piece catches a wrong index or table entry at
            // the piece that caused it, even if the output so far agrees. A piece of length 0 must
            // leave the state as it was.
            ASSERT_EQ(state.i, reference.i);
            ASSERT_EQ(state.j, reference.j);
            ASSERT_EQ(BytesHex(state.s, 256), BytesHex(reference.s, 256));
        }
    }
}

// Encrypting and decrypting are the same XOR, so two handles made from one key undo each other as
// long as both have processed the same number of bytes.
TEST(CryptKey, ProcessRunsInPlaceAndFromInsideTheArray) {
    const std::string text = "The quick brown fox jumps over the lazy dog";
    const uint8_t key[] = {1, 2, 3, 4, 5};
    HCryptKey encrypt = CptKeyCreate(CPT_ALG_RC4, sizeof(key), key);
    HCryptKey decrypt = CptKeyCreate(CPT_ALG_RC4, sizeof(key), key);

    TArray<uint8_t> data;
    CptKeyProcess(encrypt, data, text.size(), text.data());
    EXPECT_NE(std::string(data.begin(), data.end()), text);
    // Input and output are the same array, so the call has to replace the bytes where they lie.
    CptKeyProcess(decrypt, data, data.Count(), data.Data());
    EXPECT_EQ(std::string(data.begin(), data.end()), text);

    // The tail of the array as input: the array becomes that many bytes.
    CptKeyProcess(encrypt, data, 3, data.Data() + 4);
    // Both handles have consumed the 43 bytes of the text and then 3 more, so the streams still
    // match. Offset 4 with length 3 picks "qui" out of "The quick".
    CptKeyProcess(decrypt, data, 3, data.Data());
    EXPECT_EQ(std::string(data.begin(), data.end()), "qui");

    // A longer output than the array held: the array grows.
    TArray<uint8_t> small;
    small.Push('x');
    // The temporary string lives until the end of the full expression, so its data stays valid
    // during the call. This moves encrypt 1000 bytes ahead of decrypt; nothing after this point
    // can be decrypted with the other handle.
    CptKeyProcess(encrypt, small, 1000, std::string(1000, 'y').data());
    EXPECT_EQ(small.Count(), 1000u);
    // Reading beyond the array's own bytes is a fault, even within its capacity.
    EXPECT_ASSERTS(CptKeyProcess(encrypt, small, 1001, small.Data()));
    // With the count cut to 10, offset 20 lies outside the array's contents although the earlier
    // 1000 bytes reached well past it.
    small.Truncate(10);
    EXPECT_ASSERTS(CptKeyProcess(encrypt, small, 5, small.Data() + 20));
    HandleClose(encrypt);
    HandleClose(decrypt);
}

TEST(CryptKey, HandlesCarryTheCryptoKeyAndAreChecked) {
    // Counts are compared with this starting value, so handles left open elsewhere in the process
    // do not disturb the test.
    const uint32_t openBefore = HandleTestOpenCount();
    const uint8_t key[] = {0x42};
    HCryptKey handle = CptKeyCreate(CPT_ALG_RC4, sizeof(key), key);
    EXPECT_EQ(HandleTestOpenCount(), openBefore + 1);
    EXPECT_STREQ(handle->typeName, "HCryptKey");
    // The same number must appear as the expected key in the assertion text further down.
    EXPECT_EQ(handle->accessKey, 0x63727970u);
    // The handle's reference is the only one on the new object.
    EXPECT_EQ(handle->object->RefCount(), 1u);

    // A handle of another type fails the handle table's key check.
    TArray<uint8_t> out;
    auto * other = new CTestObject;
    HandleRec * file = HandleCreate(other, "HFile", HandleKey("file"), nullptr, nullptr);
    TestAssertion failure = TestCatchAssert([&] { CptKeyProcess(file, out, 1, key); });
    // rfind with position 0 tests for a prefix, so the text may go on after it. The left value is
    // the key the crypto call asks for, the right one the key stored in the record:
    // HandleKey("file") packs its four characters with the first in the highest byte, 66 69 6c 65.
    EXPECT_EQ(failure.expression.rfind("accessKey (0x63727970) != rec->accessKey (0x66696c65)", 0), 0u)
        << failure.expression;
    HandleClose(file);
    // One without a key passes that check but is still not a crypto key.
    HandleRec * loose = HandleCreate(new CTestObject, "HRiff", HANDLE_KEY_ANY, nullptr, nullptr);
    EXPECT_ASSERTS(CptKeyProcess(loose, out, 1, key));
    HandleClose(loose);

    EXPECT_ASSERTS(CptKeyProcess(nullptr, out, 1, key));
    HandleClose(handle);
    // The variable still holds the old value after the close, and using it must be caught, not
    // reach the destroyed key.
    EXPECT_ASSERTS(CptKeyProcess(handle, out, 1, key));
    // Holds only if each handle opened above was closed and the failing calls left none behind.
    EXPECT_EQ(HandleTestOpenCount(), openBefore);
}

// Hash algorithm ids, an empty key and a null key pointer must each be refused before a handle is
// made; the bare state initialiser must refuse a null state.
TEST(CryptKey, CreateChecksItsArguments) {
    const uint8_t key[] = {1, 2, 3};
    EXPECT_ASSERTS(CptKeyCreate(CPT_ALG_SHA1, sizeof(key), key));
    EXPECT_ASSERTS(CptKeyCreate(CPT_ALG_SHA256, sizeof(key), key));
    EXPECT_ASSERTS(CptKeyCreate(CPT_ALG_RC4, 0, key));
    EXPECT_ASSERTS(CptKeyCreate(CPT_ALG_RC4, sizeof(key), nullptr));
    EXPECT_ASSERTS(CptRc4Init(nullptr, sizeof(key), key));
}

// Shows the folding through equalities: two different materials that fold to the same block must
// give the same mixed result, so the test needs no table of expected bytes.
TEST(CryptKey, FoldingRepeatsShortAndXorsLongMaterial) {
    uint8_t single[CPT_KEY_FOLD_SIZE], repeated[CPT_KEY_FOLD_SIZE];
    const uint8_t byte = 0xa7;
    // A single byte must be repeated until the block is full, which makes it equal to the block of
    // identical bytes built next.
    CptKeyFoldMix(1, &byte, single);
    uint8_t twenty[CPT_KEY_FOLD_SIZE];
    for (uint8_t & b : twenty)
        b = byte;
    CptKeyFoldMix(sizeof(twenty), twenty, repeated);
    EXPECT_EQ(BytesHex(single, sizeof(single)), BytesHex(repeated, sizeof(repeated)));

    // The numbers in this part take CPT_KEY_FOLD_SIZE to be 20: five bytes wrap around, and the
    // last loop walks five 4-byte words.
    uint8_t material[25];
    for (size_t i = 0; i < sizeof(material); ++i)
        material[i] = uint8_t(i * 37 + 11);
    uint8_t folded[CPT_KEY_FOLD_SIZE];
    // Builds by hand what folding should give: bytes 20 to 24 are XORed onto bytes 0 to 4 and the
    // rest stay. For i = 0, material[0] is 0x0b and material[20] is 751 mod 256 = 0xef, so
    // folded[0] is 0xe4.
    for (size_t i = 0; i < CPT_KEY_FOLD_SIZE; ++i)
        folded[i] = material[i] ^ (i < 5 ? material[20 + i] : 0);
    uint8_t fromLong[CPT_KEY_FOLD_SIZE], fromFolded[CPT_KEY_FOLD_SIZE];
    CptKeyFoldMix(sizeof(material), material, fromLong);
    // Material of exactly the block size has nothing to repeat or wrap, so it goes into the mixing
    // unchanged and must meet the result of the 25-byte material.
    CptKeyFoldMix(sizeof(folded), folded, fromFolded);
    EXPECT_EQ(BytesHex(fromLong, sizeof(fromLong)), BytesHex(fromFolded, sizeof(fromFolded)));
    // The mixing changes every word.
    for (int w = 0; w < 5; ++w)
        EXPECT_NE(BytesHex(fromFolded + 4 * w, 4), BytesHex(folded + 4 * w, 4));
}

// For RC4 the derived key is the output of CptKeyFoldMix, and the array takes on its length
// whatever it held before.
TEST(CryptKey, DeriveFoldsIntoTheArray) {
    const uint8_t material[] = {9, 8, 7, 6, 5, 4, 3, 2, 1};
    uint8_t expected[CPT_KEY_FOLD_SIZE];
    CptKeyFoldMix(sizeof(material), material, expected);

    TArray<uint8_t> key;
    CptKeyDerive(CPT_ALG_RC4, sizeof(material), material, key);
    EXPECT_EQ(BytesHex(key.Data(), key.Count()), BytesHex(expected, sizeof(expected)));

    // Material taken from the output array itself.
    TArray<uint8_t> inPlace;
    inPlace.Append(material, sizeof(material));
    // The array must go from 9 bytes to the full block while its own bytes are the input, so the
    // material has to be consumed before the array is overwritten or its buffer moves.
    CptKeyDerive(CPT_ALG_RC4, inPlace.Count(), inPlace.Data(), inPlace);
    EXPECT_EQ(BytesHex(inPlace.Data(), inPlace.Count()), BytesHex(expected, sizeof(expected)));

    // As in CptKeyCreate, a hash id, empty material and null material are refused.
    EXPECT_ASSERTS(CptKeyDerive(CPT_ALG_SHA1, sizeof(material), material, key));
    EXPECT_ASSERTS(CptKeyDerive(CPT_ALG_RC4, 0, material, key));
    EXPECT_ASSERTS(CptKeyDerive(CPT_ALG_RC4, 1, nullptr, key));
}
