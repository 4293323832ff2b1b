#include "core/SettingsStore.h"

#include "core/AppSettings.h"
#include "platform/system/AtomicFileWrite.h"
#include "platform/system/DamagedFiles.h"
#include "platform/system/HeldFiles.h"
#include "platform/system/NumberText.h"
#include "platform/system/TextHelpers.h"

// The file is UTF-8 and the store keeps it as bytes, so no conversion (nor its extra header) is
// needed. Debian's header holds the template bodies only for a file that asks for them; this is
// the program's only user of the library.
#define SI_NO_CONVERSION
#define SI_IMPLEMENTATION
#include <SimpleIni.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What the file looked like when this process last read or wrote it.
struct FileIdentity {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    timespec modified {};

    bool operator==(const FileIdentity& other) const
    {
        return exists == other.exists && device == other.device && inode == other.inode
            && size == other.size && modified.tv_sec == other.modified.tv_sec
            && modified.tv_nsec == other.modified.tv_nsec;
    }
};

FileIdentity IdentityOf(const struct stat& info)
{
    return FileIdentity { true, info.st_dev, info.st_ino, info.st_size, info.st_mtim };
}

FileIdentity IdentityOfPath(const std::string& path)
{
    struct stat info {};
    if (stat(path.c_str(), &info) != 0)
        return {};
    return IdentityOf(info);
}

// The copy in memory is compared with the file before every read, write and batch: when the
// file was replaced or changed since this process last read or wrote it (a second instance, an
// editor) and no change of ours is waiting, it is read again. A value another writer stored is
// therefore seen at the next read, and our next write keeps it. Changes that both make while
// one of our batches is open are lost on their side, as with any whole-file write.
struct SettingsStore {
    SettingsStore()
    {
        ini.SetUnicode(true);
        ini.SetSpaces(false);
    }

    std::mutex lock;
    // Everything below is guarded by lock.
    CSimpleIniA ini;
    std::string path;      // UTF-8 form of the SettingsPath the copy belongs to
    FileIdentity seen;     // the file as last read or written
    bool readable = true;  // false: the file exists but could not be read, so it is never replaced
    bool dirty = false;    // changes in memory that the file does not hold yet
    int batchDepth = 0;
    bool lastWriteFailed = false; // the last write of the file failed
    SettingsFileObserver observer;
};

SettingsStore& Store()
{
    static SettingsStore store;
    return store;
}

