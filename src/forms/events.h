#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The form library the windows are made of: these headers are all a window's unit sees. Each
// system has a back end of its own behind them (forms/qt, forms/win32).
namespace forms {

// Text as the windows hold it: UTF-8.
using String = std::string;

class TObject {
 public:
  TObject() = default;
  TObject(const TObject&) = delete;
  TObject& operator=(const TObject&) = delete;
  virtual ~TObject() = default;
};

// A named part of a window, destroyed with its owner.
class TComponent : public TObject {
 public:
  TComponent(TComponent* owner, String name);
  ~TComponent() override;

  const String& Name() const { return name_; }
  TComponent* Owner() const { return owner_; }
  // The components this one owns, in the order they were made.
  const std::vector<TComponent*>& Components() const { return components_; }
  // An owned component by name, searching the owned components' own too; null when none has it.
  TComponent* FindComponent(std::string_view name) const;

 protected:
  // Destroys the owned components, the last made first. A control calls it before it lets go of
  // its system object, which the owned controls' objects live in.
  void DestroyComponents();

 private:
  TComponent* owner_;
  String name_;
  std::vector<TComponent*> components_;
};

// An event handler; the sender is the component that raised the event.
using TNotifyEvent = std::function<void(TObject* sender)>;

// Runs a handler. Whatever it throws goes to the application's default error box and never
// crosses the system's message loop.
void Dispatch(const TNotifyEvent& handler, TObject* sender);

// The system's default beep. Tests count beeps through the hook instead of hearing them.
void MessageBeep();
void SetBeepHook(std::function<void()> hook);

}  // namespace forms
