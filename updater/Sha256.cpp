/*
 * Hashes a file in pieces of 64 KiB through OpenSSL, so its size does not matter for memory; both
 * handles are released on every return.
 */
#include "updater/Sha256.h"

#include <openssl/evp.h>

#include <cstdio>
#include <memory>
#include <vector>

bool Sha256OfFile(const std::string& path, Sha256Digest& digest) {
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) return false;
    std::unique_ptr<EVP_MD_CTX, void (*)(EVP_MD_CTX*)> ctx(EVP_MD_CTX_new(), EVP_MD_CTX_free);
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_sha256(), nullptr) != 1) return false;
    std::vector<unsigned char> block(1 << 16);
    size_t got;
    while ((got = std::fread(block.data(), 1, block.size(), file.get())) > 0)
        if (EVP_DigestUpdate(ctx.get(), block.data(), got) != 1) return false;
    // fread returns 0 at the end and on an error alike; without this test the digest of a partly
    // read file would pass as complete.
    if (std::ferror(file.get())) return false;
    unsigned int length = 0;
    return EVP_DigestFinal_ex(ctx.get(), digest.data(), &length) == 1 && length == digest.size();
}
