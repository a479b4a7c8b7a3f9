#pragma once

#include <functional>
#include <memory>

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/forms.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"
#include "ui/window_run.h"

// The Strong Format window: moves a legacy file to an age file, and encrypts or decrypts an age
// file. Each job uses the boxes it needs; a run works on a thread of its own as in the main window.
class TStrongFormatForm : public forms::TForm {
 public:
  TStrongFormatForm();
  ~TStrongFormatForm() override;

  forms::TLabel* InputLabel;
  forms::TEdit* InputEdit;  // the legacy file, the file to encrypt or decrypt
  forms::TButton* InputBrowseButton;
  forms::TLabel* OutputLabel;
  forms::TEdit* OutputEdit;  // the age file, or the decrypted one
  forms::TButton* OutputBrowseButton;
  forms::TLabel* LegacyPasswordLabel;
  forms::TEdit* LegacyPasswordEdit;
  forms::TLabel* CodePageLabel;
  forms::TEdit* CodePageEdit;  // the code page the legacy password takes
  forms::TLabel* PassphraseLabel;
  forms::TEdit* PassphraseEdit;
  forms::TLabel* VerifyPassphraseLabel;
  forms::TEdit* VerifyPassphraseEdit;  // not for a decrypt
  forms::TLabel* IdentityLabel;
  forms::TEdit* IdentityEdit;  // a decrypt's identity file, in place of a passphrase
  forms::TButton* IdentityBrowseButton;
  forms::TCheckBox* BurnCheckBox;  // burns the legacy file once it is moved
  forms::TButton* MoveButton;
  forms::TButton* EncryptButton;
  forms::TButton* DecryptButton;
  forms::TButton* StopButton;
  forms::TStatusBar* StatusBar;
  forms::TProgressBar* ProgressBar;
  std::unique_ptr<forms::TOpenDialog> FileDialog;

  void MoveButtonClick(forms::TObject* sender);
  void EncryptButtonClick(forms::TObject* sender);
  void DecryptButtonClick(forms::TObject* sender);
  void StopButtonClick(forms::TObject* sender);
  void OpenFiles(const std::vector<std::string>& files, bool decrypt);

  bool RunInProgress() const { return run_ != nullptr && run_->InProgress(); }

 private:
  void CreateComponents();
  void Browse(forms::TEdit* box, const char* title);
  void StartRun(std::function<kelvane::RunOutcome(kelvane::RunObserver&)> run);
  void ShowPhase(kelvane::RunPhase phase);
  void LockInput(bool locked);

  kelvane::RunState state_;
  std::unique_ptr<WindowRun> run_;
};

extern TStrongFormatForm* StrongFormatForm;
