#include "ui/Unit2.h"

#include "platform/machine_code_page.h"
#include "text/code_page.h"

TForm2* Form2 = nullptr;

namespace {

// Where a person who needs it looks: which characters a password may hold depends on the code
// page, and a file from a machine with another one opens only with that one.
std::vector<forms::String> CodePageAnswer(const kelvane::MachineCodePage& machine) {
  const forms::String page = std::to_string(machine.codePage);
  std::vector<forms::String> lines = {"Passwords use the characters of Windows code"};
  if (machine.fromLanguage) {
    lines.push_back("page " + page + ", chosen from your language setting.");
  } else {
    lines.push_back("page " + page + ", as no language is set.");
  }
  if (kelvane::IsDoubleByteCodePage(machine.codePage)) {
    lines.insert(lines.end(),
                 {"A Japanese, Chinese or Korean character counts", "as two of the nine."});
  }
  lines.insert(lines.end(), {"A file encrypted on Windows set to another",
                             "language needs that machine's code page: the",
                             "console program kelvane-cli takes it with", "--code-page."});
  return lines;
}

std::vector<forms::String> HelpText(const kelvane::MachineCodePage& machine) {
  std::vector<forms::String> lines = {
      "The Kelvane encryption program",
      "",
      "Usage:",
      "The tool bar on the left side of the program",
      "switches between encryption, decryption and",
      "file burning. The File menu does the same.",
      "",
      "Encryption-",
      "Choose the file to encrypt and the file to write",
      "the encrypted characters to with the Browse",
      "buttons. Type the password into the box labelled",
      "Password and again into the box labelled Verify",
      "Password.",
      "* You are limited to a nine character long ",
      "password*",
      "Press the Encrypt button to encrypt the file.",
      "",
      "Decryption-",
      "Choose the file to decrypt and the output file",
      "with the Browse buttons. Type the password that",
      "was used for the encryption into the Password",
      "box and verify it in the Verify Password box.",
      "Then press the Decrypt button.",
      "",
      "Burning a File-",
      "Choose the file to burn with the Browse button.",
      "Set how many times the file is overwritten with",
      "the 'Number of Rounds' arrows, then click the",
      "'Burn It' button.",
      "",
      "FAQ's",
      "Q. What is the encryption algorithm?",
      "A. The password is cut into groups of three",
      "characters, and each group is turned into a",
      "number that seeds the random number generator.",
      "The generator's numbers are combined with every",
      "byte of the file, once for each group.",
  };
  const std::vector<forms::String> codePage = CodePageAnswer(machine);
  lines.insert(lines.end(), codePage.begin(), codePage.end());
  lines.insert(lines.end(), {
                                "",
                                "Q. Can I stop the encryption process",
                                "     once it is started?",
                                "A. Yes. Press Stop while the program encrypts or",
                                "decrypts: the run ends within moments, its",
                                "temporary copy is wiped, and no output file is",
                                "written; an output file that existed stays as it",
                                "was. Closing the window stops a run the same way.",
                                "A file being burned cannot be stopped: closing",
                                "the window then waits until the burn is done.",
                                "",
                                "Q.  How strong is the encryption",
                                "  algorithm?",
                                "A. It is not strong encryption. The file format",
                                "is kept so that files made with earlier versions",
                                "of Kelvane can still be read and written, and a",
                                "determined attacker can break it. Do not rely on",
                                "it to protect secrets.",
                                "",
                                "Q. What do you mean by burning a file?",
                                "A. Undelete utilities can bring deleted files",
                                "back. When a file is burned with Kelvane it is",
                                "overwritten with random characters and then",
                                "deleted, so that those utilities cannot retrieve",
                                "it. Overwriting in place cannot reach copies",
                                "that solid-state drives, journaling or",
                                "copy-on-write file systems and backups keep",
                                "elsewhere. The number of overwrites is set in",
                                "the 'Number of Rounds' box on the 'Burn A File'",
                                "page.",
                                "",
                                "The Tools menu-",
                                "Strong Format... opens a window for the strong",
                                "format (age). Move to Strong Format writes a",
                                "legacy file as an age file; Encrypt seals files",
                                "with a passphrase, or to public keys pasted one",
                                "a line or in a recipients file; Decrypt opens",
                                "them with the passphrase or identity files. New",
                                "Key Pair... saves a new key and shows its public",
                                "key for Copy. Several files chosen at once each",
                                "go beside themselves, as NAME.age or without it.",
                                "Recover a Password... searches the password of",
                                "a legacy file and gives the one found to the",
                                "Decrypt view.",
                                "",
                                "  ",
                                "Comments, suggestions and questions are welcome:",
                                "please send them to the people who gave you this",
                                "copy of Kelvane.",
                            });
  return lines;
}

}  // namespace

TForm2::TForm2() : TForm("Form2") {
  SetCaption("Help");
  Memo1 = new forms::TMemo(this, "Memo1");
  Memo1->SetBounds(0, 0, 313, 313);
  Memo1->SetAlign(forms::TAlign::alTop);
  Memo1->SetColor(forms::clBlack);
  Memo1->SetFont({13, false, forms::clSilver});
  Memo1->SetLines(HelpText(kelvane::DefaultCodePage()));
  Memo1->SetAccessibleName("Help text");
  Button1 = new forms::TButton(this, "Button1", "O.K.");
  Button1->SetBounds(128, 320, 75, 41);
  Button1->OnClick = [this](forms::TObject* sender) { Button1Click(sender); };
  SetDefaultButton(Button1);
  SetTabOrder({Button1, Memo1});
  SetActiveControl(Button1);
  SetPosition(284, 123);
  SetClientSize(313, 367);
}

void TForm2::Button1Click(forms::TObject*) { Close(); }
