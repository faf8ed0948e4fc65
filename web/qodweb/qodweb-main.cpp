/*
 * Serves one CGI request, writing the page to standard output.
 */
#include <iostream>

#include "web/qodweb/qodweb-order_form.hpp"

int main() {
  Qodweb::Order_Form::Run(Web::Cgi::Read_Request(), Qodweb::Order_Form::Settings::From_Environment(),
                          std::cout);
  std::cout.flush();
  return 0;
}
