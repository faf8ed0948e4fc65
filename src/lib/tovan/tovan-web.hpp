// Fetch of one web page over HTTP into a search result.
#pragma once

#include <atomic>
#include <cstddef>
#include <string_view>

#include "lib/tovan/tovan-results.hpp"
#include "platform/errors.hpp"
#include "platform/time.hpp"

namespace Tovan::Web {

// No page: the HTTP client could not give a response, or the server answered with an error
// status. The message is short enough for a screen line and says why: "timed out",
// "connection refused", "host not found", "cannot connect: host unreachable" (or "network
// unreachable"), "HTTP <status> <the server's reason phrase, printable ASCII only>",
// "message body above <n> bytes", or the client's own message for any other failure (a
// protocol error, too many redirections, a scheme other than http and https, ...).
PLATFORM_DECLARE_ERROR(Client_Error, "TOVAN.WEB.CLIENT_ERROR");

// Largest message body accepted; a larger one fails with Client_Error.
inline constexpr std::size_t Max_Body_Bytes = 32u << 20;

// Redirections followed by one fetch; one more fails with Client_Error.
inline constexpr long Max_Redirections = 5;

// Asks for URL with one GET carrying the header "Host: <Host>", following at most
// Max_Redirections redirections, with
// Timeout for connecting, sending, receiving and the whole exchange. Only http and https
// addresses are fetched, redirections included.
//
// On a response without a message body (204 No Content, 304 Not Modified) Result's lines
// become the single line "No Data in Web page." and its Location is kept. Otherwise Location
// becomes a new text holding the first "Content-Location" header of the final response (empty
// when there is none), and the lines become those of the body, decoded from UTF-8 and cut at
// every U+000A, U+000B, U+000C, U+000D and U+0085 (k terminators give k + 1 lines).
// Result's Target and Request are neither read nor changed.
//
// A final status of 400 or more is no page: Client_Error "HTTP <status> ...".
//
// Raises Client_Error with Result unchanged; Constraint_Error, before any request, when Host
// holds a control character (it would split the header); platform::Encoding_Error when the
// body is not UTF-8 or holds a character above U+00FF, with Location already replaced and the
// lines unchanged. Several threads may call it at once, each with its own Result.
// When Stop is given, the exchange is given up (Client_Error) soon after it becomes true.
void Get_Page(std::string_view Host, std::string_view URL, platform::Duration Timeout,
              Results::SEARCH_RESULT_TYPE& Result, const std::atomic<bool>* Stop = nullptr);

}  // namespace Tovan::Web
