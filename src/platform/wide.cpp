#include "platform/wide.hpp"

#include <utf8.h>

#include <cstdint>
#include <iterator>
#include <string>

#include "platform/errors.hpp"

namespace platform {

namespace {

// Surrogate halves cannot stand alone in UTF-8, and a wide character is one code value here,
// never half of a pair: writing one would give bytes that no reader accepts back.
bool Is_Surrogate(std::uint32_t cp) { return cp >= 0xD800 && cp <= 0xDFFF; }

}  // namespace

std::string To_UTF8(std::wstring_view text) {
  std::string out;
  out.reserve(text.size());
  for (wchar_t c : text) {
    if (c < 0 || c > 0xFFFF) PLATFORM_RAISE(Encoding_Error);
    auto cp = static_cast<std::uint32_t>(c);
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
      continue;
    }
    if (Is_Surrogate(cp)) PLATFORM_RAISE(Encoding_Error);
    utf8::append(cp, std::back_inserter(out));
  }
  return out;
}

std::wstring From_UTF8(std::string_view bytes) {
  // Sized once and written in place: never more characters than bytes.
  std::wstring out(bytes.size(), L'\0');
  std::size_t n = 0;
  auto it = bytes.begin();
  const auto end = bytes.end();
  while (it != end) {
    auto b = static_cast<unsigned char>(*it);
    if (b < 0x80) {
      out[n++] = static_cast<wchar_t>(b);
      ++it;
      continue;
    }
    // The byte's place in the text, so that a reader can tell where its line went wrong.
    const auto at = static_cast<std::size_t>(it - bytes.begin()) + 1;
    std::uint32_t cp;
    try {
      cp = utf8::next(it, end);
    } catch (const utf8::exception&) {
      throw Encoding_Error("not UTF-8 (byte " + std::to_string(at) + ")");
    }
    if (cp > 0xFFFF)
      throw Encoding_Error("a character above U+FFFF (byte " + std::to_string(at) + ")");
    out[n++] = static_cast<wchar_t>(cp);
  }
  out.resize(n);
  return out;
}

std::string To_Latin1(std::wstring_view text) {
  std::string out(text.size(), ' ');
  for (std::size_t i = 0; i < text.size(); ++i) {
    const wchar_t c = text[i];
    if (c >= 0 && c <= 255) out[i] = static_cast<char>(c);
  }
  return out;
}

std::wstring From_Latin1(std::string_view text) {
  std::wstring out;
  out.reserve(text.size());
  for (char c : text) out.push_back(static_cast<wchar_t>(static_cast<unsigned char>(c)));
  return out;
}

std::string Latin1_To_UTF8(std::string_view text) { return To_UTF8(From_Latin1(text)); }

std::string UTF8_To_Latin1(std::string_view bytes) { return To_Latin1(From_UTF8(bytes)); }

namespace {

void Append_Escape(std::string& out, unsigned code) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  out += "\\x";
  out += Digits[(code >> 4) & 0xF];
  out += Digits[code & 0xF];
}

}  // namespace

std::string Visible_Latin1(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char byte : text) {
    const unsigned code = static_cast<unsigned char>(byte);
    if (Is_Control(static_cast<wchar_t>(code))) {
      Append_Escape(out, code);
    } else if (code < 0x80) {
      out += byte;
    } else {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  return out;
}

std::string Visible_UTF8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t at = 0;
  while (at < bytes.size()) {
    const unsigned lead = static_cast<unsigned char>(bytes[at]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xE0 ? 3 : 2;
    const std::string_view one = bytes.substr(at, length);
    std::wstring character;
    try {
      character = From_UTF8(one);
    } catch (const Encoding_Error&) {
    }
    if (character.size() != 1) {  // no character of ours starts here: this byte alone
      Append_Escape(out, lead);
      ++at;
      continue;
    }
    if (Is_Control(character[0])) Append_Escape(out, static_cast<unsigned>(character[0]));
    else out += one;
    at += length;
  }
  return out;
}

}  // namespace platform
