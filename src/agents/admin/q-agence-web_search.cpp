/*
 * Crawls web pages on its own thread, looking for lines that match a glob query and following the
 * links on them. Body waits for Start, then runs a guided phase from the start host and, unless
 * that one ends the crawl, a random phase over generated names. Both repeat one cycle: resolve
 * host_, Fetch a page into work_result_, let Scan_Page match it and Follow move host_ and path_
 * on, then step to the next query segment. The caller's entries are served only inside Wait, so
 * the crawl moves past its waiting points as the caller calls Proceed, and Stop leaves through the
 * Ended exception.
 */
#include "agents/admin/q-agence-web_search.hpp"

#include <array>
#include <chrono>

#include "lib/tovan/tovan-web.hpp"
#include "platform/errors.hpp"
#include "platform/resolve.hpp"
#include "platform/wide.hpp"

namespace Q::Agence::Web_Search {

namespace {

constexpr std::string_view Label_Characters = "0123456789-abcdefghijklmnopqrstuvwxyz.";
constexpr std::array<std::string_view, 8> Domains = {"org", "net", "edu", "fr",
                                                     "en",  "us",  "ca",  "be"};

bool Is_Separator(char c) { return c == '-' || c == '.'; }

std::uint64_t Clock_Seed() {
  return static_cast<std::uint64_t>(
      std::chrono::high_resolution_clock::now().time_since_epoch().count());
}

}  // namespace

// Keeps one byte per character, so positions in the narrow text equal those in the wide one. Query
// and page lines both pass through here, so two different characters above 255 compare as equal
// blanks.
std::string Narrow(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) out.push_back(static_cast<unsigned>(c) > 255 ? ' ' : static_cast<char>(c));
  return out;
}

// Emptiness is recorded apart from the glob, so that an empty pattern's meaning is settled in
// Matches and does not depend on how Glob treats one.
Line_Pattern::Line_Pattern(std::string_view pattern)
    : empty_(pattern.empty()), glob_(pattern, platform::Glob_Case::Sensitive) {}

bool Line_Pattern::Matches(std::string_view line) const {
  return empty_ ? line.empty() : glob_.Matches(line);
}

bool Line_Pattern::Matches(std::wstring_view line) const { return Matches(Narrow(line)); }

Link_Target Read_Link(std::string_view s) {
  Link_Target t;
  const std::size_t p = s.find("href=");
  if (p == std::string_view::npos) return t;
  t.Found = true;
  const std::size_t first = p + 6;
  std::size_t close = s.find('"', p + 7);
  // A link with no closing quote on this line runs to the end of the line.
  if (close == std::string_view::npos) close = s.size();
  const std::string_view link = first < close ? s.substr(first, close - first) : std::string_view();
  // Only an "http" inside the link makes it absolute: text after the link is no part of it.
  const std::size_t h = link.find("http");
  const std::size_t slashes = h == std::string_view::npos ? h : link.find("//", h + 1);
  const std::size_t colon = h == std::string_view::npos ? h : link.find(':', h);
  if (h == std::string_view::npos || slashes == std::string_view::npos ||
      colon == std::string_view::npos) {
    t.Path = std::string(link);
    t.Path_Set = true;
    return t;
  }
  t.Absolute = true;
  t.Scheme = std::string(link.substr(h, colon - h + 1)) + "//";
  const std::size_t host_first = slashes + 2;
  const std::size_t slash =
      host_first + 1 <= link.size() ? link.find('/', host_first + 1) : std::string_view::npos;
  if (slash != std::string_view::npos) {
    t.Host = std::string(link.substr(host_first, slash - host_first));
    // A lone slash after the host leaves Path_Set false, so Follow keeps the path it had; a host
    // with no slash at all sets an empty path instead.
    if (slash + 1 < link.size()) {
      t.Path = std::string(link.substr(slash));
      t.Path_Set = true;
    }
  } else {
    t.Host = host_first <= link.size() ? std::string(link.substr(host_first)) : std::string();
    t.Path.clear();
    t.Path_Set = true;
  }
  return t;
}

// Each generator gets its own seed, so that length, characters and domain do not draw the same
// sequence.
Host_Generator::Host_Generator(std::uint64_t seed)
    : length_(seed), characters_(seed + 1), domains_(seed + 2) {}

