/*
 * Keeps a descriptor only for a regular file, with its size at open; Read checks each range
 * against that size, then fills it by pread at explicit offsets.
 */
#include "platform/audio/TagFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

TagFile::TagFile(const std::string& utf8Path)
{
    const int descriptor = open(utf8Path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (descriptor < 0)
        return;
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode)) {
        close(descriptor);
        return;
    }
    descriptor_ = descriptor;
    size_ = static_cast<std::uint64_t>(status.st_size);
}

TagFile::~TagFile()
{
    if (descriptor_ >= 0)
        close(descriptor_);
}

bool TagFile::Read(std::uint64_t offset, std::size_t length, std::string& bytes) const
{
    bytes.clear();
    // Offset is checked first so size_ - offset cannot wrap, and no offset + length sum can
    // overflow; offset 10 on an 8-byte file fails here.
    if (descriptor_ < 0 || offset > size_ || length > size_ - offset)
        return false;
    bytes.resize(length);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(descriptor_, bytes.data() + done, length - done,
                                  static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        // Zero bytes means the file shrank since open; it and any other error leave bytes empty.
        if (got <= 0) {
            bytes.clear();
            return false;
        }
        done += static_cast<std::size_t>(got);
    }
    return true;
}
