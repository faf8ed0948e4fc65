/*
 * Trains and runs a network with one hidden layer whose links each carry a weight, running
 * averages and an active flag. Respond loads a pattern and keeps the node outputs and slopes;
 * Train_Step reads these, so it must follow a Respond, and updates every link, which may switch it
 * on or off. All links lie in one block of fixed-layout records, in the order the loops read them.
 * Saving writes each record field by field, while loading copies bytes straight into the block and
 * then rewrites the flags, so the stored and in-memory layouts must match.
 */
#include "agents/dialog/grelm-neural_wrapper.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace Grelm::Neural_Wrapper {

namespace {

constexpr std::size_t Real_Bytes = 10;

inline long double Clamp(long double v, long double low, long double high) {
  return v < low ? low : (v > high ? high : v);
}

void Put_Real(long double value, char* bytes) { std::memcpy(bytes, &value, Real_Bytes); }

long double Get_Real(const char* bytes) {
  long double value = 0.0L;
  std::memcpy(&value, bytes, Real_Bytes);
  return value;
}

}  // namespace

void Write_Record(const CONNECTION_RECORD& Record, char* Bytes) {
  // Clears the padding too, so equal networks give identical bytes. The offsets 0, 16, 32, 48 and
  // 64 have to be those of the struct in memory, because the loads copy files straight over it.
  std::memset(Bytes, 0, Record_Size);
  Put_Real(Record.Weight, Bytes);
  Bytes[16] = Record.Active ? 1 : 0;
  Put_Real(Record.Saliency, Bytes + 32);
  Put_Real(Record.Mean_Gradient, Bytes + 48);
  Put_Real(Record.Mean_Curvature, Bytes + 64);
}

CONNECTION_RECORD Read_Record(const char* Bytes) {
  CONNECTION_RECORD record;
  record.Weight = Get_Real(Bytes);
  record.Active = Bytes[16] != 0;
  record.Saliency = Get_Real(Bytes + 32);
  record.Mean_Gradient = Get_Real(Bytes + 48);
  record.Mean_Curvature = Get_Real(Bytes + 64);
  return record;
}

Constants Constants_Of(int Ni, int No, int Np) {
  // With Ni = 10, No = 4 and 20 patterns, p is 320, q is 80 and s is 1280. Each Keep and Inv pair
  // sums to 1 and weighs a running average: Keep_Q = 0.9875 and Inv_Q = 0.0125.
  const long double p = 16.0L * static_cast<long double>(std::max({Ni, No, Np}));
  const long double q = p / 4.0L;
  const long double s = 4.0L * p;
  return Constants{p, q, s, 1.0L / p, 1.0L - 1.0L / p, 1.0L / q, 1.0L - 1.0L / q, 1.0L / s,
                   1.0L - 1.0L / s};
}

void Update_Connection(CONNECTION_RECORD& C, long double X, long double Y, long double Delta,
                       long double Kappa, const Constants& K) {
  const long double w = C.Weight;
  const long double xk = X * Kappa;
  const long double z = xk * xk;
  C.Mean_Curvature = K.Keep_P * C.Mean_Curvature + K.Inv_P * z;
  C.Mean_Gradient = K.Keep_Q * C.Mean_Gradient + K.Inv_Q * (0.1L * X * Delta / K.P);
  // A vanished curvature gives no step rather than an infinite or undefined one.
  const long double step =
      C.Mean_Curvature == 0.0L ? 0.0L : Clamp(C.Mean_Gradient / C.Mean_Curvature, -100.0L, 100.0L);
  const long double f = 2.0L * X * Y * w;
  const long double i = Clamp(f, -100.0L, 100.0L);
  const long double two_xy = 2.0L * X * Y;
  const long double j = two_xy * two_xy;
  long double e;
  // For a tiny j the other branch would divide by zero or lose its digits. As i = two_xy * w goes
  // to 0, 1 - (1 + i) * exp(-i) tends to i * i / 2, and over j that is w * w / 2, the factor used
  // here.
  if (j < 1e-6L) {
    e = Delta * Delta + 0.5L * z * (w * w) * expl(f);
  } else {
    e = Delta * Delta + z * (1.0L - (1.0L + i) * expl(-i)) / j * expl(f);
  }
  C.Saliency = K.Keep_S * C.Saliency + K.Inv_S * e;
  // Two thresholds keep a link from flickering: at a saliency of 0.0015 an active link stays on
  // and an inactive one stays off. Inactive links are still updated, which is how they can return.
  C.Active = C.Active ? C.Saliency > 0.001L : C.Saliency > 0.002L;
  C.Weight = Clamp(w + step, -100.0L, 100.0L);
}

