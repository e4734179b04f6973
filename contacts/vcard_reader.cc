#include "contacts/vcard_reader.h"

#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/charset/charset.h"
#include "common/io/hex.h"
#include "contacts/contact.h"

namespace kv::phonebook {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return upper;
}

// A line after unfolding, and the line of the file it begins on.
struct LogicalLine {
  std::uint64_t line = 0;
  std::string text;
};

// The logical lines of a vCard file, one at a time. A line that begins
// with a space or a tab continues the one before it; a quoted-printable
// value that ends in '=' continues on the next line whatever it holds.
// Each byte is looked at a bounded number of times, however long the
// lines (a name folded a million times included).
class Unfolder {
 public:
  explicit Unfolder(std::string_view text) : text_(text) {}

  // The next logical line (empty lines are skipped); false at the end.
  bool Next(LogicalLine& out) {
    std::string_view line;
    do {
      if (!Take(line)) return false;
    } while (line.empty());
    out.line = number_;
    out.text.assign(line);
    std::size_t colon = out.text.find(':');
    bool quoted_printable = colon != std::string::npos && IsQuotedPrintable(out.text, colon);
    std::string_view next;
    while (Peek(next)) {
      if (quoted_printable && out.text.back() == '=') {
        out.text.pop_back();
        out.text.append(next);
      } else if (!next.empty() && (next[0] == ' ' || next[0] == '\t')) {
        const std::size_t before = out.text.size();
        out.text.append(next.substr(1));
        if (colon == std::string::npos) {
          colon = out.text.find(':', before);
          quoted_printable = colon != std::string::npos && IsQuotedPrintable(out.text, colon);
        }
      } else {
        break;
      }
      Take(next);
    }
    return true;
  }

 private:
  // Whether a content line's value is quoted-printable, which 2.1 continues
  // with a '=' at the end of a line instead of folding.
  static bool IsQuotedPrintable(std::string_view text, std::size_t colon) {
    return Upper(text.substr(0, colon)).find("QUOTED-PRINTABLE") != std::string::npos;
  }

  // The physical line at the reading position, and where the one after it
  // begins. Lines end in CR LF, LF or CR.
  bool Physical(std::string_view& line, std::size_t& next) const {
    if (at_ >= text_.size()) return false;
    const std::size_t end = text_.find_first_of("\r\n", at_);
    line = text_.substr(at_, end == std::string_view::npos ? std::string_view::npos : end - at_);
    next = end == std::string_view::npos ? text_.size() : end + 1;
    if (end != std::string_view::npos && text_[end] == '\r' && next < text_.size() &&
        text_[next] == '\n') {
      ++next;
    }
    return true;
  }
  bool Peek(std::string_view& line) const {
    std::size_t next = 0;
    return Physical(line, next);
  }
  bool Take(std::string_view& line) {
    std::size_t next = 0;
    if (!Physical(line, next)) return false;
    at_ = next;
    ++number_;
    return true;
  }

  std::string_view text_;
  std::size_t at_ = 0;
  std::uint64_t number_ = 0;
};

struct Parameter {
  std::string name;  // upper case; TYPE or ENCODING for a bare value
  std::string value;
};

struct ContentLine {
  std::uint64_t line = 0;
  std::string name;  // upper case, without its group
  std::vector<Parameter> parameters;
  std::string value;  // as the file holds it

  // Whether a parameter NAME holds `value` (letter case aside), alone or in
  // a comma-separated list.
  bool Has(std::string_view parameter_name, std::string_view wanted) const {
    for (const Parameter& parameter : parameters) {
      if (parameter.name != parameter_name) continue;
      std::string_view list = parameter.value;
      while (true) {
        const std::size_t comma = list.find(',');
        if (Upper(list.substr(0, comma)) == wanted) return true;
        if (comma == std::string_view::npos) break;
        list.remove_prefix(comma + 1);
      }
    }
    return false;
  }
  const Parameter* Find(std::string_view parameter_name) const {
    for (const Parameter& parameter : parameters) {
      if (parameter.name == parameter_name) return &parameter;
    }
    return nullptr;
  }
};

// The bare parameters of 2.1 that name an encoding rather than a type.
bool IsEncodingName(std::string_view upper) {
  return upper == "QUOTED-PRINTABLE" || upper == "BASE64" || upper == "8BIT" || upper == "7BIT" ||
         upper == "B";
}

constexpr std::size_t kMaxParameters = 16;

