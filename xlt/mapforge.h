// Mapforge's conversion: a Windows XLAT code-page file in, the XLT table of
// the codes it changes out (xlt_format.h).
//
// The XLAT file, little-endian, nothing padded:
//
//   u16 length       the number of bytes after this word: the file's size - 2
//   u16 table id     the number in the output's name: "win" + id + ".xlt"
//   u8  table[length - 2]
//                    at most 512 bytes are accepted; a convertible file has
//                    exactly 320 (so it is 324 bytes long):
//                      bytes   0 to  31 replace the codes   0 to  31,
//                      bytes  32 to 159 replace the codes 128 to 255,
//                      bytes 160 to 319 are not used.
//
// The codes 32 to 127 are not in the table and are never translated.
//
// The outcome of a conversion is a result code with one report line. The
// checks run in a fixed order and the first that fails gives the code; a
// file that is not convertible never gets as far as creating an output.
#ifndef KV_XLT_MAPFORGE_H_
#define KV_XLT_MAPFORGE_H_

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "xlt/xlt_format.h"

namespace kv::xlt {

enum class ResultCode : std::int16_t {
  kSuccessful = 0,        // the table can be (and has been) written
  kFileTooShort = -1,     // fewer than 4 bytes
  kLengthWordShort = -2,  // the length word did not come in full
  kLengthMismatch = -3,   // the length word is not the file's size - 2
  kTableIdShort = -4,     // the table id did not come in full
  kTableTooLong = -5,     // a table of more than 512 bytes
  kTableShort = -6,       // the table did not come in full
  kNotConvertible = -10,  // a table of other than 320 bytes
};

inline constexpr std::size_t kXlatHeaderSize = 4;
inline constexpr std::size_t kMaxTableLength = 512;
inline constexpr std::size_t kConvertibleTableLength = 320;

struct XlatFile {
  std::uint16_t table_id = 0;
  std::size_t table_length = 0;  // bytes of `table` that were read
  std::array<std::uint8_t, kMaxTableLength> table{};
};

// Runs the framing checks over `in`, whose file is `file_size` bytes long,
// filling `file` as far as they get. kSuccessful means that `file` holds a
// 320-byte table, ready for WriteXltTable. The -2, -4 and -6 codes come only
// when the input ends (or fails: see ByteReader::error()) before `file_size`
// bytes; the caller tells a failed read from an early end.
ResultCode ReadXlatFile(ByteReader& in, std::uint64_t file_size, XlatFile& file);

// "win" + the table id in decimal + ".xlt": win0.xlt, win866.xlt, win1251.xlt.
std::string XltFileName(std::uint16_t table_id);

// Writes the pairs (code, replacement) of the codes 0 to 31 and then 128 to
// 255 whose replacement differs from the code, ascending by code. An
// identity table gives no pairs at all.
void WriteXltTable(const XlatFile& file, ByteSink& out);

// The report line of a result code, without its full stop.
std::string_view ReportText(ResultCode code);

}  // namespace kv::xlt

#endif  // KV_XLT_MAPFORGE_H_
