// OPML files: the outlines read from files other programs wrote, the file written from the
// subscriptions, and a round trip through a real file.
#include "online/Opml.h"
#include "tests/support/TempFolder.h"

#include <gtest/gtest.h>

namespace {

// Only the name and feed address are set; the other fields keep their defaults.
PodcastSubscription Subscription(std::wstring name, std::wstring url)
{
    PodcastSubscription subscription;
    subscription.name = std::move(name);
    subscription.feedUrl = std::move(url);
    return subscription;
}

} // namespace

TEST(Opml, ReadsFeedOutlinesAtAnyDepthInFileOrder)
{
    const std::vector<OpmlFeedEntry> feeds = ReadOpmlText(R"(<?xml version="1.0"?>
<opml version="1.0"><head><title>Mine</title></head><body>
  <outline text="News" title="ignored" xmlUrl="http://h/news.xml" type="rss"/>
  <outline text="Folder">
    <outline xmlurl="https://h/a.xml" title="Only a title"/>
    <outline text='Quoted &amp; &#233;' xmlUrl='http://h/q?a=1&amp;b=2'/>
    <outline text="No address"/>
  </outline>
  <outline text="Local" xmlUrl="file:///etc/passwd"/>
  <outline xmlUrl="http://h/unnamed.xml"/>
</body></opml>)");
    const std::vector<OpmlFeedEntry> expected = {{L"News", L"http://h/news.xml"}, {L"Only a title", L"https://h/a.xml"},
        {L"Quoted & \u00e9", L"http://h/q?a=1&b=2"}, {L"", L"http://h/unnamed.xml"}};
    EXPECT_EQ(feeds, expected);
}

// Exporters pad addresses with blanks and leave text blank beside a title; a fault after the last
// whole outline keeps it; files in other encodings are read by their declaration.
TEST(Opml, OutlinesAreReadAsOtherProgramsWriteThem)
{
    // Whitespace, including newlines and tabs, is trimmed from names and addresses. A text that is
    // only blanks falls back to the title.
    EXPECT_EQ(ReadOpmlText("<opml><body><outline text=\"  \" title=\"Titled\" xmlUrl=\" \n http://h/a.xml\t\"/>"
                           "<outline text=\" Padded \" xmlUrl=\"http://h/b.xml \"/></body></opml>"),
        (std::vector<OpmlFeedEntry>{{L"Titled", L"http://h/a.xml"}, {L"Padded", L"http://h/b.xml"}}));
    const std::string one = "<opml><body><outline text=\"Only\" xmlUrl=\"http://h/only.xml\"/>";
    // The three tails are nothing at all, a closing tag cut short and a misspelled closing tag.
    // Each must still give the one complete outline before it.
    for (const std::string& tail : {std::string(), std::string("</body></opm"), std::string("</bdy></opml>")})
        EXPECT_EQ(ReadOpmlText(one + tail), (std::vector<OpmlFeedEntry>{{L"Only", L"http://h/only.xml"}})) << tail;
    // The expectation requires the 0x93 and 0x94 bytes to become curly quotes and 0xE9 to become é
    // under the declared ISO-8859-1.
    EXPECT_EQ(ReadOpmlText("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><opml><body>"
                           "<outline text=\"\x93" "Caf\xE9\x94\" xmlUrl=\"http://h/c.xml\"/></body></opml>"),
        (std::vector<OpmlFeedEntry>{{L"\u201cCaf\u00e9\u201d", L"http://h/c.xml"}}));
}

// Attribute names in any case; an outline with a feed address is a feed whatever its type, one
// with only a page's address none; a fault in the XML
// costs only the outline it is in; a stray byte in UTF-8 is Windows-1252; "&#146;" is a quote, as
// browsers read it.
TEST(Opml, FilesAsOtherProgramsWriteThemLoseOnlyWhatIsDamaged)
{
    const std::string body = "<opml><body>";
    // Each case pairs a description, printed when the case fails, with a file body and the feeds
    // expected from it. In the broken-tag case the unfinished outline B is lost while C after it
    // is kept.
    const struct {
        const char* what;
        std::string file;
        std::vector<OpmlFeedEntry> feeds;
    } cases[] = {
        {"attribute names in other cases",
            body + "<outline TEXT=\"Upper\" XMLURL=\"http://h/u.xml\"/><outline Title=\"Mixed\" xmlURL=\"http://h/m.xml\"/>",
            {{L"Upper", L"http://h/u.xml"}, {L"Mixed", L"http://h/m.xml"}}},
        {"a feed address, whatever the outline's type (blogging platforms write links)",
            body + "<outline type=\"link\" text=\"Blog\" xmlUrl=\"http://h/p.xml\" htmlUrl=\"http://h/p\"/>"
                "<outline type=\"link\" text=\"Page\" url=\"http://h/page\"/><outline TYPE=\"Source\" text=\"List\" xmlUrl=\"http://h/l.opml\"/>"
                "<outline type=\"rss\" text=\"Feed\" xmlUrl=\"http://h/f.xml\"/>",
            {{L"Blog", L"http://h/p.xml"}, {L"List", L"http://h/l.opml"}, {L"Feed", L"http://h/f.xml"}}},
        {"a fault in the head",
            "<opml><head><title>My <br> list</title></head>" + body + "<outline text=\"A\" xmlUrl=\"http://h/a.xml\"/>"
                "<outline text=\"B\" xmlUrl=\"http://h/b.xml\"></body></opml>",
            {{L"A", L"http://h/a.xml"}, {L"B", L"http://h/b.xml"}}},
        {"a fault between outlines",
            body + "<outline text=\"A\" xmlUrl=\"http://h/a.xml\"/></outline><outline text=\"B > C\" xmlUrl='http://h/b?x=1&amp;y=2'/>",
            {{L"A", L"http://h/a.xml"}, {L"B > C", L"http://h/b?x=1&y=2"}}},
        {"a tag broken off",
            body + "<outline text=\"A\" xmlUrl=\"http://h/a.xml\"/><outline text=\"B\" xmlUrl=\"http://h/b.xml\" "
                "<outline text=\"C\" xmlUrl=\"http://h/c.xml\"/></body></opml>",
            {{L"A", L"http://h/a.xml"}, {L"C", L"http://h/c.xml"}}},
        {"a stray byte in a file declared UTF-8",
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>" + body + "<outline text=\"Caf\xC3\xA9 \xE9\" xmlUrl=\"http://h/c.xml\"/></body></opml>",
            {{L"Caf\u00e9 \u00e9", L"http://h/c.xml"}}},
        {"Windows-1252 numbers in a name",
            body + "<outline text=\"It&#146;s &#150; &#x80;\" xmlUrl=\"http://h/w.xml\"/></body></opml>",
            {{L"It\u2019s \u2013 \u20ac", L"http://h/w.xml"}}},
    };
    // Each file is read on its own, so a failing case shows only its own description.
    for (const auto& c : cases)
        EXPECT_EQ(ReadOpmlText(c.file), c.feeds) << c.what;
}