// Whether the import reads a parameter: the encoding, the character set,
// the value type and what makes a number the preferred one.
bool IsReadParameter(const Parameter& parameter) {
  if (parameter.name == "TYPE") return Upper(parameter.value).find("PREF") != std::string::npos;
  return parameter.name == "ENCODING" || parameter.name == "CHARSET" || parameter.name == "VALUE" ||
         parameter.name == "PREF";
}

// Splits "NAME;P=V;P2:value". Returns the problem, or "".
std::string ParseContentLine(const LogicalLine& logical, ContentLine& out) {
  const std::string& text = logical.text;
  out.line = logical.line;
  std::size_t at = text.find_first_of(";:");
  if (at == std::string::npos) return "no ':' between the property's name and its value";
  std::string name = Upper(std::string_view(text).substr(0, at));
  if (const std::size_t dot = name.rfind('.'); dot != std::string::npos) name.erase(0, dot + 1);
  if (name.empty()) return "a value without a property name";
  out.name = name;
  while (text[at] == ';') {
    ++at;
    std::string parameter;
    bool quoted = false;
    for (; at < text.size() && (quoted || (text[at] != ';' && text[at] != ':')); ++at) {
      if (text[at] == '"') {
        quoted = !quoted;
      } else {
        parameter += text[at];
      }
    }
    if (at == text.size()) return "no ':' between the property's name and its value";
    const std::size_t equals = parameter.find('=');
    Parameter read;
    if (equals == std::string::npos) {
      const std::string upper = Upper(parameter);
      read = {IsEncodingName(upper) ? "ENCODING" : "TYPE", parameter};
    } else {
      read = {Upper(parameter.substr(0, equals)), parameter.substr(equals + 1)};
    }
    // Only the parameters the import reads are kept, and only so many: a
    // line of a million parameters takes no more memory than its text.
    if (IsReadParameter(read) && out.parameters.size() < kMaxParameters) {
      out.parameters.push_back(std::move(read));
    }
  }
  out.value = text.substr(at + 1);
  return "";
}

// Decodes quoted-printable text; false at a '=' without two hex digits.
bool DecodeQuotedPrintable(std::string_view text, std::string& out) {
  out.clear();
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '=') {
      out += text[i];
      continue;
    }
    const int high = i + 1 < text.size() ? HexDigit(text[i + 1]) : -1;
    const int low = i + 2 < text.size() ? HexDigit(text[i + 2]) : -1;
    if (high < 0 || low < 0) return false;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return true;
}

// The value of a content line as UTF-8, still escaped. Returns the problem,
// or "".
std::string DecodeValue(const ContentLine& content, std::string_view default_charset,
                        std::string& out) {
  out = content.value;
  if (content.Has("ENCODING", "QUOTED-PRINTABLE")) {
    if (!DecodeQuotedPrintable(content.value, out)) {
      return "'=' not followed by two hexadecimal digits in quoted-printable text";
    }
  }
  const Parameter* parameter = content.Find("CHARSET");
  const std::string_view charset = parameter ? std::string_view(parameter->value) : default_charset;
  if (charset.empty() || NamesUtf8(charset)) return "";
  std::unique_ptr<CharsetConverter> converter = OpenCharsets(charset, "UTF-8");
  if (!converter) return "unknown character set CHARSET=" + Shown(charset);
  std::string converted;
  CharsetProblem problem;
  if (converter->Convert(out, /*at_end=*/true, converted, problem) != out.size() ||
      problem.kind != CharsetProblem::Kind::kNone) {
    return "bytes " + HexBytesText(problem.bytes) + " are not valid " + Shown(charset);
  }
  out = std::move(converted);
  return "";
}

// The parts of an escaped value between the `separator`s that no
// backslash escapes, each still escaped, one at a time (a list of a million
// parts takes no more memory than the value).
class EscapedParts {
 public:
  EscapedParts(std::string_view text, char separator) : text_(text), separator_(separator) {}

  // The next part; false after the last.
  bool Next(std::string_view& part) {
    if (done_) return false;
    std::size_t i = at_;
    while (i < text_.size() && text_[i] != separator_) i += text_[i] == '\\' ? 2u : 1u;
    i = std::min(i, text_.size());
    part = text_.substr(at_, i - at_);
    done_ = i == text_.size();
    at_ = i + 1;
    return true;
  }

 private:
  std::string_view text_;
  char separator_;
  std::size_t at_ = 0;
  bool done_ = false;
};

