#include <iostream>

#include "web/lumerin/lumerin-shop.hpp"

int main() {
  Lumerin::Shop::Run(Web::Cgi::Read_Request(), Lumerin::Shop::Settings::From_Environment(), std::cout);
  std::cout.flush();
  return 0;
}
