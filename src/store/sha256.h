#pragma once
// SHA-256 (FIPS 180-4) with its running state open to copying, so that PBKDF2 can start each of
// its hundred thousand HMACs from the precomputed inner and outer key states instead of hashing
// the padded key again (QCryptographicHash offers no copy of a running state).

#include <array>
#include <cstddef>
#include <cstdint>

namespace kelvora::store {

class Sha256 {
public:
    static constexpr size_t kDigestSize = 32;
    static constexpr size_t kBlockSize = 64;
    using Digest = std::array<uint8_t, kDigestSize>;

    Sha256();
    void Add(const void* data, size_t size);
    Digest Finish();

private:
    void Compress(const uint8_t* block);

    std::array<uint32_t, 8> m_h;
    std::array<uint8_t, kBlockSize> m_block{};
    size_t m_used = 0;
    uint64_t m_total = 0;
};

}  // namespace kelvora::store
