// Importing PLS and M3U station lists into the favourites and exporting the favourites as M3U,
// with a real database file: what each list adds, what damaged lists skip, and that nothing
// already stored is lost.
#include "core/DatabaseStatement.h"
#include "online/RadioPlaylists.h"
#include "online/StationLists.h"
#include "platform/system/TextHelpers.h"
#include "tests/online/OnlineTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

namespace {

using Stations = std::vector<std::pair<std::wstring, std::wstring>>;

// Reads the favourites back from the database as name and address pairs, in the order
// DbLoadRadioFavorites gives them; the whole-list comparisons below expect that order as written,
// and one test sorts by address instead.
Stations Stored()
{
    Stations stored;
    for (const RadioFavorite& favorite : DbLoadRadioFavorites())
        stored.emplace_back(favorite.name, favorite.url);
    return stored;
}

// Reduces a reader's result to name and address pairs so it can be compared with a literal list;
// the skipped count is checked on its own.
Stations Read(const StationListContents& contents)
{
    Stations read;
    for (const StationEntry& entry : contents.stations)
        read.emplace_back(entry.name, entry.url);
    return read;
}

// Each test gets its own TestDatabase, and its folder also holds the list files that Import
// writes.
class StationListFiles : public testing::Test {
protected:
    // Writes the bytes under the given file name and imports the file by path, so the name's
    // extension is part of the test: a name without one is read as M3U, and an upper-case ".PLS"
    // is read as PLS.
    StationImport Import(const std::string& name, const std::string& bytes)
    {
        const auto file = database_.Folder() / name;
        WriteFileBytes(file, bytes);
        return ImportStationList(file.wstring());
    }

    onlinetest::TestDatabase database_;
};

} // namespace

TEST(StationListReaders, PlsEntriesPastGapsWithTitlesOrAddresses)
{
    // Keys match in any case and with spaces around '='. An entry without a title is named by its
    // address, and the rtmp entry is refused. File6 is still read after the gap at 5. File5 under
    // "[other]" is neither read nor counted, so skipped stays at 1, the rtmp entry alone. The
    // single byte \xE9 in Title4 is read as é.
    const StationListContents contents = ReadPlsStationList(
        "[Playlist]\r\nNumberOfEntries=4\r\nfile1 = http://a/1\r\nTitle1=One\r\nFILE2=HTTPS://a/2\r\nFile3=rtmp://a/3\r\n"
        "File4=http://a/4\r\nTitle4=Caf\xE9\r\nFile6=http://a/6\r\n[other]\r\nFile5=http://a/5\r\n");
    EXPECT_EQ(Read(contents), (Stations{{L"One", L"http://a/1"}, {L"HTTPS://a/2", L"HTTPS://a/2"}, {L"Caf\u00e9", L"http://a/4"},
                                  {L"http://a/6", L"http://a/6"}}));
    EXPECT_EQ(contents.skipped, 1);

    // sizeof minus 1 drops only the literal's own terminating NUL; the two-argument std::string
    // constructor keeps the embedded NULs of the UTF-16 text.
    static constexpr char units[] = "\xFF\xFE[\0p\0l\0a\0y\0l\0i\0s\0t\0]\0\n\0F\0i\0l\0e\0001\0=\0h\0t\0t\0p\0:\0/\0/\0u\0\n\0";
    const std::string utf16(units, sizeof units - 1);
    EXPECT_EQ(Read(ReadPlsStationList(utf16)), (Stations{{L"http://u", L"http://u"}}));
}

TEST(StationListReaders, M3uTitlesNameTheNextAddressOnly)
{
    // The byte-order mark is passed over, and the title starts after the first comma with its
    // leading spaces trimmed. An EXTINF line without a comma gives no name. A whitespace-only line
    // is ignored, and the trailing tab and space are trimmed off the address. "Lost" belongs to
    // the refused rtmp line and does not carry over to the next address. The two skipped entries
    // are the rtmp line and "relative.mp3".
    const StationListContents contents = ReadM3uStationList(
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,  My Station\r\nhttp://a/1\r\n#EXTINF:-1 no comma\r\n  \r\n"
        "HTTP://a/UPPER\t \r\n#EXTINF:-1,Lost\r\nrtmp://a/r\r\nhttp://a/after-rtmp\r\n#EXTINF:-1,Comma, in name\r\n"
        "https://a/c\r\nrelative.mp3\r\n");
    EXPECT_EQ(Read(contents), (Stations{{L"My Station", L"http://a/1"}, {L"HTTP://a/UPPER", L"HTTP://a/UPPER"},
                                  {L"http://a/after-rtmp", L"http://a/after-rtmp"}, {L"Comma, in name", L"https://a/c"}}));
    EXPECT_EQ(contents.skipped, 2);
}

