#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

// bcrypt_pbkdf, the KDF that OpenSSH seals its private keys with: no library of both systems
// offers it, so it is written here, Blowfish's costly key schedule with it.
namespace kelvane::age {

// `key` filled from the passphrase and salt with `rounds` (at least 1) rounds; at most 1024 bytes.
void BcryptPbkdf(std::span<const std::uint8_t> passphrase, std::span<const std::uint8_t> salt,
                 unsigned rounds, std::span<std::uint8_t> key);

}  // namespace kelvane::age
