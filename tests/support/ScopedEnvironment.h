#pragma once
// Sets (or, with null, removes) an environment variable until the object goes, then puts the old
// value back. The C library re-reads TZ at both ends, so time-zone tests can use it too.
#include <optional>
#include <string>

class ScopedEnvironment {
public:
    ScopedEnvironment(const char* name, const char* value);
    ~ScopedEnvironment();
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    std::string name_;
    std::optional<std::string> old_;
};
