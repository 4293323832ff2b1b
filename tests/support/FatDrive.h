#pragma once
// A FAT drive, as USB sticks and SD cards are: an image made with mkfs.vfat and mounted read-write
// by fusefat (the kernel may have no vfat). Names there are one whatever their case, and files keep
// no extended attributes. Mounting needs root (/dev/fuse).
#include "tests/support/ProgramProcess.h"

#include <filesystem>
#include <memory>
#include <string>

class FatDrive {
public:
    // Makes an image of that many megabytes at image and mounts it at mountPoint (created).
    FatDrive(const std::filesystem::path& image, const std::filesystem::path& mountPoint, int megabytes = 16);
    // Unmounts it and waits for fusefat to end.
    ~FatDrive();
    FatDrive(const FatDrive&) = delete;
    FatDrive& operator=(const FatDrive&) = delete;

    // Empty once mounted, else why not.
    const std::string& StartError() const { return error_; }

private:
    std::filesystem::path mountPoint_;
    std::unique_ptr<ProgramProcess> fusefat_;
    std::string error_;
};
