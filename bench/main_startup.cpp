// Times `main` from its start to "Console ok!" in a folder holding only a catalogue and an
// organizer tree of the given number of objects (none: no tree file), and its quit after the
// end of input, standard input a pipe. Each size runs three times; the median is the figure. The design's own pause is the 2.0 s wait
// of the start-up; the counters give the time beyond it, and the quit. With --gaps (before the
// benchmark's own flags) it also prints, for one run, the time between each output line and
// the next: where the time goes.
//
// BM_Main_Cpu_Hangs: the start with a measuring program ($HOME/bin/cpu) that never returns,
// against its floor measured in the same run: the same start without one, plus the measure's
// 2 s limit. Goal: "CPU ok!" within 5,000 ms of the start (cpu_ok_ms).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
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
  double cpu_ok_ms = -1;      // from the spawn
  double console_ok_ms = -1;  // from the spawn
  double quit_ms = -1;        // from the end of input to the exit
  double cpu_ms = 0;          // processor time of `main`, all its threads, start to exit:
                              // what the run costs on a machine busy with other work
  std::vector<Line> lines;
};

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// The organizer tree of the tree benchmark, written as its file: a root, 100 events under it,
// the other objects spread under those.
void Write_Tree(const fs::path& file, int count) {
  std::FILE* f = std::fopen(file.c_str(), "w");
  if (f == nullptr) std::abort();
  const int events = count - 1 < 100 ? count - 1 : 100;
  const int contents = count - 1 - events;
  std::fprintf(f, "UNIVERSE\n 1\n2024-05-02 08:30:00\nUniverse\n %d\n 0\n", events);
  for (int e = 0; e < events; ++e) {
    const int under = contents / events + (e < contents % events ? 1 : 0);
    std::fprintf(f, "EVENT\n %d\n2024-05-02 08:30:00\nEvent %d\n %d\n", e + 1, e, under);
    std::fprintf(f, "2024-05-02 08:30:00\n 0.000000000\n\n\n 0\n");
    for (int i = 0; i < under; ++i)
      std::fprintf(f, "CONTENT\n %d\n2024-05-02 08:30:00\nItem %d\n 0\nnote\n 0.00\n 0\n", i + 1,
                   e + i * events);
  }
  std::fclose(f);
}

// With `hanging_cpu`, $HOME/bin/cpu sleeps for ever (it writes its id to $HOME/cpu.pid).
Run Run_Main(int objects, bool hanging_cpu = false) {
  const fs::path folder = fs::temp_directory_path() / ("startup_bench_" + std::to_string(::getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  { std::FILE* f = std::fopen((folder / "main_game.txt").c_str(), "w"); std::fclose(f); }
  if (objects > 0) Write_Tree(folder / "q-organizer.txt", objects);
  if (hanging_cpu) {
    fs::create_directories(folder / "bin");
    std::FILE* f = std::fopen((folder / "bin" / "cpu").c_str(), "w");
    if (f == nullptr) std::abort();
    std::fputs("#!/bin/sh\necho $$ > \"$HOME/cpu.pid\"\nexec sleep 100000\n", f);
    std::fclose(f);
    fs::permissions(folder / "bin" / "cpu", fs::perms::owner_all);
  }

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
      if (run.cpu_ok_ms < 0 && run.lines.back().text.ends_with("CPU ok!"))
        run.cpu_ok_ms = Ms(now - start);
      if (run.console_ok_ms < 0 && run.lines.back().text.ends_with("Console ok!")) {
        run.console_ok_ms = Ms(now - start);
        end_of_input = Clock::now();
        ::close(in[1]);  // the end of input: the ordered shut-down
      }
      pending.erase(0, nl + 1);
    }
  }
  int status = 0;
  struct rusage usage {};
  ::wait4(pid, &status, 0, &usage);
  run.cpu_ms = usage.ru_utime.tv_sec * 1000.0 + usage.ru_utime.tv_usec / 1000.0 +
               usage.ru_stime.tv_sec * 1000.0 + usage.ru_stime.tv_usec / 1000.0;
  if (run.console_ok_ms >= 0) run.quit_ms = Ms(Clock::now() - end_of_input);
  else ::close(in[1]);
  ::close(out[0]);
  if (hanging_cpu) {
    // `main` kills it past its time; one that outlived `main` must not outlive the run. Only
    // the very process (its environment names this run's folder), never a reused id.
    int cpu_pid = 0;
    if (std::FILE* f = std::fopen((folder / "cpu.pid").c_str(), "r")) {
      if (std::fscanf(f, "%d", &cpu_pid) != 1) cpu_pid = 0;
      std::fclose(f);
    }
    if (cpu_pid > 0) {
      std::string environment;
      if (std::FILE* f = std::fopen(("/proc/" + std::to_string(cpu_pid) + "/environ").c_str(), "r")) {
        for (int c; (c = std::fgetc(f)) != EOF;) environment.push_back(static_cast<char>(c));
        std::fclose(f);
      }
      if (environment.find("HOME=" + folder.string() + '\0') != std::string::npos)
        ::kill(cpu_pid, SIGKILL);
    }
  }
  fs::remove_all(folder);
  return run;
}