bool ReadWholeFile(int fd, std::string& bytes)
{
    char buffer[65536];
    for (;;) {
        const ssize_t got = read(fd, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            return false;
        bytes.append(buffer, static_cast<size_t>(got));
    }
}

// SimpleIni skips a "[Name" line that lacks its "]" but keeps the name's start as the section of
// the keys below it, so they land in a section whose name runs over the line breaks: they are
// never found, and every save writes that name again, one line longer. Such a line is read as
// the header it was meant to be, as if it ended in "]". A byte-order mark is dropped wherever it
// begins a line, blanks aside (a mark written twice, files joined): the library takes only one
// at the very start, and any other would turn a header into a key line or join a key's name.
std::string RepairLine(std::string line)
{
    size_t first = line.find_first_not_of(" \t");
    while (first != std::string::npos && line.compare(first, Utf8ByteOrderMark.size(), Utf8ByteOrderMark) == 0) {
        line.erase(first, Utf8ByteOrderMark.size());
        first = line.find_first_not_of(" \t");
    }
    if (first != std::string::npos && line[first] == '[' && line.find(']') == std::string::npos)
        line += ']';
    return line;
}

std::string RepairLines(std::string_view bytes)
{
    std::string out;
    out.reserve(bytes.size());
    size_t start = 0;
    while (start < bytes.size()) {
        const size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        out += RepairLine(std::string(bytes.substr(start, end - start)));
        if (end < bytes.size())
            out += bytes[end];
        start = end + 1;
    }
    return out;
}

// A line a settings file can hold: a section header, a key with its value, a comment.
bool IsSettingsLine(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return false;
    const char c = line[first];
    return c == '[' || c == ';' || c == '#' || line.find('=') != std::string_view::npos;
}

// Garbage rather than settings: a NUL byte or bytes that are no UTF-8 text (random bytes, a
// UTF-16 file), or text of which no line is a settings line. A stray line among settings is not.
bool LooksDamaged(std::string_view bytes)
{
    if (bytes.find('\0') != std::string_view::npos || !IsValidUtf8(bytes))
        return true;
    bool anyText = false;
    for (size_t start = 0; start < bytes.size();) {
        const size_t end = std::min(bytes.find_first_of("\r\n", start), bytes.size());
        const std::string_view line = bytes.substr(start, end - start);
        if (IsSettingsLine(line))
            return false;
        anyText = anyText || line.find_first_not_of(" \t") != std::string_view::npos;
        start = end + 1;
    }
    return anyText;
}

void Tell(const SettingsStore& store, SettingsFileEvent event, const std::string& keptPath = {})
{
    if (store.observer)
        store.observer(event, keptPath);
}

// A file that exists but cannot be read is never replaced, and told once: it is read again only
// once it changes.
void KeepUnread(SettingsStore& store, const struct stat& info)
{
    store.readable = false;
    store.seen = IdentityOf(info);
    Tell(store, SettingsFileEvent::KeptUnread);
}

// A file that is no settings file goes aside under a dated name, never deleted, and the store
// starts from the defaults: the next write makes a new file. A link, or a file that cannot be
// renamed, stays where it is and is never replaced; the changes then last for this run only.
void SetAside(SettingsStore& store, const struct stat& info, SettingsFileEvent event)
{
    struct stat link {};
    const bool isLink = lstat(store.path.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
    const std::string kept = isLink ? std::string() : MoveAsideAsDamaged(store.path);
    if (kept.empty())
        KeepUnread(store, info);
    else
        Tell(store, event, kept);
}

void Load(SettingsStore& store)
{
    store.ini.Reset();
    store.dirty = false;
    store.seen = {};
    store.readable = true;
    const int fd = open(store.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno != ENOENT) {
            struct stat info {};
            stat(store.path.c_str(), &info);
            KeepUnread(store, info);
        }
        return;
    }
    struct stat info {};
    std::string bytes;
    const bool regular = fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && static_cast<std::uintmax_t>(info.st_size) > LargestSettingsFileBytes) {
        SetAside(store, info, SettingsFileEvent::SetAsideTooLarge);
    } else if (!regular || !ReadWholeFile(fd, bytes)) {
        KeepUnread(store, info);
    } else if (LooksDamaged(bytes)) {
        SetAside(store, info, SettingsFileEvent::SetAsideDamaged);
    } else {
        store.seen = IdentityOf(info);
        store.ini.LoadData(RepairLines(bytes));
    }
    close(fd);
}

void Refresh(SettingsStore& store)
{
    const std::string current = WideToUtf8(SettingsPath);
    if (current != store.path) {
        store.path = current;
        Load(store);
        return;
    }
    if (!store.dirty && IdentityOfPath(store.path) != store.seen)
        Load(store);
}

// The temporary copy a write makes beside the settings file, "<name>.larkspindle-XXXXXX.tmp": a
// marker no user's copy of the file ("Larkspindle.ini.backup") has, so that copies a killed
// program left can be told apart and removed.
constexpr std::string_view TemporaryMarker = ".larkspindle-";
constexpr std::string_view TemporarySuffix = ".tmp";
constexpr std::size_t TemporaryRandomLetters = 6;

// A new temporary copy beside target, held by this writer until it has been renamed over it.
int CreateTemporary(const std::string& target, std::string& temporary)
{
    for (int attempt = 0; attempt < 3; ++attempt) {
        temporary = target + std::string(TemporaryMarker) + std::string(TemporaryRandomLetters, 'X')
            + std::string(TemporarySuffix);
        const int fd = mkostemps(temporary.data(), static_cast<int>(TemporarySuffix.size()), O_CLOEXEC);
        if (fd < 0 || HoldNewFile(fd, temporary))
            return fd;
        close(fd);
    }
    return -1;
}

