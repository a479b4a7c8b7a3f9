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
class TForm4 : public vcl::TForm {
 public:
  TForm4();
  ~TForm4() override;

  vcl::TLabel* Label1;                            // "Input File:"
  vcl::TEdit* Edit1;                              // the legacy file, the file to encrypt or decrypt
  vcl::TButton* Button1;                          // "Browse" for it
  vcl::TLabel* Label2;                            // "Output File:"
  vcl::TEdit* Edit2;                              // the age file, or the decrypted one
  vcl::TButton* Button2;                          // "Browse" for it
  vcl::TLabel* Label3;                            // "Legacy Password:"
  vcl::TEdit* Edit3;                              // the legacy file's password
  vcl::TLabel* Label4;                            // "Code Page:"
  vcl::TEdit* Edit4;                              // the code page the legacy password takes
  vcl::TLabel* Label5;                            // "Passphrase:"
  vcl::TEdit* Edit5;                              // the age passphrase
  vcl::TLabel* Label6;                            // "Verify Passphrase:"
  vcl::TEdit* Edit6;                              // the same again (not for a decrypt)
  vcl::TLabel* Label7;                            // "Identity File:"
  vcl::TEdit* Edit7;                              // a decrypt's identity file, in place of one
  vcl::TButton* Button3;                          // "Browse" for it
  vcl::TCheckBox* CheckBox1;                      // "Burn the legacy file afterwards"
  vcl::TButton* Button4;                          // "Move to Strong Format"
  vcl::TButton* Button5;                          // "Encrypt"
  vcl::TButton* Button6;                          // "Decrypt"
  vcl::TButton* Button7;                          // "Stop"
  vcl::TStatusBar* StatusBar1;                    // the status line
  vcl::TProgressBar* ProgressBar1;                // a run's progress
  std::unique_ptr<vcl::TOpenDialog> OpenDialog1;  // browse for a file

  void Button4Click(vcl::TObject* sender);
  void Button5Click(vcl::TObject* sender);
  void Button6Click(vcl::TObject* sender);
  void Button7Click(vcl::TObject* sender);

  bool RunInProgress() const { return run_ != nullptr && run_->InProgress(); }

 private:
  void CreateComponents();
  void Browse(vcl::TEdit* box, const char* title);
  void StartRun(std::function<kelvane::RunOutcome(kelvane::RunObserver&)> run);
  void RunEnded(std::exception_ptr error);
  void ShowPhase(kelvane::RunPhase phase);
  void LockInput(bool locked);
  void FormCloseQuery(vcl::TObject* sender, bool& canClose);

  kelvane::RunState state_;
  bool closeWhenDone_ = false;
  std::unique_ptr<WindowRun> run_;
};

extern TForm4* Form4;
