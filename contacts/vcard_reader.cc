#include "contacts/vcard_reader.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "common/charset/charset.h"
#include "common/io/hex.h"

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

// Whether a content line's value is quoted-printable, which 2.1 continues
// with a '=' at the end of a line instead of folding.
bool IsQuotedPrintable(std::string_view text) {
  return Upper(text.substr(0, text.find(':'))).find("QUOTED-PRINTABLE") != std::string::npos;
}

std::vector<LogicalLine> Unfold(std::string_view text) {
  std::vector<LogicalLine> lines;
  bool open = false;  // the last of `lines` may still be continued
  std::uint64_t number = 0;
  while (!text.empty()) {
    const std::size_t end = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, end);
    std::size_t next = end == std::string_view::npos ? text.size() : end + 1;
    if (end != std::string_view::npos && text[end] == '\r' && next < text.size() &&
        text[next] == '\n') {
      ++next;
    }
    text.remove_prefix(next);
    ++number;
    // A quoted-printable soft line break first: its next line is all value,
    // a space at its start included.
    if (open && IsQuotedPrintable(lines.back().text) && lines.back().text.back() == '=') {
      lines.back().text.pop_back();
      lines.back().text.append(line);
    } else if (open && !line.empty() && (line[0] == ' ' || line[0] == '\t')) {
      lines.back().text.append(line.substr(1));
    } else if (line.empty()) {
      open = false;
    } else {
      lines.push_back({number, std::string(line)});
      open = true;
    }
  }
  return lines;
}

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
    if (equals == std::string::npos) {
      const std::string upper = Upper(parameter);
      out.parameters.push_back({IsEncodingName(upper) ? "ENCODING" : "TYPE", parameter});
    } else {
      out.parameters.push_back({Upper(parameter.substr(0, equals)), parameter.substr(equals + 1)});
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
std::string DecodeValue(const ContentLine& content, std::string& out) {
  out = content.value;
  if (content.Has("ENCODING", "QUOTED-PRINTABLE")) {
    if (!DecodeQuotedPrintable(content.value, out)) {
      return "'=' not followed by two hexadecimal digits in quoted-printable text";
    }
  }
  const Parameter* charset = content.Find("CHARSET");
  if (charset == nullptr || NamesUtf8(charset->value)) return "";
  std::unique_ptr<CharsetConverter> converter = OpenCharsets(charset->value, "UTF-8");
  if (!converter) return "unknown character set CHARSET=" + charset->value;
  std::string converted;
  CharsetProblem problem;
  if (converter->Convert(out, /*at_end=*/true, converted, problem) != out.size() ||
      problem.kind != CharsetProblem::Kind::kNone) {
    return "bytes " + HexBytesText(problem.bytes) + " are not valid " + charset->value;
  }
  out = std::move(converted);
  return "";
}

// Splits an escaped value at each `separator` that no backslash escapes.
std::vector<std::string> SplitEscaped(std::string_view text, char separator) {
  std::vector<std::string> parts(1);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size()) {
      parts.back() += text.substr(i, 2);
      ++i;
    } else if (text[i] == separator) {
      parts.emplace_back();
    } else {
      parts.back() += text[i];
    }
  }
  return parts;
}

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
  const std::vector<std::string> parts = SplitEscaped(value, ';');
  std::string name;
  static constexpr std::size_t kOrder[] = {3, 1, 2, 0, 4};
  for (std::size_t index : kOrder) {
    if (index >= parts.size()) continue;
    for (const std::string& word : SplitEscaped(parts[index], ',')) {
      const std::string plain = Unescape(word);
      if (plain.empty()) continue;
      if (!name.empty()) name += ' ';
      name += plain;
    }
  }
  return name;
}

// The properties a card's contact is made of, decoded.
class Card {
 public:
  explicit Card(std::uint64_t begin) : begin_(begin) {}
  std::uint64_t begin() const { return begin_; }
  void Add(ContentLine content) { lines_.push_back(std::move(content)); }

  std::optional<ImportError> AddTo(ImportedBook& book) const {
    bool exact = false;
    for (const ContentLine& content : lines_) {
      if (content.name.rfind("X-KV-", 0) == 0) exact = true;
    }
    Decoded fields;
    for (const ContentLine& content : lines_) {
      if (std::optional<ImportError> error = Take(content, fields, book)) return error;
    }
    return Place(fields, exact, book);
  }

 private:
  struct Decoded {
    std::optional<ImportedText> fn, n, note, categories;
    std::optional<ImportedText> field1, field2, directory_field1, directory_field2, place;
    bool empty_name = false;
    std::vector<ImportedText> tels;
    std::optional<std::size_t> preferred_tel;
  };

