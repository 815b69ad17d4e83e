// Starting other programs: the shell's "Open" (start and go on) and start-and-wait.
//
// Platform layer, processes.
// - Program names: a Windows program name ("C:\KV32\Wirepost.exe", "DIALSND.EXE") goes through
//   resolveProgram (paths.h): ".exe" is dropped and every component is matched without regard to
//   case, so "Wirepost.exe" runs the executable "wirepost" of that directory. A bare name with
//   no directory is looked for in the working directory given, then on $PATH. The result must
//   be an executable regular file, or the start fails.
// - Arguments: one text split the way a Windows command line is, on blanks, with double quotes
//   grouping (splitArguments), or a list taken as it is.
// - Both starts give the program the environment of this process, standard input from
//   /dev/null for openProgram, and default signal handling; window options (shown normally,
//   minimised, the window title) have no equivalent and are not taken.
// - openProgram never waits for the program: it is started detached (its own session, reaped by
//   the system, not by us), and true means it was executed. runProgramAndWait waits without a
//   time limit and gives the exit code (128 + the signal number when a signal ended it).
// - openDocument hands a non-program file to the desktop's opener ("xdg-open", or the program
//   named by $KV_OPENER), detached; false when there is none.
// - runAndCapture (for small tools such as lpstat) gives what a program wrote to its standard
//   output, killing it when it outlives the time limit.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kv::platform {

std::vector<std::string> splitArguments(std::string_view commandLine);

// The executable a program name stands for (rules above), or empty when there is none.
std::filesystem::path findProgram(std::string_view program, std::string_view workingDir = {});

// Starts the program detached; true when it was executed. `workingDir` is a station path (empty
// keeps ours).
bool openProgram(std::string_view program, std::string_view arguments,
                 std::string_view workingDir = {}, std::string* error = nullptr);
bool openProgram(std::string_view program, const std::vector<std::string>& arguments,
                 std::string_view workingDir = {}, std::string* error = nullptr);

// Starts the program and waits for it; its exit code, or nothing when it could not be started.
std::optional<int> runProgramAndWait(std::string_view program, std::string_view arguments,
                                     std::string_view workingDir = {},
                                     std::string* error = nullptr);
std::optional<int> runProgramAndWait(std::string_view program,
                                     const std::vector<std::string>& arguments,
                                     std::string_view workingDir = {},
                                     std::string* error = nullptr);

// Opens a document with the desktop's opener; true when the opener was started.
bool openDocument(std::string_view path, std::string* error = nullptr);

struct CaptureResult {
  int exitCode = -1;   // as runProgramAndWait gives it; -1 when killed for the time limit
  std::string output;  // standard output (standard error is discarded)
};
// Runs the program with extra environment entries ("NAME=value") and captures its output.
// Nothing when it could not be started.
std::optional<CaptureResult> runAndCapture(std::string_view program,
                                           const std::vector<std::string>& arguments,
                                           const std::vector<std::string>& extraEnvironment = {},
                                           int timeoutMs = 5000);

}  // namespace kv::platform
