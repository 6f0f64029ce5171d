// MD5 digests of byte streams, for checksums and content keys (not for security).
#pragma once

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

class Md5 {
public:
    using Digest = std::array<unsigned char, 16>;

    Md5();
    ~Md5();
    Md5(const Md5&) = delete;
    Md5& operator=(const Md5&) = delete;

    void Update(const void* data, size_t size);
    void Update(std::string_view bytes) { Update(bytes.data(), bytes.size()); }
    // Ends the digest; the object accepts no more input afterwards.
    Digest Finish();

    // Two lower-case hexadecimal digits per byte.
    static std::string ToHex(const Digest& digest);

private:
    struct Impl;
    std::unique_ptr<Impl> _impl;
};

// The MD5 of `bytes` as 32 lower-case hexadecimal digits.
std::string Md5Hex(std::string_view bytes);
