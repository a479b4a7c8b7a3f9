#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "forms/controls.h"
#include "forms/dialogs.h"
#include "forms/forms.h"
#include "forms/settings.h"
#include "runs/run_observer.h"
#include "runs/run_state.h"
#include "ui/strong_format_batch.h"
#include "ui/window_run.h"

// The Strong Format window: moves legacy files to age files, and encrypts or decrypts age files,
// one or several at once, with a passphrase, public keys or identity files; makes key pairs and
// shows public keys. Each job uses the boxes its labels name; a run works on a thread of its own
// as in the main window.
class TStrongFormatForm : public forms::TForm {
 public:
  TStrongFormatForm();
  ~TStrongFormatForm() override;

  forms::TLabel* InputLabel;
  forms::TEdit* InputEdit;  // the legacy file, the file to encrypt or decrypt; or several
  forms::TButton* InputBrowseButton;
  forms::TLabel* OutputLabel;
  forms::TEdit* OutputEdit;  // the age file, or the decrypted one; beside each input for several
  forms::TButton* OutputBrowseButton;
  forms::TLabel* MoveUsesLabel;
  forms::TLabel* LegacyPasswordLabel;
  forms::TEdit* LegacyPasswordEdit;
  forms::TLabel* CodePageLabel;
  forms::TEdit* CodePageEdit;  // the code page the legacy password takes
  forms::TLabel* PassphraseUsesLabel;
  forms::TLabel* PassphraseLabel;
  forms::TEdit* PassphraseEdit;
  forms::TLabel* VerifyPassphraseLabel;
  forms::TEdit* VerifyPassphraseEdit;  // not for a decrypt
  forms::TLabel* RecipientsUsesLabel;
  forms::TLabel* RecipientsLabel;
  forms::TMemo* RecipientsMemo;  // public keys, one a line, in place of a passphrase
  forms::TLabel* RecipientsFileLabel;
  forms::TEdit* RecipientsFileEdit;
  forms::TButton* RecipientsFileBrowseButton;
  forms::TLabel* IdentityUsesLabel;
  forms::TLabel* IdentityLabel;
  forms::TEdit* IdentityEdit;  // a decrypt's identity files, in place of a passphrase
  forms::TButton* IdentityBrowseButton;
  forms::TLabel* PublicKeyLabel;
  forms::TMemo* PublicKeyMemo;  // of the key pair made last, or of the identity files chosen
  forms::TButton* CopyButton;
  forms::TButton* NewKeyPairButton;
  forms::TCheckBox* BurnCheckBox;   // burns the legacy file once it is moved
  forms::TCheckBox* ArmorCheckBox;  // age files written as text
  forms::TButton* MoveButton;
  forms::TButton* EncryptButton;
  forms::TButton* DecryptButton;
  forms::TButton* StopButton;
  forms::TStatusBar* StatusBar;
  forms::TProgressBar* ProgressBar;
  std::unique_ptr<forms::TOpenDialog> FileDialog;
  std::unique_ptr<forms::TSaveDialog> OutputDialog;
  std::unique_ptr<forms::TSaveDialog> KeyDialog;

  void MoveButtonClick(forms::TObject* sender);
  void EncryptButtonClick(forms::TObject* sender);
  void DecryptButtonClick(forms::TObject* sender);
  void StopButtonClick(forms::TObject* sender);
  void NewKeyPairButtonClick(forms::TObject* sender);
  void CopyButtonClick(forms::TObject* sender);

  // Puts the files in the input box as a Browse that took them would, proposes the output,
  // empties the password boxes, makes the encrypt or decrypt job the one Enter starts, and gives
  // the passphrase box the focus; starts nothing.
  void OpenFiles(const std::vector<std::string>& files, bool decrypt);

  bool RunInProgress() const { return run_ != nullptr && run_->InProgress(); }

 private:
  void CreateComponents();
  void CreateKeyBoxes();
  // Whether a file was chosen.
  bool Browse(forms::TEdit* box, const char* title, bool several);
  void BrowseOutput();
  void ShowInput(const std::vector<std::string>& files, std::optional<bool> decrypt);
  void ProposeOutput(const std::string& input, std::optional<bool> decrypt);
  void ShowPublicKeys(const std::vector<std::string>& identityFiles);
  // The files a job works on, each with its output.
  std::vector<kelvane::BatchFile> JobFiles(bool decrypt) const;
  // The public keys of the box, or nothing when one is refused (its box shown).
  std::optional<std::vector<std::string>> RecipientsInBox();
  // Whether the job may go on: asked once, when it would replace outputs or burn the input.
  bool Confirmed(const std::vector<kelvane::BatchFile>& files, bool burn);
  void StartFiles(std::vector<kelvane::BatchFile> files, kelvane::FileRun run);
  // Work on key files that may take scrypt's second (a protected key), on a run of its own so
  // that the window goes on answering: `work` names in `file` the one it works on, and `done`
  // follows it on the window's thread, or its error is shown naming that file.
  void StartKeyWork(std::function<void(std::string& file)> work, std::function<void()> done);
  // The passphrase of a protected identity file, asked in a box on the window's thread; nothing
  // when cancelled. Asked once a run.
  std::optional<std::string> KeyPassphrase(const std::string& identityFile);
  void ShowPhase(kelvane::RunPhase phase);
  // The buttons that start a job.
  void EnableJobs(bool enabled);
  void LockInput(bool locked);
  void EmptySecrets();
  void LoadSettings();
  void SaveSettings();
  void ShowError(const std::string& text);

  kelvane::RunState state_;
  std::unique_ptr<WindowRun> run_;
  forms::TSettings settings_;
  std::string proposedOutput_;  // what the output box was given last, not typed
  // The job OpenFiles last readied, until a run or a Browse: later files for it join the input.
  std::optional<bool> openedJob_;
};

extern TStrongFormatForm* StrongFormatForm;
