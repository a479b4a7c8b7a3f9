#pragma once

#include <cstdint>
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
#include "platform/code_page_encoder.h"
#include "platform/machine_code_page.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"
#include "text/code_page.h"
#include "ui/window_run.h"

// The main window: a column of view switches on the left, the controls of the chosen view to
// their right, and the status line at the foot. A run works on a thread of its own while the
// window goes on answering; what the run shows comes back to the window's thread.
class TForm1 : public forms::TForm {
 public:
  TForm1();
  ~TForm1() override;

  // Components, in the order of the window's layout table.
  forms::TEdit* Edit1;                              // input file (Encrypt and Decrypt views)
  forms::TLabel* Label3;                            // the view's heading
  forms::TLabel* Label1;                            // "File To Encrypt:" / "File to Decrypt:"
  std::unique_ptr<forms::TOpenDialog> OpenDialog1;  // browse for the input file
  forms::TButton* Button4;                          // "Browse" for the input file
  forms::TLabel* Label2;                            // "Output File:"
  forms::TEdit* Edit2;                              // output file
  std::unique_ptr<forms::TOpenDialog> OpenDialog2;  // browse for the output file
  forms::TButton* Button5;                          // "Browse" for the output file
  forms::TLabel* Label4;                            // "Password:"
  forms::TEdit* Edit4;                              // the password
  forms::TLabel* Label5;                            // "Verify Password:"
  forms::TEdit* Edit5;                              // the password again
  forms::TButton* Button6;                          // "Encrypt": starts an encrypt run
  forms::TButton* Button7;                          // "Stop"
  forms::TPanel* Panel1;                            // the left column
  forms::TButton* Button1;                          // "Encrypt a File": the Encrypt view
  forms::TButton* Button2;                          // "Decrypt a File": the Decrypt view
  forms::TButton* Button3;                          // "Burn a File": the Burn view
  forms::TButton* Button8;                          // "Exit"
  forms::TMainMenu* MainMenu1;                      // the menu bar
  forms::TMenuItem* File1;                          // "File" menu
  forms::TMenuItem* Encrypt1;                       // File > "Encrypt": the Encrypt view
  forms::TMenuItem* Decrypt1;                       // File > "Decrypt": the Decrypt view
  forms::TMenuItem* BurnaFile1;                     // File > "Burn a File": the Burn view
  forms::TMenuItem* N1;                             // File > separator
  forms::TMenuItem* About1;                         // File > "Exit"
  forms::TButton* Button9;                          // "Decrypt": starts a decrypt run
  forms::TEdit* Edit3;                              // file to burn
  forms::TLabel* Label6;                            // "File to Burn:"
  std::unique_ptr<forms::TOpenDialog> OpenDialog3;  // browse for the file to burn
  forms::TButton* Button10;                         // "Browse" for the file to burn
  forms::TEdit* Edit6;                              // number of rounds
  forms::TUpDown* UpDown1;                          // arrows stepping the number of rounds
  forms::TLabel* Label7;                            // "Number of Rounds:"
  forms::TButton* Button11;                         // "Burn It": starts a burn run
  forms::TStatusBar* StatusBar1;                    // the status line
  forms::TMenuItem* Help1;                          // menu bar "Help": the Help window
  forms::TMenuItem* About2;                         // menu bar "About": the About window
  forms::TProgressBar* ProgressBar1;                // a run's progress, beside the status text
  forms::TMenuItem* Tools1;                         // "Tools" menu, after File
  forms::TMenuItem* StrongFormat1;                  // Tools > "Strong Format...": its window
  forms::TMenuItem* RecoveraPassword1;              // Tools > "Recover a Password...": its window

  // View switches.
  void Button1Click(forms::TObject* sender);
  void Button2Click(forms::TObject* sender);
  void Button3Click(forms::TObject* sender);
  // Browse buttons.
  void Button4Click(forms::TObject* sender);
  void Button5Click(forms::TObject* sender);
  void Button10Click(forms::TObject* sender);
  // Password boxes, held at nine bytes in the code page of the language setting.
  void Edit4Change(forms::TObject* sender);
  void Edit5Change(forms::TObject* sender);
  // Runs, and Stop.
  void Button6Click(forms::TObject* sender);
  void Button9Click(forms::TObject* sender);
  void Button11Click(forms::TObject* sender);
  void Button7Click(forms::TObject* sender);
  // Exit, the other windows, creation.
  void Button8Click(forms::TObject* sender);
  void Help1Click(forms::TObject* sender);
  void About2Click(forms::TObject* sender);
  void StrongFormat1Click(forms::TObject* sender);
  void RecoveraPassword1Click(forms::TObject* sender);
  void FormCreate(forms::TObject* sender);

  // Whether a run is working now.
  bool RunInProgress() const { return run_ != nullptr && run_->InProgress(); }

 private:
  enum class RunKind { Cipher, Burn };

  void CreateComponents();
  void Browsed(const forms::TOpenDialog& dialog, forms::TEdit* box);
  void ShowCipherView(bool decrypt);
  void StartCipherRun(kelvane::Direction direction);
  // Runs `run` on a worker thread; the window takes no input but Stop and closing meanwhile.
  void StartRun(RunKind kind, std::function<kelvane::RunOutcome(kelvane::RunObserver&)> run);
  void FormCloseQuery(forms::TObject* sender, bool& canClose);
  void LockInput(bool locked);

  // What a run shows, on the window's thread.
  void ShowStatus(const forms::String& text);
  void ShowPhase(kelvane::RunPhase phase);
  std::vector<std::pair<forms::TControl*, bool>> PhaseControls(kelvane::RunPhase phase) const;

  kelvane::RunState state_;
  // The passwords' code page: the one Windows would give this machine's language.
  kelvane::CodePageEncoder passwordCodePage_{kelvane::DefaultCodePage().codePage};
  RunKind runKind_ = RunKind::Cipher;
  std::unique_ptr<WindowRun> run_;
};

extern TForm1* Form1;
