// A client of main's order server (127.0.0.1:1970) and products server (127.0.0.1:1988) for
// tests/e2e/web_servers_test.sh.
//   hold COUNT STATE_FILE     opens COUNT connections and sends nothing on them; STATE_FILE
//                             then holds "open N closed M" (M: those the server has closed),
//                             rewritten as M changes. Runs until killed, at most 600 s.
//   trickle COUNT PERIOD_MS STATE_FILE ACCOUNT_FILE
//                             opens COUNT connections and sends on each, one byte every
//                             PERIOD_MS, the account's login (again and again, never whole
//                             in time); STATE_FILE as for hold. Runs until every connection
//                             was closed or 300 s passed.
//   cmd ACCOUNT_FILE SECONDS [CLIENT]
//                             places one CMD order (client name CLIENT, else "Ana"), trying
//                             again while the server closes the connection unanswered, for at
//                             most SECONDS; prints "answered after S.SSS s, transaction N" or
//                             fails.
//   products-hold COUNT STATE_FILE DRAIN_FILE
//                             opens COUNT connections to the products server (1988), each with
//                             a 16 KiB receive buffer, sends the request "Products" on each
//                             and reads nothing; STATE_FILE then
//                             holds "open N". Once DRAIN_FILE exists it reads every connection
//                             to its end (at most 120 s) and writes "open N ended E most B":
//                             E connections ended by the server, B the most bytes one got.
//   products SECONDS          asks the products server for the catalogue and reads it whole,
//                             trying again while the server closes the connection unanswered,
//                             for at most SECONDS; prints "answered after S.SSS s, N products,
//                             B bytes" or fails.
//   order ACCOUNT_FILE ITEM...
//                             one CMD order of the program items ITEM (at most ten); prints
//                             "priced HT X TVA Y TTC Z" and then ", transaction N" or ", no
//                             transaction", or fails.
//   pay ACCOUNT_FILE NUMBER   one PAIEMENT of the order NUMBER; prints "paid, total X, HT X
//                             TVA Y TTC Z" when the priced reply comes, else "not paid".
//   validation ACCOUNT_FILE PROGRAM CLIENT
//                             one VALIDATION (program and client names in UTF-8); prints
//                             "priced" and the transaction number when they come, else
//                             "ended unpriced" (the server closed the exchange first).
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <netinet/in.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "model/qod/qod.hpp"
#include "platform/sockets.hpp"
#include "platform/wide.hpp"
#include "web/qodweb/qodweb-client.hpp"

namespace {

using Clock = std::chrono::steady_clock;

Qodweb::Client::Server_Settings Settings(const std::string& account_file) {
  Qodweb::Client::Server_Settings s;
  s.Host = "127.0.0.1";
  s.Port = 1970;
  s.Read_Timeout = std::chrono::seconds(20);
  s.Pause = std::chrono::milliseconds(0);
  s.Account_File = account_file;
  return s;
}

// A registration ordering one NIMBTRADE.
Qod::ENREGISTREMENT_RECORD Registration(const std::wstring& client) {
  Qod::ENREGISTREMENT_RECORD r;
  r.Coordonates.Name = Qod::Fixed(client, Qod::Name_Width);
  r.Coordonates.Email = Qod::Fixed("client@example.org", Qod::Email_Width);
  r.Coordonates.Phone = Qod::Fixed("0102030405", Qod::Phone_Width);
  r.Programs[0] = Qod::Fixed("NIMBTRADE", Qod::Program_Item_Width);
  for (std::size_t i = 1; i < r.Programs.size(); ++i)
    r.Programs[i] = Qod::Fixed("NULL_ITEM", Qod::Program_Item_Width);
  r.Logiciel.Objectif = Qod::Fixed(L"Calculer", Qod::Text_Width);
  return r;
}

void Write_State(const std::string& file, std::size_t open, std::size_t closed) {
  {
    std::ofstream out(file + ".new");
    out << "open " << open << " closed " << closed << "\n";
  }
  std::rename((file + ".new").c_str(), file.c_str());
}

int Hold(std::size_t count, const std::string& state_file) {
  platform::Sockets::Raise_Open_Files_Limit();
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(1970);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  std::vector<pollfd> fds;
  for (std::size_t i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("connect");
      return 1;
    }
    fds.push_back({fd, POLLIN, 0});
  }
  std::size_t closed = 0;
  Write_State(state_file, fds.size(), closed);
  const auto end = Clock::now() + std::chrono::seconds(600);
  while (Clock::now() < end) {
    if (::poll(fds.data(), fds.size(), 200) <= 0) continue;
    std::size_t now_closed = 0;
    for (auto& p : fds) {
      if (p.fd < 0) {
        ++now_closed;
        continue;
      }
      if (p.revents == 0) continue;
      char byte;
      // Nothing is ever sent to an idle client: readable means the server closed it.
      if (::recv(p.fd, &byte, 1, MSG_DONTWAIT) <= 0) {
        ::close(p.fd);
        p.fd = -1;
        ++now_closed;
      }
    }
    if (now_closed != closed) Write_State(state_file, fds.size(), closed = now_closed);
  }
  return 0;
}