// Output is tanh(S / 2) and the derivative its slope, (1 - Output * Output) / 2: S = 2 gives about
// 0.762 and 0.210. The clamp keeps the exponentials finite for huge sums.
Activation Activate(long double S) {
  const long double t = Clamp(S * 0.5L, -300.0L, 300.0L);
  if (t == 0.0L) return Activation{0.0L, 0.5L};
  const long double e = expl(t);
  const long double sum = e + 1.0L / e;
  return Activation{(e - 1.0L / e) / sum, 2.0L / (sum * sum)};
}

void NETWORK::Free::operator()(CONNECTION_RECORD* p) const { std::free(p); }

// The block holds the input-to-hidden links first, grouped by input; then for each hidden node its
// bias followed by its links to the outputs, width_ records; and last the output biases. k_ reads
// Patterns.size(), so it has to be initialised before patterns_ takes the vector.
NETWORK::NETWORK(int Ni, int No, std::vector<Pattern> Patterns, bool Initial)
    : ni_(Ni),
      no_(No),
      k_(Constants_Of(Ni, No, static_cast<int>(Patterns.size()))),
      patterns_(std::move(Patterns)),
      count_(static_cast<std::size_t>(Hidden_Nodes) * static_cast<std::size_t>(Ni) +
             static_cast<std::size_t>(Hidden_Nodes) * static_cast<std::size_t>(No + 1) +
             static_cast<std::size_t>(No)),
      hidden_base_(static_cast<std::size_t>(Hidden_Nodes) * static_cast<std::size_t>(Ni)),
      width_(static_cast<std::size_t>(No + 1)),
      hidden_output_(Hidden_Nodes, 0.0L),
      hidden_derivative_(Hidden_Nodes, 0.0L),
      output_output_(static_cast<std::size_t>(No), 0.0L),
      output_derivative_(static_cast<std::size_t>(No), 0.0L),
      input_(static_cast<std::size_t>(Ni), 0.0L),
      desired_(static_cast<std::size_t>(No), 0.0L),
      delta_(static_cast<std::size_t>(No), 0.0L),
      kappa_(static_cast<std::size_t>(No), 0.0L) {
  static_assert(sizeof(CONNECTION_RECORD) == Record_Size && alignof(CONNECTION_RECORD) == 16);
  if (Ni < 0 || No < 0) PLATFORM_RAISE(platform::Constraint_Error);
  for (const Pattern& p : patterns_)
    if (p.Input.size() != static_cast<std::size_t>(Ni) ||
        p.Desired.size() != static_cast<std::size_t>(No))
      PLATFORM_RAISE(platform::Constraint_Error);
  // Raw storage: a load fills every byte, so a network built to be loaded skips the
  // initialisation of 10 MB it would overwrite at once.
  void* memory = std::aligned_alloc(alignof(CONNECTION_RECORD),
                                    std::max<std::size_t>(count_, 1) * Record_Size);
  if (memory == nullptr) throw std::bad_alloc();
  records_.reset(static_cast<CONNECTION_RECORD*>(memory));
  // Without Initial the records hold indeterminate values until a load fills them, so neither
  // Respond nor Train_Step may run before that.
  if (Initial) std::uninitialized_fill_n(records_.get(), count_, CONNECTION_RECORD{});
}

// Nodes count from 1 and I = 0 means the bias of H, which sits at the head of that hidden node's
// run of output links. The caller keeps the indices in range.
CONNECTION_RECORD& NETWORK::Hidden_Connection(int H, int I) {
  if (I == 0) return records_[hidden_base_ + static_cast<std::size_t>(H - 1) * width_];
  return records_[static_cast<std::size_t>(I - 1) * Hidden_Nodes + static_cast<std::size_t>(H - 1)];
}

CONNECTION_RECORD& NETWORK::Output_Connection(int O, int H) {
  if (H == 0)
    return records_[hidden_base_ + Hidden_Nodes * width_ + static_cast<std::size_t>(O - 1)];
  // Slot 0 of each run is the hidden node's bias, so O is used unshifted: with No = 3, O = 2 and H
  // = 3 give hidden_base_ + 2 * 4 + 2.
  return records_[hidden_base_ + static_cast<std::size_t>(H - 1) * width_ + static_cast<std::size_t>(O)];
}

