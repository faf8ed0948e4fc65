// The three programs, each run with a CGI environment announcing a body of 1 GiB and sent four
// bytes: the error page after a header, and a peak memory far below the size announced.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web_fixture.hpp"

namespace {

struct Measured_Run {
  std::string out;
  long max_rss_kib = 0;
  int status = -1;
};

// Runs `program` with exactly `env` and `body` on its standard input; its standard output and
// its own peak resident size.
Measured_Run Run_Measured(const std::string& program, const std::vector<std::string>& env,
                          const std::string& body) {
  std::vector<char*> argv = {const_cast<char*>(program.c_str()), nullptr};
  std::vector<char*> envp;
  for (const auto& e : env) envp.push_back(const_cast<char*>(e.c_str()));
  envp.push_back(nullptr);
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return {};
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::dup2(in[0], 0);
    ::dup2(out[1], 1);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(in[0]);
  ::close(out[1]);
  // The body is short: the pipe takes it whole, whether or not the program reads it.
  [[maybe_unused]] const auto written = ::write(in[1], body.data(), body.size());
  ::close(in[1]);
  Measured_Run run;
  char buffer[4096];
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
    run.out.append(buffer, static_cast<std::size_t>(n));
  ::close(out[0]);
  rusage usage{};
  int status = 0;
  if (::wait4(pid, &status, 0, &usage) == pid) {
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.max_rss_kib = usage.ru_maxrss;
  }
  return run;
}

TEST(Web_Request_Bound, A_Body_Announced_At_One_GiB_Gets_The_Error_Page_In_Little_Memory) {
  const struct {
    const char* name;
    const char* program;
  } programs[] = {{"porteval", PORTEVAL_PROGRAM}, {"qodweb", QODWEB_PROGRAM},
                  {"lumerin", LUMERIN_PROGRAM}};
  const std::vector<std::string> env = {
      "PATH=/usr/bin:/bin", "REQUEST_METHOD=POST",
      "CONTENT_TYPE=application/x-www-form-urlencoded", "CONTENT_LENGTH=1073741824",
      // Nowhere to reach: a refused request must not talk to a server anyway.
      "PELORA_HOST=127.0.0.1", "PELORA_PRODUCTS_PORT=1", "PELORA_MAIN_PORT=1"};
  constexpr long Limit_Kib = 64 * 1024;
  for (const auto& p : programs) {
    SCOPED_TRACE(p.name);
    const Measured_Run run = Run_Measured(p.program, env, "a=bc");
    std::printf("%-9s max RSS %6ld KiB, status %d\n", p.name, run.max_rss_kib, run.status);
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out.rfind("Content-Type: text/html\r\n\r\n", 0), 0u) << run.out;
    EXPECT_TRUE(web_test::Has_Line(run.out, "<title>HTTP Error ?</title>")) << run.out;
    EXPECT_TRUE(web_test::Has_Line(run.out, "This program is an CGI")) << run.out;
    EXPECT_GT(run.max_rss_kib, 0);
    EXPECT_LT(run.max_rss_kib, Limit_Kib);
  }
}

}  // namespace