// The login bytes the site sends: the account name and the digest of the account file.
std::string Login_Bytes(const std::string& account_file) {
  std::ifstream in(account_file);
  std::string name, digest;
  std::getline(in, name);
  std::getline(in, digest);
  platform::Binary_Writer out;
  out.Put_String(name);
  out.Put_String(digest);
  return out.Take();
}

int Trickle(std::size_t count, int period_ms, const std::string& state_file,
            const std::string& account_file) {
  platform::Sockets::Raise_Open_Files_Limit();
  const std::string login = Login_Bytes(account_file);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(1970);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const auto period = std::chrono::milliseconds(period_ms);
  struct Trickler {
    std::size_t sent = 0;
    Clock::time_point next;
  };
  std::vector<pollfd> fds;
  std::vector<Trickler> state;
  auto send_next = [&](std::size_t i) {
    const char byte = login[state[i].sent % login.size()];
    if (::send(fds[i].fd, &byte, 1, MSG_NOSIGNAL | MSG_DONTWAIT) == 1) ++state[i].sent;
    state[i].next = Clock::now() + period;
  };
  for (std::size_t i = 0; i < count; ++i) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
      std::perror("connect");
      return 1;
    }
    fds.push_back({fd, POLLIN, 0});
    state.emplace_back();
    send_next(i);
  }
  std::size_t closed = 0;
  Write_State(state_file, fds.size(), closed);
  const auto end = Clock::now() + std::chrono::seconds(300);
  while (Clock::now() < end && closed < fds.size()) {
    ::poll(fds.data(), fds.size(), 50);
    std::size_t now_closed = 0;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      pollfd& p = fds[i];
      if (p.fd >= 0 && p.revents != 0) {
        char byte;
        // The login is never whole, so nothing is ever answered: readable means closed.
        if (::recv(p.fd, &byte, 1, MSG_DONTWAIT) <= 0) {
          ::close(p.fd);
          p.fd = -1;
        }
      }
      if (p.fd < 0) {
        ++now_closed;
        continue;
      }
      if (Clock::now() >= state[i].next) send_next(i);
    }
    if (now_closed != closed) Write_State(state_file, fds.size(), closed = now_closed);
  }
  return 0;
}

