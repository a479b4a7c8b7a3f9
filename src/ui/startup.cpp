#include "ui/startup.h"

#include "text/default_error_text.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/recover_window.h"
#include "ui/strong_format_window.h"

void CreateForms(forms::TApplication& application) {
  application.SetErrorText(kelvane::DefaultErrorText);
  application.CreateForm(Form1);
  application.CreateForm(Form2);
  application.CreateForm(Form3);
  application.CreateForm(StrongFormatForm);
  application.CreateForm(RecoverForm);
}

void DestroyForms() {
  if (forms::Application() != nullptr) forms::Application()->SetMainForm(nullptr);
  delete RecoverForm;
  delete StrongFormatForm;
  delete Form3;
  delete Form2;
  delete Form1;
  RecoverForm = nullptr;
  StrongFormatForm = nullptr;
  Form3 = nullptr;
  Form2 = nullptr;
  Form1 = nullptr;
}
