#pragma once
// Bounded reads from one local file for the tag readers: every read names its offset and length
// and fails when the file ends first, so a size field read from the file can never lead a reader
// past the file's end.
#include <cstddef>
#include <cstdint>
#include <string>

class TagFile {
public:
    // Opens read-only. Missing and unreadable paths, folders, pipes and devices give a file that
    // is not open (a pipe is opened without waiting for a writer, then refused).
    explicit TagFile(const std::string& utf8Path);
    ~TagFile();
    TagFile(const TagFile&) = delete;
    TagFile& operator=(const TagFile&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }
    std::uint64_t Size() const { return size_; }
    // The open descriptor, for libraries that read the same file; -1 when not open.
    int Descriptor() const { return descriptor_; }

    // Replaces bytes with exactly length bytes from offset; false when they are not all there.
    bool Read(std::uint64_t offset, std::size_t length, std::string& bytes) const;

private:
    int descriptor_ = -1;
    std::uint64_t size_ = 0;
};
