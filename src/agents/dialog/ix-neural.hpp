// One instance of the dialog's network over its weights file: training on a sample set, and the
// request thread that answers one input vector. Every use builds a new network from the file,
// so a request always answers with the weights last saved.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "agents/dialog/grelm-neural_wrapper.hpp"
#include "platform/tasking.hpp"
#include "platform/time.hpp"

namespace Ix::Neural {

using Grelm::Neural_Wrapper::NETWORK;
using Grelm::Neural_Wrapper::Pattern;

// Stop rule of Train.
inline constexpr int Epochs_Min = 4;  // the earliest stop is after this epoch
inline constexpr int Epochs_Max = 250;
inline constexpr long double Rms_Goal = 0.006L;

struct Setting {
  int Inputs = 800;
  int Outputs = 800;
  std::filesystem::path Weights_File;
  // Wall clock of the generator's second seeding; platform::Time::Clock when empty.
  std::function<platform::Time()> Clock;
  // Standard output for the progress line; nothing is written when empty.
  std::function<void(std::string_view)> Output;
};

// The progress line of an epoch: CR, "   RMS_Error:", the RMS as " d.ddd...E-dd" (17 decimals),
// "Epoch:" and the epoch's integer image.
std::string Progress_Line(long double Rms, int Epoch);

// A first weights file image for Ni inputs and No outputs: every weight 0.2 r - 0.1 with r drawn
// in file order from the universal generator seeded with (12, 34, 56, 78), every other field at
// its initial value. Small distinct weights let the hidden nodes learn apart.
std::string Initial_Weights_Image(int Inputs, int Outputs);

class NEURAL {
 public:
  explicit NEURAL(Setting setting) : setting_(std::move(setting)) {}

  const Setting& Settings() const { return setting_; }

  // A network over Patterns: initial values, generator seeded with (12, 34, 56, 78) and then
  // from the clock, weights loaded from the file. Io_Error (missing or unreadable file) or
  // End_Error (short file) before anything is written.
  std::unique_ptr<NETWORK> Build(std::vector<Pattern> Patterns) const;

  // Trains on Samples (two patterns) until the RMS error is at most Rms_Goal after at least
  // Epochs_Min epochs, or Epochs_Max epochs have run; the progress line after every epoch, a
  // line end at the stop, and the weights file rewritten after every epoch. Answers the number
  // of epochs run. Errors propagate: a failed build writes nothing; a failed save leaves the
  // file of the previous epoch.
  int Train(std::span<const Pattern> Samples) const;

  // The request's computation: Output := 1.0 where the network's output for Input is at least
  // 0.5, else 0.0. Output is untouched when building fails.
  void Answer(std::span<const long double> Input, std::span<long double> Output) const;

 private:
  Setting setting_;
};

// A thread "request" that serves one call of Compute (input and output vectors, both set, each
// of the instance's size) with NEURAL::Answer, then ends. The instance and the vectors must
// outlive the call; the errors of Answer reach the caller.
class Request_NN : public platform::Task {
 public:
  platform::Entry<void(const std::vector<long double>*, std::vector<long double>*)> Compute{*this};

  explicit Request_NN(const NEURAL& instance);
  ~Request_NN() override;

 private:
  const NEURAL& instance_;
};

}  // namespace Ix::Neural
