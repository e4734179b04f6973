/*
 * Writes the benchmark's three input files from seeded generators, so a given size yields the same
 * bytes on every run. MakePhoneBook builds one Words pool and one Random per file, then writes
 * directories through a FileSink with the phonebook writers, each directory drawing names, phones
 * and fields from the pool. The top header is first written with a zero count and rewritten once
 * the count is known. MakeXltTable fills 64 KiB blocks with generated byte pairs, and MakeXlatFile
 * builds a fixed Windows-1251 to code page 866 table in memory. Each returns false when opening,
 * writing or closing fails.
 */
#include "bench/inputs.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "common/io/byte_io.h"
#include "examples/cp1251.h"
#include "examples/cp866.h"
#include "phonebook/phonebook_format.h"

namespace kv::bench {
namespace {

using examples::Cp866;

// splitmix64: a tiny generator whose sequence is fixed by its seed, unlike
// the standard library's distributions.
class Random {
 public:
  // Any seed is accepted, and the same seed always yields the same sequence.
  explicit Random(std::uint64_t seed) : state_(seed) {}
  // Advances the state by a fixed step and scrambles the result, so the state only counts up while
  // the outputs look unrelated.
  std::uint64_t Next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  // Reduces Next modulo n, giving 0 to n - 1, so n must be nonzero; Below(10) yields one decimal
  // digit.
  unsigned Below(unsigned n) { return static_cast<unsigned>(Next() % n); }
  // True for p draws in a hundred on average: Percent(40) holds when Below(100) is 0 to 39.
  bool Percent(unsigned p) { return Below(100) < p; }
  // The count comes from the array's type, so the index always stays in range.
  template <typename T, std::size_t N>
  const T& Pick(const T (&items)[N]) {
    return items[Below(N)];
  }
  // The vector must not be empty, or Below gets zero; every pool in Words has entries.
  const std::string& Pick(const std::vector<std::string>& items) {
    return items[Below(static_cast<unsigned>(items.size()))];
  }

