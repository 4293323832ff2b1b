#pragma once
// Tests of full disks and read-only folders make file systems of their own (a small tmpfs, a
// read-only bind) in a private mount namespace, which needs root and a machine that allows it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

// Why this process cannot make such mounts, in words that name the real cause; empty when it
// can. Tried once, in a child, so that the test's own mount namespace stays as it is.
std::string MountsUnavailable();

// The same for a FUSE file system (fusefat), which needs /dev/fuse as well.
std::string FuseUnavailable();

// Whether a file system is mounted at the folder: it lies on another device than its parent.
bool IsMountPoint(const std::filesystem::path& folder);

// Skips the test with that cause; scripts/test lists every skipped test and its cause at the end.
#define SKIP_WITHOUT_MOUNTS()                                                                      \
    do {                                                                                           \
        if (const std::string cause = MountsUnavailable(); !cause.empty())                         \
            GTEST_SKIP() << cause;                                                                 \
    } while (0)

#define SKIP_WITHOUT_FUSE()                                                                        \
    do {                                                                                           \
        if (const std::string cause = FuseUnavailable(); !cause.empty())                           \
            GTEST_SKIP() << cause;                                                                 \
    } while (0)