int Cmd(const std::string& account_file, double seconds, const std::wstring& client) {
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    try {
      auto stream = Qodweb::Client::Connect_Main_Server(Settings(account_file));
      if (!Qodweb::Client::Login_Main_Server(*stream, Settings(account_file))) {
        std::cout << "login refused\n";
        return 1;
      }
      stream->Write(std::string(1, static_cast<char>(platform::Pos(Qod::command_enum::CMD))));
      Qodweb::Client::Write_Order_Block(*stream, Registration(client));
      platform::Binary_Reader in(*stream);
      const auto reply = Qodweb::Client::Read_Price_Reply(in, /*guarded=*/false);
      const std::int32_t id = Qodweb::Client::Read_Natural(in);
      const double after = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("answered after %.3f s, transaction %d, total%s\n", after, id,
                  reply.TTC.Image().c_str());
      return 0;
    } catch (const std::exception&) {
      // Closed unanswered (no free slot): a form sent again a moment later.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::cout << "not answered within " << seconds << " s\n";
  return 1;
}

// A connection whose receive buffer is small (16 KiB), so that what it does not read stays on
// the server's side.
int Connect_Raw(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(port);
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  const int buffer = 16 << 10;
  if (fd >= 0) ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
  if (fd < 0 || ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    std::perror("connect");
    std::exit(1);
  }
  return fd;
}

std::string Products_Request() {
  platform::Binary_Writer request;
  request.Put_String("Products");
  return request.Take();
}

int Products_Hold(std::size_t count, const std::string& state_file, const std::string& drain_file) {
  platform::Sockets::Raise_Open_Files_Limit();
  const std::string request = Products_Request();
  std::vector<int> fds;
  for (std::size_t i = 0; i < count; ++i) {
    fds.push_back(Connect_Raw(1988));
    if (::send(fds.back(), request.data(), request.size(), MSG_NOSIGNAL) !=
        static_cast<ssize_t>(request.size())) {
      std::perror("send");
      return 1;
    }
  }
  {
    std::ofstream out(state_file + ".new");
    out << "open " << fds.size() << "\n";
  }
  std::rename((state_file + ".new").c_str(), state_file.c_str());
  while (::access(drain_file.c_str(), F_OK) != 0)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::vector<pollfd> polled;
  for (int fd : fds) polled.push_back({fd, POLLIN, 0});
  std::vector<std::size_t> got(fds.size(), 0);
  std::size_t ended = 0;
  std::vector<char> buffer(1 << 16);
  const auto end = Clock::now() + std::chrono::seconds(120);
  while (ended < polled.size() && Clock::now() < end) {
    if (::poll(polled.data(), polled.size(), 200) <= 0) continue;
    for (std::size_t i = 0; i < polled.size(); ++i) {
      pollfd& p = polled[i];
      if (p.fd < 0 || p.revents == 0) continue;
      const ssize_t n = ::recv(p.fd, buffer.data(), buffer.size(), MSG_DONTWAIT);
      if (n > 0) {
        got[i] += static_cast<std::size_t>(n);
      } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
        ::close(p.fd);
        p.fd = -1;  // poll skips it from now on
        ++ended;
      }
    }
  }
  std::size_t most = 0;
  for (std::size_t n : got) most = std::max(most, n);
  {
    std::ofstream out(state_file + ".new");
    out << "open " << fds.size() << " ended " << ended << " most " << most << "\n";
  }
  std::rename((state_file + ".new").c_str(), state_file.c_str());
  return 0;
}

