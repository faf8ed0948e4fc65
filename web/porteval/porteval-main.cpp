/*
 * Reads one request, has the gate answer it and exits with its status.
 */
#include <iostream>

#include "web/porteval/porteval-gate.hpp"

int main() {
  const Web::Cgi::Request request = Web::Cgi::Read_Request();
  const int status = Porteval::Gate::Run(request, Porteval::Gate::Settings::From_Environment(), std::cout);
  std::cout.flush();
  return status;
}
