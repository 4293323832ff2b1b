#pragma once
// What every key-value list must be: NUL-ended items, none empty, ended by one more NUL.
#include <optional>
#include <string>

inline void CheckKeyValueList(const std::optional<std::string>& list)
{
    if (!list)
        return;
    if (list->size() < 2 || list->back() != '\0' || (*list)[list->size() - 2] != '\0' || (*list)[0] == '\0')
        __builtin_trap();
    if (list->find(std::string("\0\0", 2)) != list->size() - 2)
        __builtin_trap();
}