// The length generator runs on untouched. With a Seed of 10 the three start at 10, 11 and 12;
// Random_Phase then resets with 17, which puts characters at 18 and domains at 19 while lengths
// continue from 10.
void Host_Generator::Reset(std::uint64_t seed) {
  characters_.seed(seed + 1);
  domains_.seed(seed + 2);
}

std::string Host_Generator::Next() {
  const int length = std::uniform_int_distribution<int>(1, 9)(length_);
  std::uniform_int_distribution<std::size_t> pick(0, Label_Characters.size() - 1);
  std::string label;
  for (int i = 0; i < length; ++i) {
    for (;;) {
      const char c = Label_Characters[pick(characters_)];
      const bool edge = i == 0 || i == length - 1;
      // A refused character is drawn again, so the label keeps its drawn length. The edge test
      // must come first: at i == 0 the label is still empty and back() may not be called on it.
      if (Is_Separator(c) && (edge || Is_Separator(label.back()))) continue;
      label.push_back(c);
      break;
    }
  }
  const std::string_view domain =
      Domains[std::uniform_int_distribution<std::size_t>(0, Domains.size() - 1)(domains_)];
  return "www." + label + "." + std::string(domain);
}

// The members are initialized in the order the class declares them: narrow_query_ reads query_,
// and port_ and generator_ read settings_, so those declarations must stay in that order.
Crawler::Crawler(std::wstring query, Settings settings)
    : Task("web_search"),
      query_(std::move(query)),
      narrow_query_(Narrow(query_)),
      settings_(std::move(settings)),
      port_(settings_.Start_Port),
      generator_(settings_.Seed.value_or(Clock_Seed())) {
  // Empty functions are replaced once here, before the thread exists, so the crawl can call
  // Resolve and Fetch without testing them.
  if (!settings_.Resolve) settings_.Resolve = [](const std::string& h) { return platform::Resolve_Host(h); };
  if (!settings_.Fetch) {
    settings_.Fetch = [](std::string_view host, std::string_view url, platform::Duration timeout,
                         SEARCH_RESULT_TYPE& result, const std::atomic<bool>* stop) {
      Tovan::Web::Get_Page(host, url, timeout, result, stop);
    };
  }
  host_ = settings_.Start_Host.empty() ? platform::Local_Host_Name() : settings_.Start_Host;
  First_Segment();
  // This comes last because the new thread reads the host, the segment and the settings at once.
  // The Task:: prefix is needed since the entries Start and Stop hide the base's functions of
  // those names.
  Task::Start([this] { Body(); });
}

// The flag goes up first so that a fetch under way gives up early; the thread has to be finished
// before the members it uses are destroyed.
Crawler::~Crawler() {
  Request_Stop();
  Task::Stop();
}

void Crawler::Request_Stop() { stop_requested_ = true; }

// Ended does not derive from std::exception, so the handlers that absorb resolve and fetch
// failures let it pass up to Body.
void Crawler::Check_Stop() const {
  if (stop_requested_) throw Ended{};
}

void Crawler::Put(std::string_view bytes) const {
  if (settings_.Output) settings_.Output(bytes);
}

// A segment reaches from one asterisk to the next, both included. For "ab*cd*ef" the first is
// "ab*" (0 to 2) and the next "*cd*" (2 to 5); the tail "ef" is no segment. The search begins at
// 1, so a leading asterisk does not close a segment by itself.
void Crawler::First_Segment() {
  segment_first_ = 0;
  const std::size_t star = narrow_query_.find('*', 1);
  segment_last_ = star == std::string::npos ? std::nullopt : std::optional<std::size_t>(star);
}

// Looks for the closing asterisk at or after `from` and makes the old end the new start. On false
// both bounds are unchanged.
bool Crawler::Advance_Segment(std::size_t from) {
  const std::size_t star = narrow_query_.find('*', from);
  if (star == std::string::npos) return false;
  segment_first_ = segment_last_.value_or(0);
  segment_last_ = star;
  return true;
}

