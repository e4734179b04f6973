/*
 * Shows the progress of a read on the status line. ProgressSource counts the bytes passed to
 * Advance and, at most once per redraw interval, formats them with ProgressText. ProgressText
 * builds the percentage, a bar and the sizes and rate, cut to the columns allowed. The destructor
 * ends the line.
 */
#include "common/program/progress.h"

#include <algorithm>
#include <cstdio>

#include "common/platform/status_line.h"

namespace kv {
namespace {

constexpr std::size_t kWidestBar = 32;
constexpr std::size_t kNarrowestBar = 10;

// "512 B", "64.0 kB", "210.5 MB", "1.5 GB": decimal units, as disks count.
std::string SizeText(double bytes) {
  char text[32];
  if (bytes < 1e3) {
    std::snprintf(text, sizeof text, "%.0f B", bytes);
  } else if (bytes < 1e6) {
    std::snprintf(text, sizeof text, "%.1f kB", bytes / 1e3);
  } else if (bytes < 1e9) {
    std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
  } else {
    std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
  }
  return text;
}

}  // namespace

std::string ProgressText(std::uint64_t done, std::optional<std::uint64_t> total, double seconds,
                         int columns) {
  // A negative column count is treated as zero, which cuts the line to nothing.
  const auto room = static_cast<std::size_t>(std::max(columns, 0));
  // When no time has passed, the rate is 0 rather than the result of dividing by zero.
  const double speed = seconds > 0 ? static_cast<double>(done) / seconds : 0;
  const std::string rate = SizeText(speed) + "/s";
  std::string line;
  if (!total) {
    line = SizeText(static_cast<double>(done)) + " read, " + rate;
  } else {
    // A file that grows while it is read is done once its first size is.
    const std::uint64_t whole = std::max<std::uint64_t>(*total, 1);
    const std::uint64_t part = std::min(done, whole);
    // A total of 0 is counted as 1, and done is capped at the total, so share stays between 0 and
    // 1. For example, 150 done of 100 shows 100%.
    const double share = static_cast<double>(part) / static_cast<double>(whole);
    char percent[8];
    // %3u pads the number to three digits, so the percentage keeps the same width from 0% to 100%.
    std::snprintf(percent, sizeof percent, "%3u%%", static_cast<unsigned>(share * 100));
    const std::string figures = SizeText(static_cast<double>(done)) + " of " +
                                SizeText(static_cast<double>(*total)) + ", " + rate;
    // "100% [" and "] " around the bar.
    const std::size_t around = std::string_view(percent).size() + 4 + figures.size();
    // For example, a 4-character percentage, 4 characters of brackets and a 30-character figures
    // string take 38 columns. Of 79 columns that leaves 41 for the bar, which is capped at 32.
    const std::size_t bar = room > around ? std::min(room - around, kWidestBar) : 0;
    // A bar narrower than 10 columns is left out altogether.
    if (bar < kNarrowestBar) {
      line = std::string(percent) + " " + figures;
    } else {
      // The filled count rounds down. For example, a share of 0.5 on a 32-wide bar gives 16 '#'
      // and 16 '-'.
      const auto filled = static_cast<std::size_t>(share * static_cast<double>(bar));
      line = std::string(percent) + " [" + std::string(filled, '#') +
             std::string(bar - filled, '-') + "] " + figures;
    }
  }
  // The line is cut even when there is no bar, so a very narrow terminal gets the start of the
  // text.
  if (line.size() > room) line.resize(room);
  return line;
}

ProgressSource::ProgressSource(ByteSource& source, std::optional<std::uint64_t> total)
    : source_(source), total_(total), shown_(StatusLineWanted()) {
  start_ = Clock::now();
  // No line is drawn before kFirstAfter has passed since construction.
  next_draw_ = start_ + kFirstAfter;
}

// Because the line is ended in the destructor, it is erased however the read stops.
ProgressSource::~ProgressSource() { EndStatusLine(); }

void ProgressSource::Advance(std::size_t count) {
  done_ += count;
  const Clock::time_point now = Clock::now();
  // Between draws only the count changes; nothing is written.
  if (now < next_draw_) return;
  next_draw_ = now + kRedrawEvery;
  const std::chrono::duration<double> elapsed = now - start_;
  ShowStatusLine(ProgressText(done_, total_, elapsed.count(), StatusLineColumns()));
}

}  // namespace kv
