// The block cipher, base64 and the whole-text cipher of ".cif" files.
#include <random>

#include <gtest/gtest.h>

#include "client/AES.h"
#include "client/UAES.h"
#include "client/UArchivo.h"
#include "client/base64.h"

namespace quorva {
namespace {

using aes::TBlock;

// Tests the cipher from the inside out: single blocks against fixed values and against the
// separate round steps, then the stream loop, base64, and last the whole text format that joins
// them. That format is a four-byte length, low byte first, followed by 16-byte blocks, all written
// as base64 lines with a closing NUL. The small helpers here build blocks and byte strings, and
// undo the base64 so that tests can look at or alter the bytes beneath it. FromHex needs at least
// 32 hex digits.
TBlock FromHex(const std::string& hex) {
    TBlock b{};
    for (size_t i = 0; i < 16; ++i) b[i] = static_cast<uint8_t>(std::stoi(hex.substr(2 * i, 2), nullptr, 16));
    return b;
}

// Taking ints lets callers write values such as 0xFF or 0 directly; a zero byte is kept where a
// plain string literal would end.
std::string Bytes(std::initializer_list<int> v) {
    std::string s;
    for (int b : v) s.push_back(static_cast<char>(b));
    return s;
}

// Uses EXPECT because the ASSERT macros return without a value and so cannot be used in a function
// that returns a string.
std::string Decoded(const std::string& text) {
    std::string out;
    EXPECT_TRUE(DecodeBase64(text, out));
    return out;
}

TEST(AesBlock, Fips197Aes256ExampleWithKeyGroupsReversed) {
    // The schedule reads the key buffer as little-endian words, so the standard
    // key 00 01 .. 1f is given with every 4-byte group reversed.
    aes::TKeyBuffer key{};
    // For i = 0, 1, 2, 3 this gives 3, 2, 1, 0, and for i = 4 it gives 7. Read low byte first, the
    // opening group 03 02 01 00 becomes the word 0x00010203 checked below.
    for (int i = 0; i < 32; ++i) key[i] = static_cast<uint8_t>((i / 4) * 4 + 3 - i % 4);
    aes::TKeySchedule w = aes::ExpandKey(key);
    EXPECT_EQ(w[0], 0x00010203u);

    TBlock block = FromHex("00112233445566778899aabbccddeeff");
    aes::EncryptBlock(block, w);
    EXPECT_EQ(block, FromHex("8ea2b7ca516745bfeafc49904b496089"));
    aes::DecryptBlock(block, w);
    EXPECT_EQ(block, FromHex("00112233445566778899aabbccddeeff"));
}

TEST(AesBlock, ClientKeyTextMatchesStandardCipherUnderReversedGroups) {
    // Reference value from a standard AES-256 implementation with the key
    // "P3VK8QML" "NTWZ" "AHX5" followed by 16 zero bytes.
    aes::TKeySchedule w = aes::ExpandKey(MakeKeyBuffer(kKeyText));
    std::string plain = "Hola, mundo 1234";
    TBlock block{};
    // The text is exactly 16 characters long and fills the block; a longer one would be copied
    // past its end.
    std::copy(plain.begin(), plain.end(), block.begin());
    aes::EncryptBlock(block, w);
    EXPECT_EQ(block, FromHex("77be31a82380cbd69dcfb0b57d852e7b"));
}

// Compares all 65536 products with a bit-by-bit multiplication. For 0x80 times 2, the low bit of y
// is clear, so p stays 0; x shifts out its top bit and becomes 0x1B; then y is 1 and p ends as
// 0x1B.
TEST(AesBlock, GfMulAgreesWithShiftAndReduce) {
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            uint8_t x = static_cast<uint8_t>(a), y = static_cast<uint8_t>(b), p = 0;
            while (y) {
                if (y & 1) p ^= x;
                x = static_cast<uint8_t>((x << 1) ^ ((x & 0x80) ? 0x1B : 0));
                y >>= 1;
            }
            ASSERT_EQ(aes::GfMul(static_cast<uint8_t>(a), static_cast<uint8_t>(b)), p) << a << " * " << b;
        }
}

TEST(AesBlock, BlockFunctionsMatchTheRoundSteps) {
    // EncryptBlock and DecryptBlock run on combined round tables; they must
    // give what the named steps give one by one.
    std::mt19937 rng(7);
    // The generator has a fixed seed, so a failing trial comes back with the same key and block on
    // the next run.
    for (int trial = 0; trial < 50; ++trial) {
        aes::TKeyBuffer key{};
        TBlock block{};
        for (auto& b : key) b = static_cast<uint8_t>(rng());
        for (auto& b : block) b = static_cast<uint8_t>(rng());
        aes::TKeySchedule w = aes::ExpandKey(key);

        TBlock steps = block;
        aes::AddRoundKey(steps, w, 0);
        for (int r = 1; r <= 13; ++r) {
            aes::SubBytes(steps);
            aes::ShiftRows(steps);
            aes::MixColumns(steps);
            aes::AddRoundKey(steps, w, r);
        }
        // The last round has no MixColumns, which is why it stands outside the loop.
        aes::SubBytes(steps);
        aes::ShiftRows(steps);
        aes::AddRoundKey(steps, w, 14);

        TBlock fast = block;
        aes::EncryptBlock(fast, w);
        ASSERT_EQ(fast, steps);

        // Undoes the steps from the last to the first, starting from the enciphered block. Within
        // a round the key is added before InvMixColumns, because enciphering mixed the columns
        // before adding it.
        aes::AddRoundKey(steps, w, 14);
        for (int r = 13; r >= 1; --r) {
            aes::InvShiftRows(steps);
            aes::InvSubBytes(steps);
            aes::AddRoundKey(steps, w, r);
            aes::InvMixColumns(steps);
        }
        aes::InvShiftRows(steps);
        aes::InvSubBytes(steps);
        aes::AddRoundKey(steps, w, 0);
        ASSERT_EQ(steps, block);
        aes::DecryptBlock(fast, w);
        ASSERT_EQ(fast, block);
    }
}

TEST(AesBlock, StreamLoopZeroFillsTheLastBlock) {
    aes::TKeySchedule w = aes::ExpandKey(MakeKeyBuffer(kKeyText));
    std::string plain(21, 'x');
    platform::TMemoryStream source(std::vector<uint8_t>(plain.begin(), plain.end())), cipher, back;
    aes::EncryptStream(source, cipher, w);
    // 21 bytes take two blocks: the second holds 5 bytes of text and 11 zeros.
    ASSERT_EQ(cipher.Size(), 32);
    std::string viaBytes;
    aes::EncryptBytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), viaBytes, w);
    EXPECT_EQ(cipher.AsString(), viaBytes);
    // Rewinds so that deciphering starts at the first block and not where writing stopped.
    cipher.SetPosition(0);
    aes::DecryptStream(cipher, back, w);
    // The stream loop does not strip the fill; only the length field of the text format tells
    // where the text ends.
    EXPECT_EQ(back.AsString(), plain + std::string(11, '\0'));
}

