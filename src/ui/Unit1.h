#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "cipher/cipher_runs.h"
#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/forms.h"
#include "forms/menus.h"
#include "forms/threads.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"
#include "text/code_page.h"
#include "ui/window_run.h"

// The main window: a column of view switches on the left, the controls of the chosen view to
// their right, and the status line at the foot. A run works on a thread of its own while the
// window goes on answering; what the run shows comes back to the window's thread.
class TForm1 : public vcl::TForm {
 public:
  TForm1();
  ~TForm1() override;

  // Components, in the order of the window's layout table.
  vcl::TEdit* Edit1;                              // input file (Encrypt and Decrypt views)
  vcl::TLabel* Label3;                            // the view's heading
  vcl::TLabel* Label1;                            // "File To Encrypt:" / "File to Decrypt:"
  std::unique_ptr<vcl::TOpenDialog> OpenDialog1;  // browse for the input file
  vcl::TButton* Button4;                          // "Browse" for the input file
  vcl::TLabel* Label2;                            // "Output File:"
  vcl::TEdit* Edit2;                              // output file
  std::unique_ptr<vcl::TOpenDialog> OpenDialog2;  // browse for the output file
  vcl::TButton* Button5;                          // "Browse" for the output file
  vcl::TLabel* Label4;                            // "Password:"
  vcl::TEdit* Edit4;                              // the password
  vcl::TLabel* Label5;                            // "Verify Password:"
  vcl::TEdit* Edit5;                              // the password again
  vcl::TButton* Button6;                          // "Encrypt": starts an encrypt run
  vcl::TButton* Button7;                          // "Stop"
  vcl::TPanel* Panel1;                            // the left column
  vcl::TButton* Button1;                          // "Encrypt a File": the Encrypt view
  vcl::TButton* Button2;                          // "Decrypt a File": the Decrypt view
  vcl::TButton* Button3;                          // "Burn a File": the Burn view
  vcl::TButton* Button8;                          // "Exit"
  vcl::TMainMenu* MainMenu1;                      // the menu bar
  vcl::TMenuItem* File1;                          // "File" menu
  vcl::TMenuItem* Encrypt1;                       // File > "Encrypt": the Encrypt view
  vcl::TMenuItem* Decrypt1;                       // File > "Decrypt": the Decrypt view
  vcl::TMenuItem* BurnaFile1;                     // File > "Burn a File": the Burn view
  vcl::TMenuItem* N1;                             // File > separator
  vcl::TMenuItem* About1;                         // File > "Exit"
  vcl::TButton* Button9;                          // "Decrypt": starts a decrypt run
  vcl::TEdit* Edit3;                              // file to burn
  vcl::TLabel* Label6;                            // "File to Burn:"
  std::unique_ptr<vcl::TOpenDialog> OpenDialog3;  // browse for the file to burn
  vcl::TButton* Button10;                         // "Browse" for the file to burn
  vcl::TEdit* Edit6;                              // number of rounds
  vcl::TUpDown* UpDown1;                          // arrows stepping the number of rounds
  vcl::TLabel* Label7;                            // "Number of Rounds:"
  vcl::TButton* Button11;                         // "Burn It": starts a burn run
  vcl::TStatusBar* StatusBar1;                    // the status line
  vcl::TMenuItem* Help1;                          // menu bar "Help": the Help window
  vcl::TMenuItem* About2;                         // menu bar "About": the About window
  vcl::TProgressBar* ProgressBar1;                // a run's progress, beside the status text
  vcl::TMenuItem* Tools1;                         // "Tools" menu, after File
  vcl::TMenuItem* StrongFormat1;                  // Tools > "Strong Format...": its window
  vcl::TMenuItem* RecoveraPassword1;              // Tools > "Recover a Password...": its window

  // View switches.
  void Button1Click(vcl::TObject* sender);
  void Button2Click(vcl::TObject* sender);
  void Button3Click(vcl::TObject* sender);
  // Browse buttons.
  void Button4Click(vcl::TObject* sender);
  void Button5Click(vcl::TObject* sender);
  void Button10Click(vcl::TObject* sender);
  // Password boxes, held at nine bytes in the code page of the language setting.
  void Edit4Change(vcl::TObject* sender);
  void Edit5Change(vcl::TObject* sender);
  // Runs, and Stop.
  void Button6Click(vcl::TObject* sender);
  void Button9Click(vcl::TObject* sender);
  void Button11Click(vcl::TObject* sender);
  void Button7Click(vcl::TObject* sender);
  // Exit, the other windows, creation.
  void Button8Click(vcl::TObject* sender);
  void Help1Click(vcl::TObject* sender);
  void About2Click(vcl::TObject* sender);
  void StrongFormat1Click(vcl::TObject* sender);
  void RecoveraPassword1Click(vcl::TObject* sender);
  void FormCreate(vcl::TObject* sender);

  // Whether a run is working now.
  bool RunInProgress() const { return run_ != nullptr && run_->InProgress(); }

 private:
  enum class RunKind { Cipher, Burn };

  void CreateComponents();
  void ShowCipherView(bool decrypt);
  void StartCipherRun(kelvane::Direction direction);
  // Runs `run` on a worker thread; the window takes no input but Stop and closing meanwhile.
  void StartRun(RunKind kind, std::function<kelvane::RunOutcome(kelvane::RunObserver&)> run);
  void RunEnded(std::exception_ptr error);
  void FormCloseQuery(vcl::TObject* sender, bool& canClose);
  void LockInput(bool locked);

  // What a run shows, on the window's thread.
  void ShowStatus(const vcl::String& text);
  void ShowPhase(kelvane::RunPhase phase);
  std::vector<std::pair<vcl::TControl*, bool>> PhaseControls(kelvane::RunPhase phase) const;

  kelvane::RunState state_;
  // The passwords' code page: the one Windows would give this machine's language.
  kelvane::CodePageEncoder passwordCodePage_{kelvane::DefaultCodePage().codePage};
  RunKind runKind_ = RunKind::Cipher;
  bool closeWhenDone_ = false;
  std::unique_ptr<WindowRun> run_;
};

extern TForm1* Form1;
