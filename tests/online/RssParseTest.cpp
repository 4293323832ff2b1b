// The feed reader over RSS 2.0 with iTunes and Atom elements, Atom and malformed feeds, a large
// feed fetched from 127.0.0.1, and the plain text of HTML descriptions.
#include "online/RssParse.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

namespace {

// Three items, of which only the first has both a title and a usable enclosure; the iTunes and
// Atom elements must neither stand in for the plain ones nor disturb them.
const std::string Rss2Feed = R"(<?xml version="1.0" encoding="UTF-8"?>
<rss version="2.0" xmlns:itunes="http://www.itunes.com/dtds/podcast-1.0.dtd" xmlns:atom="http://www.w3.org/2005/Atom">
<channel>
  <atom:link href="http://127.0.0.1/feed" rel="self" type="application/rss+xml"/>
  <image><title>Cover art</title><url>http://127.0.0.1/c.jpg</url></image>
  <title>Caf&#233; &amp; Co &#x1F3B5;</title>
  <itunes:title>Not this</itunes:title>
  <item>
    <itunes:title>iTunes title</itunes:title>
    <title><![CDATA[Tom &amp; Jerry]]></title>
    <description><![CDATA[<p>One &amp; <b>two</b></p>]]></description>
    <itunes:summary>Summary</itunes:summary>
    <pubDate>Wed, 16 Dec 2026 04:00:00 GMT</pubDate>
    <enclosure length="1" type="audio/mpeg" url='http://127.0.0.1/a.mp3?x=1&amp;y=2'/>
  </item>
  <item><title>No audio</title><link>http://127.0.0.1/page</link></item>
  <item><title></title><enclosure url="http://127.0.0.1/b.mp3"/></item>
</channel>
</rss>)";

// Gathers everything one ParseFeed call hands back, so each test can check the result, the channel
// title, the episodes and the report together.
struct Parsed {
    bool ok = false;
    // The title starts as a marker instead of empty so a test can tell whether the reader wrote a
    // channel title; a channel without one leaves this text in place.
    std::wstring title = L"(as passed)";
    std::vector<PodcastEpisode> episodes;
    // Parse leaves the report default-constructed, so its content type is whatever the report type
    // starts with; tests that need a charset from the answer build their own report.
    FeedFetchReport report;
};

// Runs ParseFeed over one body and returns its result, title, episodes and report by value, so
// each call starts from the same two-episode, marked-title state.
Parsed Parse(const std::string& body)
{
    Parsed parsed;
    parsed.episodes.resize(2); // the reader clears what the caller had
    parsed.ok = ParseFeed(body, parsed.title, parsed.episodes, &parsed.report);
    return parsed;
}

// Reduces episodes to their titles in order, so one comparison checks both which items became
// episodes and their sequence.
std::vector<std::wstring> Titles(const std::vector<PodcastEpisode>& episodes)
{
    std::vector<std::wstring> titles;
    for (const PodcastEpisode& episode : episodes)
        titles.push_back(episode.title);
    return titles;
}

// Builds one item with a title and a double-quoted enclosure URL; neither argument is escaped, so
// callers pass XML text as it should appear, such as "&amp;" or a CDATA section.
std::string Item(const std::string& title, const std::string& url)
{
    return "<item><title>" + title + "</title><enclosure url=\"" + url + "\"/></item>";
}

} // namespace

// Of three items, the second has no enclosure and the third has an empty title, so the report
// counts three item tags but only one episode.
TEST(RssParse, Rss2FeedKeepsItemsWithTitleAndAudio)
{
    const Parsed parsed = Parse(Rss2Feed);
    ASSERT_TRUE(parsed.ok);
    // The numeric references become an accented letter and a character beyond the Basic
    // Multilingual Plane, so the wide string must hold a surrogate pair or a full code point
    // depending on wchar_t.
    EXPECT_EQ(parsed.title, L"Caf\u00e9 & Co \U0001F3B5") << "the channel's own title, not the image's or an item's";
    ASSERT_EQ(parsed.episodes.size(), 1u);
    const PodcastEpisode& episode = parsed.episodes[0];
    EXPECT_EQ(episode.title, L"Tom & Jerry");
    // The description keeps its HTML markup as text, yet the "&amp;" inside the CDATA section is
    // decoded to "&", so HTML references are resolved even in CDATA.
    EXPECT_EQ(episode.description, L"<p>One & <b>two</b></p>");
    // The URL was single-quoted and had "&amp;" between its query parameters; the reader decodes
    // it to a plain "&".
    EXPECT_EQ(episode.audioUrl, L"http://127.0.0.1/a.mp3?x=1&y=2");
    EXPECT_EQ(episode.pubDate, L"Wed, 16 Dec 2026 04:00:00 GMT");
    EXPECT_EQ(parsed.report.itemTags, 3);
    EXPECT_EQ(parsed.report.episodesExtracted, 1);
    EXPECT_TRUE(parsed.report.errorText.empty());
}