TEST(Base64, LinesOf64CharactersEachEndingInCrLfThenNul) {
    struct Case {
        size_t bytes;
        std::vector<size_t> lineLengths;
    };
    // 48 bytes make exactly 64 characters and no empty second line, while 49 start a new line of
    // 4. 100 bytes make 136 characters, split as 64, 64 and 8.
    for (const Case& c : std::vector<Case>{{1, {4}}, {3, {4}}, {48, {64}}, {49, {64, 4}}, {100, {64, 64, 8}}}) {
        std::string data(c.bytes, '\xA7');
        std::string text = EncodeBase64(reinterpret_cast<const uint8_t*>(data.data()), data.size());
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(text.back(), '\0');
        std::string expected;
        size_t pos = 0;
        for (size_t len : c.lineLengths) {
            EXPECT_EQ(text.substr(pos + len, 2), "\r\n") << c.bytes;
            pos += len + 2;
        }
        // After the last line break only the single NUL may remain.
        EXPECT_EQ(pos + 1, text.size()) << c.bytes;
        EXPECT_EQ(Decoded(text), data);
    }
    EXPECT_EQ(EncodeBase64(reinterpret_cast<const uint8_t*>("Man"), 3), std::string("TWFu\r\n", 6) + '\0');
    EXPECT_EQ(EncodeBase64(reinterpret_cast<const uint8_t*>("Ma"), 2), std::string("TWE=\r\n") + '\0');
}

