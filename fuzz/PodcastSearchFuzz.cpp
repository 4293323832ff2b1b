// The reader of the podcast directory's answers: any bytes give results that are named and have
// a feed address, never a crash.
#include "online/PodcastSearchAnswer.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    for (const PodcastSearchResult& result : ReadPodcastSearchAnswer({reinterpret_cast<const char*>(data), size}))
        if (result.collectionName.empty() || result.feedUrl.empty())
            __builtin_trap();
    return 0;
}
