#pragma once
// A folder of the target's own for the files a reader's round trip writes: in shared memory when
// the system has it, since the writers flush every file to disk. It goes at exit.
#include <cstdlib>
#include <filesystem>
#include <string>

inline const std::string& FuzzScratchFolder()
{
    struct Folder {
        Folder()
        {
            path = std::filesystem::is_directory("/dev/shm") ? "/dev/shm/fuzz-XXXXXX" : "/tmp/fuzz-XXXXXX";
            if (mkdtemp(path.data()) == nullptr)
                __builtin_trap();
        }
        ~Folder() { std::filesystem::remove_all(path); }
        std::string path;
    };
    static const Folder folder;
    return folder.path;
}