// A CR inside an address would split the request line it is sent in; names lose their control
// characters, a NUL from the single-byte fallback among them.
TEST(StationListReaders, ControlCharactersLeaveNamesAndRefuseAddresses)
{
    using namespace std::string_literals;
    // The s suffix keeps the embedded NUL in the string. File1 has a bare CR inside its address,
    // so it is refused and counted; Title2 loses its NUL and \x01.
    const StationListContents pls = ReadPlsStationList(
        "[playlist]\nFile1=http://a/\rL\nFile2=http://a/2\nTitle2=Ni\0ght\x01 Caf\xE9\n"s);
    EXPECT_EQ(Read(pls), (Stations{{L"Night Caf\u00e9", L"http://a/2"}}));
    EXPECT_EQ(pls.skipped, 1);
    // The escape byte \x1B in the second address refuses it, while the title's control characters
    // are only dropped.
    const StationListContents m3u = ReadM3uStationList(
        "#EXTINF:-1,Ni\0ght\x01 Caf\xE9\nhttp://a/1\nhttp://a/\x1B[2J\n"s);
    EXPECT_EQ(Read(m3u), (Stations{{L"Night Caf\u00e9", L"http://a/1"}}));
    EXPECT_EQ(m3u.skipped, 1);
}

TEST(StationListReaders, DamagedListsSkipWhatCannotBeRead)
{
    // Windows-1252 titles are read as such; a byte no code page has, and a 10 MB line, are skipped.
    const std::string mixed = "#EXTINF:-1,Caf\xE9 M\xFCnchen\nhttp://a/1\n#EXTINF:-1,Bad\x81\nhttp://a/2\n"
        + std::string(10 << 20, 'h') + "http://a/hidden\nhttp://a/3\n";
    const StationListContents contents = ReadM3uStationList(mixed);
    EXPECT_EQ(Read(contents),
        (Stations{{L"Caf\u00e9 M\u00fcnchen", L"http://a/1"}, {L"http://a/2", L"http://a/2"}, {L"http://a/3", L"http://a/3"}}));
    EXPECT_EQ(contents.skipped, 2);

    // Only an empty station list is required of either reader here, not any skipped count.
    std::string garbage;
    for (int i = 0; i < 5000; ++i)
        garbage += static_cast<char>((i * 7919) % 256);
    EXPECT_TRUE(ReadM3uStationList(garbage).stations.empty());
    EXPECT_TRUE(ReadPlsStationList(garbage).stations.empty());
}

TEST_F(StationListFiles, ImportAddsEveryStationAndKeepsWhatWasStored)
{
    // A favourite stored before the import must still be there after it.
    ASSERT_GE(DbAddRadioFavorite(L"Kept", L"http://kept/"), 0);
    // Import does not merge duplicates: the same name and address is added twice. The ftp line is
    // counted as skipped.
    const StationImport twice = Import("list.m3u", "#EXTINF:-1,A\nhttp://a/\n#EXTINF:-1,A\nhttp://a/\nftp://x/\n");
    EXPECT_EQ(twice.added, 2);
    EXPECT_EQ(twice.skipped, 1);
    EXPECT_EQ(Stored(), (Stations{{L"A", L"http://a/"}, {L"A", L"http://a/"}, {L"Kept", L"http://kept/"}}));

    EXPECT_EQ(Import("NoExtension", "http://b/\n").added, 1) << "read as M3U";
    EXPECT_EQ(Import("list.PLS", "[playlist]\nFile1=http://c/\n").added, 1);
    // A .pls file made of one repeated non-ASCII byte adds nothing.
    EXPECT_EQ(Import("garbage.pls", std::string(3000, '\x9D')).added, 0);
    // A file that does not exist adds nothing.
    EXPECT_EQ(ImportStationList((database_.Folder() / "absent.m3u").wstring()).added, 0);
    // Five in all: Kept, the two A entries, and one station each from the extensionless list and
    // the PLS list.
    EXPECT_EQ(Stored().size(), 5u);
}

