#include "platform/console.h"

#include <windows.h>

#include <csignal>

#include "platform/secrets.h"
#include "platform/standard_streams.h"
#include "platform/win32/system_call.h"
#include "platform/win32/wildcards.h"
#include "text/windows_command_line.h"

namespace kelvane {
namespace {

// How the seam names what the console's calls work on.
const std::string kConsoleInput = "CONIN$";
const std::string kConsoleOutput = "CONOUT$";
const std::string kStandardInput = StandardInputName;
const std::string kStandardOutput = StandardOutputName;
const std::string kStandardError = "standard error";
const std::string kProbe = "console probe";
const std::string kNoPath;

bool ConsoleMode(const std::string& name, HANDLE console, DWORD& mode) {
  return SystemCall(FileOp::TerminalMode, name, console,
                    [&] { return ::GetConsoleMode(console, &mode) != 0; });
}

bool SetMode(const std::string& name, HANDLE console, DWORD mode) {
  return SystemCall(FileOp::TerminalMode, name, console,
                    [&] { return ::SetConsoleMode(console, mode) != 0; });
}

bool SetControlHandler(PHANDLER_ROUTINE handler, bool add) {
  return SystemCall(FileOp::Signals, kNoPath, nullptr,
                    [&] { return ::SetConsoleCtrlHandler(handler, add ? TRUE : FALSE) != 0; });
}

// Opens the console's input or output, shared as a console is; an invalid handle when it cannot.
Descriptor OpenConsole(const std::string& name) {
  HANDLE handle = INVALID_HANDLE_VALUE;
  (void)SystemCall(FileOp::Open, name, nullptr, [&] {
    handle = ::CreateFileW(Wide(name).c_str(), GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    return handle != INVALID_HANDLE_VALUE;
  });
  return Descriptor(handle);
}

// Ctrl-C and Ctrl-Break come on a thread of the system's: only atomics are shared with it.
std::atomic<int> caughtSignal = 0;
std::atomic<std::atomic<std::uint8_t>*> stopFlag = nullptr;
std::atomic<HANDLE> promptInput = nullptr;

BOOL WINAPI OnConsoleControl(DWORD event) {
  const bool ending =
      event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT;
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT && !ending) return FALSE;
  caughtSignal = ending ? SIGTERM : SIGINT;
  if (std::atomic<std::uint8_t>* stop = stopFlag.load()) stop->store(1);
  // A read at the prompt is cut short, as a signal cuts it on the other systems.
  if (const HANDLE input = promptInput.load()) ::CancelIoEx(input, nullptr);
  // Windows ends the program once this returns from a closing console: the run gets the moments
  // the system grants to wipe its working copy, and ends the program itself.
  if (ending) ::Sleep(4000);
  return TRUE;
}

// Standard error's console while its mode is changed, and the mode it had.
std::atomic<HANDLE> changedConsole = nullptr;
std::atomic<DWORD> savedConsoleMode = 0;

// Called when nothing registered later takes the event (a burn, which Ctrl-C ends as it is): the
// console is set back before the system ends the program.
BOOL WINAPI RestoreOnControl(DWORD) {
  RestoreConsole();
  return FALSE;
}

// Whether the console acts on terminal sequences, tried on a screen buffer of its own that is
// never shown: one that takes the mode but not the sequences (Wine's) writes them as text, and
// its cursor moves on.
bool ConsoleActsOnSequences() {
  HANDLE probe = INVALID_HANDLE_VALUE;
  if (!SystemCall(FileOp::Create, kProbe, nullptr, [&] {
        probe = ::CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE,
                                            FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                            CONSOLE_TEXTMODE_BUFFER, nullptr);
        return probe != INVALID_HANDLE_VALUE;
      })) {
    return false;
  }
  const Descriptor held(probe);
  DWORD mode = 0;
  DWORD written = 0;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  return ConsoleMode(kProbe, probe, mode) &&
         SetMode(kProbe, probe,
                 mode | ENABLE_PROCESSED_OUTPUT | ENABLE_VIRTUAL_TERMINAL_PROCESSING) &&
         SystemCall(FileOp::Write, kProbe, probe,
                    [&] { return ::WriteConsoleW(probe, L"\x1b[K", 3, &written, nullptr) != 0; }) &&
         SystemCall(FileOp::Status, kProbe, probe,
                    [&] { return ::GetConsoleScreenBufferInfo(probe, &info) != 0; }) &&
         info.dwCursorPosition.X == 0 && info.dwCursorPosition.Y == 0;
}

// How a Windows program that Ctrl-C ended reports it.
constexpr UINT kEndedByControlC = 0xC000013A;

void DropCarriageReturn(std::string& line) {
  if (!line.empty() && line.back() == '\r') line.pop_back();
}

}  // namespace

std::vector<std::string> CommandLineArguments(
    int, char**, const std::function<bool(std::string_view)>& valueFollows) {
  // Taken apart here rather than by the system, which does not tell what stood in quotes.
  std::vector<CommandLineWord> words = SplitWindowsCommandLine(Utf8(::GetCommandLineW()));
  if (!words.empty()) words.erase(words.begin());
  const std::vector<bool> patterns = PatternWords(words, valueFollows);
  std::vector<std::string> arguments;
  for (std::size_t i = 0; i < words.size(); ++i) {
    if (!patterns[i]) {
      arguments.push_back(words[i].text);
      continue;
    }
    const std::vector<std::string> files = MatchingFiles(words[i].text);
    arguments.insert(arguments.end(), files.begin(), files.end());
  }
  return arguments;
}