 private:
  std::uint64_t state_;
};

// Converts each word to code page 866 once, when Words is built, so the generators only copy ready
// bytes.
std::vector<std::string> Cp866All(std::initializer_list<std::string_view> words) {
  std::vector<std::string> out;
  for (std::string_view word : words) out.push_back(Cp866(word));
  return out;
}

// The word pools, in code page 866.
struct Words {
  std::vector<std::string> male = Cp866All(
      {"Александр", "Алексей", "Андрей",  "Борис",  "Василий", "Виктор",     "Владимир", "Геннадий",
       "Григорий",  "Дмитрий", "Евгений", "Иван",   "Игорь",   "Константин", "Михаил",   "Николай",
       "Олег",      "Павел",   "Пётр",    "Сергей", "Юрий",    "Анатолий",   "Валерий",  "Степан"});
  std::vector<std::string> female =
      Cp866All({"Анна",  "Валентина", "Галина", "Елена",    "Екатерина", "Ирина", "Людмила",
                "Мария", "Наталья",   "Ольга",  "Светлана", "Татьяна",   "Юлия",  "Нина",
                "Вера",  "Надежда",   "Любовь", "Тамара",   "Зинаида",   "Ксения"});
  // Patronymics in their male form; the female one ends in "на" for "ич".
  std::vector<std::string> patronymic = Cp866All(
      {"Александрович", "Алексеевич",     "Андреевич",   "Борисович",  "Васильевич", "Викторович",
       "Владимирович",  "Геннадьевич",    "Григорьевич", "Дмитриевич", "Евгеньевич", "Иванович",
       "Игоревич",      "Константинович", "Михайлович",  "Николаевич", "Олегович",   "Павлович",
       "Петрович",      "Сергеевич",      "Юрьевич"});
  // Surnames in their male form; the female one adds "а".
  std::vector<std::string> surname = Cp866All(
      {"Иванов",   "Петров",   "Сидоров",  "Смирнов",   "Кузнецов", "Попов",     "Соколов",
       "Лебедев",  "Козлов",   "Новиков",  "Морозов",   "Волков",   "Фёдоров",   "Михайлов",
       "Беляев",   "Тарасов",  "Белов",    "Комаров",   "Орлов",    "Киселёв",   "Макаров",
       "Андреев",  "Ковалёв",  "Ильин",    "Гусев",     "Титов",    "Кудрявцев", "Баранов",
       "Куликов",  "Алексеев", "Степанов", "Яковлев",   "Сорокин",  "Сергеев",   "Романов",
       "Захаров",  "Борисов",  "Королёв",  "Герасимов", "Медведев", "Ершов",     "Никитин",
       "Соболев",  "Рябов",    "Поляков",  "Цветков",   "Данилов",  "Жуков",     "Фролов",
       "Журавлёв", "Николаев", "Крылов",   "Максимов",  "Осипов",   "Егоров",    "Калинин"});
  std::vector<std::string> city =
      Cp866All({"Москва", "Ярославль", "Тверь", "Рязань", "Калуга", "Тула", "Владимир", "Иваново",
                "Кострома", "Смоленск", "Вологда", "Псков", "Новгород", "Самара", "Казань"});
  std::vector<std::string> street =
      Cp866All({"ул. Ленина", "ул. Мира", "пр. Победы", "ул. Гагарина", "ул. Садовая", "ул. Лесная",
                "Школьная ул.", "ул. Советская", "пер. Почтовый", "Набережная ул.", "ул. Пушкина"});
  std::vector<std::string> job =
      Cp866All({"начальник отдела", "бухгалтерия", "отдел кадров", "главный инженер", "секретарь",
                "склад", "приёмная", "юрист", "снабжение", "охрана", "диспетчер", "врач-терапевт"});
  std::vector<std::string> note =
      Cp866All({"день рождения 12 мая", "звонить после 18:00", "рабочий", "домашний", "факс",
                "только по будням", "доб. 204", "спросить Ольгу", "не звонить в выходные",
                "мобильный", "старый номер", "пейджер 232-00-00, аб. 4411"});
  std::vector<std::string> directory =
      Cp866All({"Семья", "Работа", "Друзья", "Клиенты", "Поставщики", "Врачи", "Школа", "Институт",
                "Соседи", "Дача", "Автосервис", "Такси", "Банки", "Гостиницы", "Коллеги"});
  std::vector<std::string> directory_note =
      Cp866All({"Родные и близкие", "ООО \"Вектор\"", "АО \"Заря\", филиал №3", "старые номера",
                "проверено в 1998 г.", "по алфавиту"});
  // Field2 returns this about five times in a thousand, giving the book a few fields far longer
  // than the rest.
  std::string long_note = Cp866(
      "Заметка: встречались на конференции в Ярославле, договорились созвониться "
      "осенью насчёт поставок; секретарь — Нина Павловна, лучше звонить с утра, "
      "после обеда обычно на объекте. Второй телефон дачный, только летом.");
};

// Hands the phonebook writers' bytes to a stdio file. A short write sets failed_, which stays set
// while later writes still go ahead, so MakePhoneBook checks it once at the end.
class FileSink : public ByteSink {
 public:
  using ByteSink::Write;
  explicit FileSink(std::FILE* file) : file_(file) {}
  void Write(const void* data, std::size_t count) override {
    if (std::fwrite(data, 1, count, file_) != count) failed_ = true;
  }
  bool failed() const { return failed_; }

