#include "ui/startup.h"

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/Unit4.h"
#include "ui/Unit5.h"

void CreateForms(vcl::TApplication& application) {
  application.CreateForm(Form1);
  application.CreateForm(Form2);
  application.CreateForm(Form3);
  application.CreateForm(Form4);
  application.CreateForm(Form5);
}

void DestroyForms() {
  if (vcl::Application() != nullptr) vcl::Application()->SetMainForm(nullptr);
  delete Form5;
  delete Form4;
  delete Form3;
  delete Form2;
  delete Form1;
  Form5 = nullptr;
  Form4 = nullptr;
  Form3 = nullptr;
  Form2 = nullptr;
  Form1 = nullptr;
}
