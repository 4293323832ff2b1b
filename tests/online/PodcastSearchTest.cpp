// The podcast directory search against a fake directory on 127.0.0.1: the request sent, the
// results read from its answer, and what failing answers give.
#include "core/Translation.h"
#include "online/PodcastLibrary.h"
#include "online/PodcastSearch.h"
#include "tests/online/OnlineTestSupport.h"
#include "tests/support/ScopedEnvironment.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <sched.h>
#include <thread>

using onlinetest::FakeDirectories;
using onlinetest::Ok;

namespace {

// The directory points at the fake while it lives.
class FakeDirectory {
public:
    explicit FakeDirectory(std::map<std::string, HttpServerReply> replies) : fake_(std::move(replies))
    {
        PodcastServices services;
        services.directory = fake_.Base();
        services.limits.totalSeconds = 5;
        SetPodcastServices(services);
    }
    ~FakeDirectory() { SetPodcastServices(PodcastServices()); }
    LocalHttpServer& Server() { return fake_.Server(); }

private:
    FakeDirectories fake_;
};

} // namespace

TEST(PodcastSearch, SendsTheEncodedTermAndReadsEachResultFromItsOwnObject)
{
    FakeDirectory fake({{"/search?term=caf%C3%A9+au+lait%26more&media=podcast&limit=25",
        Ok(R"({"resultCount":4,"results":[)"
           R"({"collectionName":"Caf\u00e9 \"Talk\"","feedUrl":"http://f/cafe","artistName":"Ann"},)"
           R"({"collectionName":"No Feed","artistName":"Bob"},)"
           R"({"collectionName":"","feedUrl":"http://f/unnamed"},)"
           R"({"collectionName":"Solo","feedUrl":"http://f/solo","artistName":7}]})")}});
    std::vector<PodcastSearchResult> results(2);
    ASSERT_TRUE(SearchITunesPodcasts(L"caf\u00e9 au lait&more", results));
    ASSERT_EQ(results.size(), 2u) << "a result without a name or a feed of its own is left out";
    EXPECT_EQ(results[0].collectionName, L"Caf\u00e9 \"Talk\"");
    EXPECT_EQ(results[0].feedUrl, L"http://f/cafe");
    EXPECT_EQ(results[0].artistName, L"Ann");
    EXPECT_EQ(results[1].collectionName, L"Solo");
    EXPECT_EQ(results[1].artistName, L"") << "a value that is not a string is no author";
    EXPECT_EQ(fake.Server().Requests().at(0).find("Authorization"), std::string::npos);
}

TEST(PodcastSearch, FailedOrUselessAnswersFindNothing)
{
    const std::string one = R"({"results":[{"collectionName":"A","feedUrl":"http://f/a"}]})";
    FakeDirectory fake({
        {"/search?term=missing&media=podcast&limit=25", {404, "", one}},
        {"/search?term=garbage&media=podcast&limit=25", Ok(one.substr(0, one.size() - 3))},
        {"/search?term=empty&media=podcast&limit=25", Ok(R"({"resultCount":0,"results":[]})")},
        {"/search?term=odd&media=podcast&limit=25", Ok(R"({"results":{"collectionName":"A","feedUrl":"http://f/a"}})")},
    });
    for (const wchar_t* term : {L"missing", L"garbage", L"empty", L"odd"}) {
        std::vector<PodcastSearchResult> results(1);
        EXPECT_FALSE(SearchITunesPodcasts(term, results)) << term;
        EXPECT_TRUE(results.empty()) << term;
    }
}

// No answer at all (nothing listens at the port, the server hangs up) says why; an answer, even
// an error page, does not.
TEST(PodcastSearch, AnUnreachableDirectorySaysWhy)
{
    HttpServerReply hangUp;
    hangUp.hangUp = true;
    std::vector<PodcastSearchResult> results;
    std::wstring why = L"left over";
    {
        FakeDirectory fake({{"/search?term=gone&media=podcast&limit=25", hangUp}});
        EXPECT_FALSE(SearchITunesPodcasts(L"missing", results, &why));
        EXPECT_EQ(why, L"") << "a 404 is an answer";
        EXPECT_FALSE(SearchITunesPodcasts(L"gone", results, &why));
        EXPECT_NE(why, L"");
    }
    PodcastServices services;
    services.directory = "http://127.0.0.1:1";
    SetPodcastServices(services);
    why.clear();
    EXPECT_FALSE(SearchITunesPodcasts(L"any", results, &why));
    EXPECT_NE(why, L"");
    SetPodcastServices(PodcastServices());
}

// What a French listener hears when the directory cannot be reached, for the common reasons: a
// closed port, a name that exists nowhere (one the resolver refuses at once, so nothing leaves
// the machine), a server that never answers, and no network at all, for an address and for a
// name (a thread in a network namespace of its own, whose only device is down, so no resolver
// can be asked). Nothing of the transport's English is said.
TEST(PodcastSearch, InFrenchAnUnreachableDirectorySaysWhyInFrench)
{
    onlinetest::SpokenTexts spoken;
    ASSERT_EQ(spoken.StartError(), "");
    HttpServerReply silent;
    silent.silent = true;
    LocalHttpServer never([&](const std::string&, const std::string&) { return silent; });
    const std::string nowhere = "http://" + std::string(70, 'n') + ".invalid";
    const ScopedEnvironment direct("no_proxy", "127.0.0.1,localhost,invalid");
    struct Case {
        std::string directory;
        bool offline;
        const char* heard;
    };
    const Case cases[] = {
        {"http://127.0.0.1:1", false, "Le serveur a refus\u00e9 la connexion."},
        {nowhere, false, "Serveur introuvable."},
        {never.Base(), false, "D\u00e9lai de connexion d\u00e9pass\u00e9."},
        {"http://127.0.0.1:1", true, "Pas de connexion Internet."},
        {"http://directory.invalid", true, "Pas de connexion Internet."},
    };
    RegisterTranslations();
    SetLanguage("fr");
    for (const Case& c : cases) {
        PodcastServices services;
        services.directory = c.directory;
        services.limits.lowSpeedSeconds = 2;
        services.limits.totalSeconds = 2;
        SetPodcastServices(services);
        PodcastSearchOutcome outcome;
        int isolation = 0;
        std::thread([&] {
            if (c.offline && unshare(CLONE_NEWNET) != 0)
                isolation = errno;
            else
                outcome = RunPodcastSearch(L"news");
        }).join();
        if (isolation != 0) {
            SetLanguage("en");
            SetPodcastServices(PodcastServices());
            GTEST_SKIP() << "this process cannot make a network namespace: " << std::strerror(isolation);
        }
        EXPECT_EQ(spoken.Hear([&] { EXPECT_FALSE(FinishPodcastSearch(std::move(outcome))); }),
            std::string("Impossible de joindre l'annuaire des podcasts : ") + c.heard)
            << c.directory << (c.offline ? " offline" : "");
    }
    SetLanguage("en");
    SetPodcastServices(PodcastServices());
}
