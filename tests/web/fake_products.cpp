// A products server for the browser test: answers every connection on a free loopback port
// with a two-product catalogue (one description holding markup) and writes the port it took
// into the file named by its argument. Runs until killed.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>
#include <string>

#include "lib/q/q-main_game.hpp"
#include "platform/binary.hpp"

namespace {

// Derives the tax and the total from one count, the tax being a fifth of it: 7870 gives 1574 and
// 9444. The division drops any remainder.
Q::Main_Game::PRODUCT_CLASS Product(const std::string& name, const std::wstring& description,
                                    std::int64_t ht) {
  Q::Main_Game::PRODUCT_CLASS p;
  p.Product_Name = name;
  p.Product_Description = description;
  p.Product_Page = name + ".html";
  p.Unit_HT = Q::Main_Game::Unit_HT_Type::From_Count(ht);
  p.TVA_Rate = Q::Main_Game::TVA_Rate_Type::From_Count(2000);
  p.Total_TVA = Q::Main_Game::Total_TVA_Type::From_Count(ht / 5);
  p.Total_TTC = Q::Main_Game::Total_TTC_Type::From_Count(ht + ht / 5);
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return 2;
  platform::Binary_Writer answer;
  // The number of products comes first and has to agree with the Write calls that follow.
  answer.Put_I32(2);
  Q::Main_Game::Write(answer, Product("NimbTrade", L"Le commerce <b>automatique</b> & s\u00fbr", 7870));
  Q::Main_Game::Write(answer, Product("Shop", L"<script>alert(1)</script>", 1000));
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  // The port stays zero, which lets the system choose a free one; getsockname then puts the chosen
  // port into the same structure.
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof a;
  if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 || ::listen(fd, 8) != 0 ||
      ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &length) != 0)
    return 1;
  {
    // Written under a temporary name and closed by the end of the block before the rename, so
    // whoever waits for the final name never reads a half-written port.
    std::ofstream port(std::string(argv[1]) + ".tmp");
    port << ntohs(a.sin_port) << '\n';
  }
  std::rename((std::string(argv[1]) + ".tmp").c_str(), argv[1]);
  for (;;) {
    const int c = ::accept(fd, nullptr, nullptr);
    if (c < 0) continue;
    char request[16];
    std::size_t got = 0;
    // A request may arrive in pieces, so reading goes on until 16 bytes are in. A client that
    // closes earlier gets no answer.
    while (got < sizeof request) {
      const ssize_t n = ::recv(c, request + got, sizeof request - got, 0);
      if (n <= 0) break;
      got += static_cast<std::size_t>(n);
    }
    const std::string& bytes = answer.Bytes();
    // MSG_NOSIGNAL keeps a client that has already gone from ending the server with SIGPIPE.
    if (got == sizeof request) ::send(c, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    ::close(c);
  }
}