TEST(RssParse, TextAndMarkupOfAnElementStayTogether)
{
    // The title mixes plain text and a CDATA section, and the description holds real child
    // elements, to show how both are flattened into one string.
    const Parsed parsed = Parse("<rss><channel><item><title>Intro <![CDATA[Part 1]]></title>"
                                "<description>Hello <p>world &lt;3</p></description>"
                                "<enclosure url=\"https://h/e.ogg\"/></item></channel></rss>");
    ASSERT_EQ(parsed.episodes.size(), 1u);
    EXPECT_EQ(parsed.episodes[0].title, L"Intro Part 1");
    // Child elements are written back as markup text, and "&lt;" in their text is escaped again
    // rather than left as "<".
    EXPECT_EQ(parsed.episodes[0].description, L"Hello <p>world &lt;3</p>") << "markup written back escaped";
    // HtmlToPlainText then drops the tags, decodes "&lt;" to "<" and turns the closing </p> into a
    // blank line ending in CRLF.
    EXPECT_EQ(HtmlToPlainText(parsed.episodes[0].description), L"Hello world <3\r\n\r\n");
    EXPECT_EQ(parsed.title, L"(as passed)") << "a channel without a title keeps the caller's";
}

TEST(RssParse, EnclosuresThatAreNotHttpAreDropped)
{
    // Four items with a file URL, a javascript URL, a relative path and an upper-case HTTPS
    // scheme; only the last survives, so the scheme check ignores case and relative addresses are
    // not resolved.
    const Parsed parsed = Parse("<rss><channel>" + Item("local", "file:///etc/passwd") + Item("script", "javascript:alert(1)")
        + Item("relative", "/a.mp3") + Item("kept", "HTTPS://h/a.mp3") + "</channel></rss>");
    EXPECT_EQ(Titles(parsed.episodes), std::vector<std::wstring>{L"kept"});
    // Dropped items still count as item tags; only episodesExtracted reflects the filter.
    EXPECT_EQ(parsed.report.itemTags, 4);
}

TEST(RssParse, AtomAndNonFeedBodiesYieldNothing)
{
    // An Atom feed whose entry even has an enclosure link, to show that Atom is not read at all.
    const std::string atom = R"(<?xml version="1.0"?><feed xmlns="http://www.w3.org/2005/Atom"><title>Atom</title>)"
                             R"(<entry><title>E</title><link rel="enclosure" href="http://h/e.mp3"/></entry></feed>)";
    // The Atom feed, an HTML error page and an empty body must each give false, no episodes and no
    // item tags; the episodes vector had two entries from Parse, so the reader clears it even when
    // it fails.
    for (const std::string& body : {atom, std::string("<html><body>Not found</body></html>"), std::string()}) {
        const Parsed parsed = Parse(body);
        EXPECT_FALSE(parsed.ok) << body;
        EXPECT_TRUE(parsed.episodes.empty());
        EXPECT_EQ(parsed.report.itemTags, 0);
    }
}

