// The single-instance hand-over between two real processes: this test is the running instance,
// tests/programs/HandOverDriver a later start. Each test has its own runtime folder.
#include "platform/system/HandOverRecord.h"
#include "platform/system/SingleInstance.h"
#include "platform/system/TextHelpers.h"

#include "tests/support/ProgramProcess.h"
#include "tests/support/RunProcess.h"
#include "tests/support/ScopedEnvironment.h"
#include "tests/support/TempFolder.h"
#include "tests/support/WaitUntil.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <optional>
#include <poll.h>
#include <string_view>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using Received = std::vector<std::pair<uint64_t, std::wstring>>;

const std::string Driver = LARKSPINDLE_BINARY_DIR "/tests/HandOverDriver";

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char byte : bytes) {
        hex.push_back(digits[static_cast<unsigned char>(byte) >> 4]);
        hex.push_back(digits[static_cast<unsigned char>(byte) & 0xF]);
    }
    return hex;
}

// A frame built field by field, so that tests can write what the encoder never would.
std::string Frame(uint64_t dwData, uint32_t cbData, const std::u16string& units)
{
    std::string frame;
    for (int i = 0; i < 8; ++i)
        frame.push_back(static_cast<char>(dwData >> (8 * i)));
    for (int i = 0; i < 4; ++i)
        frame.push_back(static_cast<char>(cbData >> (8 * i)));
    for (const char16_t unit : units) {
        frame.push_back(static_cast<char>(unit & 0xFF));
        frame.push_back(static_cast<char>(unit >> 8));
    }
    return frame;
}

std::string Frame(uint64_t dwData, const std::u16string& unitsWithTerminator)
{
    return Frame(dwData, static_cast<uint32_t>(unitsWithTerminator.size() * 2), unitsWithTerminator);
}

int ConnectTo(const std::string& path)
{
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    path.copy(address.sun_path, sizeof address.sun_path - 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close(fd);
        return -1;
    }
    return fd;
}

// Writes the bytes on a connection of their own and tells how the listener replied: "answered"
// (its one-byte answer), "closed" (the connection ended unanswered), "timed out" (nothing within
// 30 s), "no connection" or "wrong answer".
std::string ReplyTo(const std::string& socketPath, const std::string& bytes)
{
    const int fd = ConnectTo(socketPath);
    if (fd < 0)
        return "no connection";
    send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    pollfd readable{fd, POLLIN, 0};
    std::string reply = "timed out";
    if (poll(&readable, 1, 30000) == 1) {
        char answer = 0;
        const ssize_t got = recv(fd, &answer, 1, 0);
        reply = got == 0 ? "closed" : got == 1 && answer == 1 ? "answered" : "wrong answer";
    }
    close(fd);
    return reply;
}

// Peers under another user id need root (setpriv, chown). A developer's run without root skips
// those checks; under CI they must run, so there a skip would hide them and fails instead.
bool OtherUsersAvailable()
{
    if (geteuid() == 0)
        return true;
    const char* ci = std::getenv("CI");
    if (ci != nullptr && std::string_view(ci) == "true")
        ADD_FAILURE() << "the checks with another user id need root, and CI must run them";
    return false;
}

class HandOverTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::create_directory(runtime_);
        chmod(runtime_.c_str(), 0700);
    }

    void TearDown() override { StopHandOverListener(); }

    void Listen()
    {
        ASSERT_TRUE(AcquireInstanceLock());
        ASSERT_TRUE(StartHandOverListener(Receiver(), [this] { ++startsWithoutPaths_; }));
    }

    // Keeps the records it takes; it takes no more than the number given.
    HandOverHandler Receiver(size_t takes = SIZE_MAX)
    {
        return [this, takes](uint64_t dwData, std::wstring path) {
            std::lock_guard<std::mutex> hold(lock_);
            if (received_.size() == takes)
                return false;
            received_.emplace_back(dwData, std::move(path));
            return true;
        };
    }

    // Complete once the sender has its answers: a record is handed on before it is answered.
    Received ReceivedRecords()
    {
        std::lock_guard<std::mutex> hold(lock_);
        return received_;
    }

    std::string SocketPath() const { return (runtime_ / "larkspindle/handover.sock").string(); }

    std::string MakeFile(const std::string& name)
    {
        WriteFileBytes(folder_ / name, "audio");
        return (folder_ / name).string();
    }

    TempFolder folder_;
    std::filesystem::path runtime_ = folder_ / "run";
    ScopedEnvironment runtimeVariable_{"XDG_RUNTIME_DIR", runtime_.c_str()};
    std::mutex lock_;
    Received received_;
    std::atomic<int> startsWithoutPaths_{0};
};

