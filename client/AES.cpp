/*
 * Encrypts and decrypts 16-byte blocks with the 14 rounds of AES for a 32-byte key, over byte
 * buffers, in place and between streams, each block on its own. ExpandKey makes the 60 schedule
 * words that the callers pass in; encryption uses them directly, while decryption first derives
 * its own set with MakeDecryptKeys. Bulk work goes through EncryptFast and DecryptFast, which read
 * tables that T builds on first use. The single steps, such as ShiftRows and MixColumns, work on a
 * TBlock and aren't called by those paths. Buffer and stream calls fill a short last block with
 * zeros and don't record the true length.
 */
#include "client/AES.h"

#include <cstring>

namespace quorva::aes {

namespace {

// Multiplication by shift-and-reduce; used only to build the tables.
uint8_t SlowMul(uint8_t a, uint8_t b) {
    uint8_t p = 0;
    while (b) {
        if (b & 1) p ^= a;
        // The cast drops the top bit of a; when it was set, 0x1B folds it back into the field, so
        // 0x80 doubled gives 0x1B.
        a = static_cast<uint8_t>((a << 1) ^ ((a & 0x80) ? 0x1B : 0));
        b >>= 1;
    }
    return p;
}

uint32_t Ror8(uint32_t w) { return (w >> 8) | (w << 24); }

uint32_t Pack(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3) {
    return (uint32_t(b0) << 24) | (uint32_t(b1) << 16) | (uint32_t(b2) << 8) | uint32_t(b3);
}

// The constructor fills the tables in dependency order: logarithms first, since Mul needs them,
// then the S-box and its inverse, then the round tables.
struct Tables {
    uint8_t log[256] = {};
    uint8_t alog[256] = {};
    uint8_t sbox[256] = {};
    uint8_t inv[256] = {};
    // Round tables: column contributions of one state byte after SubBytes and
    // MixColumns (te) or InvSubBytes and InvMixColumns (td), rotated by 0..3 bytes.
    uint32_t te[4][256] = {};
    uint32_t td[4][256] = {};

    Tables() {
        // Logarithms over the generator 0xE5.
        uint8_t x = 1;
        // The powers of 0xE5 run through all 255 nonzero bytes, so log gets an entry for each of
        // them. Zero has no logarithm, and log[0] just keeps its initial 0.
        for (int i = 0; i < 255; ++i) {
            alog[i] = x;
            log[x] = static_cast<uint8_t>(i);
            x = SlowMul(x, 0xE5);
        }
        alog[255] = alog[0];
        for (int i = 0; i < 256; ++i) {
            // Multiplicative inverse, then the affine map.
            uint8_t b = i == 0 ? 0 : alog[(255 - log[i]) % 255];
            uint8_t s = b;
            // XORs in b rotated left by 1 to 4 bits. For i = 1 the inverse is 1, the rotations
            // make it 0x1F, and 0x63 then gives sbox[1] = 0x7C.
            for (int k = 1; k <= 4; ++k) s ^= static_cast<uint8_t>((b << k) | (b >> (8 - k)));
            s ^= 0x63;
            sbox[i] = s;
            inv[s] = static_cast<uint8_t>(i);
        }
        // Needs a loop of its own: inv[i] is set by whichever byte maps to i, which may come later
        // than i in the loop above.
        for (int i = 0; i < 256; ++i) {
            uint8_t s = sbox[i];
            te[0][i] = Pack(Mul(s, 2), s, s, Mul(s, 3));
            uint8_t v = inv[i];
            td[0][i] = Pack(Mul(v, 14), Mul(v, 9), Mul(v, 13), Mul(v, 11));
            // A byte from row k contributes the same column turned by k bytes, so tables 1 to 3
            // are rotations of table 0.
            for (int k = 1; k < 4; ++k) {
                te[k][i] = Ror8(te[k - 1][i]);
                td[k][i] = Ror8(td[k - 1][i]);
            }
        }
    }

