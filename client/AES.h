// AES-256 block cipher and the ECB block loops used for enciphered answers files.
//
// The key schedule reads the 32-byte key buffer as little-endian words; the block
// functions treat every word most significant byte first. Files written by the
// client depend on this order: the cipher equals standard AES-256 under the key
// whose every 4-byte group is the reverse of the key buffer's.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "platform/rtl/Classes.h"

namespace quorva::aes {

using TBlock = std::array<uint8_t, 16>;
using TKeyBuffer = std::array<uint8_t, 32>;
// 15 round keys of four words.
using TKeySchedule = std::array<uint32_t, 60>;

// Product in GF(2^8) modulo x^8 + x^4 + x^3 + x + 1, through the logarithm tables.
uint8_t GfMul(uint8_t a, uint8_t b);

uint32_t SubWord(uint32_t w);
uint32_t RotWord(uint32_t w);
// x^(j-1) in the most significant byte.
uint32_t Rcon(int j);

TKeySchedule ExpandKey(const TKeyBuffer& key);

// The round steps on a state laid out as byte r + 4c = row r of column c.
void SubBytes(TBlock& s);
void InvSubBytes(TBlock& s);
void ShiftRows(TBlock& s);
void InvShiftRows(TBlock& s);
void MixColumns(TBlock& s);
void InvMixColumns(TBlock& s);
void AddRoundKey(TBlock& s, const TKeySchedule& w, int round);

// One block in place.
void EncryptBlock(TBlock& block, const TKeySchedule& w);
void DecryptBlock(TBlock& block, const TKeySchedule& w);

// Reads the source from its position in blocks of up to 16 bytes (a short last
// block is zero-filled) and appends each enciphered/deciphered block to the target.
void EncryptStream(platform::TStream& source, platform::TStream& target, const TKeySchedule& w);
void DecryptStream(platform::TStream& source, platform::TStream& target, const TKeySchedule& w);

// The same loops over memory: count bytes from data, appended to out.
void EncryptBytes(const uint8_t* data, size_t count, std::string& out, const TKeySchedule& w);
void DecryptBytes(const uint8_t* data, size_t count, std::string& out, const TKeySchedule& w);
// Deciphers whole blocks in place; count is a multiple of 16.
void DecryptInPlace(uint8_t* data, size_t count, const TKeySchedule& w);

}  // namespace quorva::aes
