#include "playback/ui/AudioDeviceMenu.h"

#include "playback/AudioEngine.h"

#include "core/AppSettings.h"
#include "core/SpeechQueue.h"
#include "core/Translation.h"
#include "platform/audio/AudioLibrary.h"
#include "platform/system/MenuAccess.h"
#include "platform/system/TextHelpers.h"
#include "resources/CommandIds.h"

#include <wx/defs.h>
#include <wx/menu.h>
#include <wx/window.h>

namespace {

constexpr int MaxMenuDevice = IDM_DEVICE_LAST - IDM_DEVICE_FIRST;
// The commands are 5000 + device, inside the range wx reserves for stock items (GTK would give
// them stock labels' accelerators such as Ctrl+W); the menu's items use ids above that range and
// above every command range, and are mapped back to the device.
constexpr int FirstDeviceItem = 8000;
static_assert(FirstDeviceItem > wxID_HIGHEST);

// The enabled devices from 1 on; the one in use is checked, or the system's default while the
// default device is used. The number of items and the position of the checked one (-1 for none).
std::pair<int, int> AppendDeviceItems(wxMenu& menu)
{
    int items = 0;
    int checked = -1;
    BASS_DEVICEINFO info{};
    for (int device = 1; device <= MaxMenuDevice && BASS_GetDeviceInfo(static_cast<std::uint32_t>(device), &info); ++device) {
        if ((info.flags & BASS_DEVICE_ENABLED) == 0)
            continue;
        const int id = FirstDeviceItem + device;
        // A name could hold '&' or a tab, which the menu would read as an access key or a binding.
        wxString label = DeviceDisplayName(device, Utf8ToWide(info.name != nullptr ? info.name : ""));
        label.Replace("&", "&&");
        label.Replace("\t", " ");
        menu.AppendCheckItem(id, label);
        const bool inUse = device == OutputDeviceIndex
            || (OutputDeviceIndex == -1 && (info.flags & BASS_DEVICE_DEFAULT) != 0);
        menu.Check(id, inUse);
        if (inUse)
            checked = items;
        ++items;
    }
    return {items, checked};
}

} // namespace

void ShowAudioDeviceMenu(wxWindow* owner)
{
    wxMenu menu;
    const auto [items, checked] = AppendDeviceItems(menu);
    if (items == 0) {
        Speak(TranslateUtf8("No audio devices found"), true);
        return;
    }
    if (owner == nullptr)
        return;
    NamePopupMenu(menu.m_menu, TranslateUtf8("Output device"), checked >= 0 ? checked : 0);
    const bool wasHidden = !owner->IsShown();
    if (wasHidden)
        owner->Show();
    owner->Raise();
    const int chosen = owner->GetPopupMenuSelectionFromUser(menu);
    if (chosen - FirstDeviceItem >= 0 && chosen - FirstDeviceItem <= MaxMenuDevice)
        SwitchAudioDevice(chosen - FirstDeviceItem);
    if (wasHidden)
        owner->Hide();
}
