// Standard input, output and error that the program was started without.
//
// A program started with descriptor 0, 1 or 2 closed (`prog <&- >&-`) would
// otherwise hand those numbers to the first files it opens, and its console
// text would then land in its output file. GuardStandardStreams() fills each
// closed one with a stream open for reading only: no file can take its number,
// reading it gives end of input, and writing to it fails as writing to a
// closed stream does (EBADF), so that the console failure is still seen.
#ifndef KV_COMMON_PLATFORM_STANDARD_STREAMS_H_
#define KV_COMMON_PLATFORM_STANDARD_STREAMS_H_

namespace kv {

// Call first thing in main, before anything is opened.
void GuardStandardStreams();

}  // namespace kv

#endif  // KV_COMMON_PLATFORM_STANDARD_STREAMS_H_