std::string Crawler::Segment_Text() const {
  // The end can lie before the start once Random_Phase begins again at the first asterisk:
  // "ab*cd*" goes from 2..5 to 5..2. Without this test the unsigned length would wrap around.
  if (!segment_last_ || *segment_last_ < segment_first_) return {};
  return narrow_query_.substr(segment_first_, *segment_last_ - segment_first_ + 1);
}

Crawler::Event Crawler::Wait(bool results, bool proceed, bool next_host,
                             std::optional<platform::Duration> delay, bool proceed_ends) {
  for (;;) {
    Check_Stop();
    std::optional<Event> event;
    bool stop = false;
    platform::Select select(*this);
    // Serving Get_Result sets no event, so the loop waits again with the full delay. A caller that
    // polls faster than the delay therefore puts off TIMEOUT.
    select.When(results).Accept(Get_Result, [&](SEARCH_RESULT_TYPE* target) {
      if (target == nullptr) throw platform::Constraint_Error("no result record");
      *target = work_result_;
      result_given_ = true;
    });
    // The caller's Get_Result may have given up while a fetch was under way: a Proceed that
    // ends the crawler waits until the last result was taken, or nobody would ever see it.
    select.When(proceed && (!proceed_ends || result_given_))
        .Accept(Proceed, [&] { event = Event::PROCEED; });
    // Accepted even when not wanted, and then dropped, so that a caller of Next_Host is not left
    // waiting.
    select.Accept(Next_Host, [&] {
      if (next_host) event = Event::NEXT_HOST;
    });
    select.Accept(Stop, [&] { stop = true; });
    if (delay) select.Or_Delay(*delay);
    bool timed_out = false;
    try {
      timed_out = select.Run() == platform::Selected::DELAY;
    } catch (const platform::Accept_Error&) {
      // A bad Get_Result call: the caller has its error; the crawler goes on waiting.
    }
    if (stop) {
      stop_requested_ = true;
      throw Ended{};
    }
    if (event) return *event;
    if (timed_out) return Event::TIMEOUT;
  }
}

Crawler::Event Crawler::Wait_Loop(bool next_host, bool proceed_ends) {
  for (;;) {
    const Event e = Wait(true, true, next_host, settings_.Pause, proceed_ends);
    if (e != Event::TIMEOUT) return e;
  }
}

void Crawler::Pause() {
  // A short wait for Stop or Next_Host, both of which go on with what follows it.
  Wait(false, false, true, settings_.Pause);
}

void Crawler::Draw_Status() {
  if (!settings_.Window) return;
  const auto& w = *settings_.Window;
  // In a window of 80 columns 77 characters fit. Three columns or fewer give 0, since a negative
  // difference would turn into a huge size.
  const std::size_t room = w.Win.Columns > 3 ? static_cast<std::size_t>(w.Win.Columns - 3) : 0;
  const auto fit = [room](std::wstring text) {
    if (text.size() > room) text.resize(room);
    return text;
  };
  w.Draw_Window();
  w.Draw_Text(1, 2, Q::Windows::Color::WHITE, fit(L"Searching for : " + query_));
  const std::string address = work_result_.Request ? *work_result_.Request : std::string();
  w.Draw_Text(2, 2, Q::Windows::Color::WHITE, fit(L"look at : " + platform::From_Latin1(address)));
  w.Draw_Text(3, 2, Q::Windows::Color::WHITE, fit(L"Document name : " + name_copy_));
}

std::wstring Not_Fetched_Line(std::string_view reason) {
  return L"Page not fetched : " + platform::From_Latin1(reason);
}

