// One exchange with a server over loopback: the request sent, then every byte until it closes.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/errors.hpp"
#include "platform/sockets.hpp"

namespace test_support {

inline std::string Exchange(std::uint16_t port, std::string_view request) {
  auto stream = platform::Sockets::Connect_Local(port);
  stream->Write(request);
  std::string answer;
  try {
    for (char c;;) {
      stream->Read_Exact(&c, 1);
      answer.push_back(c);
    }
  } catch (const platform::End_Error&) {
  }
  return answer;
}

}  // namespace test_support
