/*
 * Runs Get_Page against a small HTTP server on the loopback interface and checks what it leaves in
 * a search result. Each test gives the server a table of raw responses, fetches one or more of its
 * paths, then compares lines, location and, where it matters, the requests the server recorded.
 * The server runs on its own thread; a mutex guards the stop flag and the recorded requests, which
 * the test thread also uses.
 */
#include "lib/tovan/tovan-web.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/errors.hpp"

namespace {

using namespace std::chrono_literals;
using Tovan::Results::SEARCH_RESULT_TYPE;
using Tovan::Results::WIDE_LINES;
using Tovan::Web::Get_Page;

using Answers = std::map<std::string, std::string>;

// A response with its Content-Length; extra_headers end with "\r\n" each.
std::string Reply(const std::string& status, const std::string& extra_headers,
                  const std::string& body) {
  // Content-Length counts bytes, not characters: the two-byte body "\xC3\xA9" is announced as 2.
  return "HTTP/1.1 " + status + "\r\n" + extra_headers +
         "Content-Length: " + std::to_string(body.size()) + "\r\nConnection: close\r\n\r\n" + body;
}

// A tiny HTTP server on 127.0.0.1: one connection at a time, each answered from a table of
// raw responses by request path, then closed. A path missing from the table is held open,
// unanswered, until the server stops.
class Test_Server {
 public:
  explicit Test_Server(std::map<std::string, std::string> answers) : answers_(std::move(answers)) {
    listener_ = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port, so test runs do not collide; getsockname below
    // reads back which one it was.
    address.sin_port = 0;
    if (bind(listener_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        listen(listener_, 8) != 0)
      throw std::runtime_error("test server cannot listen");
    socklen_t length = sizeof address;
    getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // Started last, once the socket listens and the port is known. A client may connect before the
    // thread reaches accept, since the connection then waits in the listen queue.
    thread_ = std::thread([this] { Serve(); });
  }

  // The flag is set before both wake-ups, because the thread may be blocked in either of two
  // places: on the condition variable, holding an unanswered connection, or in accept. Whichever
  // it leaves, it finds stopping_ true on its way out.
  ~Test_Server() {
    {
      std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    stopped_.notify_all();
    // Wake the blocked accept with a connection of our own.
    int waker = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port_);
    connect(waker, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // The listener is closed only after the join, so the thread never calls accept on a closed or
    // reused descriptor.
    thread_.join();
    close(waker);
    close(listener_);
  }

  std::string Url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
  }

  // Answers a copy made under the lock, as the server thread may still be adding to the list.
  std::vector<std::string> Requests() {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  void Serve() {
    for (;;) {
      int connection = accept(listener_, nullptr, nullptr);
      if (connection < 0) return;
      {
        // Checked after accept because the connection may be the destructor's own; that one is
        // closed without being read or recorded.
        std::lock_guard lock(mutex_);
        if (stopping_) {
          close(connection);
          return;
        }
      }
      std::string request;
      char buffer[4096];
      // A request can arrive in several pieces, so reading goes on to the blank line that ends the
      // headers, or until the client closes or fails.
      while (request.find("\r\n\r\n") == std::string::npos) {
        ssize_t n = recv(connection, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        request.append(buffer, static_cast<size_t>(n));
      }
      std::string path;
      // The path lies between the first two blanks of the request line. In "GET /old HTTP/1.1"
      // they are at 3 and 8, so 8 - 3 - 1 = 4 characters are taken from position 4: "/old".
      auto first_blank = request.find(' ');
      if (first_blank != std::string::npos)
        path = request.substr(first_blank + 1, request.find(' ', first_blank + 1) - first_blank - 1);
      {
        // Recorded before the answer is sent, so a test whose Get_Page has returned finds its
        // request in the list.
        std::lock_guard lock(mutex_);
        requests_.push_back(request);
      }
      auto answer = answers_.find(path);
      if (answer == answers_.end()) {
        std::unique_lock lock(mutex_);
        // The wait gives up the mutex, so Requests() and the destructor can still take it. With
        // the predicate, a stop that came before the wait is not missed.
        stopped_.wait(lock, [this] { return stopping_; });
      } else {
        const std::string& text = answer->second;
        size_t sent = 0;
        // send may take only part of the text, so the loop goes on from where it stopped.
        // MSG_NOSIGNAL turns a connection the client has already closed into an error result
        // instead of a SIGPIPE that would end the test program.
        while (sent < text.size()) {
          ssize_t n = send(connection, text.data() + sent, text.size() - sent, MSG_NOSIGNAL);
          if (n <= 0) break;
          sent += static_cast<size_t>(n);
        }
      }
      close(connection);
    }
  }

  // Never changed after construction, so the server thread reads it without the lock.
  const std::map<std::string, std::string> answers_;
  int listener_ = -1;
  unsigned short port_ = 0;
  std::mutex mutex_;
  std::condition_variable stopped_;
  bool stopping_ = false;
  std::vector<std::string> requests_;
  std::thread thread_;
};

// A result with recognisable lines, to tell whether a call replaced them or left them alone.
SEARCH_RESULT_TYPE With_Old_Lines() {
  SEARCH_RESULT_TYPE result;
  result.Lines = std::make_shared<WIDE_LINES>(WIDE_LINES{L"old 1", L"old 2"});
  return result;
}

TEST(TovanWeb, BodyIsCutIntoLinesAtEveryTerminator) {
  struct Case {
    const char* name;
    std::string body;
    WIDE_LINES lines;
  };
  // Each terminator character ends a line by itself, so "\r\n" counts as two and leaves an empty
  // line between "a" and "b". What follows the last terminator is a line too, even when empty:
  // "a\nb\n" gives three lines and an empty body gives one. The literals are split after an escape
  // because a hexadecimal escape would otherwise swallow the digit behind it.
  const std::vector<Case> cases = {
      {"lf", "a\nb\n", {L"a", L"b", L""}},
      {"crlf", "a\r\nb", {L"a", L"", L"b"}},
      {"empty", "", {L""}},
      {"latin1", "\xC3\xA9", {L"\u00E9"}},
      {"vt ff cr nel", "1\x0B" "2\x0C" "3\r4\xC2\x85" "5", {L"1", L"2", L"3", L"4", L"5"}},
      {"no terminator", "one line", {L"one line"}},
  };
  std::map<std::string, std::string> answers;
  for (size_t i = 0; i < cases.size(); ++i)
    answers["/" + std::to_string(i)] = Reply("200 OK", "", cases[i].body);
  Test_Server server(answers);

  for (size_t i = 0; i < cases.size(); ++i) {
    SEARCH_RESULT_TYPE result = With_Old_Lines();
    auto target = result.Target;
    Get_Page("example.org", server.Url("/" + std::to_string(i)), 5s, result);
    ASSERT_NE(result.Lines, nullptr) << cases[i].name;
    EXPECT_EQ(*result.Lines, cases[i].lines) << cases[i].name;
    // No Content-Location: an empty text, not none.
    ASSERT_NE(result.Location, nullptr) << cases[i].name;
    EXPECT_TRUE(result.Location->empty()) << cases[i].name;
    EXPECT_EQ(result.Target, target);
    EXPECT_EQ(result.Request, nullptr);
  }
}

TEST(TovanWeb, SendsTheHostHeaderAndFollowsRedirectionsToTheLastLocation) {
  // The redirecting answer carries a Content-Location that must not be used. The final one has
  // two, the first in lower case: header names match in either case, and the first of them wins.
  Test_Server server(Answers{
      {"/old", Reply("302 Found", "Location: /new\r\nContent-Location: /ignored\r\n", "")},
      {"/new", Reply("200 OK", "content-location: /pages/new.html\r\nContent-Location: /second\r\n",
                     "page\n")},
  });
  SEARCH_RESULT_TYPE result = With_Old_Lines();
  result.Location = std::make_shared<std::wstring>(L"before");
  // Keeps the old text reachable, so that a change made in place would show.
  auto before = result.Location;
  Get_Page("www.example.org", server.Url("/old"), 5s, result);

  EXPECT_EQ(*result.Lines, (WIDE_LINES{L"page", L""}));
  EXPECT_EQ(*result.Location, L"/pages/new.html");
  EXPECT_EQ(*before, L"before");  // a new text, the old one untouched

  auto requests = server.Requests();
  ASSERT_EQ(requests.size(), 2u);
  for (const auto& request : requests) {
    EXPECT_EQ(request.rfind("GET ", 0), 0u) << request;
    EXPECT_NE(request.find("\r\nHost: www.example.org\r\n"), std::string::npos) << request;
  }
}

TEST(TovanWeb, ResponseWithoutBodyGivesTheNoDataLineAndKeepsLocation) {
  // A 204 answer has no body. Its Content-Location is not taken over either, so Location stays as
  // it was, null or set.
  Test_Server server(Answers{{"/none", "HTTP/1.1 204 No Content\r\nContent-Location: /x\r\n\r\n"}});
  SEARCH_RESULT_TYPE fresh = With_Old_Lines();
  Get_Page("h", server.Url("/none"), 5s, fresh);
  EXPECT_EQ(*fresh.Lines, (WIDE_LINES{L"No Data in Web page."}));
  EXPECT_EQ(fresh.Location, nullptr);

  SEARCH_RESULT_TYPE located;
  located.Location = std::make_shared<std::wstring>(L"kept");
  auto kept = located.Location;
  Get_Page("h", server.Url("/none"), 5s, located);
  EXPECT_EQ(located.Location, kept);
  EXPECT_EQ(*located.Lines, (WIDE_LINES{L"No Data in Web page."}));
}

TEST(TovanWeb, BodyOutsideLatin1OrNotUtf8IsRefusedWithLinesKept) {
  // The first body is valid UTF-8, but its euro sign is U+20AC, above the 255 that Latin-1
  // reaches. The second is no UTF-8 at all, since the byte FF never occurs in it.
  Test_Server server(Answers{
      {"/euro", Reply("200 OK", "Content-Location: /euro.html\r\n", "price \xE2\x82\xAC\n")},
      {"/bad", Reply("200 OK", "", "\xFF\xFE")},
  });
  for (const char* path : {"/euro", "/bad"}) {
    SEARCH_RESULT_TYPE result = With_Old_Lines();
    auto old_lines = result.Lines;
    EXPECT_THROW(Get_Page("h", server.Url(path), 5s, result), platform::Encoding_Error) << path;
    EXPECT_EQ(result.Lines, old_lines) << path;
    EXPECT_EQ(*result.Lines, (WIDE_LINES{L"old 1", L"old 2"}));
    ASSERT_NE(result.Location, nullptr) << path;  // already replaced before the decoding
  }
  SEARCH_RESULT_TYPE result;
  EXPECT_THROW(Get_Page("h", server.Url("/euro"), 5s, result), platform::Encoding_Error);
  EXPECT_EQ(*result.Location, L"/euro.html");
}

// Each failure says why, in a few words fit for a screen line.
TEST(TovanWeb, ClientFailuresLeaveTheResultUnchanged) {
  // A port that was just free: nobody listens there.
  int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The address still has port 0, so the system picks a free one. Closing the socket again leaves
  // a port that refuses connections.
  bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  std::string closed_url = "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/";
  close(probe);

  // The huge answer announces 1 GiB but sends three bytes, so the refusal has to come from the
  // announced length. In the broken one only the escape byte is dropped, and the harmless "[2J"
  // stays in the message.
  Test_Server server(Answers{
      {"/huge", "HTTP/1.1 200 OK\r\nContent-Length: 1073741824\r\n\r\nabc"},
      {"/missing", Reply("404 Not Found", "", "<h1>gone</h1>")},
      {"/moved", Reply("302 Found", "Location: /missing\r\n", "")},
      // The reason phrase reaches a screen: an escape sequence in it must not.
      {"/broken", Reply("500 Bad \x1b[2J Day", "", "")},
  });
  struct Case {
    const char* name;
    std::string url;
    const char* message_part;
  };
  const Case cases[] = {
      {"refused", closed_url, "connection refused"},
      {"not found", server.Url("/missing"), "HTTP 404 Not Found"},
      {"not found after a redirection", server.Url("/moved"), "HTTP 404 Not Found"},
      {"server error", server.Url("/broken"), "HTTP 500 Bad [2J Day"},
      {"body above the limit", server.Url("/huge"), "above"},
      // Last of the server's cases: it holds this connection until it stops.
      {"silent server times out", server.Url("/silent"), "timed out"},
      {"not http", "file:///etc/hostname", "file"},
  };
  for (const Case& c : cases) {
    SEARCH_RESULT_TYPE result = With_Old_Lines();
    auto lines = result.Lines;
    auto started = std::chrono::steady_clock::now();
    try {
      // The short limit matters for the silent path, which is never answered. The 3 s bound below
      // leaves room for a slow machine and still catches a call that ignores its limit.
      Get_Page("h", c.url, 300ms, result);
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Tovan::Web::Client_Error& e) {
      EXPECT_NE(std::string(e.what()).find(c.message_part), std::string::npos)
          << c.name << ": " << e.what();
      EXPECT_EQ(std::string(e.what()).find('\x1b'), std::string::npos) << c.name;
    }
    EXPECT_LT(std::chrono::steady_clock::now() - started, 3s) << c.name;
    EXPECT_EQ(result.Lines, lines) << c.name;
    EXPECT_EQ(result.Location, nullptr) << c.name;
  }
}

TEST(TovanWeb, HostThatWouldSplitTheHeaderIsRefusedBeforeAnyRequest) {
  Test_Server server(Answers{{"/", Reply("200 OK", "", "x")}});
  SEARCH_RESULT_TYPE result = With_Old_Lines();
  // The line break would end the Host header and turn the rest into a header of its own. This is
  // an error of the caller, hence Constraint_Error and not Client_Error.
  EXPECT_THROW(Get_Page("h\r\nX-Injected: 1", server.Url("/"), 5s, result),
               platform::Constraint_Error);
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(result.Lines->size(), 2u);
}

TEST(TovanWeb, ConcurrentCallsWithTheirOwnResults) {
  Test_Server server(Answers{{"/a", Reply("200 OK", "", "alpha")}, {"/b", Reply("200 OK", "", "beta")}});
  SEARCH_RESULT_TYPE a, b;
  // The server takes one connection at a time, so one of the two calls may wait for the other.
  // Each thread writes only its own result, and a is read after the join.
  std::thread other([&] { Get_Page("h", server.Url("/a"), 5s, a); });
  Get_Page("h", server.Url("/b"), 5s, b);
  other.join();
  EXPECT_EQ(*a.Lines, (WIDE_LINES{L"alpha"}));
  EXPECT_EQ(*b.Lines, (WIDE_LINES{L"beta"}));
}

}  // namespace
