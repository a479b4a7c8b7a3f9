#include "ui/startup.h"

#include <QApplication>
#include <QIcon>
#include <QtGlobal>

#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"

static void InitResources() { Q_INIT_RESOURCE(resources); }

void CreateForms(vcl::TApplication& application) {
  InitResources();
  QApplication::setWindowIcon(QIcon(":/kelvane-32.png"));
  // Lets desktops match the windows to the installed desktop entry and its icon.
  QGuiApplication::setDesktopFileName("org.example.Kelvane");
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
