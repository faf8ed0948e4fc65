/*
 * Checks training and answering of a neural network whose whole state between calls is a weights
 * file. Train loads that file, runs epochs over the samples, and for each epoch reports a progress
 * line and then saves; Answer loads the same file and writes outputs of 0.0 or 1.0. The tests
 * therefore write a starting file first, call the network, and judge it by the file, the captured
 * text and the exceptions. A fixed clock makes runs repeatable, and a small network is compared
 * epoch by epoch with a table of precomputed values.
 */
#include "agents/dialog/ix-neural.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <vector>

#include "dialog_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"
#include "support/zone.hpp"

namespace {

using namespace Ix::Neural;
using Grelm::Neural_Wrapper::CONNECTION_RECORD;
using Grelm::Neural_Wrapper::NETWORK;
using Grelm::Neural_Wrapper::Read_Record;
using Grelm::Neural_Wrapper::Record_Size;
using Grelm::Neural_Wrapper::Write_Record;

// 80 hidden nodes with 801 connections and 800 outputs with 81, biases included, make 64,080 +
// 64,800 = 128,880 records of 80 bytes.
constexpr std::size_t Weights_Bytes = 10'310'400;

// A weights file of records at their initial values (all weights 0.0).
std::string Zero_Image() {
  std::string image(Weights_Bytes, '\0');
  for (std::size_t at = 0; at < image.size(); at += Record_Size)
    Write_Record(CONNECTION_RECORD{}, image.data() + at);
  return image;
}

// Supplies a full-size network setup of 800 inputs and 800 outputs, with all patterns zero until a
// test changes them. Both samples share one desired vector. The Output callback appends to out
// through this, so a NEURAL built from Settings must not be used after the fixture is gone.
class Neural : public ::testing::Test {
 protected:
  Setting Settings() {
    Setting s;
    s.Weights_File = dir / "ixaran.wgt2";
    // The generator is seeded from the clock, so a constant time is what lets two runs be compared
    // byte for byte.
    s.Clock = [] { return platform::Time::Of_Local(2026, 12, 17, std::chrono::hours(12)); };
    s.Output = [this](std::string_view text) { out += text; };
    return s;
  }
  std::vector<Pattern> Samples() {
    return {Pattern{in1, desired}, Pattern{in2, desired}};
  }

