/*
 * Turns a text into base64 over an unenciphered 4-byte length and AES blocks, and back again. Both
 * directions build their key schedule through MakeKeyBuffer, so they must be given the same key
 * text. The length prefix is what lets decryption cut off the zero fill of the last block.
 */
#include "client/UAES.h"

#include <cstring>
#include <limits>

#include "client/base64.h"

namespace quorva {

aes::TKeyBuffer MakeKeyBuffer(std::string_view keyText) {
    aes::TKeyBuffer key{};
    std::memcpy(key.data(), keyText.data(), keyText.size() < key.size() ? keyText.size() : key.size());
    return key;
}

std::string EncryptString(std::string_view plain, std::string_view keyText) {
    if (plain.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) return {};
    aes::TKeySchedule w = aes::ExpandKey(MakeKeyBuffer(keyText));
    uint32_t len = static_cast<uint32_t>(plain.size());
    std::string bytes;
    // The blocks round up to 16: 20 bytes of text give 4 + 32 = 36 bytes before base64.
    bytes.reserve(4 + (plain.size() + 15) / 16 * 16);
    for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<char>((len >> (8 * i)) & 0xFF));
    aes::EncryptBytes(reinterpret_cast<const uint8_t*>(plain.data()), plain.size(), bytes, w);
    return EncodeBase64(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::optional<std::string> DecryptString(std::string_view text, std::string_view keyText) {
    std::string bytes;
    if (!DecodeBase64(text, bytes) || bytes.size() < 4) return std::nullopt;
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    int32_t len = static_cast<int32_t>(uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) |
                                       (uint32_t(p[3]) << 24));
    size_t cipherBytes = bytes.size() - 4;
    // Checked before deciphering: DecryptInPlace needs whole blocks, and the resize below must
    // only shorten.
    if (len < 0 || cipherBytes % 16 != 0 || static_cast<size_t>(len) > cipherBytes) return std::nullopt;
    aes::TKeySchedule w = aes::ExpandKey(MakeKeyBuffer(keyText));
    aes::DecryptInPlace(reinterpret_cast<uint8_t*>(bytes.data()) + 4, cipherBytes, w);
    bytes.erase(0, 4);
    bytes.resize(static_cast<size_t>(len));
    return bytes;
}

}  // namespace quorva