std::string Unescape(std::string_view text) {
  std::string plain;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      plain += text[i];
      continue;
    }
    const char next = text[++i];
    if (next == 'n' || next == 'N') {
      plain += '\n';
    } else if (next == '\\' || next == ',' || next == ';') {
      plain += next;
    } else {
      plain += '\\';  // not an escape: kept as it is
      plain += next;
    }
  }
  return plain;
}

// The name the parts of N make: prefix, given, additional, family, suffix.
std::string NameFromParts(std::string_view value) {
  std::string_view parts[5];
  EscapedParts components(value, ';');
  for (std::string_view& part : parts) {
    if (!components.Next(part)) break;
  }
  std::string name;
  static constexpr std::size_t kOrder[] = {3, 1, 2, 0, 4};
  for (std::size_t index : kOrder) {
    EscapedParts words(parts[index], ',');
    std::string_view word;
    while (words.Next(word)) {
      const std::string plain = Unescape(word);
      if (plain.empty()) continue;
      if (!name.empty()) name += ' ';
      name += plain;
    }
  }
  return name;
}

// A card made ready for filing: its entry (with its order where it carries
// one) and the directory it goes to.
struct ReadyCard {
  ImportedText directory;
  int directory_place = 1;
  bool gives_directory_fields = false;  // a card of bookvert's still in its directory
  ImportedText directory_field1, directory_field2;
  ImportedEntry entry;
};

struct Tel {
  ImportedText text;
  bool uri = false;         // VALUE=uri: a "tel:" in front is the URI's
  bool text_value = false;  // VALUE=text: the number as it is
};

