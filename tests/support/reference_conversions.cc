#include "tests/support/reference_conversions.h"

#include <cstddef>
#include <cstdint>

namespace kv::test {
namespace {

using phonebook::CompileResult;
using phonebook::DecompileResult;

constexpr std::string_view kSeparator = ";============================================";

// Text as a DOS text-mode stream writes it: every LF goes out as CR LF.
std::string AsDosText(std::string_view text) {
  std::string out;
  for (char byte : text) {
    if (byte == '\n') out += '\r';
    out += byte;
  }
  return out;
}

// A text field as the listing and the console show it: up to its first zero
// byte.
std::string_view UpToFirstZero(std::string_view text) { return text.substr(0, text.find('\0')); }

// ---------------------------------------------------------------------------
// Phone book -> listing.

// The phone book read from the front, a byte at a time. A read that finds
// no byte left fails; the bytes before it are consumed all the same.
class BookReader {
 public:
  explicit BookReader(std::string_view bytes) : bytes_(bytes) {}

  bool Byte(std::uint8_t& byte) {
    if (at_ == bytes_.size()) return false;
    byte = static_cast<std::uint8_t>(bytes_[at_++]);
    return true;
  }
  // A 16-bit word, low byte first.
  bool Word(std::uint16_t& word) {
    std::uint8_t low = 0;
    std::uint8_t high = 0;
    if (!Byte(low) || !Byte(high)) return false;
    word = static_cast<std::uint16_t>(low + 256 * high);
    return true;
  }
  // A count: a word taken as signed, so that 0x8000 and above are negative.
  bool Count(int& count) {
    std::uint16_t word = 0;
    if (!Word(word)) return false;
    count = word < 0x8000 ? word : word - 0x10000;
    return true;
  }
  // A short string: a length byte, then that many bytes.
  bool Text(std::string& text) {
    text.clear();
    std::uint8_t length = 0;
    if (!Byte(length)) return false;
    for (int i = 0; i < length; ++i) {
      std::uint8_t byte = 0;
      if (!Byte(byte)) return false;
      text += static_cast<char>(byte);
    }
    return true;
  }

 private:
  std::string_view bytes_;
  std::size_t at_ = 0;
};

class Decompiler {
 public:
  Decompiler(std::string_view phonebook, Decompiled& out) : book_(phonebook), out_(out) {}

  // False when the phone book ends inside its structure.
  bool Run(const phonebook::ProgramId& program) {
    Line("; *** Korvane Phonebook ***");
    Line("; decompiled by " + std::string(program.name) + " " + std::string(program.version) + " ");
    Line("");
    std::uint16_t ignored = 0;
    int directories = 0;
    if (!book_.Word(ignored) || !book_.Count(directories) || !book_.Word(ignored) ||
        !book_.Word(ignored)) {
      return false;
    }
    Say("Directories in phonebook: " + std::to_string(directories));
    for (int index = 0; index < directories; ++index) {
      if (!Directory()) return false;
    }
    std::uint8_t flag = 0;
    if (!book_.Byte(flag)) return false;
    Line("; [End of decompiled phonebook]");
    return true;
  }

