#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "forms/events.h"

namespace forms {

// One running program per user and session under a name: the first start claims the name and
// hears the later ones, which hand it what they were given and end. The name is private to the
// user (a socket in the user's own runtime folder on Linux, the session's own namespace on
// Windows); one left by a program that crashed is taken over.
class TSingleInstance {
 public:
  explicit TSingleInstance(const String& name);
  ~TSingleInstance();
  TSingleInstance(const TSingleInstance&) = delete;
  TSingleInstance& operator=(const TSingleInstance&) = delete;

  // True when this process now holds the name, false while another running one does.
  bool Claim();
  // Hands `message` to the process that holds the name, waiting a few seconds for one that is
  // still starting; true once it has taken it.
  bool Send(const std::vector<String>& message);

  // What a later start sent, on the main thread, once this process holds the name. What the
  // handler throws goes to the application's default error box.
  std::function<void(const std::vector<String>& message)> OnMessage;

  struct Native;

 private:
  std::unique_ptr<Native> native_;
};

}  // namespace forms