 private:
  std::FILE* file_;
  bool failed_ = false;
};

void AppendDigits(std::string& out, Random& random, int count) {
  for (int i = 0; i < count; ++i) out.push_back(static_cast<char>('0' + random.Below(10)));
}

std::string Phone(Random& random) {
  std::string out;
  // Chooses evenly among three prefixes or none; each is then followed by a seven-digit number, so
  // case 1 gives "+7 495 " followed by something like 123-45-67.
  switch (random.Below(4)) {
    case 0:
      out = "+7 9";
      AppendDigits(out, random, 2);
      out += " ";
      break;
    case 1:
      out = "+7 495 ";
      break;
    case 2:
      out = "8 (48";
      AppendDigits(out, random, 2);
      out += ") ";
      break;
    default:
      break;
  }
  AppendDigits(out, random, 3);
  out += "-";
  AppendDigits(out, random, 2);
  out += "-";
  AppendDigits(out, random, 2);
  return out;
}

// Half the names are female: the surname gains one letter, and the patronymic's last two bytes are
// replaced by the female ending. This works because code page 866 uses one byte per letter.
std::string PersonName(const Words& words, Random& random) {
  bool female = random.Percent(50);
  std::string surname = random.Pick(words.surname) + (female ? Cp866("а") : "");
  std::string first = random.Pick(female ? words.female : words.male);
  std::string patronymic = random.Pick(words.patronymic);
  if (female) patronymic.replace(patronymic.size() - 2, 2, Cp866("на"));
  // Picks one of three layouts in equal shares: full name, first name then surname, or surname
  // with initials, where substr(0, 1) is one whole letter.
  switch (random.Below(3)) {
    case 0:
      return surname + " " + first + " " + patronymic;
    case 1:
      return first + " " + surname;
    default:
      return surname + " " + first.substr(0, 1) + "." + patronymic.substr(0, 1) + ".";
  }
}

// 40% of these fields are empty; of the rest, half are a job and half an address with house 1 to
// 120 and flat 1 to 300, so about 30% each overall.
std::string Field1(const Words& words, Random& random) {
  if (random.Percent(40)) return {};
  if (random.Percent(50)) return random.Pick(words.job);
  return Cp866("г. ") + random.Pick(words.city) + ", " + random.Pick(words.street) + ", " +
         std::to_string(1 + random.Below(120)) + Cp866(", кв. ") +
         std::to_string(1 + random.Below(300));
}

// The long note is checked first, at 5 draws in 1000; of the other draws, 70% are empty and 30%
// are a short note.
std::string Field2(const Words& words, Random& random) {
  if (random.Below(1000) < 5) return words.long_note;
  if (random.Percent(70)) return {};
  return random.Pick(words.note);
}

// Writes one directory record and its entry collection and adds them to stats. index is the
// directory's position, and it fixes the number in the name, whether the directory is locked and
// which collection is absent.
void WriteDirectory(FileSink& out, const Words& words, Random& random, int index, bool tiny,
                    PhoneBookStats& stats) {
  std::string name = random.Pick(words.directory) + " " + std::to_string(index + 1);
  std::string field1 = random.Percent(50) ? random.Pick(words.directory_note) : std::string();
  // Indexes 4, 13, 22 and so on are locked, each with a password built from its own index.
  bool locked = index % 9 == 4;
  phonebook::WriteDirectoryRecord(out, name, field1, {},
                                  locked ? "parol" + std::to_string(index) : std::string());
  ++stats.directories;
  if (locked) ++stats.protected_directories;
  // Index 2 gets a zero word where the collection would start, so every book with three or more
  // directories has exactly one absent collection.
  if (index == 2) {  // an entry collection that is absent
    out.WriteWord(0);
    return;
  }
  // 20 to 2000 entries, the Sub-Dir entry first; 3 to 10 in a tiny book.
  int count =
      tiny ? 3 + static_cast<int>(random.Below(8)) : 20 + static_cast<int>(random.Below(1981));
  phonebook::WriteCollectionHeader(out, static_cast<std::int16_t>(count));
  phonebook::WriteSubDirEntry(out);
  for (int i = 1; i < count; ++i) {
    phonebook::WriteEntryRecord(out, Phone(random), PersonName(words, random),
                                Field1(words, random), Field2(words, random));
  }
  phonebook::WriteFlagByte(out);
  stats.entries += static_cast<std::uint64_t>(count);
}

// Books smaller than this have small directories, as real ones do.
constexpr std::uint64_t kTinyBook = 64 * 1024;

// Closes the file even when ok is already false, so no handle is left open, and fails if either
// the writes or the close failed.
bool Finish(std::FILE* file, bool ok) {
  bool closed = std::fclose(file) == 0;
  return ok && closed;
}

}  // namespace

bool MakePhoneBook(const std::string& path, std::uint64_t target_bytes, PhoneBookStats& stats) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  stats = {};
  const Words words;
  // The seed includes the target size, so each size gets its own book while one size always gets
  // the same book.
  Random random(0x4B56'5048'4E00ull + target_bytes);
  FileSink out(file);
  phonebook::WriteCollectionHeader(out, 0);  // filled in below
  // ftell counts bytes still buffered, so the loop stops once the book reaches the target; the
  // book may overshoot by up to one directory plus the closing flag byte. The 32767 cap keeps the
  // count within the 16-bit header.
  while (static_cast<std::uint64_t>(std::ftell(file)) < target_bytes && stats.directories < 32767) {
    WriteDirectory(out, words, random, stats.directories, target_bytes < kTinyBook, stats);
  }
  phonebook::WriteFlagByte(out);
  stats.bytes = static_cast<std::uint64_t>(std::ftell(file));
  // stats.bytes is taken before the header rewrite, and the rewrite overwrites the zero header in
  // place, so the size stays the same.
  std::uint8_t header[phonebook::kCollectionHeaderSize];
  phonebook::EncodeCollectionHeader(static_cast<std::int16_t>(stats.directories), header);
  bool ok = !out.failed() && std::fseek(file, 0, SEEK_SET) == 0 &&
            std::fwrite(header, 1, sizeof header, file) == sizeof header;
  return Finish(file, ok);
}

