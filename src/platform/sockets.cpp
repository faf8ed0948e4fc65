#include "platform/sockets.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

// Asio's headers use a fence ThreadSanitizer cannot model; we run no asio handlers (every call
// here is a blocking one on one thread), so its warning says nothing about this file.
#pragma GCC diagnostic push
#if defined(__SANITIZE_THREAD__)
#pragma GCC diagnostic ignored "-Wtsan"
#endif
#include <asio.hpp>
#pragma GCC diagnostic pop
#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>

namespace platform::Sockets {

namespace {
// One context for every socket of the process: every call is a blocking one and none runs
// handlers, and a context of its own would cost each connection three more descriptors.
asio::io_context& Context() {
  static asio::io_context context;
  return context;
}
}  // namespace

struct Stream::Impl {
  asio::ip::tcp::socket socket{Context()};
};

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Stream::~Stream() {
  asio::error_code ignored;
  impl_->socket.close(ignored);
}

void Stream::Set_Read_Timeout(std::chrono::milliseconds timeout) { read_timeout_ = timeout; }

void Stream::Set_Read_Deadline(std::chrono::steady_clock::time_point deadline) {
  read_deadline_ = deadline;
}

void Stream::Read_Exact(char* out, std::size_t count) {
  const bool has_deadline = read_deadline_ != std::chrono::steady_clock::time_point::max();
  if (read_timeout_.count() > 0 || has_deadline) {
    // Each wait is for the next byte, and at most until the deadline.
    const int fd = impl_->socket.native_handle();
    while (count > 0) {
      std::chrono::milliseconds wait = read_timeout_.count() > 0 ? read_timeout_
                                                                 : std::chrono::milliseconds::max();
      if (has_deadline) {
        const auto left = read_deadline_ - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) PLATFORM_RAISE(End_Error);
        // Rounded up, so that a wait never ends just before the deadline.
        wait = std::min(wait, std::chrono::ceil<std::chrono::milliseconds>(left));
      }
      wait = std::min(wait, std::chrono::milliseconds(std::numeric_limits<int>::max()));
      pollfd ready{fd, POLLIN, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
      if (polled < 0 && errno == EINTR) continue;
      if (polled < 0) throw Socket_Error(std::string("poll: ") + std::strerror(errno));
      if (polled == 0) PLATFORM_RAISE(End_Error);  // silent for too long, or past the deadline
      const ssize_t n = ::recv(fd, out, count, 0);
      if (n < 0 && errno == EINTR) continue;
      if (n == 0 || (n < 0 && (errno == ECONNRESET || errno == ESHUTDOWN)))
        PLATFORM_RAISE(End_Error);
      if (n < 0) throw Socket_Error(std::string("read: ") + std::strerror(errno));
      out += n;
      count -= static_cast<std::size_t>(n);
    }
    return;
  }
  asio::error_code error;
  asio::read(impl_->socket, asio::buffer(out, count), error);
  if (error == asio::error::eof || error == asio::error::connection_reset ||
      error == asio::error::shut_down)
    PLATFORM_RAISE(End_Error);
  if (error) throw Socket_Error("read: " + error.message());
}

void Stream::Set_Write_Deadline(std::chrono::steady_clock::time_point deadline) {
  write_deadline_ = deadline;
}

void Stream::Write(std::string_view bytes) {
  if (write_deadline_ != std::chrono::steady_clock::time_point::max()) {
    // Each send takes what fits without blocking; the waits between them share what is left
    // until the deadline, so a peer that reads a little now and then cannot stretch the call.
    const int fd = impl_->socket.native_handle();
    while (!bytes.empty()) {
      const auto left = write_deadline_ - std::chrono::steady_clock::now();
      if (left <= std::chrono::steady_clock::duration::zero()) PLATFORM_RAISE(End_Error);
      const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
      if (n > 0) {
        bytes.remove_prefix(static_cast<std::size_t>(n));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK)
        throw Socket_Error(std::string("write: ") + std::strerror(errno));
      const auto wait = std::min(std::chrono::ceil<std::chrono::milliseconds>(left),
                                 std::chrono::milliseconds(std::numeric_limits<int>::max()));
      pollfd ready{fd, POLLOUT, 0};
      const int polled = ::poll(&ready, 1, static_cast<int>(wait.count()));
      if (polled < 0 && errno != EINTR)
        throw Socket_Error(std::string("poll: ") + std::strerror(errno));
      // A time-out is seen at the top of the loop; a peer gone, by the next send.
    }
    return;
  }
  asio::error_code error;
  asio::write(impl_->socket, asio::buffer(bytes.data(), bytes.size()), error);
  if (error) throw Socket_Error("write: " + error.message());
}

// The system call itself, not asio's: it is safe beside a read blocked in another thread.
void Stream::Shutdown() { ::shutdown(impl_->socket.native_handle(), SHUT_RDWR); }

std::unique_ptr<Stream> Connect_Local(std::uint16_t port) {
  auto impl = std::make_unique<Stream::Impl>();
  asio::error_code error;
  impl->socket.connect({asio::ip::address_v4::loopback(), port}, error);
  if (error) throw Socket_Error("connect to port " + std::to_string(port) + ": " + error.message());
  return std::make_unique<Stream>(std::move(impl));
}

struct Listener::Impl {
  asio::ip::tcp::acceptor acceptor{Context()};
  int wake_fd = -1;
  int reserve_fd = -1;  // lent to Refuse_One when no descriptor is left
};

Listener::Listener(std::uint16_t port) : impl_(std::make_unique<Impl>()) {
  asio::error_code error;
  auto fail = [&](const char* what) {
    throw Socket_Error(std::string(what) + " port " + std::to_string(port) + ": " +
                       error.message());
  };
  impl_->acceptor.open(asio::ip::tcp::v4(), error);
  if (error) fail("open");
  impl_->acceptor.set_option(asio::socket_base::reuse_address(true), error);
  if (error) fail("reuse address on");
  impl_->acceptor.bind({asio::ip::address_v4::any(), port}, error);
  if (error) fail("bind");
  impl_->acceptor.listen(asio::socket_base::max_listen_connections, error);
  if (error) fail("listen on");
  impl_->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->wake_fd < 0) throw Socket_Error(std::string("eventfd: ") + std::strerror(errno));
  impl_->reserve_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
}

