// The floor for the headless benchmarks: a plain loop making the same system calls per conference
// as the program (two opens, three preads, two closes) and writing the same output file, with
// nothing else.
//
// Usage: floor DIR FIRST LAST OUTFILE A|D
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

int main(int argc, char** argv) {
  if (argc != 6) return 2;
  const std::string names = std::string(argv[1]) + "/cnames.@@@";
  const std::string adds = std::string(argv[1]) + "/cnames.ADD";
  const int first = atoi(argv[2]), last = atoi(argv[3]);
  const bool dump = argv[5][0] == 'D';
  const int out = open(argv[4], O_WRONLY | O_CREAT | O_TRUNC, 0644);
  static uint8_t buffer[65536];
  size_t used = 0;
  for (int n = first; n <= last; ++n) {
    uint8_t name[548] = {}, add[256] = {}, header[2] = {};
    const int nf = open(names.c_str(), O_RDONLY);
    const int af = open(adds.c_str(), O_RDONLY);
    pread(nf, header, 2, 0);
    const int size = header[0] | header[1] << 8;
    const bool ok =
        pread(nf, name, size < 548 ? size : 548, static_cast<off_t>(n) * size + 2) > 0 &&
        pread(af, add, 256, static_cast<off_t>(n) * 256) == 256;
    close(nf);
    close(af);
    if (!ok) continue;
    char line[80];
    size_t len = 0;
    if (dump) {
      char field[8];
      snprintf(field, sizeof field, "%6d ", n);
      memcpy(line, field, 7);
      len = 7;
    }
    for (int i = 0; i < 13; ++i) {
      if (name[i] != 0) line[len++] = static_cast<char>(name[i]);
    }
    for (int i = 208; i < 256; ++i) {
      if (add[i] != 0) line[len++] = static_cast<char>(add[i]);
    }
    if (len == (dump ? 7u : 0u)) continue;
    line[len++] = '\r';
    line[len++] = '\n';
    if (used + len > sizeof buffer) {
      write(out, buffer, used);
      used = 0;
    }
    memcpy(buffer + used, line, len);
    used += len;
  }
  write(out, buffer, used);
  close(out);
  return 0;
}