// Feeds as they come: one fault in the XML costs only the item it is in, and the report says
// the feed was damaged; in a feed declared UTF-8 each byte that is no part of a UTF-8 sequence
// (a character cut short, a Windows-1252 quote) is Windows-1252 and costs only itself, however
// many there are; in undeclared UTF-8 a stray byte is U+FFFD; every HTML reference is decoded;
// only enclosures of sound or video are episodes, their addresses trimmed; the channel's title
// is plain text, also when a fault is in it.
TEST(RssParse, FeedsAsTheyComeLoseOnlyWhatIsDamaged)
{
    // Shared prefix and suffix for the table; the channel title "T" is what each case expects
    // unless it sets channelTitle.
    const std::string head = "<rss><channel><title>T</title>";
    const std::string tail = "</channel></rss>";
    const std::string utf8 = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    const auto enclosed = [](const std::string& title, const std::string& enclosures) {
        return "<item><title>" + title + "</title>" + enclosures + "</item>";
    };
    // Each row gives the bytes of a feed, the Content-Type the answer carried, the episodes
    // expected in order, whether the report flags the feed as malformed, how many items were lost
    // to faults and how many item tags were seen. A fault in the channel's title sets malformed
    // but counts no damaged item, since no item was lost. In the row with one valid UTF-8 pair and
    // one invalid byte, the tie decodes the whole text as Windows-1252, so the pair reads as two
    // characters.
    const struct {
        const char* what;
        std::string feed;
        std::string contentType;
        std::vector<std::pair<std::wstring, std::wstring>> episodes; // title, address
        bool malformed;
        int damaged;
        int items;
        // Only the two channel-title rows set this; every other row relies on the default.
        std::wstring channelTitle = L"T";
    } cases[] = {
        {"an unescaped line break in the second of five items",
            head + Item("one", "http://h/1.mp3") + "<item><title>two</title><description>a<br>b</description>"
                "<enclosure url=\"http://h/2.mp3\"/></item>" + Item("three", "http://h/3.mp3") + Item("four", "http://h/4.mp3")
                + Item("five", "http://h/5.mp3") + tail,
            "", {{L"one", L"http://h/1.mp3"}, {L"three", L"http://h/3.mp3"}, {L"four", L"http://h/4.mp3"},
                {L"five", L"http://h/5.mp3"}}, true, 1, 5},
        {"an item never closed before the next",
            head + Item("one", "http://h/1.mp3") + "<item><title>lost</title>" + Item("three", "http://h/3.mp3") + tail, "",
            {{L"one", L"http://h/1.mp3"}, {L"three", L"http://h/3.mp3"}}, true, 1, 3},
        {"a feed cut inside its last item",
            head + Item("one", "http://h/1.mp3") + Item("two", "http://h/2.mp3") + "<item><title>t</title><enclosure url=\"http://h/3",
            "", {{L"one", L"http://h/1.mp3"}, {L"two", L"http://h/2.mp3"}}, true, 1, 3},
        {"a stray byte in a feed declared UTF-8",
            utf8 + head + Item("Caf\xC3\xA9", "http://h/1.mp3") + Item("na\xEFve", "http://h/2.mp3") + tail, "",
            {{L"Caf\u00e9", L"http://h/1.mp3"}, {L"na\u00efve", L"http://h/2.mp3"}}, false, 0, 2},
        {"a stray byte in a feed the answer says is UTF-8",
            head + Item("\xE2\x80\x9C" "Caf\xC3\xA9\xE2\x80\x9D \x96", "http://h/1.mp3") + tail, "text/xml; charset=UTF-8",
            {{L"\u201cCaf\u00e9\u201d \u2013", L"http://h/1.mp3"}}, false, 0, 1},
        {"a feed declared UTF-8 with one accented letter and a three-byte character cut after two bytes",
            utf8 + head + Item("Beyonc\xC3\xA9", "http://h/1.mp3") + Item("To be continued\xE2\x80", "http://h/2.mp3") + tail, "",
            {{L"Beyonc\u00e9", L"http://h/1.mp3"}, {L"To be continued\u00e2\u20ac", L"http://h/2.mp3"}}, false, 0, 2},
        {"a feed declared UTF-8 with one accented letter and two Windows-1252 apostrophes",
            utf8 + head + Item("Caf\xC3\xA9", "http://h/1.mp3") + Item("Tom\x92s and Ann\x92s", "http://h/2.mp3") + tail, "",
            {{L"Caf\u00e9", L"http://h/1.mp3"}, {L"Tom\u2019s and Ann\u2019s", L"http://h/2.mp3"}}, false, 0, 2},
        {"a feed declared UTF-8 with one accented letter and a four-byte character cut after three bytes",
            utf8 + head + Item("Cr\xC3\xA8me", "http://h/1.mp3") + Item("Party \xF0\x9F\x8E", "http://h/2.mp3") + tail, "",
            {{L"Cr\u00e8me", L"http://h/1.mp3"}, {L"Party \u00f0\u0178\u017d", L"http://h/2.mp3"}}, false, 0, 2},
        {"a feed declared UTF-8 by older blog software that wrote Windows-1252",
            utf8 + head + Item("Caf\xE9 cr\xE8me \x92quoted\x92", "http://h/1.mp3") + Item("na\xC3\xAFve", "http://h/2.mp3") + tail,
            "", {{L"Caf\u00e9 cr\u00e8me \u2019quoted\u2019", L"http://h/1.mp3"}, {L"na\u00efve", L"http://h/2.mp3"}},
            false, 0, 2},
        {"Windows-1252 in a feed the answer says is UTF-8",
            head + Item("\x93" "Caf\xE9\x94", "http://h/1.mp3") + tail, "text/xml; charset=utf-8",
            {{L"\u201cCaf\u00e9\u201d", L"http://h/1.mp3"}}, false, 0, 1},
        {"a stray byte in an undeclared feed that is UTF-8 otherwise",
            head + Item("Caf\xC3\xA9 \xE9t\xC3\xA9", "http://h/1.mp3") + tail, "",
            {{L"Caf\u00e9 \ufffdt\u00e9", L"http://h/1.mp3"}}, false, 0, 1},
        {"an undeclared feed in Windows-1252",
            head + Item("\x93" "caf\xE9 na\xEFve\x94", "http://h/1.mp3") + tail, "",
            {{L"\u201ccaf\u00e9 na\u00efve\u201d", L"http://h/1.mp3"}}, false, 0, 1},
        {"an undeclared feed in Windows-1252 with as many UTF-8 pairs as bad bytes",
            head + Item("\xC2\xA0 caf\xE9", "http://h/1.mp3") + tail, "",
            {{L"\u00c2\u00a0 caf\u00e9", L"http://h/1.mp3"}}, false, 0, 1},
        {"HTML's named references and Windows-1252 numbers",
            head + Item("&amp;alpha; &amp;hellip; &amp;NotEqualTilde; &amp;rsquo;", "http://h/1.mp3")
                + Item("It&#146;s &#150; &amp;#147;q&amp;#148; &amp;#x80;", "http://h/2.mp3")
                + Item("<![CDATA[&Ccedil;a &amp; &eacute;t&eacute; &nosuch;]]>", "http://h/3.mp3") + tail,
            "", {{L"\u03b1 \u2026 \u2242\u0338 \u2019", L"http://h/1.mp3"}, {L"It\u2019s \u2013 \u201cq\u201d \u20ac", L"http://h/2.mp3"},
                {L"\u00c7a & \u00e9t\u00e9 &nosuch;", L"http://h/3.mp3"}}, false, 0, 3},
        {"enclosures of sound and video only, their addresses trimmed",
            head + enclosed("padded", "<enclosure url=\" http://h/1.mp3\n\t\" type=\"audio/mpeg\"/>")
                + enclosed("cover", "<enclosure url=\"http://h/cover.jpg\"/>")
                + enclosed("typed cover", "<enclosure url=\"http://h/c.mp3\" type=\"image/jpeg\"/>")
                + enclosed("cover then sound", "<enclosure url=\"http://h/c.png\" type=\"image/png\"/>"
                    "<enclosure url=\"http://h/2.m4a\" type=\"audio/x-m4a\"/>")
                + enclosed("transcript", "<enclosure url=\"http://h/t\" type=\"text/vtt\"/>")
                + enclosed("octets", "<enclosure url=\"http://h/3.mp3?x=y.jpg\" type=\"application/octet-stream\"/>")
                + enclosed("video", "<enclosure url=\"http://h/4\" type=\"Video/MP4; codecs=avc1\"/>")
                + enclosed("untyped", "<enclosure url=\"http://h/play?id=5\"/>") + tail,
            "", {{L"padded", L"http://h/1.mp3"}, {L"cover then sound", L"http://h/2.m4a"}, {L"octets", L"http://h/3.mp3?x=y.jpg"},
                {L"video", L"http://h/4"}, {L"untyped", L"http://h/play?id=5"}}, false, 0, 8},
        {"markup in the channel's title",
            "<rss><channel><title>News <b>at</b><br/>ten</title>" + Item("one", "http://h/1.mp3") + tail, "",
            {{L"one", L"http://h/1.mp3"}}, false, 0, 1, L"News at ten"},
        {"a fault in the channel's title",
            "<rss><channel><title>A<br>B</title>" + Item("one", "http://h/1.mp3") + tail, "",
            {{L"one", L"http://h/1.mp3"}}, true, 0, 1, L"A B"},
    };
    // Every case gets fresh outputs; the content type is written into the report before parsing,
    // so the report carries input to ParseFeed as well as output.
    for (const auto& c : cases) {
        std::wstring title;
        std::vector<PodcastEpisode> episodes;
        FeedFetchReport report;
        report.contentType = c.contentType;
        // ParseFeed returns true exactly when at least one episode is expected, so a feed with
        // faults but surviving items still succeeds.
        EXPECT_EQ(ParseFeed(c.feed, title, episodes, &report), !c.episodes.empty()) << c.what;
        std::vector<std::pair<std::wstring, std::wstring>> read;
        for (const PodcastEpisode& episode : episodes)
            read.emplace_back(episode.title, episode.audioUrl);
        EXPECT_EQ(read, c.episodes) << c.what;
        EXPECT_EQ(title, c.channelTitle) << c.what;
        EXPECT_EQ(report.malformed, c.malformed) << c.what;
        EXPECT_EQ(report.damagedItems, c.damaged) << c.what;
        EXPECT_EQ(report.itemTags, c.items) << c.what;
        // The report's episode count must always match the vector returned, including when items
        // were dropped.
        EXPECT_EQ(report.episodesExtracted, static_cast<int>(episodes.size())) << c.what;
        // The error text names a well-formedness fault exactly when the feed is flagged malformed,
        // and contains no such wording otherwise.
        EXPECT_EQ(report.errorText.find(L"not well-formed") != std::wstring::npos, c.malformed) << c.what;
    }
}

