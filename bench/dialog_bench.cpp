// The dialog's network against its floors, all in one run:
//   Dialog_Epoch / Dialog_Epoch_Save   one training epoch (two steps, two forward passes, the
//                                      error), from the same weights and seed each time;
//                                      the second with the 10,310,400-byte save.
//   Dialog_Floor_Epoch                 only the arithmetic an epoch needs, on flat arrays.
//   Dialog_Plain_Write(_Sync)          a plain write of the file's size (with fsync, as a save
//                                      that must survive a crash does, and without).
//   Dialog_Request                     a request: weights read, network built, two passes.
//   Dialog_Plain_Read / Dialog_Floor_Forward   its floors.
// Goals: Epoch <= 1.5 Floor_Epoch; Epoch_Save <= Floor_Epoch + 1.5 Plain_Write_Sync;
// Request <= 2 Plain_Read + Floor_Forward.
#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "agents/dialog/grelm-neural_wrapper.hpp"
#include "agents/dialog/ix-neural.hpp"
#include "platform/files.hpp"

namespace {

using Grelm::Neural_Wrapper::NETWORK;
using Grelm::Neural_Wrapper::Pattern;

constexpr int N = 800;
// In the flat arrays below, a row begins with a bias weight, so the hidden layer takes 80 * 801 =
// 64,080 weights and the output layer 800 * 81 = 64,800. That makes 128,880 connections, or 80
// bytes each in the 10,310,400-byte file.
constexpr int H = 80;

// The image in memory is the starting state that benchmarks go back to; the file in the folder may
// be overwritten by them. The process id in the folder's name keeps two simultaneous runs apart.
struct Fixture {
  Fixture() {
    dir = std::filesystem::temp_directory_path() / ("pelora-dialog-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    image = Ix::Neural::Initial_Weights_Image(N, N);
    platform::Save_File(dir / "ixaran.wgt2", image);
    // A sentence of a few words, its answer and the inner answer.
    for (int i : {9, 20, 31, 44, 45, 58}) in1[static_cast<std::size_t>(i)] = 1.0L;
    for (int i : {1, 18, 19, 29, 60}) in2[static_cast<std::size_t>(i)] = 1.0L;
  }
  ~Fixture() { std::filesystem::remove_all(dir); }
  std::filesystem::path dir;
  std::string image;
  std::vector<long double> in1 = std::vector<long double>(N, 0.0L);
  std::vector<long double> in2 = std::vector<long double>(N, 0.0L);
};

// Built on first use and destroyed at program exit, so the folder outlives each benchmark that
// works in it.
Fixture& Shared() {
  static Fixture fixture;
  return fixture;
}

void Epoch(benchmark::State& state, bool save) {
  Fixture& f = Shared();
  // The patterns mirror each other: in1 is to be answered by in2 and in2 by in1, hence the desired
  // vector below is in2 for p == 1.
  NETWORK net(N, N, {Pattern{f.in1, f.in2}, Pattern{f.in2, f.in1}});
  std::vector<std::vector<long double>> smoothed(2, std::vector<long double>(N, 0.0L));
  std::vector<long double> out(N, 0.0L);
  for (auto _ : state) {
    state.PauseTiming();
    // Training changes the weights, so without this reload an iteration would start where the
    // previous one ended. The pause also keeps the two responses that fill smoothed out of the
    // measured time.
    net.Load_Image(f.image);
    net.Generator().Seed({12, 34, 56, 78});
    net.Respond(1, smoothed[0]);
    net.Respond(2, smoothed[1]);
    state.ResumeTiming();
    long double error = 0.0L;
    for (int p = 1; p <= 2; ++p) {
      // The network's own 1-based pattern number, not p, picks the smoothed vector; p selects the
      // response and the desired output that follow.
      net.Train_Step(smoothed[static_cast<std::size_t>(net.Current_Pattern() - 1)]);
      net.Respond(p, out);
      long double sum = 0.0L;
      const auto& desired = p == 1 ? f.in2 : f.in1;
      for (int j = 0; j < N; ++j) sum = sum + (desired[static_cast<std::size_t>(j)] - out[static_cast<std::size_t>(j)]);
      error = error + (sum / N) * (sum / N);
    }
    // Root of the mean of the two squared pattern means: 0.3 and 0.4 give sqrt((0.09 + 0.16) *
    // 0.5), about 0.354. Passing it on here keeps the compiler from dropping the error loop.
    benchmark::DoNotOptimize(sqrtl(error * 0.5L));
    // Inside the timed part. It replaces the fixture's file, yet the next iteration starts from
    // the same weights because it loads f.image.
    if (save) net.Save_Weights(f.dir / "ixaran.wgt2");
  }
}
void BM_Dialog_Epoch(benchmark::State& state) { Epoch(state, false); }
void BM_Dialog_Epoch_Save(benchmark::State& state) { Epoch(state, true); }
BENCHMARK(BM_Dialog_Epoch)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dialog_Epoch_Save)->Unit(benchmark::kMillisecond);

// Flat arrays: weights, the three statistics, node values.
struct Flat {
  std::vector<long double> w, mg, mc, s;
  // mc must start above zero because Update divides by it; where the input is 0 it just decays by
  // the factor 0.99992.
  explicit Flat(std::size_t n) : w(n, 0.01L), mg(n, 0.0L), mc(n, 0.0001L), s(n, 0.002L) {}
};

// Computes tanh(sum / 2) and its derivative from a single exponential, since d is 2 cosh(sum / 2).
// A sum of 0 gives e = 1 and d = 2, so the result is 0 and the derivative 0.5.
inline long double Act(long double sum, long double& derivative) {
  const long double e = expl(sum * 0.5L);
  const long double d = e + 1.0L / e;
  derivative = 2.0L / (d * d);
  return (e - 1.0L / e) / d;
}

// Two forward passes over flat arrays: hidden sums, hidden activations, output sums, output
// activations.
void Forward(const Flat& hid, const Flat& outw, const std::vector<long double>& in,
             std::vector<long double>& hy, std::vector<long double>& hd,
             std::vector<long double>& oy, std::vector<long double>& od) {
  for (int h = 0; h < H; ++h) {
    // Index 0 of the row is the bias, so weight i belongs to input i - 1 and the row stride is N +
    // 1.
    const long double* w = &hid.w[static_cast<std::size_t>(h) * (N + 1)];
    long double s = w[0];
    for (int i = 1; i <= N; ++i) s = s + w[i] * in[static_cast<std::size_t>(i - 1)];
    hy[static_cast<std::size_t>(h)] = Act(s, hd[static_cast<std::size_t>(h)]);
  }
  for (int o = 0; o < N; ++o) {
    const long double* w = &outw.w[static_cast<std::size_t>(o) * (H + 1)];
    long double s = w[0];
    for (int h = 1; h <= H; ++h) s = s + w[h] * hy[static_cast<std::size_t>(h - 1)];
    oy[static_cast<std::size_t>(o)] = Act(s, od[static_cast<std::size_t>(o)]);
  }
}

// The arithmetic of one connection update: the running averages, the step's division, the
// exponentials the saliency needs, and the weight.
inline void Update(Flat& f, std::size_t c, long double x, long double y, long double delta,
                   long double kappa) {
  const long double z = (x * kappa) * (x * kappa);
  f.mc[c] = 0.99992L * f.mc[c] + 0.00008L * z;
  f.mg[c] = 0.9997L * f.mg[c] + 0.0003L * (0.1L * x * delta / 12800.0L);
  // Smoothed gradient over smoothed curvature. From the initial statistics, x = 1, delta = 0.128
  // and kappa = 0.5 give mg = 3e-10 and mc = 0.000119992, a step of about 2.5e-6.
  const long double step = f.mg[c] / f.mc[c];
  const long double F = 2.0L * x * y * f.w[c];
  const long double t = 2.0L * x * y;
  const long double j = t * t;
  long double e;
  // For small j the general formula subtracts nearly equal numbers and at j = 0 divides zero by
  // zero, so its limit is used: (1 - (1 + F) * exp(-F)) / j tends to w * w / 2. With w = 0.01 and
  // j = 1e-6, F is 1e-5 and both forms give about 5e-5.
  if (j < 1e-6L) {
    e = delta * delta + 0.5L * z * f.w[c] * f.w[c] * expl(F);
  } else {
    e = delta * delta + z * (1.0L - (1.0L + F) * expl(-F)) / j * expl(F);
  }
  f.s[c] = 0.99998L * f.s[c] + 0.00002L * e;
  // Applied last, because F and the saliency above need the weight from before the step.
  f.w[c] = f.w[c] + step;
}

void BM_Dialog_Floor_Epoch(benchmark::State& state) {
  Fixture& fx = Shared();
  Flat hid(static_cast<std::size_t>(H) * (N + 1)), outw(static_cast<std::size_t>(N) * (H + 1));
  // Activations carry over from the preceding Forward; before the first one they are zero, so
  // delta and kappa are zero too. Weights and statistics are not reset between iterations.
  std::vector<long double> hy(H), hd(H), oy(N), od(N), a(H), b(H);
  for (auto _ : state) {
    for (int p = 0; p < 2; ++p) {
      const auto& in = p == 0 ? fx.in1 : fx.in2;
      std::fill(a.begin(), a.end(), 0.0L);
      std::fill(b.begin(), b.end(), 0.0L);
      for (int o = 0; o < N; ++o) {
        const long double delta = (0.5L - oy[static_cast<std::size_t>(o)]) * od[static_cast<std::size_t>(o)];
        const long double kappa = od[static_cast<std::size_t>(o)];
        const std::size_t base = static_cast<std::size_t>(o) * (H + 1);
        for (int h = 1; h <= H; ++h) {
          // The back-propagated sums must read the weight before Update changes it on the last
          // line of this loop.
          a[static_cast<std::size_t>(h - 1)] += delta * outw.w[base + static_cast<std::size_t>(h)];
          b[static_cast<std::size_t>(h - 1)] += kappa * outw.w[base + static_cast<std::size_t>(h)];
          Update(outw, base + static_cast<std::size_t>(h), hy[static_cast<std::size_t>(h - 1)], oy[static_cast<std::size_t>(o)], delta, kappa);
        }
        Update(outw, base, 1.0L, oy[static_cast<std::size_t>(o)], delta, kappa);
      }
      // Has to wait for the whole output loop, since a and b are complete only once all 800
      // outputs have added their share.
      for (int h = 0; h < H; ++h) {
        const long double delta = a[static_cast<std::size_t>(h)] * hd[static_cast<std::size_t>(h)];
        const long double kappa = b[static_cast<std::size_t>(h)] * hd[static_cast<std::size_t>(h)];
        const std::size_t base = static_cast<std::size_t>(h) * (N + 1);
        for (int i = 1; i <= N; ++i)
          Update(hid, base + static_cast<std::size_t>(i), in[static_cast<std::size_t>(i - 1)], hy[static_cast<std::size_t>(h)], delta, kappa);
        Update(hid, base, 1.0L, hy[static_cast<std::size_t>(h)], delta, kappa);
      }
      Forward(hid, outw, in, hy, hd, oy, od);
    }
    benchmark::DoNotOptimize(oy.data());
  }
}
BENCHMARK(BM_Dialog_Floor_Epoch)->Unit(benchmark::kMillisecond);

void Plain_Write(benchmark::State& state, bool sync) {
  Fixture& f = Shared();
  const std::filesystem::path path = f.dir / "plain";
  for (auto _ : state) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const char* at = f.image.data();
    std::size_t left = f.image.size();
    // write may accept fewer bytes than asked, so the loop advances by what was taken until
    // nothing is left.
    while (left > 0) {
      const ssize_t n = ::write(fd, at, left);
      if (n <= 0) break;
      at += n;
      left -= static_cast<std::size_t>(n);
    }
    // Without this the timing covers handing the bytes to the system, not their arrival on the
    // storage device.
    if (sync) ::fsync(fd);
    ::close(fd);
  }
}
void BM_Dialog_Plain_Write_Sync(benchmark::State& state) { Plain_Write(state, true); }
void BM_Dialog_Plain_Write(benchmark::State& state) { Plain_Write(state, false); }
BENCHMARK(BM_Dialog_Plain_Write_Sync)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Dialog_Plain_Write)->Unit(benchmark::kMillisecond);

