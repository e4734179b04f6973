// What one of Bookvert's conversions makes of its input, for the shared run
// (bookvert_run.cc) to report: the conversions of the phone book and of the
// contacts return it alike.
#ifndef KV_PHONEBOOK_BOOKVERT_OUTCOME_H_
#define KV_PHONEBOOK_BOOKVERT_OUTCOME_H_

#include <string>
#include <utility>
#include <vector>

namespace kv::phonebook {

struct Outcome {
  enum class Kind {
    kConverted,   // closing: the last console line
    kBadInput,    // message: the error line (status 3)
    kReadFailed,  // the input could not be read (status 2; error: the errno)
    kRefused,     // message: why the input is refused unread (status 1, standard error)
  };
  Kind kind = Kind::kConverted;
  std::string closing;
  std::string message;
  int error = 0;
  // Lines for standard error once the outcome is reported (not when the
  // output then cannot be written): the notes on the listing's lines
  // ("FILE:LINE:COLUMN: warning: ..."), then the warnings.
  std::vector<std::string> warnings;
  std::vector<std::string> notes;
};

inline Outcome Converted(std::string closing) {
  Outcome outcome;
  outcome.closing = std::move(closing);
  return outcome;
}
inline Outcome Failed(Outcome::Kind kind, std::string message, int error = 0) {
  Outcome outcome;
  outcome.kind = kind;
  outcome.message = std::move(message);
  outcome.error = error;
  return outcome;
}
inline Outcome BadInput(std::string message) {
  return Failed(Outcome::Kind::kBadInput, std::move(message));
}
inline Outcome ReadFailed(int error) { return Failed(Outcome::Kind::kReadFailed, "", error); }
inline Outcome Refused(std::string message) {
  return Failed(Outcome::Kind::kRefused, std::move(message));
}

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_BOOKVERT_OUTCOME_H_
