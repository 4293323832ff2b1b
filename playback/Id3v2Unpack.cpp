#include "playback/Id3v2Unpack.h"

#include <zlib.h>

#include <algorithm>

namespace {

// The first guess at the inflated size; text compresses to about a third.
constexpr std::size_t FirstGuessFactor = 4;
constexpr std::size_t SmallestGuess = 256;

} // namespace

std::string WithoutUnsynchronisation(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        out += bytes[at];
        if (static_cast<unsigned char>(bytes[at]) == 0xFF && at + 1 < bytes.size() && bytes[at + 1] == '\0')
            ++at;
    }
    return out;
}

std::optional<std::string> InflateZlib(std::string_view compressed, std::size_t limit, std::size_t& produced)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.data()));
    stream.avail_in = static_cast<uInt>(std::min<std::size_t>(compressed.size(), UINT32_MAX));
    std::string out;
    std::size_t capacity = std::max(SmallestGuess, FirstGuessFactor * compressed.size());
    // Z_BUF_ERROR ends the loop too: the input ended before the stream did.
    int status = Z_OK;
    while (status == Z_OK) {
        // One byte past the limit tells a stream that fits from one that would not.
        const std::size_t room = std::min(capacity, limit + 1) - out.size();
        if (room == 0)
            break;
        const std::size_t done = out.size();
        out.resize(done + room);
        stream.next_out = reinterpret_cast<Bytef*>(out.data() + done);
        stream.avail_out = static_cast<uInt>(room);
        status = inflate(&stream, Z_NO_FLUSH);
        out.resize(done + room - stream.avail_out);
        capacity *= 2;
    }
    inflateEnd(&stream);
    produced = out.size();
    if (status != Z_STREAM_END || out.size() > limit)
        return std::nullopt;
    return out;
}