void PrepareConsoleOutput() {
  // What goes to a file or a pipe stays UTF-8; the console is told to read it so. One that will
  // not shows other characters, and the program goes on.
  (void)SystemCall(FileOp::TerminalMode, kStandardOutput, nullptr,
                   [] { return ::SetConsoleOutputCP(CP_UTF8) != 0; });
}

bool PrepareLineRedraw() {
  const HANDLE error = ::GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (!ConsoleMode(kStandardError, error, mode) || !ConsoleActsOnSequences()) return false;
  if ((mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0) return true;
  if (!SetMode(kStandardError, error, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING)) return false;
  savedConsoleMode = mode;
  changedConsole = error;
  // Without it, a Ctrl-C during a burn leaves the console taking sequences: harmless.
  (void)SetControlHandler(RestoreOnControl, true);
  return true;
}

void RestoreConsole() {
  if (const HANDLE console = changedConsole.exchange(nullptr)) {
    (void)SetMode(kStandardError, console, savedConsoleMode.load());
  }
}

std::string ReadStandardInputLine(std::size_t longest) {
  const HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
  std::string line;
  line.reserve(longest + 1);  // never moved while it grows: no copy of a password is left behind
  for (;;) {
    // One byte at a time, so nothing after the line is taken from a shared input.
    char byte = 0;
    DWORD moved = 0;
    if (!SystemCall(
            FileOp::Read, kStandardInput, input,
            [&](std::size_t) { return ::ReadFile(input, &byte, 1, &moved, nullptr) != 0; }, 1)) {
      const DWORD code = ::GetLastError();
      if (code == ERROR_BROKEN_PIPE) return line;  // the writer has gone: the end
      ThrowWindowsError(code, kStandardInput);
    }
    if (moved == 0) return line;
    if (byte == '\n') {
      DropCarriageReturn(line);
      return line;
    }
    if (line.size() <= longest) line.push_back(byte);
  }
}

bool StandardErrorIsTerminal() {
  DWORD mode = 0;
  return ConsoleMode(kStandardError, ::GetStdHandle(STD_ERROR_HANDLE), mode);
}

bool StandardOutputIsTerminal() {
  DWORD mode = 0;
  return ConsoleMode(kStandardOutput, ::GetStdHandle(STD_OUTPUT_HANDLE), mode);
}

std::optional<Terminal> Terminal::Open() {
  Descriptor input = OpenConsole(kConsoleInput);
  DWORD mode = 0;
  if (!input.Valid() || !ConsoleMode(kConsoleInput, input.Get(), mode)) return std::nullopt;
  return Terminal(std::move(input));
}

std::string Terminal::AskHidden(std::string_view prompt, std::size_t longest) {
  const HANDLE input = fd_.Get();
  const Descriptor output = OpenConsole(kConsoleOutput);
  // A prompt that cannot be shown does not stop the reading.
  const auto show = [&](std::string_view text) {
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    if (output.Valid()) {
      (void)SystemCall(FileOp::Write, kConsoleOutput, output.Get(), [&] {
        return ::WriteConsoleW(output.Get(), wide.data(), static_cast<DWORD>(wide.size()), &written,
                               nullptr) != 0;
      });
    }
  };
  DWORD saved = 0;
  const bool settable = ConsoleMode(kConsoleInput, input, saved);
  if (settable) {
    (void)SetMode(kConsoleInput, input,
                  (saved | ENABLE_LINE_INPUT | ENABLE_PROCESSED_INPUT) &
                      ~static_cast<DWORD>(ENABLE_ECHO_INPUT));
  }
  CaughtSignals signals(SignalSet::Prompt, false);
  promptInput = input;
  show(prompt);
  std::wstring typed;
  typed.reserve(longest + 2);
  bool failed = false;
  DWORD code = 0;
  for (;;) {
    wchar_t unit = 0;
    DWORD read = 0;
    if (!SystemCall(
            FileOp::Read, kConsoleInput, input,
            [&](std::size_t) { return ::ReadConsoleW(input, &unit, 1, &read, nullptr) != 0; }, 1)) {
      code = ::GetLastError();
      failed = CaughtSignals::Caught() == 0;
      break;
    }
    if (read == 0 || CaughtSignals::Caught() != 0 || unit == L'\n') break;
    if (unit != L'\r' && typed.size() <= longest) typed.push_back(unit);
  }
  promptInput = nullptr;
  if (settable) (void)SetMode(kConsoleInput, input, saved);
  show("\r\n");  // the Enter the console did not echo, or a clean line after Ctrl-C
  std::string line = Utf8(typed);
  WipeMemory(typed.data(), typed.size() * sizeof(wchar_t));
  if (const int caught = CaughtSignals::Caught()) {
    WipeString(line);
    EndBySignal(caught);
  }
  if (failed) ThrowWindowsError(code, kConsoleInput);
  return line;
}

struct CaughtSignals::Saved {};

CaughtSignals::CaughtSignals(SignalSet set, bool, std::atomic<std::uint8_t>* stop)
    : set_(set), previousStop_(stopFlag.load()) {
  caughtSignal = 0;
  stopFlag = stop;
  // Without it, Ctrl-C ends the program as it would have: with no wipe of the working copy.
  (void)SetControlHandler(OnConsoleControl, true);
}

CaughtSignals::~CaughtSignals() {
  (void)SetControlHandler(OnConsoleControl, false);
  stopFlag = previousStop_;
}

int CaughtSignals::Caught() { return caughtSignal; }

void ActAsSignal(int signal) { EndBySignal(signal); }

void EndBySignal(int) {
  RestoreConsole();
  ::ExitProcess(kEndedByControlC);
}

}  // namespace kelvane
