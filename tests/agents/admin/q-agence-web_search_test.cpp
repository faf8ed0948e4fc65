#include "agents/admin/q-agence-web_search.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "lib/tovan/tovan-web.hpp"
#include "platform/errors.hpp"
#include "platform/resolve.hpp"

namespace {

using namespace Q::Agence::Web_Search;
using namespace std::chrono_literals;

// A fake web: every host resolves to one loopback address (or fails), and each fetch takes
// the next page of a script (the last one again once the script is used up).
struct Fake_Web {
  std::mutex lock;
  std::vector<std::vector<std::wstring>> pages;
  std::vector<std::string> urls;
  std::vector<std::string> hosts;
  std::set<std::string> unknown;  // names that do not resolve
  std::atomic<bool> block{false};  // the next fetch waits for the stop flag
  std::atomic<bool> hold{false};   // the next fetch waits until this is cleared
  std::atomic<bool> in_fetch{false};
  std::string failure;             // not empty: each fetch fails with this message

  Settings Make() {
    Settings s;
    s.Start_Host = "start.test";
    s.Seed = 42;
    s.Pause = 5ms;
    s.Resolve = [this](const std::string& host) -> std::vector<std::string> {
      std::lock_guard<std::mutex> g(lock);
      if (unknown.count(host)) throw platform::Host_Error(host);
      return {"127.0.0.1"};
    };
    s.Fetch = [this](std::string_view host, std::string_view url, platform::Duration,
                     SEARCH_RESULT_TYPE& result, const std::atomic<bool>* stop) {
      if (block) {
        in_fetch = true;
        while (!*stop) std::this_thread::sleep_for(1ms);
        throw platform::Error("given up");
      }
      in_fetch = true;
      while (hold) std::this_thread::sleep_for(1ms);
      std::lock_guard<std::mutex> g(lock);
      if (!failure.empty()) {
        urls.emplace_back(url);
        throw Tovan::Web::Client_Error(failure);
      }
      const std::size_t n = std::min(urls.size(), pages.size() - 1);
      urls.emplace_back(url);
      hosts.emplace_back(host);
      result.Lines = std::make_shared<Tovan::Results::WIDE_LINES>(pages[n]);
      result.Location = std::make_shared<std::wstring>(L"doc");
    };
    return s;
  }
  std::size_t Fetches() {
    std::lock_guard<std::mutex> g(lock);
    return urls.size();
  }
};

// Bounds in this file are safety nets for a loaded machine, half the fetch time-out (10 s) that
// a stop must not wait for.
bool Ends_Soon(Crawler& c) {
  const auto until = std::chrono::steady_clock::now() + 5s;
  while (c.Callable() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(5ms);
  return !c.Callable();
}

TEST(Web_Search_Links, ReadLinkTable) {
  struct Case {
    const char* line;
    bool found, absolute;
    const char* scheme;
    const char* host;
    const char* path;
    bool path_set;
  } cases[] = {
      {"no link here", false, false, "", "", "", false},
      {"<a href=\"/next\">x</a>", true, false, "", "", "/next", true},
      {"<a href=\"page.html\">http later</a>", true, false, "", "", "page.html", true},
      {"<a href=\"https://h/p\">", true, true, "https://", "h", "/p", true},
      {"<a href=\"http://host.test\">", true, true, "http://", "host.test", "", true},
      {"<a href=\"http://host.test/\">", true, true, "http://", "host.test", "", false},
      {"<a href=\"http://h/a/b?c\">", true, true, "http://", "h", "/a/b?c", true},
  };
  for (const Case& c : cases) {
    const Link_Target t = Read_Link(c.line);
    EXPECT_EQ(t.Found, c.found) << c.line;
    EXPECT_EQ(t.Absolute, c.absolute) << c.line;
    EXPECT_EQ(t.Scheme, c.scheme) << c.line;
    EXPECT_EQ(t.Host, c.host) << c.line;
    EXPECT_EQ(t.Path, c.path) << c.line;
    EXPECT_EQ(t.Path_Set, c.path_set) << c.line;
  }
}

TEST(Web_Search_Links, PatternsMatchWholeLinesAndEmptyOnlyEmpty) {
  EXPECT_TRUE(Line_Pattern("foo*").Matches(std::string_view("foobar")));
  EXPECT_FALSE(Line_Pattern("foo*").Matches(std::string_view("a foobar")));
  EXPECT_FALSE(Line_Pattern("Foo*").Matches(std::string_view("foobar")));
  EXPECT_TRUE(Line_Pattern("").Matches(std::string_view("")));
  EXPECT_FALSE(Line_Pattern("").Matches(std::string_view("x")));
  EXPECT_TRUE(Line_Pattern("caf? *").Matches(std::wstring_view(L"caf\u00e9 x")));
  EXPECT_TRUE(Line_Pattern("a b").Matches(std::wstring_view(L"a\u0100b")));  // above 255: blank
}

TEST(Web_Search_Hosts, TenThousandLabelsKeepTheRules) {
  Host_Generator g(7);
  std::set<std::string> domains;
  for (int i = 0; i < 10000; ++i) {
    const std::string host = g.Next();
    ASSERT_EQ(host.rfind("www.", 0), 0u) << host;
    const std::size_t dot = host.rfind('.');
    const std::string label = host.substr(4, dot - 4);
    domains.insert(host.substr(dot + 1));
    ASSERT_GE(label.size(), 1u) << host;
    ASSERT_LE(label.size(), 9u) << host;
    ASSERT_NE(label.front(), '-') << host;
    ASSERT_NE(label.front(), '.') << host;
    ASSERT_NE(label.back(), '-') << host;
    ASSERT_NE(label.back(), '.') << host;
    for (const char* bad : {"--", "..", "-.", ".-"}) ASSERT_EQ(label.find(bad), std::string::npos) << host;
    for (char c : label) ASSERT_NE(std::string_view("0123456789-abcdefghijklmnopqrstuvwxyz.").find(c), std::string_view::npos);
  }
  EXPECT_EQ(domains, (std::set<std::string>{"org", "net", "edu", "fr", "en", "us", "ca", "be"}));
}

TEST(Web_Search_Crawl, QueryWithoutStarFetchesOnceAndAnEmptyLineIsAHit) {
  Fake_Web web;
  web.pages = {{L"some text", L"", L"more"}};
  std::string out;
  std::mutex out_lock;
  Settings s = web.Make();
  s.Start_Port = 8080;
  s.Output = [&](std::string_view b) {
    std::lock_guard<std::mutex> g(out_lock);
    out += b;
  };
  Crawler crawler(L"foo", s);
  crawler.Start.Call();
  SEARCH_RESULT_TYPE result;
  crawler.Get_Result.Call(&result);  // at the end of the guide
  EXPECT_EQ(web.Fetches(), 1u);
  EXPECT_EQ(web.urls.at(0), "http://127.0.0.1:8080");
  EXPECT_EQ(web.hosts.at(0), "start.test");
  EXPECT_EQ(*result.Target, L"");
  ASSERT_TRUE(result.Request);
  EXPECT_EQ(*result.Request, "http://start.test:8080");
  EXPECT_EQ(*result.Location, L"doc");
  ASSERT_TRUE(result.Lines);
  EXPECT_EQ(result.Lines->size(), 3u);
  crawler.Proceed.Call();  // a link-less hit: Proceed ends it
  EXPECT_TRUE(Ends_Soon(crawler));
  std::lock_guard<std::mutex> g(out_lock);
  EXPECT_EQ(out, std::string("\a") + std::string(Clear_Screen));
}

// The address shown and handed to the browser is the one fetched: with its port unless that
// is 80, the path after the port.
TEST(Web_Search_Crawl, AddressKeepsThePortItWasFetchedFrom) {
  const struct {
    std::uint16_t port;
    const char* fetched;
    const char* address;
  } cases[] = {
      {80, "http://127.0.0.1/next", "http://start.test/next"},
      {8080, "http://127.0.0.1:8080/next", "http://start.test:8080/next"},
      {1988, "http://127.0.0.1:1988/next", "http://start.test:1988/next"},
      {443, "http://127.0.0.1:443/next", "http://start.test:443/next"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.port);
    Fake_Web web;
    web.pages = {{L"a <a href=\"/next\">"}, {L"zz"}};
    Settings s = web.Make();
    s.Start_Port = c.port;
    Crawler crawler(L"a*b*", s);
    crawler.Start.Call();
    SEARCH_RESULT_TYPE result;
    crawler.Get_Result.Call(&result);
    ASSERT_EQ(web.Fetches(), 2u);
    EXPECT_EQ(web.urls.at(1), c.fetched);
    ASSERT_TRUE(result.Request);
    EXPECT_EQ(*result.Request, c.address);
    crawler.Stop.Call();
    EXPECT_TRUE(Ends_Soon(crawler));
  }
}

TEST(Web_Search_Crawl, RelativeLinkKeepsTheHostAndAbsoluteEndsTheGuide) {
  Fake_Web web;
  web.pages = {{L"a <a href=\"/next\">"},
               {L"zz", L"<b href=\"https://other.test/deep\">"},
               {L"nothing"}};
  Crawler crawler(L"a*b*", web.Make());
  crawler.Start.Call();
  SEARCH_RESULT_TYPE result;
  crawler.Get_Result.Call(&result);
  ASSERT_EQ(web.Fetches(), 2u);
  EXPECT_EQ(web.urls.at(1), "http://127.0.0.1/next");  // no slash added
  EXPECT_EQ(*result.Target, L"*b*");
  EXPECT_EQ(*result.Request, "http://start.test/next");
  crawler.Proceed.Call();  // random phase: host wait B
  crawler.Proceed.Call();  // fetches the absolute link's host
  crawler.Get_Result.Call(&result);
  ASSERT_GE(web.Fetches(), 3u);
  EXPECT_EQ(web.urls.at(2), "https://127.0.0.1/deep");
  EXPECT_EQ(web.hosts.at(2), "other.test");
  crawler.Stop.Call();
  EXPECT_TRUE(Ends_Soon(crawler));
}

TEST(Web_Search_Crawl, WholeQueryHitInTheGuideEndsAtProceed) {
  Fake_Web web;
  web.pages = {{L"x", L"foo bar"}};
  Crawler crawler(L"foo*", web.Make());
  crawler.Start.Call();
  SEARCH_RESULT_TYPE result;
  crawler.Get_Result.Call(&result);
  EXPECT_EQ(*result.Target, L"foo*");
  crawler.Proceed.Call();
  EXPECT_TRUE(Ends_Soon(crawler));
  EXPECT_EQ(web.Fetches(), 1u);
}

// A page that cannot be fetched takes the page's place in the result with why; the address
// is the one tried. In the random phase the crawler goes on with the next host all the same.
TEST(Web_Search_Crawl, APageNotFetchedSaysWhyInTheResult) {
  const struct {
    const char* failure;
    const wchar_t* line;
  } cases[] = {
      {"connection refused", L"Page not fetched : connection refused"},
      {"timed out", L"Page not fetched : timed out"},
      {"HTTP 404 Not Found", L"Page not fetched : HTTP 404 Not Found"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.failure);
    Fake_Web web;
    web.pages = {{L"foo"}};
    web.failure = c.failure;
    Settings s = web.Make();
    s.Start_Port = 8080;
    Crawler crawler(L"foo*", s);
    crawler.Start.Call();
    SEARCH_RESULT_TYPE result;
    crawler.Get_Result.Call(&result);  // at the end of the guide
    ASSERT_TRUE(result.Lines);
    EXPECT_EQ(*result.Lines, (Tovan::Results::WIDE_LINES{c.line}));
    ASSERT_TRUE(result.Request);
    EXPECT_EQ(*result.Request, "http://start.test:8080");
    crawler.Proceed.Call();  // random phase: host wait B
    crawler.Proceed.Call();  // the start host again: it fails again, the crawler goes on
    crawler.Get_Result.Call(&result);
    EXPECT_EQ(web.Fetches(), 2u);
    EXPECT_EQ(*result.Lines, (Tovan::Results::WIDE_LINES{c.line}));
    crawler.Stop.Call();
    EXPECT_TRUE(Ends_Soon(crawler));
  }
}

// The agent's Get_Result gives up while a fetch is under way; its Proceed, made as the fetch
// ends, must not end the crawler before the page found was taken.
TEST(Web_Search_Crawl, AnEndingProceedWaitsForTheLastResultToBeTaken) {
  Fake_Web web;
  web.pages = {{L"x", L"foo bar"}};
  web.hold = true;
  Crawler crawler(L"foo*", web.Make());
  crawler.Start.Call();
  while (!web.in_fetch) std::this_thread::sleep_for(1ms);
  SEARCH_RESULT_TYPE result;
  EXPECT_FALSE(crawler.Get_Result.Timed_Call(10ms, &result));
  web.hold = false;
  EXPECT_FALSE(crawler.Proceed.Timed_Call(300ms));  // not before the result is taken
  EXPECT_TRUE(crawler.Callable());
  crawler.Get_Result.Call(&result);
  ASSERT_TRUE(result.Lines);
  EXPECT_EQ(*result.Lines, (Tovan::Results::WIDE_LINES{L"x", L"foo bar"}));
  EXPECT_TRUE(crawler.Proceed.Timed_Call(5s));
  EXPECT_TRUE(Ends_Soon(crawler));
}

// Stop ends the crawler from each of its waits; `proceeds` Proceed calls lead to the wait.
TEST(Web_Search_Crawl, StopFromEveryWait) {
  struct Case {
    const char* name;
    std::vector<std::vector<std::wstring>> pages;
    int proceeds;
    std::size_t fetches;  // fetches made once the wait is reached
  } cases[] = {
      {"end of guide", {{L"nothing"}}, 0, 1},
      {"host wait B", {{L"nothing"}}, 1, 1},
      {"page wait D", {{L"nothing"}}, 2, 2},
      {"link wait E", {{L"nothing"}, {L"x", L""}}, 2, 2},
      {"host wait C", {{L"nothing"}, {L"x", L""}}, 3, 2},
  };
  for (const Case& c : cases) {
    Fake_Web web;
    web.pages = c.pages;
    Crawler crawler(L"zz", web.Make());
    crawler.Start.Call();
    for (int i = 0; i < c.proceeds; ++i) crawler.Proceed.Call();
    SEARCH_RESULT_TYPE result;
    crawler.Get_Result.Call(&result);  // served in every one of these waits
    EXPECT_EQ(web.Fetches(), c.fetches) << c.name;
    const auto before = std::chrono::steady_clock::now();
    crawler.Stop.Call();
    EXPECT_TRUE(Ends_Soon(crawler)) << c.name;
    EXPECT_LT(std::chrono::steady_clock::now() - before, 5s) << c.name;
    EXPECT_THROW(crawler.Proceed.Call(), platform::Tasking_Error) << c.name;
  }
}

TEST(Web_Search_Crawl, ErrorDisplayServesResultsAndStops) {
  Fake_Web web;
  web.pages = {{L"nothing"}};
  web.unknown.insert("start.test");
  Crawler crawler(L"zz", web.Make());
  crawler.Start.Call();
  SEARCH_RESULT_TYPE result;
  crawler.Get_Result.Call(&result);
  crawler.Proceed.Call();  // ignored
  crawler.Get_Result.Call(&result);
  EXPECT_EQ(web.Fetches(), 0u);
  crawler.Stop.Call();
  EXPECT_TRUE(Ends_Soon(crawler));
}

TEST(Web_Search_Crawl, StopMidFetchDoesNotWaitForTheTimeOut) {
  Fake_Web web;
  web.pages = {{L"nothing"}};
  web.block = true;
  Crawler crawler(L"zz", web.Make());
  crawler.Start.Call();
  while (!web.in_fetch) std::this_thread::sleep_for(1ms);
  const auto before = std::chrono::steady_clock::now();
  crawler.Request_Stop();
  try {
    crawler.Stop.Call();
  } catch (const platform::Tasking_Error&) {
    // It ended before taking the call.
  }
  EXPECT_TRUE(Ends_Soon(crawler));
  EXPECT_LT(std::chrono::steady_clock::now() - before, 5s);
}

TEST(Web_Search_Crawl, RandomPhaseSkipsNamesThatDoNotResolve) {
  Fake_Web web;
  web.pages = {{L"nothing"}, {L"nothing"}, {L"zz"}};
  Settings s = web.Make();
  std::atomic<int> asked{0};
  s.Resolve = [&](const std::string& host) -> std::vector<std::string> {
    if (host == "start.test") return {"127.0.0.1"};
    // The first two made-up names do not resolve.
    if (++asked <= 2) throw platform::Host_Error(host);
    return {"127.0.0.2"};
  };
  Crawler crawler(L"zz", s);
  crawler.Start.Call();
  crawler.Proceed.Call();  // end of the guide: host wait B
  crawler.Proceed.Call();  // the start host again, no hit: page wait D
  crawler.Proceed.Call();  // no more addresses or segments: host wait C
  crawler.Proceed.Call();  // a made-up name: host wait B
  crawler.Proceed.Call();  // it does not resolve: the next name, host wait B
  crawler.Proceed.Call();  // the same
  EXPECT_EQ(web.Fetches(), 2u);
  crawler.Proceed.Call();  // the third name is fetched: a hit, Found; host wait C
  SEARCH_RESULT_TYPE result;
  crawler.Get_Result.Call(&result);
  EXPECT_EQ(asked.load(), 3);
  ASSERT_EQ(web.Fetches(), 3u);
  EXPECT_EQ(web.urls.at(2), "http://127.0.0.2");
  EXPECT_EQ(web.hosts.at(2).rfind("www.", 0), 0u);
  EXPECT_EQ(*result.Target, L"zz");
  crawler.Proceed.Call();  // the next host change ends it
  EXPECT_TRUE(Ends_Soon(crawler));
}

}  // namespace
