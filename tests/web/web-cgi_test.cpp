/*
 * Feeds CGI requests built in memory to the request readers and checks the fields, cookies and
 * validity flags that come out, then tests the helpers for escaping, name checking, signed names
 * and the response header. A fake cgicc input stands in for environment and standard input, so the
 * tests change no process state and can count how often a body was asked for. An input is used up
 * by the reader it is passed to, so a second read needs a new one.
 */
#include "web/cgi/web-cgi.hpp"

#include <gtest/gtest.h>

#include <cgicc/CgiInput.h>

#include <cstring>
#include <map>

namespace {

// A request as the web server would hand it over, without touching the process environment.
class Fake_Input : public cgicc::CgiInput {
 public:
  Fake_Input(std::map<std::string, std::string> env, std::string body)
      : env_(std::move(env)), body_(std::move(body)) {}
  // Hands out the next part of the body, at most what is left; at the end it copies nothing and
  // returns 0. The call is counted before the size is known, so even an empty read shows in
  // `reads`.
  size_t read(char* data, size_t length) override {
    ++reads;
    const size_t n = std::min(length, body_.size() - at_);
    std::memcpy(data, body_.data() + at_, n);
    at_ += n;
    return n;
  }
  // An absent variable and one set to the empty string look the same to the reader: both give "".
  std::string getenv(const char* name) override {
    auto it = env_.find(name);
    return it == env_.end() ? std::string() : it->second;
  }

  // Counts calls, not bytes, so 0 means that the body was never asked for.
  std::size_t reads = 0;

