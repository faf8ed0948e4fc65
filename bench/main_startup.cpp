// Times `main` from its start to "Console ok!" in an empty folder (with a catalogue) and its
// quit after the end of input, standard input a pipe. The design's own pause is the 2.0 s wait
// of the start-up; the counters give the time beyond it, and the quit. With --gaps (before the
// benchmark's own flags) it also prints, for one run, the time between each output line and
// the next: where the time goes.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool print_gaps = false;

struct Line {
  double at_ms;
  std::string text;
};

struct Run {
  double console_ok_ms = -1;  // from the spawn
  double quit_ms = -1;        // from the end of input to the exit
  std::vector<Line> lines;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

Run Run_Main() {
  const fs::path folder = fs::temp_directory_path() / ("startup_bench_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  { std::FILE* f = std::fopen((folder / "main_game.txt").c_str(), "w"); std::fclose(f); }

  int in[2], out[2];
  if (::pipe(in) != 0 || ::pipe(out) != 0) std::abort();
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
  std::vector<std::string> env = {"HOME=" + folder.string(), "TERM=linux", "LANG=en_US.UTF-8",
                                  "PATH=/usr/bin:/bin"};
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program = MAIN_PROGRAM;
  char* argv[] = {program.data(), nullptr};
  const auto start = Clock::now();
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, envp.data()) != 0) std::abort();
  posix_spawn_file_actions_destroy(&actions);
  ::close(in[0]);
  ::close(out[1]);

  Run run;
  std::string pending;
  Clock::time_point end_of_input{};
  char buffer[65536];
  for (;;) {
    ssize_t n = ::read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    const auto now = Clock::now();
    pending.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t nl; (nl = pending.find('\n')) != std::string::npos;) {
      run.lines.push_back({Ms(now - start), pending.substr(0, nl)});
      if (run.console_ok_ms < 0 && run.lines.back().text.ends_with("Console ok!")) {
        run.console_ok_ms = Ms(now - start);
        end_of_input = Clock::now();
        ::close(in[1]);  // the end of input: the ordered shut-down
      }
      pending.erase(0, nl + 1);
    }
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (run.console_ok_ms >= 0) run.quit_ms = Ms(Clock::now() - end_of_input);
  else ::close(in[1]);
  ::close(out[0]);
  fs::remove_all(folder);
  return run;
}

void BM_Main_Start_And_Quit(benchmark::State& state) {
  double beyond = 0, quit = 0;
  int runs = 0;
  for (auto _ : state) {
    // The servers' ports may be held for a while by another `main` of the machine: retry.
    Run run = Run_Main();
    for (int attempt = 0; run.console_ok_ms < 0 && attempt < 60; ++attempt) {
      ::sleep(1);
      run = Run_Main();
    }
    if (run.console_ok_ms < 0) {
      state.SkipWithError("no Console ok! (ports 1970/1988 taken?)");
      return;
    }
    state.SetIterationTime((run.console_ok_ms + run.quit_ms) / 1000.0);
    beyond += run.console_ok_ms - 2000.0;
    quit += run.quit_ms;
    ++runs;
    if (print_gaps && runs == 1) {
      double last = 0;
      for (const Line& line : run.lines) {
        if (line.at_ms - last >= 1.0 || line.at_ms >= run.console_ok_ms)
          std::fprintf(stderr, "%8.1f ms  +%7.1f  %.60s\n", line.at_ms, line.at_ms - last,
                       line.text.c_str());
        last = line.at_ms;
      }
    }
  }
  state.counters["start_beyond_2s_ms"] = beyond / runs;
  state.counters["quit_ms"] = quit / runs;
}
BENCHMARK(BM_Main_Start_And_Quit)->UseManualTime()->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::strcmp(argv[1], "--gaps") == 0) {
    print_gaps = true;
    argv[1] = argv[0];
    ++argv;
    --argc;
  }
  ::signal(SIGPIPE, SIG_IGN);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
}
