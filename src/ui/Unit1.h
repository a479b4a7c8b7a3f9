#pragma once

#include <QMenu>
#include <cstdint>
#include <memory>

#include "cipher/cipher_runs.h"
#include "cipher/run_state.h"
#include "platform/window_operations.h"
#include "ui/vcl/controls.h"
#include "ui/vcl/dialogs.h"
#include "ui/vcl/forms.h"
#include "ui/vcl/menus.h"

// The main window: a column of view switches on the left, the controls of the chosen view to
// their right, and the status line at the foot. The runs reach it through the window operations.
class TForm1 : public vcl::TForm, public kelvane::WindowOperations {
 public:
  TForm1();

  vcl::TEdit* Edit1;
  vcl::TLabel* Label3;
  vcl::TLabel* Label1;
  std::unique_ptr<vcl::TOpenDialog> OpenDialog1;
  vcl::TButton* Button4;
  vcl::TLabel* Label2;
  vcl::TEdit* Edit2;
  std::unique_ptr<vcl::TOpenDialog> OpenDialog2;
  vcl::TButton* Button5;
  vcl::TLabel* Label4;
  vcl::TEdit* Edit4;
  vcl::TLabel* Label5;
  vcl::TEdit* Edit5;
  vcl::TButton* Button6;
  vcl::TButton* Button7;
  vcl::TPanel* Panel1;
  vcl::TButton* Button1;
  vcl::TButton* Button2;
  vcl::TButton* Button3;
  vcl::TButton* Button8;
  vcl::TMainMenu* MainMenu1;
  QMenu* File1;
  vcl::TMenuItem* Encrypt1;
  vcl::TMenuItem* Decrypt1;
  vcl::TMenuItem* BurnaFile1;
  vcl::TMenuItem* N1;
  vcl::TMenuItem* About1;
  vcl::TButton* Button9;
  vcl::TEdit* Edit3;
  vcl::TLabel* Label6;
  std::unique_ptr<vcl::TOpenDialog> OpenDialog3;
  vcl::TButton* Button10;
  vcl::TEdit* Edit6;
  vcl::TUpDown* UpDown1;
  vcl::TLabel* Label7;
  vcl::TButton* Button11;
  vcl::TStatusBar* StatusBar1;
  vcl::TMenuItem* Help1;
  vcl::TMenuItem* About2;

  void Button1Click(QObject* sender);
  void Button8Click(QObject* sender);
  void Button2Click(QObject* sender);
  void Button4Click(QObject* sender);
  void Button5Click(QObject* sender);
  void Button6Click(QObject* sender);
  void Button9Click(QObject* sender);
  void Edit4Change(QObject* sender);
  void Edit5Change(QObject* sender);
  void Button10Click(QObject* sender);
  void Button3Click(QObject* sender);
  void Button11Click(QObject* sender);
  void Help1Click(QObject* sender);
  void Button7Click(QObject* sender);
  void FormCreate(QObject* sender);
  void About2Click(QObject* sender);

  void CipherPass(std::int32_t seed) { runs_.CipherPass(seed); }
  void FinishRun() { runs_.FinishRun(); }

  // The window operations of the runs.
  std::string Text(kelvane::Control box) const override;
  void SetStatusText(std::string_view text) override;
  void SetEnabled(kelvane::Control control, bool enabled) override;
  bool IsVisible(kelvane::Control control) const override;
  void ShowMessage(kelvane::MessageType type, std::string_view text) override;

 private:
  void CreateComponents();
  void ShowCipherView(bool decrypt);
  QWidget* ControlWidget(kelvane::Control control) const;

  kelvane::RunState state_;
  kelvane::CipherRuns runs_{*this, state_};
};

extern TForm1* Form1;
