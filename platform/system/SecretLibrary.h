#pragma once
// libsecret, loaded at the first keyring use rather than linked: the settings look the video-site
// key up on a thread of their own, so the library's loading stays off the start's main thread.
#include <libsecret/secret.h>

// The library's file, found where the dynamic linker finds the program's own libraries.
inline constexpr const char* SecretFileName = "libsecret-1.so.0";

// The entry points SecretStore calls, by the names libsecret exports them under.
struct SecretApi {
    decltype(&secret_password_lookup_sync) passwordLookupSync = nullptr;
    decltype(&secret_password_store_sync) passwordStoreSync = nullptr;
    decltype(&secret_password_clear_sync) passwordClearSync = nullptr;
    decltype(&secret_password_free) passwordFree = nullptr;
};

// Loaded at the first call, from any thread, and kept; null when the library is missing or lacks
// one of the entry points (the reason goes to standard error).
const SecretApi* Secret();