// The fault after the last whole item (a cut after "</item>", a broken closing tag) loses no item.
TEST(RssParse, AFaultAfterTheLastWholeItemKeepsIt)
{
    // Two whole items come first; each tail (nothing, a cut closing tag, a misspelled channel
    // close, a cut item) damages only what follows them.
    const std::string head = "<rss><channel><title>T</title>" + Item("one", "http://h/1.mp3") + Item("two", "http://h/2.mp3");
    for (const std::string& tail : {std::string(), std::string("</channel></rs"), std::string("</chanel></rss>"),
             std::string("<item><title>cut")}) {
        const Parsed parsed = Parse(head + tail);
        EXPECT_EQ(Titles(parsed.episodes), (std::vector<std::wstring>{L"one", L"two"})) << tail;
        // Even the empty tail, which only leaves the channel and rss elements unclosed, must leave
        // error text in the report.
        EXPECT_FALSE(parsed.report.errorText.empty()) << tail;
    }
}

// Titles are HTML text: named and numeric references are decoded, also where the feed escaped
// them once more for XML.
TEST(RssParse, ReferencesInTitlesAreDecoded)
{
    // The channel title and first item escape their HTML references again for XML, so "&amp;amp;"
    // must end as a single "&", while the CDATA item carries the references only once.
    const Parsed parsed = Parse("<rss><channel><title>Caf&amp;eacute; &amp;amp; Co</title>"
        + Item("Le&amp;nbsp;caf&amp;eacute; &amp;#8211; &amp;hellip;", "http://h/1.mp3")
        + Item("<![CDATA[Na&iuml;ve &ndash; &unknown; &#x263A;]]>", "http://h/2.mp3") + "</channel></rss>");
    EXPECT_EQ(parsed.title, L"Caf\u00e9 & Co");
    // An unknown reference such as "&unknown;" stays as written; the expected text has a plain
    // space where "&nbsp;" was.
    EXPECT_EQ(Titles(parsed.episodes), (std::vector<std::wstring>{L"Le caf\u00e9 \u2013 \u2026",
        L"Na\u00efve \u2013 &unknown; \u263A"}));
}

