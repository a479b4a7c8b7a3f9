#include "ui/startup.h"

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

void CreateForms(vcl::TApplication& application) {
  application.CreateForm(Form1);
  application.CreateForm(Form2);
  application.CreateForm(Form3);
}

void DestroyForms() {
  if (vcl::Application() != nullptr) vcl::Application()->SetMainForm(nullptr);
  delete Form3;
  delete Form2;
  delete Form1;
  Form3 = nullptr;
  Form2 = nullptr;
  Form1 = nullptr;
}
