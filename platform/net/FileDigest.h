#pragma once
// SHA-256 digests of downloaded files, as lower-case hexadecimal text.
#include <string>
#include <string_view>

// The digest of the file's bytes; empty when the file cannot be read.
std::string FileSha256(const std::string& path);

// The digest written as 64 hexadecimal digits in either case, in lower case; empty for any other
// text.
std::string NormalizedSha256(std::string_view hex);
