// Lines of a text file handed out as views without copying. A line ends at
// an LF; a CR on either side of the LF belongs to the line break, and a UTF-8
// byte-order mark at the start of the input is skipped. Readers over a file
// or stream read in chunks and keep one buffer, so a whole configuration is
// read without an allocation per line.
#pragma once

#include <cstddef>
#include <iosfwd>
#include <string_view>
#include <vector>

namespace krn {

class LineReader {
 public:
  // A longer line is cut there and the rest of it skipped, so no input can
  // make a reader's buffer grow without bound.
  static constexpr std::size_t kMaxLine = 1u << 20;

  virtual ~LineReader() = default;
  // The next line without its line break; the view stays valid until the
  // next call. False at the end of the input (or after a read error).
  bool Next(std::string_view& line);
  // The number of the line Next handed out last, counted from 1 (0 before
  // the first); after the end, the number of the input's last line.
  std::size_t LineNumber() const { return lineNumber_; }
  // True when that line was longer than kMaxLine and was cut there.
  bool LineCut() const { return lineCut_; }

 protected:
  // The next line without its LF and without a CR just before the LF; at
  // most kMaxLine characters, `cut` set when the line was longer.
  virtual bool NextRaw(std::string_view& line, bool& cut) = 0;

 private:
  std::size_t lineNumber_ = 0;
  bool lineCut_ = false;
};

// Lines of text already in memory.
class TextLineReader final : public LineReader {
 public:
  explicit TextLineReader(std::string_view text) : text_(text) {}

 protected:
  bool NextRaw(std::string_view& line, bool& cut) override;

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
};

// Lines of a source read chunk by chunk.
class ChunkedLineReader : public LineReader {
 public:
  explicit ChunkedLineReader(std::size_t chunkSize = 1u << 16);
  // True when the source reported an error (the input then ended early).
  bool Failed() const { return failed_; }
  // True when the input holds no byte at all, or only a byte-order mark
  // (reads ahead if needed).
  bool Empty();

 protected:
  bool NextRaw(std::string_view& line, bool& cut) override;
  // Reads up to `size` bytes; returns how many, 0 at the end, -1 on error.
  virtual std::ptrdiff_t Fill(char* data, std::size_t size) = 0;

 private:
  bool ReadMore();

  std::vector<char> buffer_;
  std::size_t chunkSize_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool atEnd_ = false;
  bool failed_ = false;
  bool skipping_ = false;  // inside the cut-off rest of an overlong line
};

class StreamLineReader final : public ChunkedLineReader {
 public:
  explicit StreamLineReader(std::istream& in, std::size_t chunkSize = 1u << 16)
      : ChunkedLineReader(chunkSize), in_(in) {}

 protected:
  std::ptrdiff_t Fill(char* data, std::size_t size) override;

 private:
  std::istream& in_;
};

// Lines of an open file descriptor, read up to `limit` bytes: an input that
// holds more fails with Error() kFileTooLarge (file_status.h), so neither a
// huge file nor an endless device is read to its end.
class FdLineReader final : public ChunkedLineReader {
 public:
  explicit FdLineReader(int fd, std::size_t limit = static_cast<std::size_t>(-1))
      : fd_(fd), limit_(limit) {}
  int Error() const { return error_; }  // errno of the failed read, or kFileTooLarge

 protected:
  std::ptrdiff_t Fill(char* data, std::size_t size) override;

 private:
  int fd_;
  std::size_t limit_;
  std::size_t total_ = 0;
  int error_ = 0;
};

}  // namespace krn