Listener::~Listener() {
  if (impl_->wake_fd >= 0) ::close(impl_->wake_fd);
  if (impl_->reserve_fd >= 0) ::close(impl_->reserve_fd);
}

bool Listener::Wait() {
  for (;;) {
    pollfd fds[2] = {{impl_->acceptor.native_handle(), POLLIN, 0}, {impl_->wake_fd, POLLIN, 0}};
    if (::poll(fds, 2, -1) < 0) {
      if (errno == EINTR) continue;
      throw Socket_Error(std::string("poll: ") + std::strerror(errno));
    }
    if (fds[1].revents != 0) {
      std::uint64_t count;
      [[maybe_unused]] auto n = ::read(impl_->wake_fd, &count, sizeof count);
      return false;
    }
    if (fds[0].revents != 0) return true;
  }
}

void Listener::Wake() {
  const std::uint64_t one = 1;
  [[maybe_unused]] auto n = ::write(impl_->wake_fd, &one, sizeof one);
}

std::unique_ptr<Stream> Listener::Accept() {
  auto impl = std::make_unique<Stream::Impl>();
  asio::error_code error;
  impl->socket = impl_->acceptor.accept(error);
  if (error) throw Socket_Error("accept: " + error.message());
  return std::make_unique<Stream>(std::move(impl));
}

std::unique_ptr<Stream> Listener::Try_Accept() {
  asio::error_code error;
  impl_->acceptor.non_blocking(true, error);
  if (error) throw Socket_Error("accept: " + error.message());
  auto impl = std::make_unique<Stream::Impl>();
  impl->socket = impl_->acceptor.accept(error);
  asio::error_code ignored;
  impl_->acceptor.non_blocking(false, ignored);
  if (error == asio::error::would_block || error == asio::error::try_again) return nullptr;
  if (error.value() == EMFILE || error.value() == ENFILE)
    throw Out_Of_Descriptors("accept: " + error.message());
  if (error) throw Socket_Error("accept: " + error.message());
  // The connection itself blocks, whatever the listener's mode.
  impl->socket.non_blocking(false, ignored);
  return std::make_unique<Stream>(std::move(impl));
}

bool Listener::Refuse_One() {
  const int listen_fd = impl_->acceptor.native_handle();
  pollfd waiting{listen_fd, POLLIN, 0};
  if (::poll(&waiting, 1, 0) <= 0) return false;
  if (impl_->reserve_fd >= 0) ::close(impl_->reserve_fd);
  const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
  if (fd >= 0) ::close(fd);
  impl_->reserve_fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  return fd >= 0;
}

std::uint64_t Raise_Open_Files_Limit() {
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return 0;
  if (limit.rlim_cur < limit.rlim_max) {
    rlimit raised = limit;
    raised.rlim_cur = limit.rlim_max;
    if (::setrlimit(RLIMIT_NOFILE, &raised) == 0) limit = raised;
  }
  return limit.rlim_cur;
}

}  // namespace platform::Sockets