// The URL sent carries the resolved address, while host_ goes along for the "Host" header and is
// what the shown address contains. A port of 8080 adds ":8080" to both; 0 and 80 add nothing. On
// failure the result is filled in first and the error then raised again, so the caller chooses
// between another address and giving up.
void Crawler::Fetch(const std::string& address, bool random_phase) {
  Check_Stop();
  result_given_ = false;
  // The port fetched from, when it is not the default, belongs to the address as much as the
  // host does: shown, and handed to the browser, with it.
  const std::string port = port_ != 0 && port_ != 80 ? ":" + std::to_string(port_) : "";
  const auto shown = [&] {
    // A new string is made each time, because a record handed out by Get_Result may still share
    // the old one.
    work_result_.Request = std::make_shared<std::string>(scheme_ + host_ + port + path_);
    name_copy_ = work_result_.Location ? *work_result_.Location : std::wstring();
    if (random_phase) Put(Clear_Screen);
    Draw_Status();
  };
  try {
    settings_.Fetch(host_, scheme_ + address + port + path_, settings_.Timeout, work_result_,
                    &stop_requested_);
  } catch (const std::exception& e) {
    // An error that came from a requested stop becomes Ended here and is not reported as a failed
    // page.
    Check_Stop();
    // The page's place in the results says why there is no page: an empty box would look
    // like a page without a match.
    std::string reason = dynamic_cast<const platform::Encoding_Error*>(&e) != nullptr
                             ? std::string("not UTF-8 text of Latin-1 characters")
                             : std::string(e.what());
    if (reason.empty()) reason = "unknown error";
    work_result_.Lines = std::make_shared<Tovan::Results::WIDE_LINES>(
        Tovan::Results::WIDE_LINES{Not_Fetched_Line(reason)});
    // Otherwise the document name of an earlier page would stand beside the failure line.
    work_result_.Location.reset();
    shown();
    throw;
  }
  Check_Stop();
  shown();
}

Crawler::Scan Crawler::Follow(std::string_view line) {
  const Link_Target link = Read_Link(line);
  if (!link.Found) return Scan::NO_LINK;
  if (link.Absolute) {
    scheme_ = link.Scheme;
    host_ = link.Host;
    if (link.Path_Set) path_ = link.Path;
    port_ = 0;
    return Scan::ABSOLUTE;
  }
  path_ = link.Path;
  return Scan::RELATIVE;
}

// The first line that matches decides and later ones are not read. On one line the whole query
// goes before the segment, but a segment match on an earlier line wins over a whole match further
// down.
Crawler::Scan Crawler::Scan_Page() {
  if (!work_result_.Lines) return Scan::NONE;
  const auto lines = work_result_.Lines;  // the list is never changed in place
  for (const std::wstring& wide : *lines) {
    const std::string line = Narrow(wide);
    if (query_pattern_.Matches(line)) {
      Put("\a");
      return Scan::WHOLE;
    }
    if (segment_pattern_.Matches(line)) {
      Put("\a");
      work_result_.Target = std::make_shared<std::wstring>(platform::From_Latin1(Segment_Text()));
      return Follow(line);
    }
  }
  return Scan::NONE;
}

void Crawler::Body() {
  bool started = false;
  while (!started) {
    // Start is the only entry served before the crawl; its caller gets the id of this thread.
    platform::Select(*this)
        .Accept(Start, [&] {
          started = true;
          return std::this_thread::get_id();
        })
        .Run();
  }
  try {
    Guided_And_Random();
  } catch (const Ended&) {
  }
}

void Crawler::Guided_And_Random() {
  bool ends_at_proceed = false;
  bool relative_followed = false;
  bool all_done = false;
  try {
    for (;;) {
      // This stands outside the inner try on purpose: a failed look-up leads to Error_Display,
      // whereas a failed fetch only ends the guide.
      const std::vector<std::string> addresses = settings_.Resolve(host_);  // errors: display
      try {
        if (addresses.empty()) throw platform::Constraint_Error("no address");
        query_pattern_ = Line_Pattern(narrow_query_);
        work_result_.Target = std::make_shared<std::wstring>(query_);
        segment_pattern_ = Line_Pattern(Segment_Text());
        Fetch(addresses.front(), false);
        const Scan scan = Scan_Page();
        if (scan == Scan::WHOLE || scan == Scan::NO_LINK) {
          ends_at_proceed = true;
          break;
        }
        if (scan == Scan::ABSOLUTE) break;
        if (scan == Scan::RELATIVE) relative_followed = true;
        // After a followed relative link the next segment is sought on the new page; after no
        // match it is sought on the same page, fetched again.
        if (!Advance_Segment(segment_last_.value_or(0) + 1) || !segment_last_) {
          all_done = true;
          break;
        }
      } catch (const platform::Error&) {
        ends_at_proceed = relative_followed;
        break;
      } catch (const std::exception&) {
        ends_at_proceed = relative_followed;
        break;
      }
    }
  } catch (const Ended&) {
    throw;
  } catch (const platform::Host_Error&) {
    Error_Display("Host error :" + host_);
    return;
  } catch (const platform::Resolver_Error&) {
    Error_Display("Socket error");
    return;
  } catch (const std::exception&) {
    Error_Display("Others error");
    return;
  }
  // End of the guide.
  Put(Clear_Screen);
  // Has no time limit, so the caller can collect the last guided page before host_ and the result
  // move on.
  Wait(true, true, false, std::nullopt, ends_at_proceed);
  if (ends_at_proceed) return;
  Random_Phase(all_done);
}

