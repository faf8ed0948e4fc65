// The write deadline of a connected stream, against a loopback peer of the test's own (an
// ephemeral port on 127.0.0.1) that reads as each case says.
#include "platform/sockets.hpp"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using platform::Sockets::Stream;

// A stream connected to a socket of the test's own, which the case reads or not.
struct Pair {
  Pair() {
    const int listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listener, 1) != 0 ||
        ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
      ADD_FAILURE() << "no loopback listener";
    stream = platform::Sockets::Connect_Local(ntohs(address.sin_port));
    peer = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    ::close(listener);
  }
  ~Pair() {
    if (peer >= 0) ::close(peer);
  }
  std::unique_ptr<Stream> stream;
  int peer = -1;
};

// Far more than the loopback buffers of both sides can hold.
const std::string Big(64u << 20, 'x');

double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

// A peer that never reads, or reads a kilobyte now and then (each wait of the writer well
// within the deadline): the write gives up at the deadline either way, the whole call bounded,
// not each wait.
TEST(Sockets_Write_Deadline, A_Peer_That_Does_Not_Keep_Up_Ends_The_Write_At_The_Deadline) {
  const struct {
    const char* name;
    std::chrono::milliseconds read_every;  // 0: never reads
  } cases[] = {{"never reads", 0ms}, {"trickles", 50ms}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair;
    std::atomic<bool> done{false};
    std::atomic<std::size_t> taken{0};
    std::jthread reader([&] {
      if (c.read_every == 0ms) return;
      char buffer[1024];
      while (!done) {
        const ssize_t n = ::recv(pair.peer, buffer, sizeof buffer, MSG_DONTWAIT);
        if (n > 0) taken += static_cast<std::size_t>(n);
        std::this_thread::sleep_for(c.read_every);
      }
    });
    const auto deadline = 800ms;
    const auto start = Clock::now();
    pair.stream->Set_Write_Deadline(start + deadline);
    EXPECT_THROW(pair.stream->Write(Big), platform::End_Error);
    const auto took = Clock::now() - start;
    done = true;
    EXPECT_GE(took, deadline - 5ms) << Seconds(took);
    // A safety net for a loaded machine: a deadline taken per wait would write for hours.
    EXPECT_LT(took, deadline + 10s) << Seconds(took);
    if (c.read_every != 0ms) {
      EXPECT_GT(taken.load(), 0u) << "the trickling peer read nothing";
    }
  }
}

// A peer that reads all: every byte arrives, in order, long before the deadline.
TEST(Sockets_Write_Deadline, A_Reading_Peer_Gets_Every_Byte) {
  Pair pair;
  std::string sent(8u << 20, '\0');
  for (std::size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<char>(i * 131 + i / 4096);
  std::string received;
  std::jthread reader([&] {
    char buffer[65536];
    while (received.size() < sent.size()) {
      const ssize_t n = ::recv(pair.peer, buffer, sizeof buffer, 0);
      if (n <= 0) return;
      received.append(buffer, static_cast<std::size_t>(n));
    }
  });
  pair.stream->Set_Write_Deadline(Clock::now() + 30s);
  pair.stream->Write(sent);
  reader.join();
  EXPECT_TRUE(received == sent) << received.size() << " of " << sent.size() << " bytes";
}

// A write waiting at a far deadline ends at once when another thread shuts the stream down
// (the servers' halt).
TEST(Sockets_Write_Deadline, A_Shutdown_Ends_A_Waiting_Write) {
  Pair pair;
  pair.stream->Set_Write_Deadline(Clock::now() + 60s);
  std::jthread halt([&] {
    std::this_thread::sleep_for(300ms);
    pair.stream->Shutdown();
  });
  const auto start = Clock::now();
  EXPECT_THROW(pair.stream->Write(Big), platform::Sockets::Socket_Error);
  EXPECT_LT(Clock::now() - start, 10s);
}

}  // namespace
