// Makes the bash completion: reads its template (completions/emuload.in)
// from the file named first and prints it with the port devices' words,
// file values and device nodes put in.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "port/port_completion.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_completion TEMPLATE\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "make_completion: cannot read %s\n", argv[1]);
    return 1;
  }
  const std::string script = emuload::port::CompletionScript(text);
  std::fwrite(script.data(), 1, script.size(), stdout);
  return 0;
}
