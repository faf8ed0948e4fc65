#include "platform/sockets.hpp"

#include <poll.h>
#include <sys/eventfd.h>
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
#include <cerrno>
#include <cstring>

namespace platform::Sockets {

// One io_context per socket: every call is a blocking one, none runs handlers.
struct Stream::Impl {
  asio::io_context context;
  asio::ip::tcp::socket socket{context};
};

Stream::Stream(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

Stream::~Stream() {
  asio::error_code ignored;
  impl_->socket.close(ignored);
}

void Stream::Read_Exact(char* out, std::size_t count) {
  asio::error_code error;
  asio::read(impl_->socket, asio::buffer(out, count), error);
  if (error == asio::error::eof || error == asio::error::connection_reset ||
      error == asio::error::shut_down)
    PLATFORM_RAISE(End_Error);
  if (error) throw Socket_Error("read: " + error.message());
}

void Stream::Write(std::string_view bytes) {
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
  asio::io_context context;
  asio::ip::tcp::acceptor acceptor{context};
  int wake_fd = -1;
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
  impl_->acceptor.listen(15, error);
  if (error) fail("listen on");
  impl_->wake_fd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  if (impl_->wake_fd < 0) throw Socket_Error(std::string("eventfd: ") + std::strerror(errno));
}

Listener::~Listener() {
  if (impl_->wake_fd >= 0) ::close(impl_->wake_fd);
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
  // The connected socket belongs to the stream's own context.
  impl->socket = impl_->acceptor.accept(impl->context, error);
  if (error) throw Socket_Error("accept: " + error.message());
  return std::make_unique<Stream>(std::move(impl));
}

std::unique_ptr<Stream> Listener::Try_Accept() {
  asio::error_code error;
  impl_->acceptor.non_blocking(true, error);
  if (error) throw Socket_Error("accept: " + error.message());
  auto impl = std::make_unique<Stream::Impl>();
  impl->socket = impl_->acceptor.accept(impl->context, error);
  asio::error_code ignored;
  impl_->acceptor.non_blocking(false, ignored);
  if (error == asio::error::would_block || error == asio::error::try_again) return nullptr;
  if (error) throw Socket_Error("accept: " + error.message());
  // The connection itself blocks, whatever the listener's mode.
  impl->socket.non_blocking(false, ignored);
  return std::make_unique<Stream>(std::move(impl));
}

}  // namespace platform::Sockets
