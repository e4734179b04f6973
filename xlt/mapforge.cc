#include "xlt/mapforge.h"

namespace kv::xlt {
namespace {

// Where the replacement of a code stands in a 320-byte table.
constexpr std::size_t kLowCodes = 32;        // codes 0 to 31 at bytes 0 to 31
constexpr std::size_t kHighCodeFirst = 128;  // codes 128 to 255 ...
constexpr std::size_t kHighCodeOffset = 96;  // ... at bytes 32 to 159

void WritePairIfChanged(ByteSink& out, std::size_t code, std::uint8_t replacement) {
  if (replacement != code) WritePair(out, {static_cast<std::uint8_t>(code), replacement});
}

}  // namespace

ResultCode ReadXlatFile(ByteReader& in, std::uint64_t file_size, XlatFile& file) {
  if (file_size < kXlatHeaderSize) return ResultCode::kFileTooShort;

  std::uint16_t length = 0;
  if (!in.ReadWord(length)) return ResultCode::kLengthWordShort;
  // Also catches the lengths 0 and 1: the size of a file that got this far
  // is at least 4, so size - 2 is at least 2.
  if (length != file_size - 2) return ResultCode::kLengthMismatch;

  if (!in.ReadWord(file.table_id)) return ResultCode::kTableIdShort;

  const std::size_t table_length = length - 2u;
  if (table_length > kMaxTableLength) return ResultCode::kTableTooLong;
  if (!in.Read(file.table.data(), table_length)) return ResultCode::kTableShort;
  file.table_length = table_length;

  if (table_length != kConvertibleTableLength) return ResultCode::kNotConvertible;
  return ResultCode::kSuccessful;
}

std::string XltFileName(std::uint16_t table_id) {
  return "win" + std::to_string(table_id) + ".xlt";
}

void WriteXltTable(const XlatFile& file, ByteSink& out) {
  for (std::size_t code = 0; code < kLowCodes; ++code) {
    WritePairIfChanged(out, code, file.table[code]);
  }
  for (std::size_t code = kHighCodeFirst; code < 256; ++code) {
    WritePairIfChanged(out, code, file.table[code - kHighCodeOffset]);
  }
}

std::string_view ReportText(ResultCode code) {
  switch (code) {
    case ResultCode::kSuccessful:
      return "Successful";
    case ResultCode::kLengthWordShort:
    case ResultCode::kTableIdShort:
    case ResultCode::kTableShort:
      return "Error reading input file";
    case ResultCode::kFileTooShort:
    case ResultCode::kLengthMismatch:
    case ResultCode::kTableTooLong:
    case ResultCode::kNotConvertible:
      break;
  }
  return "Invalid input file";
}

}  // namespace kv::xlt