  static std::optional<ImportError> Take(const ContentLine& content, Decoded& fields,
                                         ImportedBook& book) {
    static constexpr std::string_view kIgnored[] = {"VERSION", "PRODID", "REV", "UID", "KIND"};
    for (std::string_view name : kIgnored) {
      if (content.name == name) return std::nullopt;
    }
    struct Slot {
      std::string_view name;
      std::optional<ImportedText> Decoded::*slot;
    };
    static constexpr Slot kSlots[] = {
        {"FN", &Decoded::fn},
        {"N", &Decoded::n},
        {"NOTE", &Decoded::note},
        {"CATEGORIES", &Decoded::categories},
        {"X-KV-FIELD1", &Decoded::field1},
        {"X-KV-FIELD2", &Decoded::field2},
        {"X-KV-DIR-FIELD1", &Decoded::directory_field1},
        {"X-KV-DIR-FIELD2", &Decoded::directory_field2},
        {"X-KV-DIR-PLACE", &Decoded::place},
    };
    std::optional<ImportedText>* slot = nullptr;
    for (const Slot& candidate : kSlots) {
      if (content.name == candidate.name) slot = &(fields.*candidate.slot);
    }
    const bool tel = content.name == "TEL";
    if (content.name == "X-KV-EMPTY-NAME") {
      fields.empty_name = true;
      return std::nullopt;
    }
    if ((slot == nullptr && !tel) || (slot != nullptr && slot->has_value())) {
      ++book.left_out;  // a property a phone book has no place for, or a second one
      return std::nullopt;
    }
    if (content.Has("ENCODING", "B") || content.Has("ENCODING", "BASE64")) {
      ++book.left_out;
      return std::nullopt;
    }
    ImportedText text;
    text.line = content.line;
    if (std::string problem = DecodeValue(content, text.text); !problem.empty()) {
      return ImportError{content.line, problem};
    }
    if (!tel) {
      *slot = std::move(text);
      return std::nullopt;
    }
    text.text = Unescape(text.text);
    if (text.text.size() > 4 && Upper(text.text.substr(0, 4)) == "TEL:") text.text.erase(0, 4);
    text.what = "TEL";
    const bool preferred = content.Has("TYPE", "PREF") || content.Find("PREF") != nullptr;
    if (preferred && !fields.preferred_tel) fields.preferred_tel = fields.tels.size();
    fields.tels.push_back(std::move(text));
    return std::nullopt;
  }

  static ImportedText Plain(const std::optional<ImportedText>& text, std::string_view what) {
    ImportedText plain;
    if (!text) return plain;
    plain = {Unescape(text->text), text->line, what};
    return plain;
  }

  std::optional<ImportError> Place(const Decoded& fields, bool exact, ImportedBook& book) const {
    ImportedText directory{kImportedDirectory, begin_, "CATEGORIES"};
    if (fields.categories) {
      const std::vector<std::string> all = SplitEscaped(fields.categories->text, ',');
      const std::string first = Unescape(all[0]);
      book.left_out += all.size() - 1;
      if (exact || !first.empty()) directory = {first, fields.categories->line, "CATEGORIES"};
    }
    int place = 1;
    if (exact && fields.place) {
      const std::string digits = Unescape(fields.place->text);
      place = 0;
      for (char c : digits) {
        if (c < '0' || c > '9' || place > 100000) {
          place = 0;
          break;
        }
        place = place * 10 + (c - '0');
      }
      if (place < 1) {
        return ImportError{fields.place->line,
                           "X-KV-DIR-PLACE must be a number from 1, not '" + digits + "'"};
      }
    }
    ImportedDirectory& into = book.Directory(directory, place);
    if (exact && !into.has_fields) {
      into.field1 = Plain(fields.directory_field1, "X-KV-DIR-FIELD1");
      into.field2 = Plain(fields.directory_field2, "X-KV-DIR-FIELD2");
      into.has_fields = true;
    }
    ImportedEntry& entry = into.entries.emplace_back();
    if (fields.fn) {
      entry.name = Plain(fields.fn, "FN");
    } else if (fields.n) {
      entry.name = {NameFromParts(fields.n->text), fields.n->line, "N"};
    }
    if (exact && fields.empty_name) entry.name.text.clear();
    if (!fields.tels.empty()) {
      entry.t_field = fields.tels[fields.preferred_tel.value_or(0)];
      book.left_out += fields.tels.size() - 1;
    }
    if (exact) {
      entry.field1 = Plain(fields.field1, "X-KV-FIELD1");
      entry.field2 = Plain(fields.field2, "X-KV-FIELD2");
    } else if (fields.note) {
      entry.field2 = Plain(fields.note, "NOTE");
      entry.field2.text = book.OneLine(entry.field2.text);
    }
    return std::nullopt;
  }

  std::uint64_t begin_;
  std::vector<ContentLine> lines_;
};

bool IsCardEdge(const ContentLine& content, std::string_view edge) {
  return content.name == edge && Upper(content.value) == "VCARD";
}

}  // namespace

std::optional<ImportError> ReadVcards(std::string_view text, ImportedBook& book) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  std::optional<Card> card;
  bool any = false;
  for (const LogicalLine& logical : Unfold(text)) {
    ContentLine content;
    if (std::string problem = ParseContentLine(logical, content); !problem.empty()) {
      return ImportError{logical.line, problem};
    }
    if (IsCardEdge(content, "BEGIN")) {
      if (card)
        return ImportError{logical.line, "BEGIN:VCARD inside the card begun in line " +
                                             std::to_string(card->begin())};
      card.emplace(logical.line);
      any = true;
    } else if (!card) {
      return ImportError{logical.line, content.name + " outside BEGIN:VCARD and END:VCARD"};
    } else if (IsCardEdge(content, "END")) {
      if (std::optional<ImportError> error = card->AddTo(book)) return error;
      card.reset();
    } else {
      card->Add(std::move(content));
    }
  }
  if (card) {
    return ImportError{card->begin(), "the card begun here has no END:VCARD"};
  }
  if (!any) return ImportError{1, "no vCard (BEGIN:VCARD) in this file"};
  return std::nullopt;
}

}  // namespace kv::phonebook
