/*
 * Checks a small neural network from its parts upwards: the random generator and its clock seeds,
 * the activation function, the byte image of one connection, the update of one connection, and
 * last the network that joins them. Results are compared exactly where the arithmetic allows it
 * and within 1e-15 elsewhere. The network tests set single weights by node number, call Respond
 * with a pattern number and then read the node values.
 */
#include "agents/dialog/grelm-neural_wrapper.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "platform/errors.hpp"
#include "platform/time.hpp"
#include "support/zone.hpp"

namespace {

using namespace Grelm::Neural_Wrapper;
using Grelm::Universal_Random::Clock_Seeds;
using Grelm::Universal_Random::Generator;
using Grelm::Universal_Random::Seeds;

// The factor is 2 to the 24th: it turns a fraction into a whole number that can be compared
// exactly, so 0.5 gives 8388608.
long long Scaled(long double r) { return std::llroundl(r * 16777216.0L); }

TEST(Universal_Random, GivesThePublishedSequence) {
  Generator g;
  g.Seed(Seeds{12, 34, 56, 78});
  EXPECT_EQ(Scaled(g.Random()), 1952718);
  EXPECT_EQ(Scaled(g.Random()), 16187443);
  EXPECT_EQ(Scaled(g.Random()), 14813785);
  // Seeding again restarts the sequence, so the six values checked after the loop are draws 20001
  // to 20006.
  g.Seed(Seeds{12, 34, 56, 78});
  for (int n = 0; n < 20000; ++n) {
    const long double r = g.Random();
    ASSERT_TRUE(r >= 0.0L && r < 1.0L);
  }
  for (long long expected : {6533892LL, 14220222LL, 7275067LL, 6172232LL, 8354498LL, 10633180LL})
    EXPECT_EQ(Scaled(g.Random()), expected);
}

TEST(Universal_Random, SeedsFromTheLocalClock) {
  test_support::Zone zone("Europe/Paris");
  using std::chrono::milliseconds;
  // The seeds are hour, minute, second and hundredths. The first three are raised to at least 2,
  // so 01:00:03.004 gives 2, 2, 3, 0. Hundredths are rounded: 56.789 s gives 56 and 79, and 59.999
  // s gives 59 and 100 without a carry into the second.
  struct Case {
    platform::Duration of_day;
    Seeds seeds;
  } cases[] = {
      {platform::Duration::zero(), {2, 2, 2, 0}},
      {std::chrono::hours(12) + std::chrono::minutes(34) + milliseconds(56789), {12, 34, 56, 79}},
      {std::chrono::hours(23) + std::chrono::minutes(59) + milliseconds(59999), {23, 59, 59, 100}},
      {std::chrono::hours(1) + milliseconds(3004), {2, 2, 3, 0}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(Clock_Seeds(platform::Time::Of_Local(2026, 12, 17, c.of_day)), c.seeds);
}

TEST(Activation, IsTheBipolarSigmoidOfHalfTheSum) {
  const Activation zero = Activate(0.0L);
  EXPECT_EQ(zero.Output, 0.0L);
  EXPECT_EQ(zero.Derivative, 0.5L);
  const Activation high = Activate(1000.0L);
  EXPECT_EQ(high.Output, 1.0L);
  EXPECT_LT(high.Derivative, 1e-200L);
  EXPECT_EQ(Activate(-1000.0L).Output, -1.0L);
  const Activation one = Activate(1.0L);
  EXPECT_NEAR(static_cast<double>(one.Output), std::tanh(0.5), 1e-15);
  EXPECT_NEAR(static_cast<double>(one.Derivative), 0.5 * (1 - std::tanh(0.5) * std::tanh(0.5)),
              1e-15);
}

TEST(Connection_Record, HasItsFileImage) {
  // Not initialised, so the zeros expected between the values have to be written by Write_Record
  // itself.
  char bytes[Record_Size];
  Write_Record(CONNECTION_RECORD{}, bytes);
  const unsigned char saliency[] = {0x3b, 0xdf, 0x4f, 0x8d, 0x97, 0x6e, 0x12, 0x83, 0xf6, 0x3f};
  const unsigned char curvature[] = {0x2c, 0x65, 0x19, 0xe2, 0x58, 0x17, 0xb7, 0xd1, 0xf1, 0x3f};
  for (std::size_t b = 0; b < Record_Size; ++b) {
    unsigned char expected = 0;
    if (b == 16) expected = 1;
    if (b >= 32 && b < 42) expected = saliency[b - 32];
    if (b >= 64 && b < 74) expected = curvature[b - 64];
    EXPECT_EQ(static_cast<unsigned char>(bytes[b]), expected) << "byte " << b;
  }
  // These values are exact in binary, so the round trip can be compared for equality.
  CONNECTION_RECORD odd{-1.25L, false, 3.0L, -0.5L, 7.0L};
  Write_Record(odd, bytes);
  const CONNECTION_RECORD back = Read_Record(bytes);
  EXPECT_EQ(back.Weight, -1.25L);
  EXPECT_FALSE(back.Active);
  EXPECT_EQ(back.Saliency, 3.0L);
  EXPECT_EQ(back.Mean_Gradient, -0.5L);
  EXPECT_EQ(back.Mean_Curvature, 7.0L);
}

TEST(Update_Connection, ThinsAndRevivesBySaliency) {
  const Constants k = Constants_Of(800, 800, 2);
  EXPECT_EQ(k.P, 12800.0L);
  EXPECT_EQ(k.Q, 3200.0L);
  EXPECT_EQ(k.S, 51200.0L);
  // With x = 0 nothing but delta squared reaches the saliency.
  for (bool active : {true, false}) {
    // A saliency of 0.0015 lies between the two limits and leaves Active as it was; below, 0.0009
    // switches a connection off and 0.0021 switches one on.
    CONNECTION_RECORD c{0.0L, active, 0.0015L, 0.0L, 0.0001L};
    Update_Connection(c, 0.0L, 0.3L, 0.0015L, 0.2L, k);
    EXPECT_EQ(c.Active, active);
    EXPECT_LT(c.Saliency, 0.0015L);
    EXPECT_EQ(c.Mean_Gradient, 0.0L);
    EXPECT_LT(c.Mean_Curvature, 0.0001L);
  }
  CONNECTION_RECORD low{0.0L, true, 0.0009L, 0.0L, 0.0001L};
  Update_Connection(low, 0.0L, 0.0L, 0.0L, 0.0L, k);
  EXPECT_FALSE(low.Active);
  CONNECTION_RECORD revived{0.0L, false, 0.0021L, 0.0L, 0.0001L};
  Update_Connection(revived, 0.0L, 0.0L, 1.0L, 0.0L, k);
  EXPECT_TRUE(revived.Active);
  // A vanished curvature gives no step: the weight stays a number.
  CONNECTION_RECORD flat{0.25L, true, 0.002L, 0.0L, 0.0L};
  Update_Connection(flat, 0.0L, 1.0L, 1.0L, 1.0L, k);
  EXPECT_EQ(flat.Weight, 0.25L);
  // The weight is kept within -100 .. 100 whatever the step.
  CONNECTION_RECORD far{99.99L, true, 0.002L, 1.0L, 1e-30L};
  Update_Connection(far, 1.0L, 1.0L, 1.0L, 0.0L, k);
  EXPECT_EQ(far.Weight, 100.0L);
  EXPECT_FALSE(std::isnan(far.Saliency));
}

TEST(Network, AnswersFromItsActiveConnectionsOnly) {
  // The 9.0 in out would show up if Respond left an element unwritten.
  std::vector<long double> input(800, 0.0L), desired(800, 0.0L), out(800, 9.0L);
  input[0] = 1.0L;
  NETWORK net(800, 800, {Pattern{input, desired}});
  // Each node has a bias besides its inputs: 80 hidden nodes by 801, plus 800 outputs by 81, is
  // 64080 + 64800.
  EXPECT_EQ(net.Connection_Count(), 128880u);
  net.Respond(1, out);
  for (long double v : out) ASSERT_EQ(v, 0.0L);  // all-zero weights
  EXPECT_EQ(net.Hidden_Node(1).Derivative, 0.5L);

  net.Hidden_Connection(1, 0).Weight = 2.0L;  // bias of hidden 1
  net.Hidden_Connection(2, 2).Weight = 50.0L;  // input 2 is 0.0
  net.Hidden_Connection(3, 1).Weight = 4.0L;
  net.Hidden_Connection(3, 1).Active = false;
  // Nodes count from 1 and out from 0, so output 5 is out[4]; only hidden node 1 reaches it, with
  // weight 1.
  net.Output_Connection(5, 1).Weight = 1.0L;
  net.Respond(1, out);
  EXPECT_EQ(net.Hidden_Node(1).Output, Activate(2.0L).Output);
  EXPECT_EQ(net.Hidden_Node(2).Output, 0.0L);
  EXPECT_EQ(net.Hidden_Node(3).Output, 0.0L);
  EXPECT_EQ(out[4], Activate(Activate(2.0L).Output).Output);
  EXPECT_EQ(net.Current_Pattern(), 1);
  EXPECT_THROW(net.Respond(2, out), platform::Constraint_Error);
}

TEST(Network, DropsTheBiasOfAHiddenNodeWithoutActiveInputs) {
  std::vector<long double> input(4, 0.0L), desired(4, 1.0L), out(4, 0.0L), smoothed(4, 0.0L);
  NETWORK net(4, 4, {Pattern{input, desired}});
  for (int i = 1; i <= 4; ++i) net.Hidden_Connection(7, i) = CONNECTION_RECORD{0.0L, false, 0.0L};
  net.Respond(1, out);
  net.Train_Step(smoothed);
  // Node 7 lost all four inputs, so its bias goes too; node 6 still has its inputs and serves as
  // the comparison.
  EXPECT_FALSE(net.Hidden_Connection(7, 0).Active);
  EXPECT_TRUE(net.Hidden_Connection(6, 0).Active);
  net.Respond(1, out);
  EXPECT_EQ(net.Hidden_Node(7).Output, 0.0L);
  EXPECT_EQ(net.Hidden_Node(7).Derivative, 0.5L);
}

TEST(Network, ReadsAndWritesTheRecordsInFileOrder) {
  std::vector<long double> v(3, 0.0L);
  NETWORK net(3, 2, {Pattern{v, std::span<const long double>(v).first(2)}});
  ASSERT_EQ(net.Connection_Count(), 80u * 3 + 80u * 3 + 2);
  // A recognisable weight per record: its place in the file.
  std::string image = net.Weights_Image();
  ASSERT_EQ(image.size(), net.Connection_Count() * Record_Size);
  for (std::size_t r = 0; r < net.Connection_Count(); ++r) {
    CONNECTION_RECORD c;
    c.Weight = static_cast<long double>(r);
    Write_Record(c, image.data() + r * Record_Size);
  }
  net.Load_Image(image);
  // The file holds the input weights first, all 80 hidden nodes for input 1, then for inputs 2 and
  // 3: records 0 to 239. Then each hidden node has its bias followed by its two output weights,
  // three records a node, up to 479. The output biases close the file at 480 and 481.
  EXPECT_EQ(net.Hidden_Connection(1, 1).Weight, 0.0L);
  EXPECT_EQ(net.Hidden_Connection(80, 1).Weight, 79.0L);
  EXPECT_EQ(net.Hidden_Connection(1, 2).Weight, 80.0L);
  EXPECT_EQ(net.Hidden_Connection(1, 0).Weight, 240.0L);
  EXPECT_EQ(net.Output_Connection(1, 1).Weight, 241.0L);
  EXPECT_EQ(net.Output_Connection(2, 1).Weight, 242.0L);
  EXPECT_EQ(net.Hidden_Connection(2, 0).Weight, 243.0L);
  EXPECT_EQ(net.Output_Connection(2, 0).Weight, 481.0L);
  EXPECT_EQ(net.Weights_Image(), image);
  EXPECT_THROW(net.Load_Image(std::string_view(image).substr(0, image.size() - 1)),
               platform::End_Error);
}

}  // namespace
