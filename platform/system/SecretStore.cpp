/*
 * Looks up, stores and clears secrets through the loaded libsecret entry points, all under one
 * schema whose only attribute is "name". Every call first gets the table and gives up when it is
 * null. Each GError goes through Succeeded, which frees it unread.
 */
#include "platform/system/SecretStore.h"

#include "platform/system/SecretLibrary.h"

namespace {

const SecretSchema* ProgramSchema()
{
    // Static, so the schema pointer handed to libsecret stays valid for the run. The attribute
    // list ends with the null-named entry, and the trailing zeros fill the schema's reserved
    // fields.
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
    const SecretApi* library = Secret();
    if (library == nullptr)
        return {};
    // The attribute value is passed as a C string, so the view is first copied into a terminated
    // string. The variadic list of name/value pairs ends with nullptr.
    const std::string attribute(name);
    GError* error = nullptr;
    gchar* found = library->passwordLookupSync(ProgramSchema(), nullptr, &error, "name",
                                                attribute.c_str(), nullptr);
    if (!Succeeded(error) || found == nullptr)
        return {};
    // Copied before passwordFree releases the library's buffer.
    std::string secret(found);
    library->passwordFree(found);
    return secret;
}

bool StoreSecret(std::string_view name, std::string_view label, std::string_view secret)
{
    const SecretApi* library = Secret();
    if (library == nullptr)
        return false;
    const std::string attribute(name);
    const std::string labelText(label);
    const std::string secretText(secret);
    GError* error = nullptr;
    const gboolean stored = library->passwordStoreSync(ProgramSchema(), SECRET_COLLECTION_DEFAULT,
                                                      labelText.c_str(), secretText.c_str(),
                                                      nullptr, &error, "name", attribute.c_str(),
                                                      nullptr);
    return Succeeded(error) && stored;
}

bool ClearSecret(std::string_view name)
{
    const SecretApi* library = Secret();
    if (library == nullptr)
        return false;
    const std::string attribute(name);
    GError* error = nullptr;
    library->passwordClearSync(ProgramSchema(), nullptr, &error, "name", attribute.c_str(), nullptr);
    return Succeeded(error);
}
