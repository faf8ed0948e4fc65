// The saliency network: one hidden layer of 80 nodes between Ni inputs and No outputs, bipolar
// sigmoid nodes, and a second-order learning rule per connection with running averages, noise on
// the error signal and thinning of useless connections. Reals are x87 extended (long double).
//
// A network lives for one training or one request; it owns its connections and is used by one
// thread. Its weights persist only through the weights file: a flat sequence of 80-byte
// connection records (see Weights_Image for their order).
#pragma once

#include <cstddef>
#include <filesystem>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agents/dialog/grelm-universal_random.hpp"

namespace Grelm::Neural_Wrapper {

static_assert(std::numeric_limits<long double>::digits == 64, "reals are x87 extended");
static_assert(sizeof(long double) == 16, "a real takes a 16-byte slot");

inline constexpr int Hidden_Nodes = 80;
// Bytes of a connection record in the weights file.
inline constexpr std::size_t Record_Size = 80;

struct CONNECTION_RECORD {
  long double Weight = 0.0L;
  bool Active = true;
  long double Saliency = 0.002L;
  long double Mean_Gradient = 0.0L;
  long double Mean_Curvature = 0.0001L;
};

// The 80 bytes of a record: Weight at 0, Active at 16 (0 or 1), Saliency at 32, Mean_Gradient
// at 48, Mean_Curvature at 64, each real as its 10 bytes; the padding is zero.
void Write_Record(const CONNECTION_RECORD& Record, char* Bytes);
CONNECTION_RECORD Read_Record(const char* Bytes);

// The time constants of the running averages: P = 16 x max(Ni, No, Np), Q = P / 4, S = 4 P.
struct Constants {
  long double P;
  long double Q;
  long double S;
  // 1/P, 1 - 1/P and the same for Q and S, computed once.
  long double Inv_P, Keep_P, Inv_Q, Keep_Q, Inv_S, Keep_S;
};
Constants Constants_Of(int Ni, int No, int Np);

// One connection update of the learning rule for input x, node output y, error term Delta and
// slope term Kappa.
void Update_Connection(CONNECTION_RECORD& C, long double X, long double Y, long double Delta,
                       long double Kappa, const Constants& K);

// The node activation of a weighted sum: tanh(s/2) and its derivative.
struct Activation {
  long double Output;
  long double Derivative;
};
Activation Activate(long double S);

// One pattern: an input vector (Ni reals) and a desired vector (No reals), owned by the caller,
// who keeps them alive while the network runs.
struct Pattern {
  std::span<const long double> Input;
  std::span<const long double> Desired;
};

class NETWORK {
 public:
  // Patterns are 1 .. Np (Constraint_Error for vectors of other lengths). With Initial, every
  // node and connection at its initial value; without, the connections are left for a load
  // (Load_Weights or Load_Image) to fill before any other use. The generator is seeded with
  // (12, 34, 56, 78).
  NETWORK(int Ni, int No, std::vector<Pattern> Patterns, bool Initial = true);
  NETWORK(const NETWORK&) = delete;
  NETWORK& operator=(const NETWORK&) = delete;

  int Inputs() const { return ni_; }
  int Outputs() const { return no_; }
  int Patterns() const { return static_cast<int>(patterns_.size()); }
  std::size_t Connection_Count() const { return count_; }
  const Constants& Time_Constants() const { return k_; }

  Universal_Random::Generator& Generator() { return random_; }

  // The forward pass of pattern Pattern (1 .. Np), which becomes the current pattern; the No
  // node outputs into Output.
  void Respond(int Pattern, std::span<long double> Output);
  int Current_Pattern() const { return current_; }

  // One training step on the current pattern (the nodes hold its forward pass), moving the
  // smoothed targets of the pattern (No reals) toward its desired vector.
  void Train_Step(std::span<long double> Smoothed);

  // The weights file image (Connection_Count() x Record_Size bytes): connection i of every
  // hidden node for i = 1 .. Ni (80 records each); then per hidden node h its bias and
  // connection h of every output node; then the bias of every output node. The connections
  // are kept in memory in that same order.
  std::string Weights_Image() const;
  // Reads the records of Image in that order; platform::End_Error when it is too short.
  // Extra bytes are not read.
  void Load_Image(std::string_view Image);
  // The same from the file, read straight into the connections; platform::Io_Error when it
  // cannot be read, platform::End_Error when it is too short.
  void Load_Weights(const std::filesystem::path& File);
  // The image to File through the file-write seam (temporary file, then rename): a failed save
  // leaves the previous file whole. platform::Io_Error on failure.
  void Save_Weights(const std::filesystem::path& File) const;

  // Connection i (0 = bias) of hidden node h (1 .. 80); connection h (0 = bias) of output o.
  CONNECTION_RECORD& Hidden_Connection(int H, int I);
  CONNECTION_RECORD& Output_Connection(int O, int H);
  Activation Hidden_Node(int H) const;
  Activation Output_Node(int O) const;

 private:
  struct Free {
    void operator()(CONNECTION_RECORD* p) const;
  };
  // Makes every record's Active a proper Boolean after raw bytes were read into them.
  void Normalize_Active();

  int ni_;
  int no_;
  Constants k_;
  std::vector<Pattern> patterns_;
  std::size_t count_;
  std::size_t hidden_base_;  // record of the first hidden bias: Ni x 80
  std::size_t width_;        // records per hidden node in section 2: No + 1
  std::unique_ptr<CONNECTION_RECORD[], Free> records_;
  std::vector<long double> hidden_output_, hidden_derivative_;
  std::vector<long double> output_output_, output_derivative_;
  std::vector<long double> input_, desired_;
  std::vector<long double> delta_, kappa_;  // per output node, during a step
  // The image Save_Weights writes, kept between saves so that a training's epochs reuse it.
  mutable std::unique_ptr<char[]> image_;
  int current_ = 0;
  Universal_Random::Generator random_;
};

}  // namespace Grelm::Neural_Wrapper
