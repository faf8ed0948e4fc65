// A real file system that counts every operation that changes a file (open, write, sync,
// close, rename, remove, cut, folder sync) and can make one of them fail, make every one from
// it on fail, or end the process there as a crash would (a write at that step puts down half
// its bytes first). Tests of the money commit drive it step by step.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/files.hpp"

namespace money_test {

class Step_File_System : public platform::File_System {
 public:
  enum class Mode { COUNT, FAIL_ONCE, FAIL_FROM, CRASH };
  explicit Step_File_System(Mode mode = Mode::COUNT, int step = 0) : mode_(mode), step_(step) {}

  int Steps() const { return count_; }
  // "write charged.txt", ... one per step, for messages.
  const std::vector<std::string>& Log() const { return log_; }

  std::unique_ptr<platform::Output_File> Open(const std::filesystem::path& path,
                                              bool append) override {
    Step("open", path);
    return std::make_unique<File>(*this, path, Real().Open(path, append));
  }
  void Rename(const std::filesystem::path& from, const std::filesystem::path& to) override {
    Step("rename", to);
    Real().Rename(from, to);
  }
  void Remove(const std::filesystem::path& path) override {
    Step("remove", path);
    Real().Remove(path);
  }
  void Truncate(const std::filesystem::path& path, std::uintmax_t size) override {
    Step("cut", path);
    Real().Truncate(path, size);
  }
  void Sync_Directory(const std::filesystem::path& folder) override {
    Step("sync folder", folder);
    Real().Sync_Directory(folder);
  }

 private:
  class File : public platform::Output_File {
   public:
    File(Step_File_System& fs, std::filesystem::path path,
         std::unique_ptr<platform::Output_File> real)
        : fs_(fs), path_(std::move(path)), real_(std::move(real)) {}
    void Write(std::string_view bytes) override {
      if (fs_.Step("write", path_)) {
        real_->Write(bytes.substr(0, bytes.size() / 2));
        fs_.Fail();
      }
      real_->Write(bytes);
    }
    void Sync() override {
      fs_.Step("sync", path_);
      real_->Sync();
    }
    void Close() override {
      fs_.Step("close", path_);
      real_->Close();
    }

   private:
    Step_File_System& fs_;
    std::filesystem::path path_;
    std::unique_ptr<platform::Output_File> real_;
  };

  static platform::File_System& Real() {
    static platform::Failing_File_System unlimited(static_cast<std::size_t>(-1));
    return unlimited;
  }

  // Counts the step; true when this step is the one to go wrong (a write then puts down half
  // its bytes and calls Fail); the other operations go wrong at once.
  bool Step(const char* what, const std::filesystem::path& path) {
    count_ += 1;
    log_.push_back(std::string(what) + " " + path.filename().string());
    bool hit = (mode_ == Mode::FAIL_ONCE || mode_ == Mode::CRASH) ? count_ == step_
               : mode_ == Mode::FAIL_FROM                         ? count_ >= step_
                                                                  : false;
    if (hit && std::string(what) != "write") Fail();
    return hit;
  }
  [[noreturn]] void Fail() {
    if (mode_ == Mode::CRASH) ::_exit(0);
    throw platform::Io_Error("injected failure at step " + std::to_string(count_));
  }

  Mode mode_;
  int step_;
  int count_ = 0;
  std::vector<std::string> log_;
};

// Runs Body in a child process whose file system ends it, as a crash would, at operation Step.
// Returns the child's wait status: exit 0 when the crash came at that step, 1 when Body ended
// before it, 2 when Body raised; -1 when no child could be made or waited for.
inline int Crash_At_Step(int step, const std::function<void()>& body) {
  std::fflush(nullptr);  // nothing buffered is written twice
  const pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    Step_File_System crashing(Step_File_System::Mode::CRASH, step);
    platform::Scoped_File_System scope(crashing);
    try {
      body();
    } catch (...) {
      ::_exit(2);
    }
    ::_exit(1);  // the step was never reached
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

// True for a status of Crash_At_Step whose crash came at its step.
inline bool Crashed_At_Its_Step(int status) {
  return status >= 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace money_test
