// The servers under many clients at once, over loopback to their real ports.
//
// Products: every answer carries 1.6 s of the exchange's own pauses (0.2 s before the request
// is read, 0.2 s before and after the count, 0.1 s after each of the 10 products), so N clients
// served side by side can at best get N answers in 1.6 s. The floor is measured in the same
// run: the same N client threads, each only pausing 1.6 s. The ratio (floor round time /
// served round time) tells what the server adds; 500 is the slot table.
// Orders: 32 clients place a CMD order at once, each pausing as a form does (0.2 s before it
// sends its order); the floor is the same 32 threads only pausing 0.2 s.
// Clients connect as a plain blocking client does: a connection request dropped by a full
// backlog would be sent again by the system only after 1 s. "listen_overflows" counts the
// requests a full backlog dropped, 0 expected (run it in a network namespace of its own:
// `unshare -rn sh -c 'ip link set lo up; build/bench/pelora_bench --benchmark_filter=Answers|Orders'`).
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/files.hpp"
#include "platform/sha1.hpp"
#include "platform/sockets.hpp"
#include "servers/q-servers.hpp"

namespace {

namespace fs = std::filesystem;

std::string Read_To_End(platform::Sockets::Stream& stream) {
  std::string answer;
  try {
    for (char c;;) {
      stream.Read_Exact(&c, 1);
      answer.push_back(c);
    }
  } catch (const platform::End_Error&) {
  }
  return answer;
}

// TcpExt ListenOverflows of this network namespace; -1 when unreadable.
double Listen_Overflows() {
  std::ifstream file("/proc/self/net/netstat");
  std::string names, values;
  while (std::getline(file, names) && std::getline(file, values)) {
    if (!names.starts_with("TcpExt:")) continue;
    std::istringstream n(names), v(values);
    for (std::string name, value; n >> name && v >> value;)
      if (name == "ListenOverflows") return std::stod(value);
  }
  return -1;
}

// A controller serving a catalogue of 10 products from a scratch folder.
class Running_Servers {
 public:
  Running_Servers() {
    std::string pattern = (fs::temp_directory_path() / "servers_bench_XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp");
    folder_ = pattern;
    platform::Save_File(folder_ / "qod-account.txt",
                        "bench\n" + platform::Sha1_Hex("bench") + "\n");
    fs::permissions(folder_ / "qod-account.txt", fs::perms::owner_read | fs::perms::owner_write);
    for (int i = 0; i < 10; ++i) {
      auto p = std::make_shared<Q::Main_Game::PRODUCT_CLASS>();
      p->Product_Name = "Product" + std::to_string(i);
      p->Product_Description = L"A product of the catalogue";
      p->Product_Page = "Product" + std::to_string(i) + ".html";
      table_.Append(p);
    }
    Q::Servers::Settings settings;
    settings.Folder = folder_;
    settings.Products = &catalogue_;
    server_ = std::make_unique<Q::Servers::Server_Controller>(settings);
    server_->Initialize.Call();
    server_->Start.Call();
  }
  ~Running_Servers() {
    Q::Servers::Ctrl_C_Process(*server_, nullptr);
    server_.reset();
    fs::remove_all(folder_);
  }

 private:
  fs::path folder_;
  Q::Main_Game::main_game table_{10};
  Q::Servers::Catalogue catalogue_{table_, {}};
  std::unique_ptr<Q::Servers::Server_Controller> server_;
};

// Runs `clients` threads at once, each doing `exchange`; answers the wall time of the round.
template <class Exchange>
double Round(int clients, Exchange exchange) {
  const auto start = std::chrono::steady_clock::now();
  {
    std::vector<std::jthread> threads;
    threads.reserve(static_cast<std::size_t>(clients));
    for (int i = 0; i < clients; ++i) threads.emplace_back(exchange);
  }
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_Products_Answers(benchmark::State& state) {
  Running_Servers servers;
  const int clients = static_cast<int>(state.range(0));
  const double overflows = Listen_Overflows();
  platform::Binary_Writer request;
  request.Put_String("Products");
  std::atomic<int> short_answers{0};
  double seconds = 0;
  for (auto _ : state) {
    const double round = Round(clients, [&] {
      auto stream = platform::Sockets::Connect_Local(Q::Servers::Products_Port);
      stream->Write(request.Bytes());
      if (Read_To_End(*stream).size() < 4) ++short_answers;
    });
    state.SetIterationTime(round);
    seconds += round;
  }
  const double rate = clients * static_cast<double>(state.iterations()) / seconds;
  const double floor = clients / Round(clients, [] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1600));
  });
  state.counters["answers_per_s"] = rate;
  state.counters["floor_per_s"] = floor;
  state.counters["ratio"] = rate / floor;
  state.counters["short_answers"] = short_answers.load();
  state.counters["listen_overflows"] = Listen_Overflows() - overflows;
}
BENCHMARK(BM_Products_Answers)->Arg(32)->Arg(500)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_Cmd_Orders(benchmark::State& state) {
  Running_Servers servers;
  const int clients = 32;
  const double overflows = Listen_Overflows();
  constexpr auto form_pause = std::chrono::milliseconds(200);
  platform::Binary_Writer order;
  order.Put_String("bench");
  order.Put_String(platform::Sha1_Hex("bench"));
  order.Put_U8(1);
  order.Put_Wide_String(std::wstring(32, L'N'));
  order.Put_String(std::string(48, 'e'));
  order.Put_Wide_String(std::wstring(64, L'A'));
  order.Put_String(std::string(16, '0'));
  for (int i = 0; i < 10; ++i) order.Put_String(i == 0 ? "NIMBRUNNER              " : "NULL_ITEM               ");
  for (int i = 0; i < 4; ++i) order.Put_Wide_String(std::wstring(255, L' '));
  std::atomic<int> unanswered{0};
  double seconds = 0;
  for (auto _ : state) {
    const double round = Round(clients, [&] {
      auto stream = platform::Sockets::Connect_Local(Q::Servers::Main_Port);
      std::this_thread::sleep_for(form_pause);
      stream->Write(order.Bytes());
      if (Read_To_End(*stream).size() != 1 + 4 + 9 + 24 + 4) ++unanswered;
    });
    state.SetIterationTime(round);
    seconds += round;
  }
  const double rate = clients * static_cast<double>(state.iterations()) / seconds;
  const double floor = clients / Round(clients, [&] { std::this_thread::sleep_for(form_pause); });
  state.counters["orders_per_s"] = rate;
  state.counters["floor_per_s"] = floor;
  state.counters["ratio"] = rate / floor;
  state.counters["unanswered"] = unanswered.load();
  state.counters["listen_overflows"] = Listen_Overflows() - overflows;
}
BENCHMARK(BM_Cmd_Orders)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
