// Persistent single values: one file per value, named "package.variable" in lower case in a
// given folder, holding the value's binary image. Read before each use, written after each
// change (through Save_File), so that separate processes see one value.
#pragma once

#include <filesystem>
#include <optional>
#include <string>

#include "platform/binary.hpp"
#include "platform/files.hpp"
#include "platform/fixed.hpp"

namespace platform {

// T is stored with Persistent_Traits<T>::Write(Binary_Writer&, const T&) and
// Persistent_Traits<T>::Read(Binary_Reader&) -> T. Scalars and strings have traits below;
// a unit adds its own for its records.
template <class T>
struct Persistent_Traits;

template <class T>
class Persistent {
 public:
  // `folder` is where the file lives (the agency's directory); `name` the file name, such as
  // "q.shared.total_sum". `initial` is the value while no file exists.
  Persistent(std::filesystem::path folder, std::string name, T initial = T{})
      : path_(std::move(folder) / std::move(name)), initial_(std::move(initial)) {}

  // The stored value, or the initial one when there is no file. A file too short or holding
  // an image the type refuses raises (End_Error, Constraint_Error); a file that cannot be read
  // (no right, not a regular file) raises Io_Error. Each message begins with the file's name.
  // Bytes after the image are ignored.
  T Get() const {
    std::optional<std::string> bytes = Read_File_If_Exists(path_);
    if (!bytes) return initial_;
    Memory_Source source(*bytes);
    Binary_Reader reader(source);
    const std::string name = path_.filename().string();
    try {
      return Persistent_Traits<T>::Read(reader);
    } catch (const End_Error&) {
      throw End_Error(name + ": " + std::to_string(bytes->size()) +
                      " bytes, the value's image is cut short");
    } catch (const Constraint_Error& error) {
      throw Constraint_Error(name + ": not a value of its kind" +
                             (*error.what() != '\0' ? std::string(" (") + error.what() + ")"
                                                     : std::string()));
    }
  }

  // Writes the value's image through a temporary file and a rename: a failed Set (Io_Error)
  // leaves the previous value in place.
  void Set(const T& value) const {
    Binary_Writer writer;
    Persistent_Traits<T>::Write(writer, value);
    Save_File(path_, writer.Bytes());
  }

  const std::filesystem::path& Path() const { return path_; }

 private:
  std::filesystem::path path_;
  T initial_;
};

#define PLATFORM_SCALAR_TRAITS(T, put, get)                                        \
  template <>                                                                      \
  struct Persistent_Traits<T> {                                                    \
    static void Write(Binary_Writer& w, const T& v) { w.put(v); }                  \
    static T Read(Binary_Reader& r) { return r.get(); }                            \
  };
PLATFORM_SCALAR_TRAITS(bool, Put_Bool, Get_Bool)
PLATFORM_SCALAR_TRAITS(std::int32_t, Put_I32, Get_I32)
PLATFORM_SCALAR_TRAITS(std::int64_t, Put_I64, Get_I64)
PLATFORM_SCALAR_TRAITS(float, Put_Float, Get_Float)
PLATFORM_SCALAR_TRAITS(double, Put_Double, Get_Double)
PLATFORM_SCALAR_TRAITS(std::string, Put_String, Get_String)
PLATFORM_SCALAR_TRAITS(std::wstring, Put_Wide_String, Get_Wide_String)
#undef PLATFORM_SCALAR_TRAITS

// A fixed-point value is stored as its count of smalls in the width of its integer.
template <class Int, std::int64_t S, int D, std::int64_t F, std::int64_t L>
struct Persistent_Traits<Fixed<Int, S, D, F, L>> {
  using Value_Type = Fixed<Int, S, D, F, L>;
  static void Write(Binary_Writer& w, const Value_Type& v) {
    if constexpr (sizeof(Int) == 4) w.Put_I32(static_cast<std::int32_t>(v.Count()));
    else w.Put_I64(static_cast<std::int64_t>(v.Count()));
  }
  static Value_Type Read(Binary_Reader& r) {
    if constexpr (sizeof(Int) == 4) return Value_Type::From_Count(r.Get_I32());
    else return Value_Type::From_Count(r.Get_I64());
  }
};

}  // namespace platform
