/*
 * Computes a file's SHA-256 with OpenSSL's EVP interface and writes it as lower-case hex. The file
 * is read in 64 KiB blocks. NormalizedSha256 puts an expected digest into that same form, so the
 * two strings can be compared directly.
 */
#include "platform/net/FileDigest.h"

#include <openssl/evp.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

namespace {

struct DigestFree {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

struct FileClose {
    // Closes the descriptor the pointer refers to; FileSha256 points it at its local fd, so every
    // return after open closes the file.
    void operator()(const int* fd) const { close(*fd); }
};

std::string Hex(const unsigned char* bytes, unsigned int size)
{
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < size; ++i) {
        // High nibble first: byte 0x3a becomes "3a", so SHA-256's 32 bytes give 64 characters.
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 0xf];
    }
    return text;
}

// Feeds the whole file to the digest; false on a read error.
bool DigestFile(int fd, EVP_MD_CTX* context)
{
    unsigned char buffer[65536];
    for (;;) {
        const ssize_t n = read(fd, buffer, sizeof buffer);
        // A read interrupted by a signal is retried rather than treated as a failure.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (EVP_DigestUpdate(context, buffer, static_cast<std::size_t>(n)) != 1)
            return false;
    }
}

} // namespace

std::string FileSha256(const std::string& path)
{
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return {};
    const std::unique_ptr<const int, FileClose> closer(&fd);
    const std::unique_ptr<EVP_MD_CTX, DigestFree> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1 || !DigestFile(fd, context.get()))
        return {};
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int size = 0;
    if (EVP_DigestFinal_ex(context.get(), digest, &size) != 1)
        return {};
    return Hex(digest, size);
}

std::string NormalizedSha256(std::string_view hex)
{
    // Length is checked before the characters, so only exactly 64 hex digits pass; a leading "AB"
    // comes out as "ab".
    if (hex.size() != 64)
        return {};
    std::string text;
    for (const char c : hex) {
        if (c >= '0' && c <= '9')
            text += c;
        else if (c >= 'a' && c <= 'f')
            text += c;
        else if (c >= 'A' && c <= 'F')
            text += static_cast<char>(c - 'A' + 'a');
        else
            return {};
    }
    return text;
}
