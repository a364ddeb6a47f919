# Writes the build stamp source: the date and time of this build in the compiler's __DATE__ and
# __TIME__ forms. Run by the build only when a source of the client changed.
string(TIMESTAMP stamp_date "%b %d %Y")
string(TIMESTAMP stamp_time "%H:%M:%S")
file(WRITE ${OUT}.tmp
  "// Generated: the date and time of the build that last changed a source.\n"
  "extern const char *const plenorBuildDate;\nextern const char *const plenorBuildTime;\n"
  "const char *const plenorBuildDate = \"${stamp_date}\";\nconst char *const plenorBuildTime = \"${stamp_time}\";\n")
file(RENAME ${OUT}.tmp ${OUT})
