#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "forms/dialogs.h"
#include "forms/forms.h"
#include "forms/single_instance.h"
#include "forms/threads.h"
#include "platform/console.h"
#include "platform/current_folder.h"
#include "platform/quoted_name.h"
#include "platform/secrets.h"
#include "ui/startup.h"

int main(int argc, char** argv) {
  kelvane::ForbidCoreDumps();
  if (!forms::TApplication::HasDisplay()) {
    std::fputs("Kelvane is a desktop program and found no display to open its window on.\n",
               stderr);
    return 1;
  }
  forms::TApplication application(argc, argv);
  std::vector<std::string> arguments;
  std::string unreadArguments;
  // What cannot be read of them is told once the window shows.
  try {
    arguments = kelvane::CommandLineArguments(argc, argv);
  } catch (const kelvane::UnmatchedPattern& error) {
    unreadArguments = "Error: " + kelvane::QuoteName(error.Pattern()) + ": " + error.what();
  } catch (const std::exception& error) {
    unreadArguments = error.what();
  }
  const std::vector<std::string> message = StartMessage(kelvane::CurrentFolder(), arguments);
  // One window per user session: a later start hands its files to it and ends.
  forms::TSingleInstance instance(kInstanceName);
  if (!RunsTheWindow(instance, message)) return 0;
  CreateForms(application);
  instance.OnMessage = [](const std::vector<std::string>& handed) { OpenStart(handed); };
  // Once the main window shows, so that the window the files open in comes in front of it.
  forms::TThread::Queue(nullptr, [message, unreadArguments] {
    if (!unreadArguments.empty()) {
      return forms::MessageDlg(unreadArguments, forms::TMsgDlgType::mtError);
    }
    OpenStart(message);
  });
  const int result = application.Run();
  DestroyForms();
  return result;
}