 private:
  bool Directory() {
    Line(kSeparator);
    std::uint16_t ignored = 0;
    std::string name, field1, field2, password;
    if (!book_.Word(ignored) || !book_.Text(name) || !book_.Text(field1) || !book_.Text(field2)) {
      return false;
    }
    Tagged('D', name);
    // The length byte decides whether a field is listed, not its text.
    if (!field1.empty()) Tagged('1', field1);
    if (!field2.empty()) Tagged('2', field2);
    if (!book_.Text(password)) return false;
    const bool locked = !password.empty();
    Line(kSeparator);
    Line("");

    std::uint16_t collection = 0;
    int entries = 0;
    if (!book_.Word(collection)) return false;
    const bool present = collection != 0;  // a type word of 0 alone: no collection
    if (present && (!book_.Count(entries) || !book_.Word(ignored) || !book_.Word(ignored))) {
      return false;
    }
    Say("*" + std::string(UpToFirstZero(name)) + " [" + std::to_string(entries) + "]" +
        (locked ? " Password protected area - skipped" : ""));
    if (locked) {
      Line("; [Password protected area - skipped]");
      ++out_.result.protected_directories;
    }
    if (!present) return true;

    for (int index = 0; index < entries; ++index) {
      // Every entry is read, those of a protected directory too, to keep in step.
      std::string t_field, entry_name, entry_field1, entry_field2;
      if (!book_.Word(ignored) || !book_.Text(t_field) || !book_.Text(entry_name) ||
          !book_.Text(entry_field1) || !book_.Text(entry_field2)) {
        return false;
      }
      if (locked) continue;
      if (entry_name == "..") {  // the Sub-Dir entry, known by its name alone
        Line("; <Sub-Dir entry>");
      } else {
        Tagged('N', entry_name);
        Tagged('T', t_field);
        if (!entry_field1.empty()) Tagged('1', entry_field1);
        if (!entry_field2.empty()) Tagged('2', entry_field2);
      }
      Line("");
    }
    std::uint8_t flag = 0;
    if (!book_.Byte(flag)) return false;
    Line("");
    return true;
  }

  void Line(std::string_view text) { out_.listing += AsDosText(text) + "\r\n"; }
  void Tagged(char tag, std::string_view value) {
    Line(std::string{tag, ':', ' '} + std::string(UpToFirstZero(value)));
  }
  void Say(std::string_view text) { out_.console += AsDosText(text) + "\r\n"; }

  BookReader book_;
  Decompiled& out_;
};

// ---------------------------------------------------------------------------
// Listing -> phone book.

// The listing read as DOS reads text, one significant line at a time.
class ListingLines {
 public:
  explicit ListingLines(std::string_view text) : text_(text) {}

  // Moves to the next line that is not empty, a comment (';') or one that
  // begins with a space. False once the text has ended; line() is then
  // empty.
  bool Next() {
    while (ReadPiece()) {
      if (line_.empty() || line_[0] == ' ' || line_[0] == ';') continue;
      return true;
    }
    return false;
  }
  const std::string& line() const { return line_; }
  // The reads made: every piece, and the read that found the text over.
  std::uint64_t reads() const { return reads_; }

 private:
  // The next byte of text, or -1 once the text is over: CR bytes are
  // dropped wherever they stand, and 0x1A ends the text.
  int NextByte() {
    while (!ended_ && at_ < text_.size()) {
      const auto byte = static_cast<std::uint8_t>(text_[at_++]);
      if (byte == 0x1A) break;
      if (byte != '\r') return byte;
    }
    ended_ = true;
    return -1;
  }

  // One read: up to 254 bytes, the LF that ends a line included. A read
  // that ran into the end of the text is the last one made.
  bool ReadPiece() {
    line_.clear();
    if (ended_) return false;
    ++reads_;
    std::string piece;
    while (piece.size() < 254) {
      const int byte = NextByte();
      if (byte < 0) break;
      piece += static_cast<char>(byte);
      if (byte == '\n') break;
    }
    if (piece.empty()) return false;
    if (piece.back() == '\n') piece.pop_back();
    line_ = piece.substr(0, piece.find('\0'));  // a zero byte ends the text of the piece
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  bool ended_ = false;
  std::string line_;
  std::uint64_t reads_ = 0;
};

constexpr std::string_view kNeedDirectory = "First characters must be 'D:'";
constexpr std::string_view kNeedDirectoryOrEntry = "First characters must be 'D:' or 'N:'";
constexpr std::string_view kTooManyEntries = "Too many entries";
constexpr std::string_view kTooManyDirectories = "Too many directories";
constexpr int kMostRecords = 32767;  // a collection's count is a signed 16-bit word

class Compiler {
 public:
  Compiler(std::string_view listing, Compiled& out) : lines_(listing), out_(out) {}

