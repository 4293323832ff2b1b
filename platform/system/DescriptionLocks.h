#pragma once
// fcntl with its record locks taken as Linux open-file-description locks. A classic POSIX
// record lock belongs to the process and goes as soon as the process closes any descriptor of the
// file, whoever opened it: a file dialog that reads the type of the files in a folder would drop
// the locks the library database holds there. A description lock stays until its own descriptor
// closes, and it conflicts with other processes' classic locks just as theirs do, so programs
// that share the file with classic locks still see it.

// The calling convention of fcntl: record-lock commands (F_SETLK, F_SETLKW, F_GETLK) take a
// struct flock pointer and become F_OFD_SETLK, F_OFD_SETLKW and F_OFD_GETLK; every other command
// passes through with its int argument.
int FcntlWithDescriptionLocks(int descriptor, int command, ...);