Activation NETWORK::Hidden_Node(int H) const {
  const auto h = static_cast<std::size_t>(H - 1);
  return Activation{hidden_output_.at(h), hidden_derivative_.at(h)};
}

Activation NETWORK::Output_Node(int O) const {
  const auto o = static_cast<std::size_t>(O - 1);
  return Activation{output_output_.at(o), output_derivative_.at(o)};
}

// Every node's sum is its bias, then its links in index order; the loops run over the
// connections in memory order, each node's sum still taking its terms in that order.
void NETWORK::Respond(int Pattern, std::span<long double> Output) {
  if (Pattern < 1 || Pattern > Patterns() || Output.size() < static_cast<std::size_t>(no_))
    PLATFORM_RAISE(platform::Constraint_Error);
  current_ = Pattern;
  const auto& p = patterns_[static_cast<std::size_t>(Pattern - 1)];
  std::copy(p.Input.begin(), p.Input.end(), input_.begin());
  std::copy(p.Desired.begin(), p.Desired.end(), desired_.begin());
  const CONNECTION_RECORD* r = records_.get();
  long double s[Hidden_Nodes];
  for (std::size_t h = 0; h < Hidden_Nodes; ++h) {
    const CONNECTION_RECORD& bias = r[hidden_base_ + h * width_];
    s[h] = bias.Active ? bias.Weight : 0.0L;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(ni_); ++i) {
    const long double x = input_[i];
    const CONNECTION_RECORD* c = r + i * Hidden_Nodes;
    for (std::size_t h = 0; h < Hidden_Nodes; ++h)
      if (c[h].Active) s[h] = s[h] + c[h].Weight * x;
  }
  for (std::size_t h = 0; h < Hidden_Nodes; ++h) {
    const Activation a = Activate(s[h]);
    hidden_output_[h] = a.Output;
    hidden_derivative_[h] = a.Derivative;
  }
  const std::size_t no = static_cast<std::size_t>(no_);
  const CONNECTION_RECORD* biases = r + hidden_base_ + Hidden_Nodes * width_;
  for (std::size_t o = 0; o < no; ++o) Output[o] = biases[o].Active ? biases[o].Weight : 0.0L;
  for (std::size_t h = 0; h < Hidden_Nodes; ++h) {
    const long double y = hidden_output_[h];
    const CONNECTION_RECORD* c = r + hidden_base_ + h * width_ + 1;
    for (std::size_t o = 0; o < no; ++o)
      if (c[o].Active) Output[o] = Output[o] + c[o].Weight * y;
  }
  for (std::size_t o = 0; o < no; ++o) {
    const Activation a = Activate(Output[o]);
    output_output_[o] = a.Output;
    output_derivative_[o] = a.Derivative;
    Output[o] = a.Output;
  }
}

