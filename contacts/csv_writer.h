// Contacts as CSV rows (RFC 4180): fields separated by commas, rows ending
// in CR LF, a field quoted when it holds a comma, a double quote, CR or LF,
// its double quotes doubled. Values are written as they are.
//
// The three layouts:
//   native   Kind,Directory,Name,T,Field 1,Field 2
//            a D row per directory (name, field 1, field 2), an N row per
//            entry (its directory's name, name, T field, field 1, field 2)
//   Google   Name,Notes,Group Membership,Phone 1 - Type,Phone 1 - Value
//            the group "DIRECTORY ::: * myContacts"; the phone's type
//            "Other" when there is one
//   Outlook  First Name,Primary Phone,Notes,Categories
#ifndef KV_PHONEBOOK_CSV_WRITER_H_
#define KV_PHONEBOOK_CSV_WRITER_H_

#include <initializer_list>
#include <string>
#include <string_view>

#include "contacts/contact.h"

namespace kv::phonebook {

enum class CsvLayout { kNative, kGoogle, kOutlook };

inline constexpr std::string_view kNativeCsvHeader = "Kind,Directory,Name,T,Field 1,Field 2";
inline constexpr std::string_view kGoogleCsvHeader =
    "Name,Notes,Group Membership,Phone 1 - Type,Phone 1 - Value";
inline constexpr std::string_view kOutlookCsvHeader = "First Name,Primary Phone,Notes,Categories";
// Google's group that every contact is in.
inline constexpr std::string_view kGoogleGroupSeparator = " ::: ";
inline constexpr std::string_view kGoogleMyContacts = "* myContacts";

// The field as a CSV row holds it.
std::string CsvField(std::string_view value);

// Appends a row of `fields` and its CR LF.
void AppendCsvRow(std::initializer_list<std::string_view> fields, std::string& out);

// The header row of a layout, with its CR LF.
void AppendCsvHeader(CsvLayout layout, std::string& out);
// The native layout's row of a directory.
void AppendCsvDirectory(const ContactDirectory& directory, std::string& out);
// The row of an entry.
void AppendCsvEntry(CsvLayout layout, const ContactDirectory& directory, const ContactEntry& entry,
                    std::string& out);

}  // namespace kv::phonebook

#endif  // KV_PHONEBOOK_CSV_WRITER_H_
