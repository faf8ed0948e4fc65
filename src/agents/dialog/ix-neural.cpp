/*
 * Runs a neural network whose memory is a weights file: training reads it, adjusts the weights
 * over repeated epochs and writes it back, while answering reads it and turns the outputs into
 * zeros and ones. Train and Answer both get their network from Build, so the file carries what was
 * learned from one call to the next. Request_NN puts Answer behind a one-shot thread.
 */
#include "agents/dialog/ix-neural.hpp"

#include <cmath>

#include "platform/errors.hpp"
#include "platform/images.hpp"

namespace Ix::Neural {

std::string Progress_Line(long double Rms, int Epoch) {
  // The leading carriage return lets an epoch's line overwrite the one before it, which is why
  // Train puts a line end only when it stops.
  return "\r   RMS_Error:" + platform::Image_Long_Double(Rms) + "Epoch:" + platform::Image(static_cast<std::int64_t>(Epoch));
}

std::string Initial_Weights_Image(int Inputs, int Outputs) {
  NETWORK network(Inputs, Outputs, {});
  Grelm::Universal_Random::Generator random;
  random.Seed(Grelm::Universal_Random::Seeds{12, 34, 56, 78});
  std::string image = network.Weights_Image();
  // The new network supplies the size and layout of the image; the loop then overwrites it record
  // by record. A draw of 0.25 gives 0.2 * 0.25 - 0.1 = -0.05, and one of 0.75 gives 0.05.
  for (std::size_t at = 0; at < image.size(); at += Grelm::Neural_Wrapper::Record_Size) {
    Grelm::Neural_Wrapper::CONNECTION_RECORD record;
    record.Weight = 0.2L * random.Random() - 0.1L;
    Grelm::Neural_Wrapper::Write_Record(record, image.data() + at);
  }
  return image;
}

std::unique_ptr<NETWORK> NEURAL::Build(std::vector<Pattern> Patterns) const {
  auto network =
      std::make_unique<NETWORK>(setting_.Inputs, setting_.Outputs, std::move(Patterns), false);
  network->Generator().Seed(Grelm::Universal_Random::Seeds{12, 34, 56, 78});
  const platform::Time now = setting_.Clock ? setting_.Clock() : platform::Time::Clock();
  network->Generator().Seed(Grelm::Universal_Random::Clock_Seeds(now));
  network->Load_Weights(setting_.Weights_File);
  return network;
}

int NEURAL::Train(std::span<const Pattern> Samples) const {
  auto put = [&](std::string_view text) {
    if (setting_.Output) setting_.Output(text);
  };
  const auto no = static_cast<std::size_t>(setting_.Outputs);
  std::unique_ptr<NETWORK> network = Build(std::vector<Pattern>(Samples.begin(), Samples.end()));
  const int np = network->Patterns();
  // The smoothed targets start from the network's own outputs.
  std::vector<std::vector<long double>> smoothed(static_cast<std::size_t>(np),
                                                 std::vector<long double>(no, 0.0L));
  for (int p = 1; p <= np; ++p) network->Respond(p, smoothed[static_cast<std::size_t>(p - 1)]);
  std::vector<long double> out(no, 0.0L);
  for (int epoch = 1;; ++epoch) {
    long double error = 0.0L;
    for (int p = 1; p <= np; ++p) {
      network->Train_Step(smoothed[static_cast<std::size_t>(network->Current_Pattern() - 1)]);
      network->Respond(p, out);
      const auto& desired = Samples[static_cast<std::size_t>(p - 1)].Desired;
      long double sum = 0.0L;
      for (std::size_t j = 0; j < no; ++j) sum = sum + (desired[j] - out[j]);
      const long double m = sum / static_cast<long double>(no);
      error = error + m * m;
    }
    // The factor 0.5 averages over two patterns: a mean difference of 0.004 in both gives
    // sqrt(0.000032 * 0.5) = 0.004, which meets Rms_Goal but stops nothing before epoch 4.
    const long double rms = sqrtl(error * 0.5L);
    put(Progress_Line(rms, epoch));
    const bool stop = (epoch >= Epochs_Min && rms <= Rms_Goal) || epoch == Epochs_Max;
    if (stop) put("\n");
    network->Save_Weights(setting_.Weights_File);
    if (stop) return epoch;
  }
}

void NEURAL::Answer(std::span<const long double> Input, std::span<long double> Output) const {
  if (Input.size() != static_cast<std::size_t>(setting_.Inputs) ||
      Output.size() != static_cast<std::size_t>(setting_.Outputs))
    PLATFORM_RAISE(platform::Constraint_Error);
  // Nothing is trained here, so zeros stand in for the desired outputs. Declared before the
  // network, the vector is destroyed after it.
  const std::vector<long double> no_desire(Output.size(), 0.0L);
  std::unique_ptr<NETWORK> network = Build({Pattern{Input, no_desire}});
  std::vector<long double> buffer(Output.size(), 0.0L);
  network->Respond(1, buffer);
  std::fill(Output.begin(), Output.end(), 0.0L);
  network->Respond(1, buffer);
  for (std::size_t j = 0; j < Output.size(); ++j) Output[j] = buffer[j] >= 0.5L ? 1.0L : 0.0L;
}

Request_NN::Request_NN(const NEURAL& instance) : Task("request"), instance_(instance) {
  Start([this] {
    platform::Select(*this)
        .Accept(Compute,
                [this](const std::vector<long double>* input, std::vector<long double>* output) {
                  if (input == nullptr || output == nullptr)
                    PLATFORM_RAISE(platform::Constraint_Error);
                  instance_.Answer(*input, *output);
                })
        .Or_Terminate()
        .Run();
  });
}

// Ends the thread while Compute still exists; by the time the base destructor runs, that member is
// gone.
Request_NN::~Request_NN() { Stop(); }

}  // namespace Ix::Neural
