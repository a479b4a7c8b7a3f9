#include "ui/startup.h"

#include <filesystem>
#include <system_error>
#include <variant>

#include "age/age_runs.h"
#include "forms/single_instance.h"
#include "platform/path_style.h"
#include "platform/quoted_name.h"
#include "text/default_error_text.h"
#include "ui/Unit1.h"
#include "ui/Unit2.h"
#include "ui/Unit3.h"
#include "ui/recover_window.h"
#include "ui/strong_format_window.h"

using kelvane::StartTarget;
using kelvane::StartVerb;

namespace {

namespace text {
constexpr const char* Busy = "Kelvane is working on a run: open the files once it has ended";
}  // namespace text

// Why `file` is no file to open, or "" for a regular file.
std::string Unopenable(const std::string& file) {
  std::error_code error;
  // From UTF-8 on every system: on Windows a narrow path would be read in the ANSI code page.
  const auto status = std::filesystem::status(
      std::filesystem::path(std::u8string(file.begin(), file.end())), error);
  const std::string name = kelvane::QuoteName(file);
  switch (status.type()) {
    case std::filesystem::file_type::regular:
      return {};
    case std::filesystem::file_type::not_found:
      return "Error: " + name + " does not exist";
    case std::filesystem::file_type::directory:
      return "Error: " + name + " is a folder, not a file";
    case std::filesystem::file_type::none:
    case std::filesystem::file_type::unknown:
      if (error) return "Error: " + name + " cannot be reached: " + error.message();
      break;
    default:
      break;
  }
  return "Error: " + name + " is not a regular file";
}

void OpenInMainWindow(StartTarget target, const std::vector<std::string>& files) {
  if (Form1->RunInProgress()) return forms::MessageDlg(text::Busy, forms::TMsgDlgType::mtError);
  Form1->Show();
  const std::string& file = files.front();
  if (target == StartTarget::BurnView) {
    Form1->Button3Click(Form1);
    Form1->Edit3->SetText(file);
    Form1->Edit6->SetFocus();  // the burn has no password: the rounds are what is left to choose
  } else {
    if (target == StartTarget::EncryptView) {
      Form1->Button1Click(Form1);
    } else {
      Form1->Button2Click(Form1);
    }
    Form1->Edit1->SetText(file);
    Form1->Edit2->SetText(kelvane::ProposedOutput(target, file));
    Form1->Edit4->SetFocus();
  }
  if (files.size() < 2) return;
  // The view takes one file: the others are named rather than silently dropped.
  std::string leftOut;
  for (std::size_t i = 1; i < files.size(); ++i) {
    leftOut += (i > 1 ? ", " : "") + kelvane::QuoteName(files[i]);
  }
  forms::MessageDlg("This view takes one file: " + kelvane::QuoteName(file) +
                        " is in it, and these are left out: " + leftOut,
                    forms::TMsgDlgType::mtInformation);
}

}  // namespace

void CreateForms(forms::TApplication& application) {
  application.SetErrorText(kelvane::DefaultErrorText);
  application.CreateForm(Form1);
  application.CreateForm(Form2);
  application.CreateForm(Form3);
  application.CreateForm(StrongFormatForm);
  application.CreateForm(RecoverForm);
  // A file dropped on any window but on a path box does what a start with it does.
  for (forms::TForm* form :
       std::initializer_list<forms::TForm*>{Form1, Form2, Form3, StrongFormatForm, RecoverForm}) {
    form->OnDropFiles = [](forms::TObject*, const std::vector<std::string>& files) {
      OpenFiles(StartVerb::None, files);
    };
  }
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

std::vector<std::string> StartMessage(const std::string& folder,
                                      const std::vector<std::string>& arguments) {
  std::vector<std::string> message{folder};
  message.insert(message.end(), arguments.begin(), arguments.end());
  return message;
}

bool RunsTheWindow(forms::TSingleInstance& instance, const std::vector<std::string>& message) {
  // The one running may end between the two steps; then this start takes its place.
  for (int attempt = 0; attempt < 3; ++attempt) {
    if (instance.Claim()) return true;
    if (instance.Send(message)) return false;
  }
  return true;  // one that holds the name but does not answer: this start runs on its own
}

void OpenStart(const std::vector<std::string>& message) {
  if (message.empty()) return;
  const std::vector<std::string> arguments(message.begin() + 1, message.end());
  const auto parsed = kelvane::ParseStartArguments(arguments);
  if (const auto* wrong = std::get_if<std::string>(&parsed)) {
    return forms::MessageDlg(*wrong, forms::TMsgDlgType::mtError);
  }
  kelvane::StartRequest request = std::get<kelvane::StartRequest>(parsed);
  // Relative to where that start was made, which need not be this process's current folder.
  for (std::string& file : request.files) {
    file = kelvane::FullPath(message.front(), file, kelvane::SystemPathStyle());
  }
  OpenFiles(request.verb, request.files);
}

void OpenFiles(StartVerb verb, const std::vector<std::string>& files) {
  if (files.empty()) {
    // Started again from the menu: the window there is, in front.
    if (verb == StartVerb::Strong) return StrongFormatForm->Show();
    Form1->Show();
    // A view's button does nothing while a run works.
    if (verb == StartVerb::Encrypt) Form1->Button1Click(Form1);
    if (verb == StartVerb::Decrypt) Form1->Button2Click(Form1);
    if (verb == StartVerb::Burn) Form1->Button3Click(Form1);
    return;
  }
  std::string problems;
  for (const std::string& file : files) {
    const std::string problem = Unopenable(file);
    if (!problem.empty()) problems += (problems.empty() ? "" : "\n") + problem;
  }
  if (!problems.empty()) return forms::MessageDlg(problems, forms::TMsgDlgType::mtError);
  const bool byContent = verb == StartVerb::None || verb == StartVerb::Strong;
  const StartTarget target = kelvane::TargetFor(
      verb, files.front(), byContent ? kelvane::IsAgeFile(files.front()) : std::nullopt);
  if (target != StartTarget::StrongEncrypt && target != StartTarget::StrongDecrypt) {
    return OpenInMainWindow(target, files);
  }
  if (StrongFormatForm->RunInProgress()) {
    return forms::MessageDlg(text::Busy, forms::TMsgDlgType::mtError);
  }
  StrongFormatForm->Show();
  StrongFormatForm->OpenFiles(files, target == StartTarget::StrongDecrypt);
}
