// MD5 through OpenSSL's EVP interface.
#include "engine/crypto/md5.h"

#include <openssl/err.h>
#include <openssl/evp.h>

#include <stdexcept>

namespace {
[[noreturn]] void Fail(const char* what) {
    char buf[256] = {};
    // Takes the earliest error in OpenSSL's queue for this thread and writes it, cut to fit, into
    // the buffer.
    ERR_error_string_n(ERR_get_error(), buf, sizeof buf);
    throw std::runtime_error(std::string("md5: ") + what + ": " + buf);
}
}  // namespace

struct Md5::Impl {
    EVP_MD_CTX* ctx = nullptr;
    bool finished = false;
    // If the Md5 constructor throws, the already built Impl is still destroyed and frees the
    // context here; freeing a null one does nothing.
    ~Impl() { EVP_MD_CTX_free(ctx); }
};

Md5::Md5() : _impl(std::make_unique<Impl>()) {
    _impl->ctx = EVP_MD_CTX_new();
    if (!_impl->ctx) Fail("cannot create a digest context");
    if (EVP_DigestInit_ex(_impl->ctx, EVP_md5(), nullptr) != 1) Fail("MD5 is not available");
}

// Defined here because unique_ptr needs the complete Impl to delete it.
Md5::~Md5() = default;

void Md5::Update(const void* data, size_t size) {
    if (_impl->finished) throw std::logic_error("md5: digest already finished");
    // Empty input skips the call, so a null pointer with size 0 is accepted and leaves the digest
    // unchanged.
    if (size && EVP_DigestUpdate(_impl->ctx, data, size) != 1) Fail("update failed");
}

Md5::Digest Md5::Finish() {
    if (_impl->finished) throw std::logic_error("md5: digest already finished");
    Digest out{};
    unsigned int len = 0;
    if (EVP_DigestFinal_ex(_impl->ctx, out.data(), &len) != 1 || len != out.size())
        Fail("final step failed");
    _impl->finished = true;
    return out;
}

std::string Md5::ToHex(const Digest& digest) {
    static const char* const digits = "0123456789abcdef";
    std::string hex;
    hex.reserve(32);
    for (unsigned char b : digest) {
        // The high half comes first: the byte 0x3f becomes "3" and then "f".
        hex.push_back(digits[b >> 4]);
        hex.push_back(digits[b & 0xf]);
    }
    return hex;
}

std::string Md5Hex(std::string_view bytes) {
    Md5 md5;
    md5.Update(bytes);
    return Md5::ToHex(md5.Finish());
}
