// sectorix: command line, platform choice, and the run.
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/batch_command_line.h"
#include "app/batch_runner.h"
#include "app/command_line.h"
#include "app/desktop_start.h"
#include "app/display_check.h"
#include "app/image_convert.h"
#include "app/program.h"
#include "app/script.h"
#include "app/script_runner.h"
#include "app/test_pattern.h"
#include "platform/headless/headless_platform.h"
#include "util/text_file.h"
#if defined(SECTORIX_HAVE_QT) && __has_include("platform/qt/qt_platform.h")
#include "platform/qt/qt_platform.h"
// Set only when the build defines SECTORIX_HAVE_QT and the Qt platform header is found. It gates
// both RunWindowed and the end of main, so the two must test the same macro.
#define SECTORIX_WINDOWED 1
#endif

namespace {

constexpr int kExitUsage = 1;
constexpr int kExitCannotUse = 2;
// Returned both for a script that does not parse and for a headless run that throws
// HeadlessRunFailed; a script file that cannot be read gives 2 instead.
constexpr int kExitScript = 3;

// The start tick and local time are taken from `options` before it is moved into the Program, so
// anything else the platform needs must be read above that move.
int RunHeadless(sx::Options options, std::vector<sx::script::Command> commands) {
  sx::platform::LocalTime start;
  if (options.localTime) start = *sx::platform::ParseLocalTime(*options.localTime);
  sx::platform::HeadlessPlatform platform(options.startTick, start);
  try {
    sx::Program program(platform, std::move(options));
    sx::script::ScriptRunner runner(platform, program, std::move(commands));
    // The script starts once the window is up: the start-up's own yields deliver nothing of it.
    if (int code = program.Start(); code != 0) return code;
    platform.SetEvents(&runner);
    int code = platform.Run();
    // The platform is declared outside the try block and outlives the runner, so it must let go of
    // the pointer before the runner is destroyed.
    platform.SetEvents(nullptr);
    return code;
  } catch (const sx::platform::HeadlessRunFailed& failure) {
    std::fprintf(stderr, "sectorix: %s\n", failure.what());
    return kExitScript;
  }
}

#ifdef SECTORIX_WINDOWED
// `argc` stays a reference to main's own variable because Qt's application object keeps a
// reference to it for its whole life; a by-value copy could end too early.
int RunWindowed(int& argc, char** argv, sx::Options options) {
  sx::platform::QtPlatformSettings settings;
  settings.scale = options.scale;
  settings.speed = options.speed;
  settings.printWindowId = options.printWindowId;
  std::unique_ptr<sx::platform::Platform> platform =
      sx::platform::CreateQtPlatform(argc, argv, settings);
  // The test pattern needs only the platform, so it branches off before any Program is started.
  if (options.testPattern) return sx::RunTestPattern(*platform);
  // Standard error that is not a terminal: started from the desktop, where nobody reads it.
  sx::StartedProgram started = sx::StartProgram(*platform, options, !isatty(STDERR_FILENO));
  // Without a program the start itself decides the exit status. `started` is declared after
  // `platform`, so it is destroyed first, while the platform still exists.
  if (!started.program) return started.exitCode;
  return platform->Run();
}
#endif

// The terminal commands: no window, no display, nothing read from standard input.
int RunBatch(const std::vector<std::string>& args) {
  // A terminal or pipe that goes away must not end the run: failed writes are ignored instead.
  std::signal(SIGPIPE, SIG_IGN);
  auto parsed = sx::batch::ParseBatchCommandLine(args);
  if (auto* help = std::get_if<sx::batch::HelpRequested>(&parsed)) {
    std::fputs(help->text.c_str(), stdout);
    return 0;
  }
  // Help goes to standard output with status 0, a refusal to standard error with status 1. Reading
  // args[0] here relies on main calling RunBatch only with at least one argument.
  if (auto* error = std::get_if<sx::CommandLineError>(&parsed)) {
    std::fprintf(stderr, "sectorix: %s\nTry 'sectorix %s --help' for more information.\n",
                 error->message.c_str(), args[0].c_str());
    // A script that asked for the report gets one for this refusal too.
    if (const std::optional<std::string> report = sx::batch::ReportPathOf(args))
      sx::batch::WriteUsageReport(*report, args[0], error->message, stdout, stderr);
    return kExitUsage;
  }
  // The help and error alternatives have returned above; std::get would throw on either of them.
  const sx::batch::BatchOptions& options = std::get<sx::batch::BatchOptions>(parsed);
  return sx::batch::RunEngineCommand(options, stdout, stderr);
}

}  // namespace

int main(int argc, char** argv) {
  // Drops the program name: `sectorix map X` gives {"map", "X"}, and a bare `sectorix` gives an
  // empty list, which is why args[0] is guarded below.
  std::vector<std::string> args(argv + 1, argv + argc);
  if (!args.empty() && sx::batch::IsBatchVerb(args[0])) return RunBatch(args);
  // A mistyped command is said to be one, not opened as a drive.
  if (!args.empty())
    if (const std::optional<std::string> unknown = sx::batch::UnknownCommandText(args[0])) {
      std::fprintf(stderr, "sectorix: %s\nTry 'sectorix --help' for more information.\n",
                   unknown->c_str());
      return kExitUsage;
    }
  auto parsed = sx::ParseCommandLine(args);
  if (auto* error = std::get_if<sx::CommandLineError>(&parsed)) {
    std::fprintf(stderr, "sectorix: %s\nTry 'sectorix --help' for more information.\n",
                 error->message.c_str());
    return kExitUsage;
  }
  sx::Options options = std::get<sx::Options>(parsed);
  if (options.help) {
    std::fputs(sx::UsageText().c_str(), stdout);
    return 0;
  }
  if (options.version) {
    std::fputs(sx::VersionText().c_str(), stdout);
    return 0;
  }
  // Conversions finish before any platform is created, so they need no display. When both options
  // are set, the export is the one that runs.
  if (options.exportImg || options.importImg) {
    sx::ConvertResult r =
        options.exportImg ? sx::ExportRawImage(options.exportImg->first, options.exportImg->second)
                          : sx::ImportRawImage(options.importImg->first, options.importImg->second);
    std::fprintf(r.exitCode == 0 ? stdout : stderr, "sectorix: %s\n", r.message.c_str());
    return r.exitCode;
  }
  if (options.scriptFile) {
    auto text = sx::util::ReadTextFile(*options.scriptFile);
    if (auto* error = std::get_if<sx::util::FileError>(&text)) {
      std::fprintf(stderr, "sectorix: script: %s\n", error->message.c_str());
      return kExitCannotUse;
    }
    // The whole script is parsed before the platform and Program exist, so a syntax error on its
    // last line still means that none of its commands ran.
    sx::script::ParseResult script = sx::script::ParseScript(std::get<std::string>(text));
    if (script.error) {
      std::fprintf(stderr, "sectorix: %s line %d: %s\n", options.scriptFile->c_str(),
                   script.error->line, script.error->message.c_str());
      return kExitScript;
    }
    return RunHeadless(std::move(options), std::move(script.commands));
  }
#ifdef SECTORIX_WINDOWED
  // Asked before the Qt platform is created, because Qt ends the process by itself when it cannot
  // reach a display, leaving no chance to return this status.
  if (!sx::RequireDisplay()) return kExitCannotUse;
  return RunWindowed(argc, argv, std::move(options));
#else
  std::fprintf(stderr, "sectorix: this build has no window system; use --script FILE\n");
  return kExitUsage;
#endif
}
