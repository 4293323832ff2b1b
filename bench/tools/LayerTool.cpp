// What bench/run-peers times inside this program, one operation per run, against a peer
// program doing the same: decoding a file to its end, decoding and stretching it at a tempo,
// scanning a folder, reading an M3U playlist. Prints the CPU seconds the process spent on the
// operation (every thread, the decoder's own included), so that starting the process and loading
// its libraries stay out of the figure.
#include <time.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/audio/AudioLibrary.h"
#include "platform/audio/FfmpegLibrary.h"
#include "platform/system/TextHelpers.h"
#include "playback/FolderScan.h"
#include "playback/PlaylistFiles.h"

namespace {

double ProcessCpuSeconds()
{
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

constexpr std::uint32_t DecodeFlags = BASS_UNICODE | BASS_STREAM_DECODE | BASS_SAMPLE_FLOAT;

// Reads a decode channel to its end; false when it gave nothing.
bool DrainChannel(std::uint32_t channel)
{
    std::vector<float> block(16384);
    std::uint64_t total = 0;
    for (;;) {
        std::uint32_t got = BASS_ChannelGetData(channel, block.data(),
            static_cast<std::uint32_t>(block.size() * sizeof(float)) | BASS_DATA_FLOAT);
        if (got == ~std::uint32_t{0} || got == 0)
            break;
        total += got;
    }
    return total > 0;
}

std::uint32_t OpenDecode(const std::string& file)
{
    const std::wstring wide = Utf8ToWide(file);
    return BASS_StreamCreateFile(false, wide.c_str(), 0, 0, DecodeFlags);
}

bool Decode(const std::string& file)
{
    std::uint32_t channel = OpenDecode(file);
    return channel != 0 && DrainChannel(channel);
}

bool Stretch(const std::string& file, float tempo)
{
    std::uint32_t source = OpenDecode(file);
    std::uint32_t channel = source ? BASS_FX_TempoCreate(source, DecodeFlags | BASS_FX_FREESOURCE) : 0;
    return channel != 0 && BASS_ChannelSetAttribute(channel, BASS_ATTRIB_TEMPO, tempo) && DrainChannel(channel);
}

bool Scan(const std::string& folder)
{
    std::vector<std::wstring> list;
    ScanFolderRecursive(Utf8ToWide(folder), list, 0);
    return !list.empty();
}

bool ReadM3u(const std::string& file)
{
    return !ReadM3uPlaylist(Utf8ToWide(file)).empty();
}

int Usage()
{
    std::fputs("usage: bench_LayerTool decode FILE | tempo FILE PERCENT | scan FOLDER | m3u FILE\n", stderr);
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return Usage();
    const std::string operation = argv[1];
    const std::string target = argv[2];
    // FFmpeg loads at its first use; the program loads it while its window starts.
    if (!BASS_Init(0, 44100, 0, nullptr, nullptr) || Ffmpeg() == nullptr)
        return 1;
    const double start = ProcessCpuSeconds();
    bool done = false;
    if (operation == "decode")
        done = Decode(target);
    else if (operation == "tempo" && argc >= 4)
        done = Stretch(target, std::strtof(argv[3], nullptr));
    else if (operation == "scan")
        done = Scan(target);
    else if (operation == "m3u")
        done = ReadM3u(target);
    else
        return Usage();
    const double seconds = ProcessCpuSeconds() - start;
    BASS_Free();
    if (!done) {
        std::fprintf(stderr, "bench_LayerTool: %s %s failed\n", operation.c_str(), target.c_str());
        return 1;
    }
    std::printf("%.6f\n", seconds);
    return 0;
}
