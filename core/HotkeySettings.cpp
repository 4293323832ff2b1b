/*
 * Keeps the global hotkey bindings in memory and moves them to and from the [Hotkeys] settings
 * section, each binding stored as one text entry of three comma-separated numbers: modifiers, key
 * code and action row. LoadHotkeys reads each indexed entry through ParseEntry, which builds on
 * TakeNumber and TakeComma, gives every kept binding a fresh identifier and fills HotkeyBindings.
 * SaveHotkeys writes the bindings back through EntryText. HotkeyText builds the label users read,
 * naming the key through NameOfKey and its table.
 */
#include "core/HotkeySettings.h"

#include "core/SettingsStore.h"
#include "core/Translation.h"
#include "platform/system/NumberText.h"

#include <charconv>
#include <cwctype>
#include <optional>

// Replaced whole by each LoadHotkeys. SaveHotkeys writes it in this order, so a binding's position
// becomes its HotkeyN key.
std::vector<HotkeyBinding> HotkeyBindings;
bool HotkeysEnabled = true;

// A binding stores its action as a row of this table, not as the command number. Moving or
// removing a row therefore changes the action that every saved binding runs.
const std::array<HotkeyAction, 39> HotkeyActions = {{
    {201, "Play/Pause"},
    {212, "Play"},
    {213, "Pause"},
    {202, "Stop"},
    {203, "Previous Track"},
    {204, "Next Track"},
    {205, "Seek Backward"},
    {206, "Seek Forward"},
    {220, "Previous Seek Unit"},
    {221, "Next Seek Unit"},
    {250, "Speak Seek Unit"},
    {207, "Volume Up"},
    {208, "Volume Down"},
    {209, "Speak Elapsed"},
    {210, "Speak Remaining"},
    {211, "Speak Total"},
    {214, "Speak Now Playing"},
    {230, "Previous Effect"},
    {231, "Next Effect"},
    {232, "Increase Effect"},
    {233, "Decrease Effect"},
    {240, "Toggle Volume"},
    {241, "Toggle Pitch"},
    {242, "Toggle Tempo"},
    {243, "Toggle Rate"},
    {244, "Toggle Reverb"},
    {245, "Toggle Echo"},
    {246, "Toggle EQ"},
    {247, "Toggle Compressor"},
    {248, "Toggle Stereo Width"},
    {249, "Toggle Center Cancel"},
    {252, "Toggle Convolution Reverb"},
    {251, "Toggle 3D Audio"},
    {702, "Toggle Window"},
    {105, "YouTube Search"},
    {820, "Toggle Recording"},
    {215, "Toggle Shuffle"},
    {237, "Audio Device Menu"},
    {218, "Toggle Mute"},
}};

namespace {

constexpr std::wstring_view HotkeySection = L"Hotkeys";
constexpr size_t EntryMaxLength = 63;

int NextHotkeyId = 1;

struct KeyName {
    unsigned key;
    const char* name; // English, the translation key
};

// The names printed on keys and used by desktops, not the X keysym names.
constexpr KeyName KeyNames[] = {
    {0x08, "Backspace"}, {0x09, "Tab"}, {0x0D, "Enter"}, {0x13, "Pause"}, {0x1B, "Escape"}, {0x20, "Space"},
    {0x21, "Page Up"}, {0x22, "Page Down"}, {0x23, "End"}, {0x24, "Home"}, {0x25, "Left"}, {0x26, "Up"},
    {0x27, "Right"}, {0x28, "Down"}, {0x2C, "Print Screen"}, {0x2D, "Insert"}, {0x2E, "Delete"}, {0x5D, "Menu"},
    {0x6A, "Num *"}, {0x6B, "Num +"}, {0x6C, "Num Separator"}, {0x6D, "Num -"}, {0x6E, "Num ."}, {0x6F, "Num /"},
    {0x90, "Num Lock"}, {0x91, "Scroll Lock"}, {0xA6, "Browser Back"}, {0xA7, "Browser Forward"},
    {0xA8, "Browser Refresh"}, {0xA9, "Browser Stop"}, {0xAA, "Browser Search"}, {0xAB, "Browser Favorites"},
    {0xAC, "Browser Home"}, {0xAD, "Mute"}, {0xAE, "Volume Down"}, {0xAF, "Volume Up"}, {0xB0, "Next Track"},
    {0xB1, "Previous Track"}, {0xB2, "Stop"}, {0xB3, "Play/Pause"}, {0xB4, "Mail"}, {0xB5, "Media"},
    {0xB6, "Launch 1"}, {0xB7, "Launch 2"}, {0xBA, ";"}, {0xBB, "="}, {0xBC, ","}, {0xBD, "-"}, {0xBE, "."},
    {0xBF, "/"}, {0xC0, "`"}, {0xDB, "["}, {0xDC, "\\"}, {0xDD, "]"}, {0xDE, "'"},
};

// The key's name in the user's language; empty for a key without one.
std::wstring NameOfKey(unsigned virtualKey)
{
    // Digit and letter keys carry their character's own code, so the code is cast straight to the
    // character: 0x41 shows as A and 0x39 as 9.
    if ((virtualKey >= 0x30 && virtualKey <= 0x39) || (virtualKey >= 0x41 && virtualKey <= 0x5A))
        return std::wstring(1, static_cast<wchar_t>(virtualKey));
    if (virtualKey >= 0x60 && virtualKey <= 0x69)
        return Translate("Num") + L" " + std::wstring(1, static_cast<wchar_t>(L'0' + virtualKey - 0x60));
    // Function keys: 0x70 - 0x6F gives F1, and 0x87 gives F24.
    if (virtualKey >= 0x70 && virtualKey <= 0x87)
        return L"F" + FormatInt(static_cast<long long>(virtualKey - 0x6F));
    for (const KeyName& entry : KeyNames) {
        if (entry.key == virtualKey)
            return Translate(entry.name);
    }
    return {};
}

std::wstring EntryKey(size_t index)
{
    // Index 0 gives Hotkey0, with the same prefix that LoadHotkeys passes to ReadSettingIndexes.
    return L"Hotkey" + FormatInt(static_cast<long long>(index));
}

// One number at the front of the text after blanks, as a scanf conversion reads it; the text
// then starts after it. Nothing when there are no digits or the number does not fit.
template <typename Number>
std::optional<Number> TakeNumber(std::wstring_view& text)
{
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.front())))
        text.remove_prefix(1);
    std::string digits;
    // A sign is taken only before any digit, so "--5" stops after one minus and then fails below.
    for (wchar_t c : text) {
        const bool sign = digits.empty() && (c == L'+' || c == L'-');
        if (!sign && (c < L'0' || c > L'9'))
            break;
        digits += static_cast<char>(c);
    }
    // The length is taken before a plus sign is dropped, so the text still moves past the sign.
    const size_t length = digits.size();
    // from_chars takes no leading plus, so " +7" becomes "7" and reads as 7.
    if (!digits.empty() && digits.front() == '+')
        digits.erase(0, 1);
    Number value {};
    // A lone sign, a minus for an unsigned type, or a value too large for Number fails here. The
    // text then stays where the blanks ended, since they were already removed.
    const auto [end, failed] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (failed != std::errc() || end != digits.data() + digits.size())
        return std::nullopt;
    text.remove_prefix(length);
    return value;
}

