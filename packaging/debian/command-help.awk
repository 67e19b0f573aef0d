# One command's --help (CLI11's layout) as a part of a manual page's COMMANDS
# section: the command's name, its usage, what it does, then each positional
# and option with its description. An entry's name fills the first 30
# columns; a longer one has its description on the following lines, indented
# by 30 blanks.

# Backslashes and hyphens as roff wants them; a line never starts a request.
function roff(s,    out, i, c) {
  out = ""
  for (i = 1; i <= length(s); i++) {
    c = substr(s, i, 1)
    out = out (c == "\\" ? "\\e" : c == "-" ? "\\-" : c)
  }
  return out
}
function flush_entry() {
  if (head != "") {
    print ".TP"
    print "\\fB" roff(head) "\\fR"
    print "\\&" roff(text)
  }
  head = ""; text = ""
}
NR == 1 { description = $0; next }
/^Usage: / {
  usage = substr($0, 8)
  print ".SS \"" roff(command) "\""
  print "\\&" roff(usage)
  print ".PP"
  print "\\&" roff(description)
  next
}
/^[A-Za-z]+:$/ { flush_entry(); next }
/^  [^ ]/ {
  flush_entry()
  if (length($0) > 30 && substr($0, 29, 2) == "  ") {
    head = substr($0, 3, 28); text = substr($0, 31)
  } else {
    head = substr($0, 3); text = ""
  }
  sub(/ +$/, "", head); sub(/^ +/, "", text)
  next
}
/^                              / {
  line = $0; sub(/^ +/, "", line)
  text = text == "" ? line : text " " line
  next
}
END { flush_entry() }