int Products(double seconds) {
  const auto start = Clock::now();
  const auto end = start + std::chrono::duration<double>(seconds);
  while (Clock::now() < end) {
    try {
      auto stream = platform::Sockets::Connect_Local(1988);
      stream->Set_Read_Deadline(std::chrono::time_point_cast<Clock::duration>(end));
      stream->Write(Products_Request());
      std::size_t bytes = 4;
      std::int32_t count;
      char four[4];
      stream->Read_Exact(four, 4);
      std::memcpy(&count, four, 4);
      std::string skipped;
      for (std::int32_t p = 0; p < count; ++p) {
        for (int text = 0; text < 3; ++text) {
          std::int32_t bounds[2];
          stream->Read_Exact(reinterpret_cast<char*>(bounds), 8);
          const std::int64_t length = std::max<std::int64_t>(0, std::int64_t{bounds[1]} - bounds[0] + 1);
          skipped.resize(static_cast<std::size_t>(length) * 2);
          stream->Read_Exact(skipped.data(), skipped.size());
          bytes += 8 + skipped.size();
        }
        char amounts[24];
        stream->Read_Exact(amounts, 24);
        bytes += 24;
      }
      const double after = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("answered after %.3f s, %d products, %zu bytes\n", after, count, bytes);
      return 0;
    } catch (const std::exception&) {
      // Closed unanswered (no free slot): the page asked again a moment later.
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  std::cout << "not answered within " << seconds << " s\n";
  return 1;
}

// The three totals of a reply as a page shows them.
std::string Totals(const Qodweb::Client::Price_Reply& reply) {
  return "HT" + reply.HT.Image() + " TVA" + reply.TVA.Image() + " TTC" + reply.TTC.Image();
}

int Order(const std::string& account_file, const std::vector<std::string>& items) {
  auto stream = Qodweb::Client::Connect_Main_Server(Settings(account_file));
  if (!Qodweb::Client::Login_Main_Server(*stream, Settings(account_file))) {
    std::cout << "login refused\n";
    return 1;
  }
  Qod::ENREGISTREMENT_RECORD record = Registration(L"Ana");
  for (std::size_t i = 0; i < record.Programs.size(); ++i)
    record.Programs[i] = Qod::Fixed(i < items.size() ? items[i] : "NULL_ITEM", Qod::Program_Item_Width);
  stream->Write(std::string(1, static_cast<char>(platform::Pos(Qod::command_enum::CMD))));
  Qodweb::Client::Write_Order_Block(*stream, record);
  platform::Binary_Reader in(*stream);
  const auto reply = Qodweb::Client::Read_Price_Reply(in, /*guarded=*/false);
  std::cout << "priced " << Totals(reply);
  try {
    std::cout << ", transaction " << Qodweb::Client::Read_Natural(in) << "\n";
  } catch (const platform::End_Error&) {
    std::cout << ", no transaction\n";
  }
  return 0;
}

int Pay(const std::string& account_file, std::int32_t number) {
  auto stream = Qodweb::Client::Connect_Main_Server(Settings(account_file));
  if (!Qodweb::Client::Login_Main_Server(*stream, Settings(account_file))) {
    std::cout << "login refused\n";
    return 1;
  }
  platform::Binary_Writer request;
  request.Put_U8(static_cast<std::uint8_t>(platform::Pos(Qod::command_enum::PAIEMENT)));
  request.Put_I32(number);
  stream->Write(request.Bytes());
  platform::Binary_Reader in(*stream);
  try {
    const auto reply = Qodweb::Client::Read_Price_Reply(in, /*guarded=*/false);
    std::cout << "paid, total" << reply.TTC.Image() << ", " << Totals(reply) << "\n";
  } catch (const platform::End_Error&) {
    std::cout << "not paid\n";
  }
  return 0;
}

int Validation(const std::string& account_file, const std::string& program,
               const std::string& client) {
  auto stream = Qodweb::Client::Connect_Main_Server(Settings(account_file));
  if (!Qodweb::Client::Login_Main_Server(*stream, Settings(account_file))) {
    std::cout << "login refused\n";
    return 1;
  }
  stream->Write(std::string(1, static_cast<char>(platform::Pos(Qod::command_enum::VALIDATION))));
  Qod::ENREGISTREMENT_RECORD record = Registration(platform::From_UTF8(client));
  record.Solution_Model.Program_Name = Qod::Fixed(platform::From_UTF8(program), Qod::Name_Width);
  record.Solution_Model.Formule = Qod::solution_enum::APPLICATION;
  stream->Write(Qod::Image_Of(record));
  platform::Binary_Reader in(*stream);
  Qod::Read(in, record);
  platform::Binary_Writer number;
  number.Put_I32(0);  // no earlier order to replace
  stream->Write(number.Bytes());
  Qodweb::Client::Write_Order_Block(*stream, record);
  try {
    const auto reply = Qodweb::Client::Read_Price_Reply(in, /*guarded=*/false);
    std::cout << "priced, total" << reply.TTC.Image() << "\n";
  } catch (const platform::End_Error&) {
    std::cout << "ended unpriced\n";
    return 0;
  }
  try {
    std::cout << "transaction " << Qodweb::Client::Read_Natural(in) << "\n";
  } catch (const platform::End_Error&) {
    std::cout << "no transaction\n";
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> a(argv + 1, argv + argc);
  try {
    if (a.size() == 3 && a[0] == "hold") return Hold(std::stoul(a[1]), a[2]);
    if (a.size() == 5 && a[0] == "trickle")
      return Trickle(std::stoul(a[1]), std::stoi(a[2]), a[3], a[4]);
    if ((a.size() == 3 || a.size() == 4) && a[0] == "cmd")
      return Cmd(a[1], std::stod(a[2]), a.size() == 4 ? platform::From_UTF8(a[3]) : L"Ana");
    if (a.size() == 4 && a[0] == "products-hold") return Products_Hold(std::stoul(a[1]), a[2], a[3]);
    if (a.size() == 2 && a[0] == "products") return Products(std::stod(a[1]));
    if (a.size() == 3 && a[0] == "pay") return Pay(a[1], std::stoi(a[2]));
    if (a.size() >= 3 && a.size() <= 12 && a[0] == "order")
      return Order(a[1], std::vector<std::string>(a.begin() + 2, a.end()));
    if (a.size() == 4 && a[0] == "validation") return Validation(a[1], a[2], a[3]);
  } catch (const std::exception& error) {
    std::cout << "error: " << error.what() << "\n";
    return 1;
  }
  std::cerr << "usage: web_servers_client hold COUNT STATE_FILE | "
               "trickle COUNT PERIOD_MS STATE_FILE ACCOUNT_FILE | cmd ACCOUNT_FILE SECONDS [CLIENT] | "
               "products-hold COUNT STATE_FILE DRAIN_FILE | products SECONDS | "
               "order ACCOUNT_FILE ITEM... | pay ACCOUNT_FILE NUMBER | "
               "validation ACCOUNT_FILE PROGRAM CLIENT\n";
  return 2;
}