bool IsTemporaryLetter(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsTemporaryName(std::string_view name, std::string_view settingsName)
{
    const std::size_t length = settingsName.size() + TemporaryMarker.size() + TemporaryRandomLetters + TemporarySuffix.size();
    if (name.size() != length || !name.starts_with(settingsName) || !name.ends_with(TemporarySuffix)
        || name.substr(settingsName.size(), TemporaryMarker.size()) != TemporaryMarker)
        return false;
    const std::string_view letters = name.substr(settingsName.size() + TemporaryMarker.size(), TemporaryRandomLetters);
    return std::all_of(letters.begin(), letters.end(), IsTemporaryLetter);
}

// Writes the copy to a temporary file beside the settings file and renames it over the file;
// when the settings file is a symbolic link, over the link's target, so the link stays. The
// copy is held until it has its place, so that a clean-up at another start leaves it alone.
bool WriteOut(SettingsStore& store)
{
    if (!store.readable || store.path.empty())
        return false;
    const std::string target = ResolveWriteTarget(store.path);
    std::string bytes;
    if (target.empty() || store.ini.Save(bytes) < 0 || bytes.size() > LargestSettingsFileBytes)
        return false;
    std::string temporary;
    const int fd = CreateTemporary(target, temporary);
    if (fd < 0)
        return false;
    struct stat info {};
    const bool written = fchmod(fd, 0600) == 0 && WriteAll(fd, bytes) && fsync(fd) == 0
        && fstat(fd, &info) == 0;
    if (!written || rename(temporary.c_str(), target.c_str()) != 0) {
        unlink(temporary.c_str());
        close(fd);
        return false;
    }
    close(fd);
    store.seen = IdentityOf(info);
    store.dirty = false;
    return true;
}

// The old file stays as it was when a write fails.
bool Flush(SettingsStore& store)
{
    if (store.batchDepth > 0)
        return true;
    const bool written = WriteOut(store);
    store.lastWriteFailed = !written;
    if (!written)
        Tell(store, SettingsFileEvent::WriteFailed);
    return written;
}

// Backslash, CR, LF and tab become two-character escapes; so do blanks at either end, which the
// INI reader would trim.
std::string Escape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        if (c == '\\')
            out += "\\\\";
        else if (c == '\r')
            out += "\\r";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else if (c == ' ' && (i == 0 || i + 1 == value.size()))
            out += "\\s";
        else
            out += c;
    }
    return out;
}

// The character an escape letter stands for, or 0 when the letter is no escape.
char Unescaped(char letter)
{
    switch (letter) {
    case '\\':
        return '\\';
    case 'r':
        return '\r';
    case 'n':
        return '\n';
    case 't':
        return '\t';
    case 's':
        return ' ';
    default:
        return '\0';
    }
}

// A backslash before anything but an escape letter stays as it is, so values written by hand
// with lone backslashes read unchanged.
std::string Unescape(std::string_view value)
{
    std::string out;
    out.reserve(value.size());
    for (size_t i = 0; i < value.size(); ++i) {
        const char original = i + 1 < value.size() && value[i] == '\\' ? Unescaped(value[i + 1]) : '\0';
        if (original != '\0') {
            out += original;
            ++i;
        } else {
            out += value[i];
        }
    }
    return out;
}

bool IsStorableName(const std::string& name, const char* forbidden)
{
    return !name.empty() && name.find_first_of(forbidden) == std::string::npos
        && !IsBlank(name.front()) && !IsBlank(name.back());
}

bool IsStorableSection(const std::string& section)
{
    return IsStorableName(section, "]\r\n");
}

bool IsStorableKey(const std::string& key)
{
    return IsStorableName(key, "=\r\n") && key.front() != '[' && key.front() != ';'
        && key.front() != '#';
}

// The stored (still escaped) value, or null when the key is missing.
template <class Use>
auto WithValue(std::wstring_view section, std::wstring_view key, Use use)
{
    SettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    Refresh(store);
    return use(store.ini.GetValue(WideToUtf8(section).c_str(), WideToUtf8(key).c_str(), nullptr));
}

// Applies an edit that reports whether it changed anything, then writes the file unless a batch
// is open.
template <class Edit>
bool Change(Edit edit)
{
    SettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    Refresh(store);
    if (!edit(store.ini))
        return true;
    store.dirty = true;
    return Flush(store);
}

// The N of a key named prefix + N (prefix in any ASCII case, N in decimal without a sign); -1 for
// other keys and for numbers past what an int holds.
int NumberedKeyIndex(std::wstring_view key, std::wstring_view prefix)
{
    if (key.size() <= prefix.size() || key.size() > prefix.size() + 10)
        return -1;
    const auto lower = [](wchar_t c) { return c >= L'A' && c <= L'Z' ? static_cast<wchar_t>(c - L'A' + L'a') : c; };
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (lower(key[i]) != lower(prefix[i]))
            return -1;
    long long index = 0;
    for (const wchar_t c : key.substr(prefix.size())) {
        if (c < L'0' || c > L'9')
            return -1;
        index = index * 10 + (c - L'0');
    }
    return index <= std::numeric_limits<int>::max() ? static_cast<int>(index) : -1;
}

} // namespace