// Extended lists quote attributes that hold commas before the title: the name is what follows the
// first comma outside quotes, in an imported list as in a station's own stream playlist; lists
// without such attributes read as ever.
TEST_F(StationListFiles, ExtendedM3uAttributesWithCommasLeaveTheNameWhole)
{
    const struct {
        const char* extinf;
        const wchar_t* name; // empty: the line gives none
    } cases[] = {
        {R"x(#EXTINF:-1 tvg-id="jazz.fr" tvg-logo="http://img/logo.png?size=64,64" group-title="Jazz",Jazz FM)x", L"Jazz FM"},
        {R"x(#EXTINF:-1 user-agent="Mozilla/5.0 (X11; Linux x86_64) AppleWebKit/537.36 (KHTML, like Gecko)",Rock Radio)x",
            L"Rock Radio"},
        {"#EXTINF:-1,Comma, in name", L"Comma, in name"},
        {R"x(#EXTINF:-1,The "Best, Ever" Show)x", L"The \"Best, Ever\" Show"},
        {R"x(#EXTINF:-1 it"s,Open Quote)x", L"Open Quote"},
        {R"x(#EXTINF:-1 tvg-logo="http://img/a,b.png")x", L""},
    };
    std::string list = "#EXTM3U\r\n";
    Stations imported;
    std::vector<std::pair<std::wstring, std::wstring>> streams;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const std::wstring url = L"http://a/" + std::to_wstring(i);
        list += std::string(cases[i].extinf) + "\r\n" + WideToUtf8(url) + "\r\n";
        const std::wstring name = cases[i].name;
        // The import names a station by its address when the line gives no name; the stream parser
        // below calls it "Stream <n>" instead, counting from 1.
        imported.emplace_back(name.empty() ? url : name, url);
        streams.emplace_back(url, name.empty() ? L"Stream " + std::to_wstring(i + 1) : name);
    }
    EXPECT_EQ(Import("extended.m3u", list).added, static_cast<int>(std::size(cases)));
    Stations stored = Stored();
    std::sort(stored.begin(), stored.end(), [](const auto& a, const auto& b) { return a.second < b.second; });
    EXPECT_EQ(stored, imported);
    std::vector<std::pair<std::wstring, std::wstring>> parsed;
    // The same text goes through the parser of a station's own stream playlist, which must find
    // the same names.
    for (const StreamCandidate& stream : ParsePlaylistEntries(list))
        parsed.emplace_back(stream.url, stream.label);
    EXPECT_EQ(parsed, streams);
}

TEST_F(StationListFiles, ExportWritesM3uThatImportsBackTheSame)
{
    // A name holding CR LF and a comma, and an address ending in a newline, test how the export
    // cleans each.
    ASSERT_GE(DbAddRadioFavorite(L"Line\r\nBreak, \u00e9", L"http://a/1"), 0);
    ASSERT_GE(DbAddRadioFavorite(L"Second", L"https://a/2\n"), 0);
    const std::vector<RadioFavorite> favorites = DbLoadRadioFavorites();
    const auto file = database_.Folder() / "out.m3u";
    ASSERT_TRUE(ExportStationList(file.wstring(), favorites));
    // The export writes a UTF-8 byte-order mark and CRLF lines. The name's CR LF becomes one
    // space, the comma stays, é is written as UTF-8, and the address's newline is gone.
    EXPECT_EQ(ReadFileBytes(file),
        "\xEF\xBB\xBF#EXTM3U\r\n#EXTINF:-1,Line Break, \xC3\xA9\r\nhttp://a/1\r\n#EXTINF:-1,Second\r\nhttps://a/2\r\n");

    // Clears the favourites so that the re-import is the only thing stored.
    ASSERT_EQ(DbExecResult("DELETE FROM radio_favorites"), 0);
    EXPECT_EQ(ImportStationList(file.wstring()).added, 2);
    EXPECT_EQ(Stored(), (Stations{{L"Line Break, \u00e9", L"http://a/1"}, {L"Second", L"https://a/2"}}));
}

TEST_F(StationListFiles, AFailedExportSaysSoAndLeavesWhatWasThere)
{
    const std::vector<RadioFavorite> one = {RadioFavorite{1, L"A", L"http://a/", 0, 0}};
    // The parent folder does not exist, so the export fails.
    EXPECT_FALSE(ExportStationList((database_.Folder() / "absent" / "out.m3u").wstring(), one));
    // A folder where the file should go cannot be replaced; what it holds stays.
    const auto taken = database_.Folder() / "taken.m3u";
    std::filesystem::create_directory(taken);
    WriteFileBytes(taken / "inside", "old");
    EXPECT_FALSE(ExportStationList(taken.wstring(), one));
    EXPECT_EQ(ReadFileBytes(taken / "inside"), "old");
    // Only the "taken.m3u" folder itself should have "taken" in its name; a second match would be
    // a file left beside it.
    int beside = 0;
    for (const auto& entry : std::filesystem::directory_iterator(database_.Folder().Path()))
        beside += entry.path().filename().string().find("taken") != std::string::npos ? 1 : 0;
    EXPECT_EQ(beside, 1) << "no temporary file is left";
}
