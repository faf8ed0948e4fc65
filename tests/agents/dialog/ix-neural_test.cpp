#include "agents/dialog/ix-neural.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <regex>
#include <vector>

#include "dialog_fixture.hpp"
#include "platform/errors.hpp"
#include "platform/files.hpp"

namespace {

using namespace Ix::Neural;
using Grelm::Neural_Wrapper::CONNECTION_RECORD;
using Grelm::Neural_Wrapper::Read_Record;
using Grelm::Neural_Wrapper::Record_Size;
using Grelm::Neural_Wrapper::Write_Record;

constexpr std::size_t Weights_Bytes = 10'310'400;

// A weights file of records at their initial values (all weights 0.0).
std::string Zero_Image() {
  std::string image(Weights_Bytes, '\0');
  for (std::size_t at = 0; at < image.size(); at += Record_Size)
    Write_Record(CONNECTION_RECORD{}, image.data() + at);
  return image;
}

class Neural : public ::testing::Test {
 protected:
  Setting Settings() {
    Setting s;
    s.Weights_File = dir / "ixaran.wgt2";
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
  EXPECT_EQ(Progress_Line(0.005L, 12), "\r   RMS_Error: 5.00000000000000000E-03Epoch: 12");
  EXPECT_EQ(Progress_Line(0.0L, 4), "\r   RMS_Error: 0.00000000000000000E+00Epoch: 4");
}

TEST(Initial_Weights, AreSmallDistinctAndOtherwiseInitial) {
  const std::string image = Initial_Weights_Image(800, 800);
  ASSERT_EQ(image.size(), Weights_Bytes);
  const std::string zero = Zero_Image();
  long double first = 0.0L;
  for (std::size_t at = 0; at < image.size(); at += Record_Size) {
    const CONNECTION_RECORD c = Read_Record(image.data() + at);
    ASSERT_LE(fabsl(c.Weight), 0.1L);
    if (at == 0) first = c.Weight;
    // Everything but the weight is the initial record's.
    ASSERT_EQ(image.compare(at + 10, Record_Size - 10, zero, at + 10, Record_Size - 10), 0);
  }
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
  EXPECT_EQ(net.Train(samples), 250);
  EXPECT_NE(out.find("Epoch: 250\n"), std::string::npos);
  EXPECT_EQ(out.find("Epoch: 251"), std::string::npos);
  const std::string first = dialog_test::Read(dir / "ixaran.wgt2");
  EXPECT_NE(first, Zero_Image());
  for (std::size_t at = 0; at < first.size(); at += Record_Size) {
    const CONNECTION_RECORD c = Read_Record(first.data() + at);
    ASSERT_FALSE(std::isnan(c.Weight) || std::isnan(c.Saliency));
  }
}

TEST_F(Neural, WritesNothingFromAMissingOrShortFile) {
  NEURAL net(Settings());
  const auto samples = Samples();
  EXPECT_THROW(net.Train(samples), platform::Io_Error);
  EXPECT_FALSE(std::filesystem::exists(dir / "ixaran.wgt2"));
  const std::string short_file = Zero_Image().substr(0, Weights_Bytes - 1);
  dialog_test::Write(dir / "ixaran.wgt2", short_file);
  EXPECT_THROW(net.Train(samples), platform::End_Error);
  EXPECT_EQ(dialog_test::Read(dir / "ixaran.wgt2"), short_file);
  EXPECT_EQ(out, "");
  std::vector<long double> answer(800, 7.0L);
  EXPECT_THROW(net.Answer(in1, answer), platform::End_Error);
  EXPECT_EQ(answer[0], 7.0L);
}

TEST_F(Neural, KeepsTheOldFileWhenASaveFails) {
  const std::string before = Zero_Image();
  dialog_test::Write(dir / "ixaran.wgt2", before);
  NEURAL net(Settings());
  const auto samples = Samples();
  for (std::size_t budget : {std::size_t{0}, std::size_t{4096}, Weights_Bytes - 1}) {
    platform::Failing_File_System failing(budget);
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

TEST_F(Neural, AnswersWithThresholdedOutputs) {
  std::string image = Zero_Image();
  NEURAL net(Settings());
  std::vector<long double> answer(800, 7.0L);
  dialog_test::Write(dir / "ixaran.wgt2", image);
  net.Answer(in1, answer);
  for (long double v : answer) ASSERT_EQ(v, 0.0L);

  // Output biases: +10 on the even outputs, -10 on the odd ones.
  const std::size_t first_output_bias = 800 * 80 + 80 * 801;
  for (std::size_t o = 0; o < 800; ++o) {
    CONNECTION_RECORD c;
    c.Weight = o % 2 == 0 ? 10.0L : -10.0L;
    Write_Record(c, image.data() + (first_output_bias + o) * Record_Size);
  }
  dialog_test::Write(dir / "ixaran.wgt2", image);
  Request_NN request(net);
  request.Compute.Call(&in1, &answer);
  for (std::size_t o = 0; o < 800; ++o) ASSERT_EQ(answer[o], o % 2 == 0 ? 1.0L : 0.0L);
  EXPECT_THROW(request.Compute.Call(&in1, &answer), platform::Tasking_Error);  // one call only

  Request_NN unset(net);
  EXPECT_THROW(unset.Compute.Call(&in1, nullptr), platform::Constraint_Error);
}

}  // namespace
