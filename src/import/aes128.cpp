#include "import/aes128.hpp"

#include <mbedtls/aes.h>

#include <stdexcept>

namespace sablon::import {

namespace {

void run(const AesKey& key, AesBlock iv, std::span<const u8> in, std::span<u8> out, int mode) {
  if (in.size() % 16 != 0 || out.size() != in.size()) throw std::invalid_argument("AES-CBC takes whole blocks");
  mbedtls_aes_context context;
  mbedtls_aes_init(&context);
  const int keyed = mode == MBEDTLS_AES_DECRYPT ? mbedtls_aes_setkey_dec(&context, key.data(), 128)
                                                : mbedtls_aes_setkey_enc(&context, key.data(), 128);
  const int done = keyed == 0 ? mbedtls_aes_crypt_cbc(&context, mode, in.size(), iv.data(), in.data(), out.data()) : 1;
  mbedtls_aes_free(&context);
  if (done != 0) throw std::runtime_error("AES-CBC failed");
}

}  // namespace

void aes128_cbc_decrypt(const AesKey& key, AesBlock iv, std::span<const u8> in, std::span<u8> out) {
  run(key, iv, in, out, MBEDTLS_AES_DECRYPT);
}

void aes128_cbc_encrypt(const AesKey& key, AesBlock iv, std::span<const u8> in, std::span<u8> out) {
  run(key, iv, in, out, MBEDTLS_AES_ENCRYPT);
}

}  // namespace sablon::import