TEST(Base64, RejectsTextThatIsNotBase64) {
    // Covers an incomplete group, padding in the wrong place, characters outside the alphabet, and
    // data after a padded group or after a NUL. The explicit length 8 keeps the bytes behind that
    // NUL in the string.
    const std::vector<std::string> bads = {"TWF", "TW=u", "T===", "TWFu!", "TWE=TWFu", "\xC3\xA9\xC3\xA9",
                                           std::string("TWFu\0xyz", 8)};
    for (const std::string& bad : bads) {
        std::string out = "keep";
        EXPECT_FALSE(DecodeBase64(bad, out)) << bad;
        // A refused text must leave the output argument as it was.
        EXPECT_EQ(out, "keep");
    }
    std::string out;
    // Blanks and line breaks may fall anywhere, even inside a group, and several NULs may follow
    // the text.
    EXPECT_TRUE(DecodeBase64(std::string(" TW\r\nFu \t\0\0", 11), out));
    EXPECT_EQ(out, "Man");
}

TEST(CipherText, LayoutOfTheEncipheredText) {
    // Empty text: the length field alone.
    std::string empty = EncryptString("", kKeyText);
    EXPECT_EQ(empty, std::string("AAAAAA==\r\n") + '\0');
    EXPECT_EQ(DecryptString(empty, kKeyText), std::string());

    struct Case {
        size_t plain;
        size_t decoded;
    };
    // The decoded size is 4 plus the text length rounded up to a multiple of 16: 16 gives 20, 17
    // gives 36 and 200 gives 212. Lengths stay below 256, so only the first length byte is
    // nonzero.
    for (Case c : {Case{1, 20}, Case{16, 20}, Case{17, 36}, Case{32, 36}, Case{200, 212}}) {
        std::string plain(c.plain, 'a');
        std::string text = EncryptString(plain, kKeyText);
        std::string bytes = Decoded(text);
        ASSERT_EQ(bytes.size(), c.decoded) << c.plain;
        EXPECT_EQ(bytes.substr(0, 4), Bytes({int(c.plain), 0, 0, 0}));
        EXPECT_EQ(DecryptString(text, kKeyText), plain);
    }
}

TEST(CipherText, ZeroBytesOfTheTextItselfSurviveUpToTheLength) {
    // The five zeros look just like block fill; the stored length of 8 is what keeps them.
    std::string plain = std::string("abc") + std::string(5, '\0');
    EXPECT_EQ(DecryptString(EncryptString(plain, kKeyText), kKeyText), plain);
}

TEST(CipherText, DamagedTextsAreRefused) {
    auto textOf = [](const std::string& bytes) {
        return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    };
    std::string good = Decoded(EncryptString(std::string(20, 'z'), kKeyText));  // 4 + 32 bytes
    struct Case {
        const char* what;
        std::string text;
    };
    // Most cases keep the valid blocks and change only the length. 33 is one more than the 32
    // deciphered bytes, and 0x7FFFFFFF is positive, so a sign check alone would let it through.
    // Cutting to 30 bytes leaves 26 after the length, which is not a whole number of blocks.
    std::vector<Case> cases = {
        {"empty file", ""},
        {"not base64", "esto no es base64"},
        {"shorter than the length field", textOf(Bytes({1, 0}))},
        {"negative length", textOf(Bytes({0xFF, 0xFF, 0xFF, 0xFF}) + good.substr(4))},
        {"length beyond the deciphered bytes", textOf(Bytes({33, 0, 0, 0}) + good.substr(4))},
        {"huge length", textOf(Bytes({0xFF, 0xFF, 0xFF, 0x7F}) + good.substr(4))},
        {"length with no blocks", textOf(Bytes({5, 0, 0, 0}))},
        {"partial last block", textOf(good.substr(0, 30))},
    };
    for (const Case& c : cases) EXPECT_FALSE(DecryptString(c.text, kKeyText).has_value()) << c.what;
    // The unaltered bytes, encoded by the same lambda, still decipher, so the refusals above come
    // from the damage and not from the re-encoding.
    EXPECT_EQ(DecryptString(textOf(good), kKeyText), std::string(20, 'z'));
}

}  // namespace
}  // namespace quorva
