#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "text/path_name.h"

// What a start of the window with files asks for: `kelvane [--encrypt | --decrypt | --burn |
// --strong] [--] FILE…`, from its command line, from a second start handed over, or from a drop.
// Pure, so that it can be tested on every system alike.
namespace kelvane {

// The view a command line's option names; None leaves it to the files.
enum class StartVerb { None, Encrypt, Decrypt, Burn, Strong };

// Where the files go.
enum class StartTarget { EncryptView, DecryptView, BurnView, StrongEncrypt, StrongDecrypt };

struct StartRequest {
  StartVerb verb = StartVerb::None;
  std::vector<std::string> files;
  bool operator==(const StartRequest&) const = default;
};

// The request, or the text of the box that says what is wrong with the command line.
std::variant<StartRequest, std::string> ParseStartArguments(
    const std::vector<std::string>& arguments);

// The view for `verb` and the request's first file: for --strong, and with no verb, an age file
// is to be decrypted; with no verb, any other file is to be encrypted in the strong format unless
// its name ends in ".enc" or ".kel", a legacy file to decrypt. `ageFile` is nothing for a file
// that could not be read, which then goes by its name.
StartTarget TargetFor(StartVerb verb, std::string_view file, std::optional<bool> ageFile);

// The output a view proposes for `input`: the input's name plus the format's extension for an
// encrypt, less it for a decrypt; "" where the view has no output or the name has no such
// extension to take off.
std::string ProposedOutput(StartTarget target, std::string_view input);

// `file` as a full path: a relative one is taken in `folder`, the folder the start was made in.
std::string FullPath(std::string_view folder, std::string_view file, PathStyle style);

}  // namespace kelvane
