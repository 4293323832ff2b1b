/*
 * Maps the three record-lock commands to their open-file-description forms and forwards every
 * other fcntl call with the argument it expects.
 */
#include "platform/system/DescriptionLocks.h"

#include <fcntl.h>

#include <cstdarg>

namespace {

int DescriptionCommand(int command)
{
    switch (command) {
    case F_SETLK: return F_OFD_SETLK;
    case F_SETLKW: return F_OFD_SETLKW;
    case F_GETLK: return F_OFD_GETLK;
    default: return 0;
    }
}

} // namespace

int FcntlWithDescriptionLocks(int descriptor, int command, ...)
{
    va_list arguments;
    va_start(arguments, command);
    const int lockCommand = DescriptionCommand(command);
    int result = 0;
    if (lockCommand != 0) {
        // For a lock command the variadic argument is read as a struct flock pointer.
        auto* lock = va_arg(arguments, struct flock*);
        // Description locks refuse any owner but 0; callers often leave the field unset.
        lock->l_pid = 0;
        result = fcntl(descriptor, lockCommand, lock);
    } else if (command == F_GETFD || command == F_GETFL) {
        result = fcntl(descriptor, command);
    } else {
        result = fcntl(descriptor, command, va_arg(arguments, int));
    }
    va_end(arguments);
    return result;
}
