// Encrypts INPUT into OUTPUT with PASSWORD through the main window, as a person would with the
// Encrypt view, and prints the seconds from the click to the run's end; then ends.
#include <QApplication>
#include <QElapsedTimer>
#include <cstdio>

#include "forms/dialogs.h"
#include "forms/forms.h"
#include "ui/Unit1.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: window_run_bench INPUT OUTPUT PASSWORD\n");
    return 2;
  }
  forms::TApplication application(argc, argv);
  bool completed = false;
  forms::SetMessageHook(
      [&](forms::TMsgDlgType type, const forms::String&, const forms::String& text) {
        completed = type == forms::TMsgDlgType::mtInformation;
        if (!completed) std::fprintf(stderr, "%s\n", text.c_str());
      });
  CreateForms(application);
  Form1->Show();
  Form1->Button1Click(nullptr);
  // The arguments are UTF-8, as the windows' text is.
  Form1->Edit1->SetText(argv[1]);
  Form1->Edit2->SetText(argv[2]);
  Form1->Edit4->SetText(argv[3]);
  Form1->Edit5->SetText(argv[3]);

  QElapsedTimer clock;
  clock.start();
  Form1->Button6->Click();
  while (Form1->RunInProgress()) QApplication::processEvents(QEventLoop::WaitForMoreEvents);
  std::printf("%.3f\n", static_cast<double>(clock.nsecsElapsed()) / 1e9);
  DestroyForms();
  return completed ? 0 : 1;
}