void BM_Dialog_Request(benchmark::State& state) {
  Fixture& f = Shared();
  Ix::Neural::Setting setting;
  setting.Weights_File = f.dir / "ixaran.wgt2";
  // Restores the starting weights, as the saving epoch benchmark leaves trained ones under this
  // same name.
  platform::Save_File(setting.Weights_File, f.image);
  Ix::Neural::NEURAL net(setting);
  std::vector<long double> out(N, 0.0L);
  for (auto _ : state) {
    net.Answer(f.in1, out);
    benchmark::DoNotOptimize(out.data());
  }
}
BENCHMARK(BM_Dialog_Request)->Unit(benchmark::kMillisecond);

void BM_Dialog_Plain_Read(benchmark::State& state) {
  Fixture& f = Shared();
  platform::Save_File(f.dir / "ixaran.wgt2", f.image);
  for (auto _ : state) benchmark::DoNotOptimize(platform::Read_File(f.dir / "ixaran.wgt2").size());
}
BENCHMARK(BM_Dialog_Plain_Read)->Unit(benchmark::kMillisecond);

void BM_Dialog_Floor_Forward(benchmark::State& state) {
  Fixture& fx = Shared();
  Flat hid(static_cast<std::size_t>(H) * (N + 1)), outw(static_cast<std::size_t>(N) * (H + 1));
  std::vector<long double> hy(H), hd(H), oy(N), od(N);
  for (auto _ : state) {
    Forward(hid, outw, fx.in1, hy, hd, oy, od);
    // Forward leaves the weights alone, so this repeats the same work to match a request's two
    // passes.
    Forward(hid, outw, fx.in1, hy, hd, oy, od);
    benchmark::DoNotOptimize(oy.data());
  }
}
BENCHMARK(BM_Dialog_Floor_Forward)->Unit(benchmark::kMillisecond);

}  // namespace
