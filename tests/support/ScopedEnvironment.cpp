/*
 * Records the variable's value before changing it, so the destructor can put it back or remove it.
 */
#include "tests/support/ScopedEnvironment.h"

#include <cstdlib>
#include <ctime>

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value)
    : name_(name)
{
    // An absent variable leaves old_ empty, so the destructor unsets it.
    if (const char* old = std::getenv(name))
        old_ = old;
    if (value == nullptr)
        unsetenv(name);
    else
        setenv(name, value, 1);
    tzset();
}

ScopedEnvironment::~ScopedEnvironment()
{
    if (old_)
        setenv(name_.c_str(), old_->c_str(), 1);
    else
        unsetenv(name_.c_str());
    tzset();
}