// "2;5;Work": the directory's place in the book, the entry's in it, and
// the directory's name as exported. The value is taken as text, unescaped
// as a whole, since programs that keep a property they do not know may
// escape its ';' (1\\;2\\;Work). False when it is not that.
bool ParsePlace(std::string_view value, std::uint64_t& directory, std::uint64_t& entry,
                std::string& name) {
  const std::string plain = Unescape(value);
  std::string_view rest = plain;
  for (std::uint64_t* number : {&directory, &entry}) {
    const std::size_t end = rest.find(';');
    if (end == 0 || end == std::string_view::npos || end > 9) return false;
    *number = 0;
    for (char c : rest.substr(0, end)) {
      if (c < '0' || c > '9') return false;
      *number = *number * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (*number == 0) return false;
    rest.remove_prefix(end + 1);
  }
  name = std::string(rest);
  return true;
}

// The properties of one card, decoded as they come.
class Card {
 public:
  Card(std::uint64_t begin, std::string_view charset) : begin_(begin), charset_(charset) {}
  std::uint64_t begin() const { return begin_; }

  void Take(const ContentLine& content, ImportedBook& book) {
    static constexpr std::string_view kIgnored[] = {"VERSION", "PRODID", "REV", "UID", "KIND"};
    for (std::string_view name : kIgnored) {
      if (content.name == name) return;
    }
    if (content.name.rfind("X-KV-", 0) == 0) own_ = true;
    struct Slot {
      std::string_view name;
      std::optional<ImportedText> Card::*slot;
    };
    static constexpr Slot kSlots[] = {
        {"FN", &Card::fn_},
        {"N", &Card::n_},
        {"NOTE", &Card::note_},
        {"CATEGORIES", &Card::categories_},
        {"X-KV-FIELD1", &Card::field1_},
        {"X-KV-FIELD2", &Card::field2_},
        {"X-KV-DIR-FIELD1", &Card::directory_field1_},
        {"X-KV-DIR-FIELD2", &Card::directory_field2_},
        {"X-KV-DIR-PLACE", &Card::directory_place_},
        {"X-KV-PLACE", &Card::place_},
        {"X-KV-EMPTY-NAME", &Card::empty_name_},
    };
    std::optional<ImportedText>* slot = nullptr;
    for (const Slot& candidate : kSlots) {
      if (content.name == candidate.name) slot = &(this->*candidate.slot);
    }
    const bool tel = content.name == "TEL";
    if ((slot == nullptr && !tel) || (slot != nullptr && slot->has_value()) ||
        content.Has("ENCODING", "B") || content.Has("ENCODING", "BASE64")) {
      ++book.left_out;  // a property a phone book has no place for, or a second one
      return;
    }
    ImportedText text;
    text.line = content.line;
    if (std::string problem = DecodeValue(content, charset_, text.text); !problem.empty()) {
      book.notes.Error(content.line, problem);
      return;
    }
    if (!tel) {
      *slot = std::move(text);
      return;
    }
    ++tels_;
    const bool preferred = content.Has("TYPE", "PREF") || content.Find("PREF") != nullptr;
    if (tels_ > 1 && (!preferred || tel_preferred_)) return;  // counted as left out at the end
    text.text = Unescape(text.text);
    text.what = "TEL";
    tel_ = {std::move(text), content.Has("VALUE", "URI"), content.Has("VALUE", "TEXT")};
    tel_preferred_ = preferred;
  }

  // The card's entry and where it goes.
  ReadyCard Finish(ImportedBook& book) const {
    ReadyCard card;
    card.entry.line = begin_;
    if (tels_ > 0) {
      card.entry.t_field = tel_.text;
      std::string& number = card.entry.t_field.text;
      // A tel: URI stands for the number; bookvert's own cards write the T
      // field as text, which may itself begin with "tel:".
      const bool uri = tel_.uri || (!own_ && !tel_.text_value);
      if (uri && number.size() > 4 && Upper(number.substr(0, 4)) == "TEL:") number.erase(0, 4);
      book.left_out += tels_ - 1;
    }
    Name(card, book);
    Note(card, book);
    Directory(card, book);
    return card;
  }

 private:
  static ImportedText Plain(const std::optional<ImportedText>& text, std::string_view what) {
    ImportedText plain;
    if (!text) return plain;
    plain = {Unescape(text->text), text->line, what};
    return plain;
  }

  // FN, else the parts of N. A card of bookvert's for an entry without a
  // name shows something else as FN (the T field, or "?"): the name stays
  // empty while FN is still that.
  void Name(ReadyCard& card, ImportedBook& book) const {
    ImportedText& name = card.entry.name;
    if (fn_) {
      name = Plain(fn_, "FN");
    } else if (n_) {
      name = {NameFromParts(n_->text), n_->line, "N"};
    }
    if (!own_ || !empty_name_ || Upper(Unescape(empty_name_->text)) != "TRUE") return;
    const std::string& t_field = card.entry.t_field.text;
    if (!fn_ || name.text == (t_field.empty() ? "?" : t_field)) {
      name.text.clear();
    } else {
      ++book.edited_names;
    }
  }

  // Bookvert's own fields while NOTE is still what the export made of them;
  // else NOTE.
  void Note(ReadyCard& card, ImportedBook& book) const {
    if (own_) {
      ImportedEntry exported;
      exported.field1 = Plain(field1_, "X-KV-FIELD1");
      exported.field2 = Plain(field2_, "X-KV-FIELD2");
      const ContactEntry joined = {"", "", exported.field1.text, exported.field2.text, 1};
      if (LineBreaksAsLf(note_ ? Unescape(note_->text) : "") == LineBreaksAsLf(NoteText(joined))) {
        card.entry.field1 = std::move(exported.field1);
        card.entry.field2 = std::move(exported.field2);
        return;
      }
      ++book.edited_notes;
    }
    if (note_) book.NoteFields(Plain(note_, "NOTE"), card.entry);
  }

  static std::string LineBreaksAsLf(std::string_view text) {
    std::string plain;
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
      plain += text[i] == '\r' ? '\n' : text[i];
    }
    return plain;
  }

  // The first category; for a card of bookvert's still filed under the
  // directory it was exported from, that directory (its place among those
  // of its name, its fields, its place in the book).
  void Directory(ReadyCard& card, ImportedBook& book) const {
    std::optional<std::string> first;
    if (categories_) {
      EscapedParts all(categories_->text, ',');
      std::string_view part;
      all.Next(part);
      first = Unescape(part);
      while (all.Next(part)) ++book.left_out;
    }
    const std::uint64_t line = categories_ ? categories_->line : begin_;
    card.directory = {kImportedDirectory, line, "CATEGORIES"};
    if (first && !first->empty()) card.directory.text = *first;
    if (!own_) return;
    const int directory_place = DirectoryPlace(book);
    std::string exported;
    std::uint64_t directory = 0;
    std::uint64_t entry = 0;
    if (place_ && !ParsePlace(place_->text, directory, entry, exported)) {
      book.notes.Error(place_->line,
                       "X-KV-PLACE must be two numbers from 1 and a name "
                       "(DIRECTORY;ENTRY;NAME), not '" +
                           Shown(place_->text) + "'");
      return;
    }
    // Without X-KV-PLACE (an earlier bookvert's card) the categories are
    // taken as exported.
    const bool kept = place_ ? (first ? *first == exported : exported.empty()) : first.has_value();
    if (!kept) {
      ++book.moved;
      return;
    }
    card.directory.text = first.value_or(exported);
    card.directory_place = directory_place;
    card.gives_directory_fields = true;
    card.directory_field1 = Plain(directory_field1_, "X-KV-DIR-FIELD1");
    card.directory_field2 = Plain(directory_field2_, "X-KV-DIR-FIELD2");
    if (place_) card.entry.order = directory << 32 | entry;  // each below 10^9 < 2^30
  }

  int DirectoryPlace(ImportedBook& book) const {
    if (!directory_place_) return 1;
    const std::string digits = Unescape(directory_place_->text);
    int place = 0;
    for (char c : digits) {
      if (c < '0' || c > '9' || place > 100000) {
        place = 0;
        break;
      }
      place = place * 10 + (c - '0');
    }
    if (place >= 1) return place;
    book.notes.Error(directory_place_->line,
                     "X-KV-DIR-PLACE must be a number from 1, not '" + Shown(digits) + "'");
    return 1;
  }

  std::uint64_t begin_;
  std::string_view charset_;  // of values without CHARSET=, or ""
  bool own_ = false;          // a card of bookvert's: it holds X-KV- properties
  std::optional<ImportedText> fn_, n_, note_, categories_;
  std::optional<ImportedText> field1_, field2_, directory_field1_, directory_field2_;
  std::optional<ImportedText> directory_place_, place_, empty_name_;
  Tel tel_;
  bool tel_preferred_ = false;
  std::uint64_t tels_ = 0;
};

