// Writes the sample XLAT file bundled as examples/xlat866.bin: the table that
// translates Windows-1251 text into code page 866, table id 866, so that
// Mapforge turns it into win866.xlt.
//
//   make_sample_xlat OUTPUT
//
// The table is built from the two code pages' mappings to Unicode: each
// Windows-1251 byte is replaced by the code page 866 byte of the same
// character. The codes 0 to 31 are the same control characters in both and
// stay as they are.
#include <cstdint>
#include <cstdio>

#include "common/byte_io.h"

namespace {

constexpr std::uint16_t kTableId = 866;
constexpr std::size_t kTableLength = 320;
constexpr char16_t kUndefined = 0;

// Windows-1251, bytes 0x80 to 0xFF (0x98 is not assigned).
constexpr char16_t kCp1251High[128] = {
    0x0402,     0x0403, 0x201A, 0x0453, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x20AC,     0x2030, 0x0409, 0x2039, 0x040A, 0x040C, 0x040B, 0x040F,  // 88
    0x0452,     0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    kUndefined, 0x2122, 0x0459, 0x203A, 0x045A, 0x045C, 0x045B, 0x045F,  // 98
    0x00A0,     0x040E, 0x045E, 0x0408, 0x00A4, 0x0490, 0x00A6, 0x00A7,  // A0
    0x0401,     0x00A9, 0x0404, 0x00AB, 0x00AC, 0x00AD, 0x00AE, 0x0407,  // A8
    0x00B0,     0x00B1, 0x0406, 0x0456, 0x0491, 0x00B5, 0x00B6, 0x00B7,  // B0
    0x0451,     0x2116, 0x0454, 0x00BB, 0x0458, 0x0405, 0x0455, 0x0457,  // B8
    0x0410,     0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // C0: А to Я
    0x0418,     0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420,     0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428,     0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430,     0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // E0: а to я
    0x0438,     0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x0440,     0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  //
    0x0448,     0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
};

// Code page 866, bytes 0x80 to 0xFF.
constexpr char16_t kCp866High[128] = {
    0x0410, 0x0411, 0x0412, 0x0413, 0x0414, 0x0415, 0x0416, 0x0417,  // 80: А to Я
    0x0418, 0x0419, 0x041A, 0x041B, 0x041C, 0x041D, 0x041E, 0x041F,  //
    0x0420, 0x0421, 0x0422, 0x0423, 0x0424, 0x0425, 0x0426, 0x0427,  //
    0x0428, 0x0429, 0x042A, 0x042B, 0x042C, 0x042D, 0x042E, 0x042F,  //
    0x0430, 0x0431, 0x0432, 0x0433, 0x0434, 0x0435, 0x0436, 0x0437,  // A0: а to п
    0x0438, 0x0439, 0x043A, 0x043B, 0x043C, 0x043D, 0x043E, 0x043F,  //
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0: shades, lines
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,  //
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,  //
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,  //
    0x0440, 0x0441, 0x0442, 0x0443, 0x0444, 0x0445, 0x0446, 0x0447,  // E0: р to я
    0x0448, 0x0449, 0x044A, 0x044B, 0x044C, 0x044D, 0x044E, 0x044F,  //
    0x0401, 0x0451, 0x0404, 0x0454, 0x0407, 0x0457, 0x040E, 0x045E,  // F0: Ё ё Є є Ї ї Ў ў
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x2116, 0x00A4, 0x25A0, 0x00A0,  // F8: ° ∙ · √ № ¤ ■ nbsp
};

// Windows-1251 characters that code page 866 lacks, and what stands for
// them: the same letter without its accent (Ѓ, Ќ, Ґ), the letter the
// Serbian and Macedonian ones are built on (Љ, Њ, Џ), the Latin letter of
// the same shape (Ј, Ѕ, І), or plain ASCII for quotes, dashes and signs.
// The characters not listed (Ђ, ђ, Ћ, ћ, ™, §, ¬, ±, ¶) and the unassigned
// byte 0x98 have nothing close and become '?'.
struct Fallback {
  char16_t character;
  char16_t stand_in;
};
constexpr Fallback kFallbacks[] = {
    {0x0403, 0x0413}, {0x0453, 0x0433},  // Ѓ ѓ -> Г г
    {0x040C, 0x041A}, {0x045C, 0x043A},  // Ќ ќ -> К к
    {0x0490, 0x0413}, {0x0491, 0x0433},  // Ґ ґ -> Г г
    {0x0409, 0x041B}, {0x0459, 0x043B},  // Љ љ -> Л л
    {0x040A, 0x041D}, {0x045A, 0x043D},  // Њ њ -> Н н
    {0x040F, 0x0426}, {0x045F, 0x0446},  // Џ џ -> Ц ц
    {0x0408, 'J'},    {0x0458, 'j'},     // Ј ј
    {0x0405, 'S'},    {0x0455, 's'},     // Ѕ ѕ
    {0x0406, 'I'},    {0x0456, 'i'},     // І і
    {0x201A, ','},    {0x201E, '"'},     // ‚ „
    {0x2018, '\''},   {0x2019, '\''},    // ‘ ’
    {0x201C, '"'},    {0x201D, '"'},     // “ ”
    {0x00AB, '"'},    {0x00BB, '"'},     // « »
    {0x2039, '<'},    {0x203A, '>'},     // ‹ ›
    {0x2013, '-'},    {0x2014, '-'},     // – —
    {0x00AD, '-'},                       // soft hyphen
    {0x2026, '.'},                       // …
    {0x2020, '+'},    {0x2021, '+'},     // † ‡
    {0x2022, 0x2219},                    // • -> ∙
    {0x20AC, 'E'},                       // €
    {0x2030, '%'},                       // ‰
    {0x00A6, '|'},                       // ¦
    {0x00A9, 'C'},                       // ©
    {0x00AE, 'R'},                       // ®
    {0x00B5, 'u'},                       // µ
};
constexpr std::uint8_t kNoStandIn = '?';

// The code page 866 byte of `character`, or -1 when it has none.
int Cp866Byte(char16_t character) {
  if (character == kUndefined) return -1;
  if (character < 0x80) return character;
  for (int i = 0; i < 128; ++i) {
    if (kCp866High[i] == character) return 0x80 + i;
  }
  return -1;
}

std::uint8_t Cp1251ToCp866(std::uint8_t code) {
  if (code < 0x80) return code;
  const char16_t character = kCp1251High[code - 0x80];
  if (int byte = Cp866Byte(character); byte >= 0) return static_cast<std::uint8_t>(byte);
  for (const Fallback& fallback : kFallbacks) {
    if (fallback.character != character) continue;
    if (int byte = Cp866Byte(fallback.stand_in); byte >= 0) return static_cast<std::uint8_t>(byte);
  }
  return kNoStandIn;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_xlat OUTPUT\n");
    return 1;
  }
  kv::MemorySink out;
  out.WriteWord(kTableLength + 2);  // the bytes after the length word
  out.WriteWord(kTableId);
  for (int code = 0; code < 32; ++code)
    out.WriteByte(Cp1251ToCp866(static_cast<std::uint8_t>(code)));
  for (int code = 128; code < 256; ++code)
    out.WriteByte(Cp1251ToCp866(static_cast<std::uint8_t>(code)));
  for (std::size_t i = 160; i < kTableLength; ++i) out.WriteByte(0);  // not used

  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 2;
  bool ok = std::fwrite(out.bytes().data(), 1, out.bytes().size(), file) == out.bytes().size();
  return std::fclose(file) == 0 && ok ? 0 : 2;
}