  void Run() {
    Placeholder();  // the file's collection header, filled in last
    lines_.Next();
    int directories = 0;
    while (true) {
      if (!StartsWith("D:")) return Fail(kNeedDirectory);
      if (++directories > kMostRecords) return Fail(kTooManyDirectories);
      const std::size_t header = Directory();
      int entries = 1;  // the Sub-Dir entry
      while (!AtEnd() && Tag() == 'N') {
        if (++entries > kMostRecords) return Fail(kTooManyEntries);
        Entry();
      }
      if (!AtEnd() && Tag() != 'D') return Fail(kNeedDirectoryOrEntry);
      FinishCollection(header, entries);
      out_.console += "[" + std::to_string(entries) + "]\r\n";
      if (AtEnd()) break;
    }
    FinishCollection(0, directories);
    out_.result.directories = directories;
  }

 private:
  bool AtEnd() const { return lines_.line().empty(); }
  char Tag() const { return lines_.line()[0]; }
  bool StartsWith(std::string_view start) const {
    return lines_.line().compare(0, start.size(), start) == 0;
  }
  // A tagged line's value: from its fourth byte on, whatever the first three.
  std::string Value() const { return lines_.line().size() > 3 ? lines_.line().substr(3) : ""; }

  void Fail(std::string_view problem) {
    out_.result.status = CompileResult::Status::kBadListing;
    out_.result.problem = problem;
    out_.result.line = lines_.reads();
  }

  // Writes the directory of the current line and its Sub-Dir entry, leaving
  // the line after its fields current. Returns where its entry collection's
  // header goes.
  std::size_t Directory() {
    const std::string name = Value();
    std::string field1, field2;
    while (lines_.Next() && (Tag() == '1' || Tag() == '2')) {
      (Tag() == '1' ? field1 : field2) = Value();
    }
    Word(0x208A);
    Text(name);
    Text(field1);
    Text(field2);
    Text("");  // the password
    const std::size_t header = out_.phonebook.size();
    Placeholder();
    out_.console += ">" + AsDosText(name) + " ";
    WriteEntry(" ", "..", " Return to Groups", "");
    return header;
  }

  // Writes the entry of the current line, leaving the line after its fields
  // current.
  void Entry() {
    const std::string name = Value();
    std::string t_field, field1, field2;
    while (lines_.Next() && (Tag() == '1' || Tag() == '2' || Tag() == 'T')) {
      (Tag() == '1' ? field1 : Tag() == '2' ? field2 : t_field) = Value();
    }
    WriteEntry(t_field, name, field1, field2);
  }

  void WriteEntry(std::string_view t_field, std::string_view name, std::string_view field1,
                  std::string_view field2) {
    Word(0x1CA2);
    Text(t_field);
    Text(name);
    Text(field1);
    Text(field2);
  }

  // Fills in the header at `at` for `count` records and ends the collection
  // with its flag byte.
  void FinishCollection(std::size_t at, int count) {
    const int limit = (count - 1) / 10 * 10 + 10;
    const int words[] = {0x14D3, count, limit, 10};
    for (int word : words) {
      out_.phonebook[at++] = static_cast<char>(word % 256);
      out_.phonebook[at++] = static_cast<char>(word / 256);
    }
    out_.phonebook += '\x01';
  }

  void Placeholder() { out_.phonebook.append(8, '\0'); }
  void Word(int word) {
    out_.phonebook += static_cast<char>(word % 256);
    out_.phonebook += static_cast<char>(word / 256);
  }
  void Text(std::string_view text) {
    out_.phonebook += static_cast<char>(text.size());
    out_.phonebook += text;
  }

  ListingLines lines_;
  Compiled& out_;
};

}  // namespace

Decompiled ReferenceDecompile(std::string_view phonebook, const phonebook::ProgramId& program) {
  Decompiled out;
  Decompiler decompiler(phonebook, out);
  if (!decompiler.Run(program)) {
    out.result.status = DecompileResult::Status::kTruncated;
    out.result.bytes_read = phonebook.size();
  }
  return out;
}

Compiled ReferenceCompile(std::string_view listing) {
  Compiled out;
  Compiler(listing, out).Run();
  return out;
}

}  // namespace kv::test