std::wstring ReadSettingText(std::wstring_view section, std::wstring_view key,
                             std::wstring_view fallback, size_t maxLength)
{
    std::wstring text = WithValue(section, key, [&](const char* value) {
        return value == nullptr ? std::wstring(fallback) : Utf8ToWide(Unescape(value));
    });
    if (text.size() > maxLength)
        text.resize(maxLength);
    return text;
}

int ReadSettingInt(std::wstring_view section, std::wstring_view key, int fallback)
{
    return WithValue(section, key, [&](const char* value) {
        if (value == nullptr || value[0] == '\0')
            return fallback;
        return ReadLeadingInt(Utf8ToWide(Unescape(value)));
    });
}

std::vector<int> ReadSettingIndexes(std::wstring_view section, std::wstring_view countKey, std::wstring_view entryPrefix)
{
    const int count = ReadSettingInt(section, countKey, 0);
    std::vector<int> indexes;
    for (const std::wstring& key : ReadSettingKeyNames(section)) {
        const int index = NumberedKeyIndex(key, entryPrefix);
        if (index >= 0 && index < count)
            indexes.push_back(index);
    }
    std::sort(indexes.begin(), indexes.end());
    indexes.erase(std::unique(indexes.begin(), indexes.end()), indexes.end());
    return indexes;
}

std::vector<std::wstring> ReadSettingKeyNames(std::wstring_view section)
{
    SettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    Refresh(store);
    CSimpleIniA::TNamesDepend keys;
    store.ini.GetAllKeys(WideToUtf8(section).c_str(), keys);
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    std::vector<std::wstring> names;
    for (const CSimpleIniA::Entry& key : keys)
        names.push_back(Utf8ToWide(key.pItem));
    return names;
}

bool WriteSettingText(std::wstring_view section, std::wstring_view key, std::wstring_view value)
{
    const std::string sectionName = WideToUtf8(section);
    const std::string keyName = WideToUtf8(key);
    if (!IsStorableSection(sectionName) || !IsStorableKey(keyName))
        return false;
    const std::string stored = Escape(WideToUtf8(value));
    return Change([&](CSimpleIniA& ini) {
        const char* old = ini.GetValue(sectionName.c_str(), keyName.c_str(), nullptr);
        if (old != nullptr && stored == old)
            return false;
        ini.SetValue(sectionName.c_str(), keyName.c_str(), stored.c_str());
        return true;
    });
}

bool WriteSettingInt(std::wstring_view section, std::wstring_view key, int value)
{
    return WriteSettingText(section, key, FormatInt(value));
}

void SetSettingsFileObserver(SettingsFileObserver observer)
{
    SettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    store.observer = std::move(observer);
}

bool LastSettingsWriteFailed()
{
    SettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    return store.lastWriteFailed;
}

bool EraseSettingKey(std::wstring_view section, std::wstring_view key)
{
    const std::string sectionName = WideToUtf8(section);
    const std::string keyName = WideToUtf8(key);
    return Change([&](CSimpleIniA& ini) { return ini.Delete(sectionName.c_str(), keyName.c_str()); });
}

bool EraseSettingsSection(std::wstring_view section)
{
    const std::string sectionName = WideToUtf8(section);
    return Change([&](CSimpleIniA& ini) { return ini.Delete(sectionName.c_str(), nullptr); });
}

SettingsWriteBatch::SettingsWriteBatch()
{
    SettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    Refresh(store);
    ++store.batchDepth;
}

SettingsWriteBatch::~SettingsWriteBatch()
{
    SettingsStore& store = Store();
    std::lock_guard guard(store.lock);
    if (--store.batchDepth == 0 && store.dirty)
        Flush(store);
}

void RemoveStaleSettingsCopies(const std::string& settingsPath)
{
    // Beside the file the writes replace: the target, when the settings file is a link.
    const std::string target = ResolveWriteTarget(settingsPath);
    const std::size_t slash = target.rfind('/');
    if (slash == std::string::npos)
        return;
    const std::string folder = target.substr(0, slash);
    const std::string settingsName = target.substr(slash + 1);
    DIR* listing = opendir(folder.c_str());
    if (listing == nullptr)
        return;
    std::vector<std::string> stale;
    while (const dirent* entry = readdir(listing)) {
        if (IsTemporaryName(entry->d_name, settingsName))
            stale.push_back(folder + "/" + entry->d_name);
    }
    closedir(listing);
    for (const std::string& copy : stale)
        RemoveUnlessHeld(copy);
}