// No blanks are skipped before the comma, so "4 ,65,0" fails.
bool TakeComma(std::wstring_view& text)
{
    if (text.empty() || text.front() != L',')
        return false;
    text.remove_prefix(1);
    return true;
}

// "2,65,3" gives modifiers 2, key 65 and row 3. Blanks are allowed before each number, and
// anything after the row is not looked at.
std::optional<HotkeyBinding> ParseEntry(std::wstring_view text)
{
    const auto modifiers = TakeNumber<unsigned>(text);
    if (!modifiers || !TakeComma(text))
        return std::nullopt;
    const auto key = TakeNumber<unsigned>(text);
    if (!key || !TakeComma(text))
        return std::nullopt;
    const auto row = TakeNumber<int>(text);
    // Negative rows and rows past 38, the table's last, are rejected, so a parsed actionRow always
    // indexes HotkeyActions.
    if (!row || *row < 0 || static_cast<size_t>(*row) >= HotkeyActions.size())
        return std::nullopt;
    return HotkeyBinding {0, *modifiers, *key, *row};
}

std::wstring EntryText(const HotkeyBinding& binding)
{
    // Writes the form that ParseEntry reads back: modifiers 2, key 65 and row 3 give "2,65,3".
    return FormatInt(binding.modifiers) + L"," + FormatInt(binding.virtualKey) + L"," + FormatInt(binding.actionRow);
}

} // namespace

int TakeNextHotkeyId()
{
    return NextHotkeyId++;
}

void LoadHotkeys()
{
    HotkeysEnabled = ReadSettingInt(HotkeySection, L"Enabled", 1) != 0;
    // Cleared first, so a second load replaces the bindings rather than adding to them.
    HotkeyBindings.clear();
    for (const int i : ReadSettingIndexes(HotkeySection, L"Count", L"Hotkey")) {
        const std::wstring entry = ReadSettingText(HotkeySection, EntryKey(static_cast<size_t>(i)), L"", EntryMaxLength);
        std::optional<HotkeyBinding> binding = ParseEntry(entry);
        if (!binding)
            continue;
        // Only kept entries take an identifier, and a reload takes new ones instead of reusing the
        // earlier bindings'.
        binding->id = TakeNextHotkeyId();
        HotkeyBindings.push_back(*binding);
    }
}

void SaveHotkeys()
{
    SettingsWriteBatch batch;
    WriteSettingInt(HotkeySection, L"Enabled", HotkeysEnabled ? 1 : 0);
    WriteSettingInt(HotkeySection, L"Count", static_cast<int>(HotkeyBindings.size()));
    for (size_t i = 0; i < HotkeyBindings.size(); ++i)
        WriteSettingText(HotkeySection, EntryKey(i), EntryText(HotkeyBindings[i]));
}

std::wstring HotkeyText(unsigned modifiers, unsigned virtualKey)
{
    std::wstring text;
    if (modifiers & MOD_CONTROL)
        text += L"Ctrl+";
    if (modifiers & MOD_ALT)
        text += L"Alt+";
    // Only Shift is translated; Ctrl, Alt and Win stay as written.
    if (modifiers & MOD_SHIFT)
        text += Translate("Shift") + L"+";
    if (modifiers & MOD_WIN)
        text += L"Win+";
    const std::wstring keyName = NameOfKey(virtualKey);
    if (!keyName.empty())
        return text + keyName;
    constexpr wchar_t Digits[] = L"0123456789ABCDEF";
    std::wstring code;
    // Builds hex digits from the lowest up and keeps going until at least two are written: 0x7
    // gives "07", 0 gives "00" and 0x1A5 gives "1A5".
    for (unsigned rest = virtualKey; rest != 0 || code.size() < 2; rest /= 16)
        code.insert(code.begin(), Digits[rest % 16]);
    return text + L"0x" + code;
}
