#include "lib/tovan/tovan-web.hpp"

#include <curl/curl.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <memory>
#include <string>

#include "platform/wide.hpp"

namespace Tovan::Web {

namespace {

// curl_global_init is not safe to race with other threads: do it once, before any handle.
void Global_Init() {
  static const CURLcode code = curl_global_init(CURL_GLOBAL_DEFAULT);
  if (code != CURLE_OK) throw Client_Error(curl_easy_strerror(code));
}

struct Easy_Deleter {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct List_Deleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

struct Response {
  std::string reason;  // the reason phrase of the last status line
  std::string body;
  bool too_large = false;
  bool has_location = false;
  std::string location;
};

bool Is_Control(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

size_t On_Body(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<Response*>(user);
  size_t bytes = size * count;
  if (response->body.size() + bytes > Max_Body_Bytes) {
    response->too_large = true;
    return 0;  // makes the transfer fail
  }
  response->body.append(data, bytes);
  return bytes;
}

std::string_view Trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n'))
    text.remove_suffix(1);
  return text;
}

bool Same_Name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           auto lower = [](char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

size_t On_Header(char* data, size_t size, size_t count, void* user) {
  auto* response = static_cast<Response*>(user);
  size_t bytes = size * count;
  std::string_view line(data, bytes);
  if (line.rfind("HTTP/", 0) == 0) {
    // A new response begins (after a redirection or an interim 1xx): only the last counts.
    response->has_location = false;
    response->location.clear();
    // "HTTP/1.1 404 Not Found": the text after the code. Shown on the user's terminal, so only
    // printable ASCII of it, and not much.
    response->reason.clear();
    const auto code = line.find(' ');
    const auto text = code == std::string_view::npos ? code : line.find(' ', code + 1);
    if (text != std::string_view::npos) {
      for (char c : Trim(line.substr(text + 1)))
        if (c >= 0x20 && c < 0x7F && response->reason.size() < 60) response->reason.push_back(c);
    }
    return bytes;
  }
  auto colon = line.find(':');
  if (colon != std::string_view::npos && !response->has_location &&
      Same_Name(Trim(line.substr(0, colon)), "Content-Location")) {
    response->has_location = true;
    response->location = std::string(Trim(line.substr(colon + 1)));
  }
  return bytes;
}

template <class T>
void Set(CURL* handle, CURLoption option, T value) {
  CURLcode code = curl_easy_setopt(handle, option, value);
  if (code != CURLE_OK) throw Client_Error(curl_easy_strerror(code));
}

int On_Progress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<std::atomic<bool>*>(user)->load() ? 1 : 0;
}

bool Is_Terminator(wchar_t c) {
  return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85;
}

}  // namespace

void Get_Page(std::string_view Host, std::string_view URL, platform::Duration Timeout,
              Results::SEARCH_RESULT_TYPE& Result, const std::atomic<bool>* Stop) {
  // A CR or LF in the host would let the caller's text add headers of its own.
  if (std::any_of(Host.begin(), Host.end(), Is_Control))
    throw platform::Constraint_Error(PLATFORM_UNIT_LINE());
  Global_Init();

  std::string host_header = "Host: " + std::string(Host);
  std::unique_ptr<curl_slist, List_Deleter> headers(curl_slist_append(nullptr, host_header.c_str()));
  if (!headers) throw Client_Error("no memory for the header list");

  std::unique_ptr<CURL, Easy_Deleter> handle(curl_easy_init());
  if (!handle) throw Client_Error("no HTTP client handle");

  // curl counts time-outs in whole milliseconds and reads 0 as "never".
  long timeout_ms = static_cast<long>(std::max<std::int64_t>(
      1, std::chrono::duration_cast<std::chrono::milliseconds>(Timeout).count()));
  long timeout_s = std::max<long>(1, (timeout_ms + 999) / 1000);

  Response response;
  std::string url(URL);
  CURL* h = handle.get();
  Set(h, CURLOPT_URL, url.c_str());
  Set(h, CURLOPT_HTTPGET, 1L);
  Set(h, CURLOPT_HTTPHEADER, headers.get());
  Set(h, CURLOPT_FOLLOWLOCATION, 1L);
  Set(h, CURLOPT_MAXREDIRS, Max_Redirections);
  if (Stop != nullptr) {
    // Called about once a second, and at every move of data: a set flag aborts the transfer.
    Set(h, CURLOPT_NOPROGRESS, 0L);
    Set(h, CURLOPT_XFERINFOFUNCTION, &On_Progress);
    Set(h, CURLOPT_XFERINFODATA, static_cast<void*>(const_cast<std::atomic<bool>*>(Stop)));
  }
  // Only what an HTTP client speaks: a link to file:// or another scheme is not fetched.
  Set(h, CURLOPT_PROTOCOLS_STR, "http,https");
  Set(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  Set(h, CURLOPT_PROXY, "");  // no proxy, whatever the environment says
  Set(h, CURLOPT_NOSIGNAL, 1L);
  Set(h, CURLOPT_CONNECTTIMEOUT_MS, timeout_ms);
  Set(h, CURLOPT_TIMEOUT_MS, timeout_ms);
  // Receive (and send) time-out: fail when nothing moves for the whole duration.
  Set(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  Set(h, CURLOPT_LOW_SPEED_TIME, timeout_s);
  Set(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(Max_Body_Bytes));
  Set(h, CURLOPT_WRITEFUNCTION, &On_Body);
  Set(h, CURLOPT_WRITEDATA, static_cast<void*>(&response));
  Set(h, CURLOPT_HEADERFUNCTION, &On_Header);
  Set(h, CURLOPT_HEADERDATA, static_cast<void*>(&response));

  char message[CURL_ERROR_SIZE] = {};
  Set(h, CURLOPT_ERRORBUFFER, static_cast<char*>(message));

  CURLcode code = curl_easy_perform(h);
  if (code != CURLE_OK) {
    if (response.too_large || code == CURLE_FILESIZE_EXCEEDED)
      throw Client_Error("message body above " + std::to_string(Max_Body_Bytes) + " bytes");
    switch (code) {
      case CURLE_OPERATION_TIMEDOUT:
        throw Client_Error("timed out");
      case CURLE_COULDNT_RESOLVE_HOST:
        throw Client_Error("host not found");
      case CURLE_COULDNT_CONNECT: {
        long os_error = 0;
        curl_easy_getinfo(h, CURLINFO_OS_ERRNO, &os_error);
        if (os_error == ECONNREFUSED) throw Client_Error("connection refused");
        if (os_error == ETIMEDOUT) throw Client_Error("timed out");
        if (os_error == EHOSTUNREACH) throw Client_Error("cannot connect: host unreachable");
        if (os_error == ENETUNREACH) throw Client_Error("cannot connect: network unreachable");
        break;
      }
      default:
        break;
    }
    throw Client_Error(message[0] != '\0' ? message : curl_easy_strerror(code));
  }

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  // The server answered, but with no page: what it said is the reason.
  if (status >= 400) {
    throw Client_Error("HTTP " + std::to_string(status) +
                       (response.reason.empty() ? std::string() : " " + response.reason));
  }
  if (status == 204 || status == 304) {
    Result.Lines = std::make_shared<Results::WIDE_LINES>(
        Results::WIDE_LINES{L"No Data in Web page."});
    return;
  }

  Result.Location = std::make_shared<std::wstring>(platform::From_Latin1(response.location));

  std::wstring text = platform::From_UTF8(response.body);
  if (std::any_of(text.begin(), text.end(), [](wchar_t c) { return c > 0xFF; }))
    throw platform::Encoding_Error(PLATFORM_UNIT_LINE());

  // One new list built at once: the same lines as appending them one by one, without copying
  // the list once per line.
  auto lines = std::make_shared<Results::WIDE_LINES>();
  std::wstring::size_type start = 0;
  for (std::wstring::size_type i = 0; i < text.size(); ++i) {
    if (Is_Terminator(text[i])) {
      lines->emplace_back(text, start, i - start);
      start = i + 1;
    }
  }
  lines->emplace_back(text, start);
  Result.Lines = std::move(lines);
}

}  // namespace Tovan::Web