// The declaration's encoding, the answer's charset over it, and Windows quotes in a feed that
// says ISO-8859-1.
TEST(RssParse, FeedsInOtherEncodingsAreDecoded)
{
    // The item title holds bytes 0x93, 0x94 and 0xE9, which only an 8-bit code page can read.
    const std::string body = Item("\x93Quoted\x94 caf\xE9", "http://h/1.mp3");
    // Rows cover ISO-8859-1 and windows-1252 declarations with either quote style, a KOI8-R
    // declaration, a Content-Type charset that overrides a UTF-8 declaration, and a quoted charset
    // value with no declaration.
    const struct {
        std::string feed;
        std::string contentType;
        std::wstring title;
    } cases[] = {
        {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel>" + body + "</channel></rss>", "",
            L"\u201cQuoted\u201d caf\u00e9"},
        {"<?xml version='1.0' encoding='windows-1252'?><rss><channel>" + body + "</channel></rss>", "",
            L"\u201cQuoted\u201d caf\u00e9"},
        {"<?xml version=\"1.0\" encoding=\"KOI8-R\"?><rss><channel>" + Item("\xF0\xD2\xC9\xD7\xC5\xD4", "http://h/1.mp3")
            + "</channel></rss>", "", L"\u041f\u0440\u0438\u0432\u0435\u0442"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><rss><channel>" + Item("caf\xE9", "http://h/1.mp3") + "</channel></rss>",
            "application/rss+xml; charset=ISO-8859-15", L"caf\u00e9"},
        {"<rss><channel>" + Item("caf\xC3\xA9", "http://h/1.mp3") + "</channel></rss>", "text/xml; charset=\"utf-8\"",
            L"caf\u00e9"},
    };
    // ASSERT_TRUE stops at the first feed that fails to parse, since indexing episodes[0] below
    // would otherwise be out of range.
    for (const auto& c : cases) {
        std::wstring title;
        std::vector<PodcastEpisode> episodes;
        FeedFetchReport report;
        report.contentType = c.contentType;
        ASSERT_TRUE(ParseFeed(c.feed, title, episodes, &report)) << c.feed;
        EXPECT_EQ(episodes[0].title, c.title) << c.feed;
    }
}

