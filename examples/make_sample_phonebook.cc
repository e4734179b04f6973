// Writes the sample phone book bundled as examples/kv.phn: a small family
// and office phone book with Russian names in code page 866, as Korvane
// users keep them, including a password-protected directory.
//
//   make_sample_phonebook OUTPUT
#include <cstdio>
#include <string>
#include <string_view>

#include "common/io/byte_io.h"
#include "examples/cp866.h"
#include "phonebook/phonebook_format.h"

namespace {

using kv::examples::Cp866;

// The phone is written byte for byte, while Directory converts the other texts from UTF-8 to code
// page 866.
struct Entry {
  const char* phone;
  const char* name;
  const char* field1;
  const char* field2;
};

// Writes one directory: its record, a header counting the entries, the Sub-Dir entry, the entries
// themselves and a closing flag byte; its password is written as given, unconverted.
void Directory(kv::ByteSink& out, const char* name, const char* field1, const char* password,
               std::initializer_list<Entry> entries) {
  kv::phonebook::WriteDirectoryRecord(out, Cp866(name), Cp866(field1), "", password);
  // The count includes the Sub-Dir entry written next, so three entries give 4.
  kv::phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(entries.size() + 1));
  kv::phonebook::WriteSubDirEntry(out);
  for (const Entry& e : entries) {
    kv::phonebook::WriteEntryRecord(out, e.phone, Cp866(e.name), Cp866(e.field1), Cp866(e.field2));
  }
  kv::phonebook::WriteFlagByte(out);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample_phonebook OUTPUT\n");
    return 1;
  }
  kv::MemorySink out;
  // Counts the three Directory calls below; it must change with them.
  kv::phonebook::WriteCollectionHeader(out, 3);
  Directory(out, "Семья", "Родные и близкие", "",
            {{"+7 495 123-45-67", "Иван Петров", "ул. Ленина, 5, кв. 12", ""},
             {"+7 812 765-43-21", "Мария Сидорова", "", "день рождения 12 мая"},
             {"8 (4852) 22-33-44", "Бабушка", "Ярославль", "звонить по воскресеньям"}});
  Directory(out, "Работа", "ООО \"Вектор\"", "",
            {{"+7 495 555-01-02", "Пётр Иванович", "начальник отдела", "доб. 204"},
             {"+7 495 555-01-10", "Отдел кадров", "", ""},
             {"+7 903 111-22-33", "Анна Смирнова", "бухгалтерия", ""}});
  // The one protected directory, given a password.
  Directory(out, "Личное", "", "secret", {{"+7 916 000-00-00", "Сергей Кузнецов", "", ""}});
  kv::phonebook::WriteFlagByte(out);

  std::FILE* file = std::fopen(argv[1], "wb");
  if (!file) return 2;
  // A short write still closes the file; failing to open, write or close returns 2.
  bool ok = std::fwrite(out.bytes().data(), 1, out.bytes().size(), file) == out.bytes().size();
  return std::fclose(file) == 0 && ok ? 0 : 2;
}