    // Multiplies by adding logarithms. The sum can reach 508 and is reduced modulo 255, where the
    // powers repeat; zero is handled first because it has no logarithm.
    uint8_t Mul(uint8_t a, uint8_t b) const {
        if (a == 0 || b == 0) return 0;
        return alog[(unsigned(log[a]) + unsigned(log[b])) % 255];
    }
};

// The static is built on the first call, with initialization guarded by the language against
// concurrent callers, and is only read after that.
const Tables& T() {
    static const Tables tables;
    return tables;
}

// The first byte goes to the top of the word. Store reverses this, and the shifts in the round
// code rely on the same order.
uint32_t Load(const uint8_t* p) { return Pack(p[0], p[1], p[2], p[3]); }
void Store(uint8_t* p, uint32_t w) {
    p[0] = uint8_t(w >> 24);
    p[1] = uint8_t(w >> 16);
    p[2] = uint8_t(w >> 8);
    p[3] = uint8_t(w);
}

// InvMixColumns of one column word, for the round keys of the table decipher.
uint32_t InvMixWord(const Tables& t, uint32_t w) {
    uint8_t a0 = uint8_t(w >> 24), a1 = uint8_t(w >> 16), a2 = uint8_t(w >> 8), a3 = uint8_t(w);
    return Pack(t.Mul(a0, 14) ^ t.Mul(a1, 11) ^ t.Mul(a2, 13) ^ t.Mul(a3, 9),
                t.Mul(a0, 9) ^ t.Mul(a1, 14) ^ t.Mul(a2, 11) ^ t.Mul(a3, 13),
                t.Mul(a0, 13) ^ t.Mul(a1, 9) ^ t.Mul(a2, 14) ^ t.Mul(a3, 11),
                t.Mul(a0, 11) ^ t.Mul(a1, 13) ^ t.Mul(a2, 9) ^ t.Mul(a3, 14));
}

// Round keys for the table decipher: the schedule's round keys in reverse
// order, rounds 1..13 passed through InvMixColumns.
using TDecryptKeys = std::array<uint32_t, 60>;

// The table rounds mix the columns before adding the round key, while encryption added the key
// after mixing. Mixing is linear, so the middle keys can be mixed ahead to match.
TDecryptKeys MakeDecryptKeys(const TKeySchedule& w) {
    const Tables& t = T();
    TDecryptKeys d{};
    for (int r = 0; r <= 14; ++r)
        for (int c = 0; c < 4; ++c) {
            // Round 0 reads words 56 to 59 and round 14 reads words 0 to 3.
            uint32_t k = w[4 * (14 - r) + c];
            d[4 * r + c] = (r == 0 || r == 14) ? k : InvMixWord(t, k);
        }
    return d;
}

// Input is loaded whole before anything is stored, so in and out may be the same buffer, as
// EncryptBlock uses it. rk must point to all 60 words.
void EncryptFast(const Tables& t, const uint32_t* rk, const uint8_t* in, uint8_t* out) {
    uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2], s3 = Load(in + 12) ^ rk[3];
    for (int r = 1; r < 14; ++r) {
        rk += 4;
        // Taking the four bytes from s0, s1, s2 and s3 in turn is the row shift; the tables add
        // substitution and column mixing.
        uint32_t t0 = t.te[0][s0 >> 24] ^ t.te[1][(s1 >> 16) & 0xFF] ^ t.te[2][(s2 >> 8) & 0xFF] ^ t.te[3][s3 & 0xFF] ^ rk[0];
        uint32_t t1 = t.te[0][s1 >> 24] ^ t.te[1][(s2 >> 16) & 0xFF] ^ t.te[2][(s3 >> 8) & 0xFF] ^ t.te[3][s0 & 0xFF] ^ rk[1];
        uint32_t t2 = t.te[0][s2 >> 24] ^ t.te[1][(s3 >> 16) & 0xFF] ^ t.te[2][(s0 >> 8) & 0xFF] ^ t.te[3][s1 & 0xFF] ^ rk[2];
        uint32_t t3 = t.te[0][s3 >> 24] ^ t.te[1][(s0 >> 16) & 0xFF] ^ t.te[2][(s1 >> 8) & 0xFF] ^ t.te[3][s2 & 0xFF] ^ rk[3];
        // The new words are collected in t0 to t3 first, because each of the four lines reads the
        // old state.
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    rk += 4;
    // The last round has no column mixing, so it uses the plain S-box instead of the round tables.
    const uint8_t* S = t.sbox;
    Store(out, Pack(S[s0 >> 24], S[(s1 >> 16) & 0xFF], S[(s2 >> 8) & 0xFF], S[s3 & 0xFF]) ^ rk[0]);
    Store(out + 4, Pack(S[s1 >> 24], S[(s2 >> 16) & 0xFF], S[(s3 >> 8) & 0xFF], S[s0 & 0xFF]) ^ rk[1]);
    Store(out + 8, Pack(S[s2 >> 24], S[(s3 >> 16) & 0xFF], S[(s0 >> 8) & 0xFF], S[s1 & 0xFF]) ^ rk[2]);
    Store(out + 12, Pack(S[s3 >> 24], S[(s0 >> 16) & 0xFF], S[(s1 >> 8) & 0xFF], S[s2 & 0xFF]) ^ rk[3]);
}

// Mirrors EncryptFast with the rows shifted the other way, hence s0, s3, s2, s1. rk must come from
// MakeDecryptKeys; the plain schedule would give wrong output.
void DecryptFast(const Tables& t, const uint32_t* rk, const uint8_t* in, uint8_t* out) {
    uint32_t s0 = Load(in) ^ rk[0], s1 = Load(in + 4) ^ rk[1];
    uint32_t s2 = Load(in + 8) ^ rk[2], s3 = Load(in + 12) ^ rk[3];
    for (int r = 1; r < 14; ++r) {
        rk += 4;
        uint32_t t0 = t.td[0][s0 >> 24] ^ t.td[1][(s3 >> 16) & 0xFF] ^ t.td[2][(s2 >> 8) & 0xFF] ^ t.td[3][s1 & 0xFF] ^ rk[0];
        uint32_t t1 = t.td[0][s1 >> 24] ^ t.td[1][(s0 >> 16) & 0xFF] ^ t.td[2][(s3 >> 8) & 0xFF] ^ t.td[3][s2 & 0xFF] ^ rk[1];
        uint32_t t2 = t.td[0][s2 >> 24] ^ t.td[1][(s1 >> 16) & 0xFF] ^ t.td[2][(s0 >> 8) & 0xFF] ^ t.td[3][s3 & 0xFF] ^ rk[2];
        uint32_t t3 = t.td[0][s3 >> 24] ^ t.td[1][(s2 >> 16) & 0xFF] ^ t.td[2][(s1 >> 8) & 0xFF] ^ t.td[3][s0 & 0xFF] ^ rk[3];
        s0 = t0; s1 = t1; s2 = t2; s3 = t3;
    }
    rk += 4;
    const uint8_t* I = t.inv;
    Store(out, Pack(I[s0 >> 24], I[(s3 >> 16) & 0xFF], I[(s2 >> 8) & 0xFF], I[s1 & 0xFF]) ^ rk[0]);
    Store(out + 4, Pack(I[s1 >> 24], I[(s0 >> 16) & 0xFF], I[(s3 >> 8) & 0xFF], I[s2 & 0xFF]) ^ rk[1]);
    Store(out + 8, Pack(I[s2 >> 24], I[(s1 >> 16) & 0xFF], I[(s0 >> 8) & 0xFF], I[s3 & 0xFF]) ^ rk[2]);
    Store(out + 12, Pack(I[s3 >> 24], I[(s2 >> 16) & 0xFF], I[(s1 >> 8) & 0xFF], I[s0 & 0xFF]) ^ rk[3]);
}

// Appends to out, rounding up to whole blocks: 20 bytes add 32, the second block holding 4 data
// bytes and 12 zeros. A count of 0 adds nothing. data must not point into out, since the resize
// may move its storage.
template <class Fn>
void BlockLoop(const uint8_t* data, size_t count, std::string& out, Fn&& fn) {
    size_t blocks = (count + 15) / 16;
    size_t start = out.size();
    out.resize(start + blocks * 16);
    // Taken after the resize, which may reallocate.
    uint8_t* dst = reinterpret_cast<uint8_t*>(out.data()) + start;
    for (size_t b = 0; b < blocks; ++b) {
        uint8_t block[16] = {};
        size_t n = count - b * 16 < 16 ? count - b * 16 : 16;
        std::memcpy(block, data + b * 16, n);
        fn(block, dst + b * 16);
    }
}

}  // namespace

uint8_t GfMul(uint8_t a, uint8_t b) { return T().Mul(a, b); }

uint32_t SubWord(uint32_t w) {
    const uint8_t* S = T().sbox;
    return Pack(S[w >> 24], S[(w >> 16) & 0xFF], S[(w >> 8) & 0xFF], S[w & 0xFF]);
}

uint32_t RotWord(uint32_t w) { return (w << 8) | (w >> 24); }

// Doubles 1 in the field j - 1 times and puts it in the top byte. ExpandKey asks for 1 to 7, that
// is 0x01000000 up to 0x40000000.
uint32_t Rcon(int j) {
    uint8_t x = 1;
    for (int i = 1; i < j; ++i) x = GfMul(x, 2);
    return uint32_t(x) << 24;
}

TKeySchedule ExpandKey(const TKeyBuffer& key) {
    TKeySchedule w{};
    // Key bytes enter lowest first, unlike the data words in Load. The output depends on this
    // order, so changing it would make existing data undecipherable.
    for (int i = 0; i < 8; ++i)
        w[i] = uint32_t(key[4 * i]) | (uint32_t(key[4 * i + 1]) << 8) | (uint32_t(key[4 * i + 2]) << 16) |
               (uint32_t(key[4 * i + 3]) << 24);
    // Each word is the one eight back XORed with the previous word, which is altered at every
    // fourth step: w[8] uses w[7] rotated, substituted and XORed with Rcon(1), while w[12] only
    // substitutes w[11].
    for (int i = 8; i < 60; ++i) {
        uint32_t t = w[i - 1];
        if (i % 8 == 0)
            t = SubWord(RotWord(t)) ^ Rcon(i / 8);
        else if (i % 8 == 4)
            t = SubWord(t);
        w[i] = w[i - 8] ^ t;
    }
    return w;
}

void SubBytes(TBlock& s) {
    for (auto& b : s) b = T().sbox[b];
}

void InvSubBytes(TBlock& s) {
    for (auto& b : s) b = T().inv[b];
}

// The block is stored column by column, with row r of column c at r + 4 * c. Row r moves left by
// r, so s[1] takes o[5]; the copy keeps bytes from being read after they are overwritten.
void ShiftRows(TBlock& s) {
    TBlock o = s;
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s[r + 4 * c] = o[r + 4 * ((c + r) % 4)];
}

void InvShiftRows(TBlock& s) {
    TBlock o = s;
    for (int r = 1; r < 4; ++r)
        for (int c = 0; c < 4; ++c) s[r + 4 * ((c + r) % 4)] = o[r + 4 * c];
}

namespace {
// m is the first row of the matrix, and each further row is it turned right by one. For r = 1 the
// factors are m[3], m[0], m[1], m[2]; the + 4 keeps the index from going negative.
void MixWith(TBlock& s, const uint8_t m[4]) {
    for (int c = 0; c < 4; ++c) {
        uint8_t a[4] = {s[4 * c], s[4 * c + 1], s[4 * c + 2], s[4 * c + 3]};
        for (int r = 0; r < 4; ++r) {
            uint8_t v = 0;
            for (int k = 0; k < 4; ++k) v ^= GfMul(m[(k - r + 4) % 4], a[k]);
            s[4 * c + r] = v;
        }
    }
}
}  // namespace

void MixColumns(TBlock& s) {
    static const uint8_t m[4] = {2, 3, 1, 1};
    MixWith(s, m);
}

void InvMixColumns(TBlock& s) {
    static const uint8_t m[4] = {0x0E, 0x0B, 0x0D, 0x09};
    MixWith(s, m);
}

// round runs from 0 to 14 and picks words 4 * round to 4 * round + 3. The top byte of a word goes
// to row 0, as in Load.
void AddRoundKey(TBlock& s, const TKeySchedule& w, int round) {
    for (int c = 0; c < 4; ++c) {
        uint32_t k = w[4 * round + c];
        for (int r = 0; r < 4; ++r) s[r + 4 * c] ^= uint8_t(k >> (24 - 8 * r));
    }
}

void EncryptBlock(TBlock& block, const TKeySchedule& w) {
    EncryptFast(T(), w.data(), block.data(), block.data());
}

// Derives the decryption keys on every call; for many blocks DecryptBytes does that just once.
void DecryptBlock(TBlock& block, const TKeySchedule& w) {
    TDecryptKeys d = MakeDecryptKeys(w);
    DecryptFast(T(), d.data(), block.data(), block.data());
}

void EncryptBytes(const uint8_t* data, size_t count, std::string& out, const TKeySchedule& w) {
    const Tables& t = T();
    BlockLoop(data, count, out, [&](const uint8_t* in, uint8_t* o) { EncryptFast(t, w.data(), in, o); });
}

void DecryptBytes(const uint8_t* data, size_t count, std::string& out, const TKeySchedule& w) {
    const Tables& t = T();
    TDecryptKeys d = MakeDecryptKeys(w);
    BlockLoop(data, count, out, [&](const uint8_t* in, uint8_t* o) { DecryptFast(t, d.data(), in, o); });
}

void DecryptInPlace(uint8_t* data, size_t count, const TKeySchedule& w) {
    const Tables& t = T();
    TDecryptKeys d = MakeDecryptKeys(w);
    // Only whole blocks are touched: with count 20 the first 16 bytes are decrypted and the last 4
    // stay as they were.
    for (size_t i = 0; i + 16 <= count; i += 16) DecryptFast(t, d.data(), data + i, data + i);
}

namespace {
template <class Fn>
void StreamLoop(platform::TStream& source, platform::TStream& target, Fn&& fn) {
    for (;;) {
        uint8_t block[16] = {};
        int64_t got = 0;
        // Read may return less than asked, so it is repeated until the block is full. Zero or a
        // negative result ends the data.
        while (got < 16) {
            int64_t n = source.Read(block + got, 16 - got);
            if (n <= 0) break;
            got += n;
        }
        // A source that is empty or ends exactly on a block boundary stops here, without an extra
        // block of zeros.
        if (got == 0) return;
        uint8_t out[16];
        fn(block, out);
        target.WriteBuffer(out, 16);
        // A short block can only be the last one, so it is written in full and the loop ends.
        if (got < 16) return;
    }
}
}  // namespace

void EncryptStream(platform::TStream& source, platform::TStream& target, const TKeySchedule& w) {
    const Tables& t = T();
    StreamLoop(source, target, [&](const uint8_t* in, uint8_t* o) { EncryptFast(t, w.data(), in, o); });
}

// Writes whole blocks, so zeros added when encrypting come back at the end of the output.
void DecryptStream(platform::TStream& source, platform::TStream& target, const TKeySchedule& w) {
    const Tables& t = T();
    TDecryptKeys d = MakeDecryptKeys(w);
    StreamLoop(source, target, [&](const uint8_t* in, uint8_t* o) { DecryptFast(t, d.data(), in, o); });
}

}  // namespace quorva::aes
