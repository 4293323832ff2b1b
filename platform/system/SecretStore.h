#pragma once
// The program's secrets in the desktop's Secret Service (usually the login keyring), under the
// schema "Larkspindle" with one attribute, the secret's name. Nothing here prints or hands back
// the service's error texts, so a secret cannot leak into a diagnostic. Each call blocks until
// the service answers, which may include the user unlocking the keyring. Without libsecret,
// loaded at the first call, every call answers as when no Secret Service answers.
#include <string>
#include <string_view>

// The stored secret (UTF-8); empty when none is stored or no Secret Service answers.
std::string LookupSecret(std::string_view name);

// True when the Secret Service stored the secret under the name, replacing an older one.
bool StoreSecret(std::string_view name, std::string_view label, std::string_view secret);

// True when the Secret Service answered; whether anything was stored before does not matter.
bool ClearSecret(std::string_view name);
