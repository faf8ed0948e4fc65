// Shared helpers of the web tests: a temporary directory, requests built by hand, a program run
// with a CGI environment, and a one-shot fake server on a free loopback port.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/process.hpp"
#include "web/cgi/web-cgi.hpp"

namespace web_test {

namespace fs = std::filesystem;

struct Temp_Dir {
  Temp_Dir() {
    char pattern[] = "/tmp/web_test.XXXXXX";
    path = fs::canonical(::mkdtemp(pattern));
  }
  ~Temp_Dir() { fs::remove_all(path); }
  fs::path path;
};

inline Web::Cgi::Request Make_Request(std::vector<std::pair<std::string, std::string>> fields,
                                      std::vector<std::pair<std::string, std::string>> cookies = {}) {
  Web::Cgi::Request r;
  r.Valid = true;
  r.Fields = std::move(fields);
  r.Cookies = std::move(cookies);
  return r;
}

inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

inline bool Has_Line(const std::string& text, const std::string& line) {
  for (const auto& l : Lines(text))
    if (l == line) return true;
  return false;
}

// Sets environment variables for its lifetime (the programs read their settings there).
struct Scoped_Env {
  explicit Scoped_Env(std::map<std::string, std::string> values) : values_(std::move(values)) {
    for (auto& [k, v] : values_) ::setenv(k.c_str(), v.c_str(), 1);
  }
  ~Scoped_Env() {
    for (auto& [k, v] : values_) ::unsetenv(k.c_str());
  }
  std::map<std::string, std::string> values_;
};

// Runs `program` with the CGI variables of `env` set (and the body on its standard input);
// returns standard output and error together and the status.
inline platform::Run_Result Run_Cgi(const std::string& program, std::map<std::string, std::string> env,
                                    const std::string& body = "") {
  Scoped_Env scoped(std::move(env));
  platform::Run_Options options;
  options.Capture = true;
  options.Input = body;
  options.Time_Limit = std::chrono::seconds(60);
  return platform::Run_Program({program}, options);
}

// A server on a free loopback port that accepts connections one after the other and hands each
// to `serve` (on its own thread) until stopped.
class Fake_Server {
 public:
  explicit Fake_Server(std::function<void(int fd)> serve) : serve_(std::move(serve)) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    int on = 1;
    ::setsockopt(fd_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
    socklen_t len = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
    port_ = ntohs(a.sin_port);
    ::listen(fd_, 8);
    thread_ = std::thread([this] {
      for (;;) {
        const int c = ::accept(fd_, nullptr, nullptr);
        if (c < 0) return;
        serve_(c);
        ::close(c);
      }
    });
  }
  ~Fake_Server() {
    ::shutdown(fd_, SHUT_RDWR);
    ::close(fd_);
    thread_.join();
  }
  std::uint16_t Port() const { return port_; }

 private:
  std::function<void(int)> serve_;
  int fd_ = -1;
  std::uint16_t port_ = 0;
  std::thread thread_;
};

inline void Send_All(int fd, const std::string& bytes) {
  std::size_t at = 0;
  while (at < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
    if (n <= 0) return;
    at += static_cast<std::size_t>(n);
  }
}

// Reads exactly `count` bytes (fewer when the peer closes).
inline std::string Recv_Exact(int fd, std::size_t count) {
  std::string out(count, '\0');
  std::size_t at = 0;
  while (at < count) {
    const ssize_t n = ::recv(fd, out.data() + at, count - at, 0);
    if (n <= 0) break;
    at += static_cast<std::size_t>(n);
  }
  out.resize(at);
  return out;
}

}  // namespace web_test
