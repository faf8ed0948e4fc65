// Order clients for the money end-to-end test: CLIENTS threads, each ordering NIMBTRADE (code 1)
// and paying the order (code 3) over loopback to port 1970, again and again, until `main` stops
// answering, ROUNDS orders were paid, or SECONDS passed. Prints the payments that got their
// whole priced reply.
// With STOP_FILE, a client does not stop when `main` does not answer: it tries again (so it
// can start before `main` listens), and it stops once that file exists; a round begun goes on
// to its payment.
// Usage: money_clients CLIENTS ROUNDS SECONDS [STOP_FILE] (login "qodweb", password "secret")
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/binary.hpp"
#include "platform/errors.hpp"
#include "platform/sha1.hpp"
#include "platform/sockets.hpp"
#include "support/exchange.hpp"

namespace {

std::string Login() {
  platform::Binary_Writer out;
  out.Put_String("qodweb");
  out.Put_String(platform::Sha1_Hex("secret"));
  return out.Bytes();
}

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

std::string Order() {
  platform::Binary_Writer out;
  out.Put_U8(1);
  out.Put_Wide_String(std::wstring(L"Ana") + std::wstring(29, L' '));
  out.Put_String(std::string(48, 'e'));
  out.Put_Wide_String(std::wstring(L"Rue") + std::wstring(61, L' '));
  out.Put_String(Padded("0123", 16));
  for (int i = 0; i < 10; ++i) out.Put_String(Padded(i == 0 ? "NIMBTRADE" : "NULL_ITEM", 24));
  for (int i = 0; i < 4; ++i) out.Put_Wide_String(std::wstring(255, L'x'));
  return out.Bytes();
}

// Sends the request to the order server and reads until it closes.
std::string Exchange(const std::string& request) { return test_support::Exchange(1970, request); }

// The login byte, then the NIMBTRADE order's priced reply: one pair and the three totals.
constexpr std::size_t Paid_Answer_Size = 1 + 4 + 9 + 3 * 8;

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4 && argc != 5) {
    std::fprintf(stderr, "usage: money_clients CLIENTS ROUNDS SECONDS [STOP_FILE]\n");
    return 2;
  }
  const int clients = std::atoi(argv[1]);
  const int rounds = std::atoi(argv[2]);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(std::atoi(argv[3]));
  const std::filesystem::path stop_file = argc == 5 ? argv[4] : "";
  auto stopped = [&] { return !stop_file.empty() && std::filesystem::exists(stop_file); };
  const std::string login = Login();
  const std::string order = login + Order();
  std::atomic<int> paid{0};
  {
    std::vector<std::jthread> threads;
    for (int t = 0; t < clients; ++t)
      threads.emplace_back([&] {
        for (int r = 0; r < rounds && std::chrono::steady_clock::now() < deadline && !stopped();) {
          try {
            const std::string priced = Exchange(order);
            if (priced.size() < 5) {
              if (stop_file.empty()) return;
              continue;
            }
            // The transaction number ends the answer.
            std::int32_t id = 0;
            for (int i = 3; i >= 0; --i)
              id = (id << 8) | static_cast<unsigned char>(priced[priced.size() - 4 + i]);
            platform::Binary_Writer pay;
            pay.Put_U8(3);
            pay.Put_I32(id);
            if (Exchange(login + pay.Bytes()).size() == Paid_Answer_Size) paid += 1;
            ++r;
          } catch (const std::exception&) {
            // `main` is gone, or not there yet.
            if (stop_file.empty()) return;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
          }
        }
      });
  }
  std::printf("%d\n", paid.load());
  return 0;
}
