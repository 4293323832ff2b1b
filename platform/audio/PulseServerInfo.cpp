#include "platform/audio/PulseServerInfo.h"

#include <dlfcn.h>
#include <pulse/introspect.h>

#include <array>
#include <atomic>
#include <mutex>

namespace {

using ServerInfoQuery = pa_operation* (*)(pa_context*, pa_server_info_cb_t, void*);

ServerInfoQuery RealQuery()
{
    static const auto real = reinterpret_cast<ServerInfoQuery>(dlsym(RTLD_NEXT, "pa_context_get_server_info"));
    return real;
}

// A caller's callback and its user data. Kept for the whole run and shared by every query with the
// same pair (SDL always asks with one), so that a query the server never answers loses nothing.
struct Asker {
    std::atomic<pa_server_info_cb_t> callback{nullptr};
    std::atomic<void*> userdata{nullptr};
};

constexpr std::size_t AskerSlots = 16;
std::mutex askersLock;
std::array<Asker, AskerSlots> askers; // slots fill under askersLock and never change after
std::size_t askersUsed = 0;           // guarded by askersLock

Asker* AskerFor(pa_server_info_cb_t callback, void* userdata)
{
    std::lock_guard guard(askersLock);
    for (std::size_t i = 0; i < askersUsed; ++i) {
        if (askers[i].callback == callback && askers[i].userdata == userdata)
            return &askers[i];
    }
    if (askersUsed == AskerSlots)
        return nullptr;
    Asker& asker = askers[askersUsed++];
    asker.callback = callback;
    asker.userdata = userdata;
    return &asker;
}

const char* NameOrEmpty(const char* name)
{
    return name ? name : "";
}

// A failed query is answered with an info of empty names rather than none, so that a caller
// waiting for its answer still gets one.
void AnswerWithNames(pa_context* context, const pa_server_info* info, void* user)
{
    const Asker& asker = *static_cast<const Asker*>(user);
    pa_server_info whole{};
    if (info != nullptr)
        whole = *info;
    whole.user_name = NameOrEmpty(whole.user_name);
    whole.host_name = NameOrEmpty(whole.host_name);
    whole.server_version = NameOrEmpty(whole.server_version);
    whole.server_name = NameOrEmpty(whole.server_name);
    whole.default_sink_name = NameOrEmpty(whole.default_sink_name);
    whole.default_source_name = NameOrEmpty(whole.default_source_name);
    asker.callback.load()(context, &whole, asker.userdata);
}

} // namespace

extern "C" __attribute__((visibility("default"))) pa_operation* pa_context_get_server_info(pa_context* context,
    pa_server_info_cb_t callback, void* userdata)
{
    ServerInfoQuery real = RealQuery();
    if (real == nullptr)
        return nullptr;
    Asker* asker = callback ? AskerFor(callback, userdata) : nullptr;
    if (asker == nullptr)
        return real(context, callback, userdata);
    return real(context, AnswerWithNames, asker);
}

namespace audio {

bool GuardPulseServerInfo()
{
    return RealQuery() != nullptr;
}

} // namespace audio
