// The web link crawler "web_search": follows, page by page, the links of the lines that match
// a glob query, first from the start host (the guided phase), then over made-up host names
// (the random phase). The WOPR agent drives it: on each poll it copies the crawler's result
// (Get_Result) and lets it go one waiting point further (Proceed).
//
// Threads: the crawler's own thread does every fetch and owns its working result; the caller's
// record is written only inside Get_Result, while the caller waits in the call. Request_Stop
// may be called from any thread: a fetch under way gives up soon after, and the crawler ends
// at its next step, so that Stop never waits for a fetch's time-out.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "lib/q/q-windows.hpp"
#include "lib/tovan/tovan-results.hpp"
#include "platform/glob.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Q::Agence::Web_Search {

using Tovan::Results::SEARCH_RESULT_TYPE;

// The addresses of a host name, dotted; raises platform::Host_Error when the name does not
// resolve, any other error when the look-up fails.
using Resolver = std::function<std::vector<std::string>(const std::string& host)>;
// One GET of URL with the "Host" header, into the result's lines and document name; gives up
// when *stop becomes true. Raises on failure.
using Fetcher = std::function<void(std::string_view host, std::string_view url,
                                   platform::Duration timeout, SEARCH_RESULT_TYPE& result,
                                   const std::atomic<bool>* stop)>;
using Output_Function = std::function<void(std::string_view)>;

struct Settings {
  std::string Start_Host;        // empty: the machine's own name
  std::uint16_t Start_Port = 80;  // port of the start host's addresses
  Resolver Resolve;               // empty: platform::Resolve_Host
  Fetcher Fetch;                  // empty: Tovan::Web::Get_Page
  platform::Duration Timeout = std::chrono::seconds(10);
  platform::Duration Pause = std::chrono::milliseconds(50);
  // Seed of the three generators of the random phase; none: the clock.
  std::optional<std::uint64_t> Seed;
  Output_Function Output;  // BEL and the clear-screen sequence; empty: nothing written
  // The status window the crawler draws its progress in; none: nothing drawn.
  std::optional<Q::Windows::WINDOW_RECORD> Window;
};

inline constexpr std::string_view Clear_Screen = "\x1b[;H\x1b[2J";

// A glob pattern as the crawler and the results view read it: case-sensitive, matched against
// the whole line; an empty pattern matches the empty line only.
class Line_Pattern {
 public:
  explicit Line_Pattern(std::string_view pattern = {});
  bool Matches(std::string_view line) const;
  bool Matches(std::wstring_view line) const;

 private:
  bool empty_ = true;
  platform::Glob glob_;
};

// Wide text to 8-bit: a blank for every character above 255.
std::string Narrow(std::wstring_view text);

// The result line of a page that could not be fetched: "Page not fetched : " and why.
std::wstring Not_Fetched_Line(std::string_view reason);

// Where a followed link leads.
struct Link_Target {
  bool Found = false;     // the line has "href="
  bool Absolute = false;  // "http" inside the link
  std::string Scheme, Host, Path;
  bool Path_Set = false;  // false: the path stays as it was
};
// Reads the link of line S (see the crawl rules): relative links give Path only.
Link_Target Read_Link(std::string_view s);

// The three generators of made-up names: label length 1 .. 9, label characters over
// "0123456789-abcdefghijklmnopqrstuvwxyz." (never "-" or "." first, last, or after one
// another), domain over org, net, edu, fr, en, us, ca, be.
class Host_Generator {
 public:
  explicit Host_Generator(std::uint64_t seed);
  // Reseeds the character and domain generators.
  void Reset(std::uint64_t seed);
  // "www." label "." domain.
  std::string Next();

 private:
  std::mt19937_64 length_;
  std::mt19937_64 characters_;
  std::mt19937_64 domains_;
};

class Crawler : public platform::Task {
 public:
  platform::Entry<std::thread::id()> Start{*this};                 // 1
  platform::Entry<void(SEARCH_RESULT_TYPE*)> Get_Result{*this};    // 2
  platform::Entry<void()> Next_Host{*this};                        // 3
  platform::Entry<void()> Proceed{*this};                          // 4
  platform::Entry<void()> Stop{*this};                             // 5

  // Starts the thread, which waits for Start. Query is the text typed after the first word.
  Crawler(std::wstring query, Settings settings);
  ~Crawler() override;

  // Any thread: makes a fetch under way give up and the crawler end at its next step.
  void Request_Stop();
  // Whether the thread still takes calls.
  bool Callable() const { return !Terminated(); }

 private:
  struct Ended {};  // leaves the body; not an error
  enum class Scan { NONE, WHOLE, NO_LINK, RELATIVE, ABSOLUTE };
  enum class Event { PROCEED, NEXT_HOST, TIMEOUT };

  void Body();
  void Guided_And_Random();
  void Random_Phase(bool all_segments_done);
  void Error_Display(const std::string& text);
  // A wait over Get_Result (when `results`), Proceed, Next_Host and Stop (always); `delay`:
  // one timed wait. Get_Result is served and the wait goes on. Stop ends the crawler. When
  // `proceed_ends`, Proceed is taken only once Get_Result has given the last fetch's result.
  Event Wait(bool results, bool proceed, bool next_host, std::optional<platform::Duration> delay,
             bool proceed_ends = false);
  // Loops of timed waits until Proceed (or Next_Host when taken).
  Event Wait_Loop(bool next_host, bool proceed_ends = false);
  void Pause();
  void Check_Stop() const;
  void Fetch(const std::string& address, bool random_phase);
  Scan Scan_Page();
  Scan Follow(std::string_view line);
  bool Advance_Segment(std::size_t from);
  void First_Segment();
  std::string Segment_Text() const;
  void Draw_Status();
  void Put(std::string_view bytes) const;

  const std::wstring query_;
  const std::string narrow_query_;
  Settings settings_;
  std::atomic<bool> stop_requested_{false};
  SEARCH_RESULT_TYPE work_result_;
  std::string host_;
  std::string path_;
  std::string scheme_ = "http://";
  std::uint16_t port_;  // 0: none written in the address
  std::size_t segment_first_ = 0;
  std::optional<std::size_t> segment_last_;  // none: no asterisk
  Line_Pattern query_pattern_;
  Line_Pattern segment_pattern_;
  std::wstring name_copy_;
  bool found_ = false;
  bool result_given_ = false;  // Get_Result has given the result since the last fetch
  Host_Generator generator_;
};

}  // namespace Q::Agence::Web_Search
