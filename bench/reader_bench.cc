// Read a line and read a field over the bytes the door reads on every run: register lines of
// NUMBERS.DAT, the 52 lines of a DOOR.SYS and the seven entries of a configuration file.
// Reported as bytes per second of input.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>
#include <vector>

#include "textio/memory_source.h"
#include "textio/reader.h"

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;  // what a disk channel reads at once

// "214-000-7919 JANE ROE of DALLAS, TX at 01:01 on 02-02" CR LF, one per new user.
std::string register_bytes(int lines) {
  static const char* const kNames[] = {"JOHN Q CALLER", "JANE ROE",   "MARY SMITH",
                                       "BOB JONES",     "ALICE WONG", "CARLOS DIAZ"};
  static const char* const kCities[] = {"SPRINGFIELD, IL", "DALLAS, TX", "PORTLAND, OR",
                                        "AUSTIN, TX", "BOSTON, MA"};
  std::string bytes;
  char line[128];
  for (int i = 0; i < lines; ++i) {
    const int j = static_cast<int>((i * 7919LL) % 10000000);
    std::snprintf(line, sizeof line, "%03d-%03d-%04d %s of %s at %02d:%02d on %02d-%02d\r\n",
                  200 + i % 800, j / 10000, j % 10000, kNames[i % 6], kCities[i % 5], i % 24,
                  i % 60, i % 12 + 1, i % 28 + 1);
    bytes += line;
  }
  return bytes;
}

std::string drop_file_bytes() {
  static const char* const kLines[] = {"COM1:",
                                       "19200",
                                       "8",
                                       "1",
                                       "19200",
                                       "Y",
                                       "Y",
                                       "Y",
                                       "Y",
                                       "JOHN Q CALLER",
                                       "SPRINGFIELD, IL",
                                       "217-555-0142",
                                       "214-555-0199",
                                       "XXXXXXXX",
                                       "10",
                                       "3",
                                       "01-01-94",
                                       "3600",
                                       "60",
                                       "GR",
                                       "1,2,3,4",
                                       "7",
                                       "01-01-94",
                                       "0",
                                       "0",
                                       "0",
                                       "0",
                                       "0",
                                       "N",
                                       "C:\\BBS\\DL\\",
                                       "C:\\BBS\\",
                                       "1",
                                       "JQC",
                                       "0"};
  std::string bytes;
  for (int i = 0; i < 52; ++i) {
    bytes += i < static_cast<int>(std::size(kLines)) ? kLines[i] : "0";
    bytes += "\r\n";
  }
  return bytes;
}

std::string configuration_bytes() {
  return "C:\\BBS\\NODE1\\DOOR.SYS\r\nC:\\BBS\\TEXT\\CAUGHT.TXT\r\n  \"C:\\BBS\\LOCKOUT.LST\"  "
         "\r\n\r\nN\r\n\r\n\r\n";
}

// Reads every line of `bytes`, as the register scan does: the end-of-file test, then a line.
void read_every_line(benchmark::State& state, const std::string& bytes, bool fresh_string) {
  std::vector<char> buffer(kBlockSize);
  std::string line;
  for (auto _ : state) {
    textio::MemorySource file(bytes);
    textio::Reader reader(file, buffer.data(), buffer.size(), true);
    while (!reader.at_end()) {
      if (fresh_string) {
        std::string own;  // what a caller that keeps no string between lines pays
        reader.read_line(own);
        benchmark::DoNotOptimize(own.data());
      } else {
        reader.read_line(line);
        benchmark::DoNotOptimize(line.data());
      }
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_ReadLine_Register(benchmark::State& state) {
  const std::string bytes = register_bytes(static_cast<int>(state.range(0)));
  read_every_line(state, bytes, false);
}
BENCHMARK(BM_ReadLine_Register)->Arg(1000)->Arg(100000);

void BM_ReadLine_RegisterFreshString(benchmark::State& state) {
  const std::string bytes = register_bytes(static_cast<int>(state.range(0)));
  read_every_line(state, bytes, true);
}
BENCHMARK(BM_ReadLine_RegisterFreshString)->Arg(100000);

// Lines of `length` bytes (CR LF included): the register records cut or padded with text.
std::string register_bytes_of_length(int lines, std::size_t length) {
  const std::string records = register_bytes(lines);
  const std::string padding(length, 'N');
  std::string bytes;
  std::size_t start = 0;
  for (std::size_t end; (end = records.find("\r\n", start)) != std::string::npos; start = end + 2) {
    std::string line = records.substr(start, end - start) + padding;
    line.resize(length - 2);
    bytes += line + "\r\n";
  }
  return bytes;
}

// The register scan for a phone that no line holds, by line length: lines passed over by
// searching for the phone, or each line read in turn.
void scan_register(benchmark::State& state, bool searched) {
  const std::string bytes =
      register_bytes_of_length(100000, static_cast<std::size_t>(state.range(0)));
  const std::string phone = "999-999-9999";
  std::vector<char> buffer(kBlockSize);
  std::string scratch;
  for (auto _ : state) {
    textio::MemorySource file(bytes);
    textio::Reader reader(file, buffer.data(), buffer.size(), true);
    bool found = false;
    while (!found && !reader.at_end()) {
      if (searched && reader.skip_lines_without(phone)) continue;
      found = reader.read_line_view(scratch).substr(0, 12) == phone;
    }
    benchmark::DoNotOptimize(found);
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}

void BM_RegisterScan_Searched(benchmark::State& state) { scan_register(state, true); }
BENCHMARK(BM_RegisterScan_Searched)->Arg(20)->Arg(70)->Arg(200);

void BM_RegisterScan_LineByLine(benchmark::State& state) { scan_register(state, false); }
BENCHMARK(BM_RegisterScan_LineByLine)->Arg(20)->Arg(70)->Arg(200);

void BM_ReadLine_DropFile(benchmark::State& state) {
  const std::string bytes = drop_file_bytes();
  std::vector<char> buffer(kBlockSize);
  std::string line;
  for (auto _ : state) {
    textio::MemorySource file(bytes);
    textio::Reader reader(file, buffer.data(), buffer.size(), true);
    for (int i = 0; i < 52; ++i) {
      reader.read_line(line);
      benchmark::DoNotOptimize(line.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadLine_DropFile);

void BM_ReadField_Configuration(benchmark::State& state) {
  const std::string bytes = configuration_bytes();
  std::vector<char> buffer(kBlockSize);
  std::string field;
  for (auto _ : state) {
    textio::MemorySource file(bytes);
    textio::Reader reader(file, buffer.data(), buffer.size(), true);
    for (int i = 0; i < 7; ++i) {
      reader.read_field(field);
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadField_Configuration);

// Fields over a long run of comma-separated entries: the per-character path of read a field.
void BM_ReadField_Register(benchmark::State& state) {
  const std::string bytes = register_bytes(10000);
  std::vector<char> buffer(kBlockSize);
  std::string field;
  for (auto _ : state) {
    textio::MemorySource file(bytes);
    textio::Reader reader(file, buffer.data(), buffer.size(), true);
    while (!reader.at_end()) {
      reader.read_field(field);
      benchmark::DoNotOptimize(field.data());
    }
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes.size()));
}
BENCHMARK(BM_ReadField_Register);

}  // namespace
