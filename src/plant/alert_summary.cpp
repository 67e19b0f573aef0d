/*
 * Builds the JSON text handed to an alert command. JsonString escapes every string, using
 * Utf8Length to check each byte sequence. AlertSummaryJson lays out the event, run, time, one
 * object per module and the run's errors in a fixed indented form.
 */
#include "plant/alert_summary.h"

#include "util/format.h"

namespace krn {

namespace {

// The length of the UTF-8 sequence at `at`, 0 when it is not one.
std::size_t Utf8Length(std::string_view s, std::size_t at) {
  // Example: a lead byte 0xC3 followed by 0xA9 gives 2. A lone 0x80 continuation byte, or a lead
  // byte whose sequence would run past the end, gives 0.
  const auto b = [&](std::size_t i) { return static_cast<unsigned char>(s[i]); };
  const unsigned char c = b(at);
  std::size_t n = c < 0x80             ? 1
                  : (c & 0xE0) == 0xC0 ? 2
                  : (c & 0xF0) == 0xE0 ? 3
                  : (c & 0xF8) == 0xF0 ? 4
                                       : 0;
  if (n == 0 || at + n > s.size()) return 0;
  for (std::size_t i = 1; i < n; ++i)
    if ((b(at + i) & 0xC0) != 0x80) return 0;
  // Overlong forms, surrogates and values beyond U+10FFFF are no UTF-8.
  if (n == 2 && c < 0xC2) return 0;
  // After 0xE0 the next byte must be at least 0xA0, and after 0xED it must be below 0xA0; this
  // rejects three-byte overlong forms and surrogates.
  if (n == 3 && ((c == 0xE0 && b(at + 1) < 0xA0) || (c == 0xED && b(at + 1) >= 0xA0))) return 0;
  if (n == 4 && ((c == 0xF0 && b(at + 1) < 0x90) || c > 0xF4 || (c == 0xF4 && b(at + 1) >= 0x90)))
    return 0;
  return n;
}

std::string Strings(const std::vector<std::string>& items) {
  std::string text = "[";
  // Each item becomes a JSON string, and an empty list gives "[]".
  for (std::size_t i = 0; i < items.size(); ++i) text += (i ? ", " : "") + JsonString(items[i]);
  return text + "]";
}

}  // namespace

std::string JsonString(std::string_view text) {
  std::string out = "\"";
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    const std::size_t n = Utf8Length(text, at);
    // Only the bad byte is replaced and the scan resumes at the next byte, so two bad bytes give
    // two U+FFFD escapes.
    if (n == 0) {
      out += "\\ufffd";
      ++at;
      continue;
    }
    // Valid multi-byte sequences are copied without escaping.
    if (n > 1) {
      out.append(text.substr(at, n));
      at += n;
      continue;
    }
    ++at;
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
          out += Format("\\u%04x", static_cast<unsigned>(static_cast<unsigned char>(c)));
        else
          out += c;
    }
  }
  return out + "\"";
}

std::string AlertSummaryJson(const std::string& event, const std::string& run, int64_t time,
                             const std::string& site, const std::vector<AlertEntry>& modules,
                             const std::vector<std::string>& errors) {
  std::string json = "{\n  \"event\": " + JsonString(event) + ",\n  \"run\": " + JsonString(run) +
                     ",\n  \"time\": " + JsonString(UtcTimeOf(time)) + ",\n  \"modules\": [";
  for (std::size_t i = 0; i < modules.size(); ++i) {
    const AlertEntry& e = modules[i];
    // An empty release, or a last read of 0, is written as null.
    json += std::string(i ? "," : "") + "\n    {\"path\": " + JsonString(e.module.path) +
            ", \"site\": " + JsonString(site) + ", \"state\": " + JsonString(e.module.state) +
            ", \"release\": " +
            (e.module.release.empty() ? std::string("null") : JsonString(e.module.release)) +
            ", \"lines\": " + Strings(e.module.lines) + ", \"last_read\": " +
            (e.lastRead == 0 ? std::string("null") : JsonString(UtcTimeOf(e.lastRead))) + "}";
  }
  // An empty module list closes on the same line, giving "modules": [].
  json += modules.empty() ? "],\n" : "\n  ],\n";
  json += "  \"errors\": " + Strings(errors) + "\n}\n";
  return json;
}

}  // namespace krn