bool IsCardEdge(const ContentLine& content, std::string_view edge) {
  return content.name == edge && Upper(content.value) == "VCARD";
}

// Files a card under its directory. A directory's fields come from the
// first (in the book's order) of bookvert's cards still filed under it;
// one that says otherwise is a warning.
void File(ReadyCard& card, ImportedBook& book) {
  ImportedDirectory& directory = book.Directory(card.directory, card.directory_place);
  ImportedEntry& entry = card.entry;
  if (card.gives_directory_fields && !directory.has_fields) {
    directory.field1 = std::move(card.directory_field1);
    directory.field2 = std::move(card.directory_field2);
    directory.has_fields = true;
    directory.fields_line = entry.line;
    directory.fields_order = entry.order;
  } else if (card.gives_directory_fields && (directory.field1.text != card.directory_field1.text ||
                                             directory.field2.text != card.directory_field2.text)) {
    std::uint64_t later = entry.line;
    std::uint64_t first = directory.fields_line;
    if (entry.order < directory.fields_order) {
      std::swap(later, first);
      directory.field1 = std::move(card.directory_field1);
      directory.field2 = std::move(card.directory_field2);
      directory.fields_line = entry.line;
      directory.fields_order = entry.order;
    }
    book.notes.Warning(later, "this card gives its directory '" + Shown(directory.name.text) +
                                  "' other fields than the card in line " + std::to_string(first) +
                                  " (X-KV-DIR-FIELD1, X-KV-DIR-FIELD2); the first card's are kept");
  }
  directory.Add(std::move(entry));
}

}  // namespace

void ReadVcards(std::string_view text, std::string_view charset, ImportedBook& book) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::optional<Card> card;
  bool any = false;
  Unfolder lines(text);
  LogicalLine logical;
  while (lines.Next(logical)) {
    ContentLine content;
    if (std::string problem = ParseContentLine(logical, content); !problem.empty()) {
      book.notes.Error(logical.line, problem);
      continue;
    }
    if (IsCardEdge(content, "BEGIN")) {
      if (card) {
        book.notes.Error(logical.line, "BEGIN:VCARD inside the card begun in line " +
                                           std::to_string(card->begin()));
      }
      card.emplace(logical.line, charset);
      any = true;
    } else if (!card) {
      book.notes.Error(logical.line, Shown(content.name) + " outside BEGIN:VCARD and END:VCARD");
    } else if (IsCardEdge(content, "END")) {
      ReadyCard ready = card->Finish(book);
      File(ready, book);
      card.reset();
    } else {
      card->Take(content, book);
    }
  }
  if (card) book.notes.Error(card->begin(), "the card begun here has no END:VCARD");
  if (!any) book.notes.Error(1, "no vCard (BEGIN:VCARD) in this file");
  book.SortByOrder();
}

}  // namespace kv::phonebook