TEST_F(HandOverTest, SecondStartHandsOverTheExistingPathsInOrder)
{
    Listen();
    const std::string first = MakeFile("Premi\xC3\xA8re piste.mp3");
    const std::string second = MakeFile("\xF0\x9D\x84\x9E clef.flac"); // outside the BMP: a surrogate pair
    const ProcessResult result = RunProcess({Driver, "send", first, (folder_ / "missing.mp3").string(), second});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(ReceivedRecords(), (Received{{1, Utf8ToWide(first)}, {2, Utf8ToWide(second)}}));
}

TEST_F(HandOverTest, SecondStartWithoutPathsEndsWithoutSendingAnything)
{
    Listen();
    const ProcessResult result = RunProcess({Driver, "send", (folder_ / "missing.mp3").string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_TRUE(WaitUntil([&] { return startsWithoutPaths_ == 1; })) << startsWithoutPaths_;
    EXPECT_EQ(ReceivedRecords(), Received());
    // A start with a path is no start without one.
    EXPECT_EQ(RunProcess({Driver, "send", MakeFile("a.mp3")}).exitCode, 0);
    EXPECT_EQ(startsWithoutPaths_, 1);
}

TEST_F(HandOverTest, FirstStartTakesTheLockAndPrivateFolder)
{
    const ProcessResult result = RunProcess({Driver, "send", MakeFile("a.mp3")});
    EXPECT_EQ(result.exitCode, 2) << result.output;
    struct stat info {};
    ASSERT_EQ(lstat((runtime_ / "larkspindle").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_EQ(InstanceFolder(), (runtime_ / "larkspindle").string());
}

// An instance that ended without cleaning up leaves its socket; while the new lock holder does
// not listen yet, a later start finds no instance (and runs on its own), then it reaches it.
TEST_F(HandOverTest, StaleSocketIsRefusedUntilTheLockHolderReplacesIt)
{
    ASSERT_TRUE(AcquireInstanceLock());
    const int stale = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    SocketPath().copy(address.sun_path, sizeof address.sun_path - 1);
    ASSERT_EQ(bind(stale, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    close(stale);
    const std::string path = MakeFile("a.mp3");
    ProcessResult result = RunProcess({Driver, "send", path});
    EXPECT_EQ(result.exitCode, 3) << result.output;
    Listen();
    result = RunProcess({Driver, "send", path});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(ReceivedRecords(), (Received{{1, Utf8ToWide(path)}}));
}

// flock conflicts between open files even within one process: this one plays the running
// instance's lock. A start that finds it held runs beside it (multiple instances allowed) and
// takes the channel over once that instance has ended, so a later start reaches it.
TEST_F(HandOverTest, StartThatFindsTheLockHeldTakesTheChannelOverWhenTheHolderEnds)
{
    const int held = open((InstanceFolder() + "/instance.lock").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    EXPECT_FALSE(AcquireInstanceLock());
    ASSERT_TRUE(StartHandOverListener(Receiver()));
    const std::string path = MakeFile("a.mp3");
    EXPECT_EQ(RunProcess({Driver, "send", path}).exitCode, 3) << "no instance listens while the holder runs";
    close(held);
    ASSERT_TRUE(WaitUntil([&] { return std::filesystem::exists(SocketPath()); }));
    const ProcessResult result = RunProcess({Driver, "send", path});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    EXPECT_EQ(ReceivedRecords(), (Received{{1, Utf8ToWide(path)}}));
    // Stopped, it gives the lock up for the next start.
    StopHandOverListener();
    EXPECT_FALSE(std::filesystem::exists(SocketPath()));
    EXPECT_TRUE(AcquireInstanceLock());
}

// Two starts at nearly the same moment: the later one finds the lock held while the holder does
// not listen yet. It hands over once the holder listens, becomes the instance when the holder
// ends instead, and gives up when neither happens within its wait.
TEST_F(HandOverTest, StartThatFindsTheLockHeldWaitsForTheHoldersChannel)
{
    const std::string path = MakeFile("a.mp3");
    const auto later = [&](const char* waitMs) {
        return std::make_unique<ProgramProcess>(std::vector<std::string>{Driver, "later", waitMs, path},
            folder_ / "driver.txt", std::vector<std::string>{});
    };
    const int held = open((InstanceFolder() + "/instance.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_EQ(flock(held, LOCK_EX | LOCK_NB), 0);
    auto unanswered = later("300");
    EXPECT_EQ(unanswered->WaitForExit(10s), 3) << unanswered->Output();

    auto takesOver = later("30000");
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(takesOver->Running()) << "gave up while the holder ran";
    close(held);
    EXPECT_EQ(takesOver->WaitForExit(10s), 2) << takesOver->Output();

    ASSERT_TRUE(AcquireInstanceLock());
    auto handsOver = later("30000");
    std::this_thread::sleep_for(300ms);
    ASSERT_TRUE(StartHandOverListener(Receiver()));
    EXPECT_EQ(handsOver->WaitForExit(10s), 0) << handsOver->Output();
    EXPECT_EQ(ReceivedRecords(), (Received{{1, Utf8ToWide(path)}}));
}

// A record the running instance cannot take (it is ending) is left unanswered: the later start
// hears that its paths were not all taken and opens them itself.
TEST_F(HandOverTest, ARecordThatIsNotTakenFailsTheHandOver)
{
    ASSERT_TRUE(AcquireInstanceLock());
    ASSERT_TRUE(StartHandOverListener(Receiver(1)));
    const std::string first = MakeFile("a.mp3");
    const ProcessResult result = RunProcess({Driver, "send", first, MakeFile("b.mp3")});
    EXPECT_EQ(result.exitCode, 3) << result.output;
    EXPECT_EQ(ReceivedRecords(), (Received{{1, Utf8ToWide(first)}}));
}

TEST_F(HandOverTest, MalformedFramesAreAnsweredAndDropped)
{
    Listen();
    const std::u16string path = u"/music/a.mp3";
    const std::u16string terminated = path + u'\0';
    const struct {
        const char* what;
        std::string frame;
    } cases[] = {
        {"dwData 0", Frame(0, terminated)},
        {"dwData 3", Frame(3, terminated)},
        {"dwData with high bits", Frame((uint64_t{1} << 32) | 1, terminated)},
        {"odd cbData", Frame(1, 3, u"ab") + std::string(1, '\0')},
        {"cbData 0", Frame(1, 0, u"")},
        {"no terminator", Frame(1, path)},
        {"empty path", Frame(1, std::u16string(1, u'\0'))},
        {"unpaired high surrogate", Frame(1, std::u16string(u"/a") + char16_t(0xD834) + u'b' + u'\0')},
        {"lone low surrogate", Frame(1, std::u16string(u"/a") + char16_t(0xDD1E) + u'\0')},
    };
    for (const auto& [what, frame] : cases)
        EXPECT_EQ(ReplyTo(SocketPath(), frame), "answered") << what;
    EXPECT_EQ(ReceivedRecords(), Received()) << "a malformed record was handed on";
    // Too large to read at all: the connection ends unanswered.
    EXPECT_EQ(ReplyTo(SocketPath(), Frame(1, MaxHandOverDataSize + 2, u"")), "closed");
    // The largest accepted size, and the listener still serves after all of the above.
    const std::u16string longest = u"/" + std::u16string(MaxHandOverDataSize / 2 - 2, u'x') + u'\0';
    EXPECT_EQ(ReplyTo(SocketPath(), Frame(2, longest)), "answered");
    EXPECT_EQ(ReplyTo(SocketPath(), Frame(1, terminated)), "answered");
    const Received received = ReceivedRecords();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0], (std::pair<uint64_t, std::wstring>{2, L"/" + std::wstring(MaxHandOverDataSize / 2 - 2, L'x')}));
    EXPECT_EQ(received[1], (std::pair<uint64_t, std::wstring>{1, L"/music/a.mp3"}));
}

// The folder is opened to other users here only so that a foreign process can reach the socket
// at all: the listener's own user check must then refuse it.
TEST_F(HandOverTest, ConnectionFromAnotherUserIsRefused)
{
    if (!OtherUsersAvailable())
        GTEST_SKIP() << "running a peer under another user id needs root (setpriv)";
    Listen();
    for (const std::filesystem::path& folder : {folder_.Path(), runtime_, runtime_ / "larkspindle"})
        chmod(folder.c_str(), 0711);
    chmod(SocketPath().c_str(), 0777);
    const std::string frame = Hex(EncodeHandOverRecord(1, L"/music/a.mp3"));
    const ProcessResult foreign = RunProcess(
        {"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", Driver, "raw", SocketPath(), frame});
    EXPECT_EQ(foreign.exitCode, 4) << foreign.output;
    EXPECT_EQ(ReceivedRecords(), Received());
    const ProcessResult own = RunProcess({Driver, "raw", SocketPath(), frame});
    EXPECT_EQ(own.exitCode, 0) << own.output;
    EXPECT_EQ(ReceivedRecords(), (Received{{1, L"/music/a.mp3"}}));
}

// The other direction: a socket of another user's process put where the instance listens (as a
// weakened folder would allow) gets not one byte of the paths.
TEST_F(HandOverTest, SenderRefusesAListenerOfAnotherUser)
{
    if (!OtherUsersAvailable())
        GTEST_SKIP() << "running a listener under another user id needs root (setpriv)";
    ASSERT_FALSE(InstanceFolder().empty());
    const std::filesystem::path drop = folder_ / "drop";
    std::filesystem::create_directory(drop);
    chmod(folder_.Path().c_str(), 0711);
    chmod(drop.c_str(), 0777);
    ProcessResult foreign;
    std::thread listener([&] {
        foreign = RunProcess({"setpriv", "--reuid=65534", "--regid=65534", "--clear-groups", Driver, "listen",
            (drop / "sock").string()});
    });
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!std::filesystem::exists(drop / "sock") && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const bool placed = std::rename((drop / "sock").c_str(), SocketPath().c_str()) == 0;
    const bool handedOver = placed && SendHandOverPaths({L"/music/a.mp3"});
    if (!placed)
        close(ConnectTo((drop / "sock").string())); // lets the listener end
    listener.join();
    ASSERT_TRUE(placed) << foreign.output;
    EXPECT_FALSE(handedOver);
    EXPECT_EQ(foreign.exitCode, 0) << foreign.output;
}

// Without $XDG_RUNTIME_DIR the folder lies in the temporary folder, where anyone may have put
// something in its place first.
TEST_F(HandOverTest, FallbackFolderMustBeARealPrivateFolderOfThisUser)
{
    const ScopedEnvironment noRuntime("XDG_RUNTIME_DIR", nullptr);
    const ScopedEnvironment temporary("TMPDIR", folder_.Path().c_str());
    const std::filesystem::path expected = folder_ / ("larkspindle-" + std::to_string(getuid()));
    const std::filesystem::path elsewhere = folder_ / "elsewhere";
    std::filesystem::create_directory(elsewhere);
    chmod(elsewhere.c_str(), 0700);
    EXPECT_EQ(InstanceFolder(), expected.string()) << "created when missing";
    std::filesystem::remove(expected);
    std::filesystem::create_directory_symlink(elsewhere, expected);
    EXPECT_EQ(InstanceFolder(), "") << "a link";
    EXPECT_TRUE(AcquireInstanceLock()) << "without a safe folder the start runs on its own";
    EXPECT_FALSE(std::filesystem::exists(elsewhere / "instance.lock"));
    std::filesystem::remove(expected);
    std::filesystem::create_directory(expected);
    chmod(expected.c_str(), 0755);
    EXPECT_EQ(InstanceFolder(), "") << "open to others";
    if (OtherUsersAvailable()) {
        chmod(expected.c_str(), 0700);
        ASSERT_EQ(chown(expected.c_str(), 65534, 65534), 0);
        EXPECT_EQ(InstanceFolder(), "") << "another user's";
    }
}

TEST(HandOverRecordTest, EncodesTheFieldsLittleEndianWithUtf16AndTerminator)
{
    const std::string frame = EncodeHandOverRecord(2, L"a\U0001D11E");
    const std::string expected("\x02\0\0\0\0\0\0\0"
                               "\x08\0\0\0"
                               "a\0\x34\xD8\x1E\xDD\0\0",
        20);
    EXPECT_EQ(Hex(frame), Hex(expected));
}

TEST(HandOverRecordTest, DecodesWhatItEncodes)
{
    for (const std::wstring path : {L"/music/a.mp3", L"/tmp/d\u00e9j\u00e0 vu.ogg", L"/x/\U0001D11E\U0001F3B5"}) {
        for (const uint64_t dwData : {uint64_t{1}, uint64_t{2}}) {
            const std::optional<HandOverRecord> record = DecodeHandOverRecord(EncodeHandOverRecord(dwData, path));
            ASSERT_TRUE(record.has_value());
            EXPECT_EQ(record->dwData, dwData);
            EXPECT_EQ(record->path, path);
        }
    }
}

TEST(HandOverRecordTest, PathEndsAtTheFirstZeroUnitAndSizeMustMatch)
{
    const std::optional<HandOverRecord> record = DecodeHandOverRecord(Frame(1, std::u16string(u"/a\0/b\0", 6)));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->path, L"/a");
    const std::string frame = Frame(1, u"/a\0");
    EXPECT_FALSE(DecodeHandOverRecord(frame + std::string(2, '\0')).has_value());
    EXPECT_FALSE(DecodeHandOverRecord(frame.substr(0, frame.size() - 2)).has_value());
    EXPECT_FALSE(DecodeHandOverRecord(frame.substr(0, 11)).has_value());
}

TEST(HandOverRecordTest, CharactersUtf16CannotHoldBecomeReplacementCharacters)
{
    const std::wstring path = {L'/', static_cast<wchar_t>(0xD800), static_cast<wchar_t>(0x110000)};
    const std::optional<HandOverRecord> record = DecodeHandOverRecord(EncodeHandOverRecord(1, path));
    ASSERT_TRUE(record.has_value());
    EXPECT_EQ(record->path, L"/\uFFFD\uFFFD");
}

} // namespace
