#pragma once

#include <exception>
#include <functional>
#include <memory>

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/forms.h"
#include "forms/threads.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"
#include "ui/window_run.h"

// The Strong Format window: moves a legacy file to an age file, and encrypts or decrypts an age
// file. Each job uses the boxes it needs; a run works on a thread of its own as in the main window.
class TStrongFormatForm : public forms::TForm {
 public:
  TStrongFormatForm();
  ~TStrongFormatForm() override;

  forms::TLabel* Label1;              // "Input File:"
  forms::TEdit* Edit1;                // the legacy file, the file to encrypt or decrypt
  forms::TButton* Button1;            // "Browse" for it
  forms::TLabel* Label2;              // "Output File:"
  forms::TEdit* Edit2;                // the age file, or the decrypted one
  forms::TButton* Button2;            // "Browse" for it
  forms::TLabel* Label3;              // "Legacy Password:"
  forms::TEdit* Edit3;                // the legacy file's password
  forms::TLabel* Label4;              // "Code Page:"
  forms::TEdit* Edit4;                // the code page the legacy password takes
  forms::TLabel* Label5;              // "Passphrase:"
  forms::TEdit* Edit5;                // the age passphrase
  forms::TLabel* Label6;              // "Verify Passphrase:"
  forms::TEdit* Edit6;                // the same again (not for a decrypt)
  forms::TLabel* Label7;              // "Identity File:"
  forms::TEdit* Edit7;                // a decrypt's identity file, in place of one
  forms::TButton* Button3;            // "Browse" for it
  forms::TCheckBox* CheckBox1;        // "Burn the legacy file afterwards"
  forms::TButton* Button4;            // "Move to Strong Format"
  forms::TButton* Button5;            // "Encrypt"
  forms::TButton* Button6;            // "Decrypt"
  forms::TButton* Button7;            // "Stop"
  forms::TStatusBar* StatusBar1;      // the status line
  forms::TProgressBar* ProgressBar1;  // a run's progress
  std::unique_ptr<forms::TOpenDialog> OpenDialog1;  // browse for a file

  void Button4Click(forms::TObject* sender);
  void Button5Click(forms::TObject* sender);
  void Button6Click(forms::TObject* sender);
  void Button7Click(forms::TObject* sender);

  bool RunInProgress() const { return run_ != nullptr && run_->InProgress(); }

 private:
  void CreateComponents();
  void Browse(forms::TEdit* box, const char* title);
  void StartRun(std::function<kelvane::RunOutcome(kelvane::RunObserver&)> run);
  void RunEnded(std::exception_ptr error);
  void ShowPhase(kelvane::RunPhase phase);
  void LockInput(bool locked);
  void FormCloseQuery(forms::TObject* sender, bool& canClose);

  kelvane::RunState state_;
  bool closeWhenDone_ = false;
  std::unique_ptr<WindowRun> run_;
};

extern TStrongFormatForm* StrongFormatForm;
