// The shop front: one run asks the products server for the catalogue and writes the page with
// the order-request form that posts to Qodweb.
#pragma once

#include <chrono>
#include <cstdint>
#include <ostream>
#include <string>

#include "web/cgi/web-cgi.hpp"

namespace Lumerin::Shop {

struct Settings {
  std::string Host;
  std::uint16_t Products_Port = 1988;
  std::chrono::milliseconds Read_Timeout{60000};
  std::chrono::milliseconds Pause{100};
  // PELORA_HOST (this machine's name), PELORA_PRODUCTS_PORT, PELORA_READ_TIMEOUT.
  static Settings From_Environment();
};

// The products answer is read whole up to this many bytes, all products together: a long
// description of one never costs the others their place, and no answer is held without bound.
inline constexpr std::size_t Max_Answer = 4 << 20;
// A description longer than this many characters is shown cut, ending in "…".
inline constexpr std::size_t Description_Shown = 4000;

// " 227.75", "-3.00": a count of hundredths as the page shows it.
std::string Amount_Image(std::int64_t hundredths);

// Writes the whole response; a failed exchange leaves the page after its opening lines.
void Run(const Web::Cgi::Request& request, const Settings& settings, std::ostream& out);
// The page's body from the products answer (the part of Run after the request is sent); an
// answer that breaks off, is out of range or goes beyond Max_Answer leaves the page after its
// opening lines.
void Answer(platform::Byte_Source& answer, std::ostream& out);

}  // namespace Lumerin::Shop