  dialog_test::Scratch dir;
  std::string out;
  std::vector<long double> in1 = std::vector<long double>(800, 0.0L);
  std::vector<long double> in2 = std::vector<long double>(800, 0.0L);
  std::vector<long double> desired = std::vector<long double>(800, 0.0L);
};

TEST(Progress_Line, ShowsTheErrorWith17Decimals) {
  // The leading carriage return makes each line overwrite the last on a terminal. No blank stands
  // between the exponent and "Epoch", and code that parses the line has to allow for that.
  EXPECT_EQ(Progress_Line(0.005L, 12), "\r   RMS_Error: 5.00000000000000000E-03Epoch: 12");
  EXPECT_EQ(Progress_Line(0.0L, 4), "\r   RMS_Error: 0.00000000000000000E+00Epoch: 4");
}

TEST(Initial_Weights, AreSmallDistinctAndOtherwiseInitial) {
  const std::string image = Initial_Weights_Image(800, 800);
  ASSERT_EQ(image.size(), Weights_Bytes);
  const std::string zero = Zero_Image();
  long double first = 0.0L;
  // A record begins with its weight in ten bytes, so the comparison with the zero image starts at
  // offset 10 and covers the other 70.
  for (std::size_t at = 0; at < image.size(); at += Record_Size) {
    const CONNECTION_RECORD c = Read_Record(image.data() + at);
    ASSERT_LE(fabsl(c.Weight), 0.1L);
    if (at == 0) first = c.Weight;
    // Everything but the weight is the initial record's.
    ASSERT_EQ(image.compare(at + 10, Record_Size - 10, zero, at + 10, Record_Size - 10), 0);
  }
  // The first draw is 1952718 out of 2^24, about 0.1164; scaled by 0.2 and lowered by 0.1 it gives
  // about -0.0767. This pins both the generator's start and the mapping onto the range around
  // zero.
  EXPECT_EQ(first, 0.2L * (1952718.0L / 16777216.0L) - 0.1L);
  EXPECT_EQ(Initial_Weights_Image(800, 800), image);
}

TEST_F(Neural, StopsAfterEpochFourWhenNothingIsToLearn) {
  dialog_test::Write(dir / "ixaran.wgt2", Zero_Image());
  NEURAL net(Settings());
  const auto samples = Samples();
  EXPECT_EQ(net.Train(samples), 4);
  // Four progress lines (the noise keeps the error just above 0.0), then the line end.
  EXPECT_TRUE(std::regex_match(out, std::regex("(\r   RMS_Error: \\d\\.\\d{17}E[-+]\\d{2}Epoch: [1-4])"
                                               "{4}\n")))
      << out;
  EXPECT_NE(out.find("Epoch: 4\n"), std::string::npos);
  const std::string after = dialog_test::Read(dir / "ixaran.wgt2");
  ASSERT_EQ(after.size(), Weights_Bytes);

  // The same start, the same clock: the same bytes.
  dialog_test::Write(dir / "ixaran.wgt2", Zero_Image());
  // Only the two runs after this change are compared with each other. The weights file must be
  // reset before each, because Train leaves its result there and would otherwise continue from it.
  in2[7] = 1.0L;
  EXPECT_EQ(net.Train(samples), 4);
  const std::string first = dialog_test::Read(dir / "ixaran.wgt2");
  dialog_test::Write(dir / "ixaran.wgt2", Zero_Image());
  EXPECT_EQ(net.Train(samples), 4);
  EXPECT_EQ(dialog_test::Read(dir / "ixaran.wgt2"), first);
}

TEST_F(Neural, RunsAllEpochsWhileTheErrorStaysHigh) {
  dialog_test::Write(dir / "ixaran.wgt2", Zero_Image());
  std::fill(desired.begin(), desired.end(), 1.0L);
  in1[3] = 1.0L;
  NEURAL net(Settings());
  const auto samples = Samples();
  // 250 is the upper limit on epochs. Since each epoch saves the whole file, this test writes
  // about 2.6 GB in all, which makes it a slow one.
  EXPECT_EQ(net.Train(samples), 250);
  EXPECT_NE(out.find("Epoch: 250\n"), std::string::npos);
  EXPECT_EQ(out.find("Epoch: 251"), std::string::npos);
  const std::string first = dialog_test::Read(dir / "ixaran.wgt2");
  EXPECT_NE(first, Zero_Image());
  // One NaN would spread through the sums of later epochs, so every record is checked after the
  // longest run.
  for (std::size_t at = 0; at < first.size(); at += Record_Size) {
    const CONNECTION_RECORD c = Read_Record(first.data() + at);
    ASSERT_FALSE(std::isnan(c.Weight) || std::isnan(c.Saliency));
  }
}

TEST_F(Neural, WritesNothingFromAMissingOrShortFile) {
  NEURAL net(Settings());
  const auto samples = Samples();
  // The constructor accepts a missing file; the error comes from Train, which loads before it
  // prints or saves anything. Hence no file is created and out stays empty.
  EXPECT_THROW(net.Train(samples), platform::Io_Error);
  EXPECT_FALSE(std::filesystem::exists(dir / "ixaran.wgt2"));
  // One byte short is the smallest possible truncation, and it must already count as an early end
  // of file.
  const std::string short_file = Zero_Image().substr(0, Weights_Bytes - 1);
  dialog_test::Write(dir / "ixaran.wgt2", short_file);
  EXPECT_THROW(net.Train(samples), platform::End_Error);
  EXPECT_EQ(dialog_test::Read(dir / "ixaran.wgt2"), short_file);
  EXPECT_EQ(out, "");
  // The marker value 7.0 shows that Answer leaves the caller's vector alone when the load fails.
  std::vector<long double> answer(800, 7.0L);
  EXPECT_THROW(net.Answer(in1, answer), platform::End_Error);
  EXPECT_EQ(answer[0], 7.0L);
}

TEST_F(Neural, KeepsTheOldFileWhenASaveFails) {
  const std::string before = Zero_Image();
  dialog_test::Write(dir / "ixaran.wgt2", before);
  NEURAL net(Settings());
  const auto samples = Samples();
  // The budgets go from no bytes at all to one short of a complete file, so a failure at the very
  // end of a save is covered too.
  for (std::size_t budget : {std::size_t{0}, std::size_t{4096}, Weights_Bytes - 1}) {
    platform::Failing_File_System failing(budget);
    // The scope ends with each pass, so every budget starts with a fresh failing file system and
    // the directory listing below runs on the normal one.
    platform::Scoped_File_System scope(failing);
    out.clear();
    EXPECT_THROW(net.Train(samples), platform::Io_Error);
    // The line of the epoch whose save failed, and no line end.
    EXPECT_EQ(out.rfind("\r   RMS_Error:", 0), 0u);
    EXPECT_TRUE(out.ends_with("Epoch: 1")) << out;
    EXPECT_EQ(dialog_test::Read(dir / "ixaran.wgt2"), before);
  }
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) {
    (void)entry;
    ++files;
  }
  EXPECT_EQ(files, 2u);  // data/ and the weights: no temporary left behind
}

