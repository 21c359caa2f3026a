// Makes the bash completion: reads its template (completions/emuload.in)
// from the file named first and writes it, with the port devices' words,
// file values and device nodes and the words of -format= put in, to the
// file named second. With --format-words alone it prints the words of
// -format= that it puts in, for the completion's test.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>

#include "app/usage.h"
#include "port/port_completion.h"

int main(int argc, char** argv) {
  if (argc == 2 && std::string_view(argv[1]) == "--format-words") {
    std::printf("%s\n", emuload::app::WithFormatWords("@FORMAT_WORDS@").c_str());
    return 0;
  }
  if (argc != 3) {
    std::fprintf(stderr, "usage: make_completion TEMPLATE OUTPUT | --format-words\n");
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (!in.good() && !in.eof()) {
    std::fprintf(stderr, "make_completion: cannot read %s\n", argv[1]);
    return 1;
  }
  std::string script = emuload::port::CompletionScript(text);
  // The formats' words, from the table of formats.
  script = emuload::app::WithFormatWords(std::move(script));
  std::ofstream out(argv[2], std::ios::binary | std::ios::trunc);
  out << script;
  out.close();
  if (!out) {
    std::fprintf(stderr, "make_completion: cannot write %s\n", argv[2]);
    return 1;
  }
  return 0;
}