TEST(RssParse, ItemsInsideItemsAreNotReadAgain)
{
    // A complete item sits inside the outer item's description; it must be read neither as a
    // second episode nor as a second item tag.
    const Parsed parsed = Parse("<rss><channel><item><title>outer</title><description>" + Item("inner", "http://h/i.mp3")
        + "</description><enclosure url=\"http://h/o.mp3\"/></item></channel></rss>");
    EXPECT_EQ(Titles(parsed.episodes), std::vector<std::wstring>{L"outer"});
    EXPECT_EQ(parsed.report.itemTags, 1);
}

TEST(RssParse, DeclaredLatin1FeedIsDecoded)
{
    // Both the channel title and the item title are single Latin-1 bytes, read through the
    // declared encoding.
    const Parsed parsed = Parse("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><rss><channel><title>Caf\xE9</title>"
        + Item("na\xEFve", "http://h/1.mp3") + "</channel></rss>");
    EXPECT_EQ(parsed.title, L"Caf\u00e9");
    EXPECT_EQ(Titles(parsed.episodes), std::vector<std::wstring>{L"na\u00efve"});
}

TEST(RssParse, FetchesAndReadsAFeedOfFiveThousandItemsInOrder)
{
    // Five thousand items, each with a distinct title and URL, so the first and last can be
    // checked for order.
    std::string feed = "<rss><channel><title>Big</title>";
    for (int i = 0; i < 5000; ++i)
        feed += Item("Episode " + std::to_string(i), "http://127.0.0.1/e" + std::to_string(i) + ".mp3");
    feed += "</channel></rss>";
    // The handler's second argument is not used; only /big.xml is served, any other target gets a
    // 404 with the body "missing", and the empty second field sends no extra header lines.
    LocalHttpServer server([&](const std::string& target, const std::string&) {
        return target == "/big.xml" ? HttpServerReply{200, "", feed} : HttpServerReply{404, "", "missing"};
    });
    const std::string address = server.Base();
    // The address is widened one char at a time, which holds only while it is ASCII.
    const std::wstring base(address.begin(), address.end());
    std::wstring title;
    std::vector<PodcastEpisode> episodes;
    FeedFetchReport report;
    ASSERT_TRUE(FetchAndParseFeed(base + L"/big.xml", L"", L"", title, episodes, &report));
    EXPECT_EQ(title, L"Big");
    ASSERT_EQ(episodes.size(), 5000u);
    EXPECT_EQ(episodes.front().title, L"Episode 0");
    EXPECT_EQ(episodes.back().audioUrl, L"http://127.0.0.1/e4999.mp3");
    EXPECT_EQ(report.itemTags, 5000);
    // bytesReceived must equal the body's length exactly, not an estimate.
    EXPECT_EQ(report.bytesReceived, feed.size());

    // The second fetch reuses the same title and episodes from the first.
    FeedFetchReport missing;
    EXPECT_FALSE(FetchAndParseFeed(base + L"/gone.xml", L"", L"", title, episodes, &missing));
    // On a 404 the episodes from the earlier fetch are cleared, but the title keeps its earlier
    // value.
    EXPECT_TRUE(episodes.empty());
    EXPECT_EQ(title, L"Big");
    EXPECT_EQ(missing.httpStatus, 404u);
    EXPECT_EQ(missing.itemTags, 0);
    // The report keeps the status code and a preview of the body that came with it, while no items
    // are counted.
    EXPECT_EQ(missing.responsePreview, L"missing");

    // The answer's charset reaches the reader.
    const std::string koi8 = "<rss><channel><title>\xF0\xD2\xC9\xD7\xC5\xD4</title>" + Item("x", "http://h/x.mp3")
        + "</channel></rss>";
    // The body has no XML declaration, so the KOI8-R charset can reach the reader only through
    // this Content-Type header.
    LocalHttpServer koi8Server([&](const std::string&, const std::string&) {
        return HttpServerReply{200, "Content-Type: application/rss+xml; charset=KOI8-R\r\n", koi8};
    });
    const std::string koi8Address = koi8Server.Base() + "/koi8.xml";
    // This call passes no report, so the charset must pass from the answer to the reader without
    // one.
    ASSERT_TRUE(FetchAndParseFeed(std::wstring(koi8Address.begin(), koi8Address.end()), L"", L"", title, episodes));
    EXPECT_EQ(title, L"\u041f\u0440\u0438\u0432\u0435\u0442");
}