// Training of a small network, epoch by epoch, against values worked out from the formulas of
// the learning rule by tests/agents/dialog/training_golden.py (50-digit decimals, run once; its
// output is the table below). The network: 3 inputs, 4 outputs, connections some of them off,
// saliencies near the thinning thresholds, one hidden node whose inputs are all off, one
// connection whose step and weight hit their clamps; the generator seeded from 12:34:56.79.
// Wrong order of the two draws, sums taken with the updated weights, a clamp on the wrong term
// or another order of the patterns all move these numbers far beyond the tolerance.
TEST_F(Neural, TrainingFollowsTheRuleEpochByEpoch) {
  // The clock below is given in local time, so the zone is pinned before use to keep the expected
  // numbers independent of the machine's setting.
  test_support::Zone zone("UTC0");
  constexpr int Ni = 3, No = 4, All_Off = 5;
  struct Steep {
    int h, i;
    long double gradient;
  };
  // These two connections start with a large mean gradient beside a tiny mean curvature, which
  // drives them into the clamps. Connection (9, 1) goes from -0.14 to -100 in the first epoch and
  // stays there.
  const Steep steep[] = {{3, 2, 1e-6L}, {9, 1, -1e-6L}};
  // The starting connections, by the formulas of the script's start().
  const auto saliency = [](int a, int b, bool active) {
    // Active connections get 0.0010 to 0.0019 and inactive ones 0.0015 to 0.0020. For example (1,
    // 1) active gives 14 % 10 = 4, so 0.0014.
    return active ? 0.0010L + ((a * 13 + b) % 10) / 10000.0L : 0.0015L + ((a + b) % 6) / 10000.0L;
  };
  {
    NETWORK start(Ni, No, {});
    for (int h = 1; h <= 80; ++h)
      for (int i = 0; i <= Ni; ++i) {
        CONNECTION_RECORD& c = start.Hidden_Connection(h, i);
        // Index 0 is the bias. Node 5 loses inputs 1 to 3 but its bias starts active, since (5 +
        // 0) % 7 is not 0; training has to switch it off, as the last check in the loop below
        // expects.
        c.Active = (h + i) % 7 != 0 && !(h == All_Off && i > 0);
        // The remainder gives steps from -10 to 10, so weights lie between -0.2 and 0.2.
        // Connection (3, 2) gives 27 % 21 - 10 = -4, so -0.08.
        c.Weight = ((7 * h + 3 * i) % 21 - 10) / 50.0L;
        c.Saliency = saliency(h, i, c.Active);
        for (const Steep& s : steep)
          if (s.h == h && s.i == i) {
            c.Mean_Gradient = s.gradient;
            c.Mean_Curvature = 1e-12L;
          }
      }
    for (int o = 1; o <= No; ++o)
      for (int h = 0; h <= 80; ++h) {
        CONNECTION_RECORD& c = start.Output_Connection(o, h);
        c.Active = (o + h) % 5 != 0;
        c.Weight = ((5 * o + 11 * h) % 17 - 8) / 40.0L;
        c.Saliency = saliency(o, h, c.Active);
      }
    start.Save_Weights(dir / "ixaran.wgt2");
  }
  const std::vector<long double> input1 = {1, 0, 1}, input2 = {0, 1, 1};
  const std::vector<long double> desired1 = {0.25L, -0.15L, 0.05L, -0.12L};
  const std::vector<long double> desired2 = {-0.2L, 0.3L, 0.1L, -0.17L};
  const std::vector<Pattern> samples = {Pattern{input1, desired1}, Pattern{input2, desired2}};

  Setting setting;
  setting.Inputs = Ni;
  setting.Outputs = No;
  setting.Weights_File = dir / "ixaran.wgt2";
  setting.Clock = [] {
    return platform::Time::Of_Local(2026, 12, 17,
                                    std::chrono::hours(12) + std::chrono::minutes(34) +
                                        std::chrono::milliseconds(56790));
  };
  // Each progress line comes before its epoch's save: the file then holds the epoch before.
  std::vector<std::string> files;
  std::vector<long double> rms;
  setting.Output = [&](std::string_view text) {
    // The line end that closes training has no carriage return and must not add a snapshot.
    if (!text.starts_with("\r")) return;
    files.push_back(dialog_test::Read(dir / "ixaran.wgt2"));
    // The first colon ends "RMS_Error" and the number runs up to "Epoch"; strtold skips the blank
    // in front of it.
    const auto at = text.find(':') + 1;
    rms.push_back(std::strtold(std::string(text.substr(at, text.find("Epoch") - at)).c_str(), nullptr));
  };
  NEURAL net(setting);
  const int epochs = net.Train(samples);
  // The first snapshot is the starting file and the last epoch's save has no later progress line
  // to capture it. Dropping the one and appending the other puts the state after epoch n at index
  // n - 1.
  files.erase(files.begin());
  files.push_back(dialog_test::Read(dir / "ixaran.wgt2"));

  struct Epoch {
    int number;
    long double rms, weight_sum, saliency_sum;
    int active;
    long double hidden[7];  // the weights of HIDDEN_PICKS
    long double output[6];  // the weights of OUTPUT_PICKS
  };
  // The weight sums near -100 come mostly from the one clamped connection, so they say little
  // about the others; the picked weights do that.
  const Epoch expected[] = {
    {1, 1.02888178213939151e-02, -1.00991876714704574e+02, 9.58748274797373901e-01, 473,
     {1.16882880294421503e-03, -6.04587166793510641e-02, 1.33991048328873846e-01, -1.00000000000000000e+02, -1.40652671535190149e-01, 6.12525000971708075e-02, -1.65549925462458031e-01},
     {1.99698598701813029e-01, 4.97110223646497276e-02, 5.02575869673686851e-02, 1.75146141665686983e-01, 2.00140253766918907e-01, 1.48438483018059036e-01}},
    {2, 9.01790403332294009e-03, -1.00913782592159237e+02, 9.52436126371516645e-01, 473,
     {5.56295369696168697e-03, -6.08464869365481914e-02, 2.14461570983376509e-01, -1.00000000000000000e+02, -1.42953847879023876e-01, 6.05852035660994562e-02, -1.81035027036210328e-01},
     {1.99621516129784682e-01, 4.96773485425710051e-02, 5.06795324028320518e-02, 1.74990763135706273e-01, 2.01590707127671964e-01, 1.45832633764227032e-01}},
    {3, 8.02330294825066154e-03, -1.00873923834835296e+02, 9.46101368951455801e-01, 473,
     {1.42455144845812631e-02, -6.01437397508782431e-02, 2.51776953645178936e-01, -1.00000000000000000e+02, -1.47148612373351889e-01, 5.83910296527891393e-02, -1.99830400513638207e-01},
     {1.99597761399712886e-01, 4.96280666579126811e-02, 5.09629454759124231e-02, 1.74805399176312132e-01, 2.04597285950571001e-01, 1.43612980445880695e-01}},
    {4, 7.30965966473648768e-03, -1.00843241324826081e+02, 9.39864694171505533e-01, 473,
     {2.70338430461435700e-02, -5.83880302314844293e-02, 2.70164762085570387e-01, -1.00000000000000000e+02, -1.52854982855768151e-01, 5.52579472716504122e-02, -2.15429876162723799e-01},
     {1.99437567398159682e-01, 4.91356913060840700e-02, 5.10673826257889568e-02, 1.74670329174403033e-01, 2.08371558085406583e-01, 1.42606812608162381e-01}},
    {5, 6.76739468866405496e-03, -1.00809830516240254e+02, 9.33744648444184033e-01, 473,
     {4.30879716317616873e-02, -5.61464462484068602e-02, 2.81064688039647681e-01, -1.00000000000000000e+02, -1.59670840557011917e-01, 5.19169265099158062e-02, -2.24166782343696525e-01},
     {1.99085433825168939e-01, 4.78729608523909417e-02, 5.10255388608000585e-02, 1.74604182238552813e-01, 2.11747063632341526e-01, 1.42957071196101404e-01}},
    {6, 6.27432616811304453e-03, -1.00765620377529274e+02, 9.27633270840159563e-01, 473,
     {6.13962940719133404e-02, -5.41017421348442620e-02, 2.90800703706651897e-01, -1.00000000000000000e+02, -1.67484224356779010e-01, 4.89965724481286197e-02, -2.25353084970959239e-01},
     {1.98626715138124799e-01, 4.56912418442766213e-02, 5.08981797923838547e-02, 1.74599567523669535e-01, 2.14241739609629001e-01, 1.44381261628866248e-01}},
    {7, 5.76267453642986642e-03, -1.00705023312644570e+02, 9.21344912039366526e-01, 473,
     {8.09270462833333176e-02, -5.26306096158870237e-02, 3.02096396220210228e-01, -1.00000000000000000e+02, -1.76412695624340921e-01, 4.68897874486605554e-02, -2.21038474343931479e-01},
     {1.98353436683059658e-01, 4.27770046014526242e-02, 5.07506128997079267e-02, 1.74635879394510279e-01, 2.15982120436174263e-01, 1.46333582659404882e-01}},
  };
  // The order of these pairs must match the columns of the table. Hidden (6, 1) and (40, 2) and
  // output (4, 1) start inactive, so the picks cover both kinds.
  const std::pair<int, int> hidden_picks[] = {{1, 1}, {1, 0}, {3, 2}, {9, 1}, {6, 1}, {40, 2}, {80, 3}};
  const std::pair<int, int> output_picks[] = {{1, 1}, {1, 2}, {2, 0}, {3, 0}, {4, 80}, {4, 1}};
  // The tolerance is absolute up to magnitude 1 and relative above it: 1e-12 for an error of 0.01,
  // but 1e-10 for the weight at -100.
  const auto near = [](long double actual, long double want) {
    return fabsl(actual - want) <= 1e-12L * std::max(1.0L, fabsl(want));
  };
  // Both counts are asserted, not just expected, because the loop indexes files and rms by epoch
  // number.
  ASSERT_EQ(epochs, static_cast<int>(std::size(expected)));
  ASSERT_EQ(files.size(), std::size(expected));
  for (const Epoch& e : expected) {
    SCOPED_TRACE(e.number);
    NETWORK after(Ni, No, {}, false);
    after.Load_Image(files[static_cast<std::size_t>(e.number - 1)]);
    long double weights = 0.0L, saliencies = 0.0L;
    int active = 0;
    const auto add = [&](const CONNECTION_RECORD& c) {
      weights += c.Weight;
      saliencies += c.Saliency;
      active += c.Active ? 1 : 0;
    };
    for (int h = 1; h <= 80; ++h)
      for (int i = 0; i <= Ni; ++i) add(after.Hidden_Connection(h, i));
    for (int o = 1; o <= No; ++o)
      for (int h = 0; h <= 80; ++h) add(after.Output_Connection(o, h));
    EXPECT_PRED2(near, rms[static_cast<std::size_t>(e.number - 1)], e.rms);
    EXPECT_PRED2(near, weights, e.weight_sum);
    EXPECT_PRED2(near, saliencies, e.saliency_sum);
    // Of the 644 connections 534 start active, 274 hidden and 260 output; the table has 473 from
    // the first epoch on, so this catches a change in the thinning.
    EXPECT_EQ(active, e.active);
    for (std::size_t k = 0; k < std::size(hidden_picks); ++k)
      EXPECT_PRED2(near, after.Hidden_Connection(hidden_picks[k].first, hidden_picks[k].second).Weight,
                   e.hidden[k])
          << "hidden " << hidden_picks[k].first << " input " << hidden_picks[k].second;
    for (std::size_t k = 0; k < std::size(output_picks); ++k)
      EXPECT_PRED2(near, after.Output_Connection(output_picks[k].first, output_picks[k].second).Weight,
                   e.output[k])
          << "output " << output_picks[k].first << " link " << output_picks[k].second;
    // The hidden node without active inputs has lost its bias.
    EXPECT_FALSE(after.Hidden_Connection(All_Off, 0).Active);
  }
}

