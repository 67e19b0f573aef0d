#include "config/line_reader.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <istream>

#include "config/file_status.h"
#include "util/platform/file_descriptor.h"

namespace krn {

namespace {

constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// A line as found before its LF (or at the end of the input): a CR before the
// LF is part of the line break, and a line longer than kMaxLine is cut.
std::string_view Shaped(std::string_view raw, bool& cut) {
  if (!raw.empty() && raw.back() == '\r') raw.remove_suffix(1);
  cut = raw.size() > LineReader::kMaxLine;
  return cut ? raw.substr(0, LineReader::kMaxLine) : raw;
}

}  // namespace

bool LineReader::Next(std::string_view& line) {
  bool cut = false;
  lineCut_ = false;
  if (!NextRaw(line, cut)) return false;
  ++lineNumber_;
  lineCut_ = cut;
  if (lineNumber_ == 1) {
    if (line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
  } else if (!line.empty() && line.front() == '\r') {
    line.remove_prefix(1);  // a CR just after the previous line's LF
  }
  return true;
}

bool TextLineReader::NextRaw(std::string_view& line, bool& cut) {
  if (pos_ >= text_.size()) return false;
  const auto lf = text_.find('\n', pos_);
  const std::size_t end = lf == std::string_view::npos ? text_.size() : lf;
  line = Shaped(text_.substr(pos_, end - pos_), cut);
  pos_ = lf == std::string_view::npos ? text_.size() : lf + 1;
  return true;
}

ChunkedLineReader::ChunkedLineReader(std::size_t chunkSize)
    : chunkSize_(chunkSize == 0 ? 1 : chunkSize) {}

bool ChunkedLineReader::ReadMore() {
  if (atEnd_) return false;
  // Make room for one chunk: first by moving the unread bytes to the front,
  // then by growing the buffer geometrically, so each byte is moved a
  // bounded number of times whatever the chunk size.
  if (buffer_.size() - end_ < chunkSize_) {
    if (begin_ > 0) {
      std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
      end_ -= begin_;
      begin_ = 0;
    }
    if (buffer_.size() - end_ < chunkSize_)
      buffer_.resize(std::max(end_ + chunkSize_, buffer_.size() * 2));
  }
  const std::ptrdiff_t n = Fill(buffer_.data() + end_, chunkSize_);
  if (n <= 0) {
    atEnd_ = true;
    failed_ = n < 0;
    return false;
  }
  end_ += static_cast<std::size_t>(n);
  return true;
}

bool ChunkedLineReader::Empty() {
  while (end_ - begin_ <= kByteOrderMark.size() && ReadMore()) {
  }
  const std::string_view head(buffer_.data() + begin_, end_ - begin_);
  return head.empty() || (atEnd_ && head == kByteOrderMark);
}

bool ChunkedLineReader::NextRaw(std::string_view& line, bool& cut) {
  std::size_t scanned = 0;  // bytes after begin_ known to hold no LF
  for (;;) {
    const char* start = buffer_.data() + begin_;
    const std::size_t avail = end_ - begin_;
    const void* lf =
        avail > scanned ? std::memchr(start + scanned, '\n', avail - scanned) : nullptr;
    if (lf != nullptr) {
      const auto length = static_cast<std::size_t>(static_cast<const char*>(lf) - start);
      begin_ += length + 1;
      scanned = 0;
      if (skipping_) {
        skipping_ = false;
        continue;
      }
      line = Shaped(std::string_view(start, length), cut);
      return true;
    }
    if (skipping_) {
      begin_ = end_;
      scanned = 0;
    } else if (avail > kMaxLine + 1) {
      // Longer than kMaxLine even without a CR before its LF: hand out the
      // line's head; the rest of it is skipped.
      line = std::string_view(start, kMaxLine);
      cut = true;
      begin_ += kMaxLine;
      skipping_ = true;
      return true;
    } else {
      scanned = avail;
    }
    if (!ReadMore()) {
      if (end_ == begin_ || skipping_) return false;
      line = Shaped(std::string_view(buffer_.data() + begin_, end_ - begin_), cut);
      begin_ = end_;
      return true;
    }
  }
}

std::ptrdiff_t StreamLineReader::Fill(char* data, std::size_t size) {
  if (!in_) return in_.bad() ? -1 : 0;
  in_.read(data, static_cast<std::streamsize>(size));
  const auto n = static_cast<std::ptrdiff_t>(in_.gcount());
  if (n == 0 && in_.bad()) return -1;
  return n;
}

std::ptrdiff_t FdLineReader::Fill(char* data, std::size_t size) {
  // One byte beyond the limit tells an input above it.
  if (limit_ != static_cast<std::size_t>(-1)) size = std::min(size, limit_ + 1 - total_);
  for (;;) {
    const std::ptrdiff_t n = platform::ReadSome(fd_, data, size);
    if (n >= 0) {
      total_ += static_cast<std::size_t>(n);
      if (total_ > limit_) {
        error_ = kFileTooLarge;
        return -1;
      }
      return n;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    return -1;
  }
}

}  // namespace krn
