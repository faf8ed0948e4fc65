// dialog-weights FILE: writes the first weights file of the dialog's network ("ixaran.wgt2"):
// small weights from the universal generator with a fixed seed, so that the hidden nodes start
// apart, and every other field of each connection at its initial value. An existing file is
// replaced whole, or kept when the write fails.
#include <exception>
#include <iostream>

#include "agents/dialog/ix-hander.hpp"
#include "agents/dialog/ix-neural.hpp"
#include "platform/files.hpp"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: dialog-weights FILE\n";
    return 2;
  }
  try {
    const int size = static_cast<int>(Ix::Hander::Vector_Length());
    platform::Save_File(argv[1], Ix::Neural::Initial_Weights_Image(size, size));
  } catch (const std::exception& error) {
    std::cerr << "dialog-weights: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
