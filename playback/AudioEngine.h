#pragma once
// The audio library's set-up for the program and the choice of output device. User-interface
// thread.
#include <cstdint>
#include <string>

// The BASS_MIDI font of [MIDI] SoundFont, or of the system's default SoundFont while that
// setting is empty; 0 when none is loaded.
extern std::uint32_t SoundFontHandle;

// The rate the output device is opened at.
inline constexpr std::uint32_t OutputSampleRate = 44100;

// Sets up the output device, buffers, plug-ins, the SoundFont and network options. A saved device
// that no longer exists gives way to the default device and [Playback] DeviceName is emptied.
// False, after an error box, when no device can be opened: the main window then refuses to open.
bool InitAudioEngine();
// Loads the SoundFont again when [MIDI] SoundFont (or the system's default font, while it is
// empty) is no longer the one loaded, as after a change in Options; no MIDI stream may be open.
// False when no SoundFont is loaded.
bool RefreshSoundFont();
// Closes what is open and frees the audio library.
void ShutdownAudioEngine();

// The number of the enabled device with exactly this name; -1 for an empty name or no match.
int FindDeviceByName(const std::wstring& name);
// Empty for numbers of 0 or less and for numbers the library does not know.
std::wstring GetDeviceName(int device);
// The name the user is shown and told: the system's default device (1) in the user's language,
// every other one as the library names it.
std::wstring DeviceDisplayName(int device, const std::wstring& name);

// The text of the Help menu's "Loaded Plugins" box: the formats this build decodes, by name.
std::wstring DescribeLoadedPlugins();

void SwitchAudioDevice(int deviceIndex);

// Tells the listener that the sound was lost (the sound server ended) and that play goes on when
// it is back. Any thread.
void SpeakSoundLost();
// The BASS_SYNC_DEV_FAIL sync of PlaybackStream, on the audio library's thread: SpeakSoundLost.
void OnDeviceFailSync(std::uint32_t handle, std::uint32_t channel, std::uint32_t data, void* user);