TEST_F(Neural, AnswersWithThresholdedOutputs) {
  std::string image = Zero_Image();
  // The network is built before any weights file exists and the file is replaced between the two
  // answers, so each answer must load the file afresh.
  NEURAL net(Settings());
  std::vector<long double> answer(800, 7.0L);
  dialog_test::Write(dir / "ixaran.wgt2", image);
  // With all weights zero each output lands on the 0.0 side of the threshold, and the 7.0 markers
  // must be overwritten.
  net.Answer(in1, answer);
  for (long double v : answer) ASSERT_EQ(v, 0.0L);

  // Output biases: +10 on the even outputs, -10 on the odd ones.
  const std::size_t first_output_bias = 800 * 80 + 80 * 801;
  // The output biases are the last 800 records, starting at record 128,080. All other weights stay
  // zero, so the bias alone decides each output.
  for (std::size_t o = 0; o < 800; ++o) {
    CONNECTION_RECORD c;
    c.Weight = o % 2 == 0 ? 10.0L : -10.0L;
    Write_Record(c, image.data() + (first_output_bias + o) * Record_Size);
  }
  dialog_test::Write(dir / "ixaran.wgt2", image);
  Request_NN request(net);
  // The request passes the vectors by pointer and gives the same kind of answer as a direct call
  // to Answer. It serves a single call, so each further question needs a new Request_NN.
  request.Compute.Call(&in1, &answer);
  for (std::size_t o = 0; o < 800; ++o) ASSERT_EQ(answer[o], o % 2 == 0 ? 1.0L : 0.0L);
  EXPECT_THROW(request.Compute.Call(&in1, &answer), platform::Tasking_Error);  // one call only

  Request_NN unset(net);
  // A fresh request is used here because the spent one would fail with Tasking_Error and hide the
  // check for the null pointer.
  EXPECT_THROW(unset.Compute.Call(&in1, nullptr), platform::Constraint_Error);
}

}  // namespace
