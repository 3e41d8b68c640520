#include "textio/run_exit.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <new>
#include <stdexcept>
#include <string>

#include "tests/support/door_texts.h"
#include "tests/support/node.h"
#include "textio/channels.h"
#include "textio/command_line.h"
#include "textio/console.h"
#include "textio/host/host.h"

namespace textio {
namespace {

using twincatch_test::Node;
using twincatch_test::RunOptions;
using twincatch_test::RunResult;

const std::string kNoConfigurationReport = twincatch_test::report_line("Bad file name or number");

std::string example_file(const std::string& name) {
  std::ifstream in(std::string(TWINCATCH_SOURCE_DIR) + "/examples/node/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A node with the example's configuration, its drop file if asked for, and no register.
void write_example_node(const Node& node, bool with_drop_file) {
  node.write_file("door.cfg", example_file("door.cfg"));
  if (with_drop_file) node.write_file("DOOR.SYS", example_file("DOOR.SYS"));
}

TEST(FailureReport, NoCopyWhenBothStreamsGoToTheSameFile) {
  Node node;
  RunOptions options;
  options.standard_output = node.path("log");
  options.standard_error = node.path("log");
  const RunResult result = node.run({}, options);
  ASSERT_TRUE(result.exited);
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(twincatch_test::with_location_masked(node.read_file("log")),
            "\r\n" + kNoConfigurationReport + "\r\n");
}

// Runs the door through the shell with `redirections`, its exit status left in the file "status"
// (a run killed by a signal records 128 and the signal's number).
RunResult run_door_through_shell(const Node& node, const std::string& before_door,
                                 const std::string& redirections, const std::string& after_door) {
  RunOptions options;
  options.binary = "/bin/sh";
  return node.run(
      {"-c", before_door + " \"$0\" door.cfg " + redirections + "; echo $? >status; " + after_door,
       TWINCATCH_BINARY},
      options);
}

// Standard output that takes nothing: the console's bytes are lost and the run goes on.
TEST(RefusedConsoleWrites, AFullDeviceIsIgnored) {
  Node node;
  write_example_node(node, true);
  node.write_file("numbers.dat", "");
  const RunResult done = run_door_through_shell(node, "", ">/dev/full", "");
  ASSERT_TRUE(done.exited);
  EXPECT_EQ(node.read_file("status"), "0\n");
  EXPECT_EQ(done.standard_error, "");
  EXPECT_EQ(node.read_file("numbers.dat").find("217-555-0142 JOHN Q CALLER of "), 0u);

  // A failure still reaches standard error.
  node.write_file("door.cfg", "MISSING.SYS\r\n");
  const RunResult failed = run_door_through_shell(node, "", ">/dev/full", "");
  ASSERT_TRUE(failed.exited);
  EXPECT_EQ(node.read_file("status"), "0\n");
  EXPECT_EQ(twincatch_test::with_location_masked(failed.standard_error),
            "twincatch: " + twincatch_test::report_line("Input past end of file") +
                "; reading the configuration file \"DOOR.CFG\" (" + node.path("door.cfg") + ")\n");
}

TEST(RefusedConsoleWrites, AClosedPipeDoesNotEndTheRun) {
  Node node;
  write_example_node(node, true);
  node.write_file("numbers.dat", "");
  // The reader ends at once; the door starts writing after it is gone.
  const RunResult shell = run_door_through_shell(node, "{ sleep 0.3;", "", "} | :");
  ASSERT_TRUE(shell.exited);
  EXPECT_EQ(node.read_file("status"), "0\n");
  EXPECT_EQ(node.read_file("numbers.dat").find("217-555-0142 JOHN Q CALLER of "), 0u);
}

TEST(Colour, OutsideTheRangeIsAnIllegalFunctionCall) {
  textio::Run run(host::system_host());
  for (int foreground : {-1, 32, 255}) {
    try {
      set_colour(run, foreground);
      ADD_FAILURE() << foreground << " accepted";
    } catch (const Failure& failure) {
      EXPECT_EQ(failure.number, kIllegalFunctionCall) << foreground;
    }
  }
  EXPECT_NO_THROW(set_colour(run, 0));
  EXPECT_NO_THROW(set_colour(run, 31));
}

// Run in a child, which can close its own standard streams.
TEST(StandardStreams, ClosedOnesAreOpenedOnTheNullDevice) {
  struct stat null_device {};
  ASSERT_EQ(::stat("/dev/null", &null_device), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(1);
    ::close(2);
    host::keep_standard_streams_open();
    struct stat out {};
    struct stat err {};
    const bool ok = ::fstat(1, &out) == 0 && ::fstat(2, &err) == 0 &&
                    out.st_rdev == null_device.st_rdev && err.st_rdev == null_device.st_rdev &&
                    (::fcntl(1, F_GETFL) & O_ACCMODE) == O_WRONLY;
    ::_exit(ok ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// An exception that is not a Failure (the heap running out while the door builds a text, or a
// fault of its own) still ends by the closing path: the report names it, and the files still
// open are closed with their buffered text written. The child runs what door/main.cc runs.
TEST(ClosingPath, EveryExceptionClosesTheOpenFilesWithTheirText) {
  struct Case {
    const char* name;
    void (*raise)();
    int number;
    const char* message;
  };
  const Case cases[] = {
      {"std::bad_alloc", [] { throw std::bad_alloc(); }, kOutOfMemory, "Out of memory"},
      {"another exception", [] { throw std::runtime_error("a fault"); }, kInternalError,
       "Unprintable error"},
      {"a Failure", [] { fail(kDiskFull); }, kDiskFull, "Disk full"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Node node;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      const int out = ::open(node.path("out").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(node.path("err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int in = ::open("/dev/null", O_RDONLY);
      if (out < 0 || err < 0 || in < 0 || ::dup2(out, 1) < 0 || ::dup2(err, 2) < 0 ||
          ::dup2(in, 0) < 0 || ::chdir(node.root().c_str()) != 0) {
        ::_exit(3);
      }
      char name[] = "twincatch";
      char* argv[] = {name, nullptr};
      textio::Run run(host::system_host());
      keep_command_line(run, 1, argv);
      start_run(run);
      int failure_number = 0;
      try {
        open_channel(run, "caught.log", 4, Mode::appending, "caught.log");
        write_text(run, 4, "a record");
        open_channel(run, "notice.txt", 5, Mode::writing, "the notice");
        write_text_and_end_line(run, 5, "@CLS@");
        c.raise();
      } catch (...) {
        failure_number = report_current_exception(run);
      }
      ::_exit(finish_run(run, failure_number) == 0 && failure_number == c.number ? 0 : 4);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(node.read_file("caught.log"), "a record");
    EXPECT_EQ(node.read_file("notice.txt"), "@CLS@\r\n");
    EXPECT_EQ(twincatch_test::with_location_masked(node.read_file("out")),
              "\r\n" + twincatch_test::report_line(c.message) + "\r\n");
    // Raised on no channel: the copy names no file.
    EXPECT_EQ(twincatch_test::with_location_masked(node.read_file("err")),
              "twincatch: " + twincatch_test::report_line(c.message) + "\n");
  }
}

}  // namespace
}  // namespace textio