TEST(Opml, FilesOutsideTheSizeLimitsOrUnreadableGiveNothing)
{
    TempFolder folder;
    const std::string outline = "<opml><body><outline text=\"A\" xmlUrl=\"http://h/a\"/></body></opml>";
    WriteFileBytes(folder / "ok.opml", outline);
    WriteFileBytes(folder / "empty.opml", "");
    // 10 << 20 is 10,485,760 bytes. Padding the outline with blanks makes the file exactly one
    // byte over that, so the limit must reject a file of 10 MiB plus one byte.
    WriteFileBytes(folder / "huge.opml", outline + std::string((10 << 20) + 1 - outline.size(), ' '));
    // The file ends inside an attribute value. Outline A, which is complete, must still be
    // returned.
    WriteFileBytes(folder / "broken.opml", "<opml><body><outline text=\"A\" xmlUrl=\"http://h/a\"/><outline text=\"B\" xmlUrl=\"http://h/b");
    EXPECT_EQ(ReadOpmlFeeds((folder / "ok.opml").wstring()).size(), 1u);
    EXPECT_EQ(ReadOpmlFeeds((folder / "broken.opml").wstring()).size(), 1u) << "what came before the fault is kept";
    for (const char* name : {"empty.opml", "huge.opml", "missing.opml"})
        EXPECT_TRUE(ReadOpmlFeeds((folder / name).wstring()).empty()) << name;
    // A folder path must give an empty list like a missing file does.
    EXPECT_TRUE(ReadOpmlFeeds(folder.Path().wstring()).empty()) << "a folder";
}

TEST(Opml, WritesEscapedOutlinesInListOrder)
{
    // Both attributes escape all five XML special characters. In the expected text the file starts
    // with a UTF-8 byte order mark, every outline has type rss, and é is written as the two UTF-8
    // bytes C3 A9.
    const std::string text = FormatOpmlFile({Subscription(L"A & <B> 'c' \"d\"", L"http://h/it's?a=1&b=<2>"),
        Subscription(L"Caf\u00e9", L"https://h/c")});
    EXPECT_EQ(text,
        "\xEF\xBB\xBF<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<opml version=\"2.0\">\n"
        "  <head>\n"
        "    <title>Larkspindle Podcast Subscriptions</title>\n"
        "  </head>\n"
        "  <body>\n"
        "    <outline type=\"rss\" text=\"A &amp; &lt;B&gt; &apos;c&apos; &quot;d&quot;\" xmlUrl=\"http://h/it's?a=1&amp;b=&lt;2&gt;\"/>\n"
        "    <outline type=\"rss\" text=\"Caf\xC3\xA9\" xmlUrl=\"https://h/c\"/>\n"
        "  </body>\n"
        "</opml>\n");
}

TEST(Opml, ExportedSubscriptionsComeBackOnImport)
{
    TempFolder folder;
    const std::wstring path = (folder / "podcasts.opml").wstring();
    const std::vector<PodcastSubscription> subscriptions = {
        Subscription(L"Tab\there\nand line\x01\x1F\x7F\u0085 end", L"http://h/1?x=1&y='2'"),
        Subscription(L"\u65e5\u672c\u8a9e \U0001F3A7 & \u00e9t\u00e9 <\"'>", L"https://h/\u00e9"),
        Subscription(L"", L"http://h/empty-name"),
    };
    ASSERT_TRUE(WriteOpmlFile(path, subscriptions));
    const std::vector<OpmlFeedEntry> expected = {{L"Tab here and line end", L"http://h/1?x=1&y='2'"},
        {L"\u65e5\u672c\u8a9e \U0001F3A7 & \u00e9t\u00e9 <\"'>", L"https://h/\u00e9"}, {L"", L"http://h/empty-name"}};
    EXPECT_EQ(ReadOpmlFeeds(path), expected);

    // Writing into a folder that does not exist must report failure.
    EXPECT_FALSE(WriteOpmlFile((folder / "no-such-folder" / "p.opml").wstring(), subscriptions));
}
