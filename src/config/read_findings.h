// What the forgiving configuration reader had to guess or cut while it read a
// file: each finding with the number of the line it concerns and a text in
// the system's words. A read without findings took every field from the file
// as written; the commands that write a configuration go on only then (or
// when told to), and every program can show the findings to the user.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace krn {

enum class FindingKind {
  HeaderMissing,        // no line holds "Number of Racks:"; nothing was read
  HeaderPartlyMatched,  // the header line matched its pattern only in part
  RackCountOutOfRange,  // the header's rack count is below 0 or above 16
  NameCut,              // the name was longer than its field, or held a NUL
  LinePartlyMatched,    // a rack block line matched its pattern only in part
  NumberOutOfRange,     // a number outside its field's range; its low-order bits were kept
  LineCut,              // a line longer than the reader's limit was cut there
  EndedAwaitingMarker,  // the file ended while a marker line was awaited
  EndedInCopyTable,     // the file ended inside a copy table's 12 lines
};

struct ReadFinding {
  std::size_t line = 0;  // counted from 1
  FindingKind kind = FindingKind::HeaderMissing;
  std::string text;  // what was found and what was done, without the line number

  bool operator==(const ReadFinding&) const = default;
};

using ReadFindings = std::vector<ReadFinding>;

// "NAME:LINE: TEXT", the form compilers and editors know, for one finding of
// the file `name`.
std::string FindingLine(const std::string& name, const ReadFinding& finding);

}  // namespace krn