// Each connection's update reads only its own record and the node values, so the updates run
// in memory order; the draws of the generator and the sums of the back-propagated terms keep
// the order of the output nodes.
void NETWORK::Train_Step(std::span<long double> Smoothed) {
  const std::size_t no = static_cast<std::size_t>(no_);
  if (Smoothed.size() < no) PLATFORM_RAISE(platform::Constraint_Error);
  for (std::size_t o = 0; o < no; ++o) {
    // Smoothed carries a running average of the desired values from call to call, so the caller
    // must keep it. With Inv_Q = 0.0125, a desired 1 moves it from 0 to 0.0125.
    Smoothed[o] = k_.Keep_Q * Smoothed[o] + k_.Inv_Q * desired_[o];
    const long double k = Clamp(output_derivative_[o], -100.0L, 100.0L);
    const long double r1 = random_.Random();
    delta_[o] = (Smoothed[o] - output_output_[o] + (0.002L * r1 - 0.001L)) * k;
    const long double r2 = random_.Random();
    kappa_[o] = k + (0.002L * r2 - 0.001L);
  }
  CONNECTION_RECORD* r = records_.get();
  long double a[Hidden_Nodes];
  long double b[Hidden_Nodes];
  for (std::size_t h = 0; h < Hidden_Nodes; ++h) {
    const long double x = hidden_output_[h];
    CONNECTION_RECORD* c = r + hidden_base_ + h * width_ + 1;
    long double error_part = 0.0L;
    long double slope_part = 0.0L;
    for (std::size_t o = 0; o < no; ++o) {
      // The back-propagated pair uses the weight before this step's update.
      if (c[o].Active) {
        error_part = error_part + delta_[o] * c[o].Weight;
        slope_part = slope_part + kappa_[o] * c[o].Weight;
      } else {
        error_part = error_part + 0.0L;
        slope_part = slope_part + 0.0L;
      }
      Update_Connection(c[o], x, output_output_[o], delta_[o], kappa_[o], k_);
    }
    a[h] = error_part;
    b[h] = slope_part;
  }
  CONNECTION_RECORD* biases = r + hidden_base_ + Hidden_Nodes * width_;
  // A bias is trained as a link whose input is constantly 1.
  for (std::size_t o = 0; o < no; ++o)
    Update_Connection(biases[o], 1.0L, output_output_[o], delta_[o], kappa_[o], k_);

  long double delta[Hidden_Nodes];
  long double kappa[Hidden_Nodes];
  bool any_active[Hidden_Nodes];
  for (std::size_t h = 0; h < Hidden_Nodes; ++h) {
    delta[h] = a[h] * hidden_derivative_[h];
    kappa[h] = Clamp(b[h] * hidden_derivative_[h], -100.0L, 100.0L);
    any_active[h] = false;
  }
  for (std::size_t i = 0; i < static_cast<std::size_t>(ni_); ++i) {
    const long double x = input_[i];
    CONNECTION_RECORD* c = r + i * Hidden_Nodes;
    for (std::size_t h = 0; h < Hidden_Nodes; ++h) {
      Update_Connection(c[h], x, hidden_output_[h], delta[h], kappa[h], k_);
      any_active[h] = any_active[h] || c[h].Active;
    }
  }
  for (std::size_t h = 0; h < Hidden_Nodes; ++h) {
    CONNECTION_RECORD& bias = r[hidden_base_ + h * width_];
    Update_Connection(bias, 1.0L, hidden_output_[h], delta[h], kappa[h], k_);
    // A hidden node with no active input link loses its bias too; this comes after the update,
    // which may have set the flag again.
    if (!any_active[h]) bias.Active = false;
  }
}

std::string NETWORK::Weights_Image() const {
  std::string image(count_ * Record_Size, '\0');
  for (std::size_t n = 0; n < count_; ++n) Write_Record(records_[n], image.data() + n * Record_Size);
  return image;
}

void NETWORK::Normalize_Active() {
  auto* bytes = reinterpret_cast<unsigned char*>(records_.get());
  for (std::size_t n = 0; n < count_; ++n) {
    // The byte is read as unsigned char because a file may hold something other than 0 or 1, which
    // a bool must not contain; 255 becomes true.
    const bool active = bytes[n * Record_Size + 16] != 0;
    records_[n].Active = active;
  }
}

void NETWORK::Load_Image(std::string_view Image) {
  if (Image.size() < count_ * Record_Size) throw platform::End_Error("weights file too short");
  std::memcpy(static_cast<void*>(records_.get()), Image.data(), count_ * Record_Size);
  Normalize_Active();
}

void NETWORK::Load_Weights(const std::filesystem::path& File) {
  int fd;
  do {
    fd = ::open(File.c_str(), O_RDONLY | O_CLOEXEC);
  } while (fd < 0 && errno == EINTR);
  if (fd < 0)
    throw platform::Io_Error("cannot open " + File.string() + ": " + std::strerror(errno));
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{fd};
  // Reads straight into the records, so a failure midway leaves them partly overwritten and the
  // network must be loaded again before use.
  auto* at = reinterpret_cast<char*>(records_.get());
  std::size_t left = count_ * Record_Size;
  while (left > 0) {
    // read may return fewer bytes than asked, hence the loop; 0 is the end of the file, and bytes
    // past the last record are not read.
    const ssize_t n = ::read(fd, at, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw platform::Io_Error("cannot read " + File.string() + ": " + std::strerror(errno));
    }
    if (n == 0) throw platform::End_Error("weights file too short: " + File.string());
    at += n;
    left -= static_cast<std::size_t>(n);
  }
  Normalize_Active();
}

void NETWORK::Save_Weights(const std::filesystem::path& File) const {
  const std::size_t size = count_ * Record_Size;
  // The buffer is allocated at the first save and reused after that, so two saves of one network
  // must not run at the same time. Write_Record fills every byte of it.
  if (!image_) image_ = std::make_unique_for_overwrite<char[]>(size);
  for (std::size_t n = 0; n < count_; ++n) Write_Record(records_[n], image_.get() + n * Record_Size);
  platform::Save_File(File, std::string_view(image_.get(), size));
}

}  // namespace Grelm::Neural_Wrapper
