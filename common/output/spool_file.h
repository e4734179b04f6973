// Nameless scratch files: where output bound for a device or a stream waits
// until it is complete.
//
// The places are tried in order: $TMPDIR (when set and not empty), /tmp,
// /var/tmp, and last memory (Linux). A place that is missing, not writable or
// full is passed over, so the output never depends on $TMPDIR alone. The file
// has no name from the start (or loses it before any signal can come), so
// nothing is ever left behind.
#ifndef KV_COMMON_OUTPUT_SPOOL_FILE_H_
#define KV_COMMON_OUTPUT_SPOOL_FILE_H_

namespace kv {

// Opens a scratch file for reading and writing in the first place from
// `place` on (0 for the first) that takes one, and sets `place` to it.
// Returns the descriptor, or -1 with errno set when no place is left.
[[nodiscard]] int OpenSpoolFile(int& place);

}  // namespace kv

#endif  // KV_COMMON_OUTPUT_SPOOL_FILE_H_
