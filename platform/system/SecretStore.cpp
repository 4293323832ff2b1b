#include "platform/system/SecretStore.h"

#include <libsecret/secret.h>

namespace {

const SecretSchema* ProgramSchema()
{
    static const SecretSchema schema = {
        "Larkspindle",
        SECRET_SCHEMA_NONE,
        {
            { "name", SECRET_SCHEMA_ATTRIBUTE_STRING },
            { nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING },
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &schema;
}

// Drops the error; its text is never shown.
bool Succeeded(GError* error)
{
    if (error == nullptr)
        return true;
    g_error_free(error);
    return false;
}

} // namespace

std::string LookupSecret(std::string_view name)
{
    const std::string attribute(name);
    GError* error = nullptr;
    gchar* found = secret_password_lookup_sync(ProgramSchema(), nullptr, &error, "name",
                                               attribute.c_str(), nullptr);
    if (!Succeeded(error) || found == nullptr)
        return {};
    std::string secret(found);
    secret_password_free(found);
    return secret;
}

bool StoreSecret(std::string_view name, std::string_view label, std::string_view secret)
{
    const std::string attribute(name);
    const std::string labelText(label);
    const std::string secretText(secret);
    GError* error = nullptr;
    const gboolean stored = secret_password_store_sync(ProgramSchema(), SECRET_COLLECTION_DEFAULT,
                                                       labelText.c_str(), secretText.c_str(),
                                                       nullptr, &error, "name", attribute.c_str(),
                                                       nullptr);
    return Succeeded(error) && stored;
}

bool ClearSecret(std::string_view name)
{
    const std::string attribute(name);
    GError* error = nullptr;
    secret_password_clear_sync(ProgramSchema(), nullptr, &error, "name", attribute.c_str(), nullptr);
    return Succeeded(error);
}