bool MakeXltTable(const std::string& path, std::uint64_t bytes) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  Random random(0x584C54ull + bytes);
  std::vector<unsigned char> block(64 * 1024);
  bool ok = true;
  // Rounds down to whole pairs, so 1001 bytes give 1000. Because left and the block size are both
  // even, every chunk is even and i + 1 stays in range.
  for (std::uint64_t left = bytes / 2 * 2; left > 0 && ok;) {
    std::size_t size = static_cast<std::size_t>(std::min<std::uint64_t>(left, block.size()));
    for (std::size_t i = 0; i < size; i += 2) {
      std::uint64_t bits = random.Next();
      // About one pair in a thousand is CR LF. Otherwise the first byte comes from bits 8 to 15,
      // with 0x1A moved to 0x1B, and the second byte from bits 16 to 23.
      if (bits % 1000 == 0) {
        block[i] = '\r';
        block[i + 1] = '\n';
        continue;
      }
      unsigned code = static_cast<unsigned>(bits >> 8) & 0xFF;
      block[i] = static_cast<unsigned char>(code == 0x1A ? 0x1B : code);
      block[i + 1] = static_cast<unsigned char>(bits >> 16);
    }
    ok = std::fwrite(block.data(), 1, size, file) == size;
    left -= size;
  }
  return Finish(file, ok);
}

bool MakeXlatFile(const std::string& path) {
  constexpr unsigned kTableLength = 320;
  std::vector<std::uint8_t> bytes(4);
  // The length word is 322: the two-byte table number plus the 320 table bytes, which makes 324
  // bytes with the length word itself.
  StoreLittle16(bytes.data(), kTableLength + 2);  // the bytes after the length word
  StoreLittle16(bytes.data() + 2, 1251);          // the table number
  for (unsigned i = 0; i < kTableLength; ++i) {
    // The codes 0 to 31 and 128 to 255, then room not used.
    const unsigned code = i < 32 ? i : i + 96;
    // For example, i = 32 gives code 128 and i = 159 gives code 255; from i = 160 on, every byte
    // is zero.
    bytes.push_back(i < 160 ? examples::Cp1251ToCp866(static_cast<std::uint8_t>(code)) : 0);
  }
  // The whole file is built in memory first, so a failure to open it returns before anything is
  // written.
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) return false;
  return Finish(file, std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size());
}

}  // namespace kv::bench
