#pragma once
// A network share of a folder as a test's own FUSE mount (tests/support/slow_share.py): slow,
// answering every read after 20 ms at 1 MB/s, or stalled, answering names and attributes but never
// a read, as a server that stopped answering. Mounting needs /dev/fuse (SKIP_WITHOUT_FUSE).
#include "tests/support/ProgramProcess.h"

#include <filesystem>
#include <memory>
#include <string>

class SlowShare {
public:
    enum class Mode { Slow, Stalled };
    // Mounts source's files at mountPoint (created).
    SlowShare(const std::filesystem::path& source, const std::filesystem::path& mountPoint, Mode mode);
    // Unmounts it and ends the server, reads still waiting in it included.
    ~SlowShare();
    SlowShare(const SlowShare&) = delete;
    SlowShare& operator=(const SlowShare&) = delete;

    // Empty once mounted, else why not.
    const std::string& StartError() const { return error_; }

private:
    std::filesystem::path mountPoint_;
    std::unique_ptr<ProgramProcess> server_;
    std::string error_;
};