TEST(RssParse, HtmlDescriptionsBecomePlainTextWithCrLfLines)
{
    // Pairs of HTML and the plain text expected. A closing </p> ends in a blank line and a closing
    // </div> ends in one line break. Runs of closing tags and newlines shrink to a single blank
    // line, and a lone "<" that opens no tag is kept. Leading spaces stay, and every bare LF
    // becomes CRLF while an existing CRLF is left alone.
    const std::pair<std::wstring, std::wstring> cases[] = {
        {L"<p>One</p><p>Two</p>", L"One\r\n\r\nTwo\r\n\r\n"},
        {L"a<br/>b<BR>c<br class=\"x\">d", L"a\r\nbc\r\nd"},
        {L"<div>a</div><div>b</div>", L"a\r\nb\r\n"},
        {L"x &lt; y &amp;amp; z&nbsp;&#39;q&#39; &quot;r&quot;", L"x < y & z 'q' \"r\""},
        {L"&lt;b&gt;kept&lt;/b&gt;", L"<b>kept</b>"},
        {L"a</p></p></p>b\n\n\n\nc", L"a\r\n\r\nb\r\n\r\nc"},
        {L"  lead <a href=\"x\">link</a> and < open", L"  lead link and < open"},
        {L"line\r\nkept\n", L"line\r\nkept\r\n"},
        {L"<p>Wait&hellip; &alpha; &amp;rsquo;s &#150; &#x2764;</p>", L"Wait\u2026 \u03b1 \u2019s \u2013 \u2764\r\n\r\n"},
    };
    // The failure message narrows each wide character to a char, which is enough for these ASCII
    // inputs.
    for (const auto& [html, plain] : cases)
        EXPECT_EQ(HtmlToPlainText(html), plain) << std::string(html.begin(), html.end());
}
