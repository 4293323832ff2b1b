/*
 * Routes SDL's audio to a raw float file of a test folder through two environment variables and
 * reads that file back for measurement. Tests wait on the file's growth, which is all the
 * handshake with SDL there is.
 */
#include "tests/support/DiskAudio.h"

#include "tests/support/WaitUntil.h"

namespace {

// SDL's disk driver writes blocks of 1024 stereo frames.
constexpr std::uintmax_t BlockBytes = 1024 * 2 * sizeof(float);

std::uintmax_t FileSize(const std::filesystem::path& file)
{
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    // A file that does not exist yet counts as empty, so waits can start before SDL has made it.
    return error ? 0 : size;
}

} // namespace

DiskAudio::DiskAudio(const TempFolder& folder)
    : file_(folder / "output.raw")
    , driver_("SDL_AUDIODRIVER", "disk")
    , fileVariable_("SDL_DISKAUDIOFILE", file_.c_str())
{
}

bool DiskAudio::WaitForTail() const
{
    // Two blocks past the current size: 16384 bytes more.
    const std::uintmax_t wanted = FileSize(file_) + 2 * BlockBytes;
    return WaitUntil([&] { return FileSize(file_) >= wanted; }, std::chrono::seconds(10));
}

std::vector<float> DiskAudio::Samples() const
{
    return ReadFloatFile(file_);
}