// The first round uses the host the guide left behind, each later one a generated name. A round
// takes a Proceed at wait B and, if the name resolved, another at wait C; found_ then decides
// whether the crawl ends.
void Crawler::Random_Phase(bool all_segments_done) {
  generator_.Reset(settings_.Seed ? *settings_.Seed + 7 : Clock_Seed());
  bool first_host = true;
  for (;;) {
    // Host wait B.
    Wait(true, true, false, std::nullopt);
    found_ = false;
    bool to_host_wait_c = false;
    bool new_name_now = false;
    try {
      for (;;) {  // one pass per segment, with this host
        std::vector<std::string> addresses;
        try {
          addresses = settings_.Resolve(host_);
        } catch (const std::exception&) {
          Pause();
          new_name_now = true;
          break;
        }
        if (addresses.empty()) {
          Pause();
        } else {
          bool segment_step = false;
          for (std::size_t k = 0; k < addresses.size() && !segment_step && !to_host_wait_c; ++k) {
            Tovan::Results::Release_Lines(work_result_);
            try {
              Fetch(addresses[k], true);
            } catch (const std::exception&) {
              // One dead address does not give up the host: the next address is tried.
              continue;
            }
            switch (Scan_Page()) {
              case Scan::WHOLE:
              case Scan::RELATIVE:
                found_ = true;
                Pause();
                segment_step = true;
                break;
              // Follow has already stored the link's host in host_, so the next pass resolves that
              // one. Clearing found_ keeps the crawl going unless a later page sets it again.
              case Scan::ABSOLUTE:
                found_ = false;
                Pause();
                segment_step = true;
                break;
              case Scan::NO_LINK:
                Wait_Loop(false);  // link wait E: Proceed
                found_ = true;
                to_host_wait_c = true;
                break;
              case Scan::NONE:
                // Page wait D.
                if (Wait_Loop(true) == Event::NEXT_HOST) to_host_wait_c = true;
                break;
            }
          }
          // No address led anywhere, so a short wait is made here to give Stop a chance before the
          // next segment.
          if (!segment_step && !to_host_wait_c) Pause();
        }
        if (to_host_wait_c) break;
        // Segment step.
        std::size_t from = segment_last_.value_or(0) + 1;
        // The guide had used up the segments, so counting on would find no asterisk; the first
        // host starts over at the first one.
        if (first_host && all_segments_done) from = 0;
        first_host = false;
        if (!Advance_Segment(from)) {
          to_host_wait_c = true;
          break;
        }
      }
    } catch (const Ended&) {
      throw;
    } catch (const std::exception&) {
      to_host_wait_c = true;
    }
    first_host = false;
    if (!new_name_now) {
      // Host wait C: Next_Host is taken and ignored.
      while (Wait_Loop(true, found_) != Event::PROCEED) {
      }
    }
    host_ = generator_.Next();
    path_.clear();
    port_ = 0;
    First_Segment();
    if (found_) return;
  }
}

// Does not return: the crawler stays callable, so the caller can still fetch the result, until
// Stop makes Wait throw Ended. The text is redrawn after each quiet Pause, and a failed drawing is
// ignored so that it cannot end the thread.
void Crawler::Error_Display(const std::string& text) {
  for (;;) {
    // Get_Result is served too, so that a polling caller never blocks here.
    // Proceed and Next_Host are taken and ignored.
    if (Wait(true, true, false, settings_.Pause) == Event::TIMEOUT && settings_.Window) {
      try {
        settings_.Window->Draw_Window();
        settings_.Window->Draw_Text(1, 2, Q::Windows::Color::WHITE, platform::From_Latin1(text));
      } catch (const std::exception&) {
      }
    }
  }
}

}  // namespace Q::Agence::Web_Search
