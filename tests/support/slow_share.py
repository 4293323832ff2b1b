#!/usr/bin/python3
"""A network share that is slow or has stopped answering, for tests: a read-only FUSE mirror of a
folder. "slow" answers every read after a fixed delay and at a limited rate; "stalled" answers
every question about names and attributes but never returns from a read, unless the reader is
killed: as the client of a network file system, the kernel then asks the share to drop the read,
so that a process can end while its read waits; "held-listings" answers names and reads at once
but holds every folder listing for as long as the hold file exists. Runs in the foreground
until unmounted or killed.

    slow_share.py SOURCE MOUNTPOINT slow|stalled|held-listings [--rate BYTES_PER_SECOND]
                  [--delay SECONDS] [--hold FILE]
"""
import argparse
import errno
import os
import time

import fusepy
from fusepy import FUSE, FuseOSError, Operations

# Whether the kernel asked to drop the request this thread answers.
interrupted = fusepy._libfuse.fuse_interrupted


class Share(Operations):
    def __init__(self, source, mode, rate, delay, hold):
        self.source = source
        self.mode = mode
        self.rate = rate
        self.delay = delay
        self.hold = hold

    def _real(self, path):
        return os.path.join(self.source, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            st = os.lstat(self._real(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        keys = ("st_mode", "st_size", "st_nlink", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")
        return {key: getattr(st, key) for key in keys}

    def readdir(self, path, fh):
        while self.mode == "held-listings" and os.path.exists(self.hold):
            time.sleep(0.05)
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._real(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        if self.mode == "stalled":
            while not interrupted():
                time.sleep(0.05)
            raise FuseOSError(errno.EINTR)
        data = os.pread(fh, size, offset)
        if self.mode == "slow":
            time.sleep(self.delay + len(data) / self.rate)
        return data

    def release(self, path, fh):
        os.close(fh)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("source")
    parser.add_argument("mountpoint")
    parser.add_argument("mode", choices=("slow", "stalled", "held-listings"))
    parser.add_argument("--rate", type=float, default=1_000_000)
    parser.add_argument("--delay", type=float, default=0.02)
    parser.add_argument("--hold")
    args = parser.parse_args()
    share = Share(os.path.abspath(args.source), args.mode, args.rate, args.delay, args.hold)
    # Reads go to the share every time, as on a network mount: the page cache would answer a
    # second read of the same bytes at once.
    FUSE(share, args.mountpoint, foreground=True, ro=True, direct_io=True, allow_other=False)


if __name__ == "__main__":
    main()
