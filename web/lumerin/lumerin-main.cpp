#include <iostream>

#include "web/lumerin/lumerin-shop.hpp"

int main() {
  // The shop reads no field: nothing of a body is read.
  Lumerin::Shop::Run(Web::Cgi::Read_Request_Without_Body(),
                     Lumerin::Shop::Settings::From_Environment(), std::cout);
  std::cout.flush();
  return 0;
}