void BM_Main_Start_And_Quit(benchmark::State& state) {
  const int objects = static_cast<int>(state.range(0));
  double beyond = 0, quit = 0, cpu = 0;
  int runs = 0;
  for (auto _ : state) {
    // The servers' ports may be held for a while by another `main` of the machine: retry.
    Run run = Run_Main(objects);
    for (int attempt = 0; run.console_ok_ms < 0 && attempt < 60; ++attempt) {
      ::sleep(1);
      run = Run_Main(objects);
    }
    if (run.console_ok_ms < 0) {
      state.SkipWithError("no Console ok! (ports 1970/1988 taken?)");
      return;
    }
    state.SetIterationTime((run.console_ok_ms + run.quit_ms) / 1000.0);
    beyond += run.console_ok_ms - 2000.0;
    quit += run.quit_ms;
    cpu += run.cpu_ms;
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
  state.counters["main_cpu_ms"] = cpu / runs;
}
BENCHMARK(BM_Main_Start_And_Quit)
    ->Arg(0)
    ->Arg(100000)
    ->Arg(200000)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

// Runs `main` until "Console ok!", retrying while the servers' ports are held elsewhere.
bool Run_Until_Console_Ok(benchmark::State& state, int objects, bool hanging_cpu, Run& run) {
  run = Run_Main(objects, hanging_cpu);
  for (int attempt = 0; run.console_ok_ms < 0 && attempt < 60; ++attempt) {
    ::sleep(1);
    run = Run_Main(objects, hanging_cpu);
  }
  if (run.console_ok_ms < 0 || run.cpu_ok_ms < 0) {
    state.SkipWithError("no CPU ok! or Console ok! (ports 1970/1988 taken?)");
    return false;
  }
  return true;
}

void BM_Main_Cpu_Hangs(benchmark::State& state) {
  double hanging = 0, floor = 0;
  int runs = 0;
  for (auto _ : state) {
    Run plain, hung;
    if (!Run_Until_Console_Ok(state, 0, false, plain) ||
        !Run_Until_Console_Ok(state, 0, true, hung))
      return;
    state.SetIterationTime(hung.cpu_ok_ms / 1000.0);
    hanging += hung.cpu_ok_ms;
    floor += plain.cpu_ok_ms + 2000.0;  // the measure's time limit
    ++runs;
  }
  state.counters["cpu_ok_ms"] = hanging / runs;
  state.counters["floor_ms"] = floor / runs;
  state.counters["beyond_floor_ms"] = (hanging - floor) / runs;
}
BENCHMARK(BM_Main_Cpu_Hangs)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond);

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
