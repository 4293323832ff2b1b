#!/usr/bin/env python3
"""A read-only mirror of a folder, mounted with FUSE, whose folder listings wait for as long as a
hold file exists: a network share that answers for its names but stalls on its listings.

    stalling_folder.py BACKING MOUNT_POINT HOLD_FILE

Runs in the foreground until the mount point is unmounted.
"""
import errno
import os
import sys
import time

from fusepy import FUSE, FuseOSError, Operations


class StallingFolder(Operations):
    def __init__(self, backing, hold):
        self.backing = backing
        self.hold = hold

    def _real(self, path):
        return os.path.join(self.backing, path.lstrip("/"))

    def getattr(self, path, fh=None):
        try:
            info = os.lstat(self._real(path))
        except OSError as error:
            raise FuseOSError(error.errno)
        return {key: getattr(info, key) for key in
                ("st_mode", "st_nlink", "st_size", "st_uid", "st_gid", "st_atime", "st_mtime", "st_ctime")}

    def readdir(self, path, fh):
        while os.path.exists(self.hold):
            time.sleep(0.05)
        return [".", ".."] + os.listdir(self._real(path))

    def open(self, path, flags):
        if flags & (os.O_WRONLY | os.O_RDWR):
            raise FuseOSError(errno.EROFS)
        return os.open(self._real(path), os.O_RDONLY)

    def read(self, path, size, offset, fh):
        return os.pread(fh, size, offset)

    def release(self, path, fh):
        os.close(fh)


if __name__ == "__main__":
    backing, mount_point, hold = sys.argv[1:4]
    FUSE(StallingFolder(os.path.abspath(backing), hold), mount_point, foreground=True, ro=True, nothreads=False)
