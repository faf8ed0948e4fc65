// TCP sockets: a listener on all IPv4 addresses, connected streams, and a connection to the
// local host. Blocking calls; a listener's wait can also be woken from another thread.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/binary.hpp"
#include "platform/errors.hpp"

namespace platform::Sockets {

// A socket call that failed: the message names the operation and the system's reason.
PLATFORM_DECLARE_ERROR(Socket_Error, "SOCKET_ERROR");
// An accept that found a connection waiting but no descriptor left for it (the process's or
// the system's open-files limit).
PLATFORM_DECLARE_ERROR(Out_Of_Descriptors, "OUT_OF_DESCRIPTORS");

// One connected TCP stream. Read_Exact and Write may be used by one thread at a time;
// Shutdown may be called from any thread, and makes a blocked read end (End_Error) and a
// blocked write fail (Socket_Error).
class Stream : public Byte_Source {
 public:
  ~Stream() override;
  Stream(const Stream&) = delete;
  Stream& operator=(const Stream&) = delete;

  // Fills `out` whole; End_Error when the peer closes first or, with a read time-out set,
  // when nothing arrives for that long, or when the read deadline passes; Socket_Error on a
  // failure.
  void Read_Exact(char* out, std::size_t count) override;
  // From now on a read that receives nothing for `timeout` ends (End_Error); zero: no limit.
  // Set by the thread that reads, before it reads.
  void Set_Read_Timeout(std::chrono::milliseconds timeout);
  // From now on a read still waiting at `deadline` ends (End_Error), however steadily bytes
  // come; time_point::max(): none. Set by the thread that reads.
  void Set_Read_Deadline(std::chrono::steady_clock::time_point deadline);
  // Writes every byte; Socket_Error on failure (a peer gone). With a write deadline set,
  // End_Error when the bytes are not all taken by then (a peer that does not read): the
  // whole call, however many bytes the peer takes meanwhile, ends at the deadline.
  void Write(std::string_view bytes);
  // From now on a write not done at `deadline` ends (End_Error); time_point::max(): none.
  // Set by the thread that writes.
  void Set_Write_Deadline(std::chrono::steady_clock::time_point deadline);
  // Ends both directions; any thread.
  void Shutdown();

  struct Impl;
  explicit Stream(std::unique_ptr<Impl> impl);

 private:
  std::unique_ptr<Impl> impl_;
  std::chrono::milliseconds read_timeout_{0};
  std::chrono::steady_clock::time_point read_deadline_ = std::chrono::steady_clock::time_point::max();
  std::chrono::steady_clock::time_point write_deadline_ = std::chrono::steady_clock::time_point::max();
};

// Connects to 127.0.0.1:`port`. Socket_Error when nothing listens.
std::unique_ptr<Stream> Connect_Local(std::uint16_t port);

// A listening socket bound to the any-address on `port`, Reuse_Address set, with the
// system's largest backlog (SOMAXCONN), so that a burst of clients is queued, not dropped.
class Listener {
 public:
  // Socket_Error naming the port and the reason when it cannot bind or listen.
  explicit Listener(std::uint16_t port);
  ~Listener();
  Listener(const Listener&) = delete;
  Listener& operator=(const Listener&) = delete;

  // Blocks until a connection waits (true) or Wake was called (false; the wake is consumed).
  bool Wait();
  // Makes a Wait return false (now or at its next call); any thread.
  void Wake();
  // Takes the waiting connection; Socket_Error on failure.
  std::unique_ptr<Stream> Accept();
  // Takes a waiting connection if there is one, without blocking; null when none waits.
  // Out_Of_Descriptors when one waits but no descriptor is left for it (see Refuse_One).
  std::unique_ptr<Stream> Try_Accept();
  // Takes the waiting connection and closes it at once, even when the open-files limit is
  // reached (a descriptor kept in reserve is lent for it); true when one was closed.
  bool Refuse_One();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

// Raises the process's soft open-files limit to its hard limit, so that every connection a
// server admits can have its descriptor; answers the soft limit now in force (unchanged when
// it cannot be raised).
std::uint64_t Raise_Open_Files_Limit();

}  // namespace platform::Sockets