 private:
  std::map<std::string, std::string> env_;
  std::string body_;
  // Moves only by what was copied and so stays within the body's size; otherwise the unsigned
  // subtraction in read() would wrap.
  size_t at_ = 0;
};

TEST(Web_Cgi, Reads_Fields_In_Order_From_Query_Or_Body_And_Cookies) {
  Fake_Input get({{"REQUEST_METHOD", "GET"},
                  {"QUERY_STRING", "b=2&a=x+y%26z&empty=&b=3"},
                  {"HTTP_COOKIE", "logname=bob:ab; other=1"},
                  {"REMOTE_USER", "bob"}},
                 "");
  auto r = Web::Cgi::Read_Request(&get);
  ASSERT_TRUE(r.Valid);
  ASSERT_EQ(r.Count(), 4u);
  EXPECT_EQ(r.Key(1), "b");
  EXPECT_EQ(r.Key(2), "a");
  // The pairs are split before decoding: %26 becomes an & inside the value instead of starting
  // another field, and + becomes a space.
  EXPECT_EQ(r.Value("a"), "x y&z");
  // With a repeated name, Value gives the first one, while Count and Key still see both: b, a,
  // empty, b make 4.
  EXPECT_EQ(r.Value("b"), "2");
  EXPECT_TRUE(r.Has("empty"));
  EXPECT_EQ(r.Value("missing"), "");
  // Keys are numbered from 1, so with four fields 5 is the first position past the end.
  EXPECT_THROW(r.Key(5), platform::Constraint_Error);
  EXPECT_EQ(r.Cookie_Count(), 2u);
  EXPECT_EQ(r.Cookie("logname"), "bob:ab");
  EXPECT_EQ(r.Remote_User, "bob");

  const std::string body = "logname=al&password=p+q%24%28x%29";
  Fake_Input post({{"REQUEST_METHOD", "POST"},
                   {"CONTENT_TYPE", "application/x-www-form-urlencoded"},
                   {"CONTENT_LENGTH", std::to_string(body.size())}},
                  body);
  r = Web::Cgi::Read_Request(&post);
  ASSERT_EQ(r.Count(), 2u);
  EXPECT_EQ(r.Value("password"), "p q$(x)");
  EXPECT_EQ(r.Cookie_Count(), 0u);

  // Without REQUEST_METHOD there is no request to read.
  Fake_Input none({}, "");
  EXPECT_FALSE(Web::Cgi::Read_Request(&none).Valid);
}

// Bodies cgicc refuses by throwing (found by fuzzing): the request reads as one without fields
// or cookies instead of ending the program before its page.
TEST(Web_Cgi, Malformed_Multipart_Bodies_Give_A_Request_Without_Fields) {
  const std::string type = "multipart/form-data; boundary=XX";
  const struct {
    std::string body;
    std::size_t fields;
  } cases[] = {
      {"--XX\r\nContent-Disposition: form-data; name=\"a\"\r\n\r\nv\r\n--XX--\r\n", 1},
      {"--XX\r\nContent-Disposition: form-data=\n\n====\nmul\n\r\nv\r\n--XX--\r\n", 0},
  };
  for (const auto& c : cases) {
    Fake_Input post({{"REQUEST_METHOD", "POST"},
                     {"CONTENT_TYPE", type},
                     {"HTTP_COOKIE", "logname=bob:ab"},
                     {"CONTENT_LENGTH", std::to_string(c.body.size())}},
                    c.body);
    // Declared outside the macro, whose statement has a scope of its own, so that the checks below
    // can still see it.
    Web::Cgi::Request r;
    ASSERT_NO_THROW(r = Web::Cgi::Read_Request(&post)) << c.body;
    EXPECT_TRUE(r.Valid);
    EXPECT_EQ(r.Count(), c.fields) << c.body;
  }
}

// A body is read only when CONTENT_LENGTH is a decimal number within Max_Body; any other is
// refused before a byte is read (cgicc would first make room for the size announced). The
// reader without body never reads one.
TEST(Web_Cgi, Bodies_Beyond_The_Bound_Or_Of_No_Length_Are_Refused_Unread) {
  // A form of exactly Max_Body bytes: "a=xxx...".
  const std::string largest = "a=" + std::string(Web::Cgi::Max_Body - 2, 'x');
  const struct {
    const char* name;
    std::string length;  // CONTENT_LENGTH; empty: absent
    std::string body;
    bool refused;
  } cases[] = {
      {"no body", "", "", false},
      {"the bound", std::to_string(Web::Cgi::Max_Body), largest, false},
      {"one above", std::to_string(Web::Cgi::Max_Body + 1), largest + "x", true},
      {"1 GiB, 4 bytes sent", "1073741824", "a=bc", true},
      {"beyond 64 bits", "123456789012345678901234567890", "a=bc", true},
      {"negative", "-4", "a=bc", true},
      {"not a number", "four", "a=bc", true},
      {"trailing garbage", "4x", "a=bc", true},
      {"blank before", " 4", "a=bc", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::map<std::string, std::string> env = {
        {"REQUEST_METHOD", "POST"}, {"CONTENT_TYPE", "application/x-www-form-urlencoded"}};
    // The row without a length leaves the variable out altogether.
    if (!c.length.empty()) env["CONTENT_LENGTH"] = c.length;
    Fake_Input post(env, c.body);
    const auto r = Web::Cgi::Read_Request(&post);
    EXPECT_EQ(r.Refused, c.refused);
    EXPECT_EQ(r.Valid, !c.refused);
    if (c.refused) {
      // Shows that the announced length alone decided, since the input was never asked for data.
      EXPECT_EQ(post.reads, 0u);
      EXPECT_EQ(r.Count(), 0u);
    } else if (!c.body.empty()) {
      // Skips the two characters of "a=", so at the bound the value must come back whole, with
      // Max_Body - 2 characters.
      EXPECT_EQ(r.Value("a"), c.body.substr(2));
    }
    // A new input, because the first one's position and read count have already moved.
    Fake_Input head(env, c.body);
    const auto h = Web::Cgi::Read_Request_Without_Body(&head);
    // The length is judged here too, although this reader leaves the body alone: both readers must
    // agree on what is refused.
    EXPECT_EQ(h.Refused, c.refused);
    EXPECT_EQ(h.Valid, !c.refused);
    EXPECT_EQ(h.Count(), 0u);
    EXPECT_EQ(head.reads, 0u);
  }
  Fake_Input none({{"CONTENT_LENGTH", "1073741824"}}, "");
  const auto outside = Web::Cgi::Read_Request(&none);
  EXPECT_FALSE(outside.Valid);
  EXPECT_FALSE(outside.Refused) << "outside a web server nothing is refused: it is no request";
}

TEST(Web_Cgi, Escapes_The_Five_Characters) {
  // The & of an entity just produced must not be escaped again: < gives &lt;, not &amp;lt;.
  EXPECT_EQ(Web::Cgi::Escape("a&b<c>d\"e'f"), "a&amp;b&lt;c&gt;d&quot;e&#39;f");
  EXPECT_EQ(Web::Cgi::Escape("héllo"), "héllo");
}

// Trailing blanks are cut before the length is judged: 64 characters and a blank pass, 65
// characters do not. A dot or hyphen is accepted inside a name but not as its first character.
TEST(Web_Cgi, Name_Check) {
  const struct {
    std::string in;
    bool ok;
    std::string out;
  } cases[] = {
      {"bob", true, "bob"},        {"bob  ", true, "bob"},   {"a.b_c-d9", true, "a.b_c-d9"},
      {std::string(64, 'x'), true, std::string(64, 'x')},    {std::string(65, 'x'), false, ""},
      {std::string(64, 'x') + " ", true, std::string(64, 'x')},
      {"", false, ""},             {"   ", false, ""},      {"../x", false, ""},
      {"-c", false, ""},           {".hidden", false, ""},  {"a/b", false, ""},
      {"a b", false, ""},          {"é", false, ""},        {"a\n", false, ""},
  };
  for (const auto& c : cases) {
    // A copy, because Check_Name trims its argument in place.
    std::string name = c.in;
    EXPECT_EQ(Web::Cgi::Check_Name(name), c.ok) << c.in;
    if (c.ok) {
      EXPECT_EQ(name, c.out);
    }
  }
}

TEST(Web_Cgi, Signed_Names_Verify_Only_With_Their_Key_Tag_And_Before_Their_Expiry) {
  const std::string key = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";
  const std::int64_t expires = 1'900'000'000;
  const std::string value = Web::Cgi::Sign_Name("bob", key, expires);
  // Name, colon, ten digits of expiry, colon and 64 hex digits of the tag: 79 characters.
  ASSERT_EQ(value.size(), 3 + 1 + 10 + 1 + 64u);
  EXPECT_EQ(value.substr(0, 15), "bob:1900000000:");
  EXPECT_EQ(Web::Cgi::Verified_Name(value, key, expires - 1), "bob");
  // The expiry second itself is already too late; the last good moment is one second earlier.
  EXPECT_EQ(Web::Cgi::Verified_Name(value, key, expires), "");  // expired
  std::string altered = value;
  // Swaps the last digit for one that surely differs and is still hexadecimal, so the tag is wrong
  // but well formed.
  altered.back() = altered.back() == '0' ? '1' : '0';
  // "bob:1900000000" is 14 characters long, so the rest starts at the colon before the tag.
  const std::string later = "bob:1900000001" + value.substr(14);  // expiry moved, tag kept
  struct Case {
    const char* what;
    std::string value, key;
  };
  // Checked one second before the expiry, so lateness is not what rejects them. The unsafe name,
  // the missing expiry and the expiry "x" come with tags made with the right key: a correct tag
  // does not excuse a bad name or form.
  for (const Case& c : {Case{"altered tag", altered, key}, Case{"moved expiry", later, key},
                        Case{"tag of another name", "al" + value.substr(3), key},
                        Case{"unsigned", "bob", key}, Case{"foreign key", value, "other"},
                        Case{"no key", value, ""},
                        Case{"unsafe name", Web::Cgi::Sign_Name("../x", key, expires), key},
                        Case{"no expiry", "bob:" + Web::Cgi::Hmac_Sha256_Hex("bob", key), key},
                        Case{"signed non-number expiry",
                             "bob:x:" + Web::Cgi::Hmac_Sha256_Hex("bob:x", key), key}})
    EXPECT_EQ(Web::Cgi::Verified_Name(c.value, c.key, expires - 1), "") << c.what;
  // Known HMAC-SHA256 value (RFC 4231 test case 2).
  EXPECT_EQ(Web::Cgi::Hmac_Sha256_Hex("what do ya want for nothing?", "Jefe"),
            "5bdcc146bf60754e6a042426089575c75a003f089d2739839dec58b964ec3843");
}

TEST(Web_Cgi, Header_Carries_Only_Checked_Cookie_Texts) {
  EXPECT_EQ(Web::Cgi::Header(), "Content-Type: text/html\r\n\r\n");
  Web::Cgi::Set_Cookie c{"logname", "bob:00ff", "www.example", "/", 2147483647};
  EXPECT_EQ(Web::Cgi::Header(c),
            "Content-Type: text/html\r\nSet-Cookie: logname=bob:00ff; Domain=www.example; Path=/; "
            "Max-Age=2147483647\r\n\r\n");
  // A line break in the value would end the Set-Cookie line and start another header; Header must
  // throw instead of writing it.
  c.Value = "x\r\nLocation: y";
  EXPECT_THROW(Web::Cgi::Header(c), platform::Constraint_Error);
}

}  // namespace
